// The request protocol of the modem's test mode: one test-mode command in flight on the window's
// request engine, requests asked for meanwhile kept as pending flags and served in the window's
// fixed order, and the shared chains (test-mode pairs then "ONTP", the deck reload, deck block then
// adjust command, keying then its power reading, readings collected in pieces, the station reset
// handshake). What a window does between the chains is its own logic's, told through the events.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "core/radioparms.h"
#include "core/tuneparms.h"
#include "link/modemsession.h"
#include "link/recordsession.h"
#include "link/requestengine.h"
#include "testmode/testmodecommands.h"
#include "windowbase/parmmodes.h"

namespace tgx {

// What a test window gives its logic besides the response and poll timers.
class TestModeHost : public RequestHost {
  public:
    virtual bool isActiveChild() const = 0;
    // The window's run goes on: its readings are asked for while it is in front, or wherever it
    // stands while its run holds the line.
    virtual bool runGoesOn() const { return isActiveChild(); }
    // The main window's status-bar counter of resends.
    virtual void incrementTestNumber(bool advance) = 0;
    void requestResent() override { incrementTestNumber(true); }
    virtual void closeWindow() = 0;
    // Starts the current-settings window for this window (a fetch for another window is abandoned).
    virtual void fetchCurrentParms(CurrentParmsSet parmSet) = 0;
    // The Parms Read/Write window is open (it may be programming the modem).
    virtual bool parmsRdWrOpen() const = 0;
    // A window the run opened for itself holds the line over it (a calibration keyed over the
    // production test): the run's own work waits for that window.
    virtual bool lineHeldByWindowOfRun() const { return false; }
    // The window comes to the front because a window that worked for it (its settings read) handed
    // the front back as it closed, not because a person brought it forward.
    virtual bool frontHandedBack() const { return false; }
};

// The states of a test window; which command's reply is awaited.
enum class TestModeState {
    Idle,
    Fetching,      // the current parameters are being read
    Fetched,       // the parameters arrived; the test run has not started
    Programming,   // the Parms Read/Write window programs the modem for the window
    DevSet,        // a test-mode register pair
    TestModeOn,    // "ONTP"
    RetuneTxOff,   // "TXOFF" before the deck reload
    RetuneHeader,  // "TJDECK00SET 00:"
    RetuneSynth,   // "TJDECK00SET 01:"
    BlockHeader,   // "DECK00SET 00:" before an adjust command
    BlockSynth,    // "DECK00SET 01:" before an adjust command
    Adjust,        // the adjust command
    TxOff,
    TxOn,
    TxOnPower,  // "GETRawFWPOWER" after keying: any text reply ends it
    Reading,
    DsrLost,
    DsrBack,       // waiting for the modem's restart
    Reset,         // the reset command: ACK (or "250 OK" on NVX) awaited
    ResetRestart,  // the restart message awaited
    ResetEnq,      // the enquiry awaited
};

// Requests kept while another is in flight. Reset, Fetch and Activate are always served first, in
// this order; the window gives the order of the rest.
enum class Pending { Reset, Fetch, Activate, Retune, RetuneNewDac, ParameterBlock, TxOn, TxOff, Reading };
inline constexpr int kPendingKinds = 9;

// What the protocol tells the window's logic.
class TestModeProtocolEvents {
  public:
    virtual ~TestModeProtocolEvents() = default;
    // Before a deck block goes out: the window's current values into the tune record (only when
    // the block is really sent).
    virtual void refreshTuneRecord(bool /*newDacValues*/) {}
    // The transmitter flag changed (recorded at once, whether the command goes out or waits).
    virtual void transmitterChanged(bool /*txOn*/) {}
    // A whole reading; `messageText` is the data text of the message that completed it.
    virtual void readingTaken(Reading, const ReadingValue&, const std::string& /*messageText*/) {}
    // A chain ended, answered or given up; the pending requests are served after this unless the
    // logic started another request.
    virtual void chainEnded(TestModeState /*last*/, bool /*answered*/) {}
    // "ONTP" was acknowledged; the deck reload follows.
    virtual void testModeEntered() {}
    // A restart message outside a reset, or no restart message after the DSR line came back; the
    // modem has left test mode (`enterAgainAfterRestart`).
    virtual void modemRestarted() {}
    // The modem was keyed and is no more, though nobody unkeyed it (its line was lost, it restarted):
    // a step that keys by itself keys again only once the person has pressed a key.
    virtual void keyingLost() {}
    // The station reset completed, was given up, or had nothing to end: the test is over.
    virtual void testEnded() {}
    // A pending fetch or activation is due (Fetch, Activate).
    virtual void servePending(Pending) {}
};

struct TestModeProtocolOptions {
    // Served after Reset, Fetch and Activate, in this order.
    std::vector<Pending> pendingOrder = {Pending::Retune, Pending::ParameterBlock, Pending::TxOn,
                                         Pending::TxOff, Pending::Reading};
    // The deck reload begins with "TXOFF" (the windows that key the transmitter).
    bool retuneTxOffFirst = true;
    // The second reading of a pair that the window polls together: its time-out starts the pair
    // over from the first reading instead of asking for it again.
    std::optional<Reading> pairedReading;
    Reading pairStart = Reading::Diag;
    // An acknowledged keying is followed by "GETRawFWPOWER", whose answer ends the chain (the tuning
    // and bench windows); otherwise the keying ends it (the power calibration).
    bool powerAfterKeying = true;
};

class TestModeProtocol {
  public:
    TestModeProtocol(TestModeHost& host, classComm& port, TestModeProtocolEvents& events,
                     TestModeProtocolOptions options = {});
    ~TestModeProtocol();
    TestModeProtocol(const TestModeProtocol&) = delete;
    TestModeProtocol& operator=(const TestModeProtocol&) = delete;

    RadioParms windowParms;  // the window's copy of the modem's parameters
    TuneParms tuneRecord;    // what the deck blocks are built from
    int32_t txMode = static_cast<int32_t>(TxMode::Tone);

    classComm& port() const { return engine_.port(); }
    TestModeState state() const { return state_; }
    // The frame's own states (fetching, fetched, DSR); a request in flight is dropped.
    void setState(TestModeState state);
    bool idle() const { return state_ == TestModeState::Idle; }
    // A request of the protocol is in flight (not a fetch, a DSR wait or a reset).
    bool requestInFlight() const;
    bool resetInProgress() const;
    int retryCount() const { return engine_.retryCount(); }
    bool txOn() const { return txOn_; }
    bool pending(Pending p) const { return pending_[static_cast<size_t>(p)]; }
    void setPending(Pending p, bool on = true) { pending_[static_cast<size_t>(p)] = on; }
    void clearPending() { pending_.fill(false); }
    AdjustCommand storedAdjust() const { return adjust_; }
    const ParmList& testModeList() const { return testModeList_; }
    void clearTestModeList() { testModeList_.clear(); }
    // The modem's parameters really arrived: nothing is built from the record before.
    bool parmsArrived = false;

    // The senders. Each sends when idle, keeps its pending flag while another request is in flight.
    // The deck senders send only while the window is in front and drop a request made before the
    // test run started (while fetching or just fetched) or before the parameters arrived.
    // `testModeOnAfter` false: the pairs end the chain without "ONTP" and the deck reload.
    void sendDevSet(bool testModeOnAfter = true);
    // The transmitter state the next deck reload keys again (recorded without sending anything).
    void markTransmitter(bool txOn) { txOn_ = txOn; }
    void retuneChannel(bool newDacValues = false);
    void sendParameterBlock(AdjustCommand command);
    void sendTxOn();
    void sendTxOff();
    // `resend`: a reading repeated on time-outs like any request; otherwise a time-out drops it.
    // Dropped while the modem has left test mode.
    void requestReading(Reading reading, bool resend = false);
    // The end of a test run; in the states without a run (fetching, fetched, DSR) it ends at once.
    void sendStationReset();
    void runPendingCommands();

    void onMessage(const DmpMessage& message);
    // A tick of the response timer that counts (the window's run goes on).
    void onTimeout();
    // Drops the request in flight and the pending requests (the window unloads).
    void stop();
    // Something of a test (test-mode pairs, "ONTP", a deck block, an adjustment, keying) went to
    // the modem since the run's last station reset: the run is under way, also while its modem has
    // left test mode (a lost line, a restart) and is to be entered again.
    bool testUnderWay() const { return testUnderWay_; }
    // The program quits under the window: a test under way on the modem it entered ends at once with
    // "TXOFF" and the station reset, which nobody waits for; what was in flight or waiting is dropped.
    // A modem that left test mode since (perhaps another) is sent nothing, nor is a line that a window
    // the run opened holds over it (that window ends its own work as it quits). True when they were
    // sent.
    bool leaveOnQuit();
    // The test holds its line now.
    bool holdsLine() const { return hold_.held(); }
    // A press of the person's that would begin the window's run: true where another run holds the
    // line, told in one box naming that run; nothing is sent and nothing changes.
    bool refusedToPerson();
    // Another run holds the line, and would refuse what the window starts there (its read of the
    // modem, its test): asked without telling anyone.
    bool lineHeldByAnotherRun() const;

    // The window takes the modem as in test mode as it is now (at load: a calibration window opens
    // inside a test run that another window started). "ONTP" acknowledged does the same.
    void takeModemAsItIs();
    // The modem left what the test told it since it entered test mode (the port's count of departures:
    // its line lost, its power off, its restart): it is out of test mode and unkeyed, and may be
    // another modem, until test mode is entered again.
    bool modemLeft() const;
    // The session `windowParms` was read in has ended (or it was read in none): the modem on the line
    // may hold another record, and nothing is built from this one until it has been read again
    // (`recordTaken`).
    bool recordStale() const;
    // `windowParms` is the record just read from the modem on the line, in the port's live session.
    void recordTaken();
    // The window's record of the modem: the session it was read in, which every command of the test
    // carries (the port sends none of another session), and the one question asked before the
    // window's first send (`TestModeFrame::readFirst`).
    RecordSession& record() { return record_; }
    // The modem on the line, read again, is the modem the record was read from: the one place a
    // test-mode window asks it, of the port's sessions. A modem without a serial number is never
    // another read's, unless it restarted on a reset asked of it.
    bool sameModemAsRecord() const;
    // `read`, the record just read again of the run's own modem, becomes the window's record, and the
    // tune record takes the values the modem holds now, but for those the run changed and has not
    // written (`TakeModemValues`): another window may have written the modem meanwhile (a
    // calibration's result), and what the run writes next is never older than what the modem holds.
    void takeRecordReadAgain(const RadioParms& read);
    // The record as the modem on the line holds it: as last read, or as the run has since programmed
    // it whole (`modemHolds`). A window may change `windowParms` for what it writes.
    const RadioParms& takenRecord() const { return takenRecord_; }
    void modemHolds(const RadioParms& record) { takenRecord_ = record; }
    // The run's modem is gone and another is on the line: the run ends with nothing sent to this one
    // (not even "TXOFF"), nothing in flight or waiting, and gives its line back.
    void endRunUnsent();
    // While the modem has left test mode: true. While the line is away (its sends are refused and
    // the loss was told once), or while the window reads the modem again and enters test mode again,
    // nothing more happens; otherwise `enterAgain` runs: the window reads the modem again where its
    // record is stale, and enters test mode again. What was in flight went to a modem that left, and
    // is not awaited. False when the modem stayed in test mode.
    bool enterAgainAfterRestart(const std::function<void()>& enterAgain);

  private:
    Request commandRequest(std::function<bool(classComm&)> send, const char* failureText = "");
    Request pairRequest();
    Request retuneRequest(TestModeState step);
    Request blockRequest();
    Request adjustRequest();
    Request txOnRequest();
    Request keyedPowerRequest();
    Request readingRequest(Reading reading);
    Request resetRequest();
    void enter(TestModeState state, Request request, bool continueChain = false);
    bool takeLine(bool person);
    void unkeyedByModem();
    // The modem took a keying or an unkeying of this test's: the runs this window was opened for,
    // on the same line, show what the modem now does.
    void modemKeyingTook(bool keyed);
    // A window opened for this test's run keyed or unkeyed the modem under its own hold.
    void keyingTookOver(bool keyed);
    void lineLost();
    void lineRegained();
    // The station reset completed or was given up, or there was no test to end.
    void endTest();
    bool deckSenderMaySend(Pending flag);
    void endChain(TestModeState last, bool answered);
    void onAnswered(const DmpMessage& message);
    // Noted for `enterAgainAfterRestart`, then told to the window.
    void modemRestarted();

    TestModeHost& host_;
    TestModeProtocolEvents& events_;
    TestModeProtocolOptions options_;
    RequestEngine engine_;
    TestModeState state_ = TestModeState::Idle;
    std::array<bool, kPendingKinds> pending_{};
    ParmList testModeList_;
    size_t pairIndex_ = 0;
    bool testModeOnAfterPairs_ = true;
    AdjustCommand adjust_ = AdjustCommand::FreqWarp;
    Reading reading_ = Reading::Diag;          // the reading last asked for
    Reading readingInFlight_ = Reading::Diag;  // the reading that last went out
    bool readingResent_ = false;
    bool txOn_ = false;
    bool testUnderWay_ = false;
    // The port's departures of the modem as test mode was entered, and the session `windowParms` was
    // read in.
    uint64_t departuresAtEntry_ = 0;
    RecordSession record_;
    RadioParms takenRecord_;
    StationReset reset_;
    // The test's hold on the line: taken as its first command goes out (test-mode pairs, "ONTP", a
    // deck block, a key), given back as it ends (its reset, another modem read on the line, the
    // window's unload or quit). It lasts through a lost line and the modem's restart: the run goes
    // on, entering test mode again, and nothing of another window's reaches its modem meanwhile.
    LineHold hold_;
};

}  // namespace tgx
