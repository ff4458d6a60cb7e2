// The Auto Rx Gain Adjust window: thin over RxGainLogic. The four value fields can be changed only
// in engineering mode; OK starts a run on the readings of the running poll.
#pragma once

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

#include "testmode/testmodeform.h"
#include "transfer/querywindow.h"
#include "tuning/rxgain_logic.h"

namespace tgx {

class Spinval;

class formRxGain : public TestModeForm<RxGainHost> {
  public:
    formRxGain(ShellHost& shell, const WindowOptions& options);

    // Set by the opener before the window is shown.
    static inline int32_t rxFreqOffset = 0;
    static inline int32_t txFreqOffset = 0;
    static inline float autoRxGainVpp = 0.0f;

    RxGainLogic logic{*this, port()};

    Spinval* textGainAdj = nullptr;
    Spinval* textAutoRxGainVpp = nullptr;
    Spinval* textDeltaVpp = nullptr;
    Spinval* textAdjustFactor = nullptr;
    QLabel* labelProg = nullptr;
    QLabel* labelFreq = nullptr;
    QProgressBar* panelCurrentLevel = nullptr;
    QLabel* labelCurrentLevel = nullptr;
    QPushButton* buttonOk = nullptr;
    QPushButton* buttonCancel = nullptr;

    void Form_Load(QMdiSubWindow* sub);
    void buttonOk_Click();

    // RxGainHost
    void showStatus(const std::string& prog, const std::string& freq) override;
    void showGain(int gain) override;
    void showPeak(float volts) override;
    void enableOk(bool enabled) override;
    void enableFields(bool enabled) override;
    bool programParms(const RadioParms& parms) override;

  protected:
    void activated() override { logic.activate(); }
    void responseTimeout() override { logic.onTimeout(); }
    void diagnosticsTick() override { logic.onPoll(); }
    void received(const DmpMessage& message) override { logic.onMessage(message); }
    void dsrChanged(bool dsr) override { logic.dsrChanged(dsr); }
    void parmsArrived(bool found) override { logic.updateParms(found); }
    void unloading() override;
    void endWorkOnQuit() override { logic.protocol.leaveOnQuit(); }
};

class RxGainWindow : public QueryWindow<formRxGain> {
  public:
    using QueryWindow::QueryWindow;
};

// The production test window's F4: the window starts afresh (closed first when open) with the
// offsets of the production window's lists and the test file's goal.
bool OpenRxGain(ShellHost& shell, int32_t rxFreqOffset, int32_t txFreqOffset, float goalVpp);

}  // namespace tgx
