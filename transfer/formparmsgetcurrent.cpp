#include "transfer/formparmsgetcurrent.h"
#include "windowbase/editops.h"

#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>
#include <utility>

#include "link/classcomm.h"

namespace tgx {

formParmsGetCurrent::formParmsGetCurrent(ShellHost& shell, const WindowOptions& options,
                                         Registrations<ParmsReceiver> receivers)
    : TransferForm(shell) {
    parmsForms_ = std::move(receivers);
    logic.parmsSet = options.currentParmsSet;
    logic.dstID = options.dstID;
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);
    labelGetSettings = new QLabel("Reading Current Parameters...", this);
    buttonCancel = new QPushButton("&Cancel", this);
    layout->addWidget(labelGetSettings);
    layout->addWidget(makePercentPanel());
    layout->addWidget(buttonCancel);
    connect(buttonCancel, &QPushButton::clicked, this, [this] { buttonCancel_Click(); });
    AddDefaultButtons(this, nullptr, buttonCancel);
}

void formParmsGetCurrent::Form_Load(QMdiSubWindow* sub) {
    loadTransfer(sub);
    if (portRefusedAtLoad()) {
        Unload();
        return;
    }
    // Opened inside the person's own command (Get Current Settings): the read is theirs.
    personAsked = port_ && port_->PersonAsking();
    restartAutoStart();
}

// The read is the window's that asked for it: it starts where the person works in that window as
// well, behind it, so that the window brought forward while its read waits to start never waits on
// it for ever, nor hands the front back to it.
bool formParmsGetCurrent::readerInFront() const {
    const QObject* reader = OpenerOf(this);
    const QMdiSubWindow* front = shell_.mdiArea()->activeSubWindow();
    return reader && front && front->widget() == reader;
}

void formParmsGetCurrent::timerAutoStart_Timer() {
    if (!WindowTimeRuns(this, isActiveChild() || readerInFront(), runHoldsLine())) return;
    const OwnCall own(this);
    timerAutoStart->stop();
    // The person's own choice set this read going: a run holding the line is named to them, once.
    std::optional<classComm::UserSend> asked;
    if (std::exchange(personAsked, false) && port_) asked.emplace(*port_);
    logic.autoStart();
}

void formParmsGetCurrent::unloading() {
    TransferForm::unloading();
    logic.parmsSet = CurrentParmsSet::None;
}

void formParmsGetCurrent::unloaded() {
    bool found = logic.readSucceeded;
    bool mismatch = logic.modemTypeMismatch;
    const Registrations<ParmsReceiver> receivers = std::move(parmsForms_);
    parmsForms_.clear();
    const auto last = receivers.last();
    const bool inFront = isActiveChild();
    // A window that has closed meanwhile is not called; the main window cannot tell and is.
    receivers.forEach([&](ParmsReceiver* w) {
        if (LoadedState(w).value_or(true)) w->UpdateParms(found, mismatch);
    });
    if (ParmsReceiver* w = last.get()) ActivateIfLoaded(w, inFront);
}

void ParmsGetCurrentWindow::show(const WindowOptions& options) {
    auto* form = new formParmsGetCurrent(shell_, options, std::move(pending_));
    pending_ = {};
    open(form);
}

void ParmsGetCurrentWindow::RegisterForParms(ParmsReceiver* receiver) {
    if (loaded()) {
        window_->RegisterForParms(receiver);
    } else {
        pending_.add(receiver);
    }
}

void FetchCurrentSettings(ShellHost& shell, ParmsReceiver* receiver, CurrentParmsSet parmSet, int32_t dstID) {
    // Where the person's own choice sets the read going (a window the menu opens reads the modem
    // first), its read is theirs: refused, it is told. A read a window asks by itself (on a restart,
    // as it comes forward) is refused in silence.
    const bool person = portPrimary().PersonAsking();
    // The receiver, when it is a widget, carries the queued call: destroyed meanwhile, it drops it.
    QObject* context = dynamic_cast<QObject*>(receiver);
    if (!context) context = shell.mainWindow();
    QTimer::singleShot(0, context, [&shell, receiver, parmSet, dstID, person] {
        if (!LoadedState(receiver).value_or(true)) return;
        ToolWindow* fetch = shell.toolWindow(WindowId::formParmsGetCurrent);
        if (!fetch) return;
        fetch->unload();
        WindowOptions options;
        options.currentParmsSet = parmSet;
        options.dstID = dstID;
        // The fetch is the receiver's: a run's own, which acts on the line its run holds.
        options.forRun = dynamic_cast<const QObject*>(receiver);
        fetch->RegisterForParms(receiver);
        const OpeningForRun opening(options.forRun);
        fetch->show(options);
        if (auto* entry = dynamic_cast<ParmsGetCurrentWindow*>(fetch); entry && entry->window())
            entry->window()->personAsked = person;
    });
}

}  // namespace tgx
