// The current-settings window: reads the modem by itself into currentParms and, when it closes for
// whatever reason, tells each window registered with it whether the parameters were found.
#pragma once

#include "transfer/parmsgetcurrent_logic.h"
#include "transfer/transferform.h"

class QLabel;

namespace tgx {

class formParmsGetCurrent : public TransferForm<GetCurrentHost, ParmsGetCurrentLogic> {
  public:
    static constexpr const char* kCaption = "Read Current Parameters";
    formParmsGetCurrent(ShellHost& shell, const WindowOptions& options,
                        Registrations<ParmsReceiver> receivers);

    QLabel* labelGetSettings = nullptr;
    // Opened by the person's own choice (Get Current Settings, or a window the menu opened reads the
    // modem first): its read, refused by a run that holds the line, is told to them.
    bool personAsked = false;

    void Form_Load(QMdiSubWindow* sub);
    void timerAutoStart_Timer() override;

  private:
    bool readerInFront() const;
    void unloading() override;
    void unloaded() override;
};

// The tool-window entry. Registrations made before the window is shown belong to its next showing.
class ParmsGetCurrentWindow : public FormEntry<formParmsGetCurrent> {
  public:
    explicit ParmsGetCurrentWindow(ShellHost& shell) : FormEntry(shell) {}
    void show(const WindowOptions& options) override;
    void RegisterForParms(ParmsReceiver* receiver) override;

  private:
    Registrations<ParmsReceiver> pending_;
};

// Reads the modem's current parameters for a window through the current-settings window, as the
// windows that read the modem on activation do: a fetch under way is closed (its windows hear that
// nothing was found) and the current-settings window is shown afresh for this one. It is shown once
// the event that asked for it has run its course: shown from inside the receiver's activation it
// would lose the front to the receiver again, and its read, which starts only in front, would never
// start. Nothing is shown when the receiver has closed or gone meanwhile.
void FetchCurrentSettings(ShellHost& shell, ParmsReceiver* receiver,
                          CurrentParmsSet parmSet = CurrentParmsSet::Programmable, int32_t dstID = 0);

}  // namespace tgx
