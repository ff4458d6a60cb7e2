// The Calibrate Power Table window: the calibration frame over ProgPwrLogic, with the power DAC and
// the forward-power reading. The Page keys trim the power DAC whichever control has the focus; OK
// keys the transmitter and then takes the point's readings.
#pragma once

#include <QLabel>

#include "tuning/formcalibration.h"
#include "tuning/progpwr_logic.h"

namespace tgx {

class formProgPwr : public CalibrationForm<ProgPwrHost, ProgPwrLogic> {
  public:
    static constexpr const char* kCaption = "Calibrate Power Table";
    formProgPwr(ShellHost& shell, const WindowOptions& options);

    QLabel* labelPwrAdj = nullptr;
    QLabel* labelPwrAdjHex = nullptr;
    QLabel* labelPwrA2D = nullptr;
    QLabel* labelPwrA2DHex = nullptr;

    void Form_Load(QMdiSubWindow* sub);
    // True when the key was consumed.
    bool Form_KeyDown(int key, Qt::KeyboardModifiers modifiers);

    // ProgPwrHost
    void showPowerAdjust(int16_t dac) override { ShowCount(labelPwrAdj, labelPwrAdjHex, dac); }
    void showPowerA2D(int16_t value) override { ShowCount(labelPwrA2D, labelPwrA2DHex, value); }
    void requestResent() override {
        if (logic.resendCounted()) CalibrationForm::requestResent();
    }

  protected:
    void unloading() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};

using ProgPwrWindow = QueryWindow<formProgPwr>;

}  // namespace tgx
