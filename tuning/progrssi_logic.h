// The RSSI-table calibration: six generator levels on the Mid tune point's receive frequency, each
// measured as the average of four raw RSSI readings; the points become the modem's RSSI table and,
// when asked, the test file's temperature table goes with it into the modem.
#pragma once

#include <cstdint>
#include <string>

#include "testmode/testmodeframe.h"
#include "testmode/testmodeprotocol.h"
#include "tuning/calibration.h"

namespace tgx {

inline constexpr char kSaveRssiTableQuestion[] = "Do you want to Save RSSI Table?";
inline constexpr char kSaveRssiTempTableQuestion[] =
    "Do you want to Save RSSI Temperature Compensation Table?";
inline constexpr char kClearRssiTableQuestion[] = "Do you want to Clear (use default) RSSI Curve Settings?";

class ProgRssiHost : public TestModeHost {
  public:
    virtual void showStatus(const std::string& prog, const std::string& freq, const std::string& level) = 0;
    virtual void showLevel(const std::string& level) = 0;
    virtual void showTemperature(int16_t index) = 0;
    virtual void showRssiA2D(int16_t value) = 0;
    virtual void enableOk(bool enabled) = 0;
    virtual bool programParms(const RadioParms& parms) = 0;
};

class ProgRssiLogic : private TestModeProtocolEvents, private TestModeFrameEvents {
  public:
    ProgRssiLogic(ProgRssiHost& host, classComm& port);

    TestModeProtocol protocol;
    TestModeFrame frame;
    int32_t rxFreqOffset = 0;
    int32_t txFreqOffset = 0;
    TablePointRun<RssiCalPoints, 6> run;
    PointReadings readings;

    void load();
    void activate() { frame.activate(); }
    void updateParms(bool parmsWereFound) { frame.updateParms(parmsWereFound); }
    void dsrChanged(bool dsr) { frame.dsrChanged(dsr); }
    void onMessage(const DmpMessage& message) { protocol.onMessage(message); }
    void onTimeout() { protocol.onTimeout(); }
    void onPoll();
    void buttonOk();
    void buttonClear();
    void leave() { protocol.stop(); }

  private:
    void refreshTuneRecord(bool newDacValues) override;
    void readingTaken(Reading reading, const ReadingValue& value, const std::string& messageText) override;
    void chainEnded(TestModeState last, bool answered) override;
    void modemRestarted() override { frame.modemRestarted(); }
    void servePending(Pending p) override { frame.servePending(p); }
    void parmsTaken() override;
    void startWork() override { protocol.retuneChannel(); }

    void setFrequencies();
    void finish();
    void close();

    ProgRssiHost& host_;
};

}  // namespace tgx
