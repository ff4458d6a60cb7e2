// The RSSI temperature compensation: a 6 x 6 grid of raw RSSI points, six generator levels at each
// of six chamber temperatures, each the average of four readings taken after OK; at the end the
// grid builds the 16 x 16 table that is programmed into the modem.
#pragma once

#include <cstdint>
#include <string>

#include "testmode/testmodeframe.h"
#include "testmode/testmodeprotocol.h"
#include "tuning/calibration.h"

namespace tgx {

inline constexpr char kCancelTempCompQuestion[] = "Do you want to Cancel and lose the Data Points taken?";
inline constexpr char kClearTempCompQuestion[] = "Do you want to Clear (use default) RSSI Temp Comp Table?";

class TempCompHost : public TestModeHost {
  public:
    virtual void showStatus(const std::string& prog) = 0;
    // The prompt of the grid point: generator setting, chamber setting, the stored A/D point.
    virtual void showPoint(const std::string& freq, const std::string& level,
                           const std::string& savedA2D) = 0;
    virtual void showTemperature(const std::string& text) = 0;
    virtual void showRssiA2D(int16_t value) = 0;
    virtual void enableOk(bool enabled) = 0;
    // currentParms = `parms`, programmed by the Parms Read/Write window (mode 15, reset after).
    virtual bool programParms(const RadioParms& parms) = 0;
};

class TempCompLogic : private TestModeProtocolEvents, private TestModeFrameEvents {
  public:
    TempCompLogic(TempCompHost& host, classComm& port);

    TestModeProtocol protocol;
    TestModeFrame frame;
    TempCompGrid grid;
    PointReadings readings;

    void load();
    void activate() { frame.activate(); }
    void updateParms(bool parmsWereFound) { frame.updateParms(parmsWereFound); }
    void dsrChanged(bool dsr) { frame.dsrChanged(dsr); }
    void onMessage(const DmpMessage& message) { protocol.onMessage(message); }
    void onTimeout() { protocol.onTimeout(); }
    void onPoll();

    void buttonOk();
    void buttonSkip();
    void buttonSkipToEnd() { finish(); }
    // False when the operator chose to stay.
    bool buttonCancel();
    void buttonClear();
    void leave() { protocol.stop(); }

  private:
    void readingTaken(Reading reading, const ReadingValue& value, const std::string& messageText) override;
    void chainEnded(TestModeState last, bool answered) override;
    void modemRestarted() override { frame.modemRestarted(); }
    void servePending(Pending p) override { frame.servePending(p); }
    void parmsTaken() override;
    void startWork() override { protocol.retuneChannel(); }

    void showPoint();
    void advanced(bool passedEnd, bool skipped);
    void finish();
    void close();

    TempCompHost& host_;
};

}  // namespace tgx
