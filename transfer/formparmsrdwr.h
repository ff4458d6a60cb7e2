// The Parms Read/Write window: one operation per opening (reset, factory defaults, read, copy or
// program), run by ParmsRdWrLogic; the window shows its status and progress, owns its timers and
// reports to the windows registered with it when it unloads.
#pragma once

#include <QPointer>
#include <QWidget>
#include <memory>
#include <vector>

#include "link/callbacks.h"
#include "shell/toolwindows.h"
#include "transfer/parmsrdwr_logic.h"

class QLabel;
class QLineEdit;
class QMdiSubWindow;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QGroupBox;
class QTimer;

namespace tgx {

class MDIMain;
class Spinval;

// Windows that want to know whether a programming run completed.
class ProgCompleteReceiver {
  public:
    virtual ~ProgCompleteReceiver() = default;
    virtual void ProgrammingComplete(bool& programCompleted) = 0;
};

class formParmsRdWr : public QWidget, public CommCallbacks, public RdWrHost {
  public:
    formParmsRdWr(MDIMain& main, const WindowOptions& options);
    ~formParmsRdWr() override;

    ParmsRdWrLogic logic{*this};

    QLabel* labelRdWr = nullptr;
    QProgressBar* panelPercent = nullptr;
    QPushButton* buttonOk = nullptr;
    QPushButton* buttonCancel = nullptr;
    QGroupBox* frameUnitType = nullptr;
    QRadioButton* optionMaster = nullptr;
    QRadioButton* optionRemote = nullptr;
    Spinval* textShortID = nullptr;
    QLineEdit* textComment = nullptr;
    QTimer* timerAutoStart = nullptr;
    QTimer* timerResponse = nullptr;

    bool loaded() const { return loaded_; }
    // Shows the window in the main window's client area and runs Load.
    void Form_Load(QMdiSubWindow* sub);
    void Form_Activate();
    void buttonOk_Click();
    void buttonCancel_Click();
    void timerAutoStart_Timer();
    void timerResponse_Timer();
    void Unload();

    bool RegisterForParms(ParmsReceiver* frm);
    bool DeRegisterForParms(ParmsReceiver* frm);
    bool RegisterForProgComplete(ProgCompleteReceiver* frm);
    bool DeRegisterForProgComplete(ProgCompleteReceiver* frm);

    void RxDmpData(int rxDmpIndex) override;

    // RdWrHost
    void startResponseTimer() override;
    void stopResponseTimer() override;
    void setPercent(int percent) override;
    void setStatus(const std::string& text) override;
    bool isActiveChild() const override;
    void incrementTestNumber(bool advance) override;
    void closeWindow() override { Unload(); }
    bool validateDocument() override;
    void commitProductionEditor() override;
    void documentReplaced(bool testRecord) override;
    int shortIdField() const override;
    void setShortIdField(int value) override;
    std::string commentField() const override;
    bool masterSelected() const override;

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    bool gateOpen() const;

    MDIMain& main_;
    QPointer<QMdiSubWindow> sub_;
    bool loaded_ = false;
    int32_t savedDmpBaudRate_ = 0;
    std::string idleCaption_;
    std::vector<ParmsReceiver*> parmsForms_;
    std::vector<ProgCompleteReceiver*> progCompleteForms_;
};

// The tool-window entry: the window exists while it is loaded.
class ParmsRdWrWindow : public ToolWindow {
  public:
    explicit ParmsRdWrWindow(MDIMain& main) : main_(main) {}
    ~ParmsRdWrWindow() override;
    bool loaded() const override { return window_ && window_->loaded(); }
    void show(const WindowOptions& options) override;
    void focus() override;
    void unload() override;
    int32_t parmMode() const override { return window_ ? window_->logic.parmMode : 0; }
    std::string caption() const override;
    void RegisterForParms(ParmsReceiver* receiver) override;
    formParmsRdWr* window() const { return window_; }

  private:
    MDIMain& main_;
    QPointer<formParmsRdWr> window_;
};

}  // namespace tgx
