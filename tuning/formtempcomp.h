// The RSSI Temp Comp window: thin over TempCompLogic.
#pragma once

#include <QLabel>
#include <QPushButton>

#include "testmode/testmodeform.h"
#include "transfer/querywindow.h"
#include "tuning/tempcomp_logic.h"

namespace tgx {

class formTempComp : public TestModeForm<TempCompHost> {
  public:
    formTempComp(ShellHost& shell, const WindowOptions& options);

    TempCompLogic logic{*this, port()};

    QLabel* labelProg = nullptr;
    QLabel* labelFreq = nullptr;
    QLabel* labelLevel = nullptr;
    QLabel* labelSavedA2D = nullptr;
    QLabel* labelTemp = nullptr;
    QLabel* labelRssiA2D = nullptr;
    QPushButton* buttonOk = nullptr;
    QPushButton* buttonSkip = nullptr;
    QPushButton* buttonSkipToEnd = nullptr;
    QPushButton* buttonClear = nullptr;
    QPushButton* buttonCancel = nullptr;

    void Form_Load(QMdiSubWindow* sub);

    // TempCompHost
    void showStatus(const std::string& prog) override;
    void showPoint(const std::string& freq, const std::string& level, const std::string& savedA2D) override;
    void showTemperature(const std::string& text) override;
    void showRssiA2D(int16_t value) override;
    void enableOk(bool enabled) override;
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

class TempCompWindow : public QueryWindow<formTempComp> {
  public:
    using QueryWindow::QueryWindow;
};

}  // namespace tgx
