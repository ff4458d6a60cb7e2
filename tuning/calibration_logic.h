// What the four calibration windows' logics share: the host every calibration window is (the three
// prompt lines, OK and the programming of the result), and the logic over the test-mode protocol and
// frame that hands them the window's events, reloads the deck as the first request, polls the
// window's reading while it is in front or its run holds the line, gives OK back when a reading goes
// unanswered and enters test mode again after the modem's restart or a lost line. Each window's logic adds
// only its own points, readings and finish.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/radioparms.h"
#include "core/transceiver.h"
#include "core/tuneparms.h"
#include "platform/msgbox.h"
#include "testmode/testmodeframe.h"
#include "testmode/testmodeprotocol.h"
#include "tuning/calibration.h"

namespace tgx {

// The radio plan's Mid tune point, where the power, RSSI and receive-gain windows calibrate.
inline constexpr int16_t kMidTunePoint = 1;

class CalibrationHost : public TestModeHost {
  public:
    // The prompt's three lines: what to set, the frequency, and the level or the point.
    virtual void showProg(const std::string& text) = 0;
    virtual void showFreq(const std::string& text) = 0;
    virtual void showLevel(const std::string& text) = 0;
    virtual void enableOk(bool enabled) = 0;
    // currentParms = `parms`, programmed by the Parms Read/Write window (reset after) in the mode of
    // the window's result.
    virtual bool programParms(const RadioParms& parms) = 0;
};

// What a calibration window's logic is built with.
struct CalibrationSetup {
    TestModeProtocolOptions protocol;
    TestModeFrameOptions frame;
    Reading poll = Reading::Diag;  // what the poll asks for while the window's run goes on
    bool resendPoll = false;       // that reading is asked again on time-outs
};

// `Host` is the window's own host, a CalibrationHost with the window's read-outs.
template <typename Host>
class CalibrationLogic : protected TestModeProtocolEvents, protected TestModeFrameEvents {
  public:
    CalibrationLogic(Host& host, classComm& port, const CalibrationSetup& setup)
        : protocol(host, port, *this, setup.protocol),
          frame(host, protocol, *this, setup.frame),
          host_(host),
          poll_(setup.poll),
          resendPoll_(setup.resendPoll) {}

    TestModeProtocol protocol;
    TestModeFrame frame;
    // Added to the tune point's frequencies (Hz): the offsets of the production window's lists.
    int32_t rxFreqOffset = 0;
    int32_t txFreqOffset = 0;

    TuneParms& tuneRecord() { return protocol.tuneRecord; }

    void activate() { frame.activate(); }
    void updateParms(bool parmsWereFound) { frame.updateParms(parmsWereFound); }
    void dsrChanged(bool dsr) { frame.dsrChanged(dsr); }
    void onMessage(const DmpMessage& message) { protocol.onMessage(message); }
    void onTimeout() { protocol.onTimeout(); }
    // Nothing is polled from a modem the window has not read in the live session: it is read first.
    void onPoll() {
        if (!host_.runGoesOn() || !frame.readFirst(RecordSession::Asker::Window) || enterAgainAfterRestart())
            return;
        protocol.requestReading(poll_, resendPoll_);
    }
    // Cancel or any other close.
    virtual void leave() { protocol.stop(); }

  protected:
    // TestModeProtocolEvents, TestModeFrameEvents
    void chainEnded(TestModeState last, bool answered) override {
        // A reading given up: OK takes the point again.
        if (last == TestModeState::Reading && !answered) host_.enableOk(true);
    }
    // A modem that restarted under the run has left test mode: the window reads it and enters test
    // mode again before its next request, as after a lost line. Before the run has begun the modem
    // is read again, as at load.
    void modemRestarted() override {
        const TestModeState state = protocol.state();
        if (state == TestModeState::Fetching || state == TestModeState::Fetched) frame.modemRestarted();
    }
    void servePending(Pending p) override { frame.servePending(p); }
    // The deck reload, or, once the modem has left test mode under the run, test mode entered again
    // first (the window's opener is not there to enter it).
    void startWork() override {
        if (protocol.modemLeft()) {
            protocol.sendDevSet();
            return;
        }
        protocol.retuneChannel();
    }
    // The points taken and the values trimmed are the other modem's: the calibration ends, and
    // sends this one nothing.
    bool anotherModem() override {
        protocol.stop();
        MsgBox(kAnotherModemUnderTestText);
        host_.closeWindow();
        return true;
    }

    // The tune record's frequencies: the radio plan's point `point`, moved by the offsets.
    bool tuneToPlanPoint(int16_t point) {
        return TuneToRadioPlanPoint(protocol.tuneRecord, testParms, point, rxFreqOffset, txFreqOffset);
    }

    // The RSSI windows' poll: the raw temperature is shown and the raw RSSI asked for after it (while
    // the window's run goes on); the RSSI is shown and its count returned.
    std::optional<int16_t> rssiAfterTemperature(Reading reading, const ReadingValue& value) {
        if (reading == Reading::RawTemp) {
            host_.showTemperature(HeldCount(value.value, 255.0f));
            if (host_.runGoesOn()) protocol.requestReading(Reading::RawRssi, true);
            return std::nullopt;
        }
        if (reading != Reading::RawRssi) return std::nullopt;
        const int16_t raw = HeldCount(value.value, 32767.0f);
        host_.showRssiA2D(raw);
        return raw;
    }

    void close() {
        protocol.stop();
        host_.closeWindow();
    }

    // The window works inside a test run that another window started, but after the modem's restart
    // or a lost line that window is not in front to enter test mode again: this one reads the modem
    // on the line and enters test mode itself before anything more goes to the modem. On its own
    // modem it keeps its run (the points taken, its values, the transmitter keyed), as the deck
    // reload that follows "ONTP" carries them; on another it ends (`anotherModem`). True when
    // nothing may go now (the line is still away, or the modem is being read or entered again).
    bool enterAgainAfterRestart() {
        return protocol.enterAgainAfterRestart([this] { frame.enterAgain(); });
    }

    Host& host_;

  private:
    Reading poll_;
    bool resendPoll_;
};

}  // namespace tgx
