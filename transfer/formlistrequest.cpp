#include "transfer/formlistrequest.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "link/classcomm.h"

namespace tgx {

formListRequest::formListRequest(MDIMain& main, const WindowOptions&) : QueryForm(main) {
    setWindowTitle("List Request");
    auto* layout = new QVBoxLayout(this);
    labelRead = new QLabel(
        "Connect Serial Cable to Setup Port.\r\n\r\nMake Sure Power is Connected.\r\n\r\nHit OK when Ready.",
        this);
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
    connect(timerResponse, &QTimer::timeout, this, [this] { timerResponse_Timer(); });
}

void formListRequest::Form_Load(QMdiSubWindow* sub) {
    loadBase(sub);
    logic.reset();
    savedDmpBaudRate_ = portPrimary().dmpBaudRate;
    main_.IncrementTestNumber(false);
}

void formListRequest::buttonOk_Click() {
    logic.ok();
}

void formListRequest::buttonClose_Click() {
    if (logic.requestState() != 0) portPrimary().SetDmpBaudRate(savedDmpBaudRate_);
    Unload();
}

// Unlike the other query windows, this timer does not wait for the connect-wait dialog.
void formListRequest::timerResponse_Timer() {
    if (!isActiveChild()) return;
    logic.onResponseTimeout();
}

void formListRequest::RxDmpData(int rxDmpIndex) {
    if (rxDmpIndex < 0 || rxDmpIndex >= kStoreSlots) return;
    const DmpMessage message = receivedMessageStores().dmpMessages[rxDmpIndex];
    logic.RxDmpData(message);
}

void formListRequest::showText(const std::string& text, bool centred) {
    labelRead->setAlignment(centred ? Qt::AlignCenter : Qt::AlignLeft | Qt::AlignVCenter);
    labelRead->setText(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
}

}  // namespace tgx
