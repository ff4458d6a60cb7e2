// The power-table calibration: five transmit levels, each trimmed with the power DAC until the
// external meter shows it, measured as the average of four raw forward-power readings; the points
// become the modem's power table, programmed through the Parms Read/Write window.
#pragma once

#include <cstdint>
#include <string>

#include "tuning/calibration_logic.h"

namespace tgx {

inline constexpr char kSavePowerTableQuestion[] = "Do you want to Save Power Table?";
inline constexpr char kClearPowerTableQuestion[] = "Do you want to Clear (use default) Power Curve Settings?";
inline constexpr char kHitOkToStartTx[] = "Hit OK to Start Tx'ing";

class ProgPwrHost : public CalibrationHost {
  public:
    virtual void showPowerAdjust(int16_t dac) = 0;
    virtual void showPowerA2D(int16_t value) = 0;
};

class ProgPwrLogic : public CalibrationLogic<ProgPwrHost> {
  public:
    ProgPwrLogic(ProgPwrHost& host, classComm& port);

    TablePointRun<PowerCalPoints, 5> run;
    PointReadings readings;

    bool keyed() const { return keyed_; }
    // Whether a resend of the request in flight counts in the status bar: not the final "TXOFF"'s.
    bool resendCounted() const;

    void load();
    void buttonOk();
    void buttonClear();
    // Cancel or any other close: the transmitter is turned off when the window keyed it. The run and
    // its hold on the line end with the window, and a carrier left on would go on with no window
    // showing it until the production test next enters test mode.
    void leave() override;
    // Page Up +1, Ctrl+Page Up +10, Page Down +255, Ctrl+Page Down +246, modulo 256.
    void stepPowerDac(int step);

  private:
    void refreshTuneRecord(bool newDacValues) override;
    void transmitterChanged(bool txOn) override;
    void readingTaken(Reading reading, const ReadingValue& value, const std::string& messageText) override;
    void chainEnded(TestModeState last, bool answered) override;
    void parmsTaken() override;

    void pointComplete();
    void finish();

    bool keyed_ = false;
    bool finalTxOff_ = false;
};

}  // namespace tgx
