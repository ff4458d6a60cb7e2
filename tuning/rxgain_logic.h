// The receive-gain adjust: the peak detector's average of four readings against a goal in volts
// peak-to-peak, the channel's receive-gain value moved in proportion until it is within the
// tolerance, then the value saved into every channel and programmed.
#pragma once

#include <string>

#include "tuning/calibration_logic.h"

namespace tgx {

inline constexpr char kSaveRxGainQuestion[] = "Do you want to Save the Rx Gain Adjust?";
inline constexpr char kNoRxGainSolutionText[] =
    "A solution could NOT be found!\r\nMake sure the Signal Generator is set correctly.";

class RxGainHost : public CalibrationHost {
  public:
    virtual void showGain(int gain) = 0;
    virtual void showPeak(float volts) = 0;
    // The four value fields may be changed (engineering mode) or not (a run).
    virtual void enableFields(bool enabled) = 0;
};

class RxGainLogic : public CalibrationLogic<RxGainHost> {
  public:
    RxGainLogic(RxGainHost& host, classComm& port);

    RxGainSolver solver;
    int gainAdj = 0;  // the value of the gain field
    bool engineering = false;

    void load();
    void buttonOk();

  private:
    void refreshTuneRecord(bool newDacValues) override;
    void readingTaken(Reading reading, const ReadingValue& value, const std::string& messageText) override;
    void chainEnded(TestModeState last, bool answered) override;
    void parmsTaken() override;

    void complete();
};

}  // namespace tgx
