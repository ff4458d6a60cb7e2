// The receive-gain adjust: the peak detector's average of four readings against a goal in volts
// peak-to-peak, the channel's receive-gain value moved in proportion until it is within the
// tolerance, then the value saved into every channel and programmed.
#pragma once

#include <cstdint>
#include <string>

#include "testmode/testmodeframe.h"
#include "testmode/testmodeprotocol.h"
#include "tuning/calibration.h"

namespace tgx {

inline constexpr char kSaveRxGainQuestion[] = "Do you want to Save the Rx Gain Adjust?";
inline constexpr char kNoRxGainSolutionText[] =
    "A solution could NOT be found!\r\nMake sure the Signal Generator is set correctly.";

class RxGainHost : public TestModeHost {
  public:
    virtual void showStatus(const std::string& prog, const std::string& freq) = 0;
    virtual void showGain(int gain) = 0;
    virtual void showPeak(float volts) = 0;
    virtual void enableOk(bool enabled) = 0;
    // The four value fields may be changed (engineering mode) or not (a run).
    virtual void enableFields(bool enabled) = 0;
    virtual bool programParms(const RadioParms& parms) = 0;
};

class RxGainLogic : private TestModeProtocolEvents, private TestModeFrameEvents {
  public:
    RxGainLogic(RxGainHost& host, classComm& port);

    TestModeProtocol protocol;
    TestModeFrame frame;
    RxGainSolver solver;
    int32_t rxFreqOffset = 0;
    int32_t txFreqOffset = 0;
    int gainAdj = 0;  // the value of the gain field
    bool engineering = false;

    TuneParms& tuneRecord() { return protocol.tuneRecord; }

    void load();
    void activate() { frame.activate(); }
    void updateParms(bool parmsWereFound) { frame.updateParms(parmsWereFound); }
    void dsrChanged(bool dsr) { frame.dsrChanged(dsr); }
    void onMessage(const DmpMessage& message) { protocol.onMessage(message); }
    void onTimeout() { protocol.onTimeout(); }
    void onPoll();
    void buttonOk();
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
    void complete();
    void close();

    RxGainHost& host_;
};

}  // namespace tgx
