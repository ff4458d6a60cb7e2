// The frame every window shares that works in the modem's test mode: the checks made each time the
// window comes to the front (DSR, a changed port, whether the test may start now), the fetch of the
// modem's current parameters and taking them, the DSR line and the modem's restart outside a reset.
// What differs between windows is in TestModeFrameOptions; the window's own start is its logic's.
#pragma once

#include <cstdint>
#include <string>

#include "testmode/testmodeprotocol.h"

namespace tgx {

inline constexpr char kTestNoDsrText[] = "Make sure Modem is Connected to Serial Cable and Power is Applied!";
inline constexpr char kTalvoraGRefusedText[] = "Talvora-G Modems Do Not Support this Test!";
inline constexpr char kNoRadioPlanText[] =
    "The modem reports a radio type or range this program has no radio plan for; the test cannot use its "
    "parameters.";
// The modem read again after it left test mode under a run (its line lost and back, its restart) is
// another one than the run began with: the run's values are that modem's, and none goes to this one.
inline constexpr char kAnotherModemUnderTestText[] =
    "Another modem is on the line: the test begun on the modem that was there has ended, and nothing of "
    "it was sent to this one.";
class classComm;

// A calibration step's OK: a port closed because its device failed is tried once more (its box says
// why when that fails); when the port stays closed nothing could go out, and the user is told.
bool PortReadyForStep(classComm& port);

// Reply interval of the polls of the test windows.
inline constexpr int kTestPollIntervalMs = 1250;

struct TestModeFrameOptions {
    CurrentParmsSet parmSet = CurrentParmsSet::Programmable;
    // The DSR check and the fetch after a change of the primary port on each activation.
    bool checkDsr = true;
    bool refuseTalvoraG = false;
    // The result of a fetch is also taken after the DSR line came back (the bench windows).
    bool takeParmsAfterDsrBack = false;
};

// What the frame asks of the window's logic.
class TestModeFrameEvents {
  public:
    virtual ~TestModeFrameEvents() = default;
    // The parameters arrived in the protocol's windowParms: build the tune record and labels.
    virtual void parmsTaken() {}
    // The run's own modem read again: the tune record took what it holds now, with the run's own
    // unwritten changes over it (`TestModeProtocol::takeRecordReadAgain`); the labels show it.
    virtual void modemValuesTaken() {}
    // The modem read again after it left test mode is another one than the run's (the port's
    // sessions say so: another serial number or deck, or no serial number to tell): true where the
    // window has ended its run (it closes); otherwise it takes the new modem's record as it took the
    // first (`parmsTaken`). Read again, the run's own modem keeps the run's unwritten values over
    // what it holds, and test mode is entered again with them.
    virtual bool anotherModem() { return false; }
    // The activation passed its checks: the window's first request (the bench windows enter test
    // mode).
    virtual void startWork() = 0;
};

class TestModeFrame {
  public:
    TestModeFrame(TestModeHost& host, TestModeProtocol& protocol, TestModeFrameEvents& events,
                  TestModeFrameOptions options);

    // A fetch was started for the window (it does not say that it succeeded).
    bool parmsValid = false;
    // The primary port's number at the last activation; kept by the window entry across loads.
    int16_t lastPortNumber = 0;

    // Load: waiting for the parameters, nothing pending, the line taken as it is.
    void load();
    void activate();
    void fetchCurrentParms();
    void updateParms(bool parmsWereFound);
    void dsrChanged(bool dsr);
    // A restart message outside a reset: the parameters are read again (now when in front).
    void modemRestarted();
    // The modem left test mode under the run and the line is back: read again where the record was
    // read before it left, then test mode entered again (`startWork`); now when in front, at the
    // next activation otherwise.
    void enterAgain();
    // A fetch or an activation that waited for the request in flight.
    void servePending(Pending p);
    // The one question before the window acts on its modem, whatever drives it: true where its record
    // is the modem's on the line now (read in the port's live session). Otherwise the window in front
    // reads the modem first (`RecordSession::readFirst`: not while a read of its own is under way or
    // before its first, which its activation starts; a read refused under another run's hold once
    // the line is free; a read that failed only where a person asks) and does nothing more.
    bool readFirst(RecordSession::Asker asker);

  private:
    // The fetches asked for the window and not yet answered: a fetch asked while another is under way
    // closes that one, whose answer (nothing found) is no answer of the window's.
    int fetchesOut_ = 0;
    TestModeHost& host_;
    TestModeProtocol& protocol_;
    TestModeFrameEvents& events_;
    TestModeFrameOptions options_;
};

}  // namespace tgx
