// The Auto Rx Gain Adjust window: the calibration frame over RxGainLogic, with the four value
// fields, which can be changed only in engineering mode, and the peak level; OK starts a run on the
// readings of the running poll.
#pragma once

#include <QLabel>
#include <QProgressBar>

#include "tuning/formcalibration.h"
#include "tuning/rxgain_logic.h"

namespace tgx {

class Spinval;

class formRxGain : public CalibrationForm<RxGainHost, RxGainLogic> {
  public:
    static constexpr const char* kCaption = "Auto Rx Gain Adjust";
    formRxGain(ShellHost& shell, const WindowOptions& options);

    Spinval* textGainAdj = nullptr;
    Spinval* textAutoRxGainVpp = nullptr;
    Spinval* textDeltaVpp = nullptr;
    Spinval* textAdjustFactor = nullptr;
    QProgressBar* panelCurrentLevel = nullptr;
    QLabel* labelCurrentLevel = nullptr;

    void Form_Load(QMdiSubWindow* sub);

    // RxGainHost
    void showGain(int gain) override;
    void showPeak(float volts) override;
    void enableFields(bool enabled) override;

  protected:
    // The run takes the fields' values.
    void okClicked() override;
};

using RxGainWindow = QueryWindow<formRxGain>;

}  // namespace tgx
