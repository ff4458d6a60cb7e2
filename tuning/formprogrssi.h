// The Calibrate RSSI Table window: the calibration frame over ProgRssiLogic, with the RSSI and
// temperature readings.
#pragma once

#include <QLabel>

#include "tuning/formcalibration.h"
#include "tuning/progrssi_logic.h"

namespace tgx {

class formProgRssi : public CalibrationForm<ProgRssiHost, ProgRssiLogic> {
  public:
    static constexpr const char* kCaption = "Calibrate RSSI Table";
    formProgRssi(ShellHost& shell, const WindowOptions& options);

    QLabel* labelRssiA2D = nullptr;
    QLabel* labelRssiA2DHex = nullptr;
    QLabel* labelTemp = nullptr;
    QLabel* labelTempA2DHex = nullptr;

    // ProgRssiHost
    void showTemperature(int16_t index) override;
    void showRssiA2D(int16_t value) override { ShowCount(labelRssiA2D, labelRssiA2DHex, value); }
};

using ProgRssiWindow = QueryWindow<formProgRssi>;

}  // namespace tgx
