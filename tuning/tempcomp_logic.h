// The RSSI temperature compensation: a 6 x 6 grid of raw RSSI points, six generator levels at each
// of six chamber temperatures, each the average of four readings taken after OK; at the end the
// grid builds the 16 x 16 table that is programmed into the modem.
#pragma once

#include <cstdint>
#include <string>

#include "tuning/calibration_logic.h"

namespace tgx {

inline constexpr char kCancelTempCompQuestion[] = "Do you want to Cancel and lose the Data Points taken?";
inline constexpr char kClearTempCompQuestion[] = "Do you want to Clear (use default) RSSI Temp Comp Table?";

// The grid point's prompt: the generator setting on the frequency line, the chamber setting on the
// level line, and the stored A/D point.
class TempCompHost : public CalibrationHost {
  public:
    virtual void showSavedA2D(int16_t value) = 0;
    // The raw temperature, held to 0..255.
    virtual void showTemperature(int16_t index) = 0;
    virtual void showRssiA2D(int16_t value) = 0;
};

class TempCompLogic : public CalibrationLogic<TempCompHost> {
  public:
    TempCompLogic(TempCompHost& host, classComm& port);

    TempCompGrid grid;
    PointReadings readings;

    void load();
    void buttonOk();
    void buttonSkip();
    void buttonSkipToEnd() { finish(); }
    // False when the operator chose to stay.
    bool buttonCancel();
    void buttonClear();

  private:
    void readingTaken(Reading reading, const ReadingValue& value, const std::string& messageText) override;
    void parmsTaken() override;

    void showPoint();
    void advanced(bool passedEnd, bool skipped);
    void finish();
};

}  // namespace tgx
