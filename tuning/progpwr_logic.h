// The power-table calibration: five transmit levels, each trimmed with the power DAC until the
// external meter shows it, measured as the average of four raw forward-power readings; the points
// become the modem's power table, programmed through the Parms Read/Write window.
#pragma once

#include <cstdint>
#include <string>

#include "testmode/testmodeframe.h"
#include "testmode/testmodeprotocol.h"
#include "tuning/calibration.h"

namespace tgx {

inline constexpr char kSavePowerTableQuestion[] = "Do you want to Save Power Table?";
inline constexpr char kClearPowerTableQuestion[] = "Do you want to Clear (use default) Power Curve Settings?";
inline constexpr char kHitOkToStartTx[] = "Hit OK to Start Tx'ing";

class ProgPwrHost : public TestModeHost {
  public:
    virtual void showStatus(const std::string& prog, const std::string& freq, const std::string& level) = 0;
    virtual void showLevel(const std::string& level) = 0;
    virtual void showPowerAdjust(int16_t dac) = 0;
    virtual void showPowerA2D(int16_t value) = 0;
    virtual void enableOk(bool enabled) = 0;
    // currentParms = `parms`, programmed by the Parms Read/Write window (mode 15, reset after).
    virtual bool programParms(const RadioParms& parms) = 0;
};

class ProgPwrLogic : private TestModeProtocolEvents, private TestModeFrameEvents {
  public:
    ProgPwrLogic(ProgPwrHost& host, classComm& port);

    TestModeProtocol protocol;
    TestModeFrame frame;
    int32_t rxFreqOffset = 0;
    int32_t txFreqOffset = 0;
    TablePointRun<PowerCalPoints, 5> run;
    PointReadings readings;

    TuneParms& tuneRecord() { return protocol.tuneRecord; }
    bool keyed() const { return keyed_; }

    void load();
    void activate() { frame.activate(); }
    void updateParms(bool parmsWereFound) { frame.updateParms(parmsWereFound); }
    void dsrChanged(bool dsr) { frame.dsrChanged(dsr); }
    void onMessage(const DmpMessage& message) { protocol.onMessage(message); }
    void onTimeout() { protocol.onTimeout(); }
    void onPoll();

    void buttonOk();
    void buttonClear();
    // Cancel or any other close: the transmitter is turned off when the window keyed it.
    void leave();
    // Page Up +1, Ctrl+Page Up +10, Page Down +255, Ctrl+Page Down +246, modulo 256.
    void stepPowerDac(int step);

  private:
    void refreshTuneRecord(bool newDacValues) override;
    void transmitterChanged(bool txOn) override;
    void readingTaken(Reading reading, const ReadingValue& value, const std::string& messageText) override;
    void chainEnded(TestModeState last, bool answered) override;
    void modemRestarted() override { frame.modemRestarted(); }
    void servePending(Pending p) override { frame.servePending(p); }
    void parmsTaken() override;
    void startWork() override { protocol.retuneChannel(); }

    void pointComplete();
    void finish();
    void close();

    ProgPwrHost& host_;
    bool keyed_ = false;
    bool finalTxOff_ = false;
};

}  // namespace tgx
