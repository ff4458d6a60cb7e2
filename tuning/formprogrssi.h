// The Calibrate RSSI Table window: the calibration frame over ProgRssiLogic, with the RSSI and
// temperature readings.
#pragma once

#include <QLabel>

#include "tuning/formcalibration.h"
#include "tuning/progrssi_logic.h"

namespace tgx {

class formProgRssi : public CalibrationForm<ProgRssiHost, ProgRssiLogic> {
  public:
    formProgRssi(ShellHost& shell, const WindowOptions& options);

    // Set by the opener before the window is shown (Hz).
    static inline int32_t rxFreqOffset = 0;
    static inline int32_t txFreqOffset = 0;

    QLabel* labelRssiA2D = nullptr;
    QLabel* labelRssiA2DHex = nullptr;
    QLabel* labelTemp = nullptr;
    QLabel* labelTempA2DHex = nullptr;

    void Form_Load(QMdiSubWindow* sub);

    // ProgRssiHost
    void showTemperature(int16_t index) override;
    void showRssiA2D(int16_t value) override { ShowCount(labelRssiA2D, labelRssiA2DHex, value); }
};

using ProgRssiWindow = QueryWindow<formProgRssi>;

// The production test window's F7: the window starts afresh (closed first when open) with the
// offsets of the production window's lists.
bool OpenProgRssi(ShellHost& shell, int32_t rxFreqOffset, int32_t txFreqOffset);

}  // namespace tgx
