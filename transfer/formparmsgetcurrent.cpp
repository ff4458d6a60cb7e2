#include "transfer/formparmsgetcurrent.h"

#include <QLabel>
#include <QVBoxLayout>

namespace tgx {

formParmsGetCurrent::formParmsGetCurrent(ShellHost& shell, const WindowOptions& options,
                                         std::vector<ParmsReceiver*> receivers)
    : TransferForm(shell) {
    parmsForms_ = std::move(receivers);
    logic.parmMode = options.parmMode;
    logic.dstID = options.dstID;
    setWindowTitle("Read Current Parameters");
    auto* layout = new QVBoxLayout(this);
    labelGetSettings = new QLabel("Reading Current Parameters...", this);
    buttonCancel = new QPushButton("&Cancel", this);
    layout->addWidget(labelGetSettings);
    layout->addWidget(makePercentPanel());
    layout->addWidget(buttonCancel);
    connect(buttonCancel, &QPushButton::clicked, this, [this] { buttonCancel_Click(); });
}

void formParmsGetCurrent::Form_Load(QMdiSubWindow* sub) {
    loadTransfer(sub);
    restartAutoStart();
}

void formParmsGetCurrent::timerAutoStart_Timer() {
    if (!gateOpen()) return;
    timerAutoStart->stop();
    logic.autoStart();
}

void formParmsGetCurrent::unloading() {
    TransferForm::unloading();
    logic.parmMode = 0;
}

void formParmsGetCurrent::unloaded() {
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
}

void ParmsGetCurrentWindow::show(const WindowOptions& options) {
    auto* form = new formParmsGetCurrent(shell_, options, std::move(pending_));
    pending_.clear();
    open(form);
}

void ParmsGetCurrentWindow::RegisterForParms(ParmsReceiver* receiver) {
    if (loaded()) {
        window_->RegisterForParms(receiver);
    } else {
        RegisterOnce(pending_, receiver);
    }
}

}  // namespace tgx
