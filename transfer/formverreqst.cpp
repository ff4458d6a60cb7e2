#include "transfer/formverreqst.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "link/classcomm.h"
#include "link/formsocketdialog.h"
#include "transfer/parmsread.h"

namespace tgx {

formVerReqst::formVerReqst(MDIMain& main, const WindowOptions& options) : QueryForm(main) {
    autoStart = options.autoStart;
    setWindowTitle("Version Request");
    auto* layout = new QVBoxLayout(this);
    labelRead = new QLabel(
        "Connect Serial Cable to Setup Port.\r\nMake Sure Power is Connected.\r\nHit OK when Ready.", this);
    labelRead->setAlignment(Qt::AlignCenter);
    layout->addWidget(labelRead);
    auto* buttons = new QHBoxLayout;
    buttonOk = new QPushButton("&OK", this);
    buttonClose = new QPushButton("&Close", this);
    buttons->addWidget(buttonOk);
    buttons->addWidget(buttonClose);
    layout->addLayout(buttons);
    connect(buttonOk, &QPushButton::clicked, this, [this] { buttonOk_Click(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { buttonClose_Click(); });
    timerAutoStart = new QTimer(this);
    timerAutoStart->setInterval(kAutoStartIntervalMs);
    connect(timerAutoStart, &QTimer::timeout, this, [this] { timerAutoStart_Timer(); });
    connect(timerResponse, &QTimer::timeout, this, [this] { timerResponse_Timer(); });
}

void formVerReqst::Form_Load(QMdiSubWindow* sub) {
    loadBase(sub);
    logic.reset();
    savedDmpBaudRate_ = portPrimary().dmpBaudRate;
    main_.IncrementTestNumber(false);
    if (autoStart) {
        timerAutoStart->stop();
        timerAutoStart->start();
    }
}

bool formVerReqst::gateOpen() const {
    return isActiveChild() && !formSocketDialog::loaded();
}

void formVerReqst::buttonOk_Click() {
    logic.ok();
}

void formVerReqst::buttonClose_Click() {
    if (logic.requestState() != 0) portPrimary().SetDmpBaudRate(savedDmpBaudRate_);
    Unload();
}

void formVerReqst::timerAutoStart_Timer() {
    if (!gateOpen()) return;
    timerAutoStart->stop();
    if (logic.requestState() == 0) logic.ok();
}

void formVerReqst::timerResponse_Timer() {
    if (!gateOpen()) return;
    logic.onResponseTimeout();
}

void formVerReqst::RxDmpData(int rxDmpIndex) {
    if (rxDmpIndex < 0 || rxDmpIndex >= kStoreSlots) return;
    const DmpMessage message = receivedMessageStores().dmpMessages[rxDmpIndex];
    logic.RxDmpData(message);
}

void formVerReqst::showText(const std::string& text, bool centred) {
    labelRead->setAlignment(centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    labelRead->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

void formVerReqst::unloading() {
    timerAutoStart->stop();
    autoStart = false;
    logic.reset();
}

}  // namespace tgx
