// The Calibrate Power Table window: thin over ProgPwrLogic. The Page keys trim the power DAC
// whichever control has the focus; OK keys the transmitter and then takes the point's readings.
#pragma once

#include <QLabel>
#include <QPushButton>

#include "testmode/testmodeform.h"
#include "transfer/querywindow.h"
#include "tuning/progpwr_logic.h"

namespace tgx {

class formProgPwr : public TestModeForm<ProgPwrHost> {
  public:
    formProgPwr(ShellHost& shell, const WindowOptions& options);

    // Set by the opener before the window is shown (Hz).
    static inline int32_t rxFreqOffset = 0;
    static inline int32_t txFreqOffset = 0;

    ProgPwrLogic logic{*this, port()};

    QLabel* labelProg = nullptr;
    QLabel* labelFreq = nullptr;
    QLabel* labelLevel = nullptr;
    QLabel* labelPwrAdj = nullptr;
    QLabel* labelPwrAdjHex = nullptr;
    QLabel* labelPwrA2D = nullptr;
    QLabel* labelPwrA2DHex = nullptr;
    QPushButton* buttonOk = nullptr;
    QPushButton* buttonCancel = nullptr;
    QPushButton* buttonClear = nullptr;

    void Form_Load(QMdiSubWindow* sub);
    // True when the key was consumed.
    bool Form_KeyDown(int key, Qt::KeyboardModifiers modifiers);

    // ProgPwrHost
    void showStatus(const std::string& prog, const std::string& freq, const std::string& level) override;
    void showLevel(const std::string& level) override;
    void showPowerAdjust(int16_t dac) override;
    void showPowerA2D(int16_t value) override;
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
    bool eventFilter(QObject* watched, QEvent* event) override;
};

class ProgPwrWindow : public QueryWindow<formProgPwr> {
  public:
    using QueryWindow::QueryWindow;
};

// The production test window's F8: the window starts afresh (closed first when open) with the
// offsets of the production window's lists. False when it is not registered.
bool OpenProgPwr(ShellHost& shell, int32_t rxFreqOffset, int32_t txFreqOffset);

}  // namespace tgx
