// The keyed-transmitter test of the offline window (F5 keys the selected unit, F6 unkeys it, the
// display follows the unit's Tx time-out) and the local modem's level reading polled while idle.
#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "diagnostics/diagconv.h"
#include "diagnostics/diagformat.h"
#include "diagnostics/offline_logic.h"
#include "platform/msgbox.h"
#include "transfer/query_logic.h"

namespace tgx {

TxDisplayTiming TxDisplayTimer(int32_t seconds, bool autoUnkey) {
    TxDisplayTiming t;
    int64_t s = seconds;
    if (s > kTxDisplaySplitSeconds) {
        s = static_cast<int64_t>(std::nearbyint(static_cast<double>(s) / 2));
        t.extraTicks = 1;
    }
    if (s == 0 && autoUnkey) s = kAutoUnkeySeconds;
    t.intervalMs = s > 0 ? s * 1000 : 0;
    return t;
}

// The key press takes the line before anything of it is shown or sent: refused (another run holds
// the line), the window stays as it was and the person is told who holds it.
bool OfflineLogic::holdForKeying() {
    if (keyHold_.held()) return true;
    if (!port()) return false;
    keyHold_ = port()->TakeHold(dynamic_cast<const QObject*>(&host_), true, [this] { keyingLost(); });
    return keyHold_.held();
}

// The keying's run is over once no unit is keyed and no keying waits: the line is free again.
void OfflineLogic::endKeyingHoldUnlessKeyed() {
    if (!keyedUnit_ && !txOnPending_) keyHold_.release();
}

// The line went away under a keying (the device, or DSR with the cable or the modem's power): the
// keyed state ends with it and its hold is given back (the unit may still be on the air until its own
// time-out, and is sent TXOFF by F6 or as the window closes). Nothing keys again until F5.
void OfflineLogic::keyingLost() {
    if (keyedUnit_) {
        txOnPending_ = false;
        showTxFailed(true);
    }
    dropWaitingKeying();
}

// A keying that waited will not go out: the display goes back to receiving, and the line is free
// unless a unit is keyed.
void OfflineLogic::dropWaitingKeying() {
    if (std::exchange(txOnPending_, false) && txDisplayOn_ && !keyedUnit_) {
        txDisplayOn_ = false;
        host_.resetLevelDisplay(false);
    }
    endKeyingHoldUnlessKeyed();
}

// Under another run's hold the key is refused first, in its box, whatever the record; a record of a
// modem that has left has the modem on the line read instead, and nothing is keyed from it.
void OfflineLogic::keyTransmitter() {
    // During the window's own settings read (its read window holds the line for it, or is about to)
    // the key waits for the record the read brings, and asks the line then: refused by that read,
    // the person would be told of a window they never opened, depending only on how far it had got.
    if (requestState_ == kOffReadingSettings && !lineHeldByAnotherRun(true)) {
        txOnPending_ = true;
        return;
    }
    if (!holdForKeying()) return;
    // The press tries a line whose device went away again; one still away (or a modem without
    // power) is told once, and nothing of the keying is shown or sent.
    if (port() && !port()->GetDSR()) {
        if (port() && !port()->RetryFailureTold()) MsgBox(kNoDsrText);
        endKeyingHoldUnlessKeyed();
        return;
    }
    if (!readFirst(RecordSession::Asker::Person)) {
        endKeyingHoldUnlessKeyed();
        return;
    }
    if (localSelected && !txDisplayOn_) {
        txDisplayOn_ = true;
        host_.resetLevelDisplay(true);
    }
    if (!idle()) {
        txOnPending_ = true;
        return;
    }
    addressSelected();
    const OfflineUnitRecord& record = records_[static_cast<size_t>(recordIndex_)];
    int32_t seconds = record.txTimeout;
    const bool autoUnkey = record.autoUnkey;
    txOnPending_ = false;
    unansweredKeying_.reset();
    if (recordIndex_ != 0) {
        const std::string id = std::to_string(unitAddress_);
        if (!record.configKnown) {
            endKeyingHoldUnlessKeyed();
            MsgBox("You need to Get Diagnostics from Remote Modem " + id +
                   " first,\r\nto determine if the Tx Timeout is Disabled.");
            return;
        }
        if (seconds == 0 && !autoUnkey) {
            endKeyingHoldUnlessKeyed();
            MsgBox("Remote Modem " + id +
                   " has Tx Timeout Disabled!\r\nThe Remote Modem will not unkey the Transmitter!");
            return;
        }
        host_.setXcvrStatus("Tx'ing");
    }
    const TxDisplayTiming timing = TxDisplayTimer(seconds, autoUnkey);
    txDisplayExtraTicks_ = timing.extraTicks;
    host_.stopTxDisplayTimer();
    if (timing.intervalMs > 0) host_.startTxDisplayTimer(timing.intervalMs);
    if (nvxLink() && !connectNvxUnit(unitAddress_)) {
        endKeyingHoldUnlessKeyed();
        return;
    }
    keyedUnit_ = unitAddress_;
    sendToUnit("TXON " + std::to_string(txMode), kOffTxOnAck, kOffTxOnReply);
}

void OfflineLogic::unkeyTransmitter() {
    // A modem that left since the window read it may be another one: it is read first, and nothing
    // more is sent (the port unkeys the same modem as it is read again).
    if (!readFirst(RecordSession::Asker::Person)) return;
    if (localSelected && txDisplayOn_) {
        txDisplayOn_ = false;
        host_.resetLevelDisplay(false);
    }
    if (!idle()) {
        txOffPending_ = true;
        return;
    }
    addressSelected();
    txOffPending_ = false;
    if (nvxLink() && !connectNvxUnit(unitAddress_)) return;
    sendToUnit("TXOFF", kOffTxOffAck, kOffTxOffReply);
}

// The keying's run has ended unanswered: it holds the line no longer. Its TXON went out, though, and
// a modem that was busy may take it late and key: the status says so, and F6 (or closing the window)
// still sends TXOFF to that unit.
void OfflineLogic::keyingFailed(bool keying, OfflineState state) {
    if (keying && state != kOffRawPower) showTxFailed(true);
    runPendingRequests();
}

// The transmitter never said it keyed: the display says so rather than "Tx'ing", and the keying
// holds the line no more. `mayBeKeyed`: the TXON went out and may yet be taken.
void OfflineLogic::showTxFailed(bool mayBeKeyed) {
    host_.stopTxDisplayTimer();
    if (txDisplayOn_) {
        txDisplayOn_ = false;
        host_.resetLevelDisplay(false);
    }
    if (mayBeKeyed && keyedUnit_) unansweredKeying_ = keyedUnit_;
    keyedUnit_.reset();
    endKeyingHoldUnlessKeyed();
    host_.setXcvrStatus(mayBeKeyed ? kTxMayBeKeyedText : "Tx Failed");
}

// The unit said it unkeyed (F6 answered): whatever the status said before, it receives now.
void OfflineLogic::unkeyed() {
    keyedUnit_.reset();
    endKeyingHoldUnlessKeyed();
    unansweredKeying_.reset();
    host_.setXcvrStatus("Rx'ing");
}

void OfflineLogic::txDisplayTick() {
    if (txDisplayExtraTicks_ > 0) {
        --txDisplayExtraTicks_;
        return;
    }
    host_.stopTxDisplayTimer();
    txDisplayOn_ = false;
    keyedUnit_.reset();  // the unit's own time-out has unkeyed it
    endKeyingHoldUnlessKeyed();
    host_.setXcvrStatus("Rx'ing");
    host_.resetLevelDisplay(false);
    if (idle()) runPendingRequests();
}

void OfflineLogic::diagnosticsTick() {
    // Nothing is polled from a modem the window has not read in the live session: in front, the
    // window reads the modem first (its read refused under another run's hold once that hold has
    // ended, the modem that left), but a read that failed only at a press.
    if (!idle() || !parmsRequested_ || !readFirst(RecordSession::Asker::Window)) return;
    if (nvxLink() || !diagEn) return;
    std::string command;
    OfflineState state;
    if (txDisplayOn_) {
        command = peakAndRevPwr ? "GETRVPOWER" : "GETFWPOWER";
        state = kOffLevelPower;
    } else if (peakAndRevPwr) {
        command = "GETPEAK";
        state = kOffLevelPeak;
    } else {
        command = "GETRSSI";
        state = kOffLevelRssi;
    }
    begin(state, sending(state, command, nvxUnitAddress_));
}

ReplyVerdict OfflineLogic::levelReply(const DmpMessage& m, std::string& collected) {
    if (!IsTextReply(m)) return ReplyVerdict::Ignored;
    collected += m.data;
    if (requestState_ == kOffLevelPower) {
        const float watts = ParsePowerReply(collected);
        if (watts == -1) return ReplyVerdict::Partial;
        const auto raw = static_cast<int16_t>(std::clamp(std::nearbyint(watts * 10.0), -32768.0, 32767.0));
        levelReading_ = dbmPwr ? FormatPattern(PowerRawToDbm(raw), "0.0 dBm") : FormatPattern(watts, "0.0 W");
        levelPercent_ = PowerPercent(watts);
    } else if (requestState_ == kOffLevelRssi) {
        const int16_t dbm = ParseRssiReply(collected);
        if (dbm == 0) return ReplyVerdict::Partial;
        levelReading_ = FormatPattern(dbm, "0 dBm");
        levelPercent_ = RssiPercent(dbm);
    } else {
        const float volts = ParsePeakReply(collected);
        if (volts == -1) return ReplyVerdict::Partial;
        levelReading_ = FormatPattern(volts, "0.0 V");
        levelPercent_ = VppPercent(volts);
    }
    return ReplyVerdict::Complete;
}

}  // namespace tgx
