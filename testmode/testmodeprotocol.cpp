#include "testmode/testmodeprotocol.h"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/replies.h"
#include "deck/tuneconv.h"
#include "link/classcomm.h"
#include "link/dmpframe.h"

namespace tgx {

namespace {

constexpr char kDevSetFailure[] = "Unit Not Responding to Setting Test Parameters!";
constexpr char kOntpFailure[] = "Unit Not Responding to ONTP Command!";
constexpr char kResetFailure[] = "Unit Not Responding to End Test!";
constexpr char kNvxResetDone[] = "250 OK";
// Reply intervals to wait for the enquiry after the restart message, and for the restart after
// the DSR line came back.
constexpr int kEnqWaitLimit = 4;
constexpr int kDsrBackWaitLimit = 5;

// The test-mode windows alive, so that a window opened for a run can tell that run what the modem
// took (one UI thread: no locking).
std::vector<TestModeProtocol*>& LiveProtocols() {
    static std::vector<TestModeProtocol*> live;
    return live;
}

}  // namespace

TestModeProtocol::TestModeProtocol(TestModeHost& host, classComm& port, TestModeProtocolEvents& events,
                                   TestModeProtocolOptions options)
    : host_(host), events_(events), options_(std::move(options)), engine_(host, port) {
    LiveProtocols().push_back(this);
    takeModemAsItIs();
}

TestModeProtocol::~TestModeProtocol() {
    std::erase(LiveProtocols(), this);
}

void TestModeProtocol::setState(TestModeState state) {
    engine_.cancel();
    state_ = state;
    // A wait sends nothing, so nothing can refuse it; should it end at once all the same, nothing
    // waits.
    if (state == TestModeState::DsrBack &&
        engine_.start(AwaitOpcode(kRestartOpcode, kDsrBackWaitLimit)) == RequestEvent::Failed)
        state_ = TestModeState::Idle;
}

bool TestModeProtocol::requestInFlight() const {
    return state_ >= TestModeState::DevSet && state_ <= TestModeState::Reading;
}

bool TestModeProtocol::resetInProgress() const {
    return state_ >= TestModeState::Reset && state_ <= TestModeState::ResetEnq;
}

Request TestModeProtocol::commandRequest(std::function<bool(classComm&)> send, const char* failureText) {
    Request r;
    r.send = std::move(send);
    r.reply = ConfirmedTextReply(":Ok");
    r.failureText = failureText;
    return r;
}

Request TestModeProtocol::pairRequest() {
    const ParmPair pair = pairIndex_ < testModeList_.size() ? testModeList_[pairIndex_] : ParmPair{};
    return commandRequest([pair](classComm& port) { return SendTestPair(port, pair); }, kDevSetFailure);
}

Request TestModeProtocol::retuneRequest(TestModeState step) {
    switch (step) {
        case TestModeState::RetuneHeader:
            return commandRequest([this](classComm& port) {
                return SendTestDeckHeader(port, kTestDeckHeaderCommand, tuneRecord);
            });
        case TestModeState::RetuneSynth:
            return commandRequest([this](classComm& port) {
                return SendTestDeckSynth(port, kTestDeckSynthCommand, tuneRecord);
            });
        default:
            return commandRequest([](classComm& port) { return SendTestCommand(port, kTxOffCommand); });
    }
}

Request TestModeProtocol::blockRequest() {
    if (AdjustInfo(adjust_).headerBlock)
        return commandRequest(
            [this](classComm& port) { return SendTestDeckHeader(port, kDeckHeaderCommand, tuneRecord); });
    return commandRequest(
        [this](classComm& port) { return SendTestDeckSynth(port, kDeckSynthCommand, tuneRecord); });
}

Request TestModeProtocol::adjustRequest() {
    const std::string text = AdjustInfo(adjust_).text;
    return commandRequest([text](classComm& port) { return SendTestCommand(port, text); });
}

Request TestModeProtocol::txOnRequest() {
    const std::string text = TxOnText(txMode);
    return commandRequest([text](classComm& port) { return SendTestCommand(port, text); });
}

Request TestModeProtocol::keyedPowerRequest() {
    Request r;
    r.send = [](classComm& port) { return SendTestCommand(port, kKeyedPowerCommand); };
    r.reply = [](const DmpMessage& message, std::string&) {
        return IsTextReply(message) ? ReplyVerdict::Complete : ReplyVerdict::Ignored;
    };
    return r;
}

Request TestModeProtocol::readingRequest(Reading reading) {
    Request r;
    // The reading in flight changes only as another goes out: a time-out that waits on a reply still
    // arriving sends nothing, and that reply answers the reading it was asked for.
    r.send = [this, reading](classComm& port) {
        readingInFlight_ = reading;
        return SendTestCommand(port, ReadingCommand(reading));
    };
    r.reply = [reading](const DmpMessage& message, std::string& collected) {
        if (!IsTextReply(message)) return ReplyVerdict::Ignored;
        collected += message.data;
        return ParseReading(reading, collected) ? ReplyVerdict::Complete : ReplyVerdict::Partial;
    };
    r.retries = readingResent_ ? kMaxResends : 0;
    // A reading asked for again is no resend of the main window's counter, which counts the commands
    // that set the modem.
    r.countResends = false;
    return r;
}

Request TestModeProtocol::resetRequest() {
    Request r;
    const std::string command = reset_.command;
    r.send = [command](classComm& port) { return SendTestCommand(port, command); };
    // On NVX there is no acknowledgement: only "250 OK" tells that the reset was taken.
    r.reply = IsNvxLink(engine_.port()) ? TokenInAnyReply(kNvxResetDone) : OpcodeReply(kAck);
    r.failureText = kResetFailure;
    return r;
}

// The test takes the line before its first command goes out, and every command after asks again
// whether the line is its own: a window the test opened for itself may hold it over the test (a
// calibration keyed under the production test). A hold the test already has is kept; a refusal is
// told by the port (each time where the person pressed a key) and nothing of the test changes.
bool TestModeProtocol::takeLine(bool person) {
    if (!engine_.hasPort()) return false;
    classComm& port = engine_.port();
    const QObject* run = dynamic_cast<const QObject*>(&host_);
    if (hold_.held() && !port.AskLine(run, classComm::LineAct::Send).refused) return true;
    LineHold taken = port.TakeHold(
        run, person, [this] { lineLost(); }, [this] { lineRegained(); });
    if (!taken.held()) return false;
    hold_ = std::move(taken);
    hold_.setKeptThroughLoss(true);
    return true;
}

bool TestModeProtocol::refusedToPerson() {
    if (!engine_.hasPort()) return false;
    classComm& port = engine_.port();
    const classComm::UserSend asked(port);
    return port.Refuses(dynamic_cast<const QObject*>(&host_), classComm::LineAct::Start);
}

bool TestModeProtocol::lineHeldByAnotherRun() const {
    return engine_.hasPort() &&
           engine_.port().AskLine(dynamic_cast<const QObject*>(&host_), classComm::LineAct::Start).refused;
}

// The modem is no longer keyed, whatever the window asked (a lost line, a restart): what the window
// shows follows it, and nothing keys it again until the person does.
void TestModeProtocol::unkeyedByModem() {
    setPending(Pending::TxOn, false);
    if (!txOn_) return;
    txOn_ = false;
    events_.transmitterChanged(false);
    events_.keyingLost();
}

void TestModeProtocol::modemKeyingTook(bool keyed) {
    if (!engine_.hasPort()) return;
    const auto* window = dynamic_cast<const QObject*>(&host_);
    // A copy: a run told may close a window, and with it a protocol of the list.
    const std::vector<TestModeProtocol*> live = LiveProtocols();
    for (TestModeProtocol* run : live) {
        if (run == this ||
            std::find(LiveProtocols().begin(), LiveProtocols().end(), run) == LiveProtocols().end())
            continue;
        if (!run->engine_.hasPort() || &run->engine_.port() != &engine_.port()) continue;
        if (OpenedForRun(window, dynamic_cast<const QObject*>(&run->host_))) run->keyingTookOver(keyed);
    }
}

// The run's own keying is the modem's now: it shows it, and, unkeyed, keys again only at the
// person's key (its deck reloads do not key by themselves).
void TestModeProtocol::keyingTookOver(bool keyed) {
    if (!keyed) setPending(Pending::TxOn, false);
    if (txOn_ == keyed) return;
    txOn_ = keyed;
    events_.transmitterChanged(keyed);
    if (!keyed) events_.keyingLost();
}

// What was in flight went to the modem that left: nothing of it is awaited, resent or answered.
void TestModeProtocol::lineLost() {
    if (requestInFlight()) setState(TestModeState::Idle);
    unkeyedByModem();
}

// A window the test opened for itself held the line over it and has given it back (a calibration
// closed): it keyed, unkeyed or retuned the modem as its own run went, and the test's keyed state
// followed each keying the modem took. A modem still keyed is unkeyed now, and nothing keys it
// again until the person does.
void TestModeProtocol::lineRegained() {
    setPending(Pending::TxOn, false);
    if (!txOn_) return;
    events_.keyingLost();
    sendTxOff();
}

void TestModeProtocol::endTest() {
    testUnderWay_ = false;
    hold_.release();
    events_.testEnded();
}

void TestModeProtocol::enter(TestModeState state, Request request, bool continueChain) {
    // A reading tells the modem nothing and a reset ends the test: the rest is the test's, and goes
    // out only on the line the test holds.
    const bool reset = state >= TestModeState::Reset && state <= TestModeState::ResetEnq;
    if (!continueChain && !reset && state != TestModeState::Reading && !takeLine(false)) {
        // Nothing went out: the chain ends as one whose command the line refused.
        endChain(state, false);
        return;
    }
    state_ = state;
    // A reset undoes what the modem was told for the test; a reading tells it nothing.
    if (resetInProgress()) {
        testUnderWay_ = false;
    } else if (state != TestModeState::Reading) {
        testUnderWay_ = true;
    }
    // Every command of the test is built for the modem its record was read from.
    request.session = record_.session();
    RequestEvent event;
    if (continueChain) {
        event = engine_.continueWith(std::move(request));
    } else {
        engine_.cancel();
        event = engine_.start(std::move(request));
    }
    if (event != RequestEvent::Failed) return;
    // The command could not be built, or the line refused to send it; either was told.
    if (resetInProgress()) {
        state_ = TestModeState::Idle;
        endTest();
        return;
    }
    endChain(state, false);
}

void TestModeProtocol::endChain(TestModeState last, bool answered) {
    state_ = TestModeState::Idle;
    events_.chainEnded(last, answered);
    if (idle()) runPendingCommands();
}

bool TestModeProtocol::deckSenderMaySend(Pending flag) {
    if (state_ == TestModeState::Fetching || state_ == TestModeState::Fetched || !parmsArrived) return false;
    // Out of test mode, the modem takes no deck: the block waits for test mode entered again, on
    // the modem's record read again.
    if (!idle() || modemLeft()) {
        setPending(flag);
        return false;
    }
    return host_.isActiveChild();
}

void TestModeProtocol::sendDevSet(bool testModeOnAfter) {
    if (!parmsArrived || (state_ != TestModeState::Idle && state_ != TestModeState::Fetched)) return;
    // The pairs come from the record of the modem on the line, never of one that was there before.
    if (recordStale()) return;
    testModeList_ = TestModePairs(windowParms);
    pairIndex_ = 0;
    testModeOnAfterPairs_ = testModeOnAfter;
    setPending(Pending::Activate, false);
    if (testModeList_.empty() && !testModeOnAfter) {
        state_ = TestModeState::DevSet;
        endChain(TestModeState::DevSet, true);
        return;
    }
    if (testModeList_.empty()) {
        enter(TestModeState::TestModeOn,
              commandRequest([](classComm& port) { return SendTestCommand(port, kTestModeOnCommand); },
                             kOntpFailure));
        return;
    }
    enter(TestModeState::DevSet, pairRequest());
}

void TestModeProtocol::retuneChannel(bool newDacValues) {
    const Pending flag = newDacValues ? Pending::RetuneNewDac : Pending::Retune;
    if (!deckSenderMaySend(flag)) return;
    setPending(flag, false);
    events_.refreshTuneRecord(newDacValues);
    const TestModeState first =
        options_.retuneTxOffFirst ? TestModeState::RetuneTxOff : TestModeState::RetuneHeader;
    enter(first, retuneRequest(first));
}

void TestModeProtocol::sendParameterBlock(AdjustCommand command) {
    adjust_ = command;
    if (!deckSenderMaySend(Pending::ParameterBlock)) return;
    setPending(Pending::ParameterBlock, false);
    events_.refreshTuneRecord(false);
    enter(AdjustInfo(command).headerBlock ? TestModeState::BlockHeader : TestModeState::BlockSynth,
          blockRequest());
}

void TestModeProtocol::sendTxOn() {
    // The key takes the line before the window shows the transmitter on.
    if (engine_.hasPort() && engine_.port().GetCommPortOpen() && !takeLine(true)) return;
    if (modemLeft()) {
        // Out of test mode (the line away, or back and test mode not entered again): the key waits
        // for test mode entered again, and the window shows nothing the modem has not taken.
        setPending(Pending::TxOn);
        return;
    }
    if (!txOn_) {
        txOn_ = true;
        events_.transmitterChanged(true);
    }
    if (!idle()) {
        setPending(Pending::TxOn);
        return;
    }
    setPending(Pending::TxOn, false);
    enter(TestModeState::TxOn, txOnRequest());
}

void TestModeProtocol::sendTxOff() {
    // Refused (a window the test opened holds the line over it), the transmitter stays keyed and the
    // window keeps saying so.
    if (!takeLine(true)) return;
    if (txOn_) {
        txOn_ = false;
        events_.transmitterChanged(false);
    }
    // Out of test mode the modem is unkeyed, and may be another one that was never read: the
    // unkeying waits for test mode entered again, on the modem read again.
    if (!idle() || modemLeft()) {
        setPending(Pending::TxOff);
        return;
    }
    setPending(Pending::TxOff, false);
    enter(TestModeState::TxOff,
          commandRequest([](classComm& port) { return SendTestCommand(port, kTxOffCommand); }));
}

void TestModeProtocol::requestReading(Reading reading, bool resend) {
    // Out of test mode (the port heard the modem leave, whichever window's state it came in) there is
    // nothing to read: the window reads the modem and enters test mode again first.
    if (modemLeft()) {
        setPending(Pending::Reading, false);
        return;
    }
    if (!idle()) {
        reading_ = reading;
        readingResent_ = resend;
        setPending(Pending::Reading);
        return;
    }
    if (!host_.runGoesOn()) return;
    setPending(Pending::Reading, false);
    reading_ = reading;
    readingResent_ = resend;
    enter(TestModeState::Reading, readingRequest(reading));
}

void TestModeProtocol::sendStationReset() {
    switch (state_) {
        case TestModeState::Fetching:
        case TestModeState::Fetched:
        case TestModeState::DsrLost:
        case TestModeState::DsrBack:
            // No test run to end.
            setState(TestModeState::Idle);
            endTest();
            return;
        default:
            break;
    }
    // The modem left test mode (a restart, a lost line) and was not entered again: nothing to end,
    // and its reset would be chosen from the record of a modem that may no longer be there.
    if (modemLeft() && !resetInProgress()) {
        clearPending();
        setState(TestModeState::Idle);
        if (txOn_) {
            txOn_ = false;
            events_.transmitterChanged(false);
        }
        endTest();
        return;
    }
    if (!idle()) {
        setPending(Pending::Reset);
        return;
    }
    setPending(Pending::Reset, false);
    if (txOn_) {
        txOn_ = false;
        events_.transmitterChanged(false);
    }
    reset_ = StationResetFor(windowParms.VersionInfo, IsNvxLink(engine_.port()));
    enter(TestModeState::Reset, resetRequest());
}

void TestModeProtocol::runPendingCommands() {
    engine_.cancel();
    state_ = TestModeState::Idle;
    std::vector<Pending> order = {Pending::Reset, Pending::Fetch, Pending::Activate};
    order.insert(order.end(), options_.pendingOrder.begin(), options_.pendingOrder.end());
    for (Pending p : order) {
        if (!pending(p)) continue;
        setPending(p, false);
        switch (p) {
            case Pending::Reset:
                sendStationReset();
                break;
            case Pending::Fetch:
            case Pending::Activate:
                events_.servePending(p);
                break;
            case Pending::Retune:
                retuneChannel(false);
                break;
            case Pending::RetuneNewDac:
                retuneChannel(true);
                break;
            case Pending::ParameterBlock:
                sendParameterBlock(adjust_);
                break;
            case Pending::TxOn:
                sendTxOn();
                break;
            case Pending::TxOff:
                sendTxOff();
                break;
            case Pending::Reading:
                requestReading(reading_, readingResent_);
                break;
        }
    }
}

void TestModeProtocol::onMessage(const DmpMessage& message) {
    if (message.opCode == kRestartOpcode && state_ != TestModeState::ResetRestart) {
        if (state_ == TestModeState::Reset || state_ == TestModeState::ResetEnq) {
            // The modem restarted: the reset was taken even if its acknowledgement was lost.
            enter(TestModeState::ResetEnq, AwaitOpcode(kEnq, kEnqWaitLimit, kResetFailure));
            return;
        }
        // A modem that restarted has left test mode and is no longer keyed: the run enters test mode
        // again, and keeps its line meanwhile. The restart ends the wait for it, and a request in
        // flight went to the modem before it restarted: its answer, still on its way, answers nothing.
        if (state_ == TestModeState::DsrBack || requestInFlight()) {
            engine_.cancel();
            state_ = TestModeState::Idle;
        }
        modemRestarted();
        return;
    }
    if (!engine_.busy() || state_ == TestModeState::DsrLost) return;
    if (engine_.onMessage(message) == RequestEvent::Answered) onAnswered(message);
}

void TestModeProtocol::onAnswered(const DmpMessage& message) {
    switch (state_) {
        case TestModeState::DevSet:
            if (++pairIndex_ < testModeList_.size()) {
                enter(TestModeState::DevSet, pairRequest());
            } else if (!testModeOnAfterPairs_) {
                endChain(TestModeState::DevSet, true);
            } else {
                enter(
                    TestModeState::TestModeOn,
                    commandRequest([](classComm& port) { return SendTestCommand(port, kTestModeOnCommand); },
                                   kOntpFailure));
            }
            return;
        case TestModeState::TestModeOn:
            state_ = TestModeState::Idle;
            takeModemAsItIs();
            events_.testModeEntered();
            retuneChannel(false);
            if (idle()) endChain(TestModeState::TestModeOn, true);
            return;
        case TestModeState::RetuneTxOff:
            modemKeyingTook(false);
            enter(TestModeState::RetuneHeader, retuneRequest(TestModeState::RetuneHeader), true);
            return;
        case TestModeState::RetuneHeader:
            enter(TestModeState::RetuneSynth, retuneRequest(TestModeState::RetuneSynth), true);
            return;
        case TestModeState::RetuneSynth:
            if (txOn_) {
                // Keyed again on the new frequencies.
                state_ = TestModeState::Idle;
                sendTxOn();
                return;
            }
            endChain(TestModeState::RetuneSynth, true);
            return;
        case TestModeState::BlockHeader:
        case TestModeState::BlockSynth:
            enter(TestModeState::Adjust, adjustRequest());
            return;
        case TestModeState::TxOn:
            modemKeyingTook(true);
            if (!options_.powerAfterKeying) {
                endChain(TestModeState::TxOn, true);
                return;
            }
            enter(TestModeState::TxOnPower, keyedPowerRequest(), true);
            return;
        case TestModeState::Reading: {
            const Reading reading = readingInFlight_;
            const auto value = ParseReading(reading, engine_.collected());
            state_ = TestModeState::Idle;
            if (value) events_.readingTaken(reading, *value, message.data);
            if (idle()) endChain(TestModeState::Reading, true);
            return;
        }
        case TestModeState::Reset:
            if (IsNvxLink(engine_.port())) {
                state_ = TestModeState::Idle;
                endTest();
                return;
            }
            enter(TestModeState::ResetRestart,
                  AwaitOpcode(kRestartOpcode, reset_.restartWaitLimit, kResetFailure));
            return;
        case TestModeState::ResetRestart:
            enter(TestModeState::ResetEnq, AwaitOpcode(kEnq, kEnqWaitLimit, kResetFailure));
            return;
        case TestModeState::ResetEnq:
            state_ = TestModeState::Idle;
            // The restart answered the run's own reset: the modem is as the run leaves it, not gone
            // from under it.
            takeModemAsItIs();
            endTest();
            return;
        case TestModeState::TxOff:
            modemKeyingTook(false);
            endChain(TestModeState::TxOff, true);
            return;
        default:
            endChain(state_, true);
            return;
    }
}

void TestModeProtocol::onTimeout() {
    if (!engine_.busy()) return;
    const TestModeState was = state_;
    RequestEvent event;
    if (state_ == TestModeState::TxOnPower) {
        // The keying is repeated, not its power reading.
        event = engine_.resendAs(txOnRequest());
        if (event == RequestEvent::Resent) state_ = TestModeState::TxOn;
    } else if (state_ == TestModeState::Reading && options_.pairedReading &&
               readingInFlight_ == *options_.pairedReading) {
        event = engine_.resendAs(readingRequest(options_.pairStart));
        if (event == RequestEvent::Resent) reading_ = options_.pairStart;
    } else {
        event = engine_.onTimeout();
    }
    if (event != RequestEvent::Failed) return;
    if (resetInProgress()) {
        state_ = TestModeState::Idle;
        endTest();
        return;
    }
    if (was == TestModeState::DsrBack) {
        state_ = TestModeState::Idle;
        modemRestarted();
        return;
    }
    endChain(was, false);
}

void TestModeProtocol::stop() {
    engine_.cancel();
    state_ = TestModeState::Idle;
    clearPending();
    hold_.release();
}

bool TestModeProtocol::leaveOnQuit() {
    // Only the modem this run put in test mode, and has not left it, is reset from its record.
    const bool underWay = testUnderWay_ && !modemLeft() && !recordStale();
    // The hold is kept through the last commands, and given back with them.
    const LineHold hold = std::move(hold_);
    stop();
    // A port already closed takes nothing, and a box about it would hold up the quitting.
    if (!underWay || !engine_.hasPort() || !engine_.port().GetCommPortOpen()) return false;
    classComm& port = engine_.port();
    // A window the run opened holds the line over it (a keyed calibration): the run's own commands
    // would be refused in a box during the quit; that window ends its own work as it quits.
    if (port.AskLine(dynamic_cast<const QObject*>(&host_), classComm::LineAct::Send).refused) return false;
    const classComm::ForSession forSession(port, record_.session());
    SendTestCommand(port, kTxOffCommand);
    SendTestCommand(port, StationResetFor(windowParms.VersionInfo, IsNvxLink(port)).command);
    txOn_ = false;
    testUnderWay_ = false;
    return true;
}

void TestModeProtocol::takeModemAsItIs() {
    if (engine_.hasPort()) departuresAtEntry_ = engine_.port().ModemSessionsOnLine().departures();
}

bool TestModeProtocol::modemLeft() const {
    return engine_.hasPort() && engine_.port().ModemSessionsOnLine().departures() != departuresAtEntry_;
}

bool TestModeProtocol::recordStale() const {
    return engine_.hasPort() && !record_.current(engine_.port());
}

void TestModeProtocol::recordTaken() {
    takenRecord_ = windowParms;
    if (engine_.hasPort()) record_.taken(engine_.port());
}

bool TestModeProtocol::sameModemAsRecord() const {
    return engine_.hasPort() && engine_.port().ModemSessionsOnLine().sameModem(record_.session());
}

void TestModeProtocol::takeRecordReadAgain(const RadioParms& read) {
    TakeModemValues(tuneRecord, takenRecord_, read);
    windowParms = read;
    recordTaken();
}

void TestModeProtocol::endRunUnsent() {
    stop();
    testUnderWay_ = false;
    if (txOn_) {
        txOn_ = false;
        events_.transmitterChanged(false);
    }
}

void TestModeProtocol::modemRestarted() {
    // A restart the port did not hear (one handed to the window alone) ends its session all the same.
    if (!modemLeft() && engine_.hasPort()) engine_.port().ModemSessionsOnLine().end(ModemLeft::Restart);
    unkeyedByModem();
    events_.modemRestarted();
}

bool TestModeProtocol::enterAgainAfterRestart(const std::function<void()>& enterAgain) {
    if (!modemLeft()) return false;
    if (!engine_.port().GetCommPortOpen()) return true;
    switch (state_) {
        case TestModeState::Fetching:
        case TestModeState::Fetched:
        case TestModeState::Programming:
        case TestModeState::DevSet:
        case TestModeState::TestModeOn:
        case TestModeState::DsrLost:
        case TestModeState::DsrBack:
            // Being read or entered again, or waiting for the modem.
            return true;
        default:
            break;
    }
    // A reset under way ends by itself, answered or not.
    if (resetInProgress()) return true;
    if (requestInFlight()) setState(TestModeState::Idle);
    enterAgain();
    return true;
}

}  // namespace tgx
