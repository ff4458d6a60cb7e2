// The Calibrate RSSI Table window: thin over ProgRssiLogic.
#pragma once

#include <QLabel>
#include <QPushButton>

#include "testmode/testmodeform.h"
#include "transfer/querywindow.h"
#include "tuning/progrssi_logic.h"

namespace tgx {

class formProgRssi : public TestModeForm<ProgRssiHost> {
  public:
    formProgRssi(ShellHost& shell, const WindowOptions& options);

    // Set by the opener before the window is shown (Hz).
    static inline int32_t rxFreqOffset = 0;
    static inline int32_t txFreqOffset = 0;

    ProgRssiLogic logic{*this, port()};

    QLabel* labelProg = nullptr;
    QLabel* labelFreq = nullptr;
    QLabel* labelLevel = nullptr;
    QLabel* labelRssiA2D = nullptr;
    QLabel* labelRssiA2DHex = nullptr;
    QLabel* labelTemp = nullptr;
    QLabel* labelTempA2DHex = nullptr;
    QPushButton* buttonOk = nullptr;
    QPushButton* buttonCancel = nullptr;
    QPushButton* buttonClear = nullptr;

    void Form_Load(QMdiSubWindow* sub);

    // ProgRssiHost
    void showStatus(const std::string& prog, const std::string& freq, const std::string& level) override;
    void showLevel(const std::string& level) override;
    void showTemperature(int16_t index) override;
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

class ProgRssiWindow : public QueryWindow<formProgRssi> {
  public:
    using QueryWindow::QueryWindow;
};

// The production test window's F7: the window starts afresh (closed first when open) with the
// offsets of the production window's lists.
bool OpenProgRssi(ShellHost& shell, int32_t rxFreqOffset, int32_t txFreqOffset);

}  // namespace tgx
