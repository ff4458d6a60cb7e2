// The Parms Read/Write window: one operation per opening (reset, factory defaults, read, copy or
// program), run by ParmsRdWrLogic; the window shows its status and progress, owns its timers and
// reports to the windows registered with it when it unloads.
#pragma once

#include <string>

#include "transfer/parmsrdwr_logic.h"
#include "transfer/transferform.h"

class QLabel;
class QLineEdit;
class QRadioButton;
class QGroupBox;

namespace tgx {

class Spinval;

// Windows that want to know whether a programming run completed.
class ProgCompleteReceiver {
  public:
    virtual ~ProgCompleteReceiver() = default;
    virtual void ProgrammingComplete(bool& programCompleted) = 0;
};

class formParmsRdWr : public TransferForm<RdWrHost, ParmsRdWrLogic> {
  public:
    formParmsRdWr(ShellHost& shell, const WindowOptions& options);

    QLabel* labelRdWr = nullptr;
    QPushButton* buttonOk = nullptr;
    QGroupBox* frameUnitType = nullptr;
    QRadioButton* optionMaster = nullptr;
    QRadioButton* optionRemote = nullptr;
    Spinval* textShortID = nullptr;
    QLineEdit* textComment = nullptr;

    // Shows the window in the main window's client area and runs Load.
    void Form_Load(QMdiSubWindow* sub);
    void buttonOk_Click();
    void timerAutoStart_Timer() override;

    bool RegisterForProgComplete(ProgCompleteReceiver* frm);
    bool DeRegisterForProgComplete(ProgCompleteReceiver* frm);

    // RdWrHost
    void setStatus(const std::string& text) override;
    bool validateDocument() override;
    void commitProductionEditor() override;
    void documentReplaced(bool testRecord) override;
    int shortIdField() const override;
    void setShortIdField(int value) override;
    std::string commentField() const override;
    bool masterSelected() const override;

  private:
    void unloaded() override;
    // The close box while the writes go out: the run finishes its writes, their saves and the reset,
    // and the window closes then; a write dropped halfway would leave the modem half-written unsaved.
    // Once the reset is under way the modem holds everything saved, and the window closes at once.
    bool closeBoxWaits() override {
        if (!logic.writing()) return false;
        logic.closeOnceDone();
        return true;
    }

    std::string idleCaption_;
    Registrations<ProgCompleteReceiver> progCompleteForms_;
};

// The tool-window entry: the window exists while it is loaded.
class ParmsRdWrWindow : public FormEntry<formParmsRdWr> {
  public:
    explicit ParmsRdWrWindow(ShellHost& shell) : FormEntry(shell) {}
    void show(const WindowOptions& options) override { open(new formParmsRdWr(shell_, options)); }
    ParmsRdWrMode parmMode() const override {
        return window_ ? window_->logic.parmMode : ParmsRdWrMode::None;
    }
    std::string caption() const override;
    void RegisterForParms(ParmsReceiver* receiver) override;
};

}  // namespace tgx
