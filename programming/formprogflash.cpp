#include "programming/formprogflash.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "core/inifile.h"
#include "link/portswap.h"
#include "platform/help.h"
#include "platform/latin1.h"
#include "util/numtext.h"
#include "windowbase/editops.h"

namespace tgx {

namespace {

constexpr int kAutoStartMs = 100;

}  // namespace

formProgFlash::formProgFlash(ShellHost& shell, const FlashJob& job, classComm& port)
    : ModemForm(shell, port), job_(job) {
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);
    labelBootInfo = new QLabel(ProgFlashLogic::kBootInfoCaption, this);
    labelProgram = new QLabel(ProgFlashLogic::kProgramCaption, this);
    labelBootInfo->setWordWrap(true);
    labelProgram->setWordWrap(true);
    panelPercent = new QProgressBar(this);
    panelPercent->setRange(0, 100);
    panelPercent->setValue(0);
    buttonOk = new QPushButton("&OK", this);
    buttonCancel = new QPushButton("&Cancel", this);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(buttonOk);
    buttons->addWidget(buttonCancel);
    layout->addWidget(labelBootInfo);
    layout->addWidget(labelProgram);
    layout->addWidget(panelPercent);
    layout->addLayout(buttons);

    timerAutoStart = new QTimer(this);
    timerAutoStart->setTimerType(Qt::PreciseTimer);
    timerAutoStart->setInterval(kAutoStartMs);
    timerResponse->setInterval(kFlashResponseMs);
    connect(buttonOk, &QPushButton::clicked, this, [this] { buttonOk_Click(); });
    connect(buttonCancel, &QPushButton::clicked, this, [this] { buttonCancel_Click(); });
    AddDefaultButtons(this, buttonOk, buttonCancel);
    connect(timerResponse, &QTimer::timeout, this, [this] { timerResponse_Timer(); });
    connect(timerAutoStart, &QTimer::timeout, this, [this] {
        if (!isActiveChild()) return;
        timerAutoStart->stop();
        if (logic.flashState() == FlashState::Idle) buttonOk_Click();
    });
    // The loss the port has told: the run acted on it as the line went (the hold's own notice), or
    // does now where that notice found it still on its way.
    port.WatchLineLoss(lineWatch_, [this] {
        if (loaded_) step([this] { logic.lineLost(); });
    });
}

void formProgFlash::Form_Load(QMdiSubWindow* sub) {
    // The window listens to the port only while a run needs it, so it loads without registering.
    sub_ = sub;
    PutWindowAtPlace(sub_, formPlace);
    loaded_ = true;
    setProperty("HelpContextID", job_.readBootCodeVerOnly ? kHelpBootCodeVersion
                                 : job_.upgradeBootCode   ? kHelpBootCodeUpgrade
                                                          : 0);
    step([this] { logic.load(job_); });
    if (job_.autoStart) {
        timerAutoStart->stop();
        timerAutoStart->start();
    }
}

void formProgFlash::Form_Activate() {
    if (loaded_) step([this] { logic.activate(); });
}

void formProgFlash::activate() {
    if (sub_) shell_.mdiArea()->setActiveSubWindow(sub_);
}

void formProgFlash::quitting() {
    step([this] { logic.quitting(); });
}

void formProgFlash::endCancelled() {
    if (loaded_) step([this] { logic.endCancelled(); });
}

bool formProgFlash::askWhetherToQuit(bool documentOffered, const std::function<void()>& comeForward) {
    const QPointer<formProgFlash> self(this);
    const bool quits = logic.askWhetherToQuit(documentOffered, comeForward);
    if (self && loaded_) showRunState();
    return quits;
}

bool formProgFlash::askWhetherToStopRun(const std::function<void()>& comeForward) {
    const QPointer<formProgFlash> self(this);
    const bool stops = logic.askWhetherToStopRun(comeForward);
    if (self && loaded_) showRunState();
    return stops;
}

void formProgFlash::leaveLoaderAlone() {
    if (port_ && logic.loaderAwake()) port_->HoldForBootLoader();
}

void formProgFlash::endRunSteps() {
    for (QMdiSubWindow* sub : shell_.mdiArea()->subWindowList())
        if (sub->widget() && OpenedForRun(sub->widget(), this))
            if (const WindowId id = ToolWindowAmong(shell_, sub->widget(),
                                                    {WindowId::formParmsGetCurrent, WindowId::formParmsRdWr});
                id != WindowId::None)
                if (ToolWindow* step = shell_.toolWindow(id); step && step->loaded()) step->unload();
}

void formProgFlash::unloading() {
    // The step window the run reads or programs the modem through ends first, with its own ending:
    // it would go on working for a run that is gone.
    endRunSteps();
    // Whatever closes the window (the close box, a menu opening it afresh), a modem its run's
    // factory defaults cleared is not left without a word. The run hears nothing more meanwhile.
    // The program's own closing asked before any window closed (quitting). Nothing reaches a modem
    // left in its boot loader from here on, whatever other windows do while the question is open.
    leaveLoaderAlone();
    if (port_) port_->ReleaseLineForRun(this);
    if (logic.questionWaiting()) showQuestionWaiting(false);
    if (!shell_.closingDown()) {
        if (port_) port_->DeRegisterForAll(this);
        logic.windowClosing();
    }
    TakeWindowPlace(sub_, formPlace);
    if (keepPosition) keepPosition(formPlace);
    timerAutoStart->stop();
}

void formProgFlash::unloaded() {
    // A disabled OK marks a run under way: its TCP and NVX ports go back as they were. A completed
    // version read has enabled OK again and leaves the port on the serial line its OK chose.
    if (port_ && !buttonOk->isEnabled()) {
        port_->RestoreTcpUseNvxPort();
        port_->RestoreTcpUseIpPort();
    }
}

// The run's step as this window's own call; the window may be gone once it returns.
void formProgFlash::step(const std::function<void()>& event) {
    const QPointer<formProgFlash> self(this);
    {
        const OwnCall own(this);
        event();
    }
    if (self) showRunState();
}

void formProgFlash::showRunState() {
    // Cancel does nothing from the first block until the kept parameters are read back: the button
    // shows it, rather than taking clicks it ignores.
    buttonCancel->setEnabled(!CancelRefused(logic.flashState()));
    // A run that has ended holds the line no longer; a modem it left in its boot loader (the
    // parameters erased, its last word still to be said) is kept from the other windows' bytes.
    if (logic.flashState() == FlashState::Idle) {
        leaveLoaderAlone();
        runHold_.release();
    }
}

void formProgFlash::buttonOk_Click() {
    step([this] { logic.ok(); });
}

void formProgFlash::buttonCancel_Click() {
    logic.cancel();
}

// A box shown from inside this window's own step or send holds the run's time-outs back until it is
// answered, as it does every modem window's; a box another window opened does not, nor does where
// the window stands. A line that went away counts no time-out: the run's attempt ended at the loss
// (lineLost), and a retry the person accepted since waits for the line to open.
void formProgFlash::timerResponse_Timer() {
    if (port_ && !port_->GetCommPortOpen()) return;
    if (timeRuns()) step([this] { logic.onTimer(); });
}

void formProgFlash::RxRawData(std::string& rxStr) {
    step([&] { logic.rxRawData(rxStr); });
}

void formProgFlash::RxDsrChange(bool& dsrFlag) {
    step([&] { logic.rxDsrChange(dsrFlag); });
}

void formProgFlash::RxDmpData(int rxDmpIndex) {
    if (auto message = StoredDmpMessage(rxDmpIndex)) step([&] { logic.rxDmpData(*message); });
}

void formProgFlash::UpdateParms(bool& parmsWereFound, bool& typeMismatch) {
    if (loaded_) step([&] { logic.updateParms(parmsWereFound, typeMismatch); });
}

void formProgFlash::ProgrammingComplete(bool& programCompleted) {
    if (loaded_) step([&] { logic.programmingComplete(programCompleted); });
}

// ---- FlashHost

void formProgFlash::sendToLoader(const std::string& bytes) {
    if (!port_) return;
    const classComm::RunSend run(*port_, this);
    port_->SendString(bytes, PortTxMode::BufferedNoHandshake);
}

bool formProgFlash::runWorksThrough(const QObject* who) const {
    // The port admits only the step windows this run opened; each acts at its own step. Asked of the
    // window itself, not of its port callbacks: the step window sets its line while it loads, before
    // it counts as loaded.
    const WindowId id =
        ToolWindowAmong(shell_, who, {WindowId::formParmsGetCurrent, WindowId::formParmsRdWr});
    return id != WindowId::None && logic.worksThrough(id);
}

bool formProgFlash::dsr() const {
    return port_ && port_->GetDSR();
}

bool formProgFlash::openPortForRun() {
    if (!port_) return false;
    // Closing and reopening the port is a change of the ports as any other: while the run of another
    // window on the modem (a transmitter keyed, a transfer) goes on it is refused, naming that run.
    if (port_->Refuses(this, classComm::LineAct::Reopen)) return false;
    // The run talks to the loader itself, from the power cycle on.
    port_->ReleaseBootLoaderHold();
    port_->CloseCommPort();
    const std::string host = port_->tcpRemoteHost;
    const int32_t remote = port_->tcpRemotePort;
    port_->OverrideTcpUseNvxPort(host, remote, 23, false, true);
    port_->OverrideTcpUseIpPort(host, remote, 23, false, true);
    port_->OpenCommPort(true);
    // A box of the reopen runs events, during which the window may have gone.
    if (!port_ || !loaded_) return false;
    // The loss is acted on as the line goes, not once the port's box telling it is answered: nothing of
    // the run's attempt goes out under that box, and the run's word of it comes as the line went.
    runHold_ = port_->TakeLineForRun(
        this, [this](const QObject* who) { return runWorksThrough(who); },
        [this] {
            logic.lossNoticed();
            QTimer::singleShot(0, this, [this] {
                if (loaded_) step([this] { logic.lineLost(); });
            });
        });
    lossesAtRun_ = port_->GetLineLosses();
    return true;
}

void formProgFlash::setLoaderLine() {
    if (!port_) return;
    const classComm::ActingFor acting(*port_, this);
    port_->OverrideHandshaking(PortTxMode::BufferedNoHandshake, false, 0);
    port_->OverrideSettings(38400, false, 8, 1, "n");
}

void formProgFlash::setDmpLine() {
    if (!port_) return;
    const classComm::ActingFor acting(*port_, this);
    port_->OverrideDmpSettings();
}

void formProgFlash::listenToLoader() {
    if (!port_) return;
    // From the power cycle on the modem may be in its loader: the line carries the run's bytes alone.
    runHold_.setExclusive(true);
    port_->RegisterForRawData(this, false);
    port_->RegisterForDsrChange(this, false);
    port_->DeRegisterForDmpData(this);
}

void formProgFlash::stopDsr() {
    if (port_) port_->DeRegisterForDsrChange(this);
}

void formProgFlash::listenToModem() {
    if (!port_) return;
    runHold_.setExclusive(false);
    port_->RegisterForDmpData(this, false);
    port_->DeRegisterForRawData(this);
}

void formProgFlash::deRegisterAll() {
    if (port_) port_->DeRegisterForAll(this);
}

bool formProgFlash::personWithRun() const {
    if (isActiveChild()) return true;
    const QMdiSubWindow* front = loaded_ ? shell_.mdiArea()->activeSubWindow() : nullptr;
    return front && front->widget() && !front->isMinimized() && OpenedForRun(front->widget(), this);
}

bool formProgFlash::lineLostInRun() const {
    return port_ && port_->GetLineLosses() != lossesAtRun_;
}

void formProgFlash::beginAttempt() {
    runHold_.beginAttempt();
    if (port_) lossesAtRun_ = port_->GetLineLosses();
}

void formProgFlash::showQuestionWaiting(bool waiting) {
    setWindowTitle(waiting ? kWaitingCaption : kCaption);
    shell_.ShowRunWaiting(waiting ? std::string(kCaption) +
                                        " has a question waiting: bring its window to the front."
                                  : std::string());
}

void formProgFlash::continueSoon() {
    QTimer::singleShot(0, this, [this] {
        if (loaded_) step([this] { logic.continueAfterStep(); });
    });
}

void formProgFlash::startSettleDelay(int ms) {
    QTimer::singleShot(ms, Qt::PreciseTimer, this, [this] {
        if (loaded_) step([this] { logic.onSettled(); });
    });
}

void formProgFlash::setLabelProgram(const std::string& text) {
    labelProgram->setText(PathText(text));
}

void formProgFlash::setLabelBootInfo(const std::string& text) {
    labelBootInfo->setText(PathText(text));
}

void formProgFlash::setPercent(int percent) {
    panelPercent->setValue(percent);
}

void formProgFlash::setOkEnabled(bool enabled) {
    buttonOk->setEnabled(enabled);
}

void formProgFlash::readCurrentParameters(CurrentParmsSet parmSet) {
    ToolWindow* w = shell_.toolWindow(WindowId::formParmsGetCurrent);
    if (!w) return;
    if (w->loaded()) w->unload();
    WindowOptions o;
    o.currentParmsSet = parmSet;
    o.dstID = 0;
    o.forRun = this;
    w->RegisterForParms(this);
    shell_.showOrFocus(WindowId::formParmsGetCurrent, o);
}

void formProgFlash::openParmsRdWr(ParmsRdWrMode mode) {
    ToolWindow* w = shell_.toolWindow(WindowId::formParmsRdWr);
    if (!w) return;
    if (w->loaded()) w->unload();
    shell_.showOrFocus(
        WindowId::formParmsRdWr,
        ForRun(UnattendedTransferOptions(mode, workingParms.Device0Parms.originAddress), this));
    if (auto* entry = dynamic_cast<ParmsRdWrWindow*>(w); entry && entry->window())
        entry->window()->RegisterForProgComplete(this);
}

// ---- the tool-window entry

ProgFlashWindow::~ProgFlashWindow() {
    // The base unloads a window still open; this entry is gone by then.
    if (window_) window_->keepPosition = nullptr;
}

void ProgFlashWindow::show(const WindowOptions& options) {
    auto* form = new formProgFlash(shell_, options.flash);
    form->formPlace = place_;
    form->keepPosition = [this](const WindowPlace& place) { place_ = place; };
    open(form);
}

void ProgFlashWindow::RestoreFormParameters(const std::string& fileName, const std::string& sectionName) {
    ReadWindowPlace(fileName, sectionName, place_);
}

// Written every run, whether the window opened in it or not: the place read at start-up goes back.
void ProgFlashWindow::SaveFormParameters(const std::string& fileName, const std::string& sectionName) {
    if (window_ && window_->loaded()) TakeWindowPlace(window_->parentWidget(), place_);
    WriteWindowPlace(fileName, sectionName, place_);
}

}  // namespace tgx
