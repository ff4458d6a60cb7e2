// The RSSI-table calibration: six generator levels on the Mid tune point's receive frequency, each
// measured as the average of four raw RSSI readings; the points become the modem's RSSI table and,
// when asked, the test file's temperature table goes with it into the modem.
#pragma once

#include <cstdint>
#include <string>

#include "tuning/calibration_logic.h"

namespace tgx {

inline constexpr char kSaveRssiTableQuestion[] = "Do you want to Save RSSI Table?";
inline constexpr char kSaveRssiTempTableQuestion[] =
    "Do you want to Save RSSI Temperature Compensation Table?";
inline constexpr char kClearRssiTableQuestion[] = "Do you want to Clear (use default) RSSI Curve Settings?";

class ProgRssiHost : public CalibrationHost {
  public:
    // The raw temperature, held to 0..255.
    virtual void showTemperature(int16_t index) = 0;
    virtual void showRssiA2D(int16_t value) = 0;
};

class ProgRssiLogic : public CalibrationLogic<ProgRssiHost> {
  public:
    ProgRssiLogic(ProgRssiHost& host, classComm& port);

    TablePointRun<RssiCalPoints, 6> run;
    PointReadings readings;

    void load();
    void buttonOk();
    void buttonClear();

  private:
    void refreshTuneRecord(bool newDacValues) override;
    void readingTaken(Reading reading, const ReadingValue& value, const std::string& messageText) override;
    void parmsTaken() override;

    void finish();
};

}  // namespace tgx
