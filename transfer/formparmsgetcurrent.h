// The current-settings window: reads the modem by itself into currentParms and, when it closes for
// whatever reason, tells each window registered with it whether the parameters were found.
#pragma once

#include "transfer/parmsgetcurrent_logic.h"
#include "transfer/transferform.h"

class QLabel;

namespace tgx {

class formParmsGetCurrent : public TransferForm<GetCurrentHost, ParmsGetCurrentLogic> {
  public:
    formParmsGetCurrent(ShellHost& shell, const WindowOptions& options,
                        Registrations<ParmsReceiver> receivers);

    QLabel* labelGetSettings = nullptr;

    void Form_Load(QMdiSubWindow* sub);
    void timerAutoStart_Timer() override;

  private:
    void unloading() override;
    void unloaded() override;
};

// The tool-window entry. Registrations made before the window is shown belong to its next showing.
class ParmsGetCurrentWindow : public FormEntry<formParmsGetCurrent> {
  public:
    explicit ParmsGetCurrentWindow(ShellHost& shell) : FormEntry(shell) {}
    void show(const WindowOptions& options) override;
    int32_t parmMode() const override { return window_ ? window_->logic.parmMode : 0; }
    std::string caption() const override { return "Read Current Parameters"; }
    void RegisterForParms(ParmsReceiver* receiver) override;

  private:
    Registrations<ParmsReceiver> pending_;
};

}  // namespace tgx
