#include "benchtest/usertest_logic.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/features.h"
#include "diagnostics/diagconv.h"
#include "diagnostics/diagformat.h"
#include "link/commandsenders.h"
#include "link/dmpframe.h"
#include "platform/msgbox.h"
#include "testmode/testmodecommands.h"
#include "transfer/query_logic.h"

namespace tgx {

namespace {

using S = UserTestState;

constexpr int kReadyWaits = 4;

}  // namespace

void UserTestLogic::load() {
    engine_.cancel();
    parmsRequested = false;
    fetchesOut_ = 0;
    record_.forget();
    txKeyed = false;
    pendingEnd = pendingSelect = pendingSave = pendingTxOn = pendingTxOff = false;
    pollingEnabled = true;
    sixteenChannels = false;
    host_.showNoRecord();
    state_ = S::FetchingParms;
}

void UserTestLogic::activate() {
    if (!engine_.hasPort()) return;
    classComm& port = engine_.port();
    if (port.portNumber != lastPortNumber_) {
        lastPortNumber_ = port.portNumber;
        parmsRequested = false;
    }
    if (!port.GetDSR()) {
        if (!port.RetryFailureTold()) MsgBox(kNoDsrText);
        engine_.cancel();
        state_ = S::Idle;
        host_.closeWindow();
        return;
    }
    // The window's own read is not dropped by its coming to the front (opening maximised, the read's
    // window handing the front back): the record it brings is what the window shows and acts on.
    if (fetchUnderWay() && state_ == S::FetchingParms) return;
    if (!parmsRequested) {
        requestCurrentParms();
    } else if (state_ != S::ModemPoweredUp && state_ != S::FetchingParms &&
               !readFirst(RecordSession::Asker::Window)) {
        // The record is not the modem's on the line (the port opened again, perhaps on another
        // device; the read refused under another run's hold): a read started waits for its record.
        if (state_ != S::FetchingParms) runPendingRequests();
    } else if (state_ == S::ModemPoweredUp) {
        // The wait for a modem's power-up goes on where the window comes forward: its end reads the
        // modem, which an idle cycle never would.
        return;
    } else if (state_ != S::ParmsReceived) {
        runPendingRequests();
    } else if (sixteenChannels) {
        state_ = S::Idle;
        selectChannel();
    } else {
        runPendingRequests();
    }
}

void UserTestLogic::requestCurrentParms() {
    engine_.cancel();
    ++fetchesOut_;
    host_.fetchCurrentParms();
    state_ = S::FetchingParms;
    parmsRequested = true;
}

bool UserTestLogic::readFirst(RecordSession::Asker asker) {
    if (!engine_.hasPort()) return false;
    // A window behind reads the modem as it comes forward; a modem without power is read as it is
    // back (its power-up awaited).
    const bool waits =
        !host_.isActiveChild() || fetchUnderWay() || state_ == S::ModemOff || state_ == S::ModemPoweredUp;
    return record_.readFirst(engine_.port(), dynamic_cast<const QObject*>(&host_), asker, waits,
                             [this] { requestCurrentParms(); });
}

bool UserTestLogic::lineHeldByAnotherRun() const {
    return engine_.hasPort() &&
           engine_.port().AskLine(dynamic_cast<const QObject*>(&host_), classComm::LineAct::Start).refused;
}

bool UserTestLogic::UpdateParms(bool parmsWereFound) {
    // Only the last read asked answers; no read of its own, nothing of the window's is touched.
    if (fetchesOut_ != 1) {
        if (fetchesOut_ > 1) --fetchesOut_;
        return false;
    }
    fetchesOut_ = 0;
    if (!parmsWereFound || (state_ != S::FetchingParms && state_ != S::ModemPoweredUp)) {
        // Refused under another run's hold, the read is asked again once the line is free.
        if (!parmsWereFound) record_.readEnded(lineHeldByAnotherRun());
        runPendingRequests();
        return false;
    }
    engine_.cancel();
    record_.taken(engine_.port());
    modemParms = currentParms;
    sixteenChannels = SupportsSixteenChannels(modemParms.VersionInfo);
    const int index = sixteenChannels ? modemParms.Device0Parms.selectedChannelIndex : 0;
    host_.showChannel(index, modemParms, sixteenChannels);
    state_ = S::ParmsReceived;
    return true;
}

bool UserTestLogic::nvx() const {
    return engine_.hasPort() && IsNvxLink(engine_.port());
}

bool UserTestLogic::start(UserTestState state, Request request) {
    engine_.cancel();
    state_ = state;
    // Every command is built for the modem the record was read from.
    request.session = record_.session();
    if (engine_.start(std::move(request)) != RequestEvent::Failed) return true;
    runPendingRequests();
    return false;
}

Request UserTestLogic::command(std::string text) {
    Request r;
    r.send = [text = std::move(text)](classComm& port) { return SendDmpCommand(port, text, 0, kTextOpcode); };
    r.reply = ConfirmedTextReply(":Ok");
    return r;
}

Request UserTestLogic::resetRequest(bool endOfTest) {
    const StationReset reset = StationResetFor(modemParms.VersionInfo, nvx());
    resetWaitLimit_ = reset.restartWaitLimit;
    Request r = command(reset.command);
    if (nvx()) {
        r.reply = TokenInAnyReply("250 OK");
        r.retries = 0;
    } else {
        r.reply = OpcodeReply(kAck);
        r.failureText =
            endOfTest ? "Unit Not Responding to End Test!" : "Unit Not Responding with Reset ACK!";
    }
    return r;
}

// A poll's reply may come in pieces: each piece restarts the time-out until the reading is whole.
Request UserTestLogic::pollRequest(std::function<bool(const std::string& collected)> complete) {
    Request r;
    r.send = nullptr;
    r.reply = [complete = std::move(complete)](const DmpMessage& message, std::string& collected) {
        if (!IsTextReply(message)) return ReplyVerdict::Ignored;
        collected += message.data;
        return complete(collected) ? ReplyVerdict::Complete : ReplyVerdict::Partial;
    };
    r.retries = 0;
    return r;
}

// A channel command waits while another request runs (not while the settings are being fetched); it
// goes out only when the window is the active one.
void UserTestLogic::sendChannel(bool& pending, UserTestState state, const char* text, const char* failure) {
    if (state_ != S::Idle) {
        if (state_ != S::FetchingParms && state_ != S::ParmsReceived) pending = true;
        return;
    }
    if (!host_.isActiveChild()) return;
    pending = false;
    const int16_t index = static_cast<int16_t>(host_.selectedChannel());
    Request r;
    r.send = [text, index](classComm& port) {
        return SendDmpParmValue(port, text, kSelectedChannelParm, index, 0);
    };
    r.reply = ConfirmedTextReply(":Ok");
    r.failureText = failure;
    start(state, std::move(r));
}

void UserTestLogic::selectChannel() {
    sendChannel(pendingSelect, S::SelectingChannel, "DEV00SET ", "");
}

void UserTestLogic::saveSelectedChannel() {
    sendChannel(pendingSave, S::StoringChannel, "DEV00NOVSET ",
                "Unit not responding to Program Selected Channel!");
}

void UserTestLogic::sendTxOn() {
    start(S::TxOnSent, [&] {
        Request r = command("TXON " + std::to_string(host_.transmitMode()));
        r.retries = 0;  // resent here, with the power reading that follows it
        return r;
    }());
}

// The key press takes the line before anything of it is shown or sent: refused (another run holds
// the line), the window stays as it was and the person is told who holds it.
bool UserTestLogic::holdForKeying() {
    if (keyHold_.held()) return true;
    if (!engine_.hasPort()) return false;
    keyHold_ =
        engine_.port().TakeHold(dynamic_cast<const QObject*>(&host_), true, [this] { unkeyedByModem(); });
    return keyHold_.held();
}

// The keying's run is over once the transmitter is off and no keying waits or is in flight.
void UserTestLogic::endKeyingHoldUnlessKeyed() {
    if (txKeyed || pendingTxOn || state_ == S::TxOnSent || state_ == S::RawPowerSent) return;
    keyHold_.release();
}

bool UserTestLogic::keyingMayBeOn() const {
    // A TXOFF still waiting behind a request has not reached the modem: it may still be keyed.
    return txKeyed || pendingTxOff || state_ == S::TxOnSent || state_ == S::RawPowerSent;
}

// The modem is unkeyed whatever the window asked: it restarted, lost its power or its line. What the
// window shows follows it, and nothing keys it again until the person does.
void UserTestLogic::unkeyedByModem() {
    pendingTxOn = false;
    if (txKeyed) {
        txKeyed = false;
        host_.resetLevelDisplay(false);
        host_.forgetPowerReadings();
    }
    if (state_ == S::TxOnSent || state_ == S::RawPowerSent) {
        engine_.cancel();
        state_ = S::Idle;
    }
    keyHold_.release();
}

void UserTestLogic::modemLeft() {
    unkeyedByModem();
    // What the window showed was the modem that left: a modem back on the line may be another.
    sixteenChannels = false;
    host_.showNoRecord();
}

void UserTestLogic::lineLost() {
    modemLeft();
    // The modem that comes back is read before anything acts on it: at the next activation, or by
    // the poll of the window in front once the line is open again.
    parmsRequested = false;
}

// The window shows the transmitter on once the modem has said it took the key (TXON answered).
void UserTestLogic::transmitOn() {
    if (!holdForKeying()) return;
    // No key acts on a channel the window never read from the modem on the line: it is read first.
    if (!readFirst(RecordSession::Asker::Person)) {
        endKeyingHoldUnlessKeyed();
        return;
    }
    if (state_ == S::Idle) {
        pendingTxOn = false;
        txOnTries_ = 0;
        sendTxOn();
    } else {
        pendingTxOn = true;
    }
}

void UserTestLogic::transmitOff() {
    // A modem the window has not read and did not key is sent nothing.
    if (!hasRecord() && !keyingMayBeOn() && !pendingTxOn) {
        pendingTxOff = false;
        return;
    }
    if (txKeyed) {
        txKeyed = false;
        host_.resetLevelDisplay(false);
    }
    if (state_ == S::Idle) {
        pendingTxOff = false;
        start(S::TxOffSent, command("TXOFF"));
    } else {
        pendingTxOff = true;
    }
}

void UserTestLogic::endTest() {
    switch (state_) {
        case S::FetchingParms:
        case S::ParmsReceived:
        case S::ModemOff:
        case S::ModemPoweredUp:
            state_ = S::Idle;
            unload();
            return;
        case S::Idle:
            // Nothing of the window's reached a modem it did not read: it has nothing to reset.
            if (!hasRecord()) {
                unload();
                return;
            }
            // Refused (another run holds the line) or unsent, the window stays as it was.
            if (!start(S::EndResetting, resetRequest(true))) return;
            txKeyed = false;
            host_.resetLevelDisplay(false);
            pendingEnd = false;
            return;
        default:
            pendingEnd = true;
    }
}

void UserTestLogic::unkeyBeforeClosing() {
    if (!keyingMayBeOn() || !engine_.hasPort()) return;
    engine_.cancel();
    txKeyed = pendingTxOff = false;
    const classComm::ForSession forSession(engine_.port(), record_.session());
    SendDmpCommand(engine_.port(), "TXOFF", 0, kTextOpcode);
    keyHold_.release();
}

void UserTestLogic::endTestOnQuit() {
    switch (state_) {
        case S::FetchingParms:
        case S::ParmsReceived:
        case S::ModemOff:
        case S::ModemPoweredUp:
            // No test under way, as for the end of test: only a keyed transmitter is turned off.
            unkeyBeforeClosing();
            return;
        case S::Resetting:
        case S::AwaitingRestart:
        case S::AwaitingReady:
        case S::EndResetting:
        case S::EndAwaitingRestart:
        case S::EndAwaitingReady:
            // The reset is out already.
            engine_.cancel();
            txKeyed = false;
            keyHold_.release();
            return;
        default:
            break;
    }
    const bool keyed = keyingMayBeOn();
    engine_.cancel();
    // Nothing is in flight now: the unload that follows has no TXON to turn off again.
    state_ = S::Idle;
    pendingEnd = pendingSelect = pendingSave = pendingTxOn = pendingTxOff = false;
    txKeyed = false;
    // A transmitter left keyed would go on sending after the program has gone; nothing else is
    // sent, and the modem is not reset. A port already closed takes nothing, and a box about it
    // would hold up the quitting.
    if (keyed && engine_.hasPort() && engine_.port().GetCommPortOpen()) {
        const classComm::ForSession forSession(engine_.port(), record_.session());
        SendDmpCommand(engine_.port(), "TXOFF", 0, kTextOpcode);
    }
    keyHold_.release();
}

void UserTestLogic::unload() {
    engine_.cancel();
    keyHold_.release();
    host_.closeWindow();
}

void UserTestLogic::runPendingRequests() {
    engine_.cancel();
    state_ = S::Idle;
    // Whatever ends here, a keying that is over gives the line back once the pending ones have run.
    struct EndHold {
        UserTestLogic& logic;
        ~EndHold() { logic.endKeyingHoldUnlessKeyed(); }
    } endHold{*this};
    // In this order; a request run here may leave the later ones waiting again.
    using Pending = std::pair<bool*, void (UserTestLogic::*)()>;
    for (const Pending& p : {Pending{&pendingEnd, &UserTestLogic::endTest},
                             Pending{&pendingSelect, &UserTestLogic::selectChannel},
                             Pending{&pendingSave, &UserTestLogic::saveSelectedChannel},
                             Pending{&pendingTxOn, &UserTestLogic::transmitOn},
                             Pending{&pendingTxOff, &UserTestLogic::transmitOff}}) {
        if (!*p.first) continue;
        *p.first = false;
        (this->*p.second)();
    }
}

void UserTestLogic::poll() {
    if (state_ != S::Idle) return;
    // Nothing is polled from a modem the window has not read in the live session: it is read first
    // (after a read refused under another run's hold, once the line is free; the modem that left),
    // but a read that failed is asked again only by the person.
    if (!readFirst(RecordSession::Asker::Window)) return;
    if (!pollingEnabled) return;
    Request r;
    UserTestState state;
    if (!pollLevelNext) {
        state = S::PollingDiag;
        r = pollRequest([this](const std::string& collected) {
            if (!ParseDiagUnitReply(lastDiag, collected)) return false;
            if (parmsRequested) host_.showDiagValues(lastDiag);
            return true;
        });
        r.send = [](classComm& port) { return SendDmpCommand(port, "DIAG", 0, kTextOpcode); };
    } else if (txKeyed) {
        state = S::PollingPower;
        const char* text = host_.peakAndRevPwr() ? "GETRVPOWER" : "GETFWPOWER";
        r = pollRequest([this](const std::string& collected) {
            const float watts = ParsePowerReply(collected);
            if (watts == -1) return false;
            const auto tenths =
                static_cast<int16_t>(std::clamp(std::nearbyint(watts * 10.0), -32768.0, 32767.0));
            host_.showLevel(host_.dbmPwr() ? FormatPattern(PowerRawToDbm(tenths), "0.0 dBm")
                                           : FormatPattern(watts, "0.0 W"),
                            PowerPercent(watts));
            return true;
        });
        r.send = [text](classComm& port) { return SendDmpCommand(port, text, 0, kTextOpcode); };
    } else if (host_.peakAndRevPwr()) {
        state = S::PollingPeak;
        r = pollRequest([this](const std::string& collected) {
            const float volts = ParsePeakReply(collected);
            if (volts == -1) return false;
            host_.showLevel(FormatPattern(volts, "0.0 V"), VppPercent(volts));
            return true;
        });
        r.send = [](classComm& port) { return SendDmpCommand(port, "GETPEAK", 0, kTextOpcode); };
    } else {
        state = S::PollingRssi;
        r = pollRequest([this](const std::string& collected) {
            const int16_t dbm = ParseRssiReply(collected);
            if (dbm == 0) return false;
            host_.showLevel(FormatPattern(dbm, "0 dBm"), RssiPercent(dbm));
            return true;
        });
        r.send = [](classComm& port) { return SendDmpCommand(port, "GETRSSI", 0, kTextOpcode); };
    }
    pollLevelNext = !pollLevelNext;
    start(state, std::move(r));
}

void UserTestLogic::RxDmpData(const DmpMessage& message) {
    if (message.opCode == kRestartOpcode && state_ != S::AwaitingRestart && state_ != S::EndAwaitingRestart) {
        modemLeft();
        if (host_.isActiveChild())
            requestCurrentParms();
        else
            parmsRequested = false;
        return;
    }
    if (engine_.onMessage(message) != RequestEvent::Answered) return;
    switch (state_) {
        case S::TxOnSent: {
            if (!txKeyed) {
                txKeyed = true;
                host_.resetLevelDisplay(true);
            }
            Request r = pollRequest([](const std::string&) { return true; });
            r.send = [](classComm& port) { return SendDmpCommand(port, "GETRawFWPOWER", 0, kTextOpcode); };
            start(S::RawPowerSent, std::move(r));
            break;
        }
        case S::StoringChannel: {
            Request r = command("NOVSAVE");
            r.failureText = "Unit not responding to Save Selected Channel!";
            start(S::SavingChannel, std::move(r));
            break;
        }
        case S::SavingChannel:
            start(S::Resetting, resetRequest(false));
            break;
        case S::Resetting:
            if (nvx())
                runPendingRequests();
            else
                start(S::AwaitingRestart, AwaitOpcode(kRestartOpcode, resetWaitLimit_,
                                                      "Unit Not Responding with Reset Restart!"));
            break;
        case S::AwaitingRestart:
            start(S::AwaitingReady, AwaitOpcode(kEnq, kReadyWaits, "Unit Not Responding with Reset ENQ!"));
            break;
        case S::EndResetting:
            if (nvx()) {
                state_ = S::Idle;
                unload();
            } else {
                start(S::EndAwaitingRestart,
                      AwaitOpcode(kRestartOpcode, resetWaitLimit_, "Unit Not Responding to End Test!"));
            }
            break;
        case S::EndAwaitingRestart:
            start(S::EndAwaitingReady, AwaitOpcode(kEnq, kReadyWaits, "Unit Not Responding to End Test!"));
            break;
        case S::EndAwaitingReady:
            state_ = S::Idle;
            unload();
            break;
        default:
            runPendingRequests();
            break;
    }
}

void UserTestLogic::RxDsrChange(bool dsrOn) {
    engine_.cancel();
    if (!dsrOn) {
        // A modem without power is keyed no more, and what was read of it may be another's when it is back.
        modemLeft();
        state_ = S::ModemOff;
        return;
    }
    start(S::ModemPoweredUp, AwaitPowerUp());
}

void UserTestLogic::onResponseTimeout() {
    const RequestEvent event = engine_.onTimeout();
    if (event != RequestEvent::Failed) return;
    switch (state_) {
        case S::TxOnSent:
        case S::RawPowerSent:
            if (txOnTries_ >= kMaxResends) {
                // The modem never said it keyed: the window does not say so either.
                unkeyedByModem();
                runPendingRequests();
            } else {
                ++txOnTries_;
                sendTxOn();
                host_.incrementTestNumber(true);
            }
            break;
        case S::ModemPoweredUp:
            requestCurrentParms();
            break;
        case S::EndResetting:
        case S::EndAwaitingRestart:
        case S::EndAwaitingReady:
            state_ = S::Idle;
            unload();
            break;
        default:
            runPendingRequests();
            break;
    }
}

}  // namespace tgx
