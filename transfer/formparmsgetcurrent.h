// The current-settings window: reads the modem by itself into currentParms and, when it closes for
// whatever reason, tells each window registered with it whether the parameters were found.
#pragma once

#include <QPointer>
#include <QWidget>
#include <vector>

#include "link/callbacks.h"
#include "shell/toolwindows.h"
#include "transfer/parmsgetcurrent_logic.h"

class QLabel;
class QMdiSubWindow;
class QProgressBar;
class QPushButton;
class QTimer;

namespace tgx {

class MDIMain;

class formParmsGetCurrent : public QWidget, public CommCallbacks, public GetCurrentHost {
  public:
    formParmsGetCurrent(MDIMain& main, const WindowOptions& options, std::vector<ParmsReceiver*> receivers);
    ~formParmsGetCurrent() override;

    ParmsGetCurrentLogic logic{*this};

    QLabel* labelGetSettings = nullptr;
    QProgressBar* panelPercent = nullptr;
    QPushButton* buttonCancel = nullptr;
    QTimer* timerAutoStart = nullptr;
    QTimer* timerResponse = nullptr;

    bool loaded() const { return loaded_; }
    void Form_Load(QMdiSubWindow* sub);
    void Form_Activate();
    void buttonCancel_Click();
    void timerAutoStart_Timer();
    void timerResponse_Timer();
    void Unload();

    bool RegisterForParms(ParmsReceiver* frm);
    bool DeRegisterForParms(ParmsReceiver* frm);

    void RxDmpData(int rxDmpIndex) override;

    void startResponseTimer() override;
    void stopResponseTimer() override;
    void setPercent(int percent) override;
    bool isActiveChild() const override;
    void incrementTestNumber(bool advance) override;
    void closeWindow() override { Unload(); }

  protected:
    void closeEvent(QCloseEvent* event) override;

  private:
    bool gateOpen() const;

    MDIMain& main_;
    QPointer<QMdiSubWindow> sub_;
    bool loaded_ = false;
    int32_t savedDmpBaudRate_ = 0;
    std::vector<ParmsReceiver*> parmsForms_;
};

// The tool-window entry. Registrations made before the window is shown belong to its next showing.
class ParmsGetCurrentWindow : public ToolWindow {
  public:
    explicit ParmsGetCurrentWindow(MDIMain& main) : main_(main) {}
    ~ParmsGetCurrentWindow() override;
    bool loaded() const override { return window_ && window_->loaded(); }
    void show(const WindowOptions& options) override;
    void focus() override;
    void unload() override;
    int32_t parmMode() const override { return window_ ? window_->logic.parmMode : 0; }
    std::string caption() const override { return "Read Current Parameters"; }
    void RegisterForParms(ParmsReceiver* receiver) override;
    formParmsGetCurrent* window() const { return window_; }

  private:
    MDIMain& main_;
    QPointer<formParmsGetCurrent> window_;
    std::vector<ParmsReceiver*> pending_;
};

}  // namespace tgx
