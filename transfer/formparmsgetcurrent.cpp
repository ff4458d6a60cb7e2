#include "transfer/formparmsgetcurrent.h"

#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "link/classcomm.h"
#include "link/formsocketdialog.h"
#include "link/messagestores.h"
#include "shell/mdimain.h"

namespace tgx {

formParmsGetCurrent::formParmsGetCurrent(MDIMain& main, const WindowOptions& options,
                                         std::vector<ParmsReceiver*> receivers)
    : main_(main), parmsForms_(std::move(receivers)) {
    logic.parmMode = options.parmMode;
    logic.dstID = options.dstID;
    setWindowTitle("Read Current Parameters");
    auto* layout = new QVBoxLayout(this);
    labelGetSettings = new QLabel("Reading Current Parameters...", this);
    panelPercent = new QProgressBar(this);
    panelPercent->setRange(0, 100);
    buttonCancel = new QPushButton("&Cancel", this);
    layout->addWidget(labelGetSettings);
    layout->addWidget(panelPercent);
    layout->addWidget(buttonCancel);
    connect(buttonCancel, &QPushButton::clicked, this, [this] { buttonCancel_Click(); });
    timerAutoStart = new QTimer(this);
    timerAutoStart->setInterval(kAutoStartIntervalMs);
    connect(timerAutoStart, &QTimer::timeout, this, [this] { timerAutoStart_Timer(); });
    timerResponse = new QTimer(this);
    timerResponse->setInterval(kResponseTimeoutMs);
    connect(timerResponse, &QTimer::timeout, this, [this] { timerResponse_Timer(); });
}

formParmsGetCurrent::~formParmsGetCurrent() {
    if (loaded_) portPrimary().DeRegisterForAll(this);
}

void formParmsGetCurrent::Form_Load(QMdiSubWindow* sub) {
    sub_ = sub;
    loaded_ = true;
    logic.reset();
    portPrimary().RegisterForDmpData(this, false);
    savedDmpBaudRate_ = portPrimary().dmpBaudRate;
    timerAutoStart->stop();
    timerAutoStart->start();
}

void formParmsGetCurrent::Form_Activate() {
    timerResponse->setInterval(ResponseIntervalMs());
    portPrimary().OverrideDmpSettings();
}

bool formParmsGetCurrent::isActiveChild() const {
    return sub_ && main_.mdiArea()->activeSubWindow() == sub_;
}

bool formParmsGetCurrent::gateOpen() const {
    return isActiveChild() && !formSocketDialog::loaded();
}

void formParmsGetCurrent::buttonCancel_Click() {
    if (logic.transferState() != 0) portPrimary().SetDmpBaudRate(savedDmpBaudRate_);
    logic.cancel();
    timerAutoStart->stop();
    Unload();
}

void formParmsGetCurrent::timerAutoStart_Timer() {
    if (!gateOpen()) return;
    timerAutoStart->stop();
    logic.autoStart();
}

void formParmsGetCurrent::timerResponse_Timer() {
    if (!gateOpen()) return;
    logic.onResponseTimeout();
}

void formParmsGetCurrent::RxDmpData(int rxDmpIndex) {
    if (rxDmpIndex < 0 || rxDmpIndex >= kStoreSlots) return;
    const DmpMessage message = receivedMessageStores().dmpMessages[rxDmpIndex];
    logic.RxDmpData(message);
}

void formParmsGetCurrent::startResponseTimer() {
    timerResponse->start();
}

void formParmsGetCurrent::stopResponseTimer() {
    timerResponse->stop();
}

void formParmsGetCurrent::setPercent(int percent) {
    panelPercent->setValue(percent);
}

void formParmsGetCurrent::incrementTestNumber(bool advance) {
    main_.IncrementTestNumber(advance);
}

bool formParmsGetCurrent::RegisterForParms(ParmsReceiver* frm) {
    if (std::find(parmsForms_.begin(), parmsForms_.end(), frm) == parmsForms_.end())
        parmsForms_.push_back(frm);
    return true;
}

bool formParmsGetCurrent::DeRegisterForParms(ParmsReceiver* frm) {
    const auto it = std::find(parmsForms_.begin(), parmsForms_.end(), frm);
    if (it == parmsForms_.end()) return false;
    parmsForms_.erase(it);
    return true;
}

void formParmsGetCurrent::Unload() {
    if (!loaded_) return;
    loaded_ = false;
    logic.cancel();
    timerAutoStart->stop();
    timerResponse->stop();
    logic.parmMode = 0;
    portPrimary().DeRegisterForAll(this);
    bool found = logic.readSucceeded;
    bool mismatch = logic.modemTypeMismatch;
    const std::vector<ParmsReceiver*> receivers = std::move(parmsForms_);
    parmsForms_.clear();
    for (ParmsReceiver* w : receivers) {
        // A tool window that has closed meanwhile is not called; the main window has no such state.
        if (auto* tool = dynamic_cast<ToolWindow*>(w); tool && !tool->loaded()) continue;
        try {
            w->UpdateParms(found, mismatch);
        } catch (...) {
        }
    }
    if (sub_) sub_->deleteLater();
}

void formParmsGetCurrent::closeEvent(QCloseEvent* event) {
    Unload();
    event->accept();
}

ParmsGetCurrentWindow::~ParmsGetCurrentWindow() {
    if (window_) window_->Unload();
}

void ParmsGetCurrentWindow::show(const WindowOptions& options) {
    auto* form = new formParmsGetCurrent(main_, options, std::move(pending_));
    pending_.clear();
    QMdiSubWindow* sub = main_.mdiArea()->addSubWindow(form);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    window_ = form;
    QObject::connect(sub, &QMdiSubWindow::windowStateChanged, form,
                     [form](Qt::WindowStates, Qt::WindowStates now) {
                         if (now & Qt::WindowActive) form->Form_Activate();
                     });
    form->Form_Load(sub);
    sub->show();
    main_.mdiArea()->setActiveSubWindow(sub);
}

void ParmsGetCurrentWindow::focus() {
    if (!window_) return;
    if (auto* sub = qobject_cast<QMdiSubWindow*>(window_->parentWidget()))
        main_.mdiArea()->setActiveSubWindow(sub);
}

void ParmsGetCurrentWindow::unload() {
    if (window_) window_->Unload();
}

void ParmsGetCurrentWindow::RegisterForParms(ParmsReceiver* receiver) {
    if (loaded()) {
        window_->RegisterForParms(receiver);
    } else if (std::find(pending_.begin(), pending_.end(), receiver) == pending_.end()) {
        pending_.push_back(receiver);
    }
}

}  // namespace tgx
