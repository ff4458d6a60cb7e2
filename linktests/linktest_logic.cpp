/*
 * Runs the link test as a state machine driven by port messages, two timers and the person's
 * actions. SendTestBlock sends a rotated pattern and starts both timers: the Tx timer paces the
 * blocks, the response timer deals with a missing answer. RxDmpData moves testState through
 * acknowledgement, diagnostics packet and reply, and the counts feed the qualities shown. A
 * finished run passes through EnterIdleState, which gives back the line and takes up an end or a
 * start that had to wait.
 */
#include "linktests/linktest_logic.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

#include "core/features.h"
#include "core/inifile.h"
#include "core/replies.h"
#include "core/shortid.h"
#include "diagnostics/onlinediag.h"
#include "linktests/packetrows.h"
#include "platform/clock.h"
#include "platform/msgbox.h"
#include "platform/progdir.h"
#include "util/numtext.h"
#include "util/text.h"

namespace tgx {

namespace {

constexpr int16_t kAck = 6, kEnq = 5, kRestart = 'r', kText = 's', kOtherText = 't', kDiag = 'g';
constexpr double kCeiling = 2147483647.0;

using S = LinkState;

// A block is due or its answer awaited, and the test goes on after it.
bool Sending(LinkState s) {
    // Relies on the order of LinkState: BlockDue, AckAwaited, DiagAwaited and ReplyAwaited must
    // stay next to each other, as must the three Last states tested below.
    return s >= S::BlockDue && s <= S::ReplyAwaited;
}
// The last block's answer is awaited.
bool FinishingLastBlock(LinkState s) {
    return s >= S::LastAckAwaited && s <= S::LastReplyAwaited;
}
// The same wait for a block after which the test ends.
LinkState AsLastBlock(LinkState s) {
    switch (s) {
        case S::AckAwaited:
            return S::LastAckAwaited;
        case S::DiagAwaited:
            return S::LastDiagAwaited;
        case S::ReplyAwaited:
            return S::LastReplyAwaited;
        default:
            return s;
    }
}

// A share of `whole`, never above it: a count that outran the blocks it belongs to (an answer to a
// block sent before Clear) is not a better link.
double share(double part, double whole) {
    return whole > 0 ? std::clamp(part, 0.0, whole) / whole : 0;
}

}  // namespace

std::string LinkTestCommand(int offset) {
    const std::string pattern = kLinkTestPattern;
    // In C++ the remainder keeps the sign of the dividend, so the length is added and the
    // remainder taken again: -1 becomes 98 and 99 becomes 0. An offset of 1 puts B first and A
    // last.
    const auto k =
        static_cast<size_t>(((offset % kLinkPatternLength) + kLinkPatternLength) % kLinkPatternLength);
    return "LISTX " + pattern.substr(k) + pattern.substr(0, k);
}

LinkQualities ComputeLinkQualities(double remoteGood, double remoteTotal, double blocksRxed,
                                   double blocksTxed, double responsesRxed) {
    LinkQualities q;
    // The remote's counts are four bits each: once its total has wrapped past its good count they
    // say nothing, and the blocks the remote answered here stand in for them. A total of 0 gives no
    // quality, whatever the good count.
    const bool wrapped = remoteTotal > 0 && remoteGood > remoteTotal;
    q.toRemote = wrapped ? share(responsesRxed, blocksTxed) : share(remoteGood, remoteTotal);
    q.fromRemote = share(blocksRxed, blocksTxed);
    // The shares of the two directions multiply: 9 of 10 good at the remote and 8 of 10 blocks
    // received back give 0.9 * 0.8 = 0.72.
    q.overall = q.toRemote * q.fromRemote;
    return q;
}

std::string QualityText(double fraction) {
    return FixedText(fraction * 100, 3) + " %";
}

std::string LinkReportHeader() {
    return "LocalID  RemoteID  BlocksTx'ed   Responses  BlocksRx'ed  ToRemote%  FromRemote%  Overall%      "
           "Time        "
           "Date";
}

std::string FormatLinkReportLine(const std::string& localId, const std::string& remoteId,
                                 const std::string& txed, const std::string& responses,
                                 const std::string& rxed, const std::string& toRemote,
                                 const std::string& fromRemote, const std::string& overall,
                                 const std::string& timeAndDate) {
    // Takes off the " %" that QualityText adds, since the header's titles carry the sign: "72.000
    // %" becomes "72.000".
    auto cut = [](const std::string& q) { return q.size() >= 2 ? q.substr(0, q.size() - 2) : q; };
    // The widths are those of LinkReportHeader's columns, so a change to one needs the other:
    // "RemoteID" with its two leading spaces makes 10, and time and date share the last 22.
    return RightAligned(localId, 7) + RightAligned(remoteId, 10) + RightAligned(txed, 13) +
           RightAligned(responses, 12) + RightAligned(rxed, 13) + RightAligned(cut(toRemote), 11) +
           RightAligned(cut(fromRemote), 13) + RightAligned(cut(overall), 10) + RightAligned(timeAndDate, 22);
}

void RestoreLinkSettings(LinkSettings& s, const std::string& f, const std::string& sec) {
    ReadWindowPlace(f, sec, s.place);
    ReadIniField(f, sec, "Blocks", s.blocks);
    ReadIniField(f, sec, "Block Delay", s.blockDelay);
    if (s.linkTestFile.empty()) s.linkTestFile = platform::ProgramFolder() + "/LinkTst.txt";
    ReadIniField(f, sec, "Link Test File", s.linkTestFile);
}

void SaveLinkSettings(const LinkSettings& s, const std::string& f, const std::string& sec) {
    WriteWindowPlace(f, sec, s.place);
    WriteSetting(f, sec, "Blocks", s.blocks);
    WriteSetting(f, sec, "Block Delay", s.blockDelay);
    WriteSetting(f, sec, "Link Test File", s.linkTestFile);
}

// ---- the state machine

bool LinkTestLogic::SendingBlocks() const {
    return Sending(testState);
}

// Idle is set and the line given back first, because EndLinkTest and StartLinkTest, called from
// here, look at testState and take the line anew. A waiting end goes before a waiting start.
void LinkTestLogic::EnterIdleState() {
    testState = S::Idle;
    host_.releaseLine();
    if (endPending) {
        endPending = false;
        EndLinkTest();
        // The end has closed the window or sent a reset whose answer is awaited; a waiting start
        // must not run on top of that.
        if (testState != S::Idle || closed_) return;
    }
    if (startPending) {
        startPending = false;
        StartLinkTest(pendingRemote_, pendingBlocks_, pendingDelayMs_);
    }
    showRunState();
}

void LinkTestLogic::StartLinkTest(const std::string& remoteText, double blocksField, int32_t blockDelayMs) {
    if (testState != S::Idle) {
        startPending = true;
        pendingRemote_ = remoteText;
        pendingBlocks_ = blocksField;
        pendingDelayMs_ = blockDelayMs;
        return;
    }
    // A text that is no number (the list of IDs is empty) leaves the remote of the last test.
    const std::optional<double> typed = TextToDouble(remoteText);
    std::optional<int16_t> id;
    if (typed) {
        // A test to no unit, or to one no modem can have, would count nothing but time-outs.
        id = RoundToInt<int16_t>(*typed);
        if (!id || !ValidateShortId(*id, 1023, true)) return;
    }
    if (!host_.holdLine()) {
        startPending = false;
        return;
    }
    blocksToSend = blocksField;
    // The two floors work apart: a delay of 1000 gives a 6000 ms time-out and a 1000 ms interval,
    // 0 gives 6000 and 250, and 10000 gives 10000 for both.
    responseTimeout = blockDelayMs <= 6000 ? 6000 : blockDelayMs;
    txInterval = blockDelayMs <= 250 ? 250 : blockDelayMs;
    if (id) remoteId = *id;
    patternOffset = 0;
    SendTestBlock();
    startPending = false;
    showRunState();
}

void LinkTestLogic::SendTestBlock() {
    UpdateLinkQuality();
    if (host_.timeRuns()) {
        // A limit of 0 or below sets none and leaves just the ceiling. The count runs from the
        // last Clear, as a start does not reset it.
        if (blocksTxed >= kCeiling || (blocksToSend > 0 && blocksTxed >= blocksToSend)) {
            StopSendingBlocks();
            // Reached with a block unanswered, for example when the third of 3 timed out in
            // AckAwaited: the state is now LastAckAwaited, and the timer that onResponseTimer
            // stopped has to run once more, or the wait would have no end.
            if (FinishingLastBlock(testState)) host_.startResponseTimer(responseTimeout);
            return;
        }
        if (!host_.sendCommand(LinkTestCommand(patternOffset), remoteId, kText)) {
            // The port has said why; a block that never left is not counted.
            StopSendingBlocks();
            EnterIdleState();
            return;
        }
        blocksTxed += 1;
        host_.showCounts(blocksTxed, responsesRxed, blocksRxed);
        patternOffset = (patternOffset + 1) % kLinkPatternLength;
        testState = S::AckAwaited;
        sendTime_ = platform::MonotonicSeconds();
        rxText.clear();
    } else {
        // Nothing is sent or counted while the window's time stands still. With replyReceived
        // false the Tx timer just starts again, so it is the response timer that brings the test
        // back here.
        testState = S::BlockDue;
    }
    replyReceived = false;
    host_.startTxTimer(txInterval);
    host_.startResponseTimer(responseTimeout);
}

// With a block due nothing is on its way and the run can end at once; a block still unanswered is
// awaited in the matching Last state, under the response timer already running.
void LinkTestLogic::StopSendingBlocks() {
    // A start that waited for the last block may begin as the test goes idle: what the window shows
    // is the test as it then stands.
    if (testState == S::BlockDue)
        EnterIdleState();
    else
        testState = AsLastBlock(testState);
    showRunState();
}

void LinkTestLogic::Clear() {
    blocksTxed = responsesRxed = blocksRxed = remoteGoodCount = remoteTotalCount = 0;
    host_.showCounts(0, 0, 0);
    host_.showQualities(LinkQualities{});
}

void LinkTestLogic::UpdateLinkQuality() {
    host_.showQualities(
        ComputeLinkQualities(remoteGoodCount, remoteTotalCount, blocksRxed, blocksTxed, responsesRxed));
}

bool LinkTestLogic::UpdateParms(bool parmsWereFound, const RadioParms& parms) {
    if (parmsWereFound && (testState == S::FetchingSettings || testState == S::PoweredOn)) {
        modemParms = parms;
        testState = S::SettingsFetched;
        return true;
    }
    EnterIdleState();
    return false;
}

void LinkTestLogic::PrepareTestRegisters() {
    host_.stopResponseTimer();
    // The test changes no register of the modem.
    regLastIndex = -1;
    // Must follow the change of regLastIndex: a waiting end runs inside this call and, seeing -1,
    // closes the window without a reset.
    EnterIdleState();
}

void LinkTestLogic::CountDiagPacket(int good, int total) {
    if (!engineering) {
        remoteGoodCount = good;
        remoteTotalCount = total;
    } else {
        // No response since Clear means no earlier packet to compare with. This relies on
        // CountResponse being called after this method.
        if (responsesRxed == 0) {
            remoteTotalCount = 1;
            remoteGoodCount = good == total ? 1 : 0;
        } else {
            remoteTotalCount += 1;
            // The packet counts as good when the gap between total and good is the same as last
            // time, or is 0. After 9 of 10, a packet with 10 of 11 is good (a gap of 1 both times)
            // and one with 10 of 12 is not.
            if (total - good == prevTotalNibble - prevGoodNibble || good == total) remoteGoodCount += 1;
        }
        prevGoodNibble = good;
        prevTotalNibble = total;
        if (remoteGoodCount >= kCeiling || remoteTotalCount >= kCeiling) StopSendingBlocks();
    }
}

void LinkTestLogic::CountResponse() {
    responsesRxed += 1;
    host_.showCounts(blocksTxed, responsesRxed, blocksRxed);
    if (responsesRxed >= kCeiling) StopSendingBlocks();
}

void LinkTestLogic::CountReceivedBlock(bool sendNext) {
    roundTripSeconds = platform::MonotonicSeconds() - sendTime_;
    // The block is answered even when Clear came in between; only the count waits for a block
    // sent after it.
    replyReceived = true;
    if (blocksTxed > 0) {
        blocksRxed += 1;
        host_.showCounts(blocksTxed, responsesRxed, blocksRxed);
        UpdateLinkQuality();
    }
    if (blocksRxed >= kCeiling)
        StopSendingBlocks();
    else if (roundTripSeconds * 1000 >= txInterval && sendNext)
        SendTestBlock();
}

// Collects a reply that may come in pieces and returns true once the parser leaves nothing over. A
// piece that leaves some over starts the full time-out again. The parsed record is thrown away, as
// only completeness matters here.
bool LinkTestLogic::takeReply(const std::string& data) {
    host_.stopResponseTimer();
    rxText += data;
    ListInfo scratch{};
    rxText = ParseListInfoReply(scratch, rxText);
    if (!rxText.empty()) {
        host_.startResponseTimer(responseTimeout);
        return false;
    }
    return true;
}

void LinkTestLogic::RxDmpData(int opcode, double sender, const std::string& data) {
    if (opcode == kRestart && testState != S::RestartAwaited) {
        // A restart ends a run wherever its window stands: the settings are read again. A window
        // that runs nothing reads them at its next activation.
        if (host_.timeRuns())
            host_.fetchSettings();
        else
            settingsFetched = false;
        return;
    }
    OnlineDiagRecord packet;
    auto remotePacket = [&] {
        return opcode == kDiag && sender == remoteId && DecodeDiagPacket(packet, data);
    };
    // Only the unit under test answers a block: a reply from any other unit is someone else's.
    const bool fromRemote = sender == remoteId;
    switch (testState) {
        case S::AckAwaited:
            if (opcode == kAck) testState = S::DiagAwaited;
            break;
        case S::LastAckAwaited:
            if (opcode == kAck) testState = S::LastDiagAwaited;
            break;
        case S::DiagAwaited:
            if (remotePacket()) {
                // Set before the counting: at the ceiling StopSendingBlocks turns ReplyAwaited
                // into LastReplyAwaited, and a later assignment would undo that.
                testState = S::ReplyAwaited;
                CountDiagPacket(packet.goodCount, packet.totalCount);
                CountResponse();
            }
            break;
        case S::LastDiagAwaited:
            if (remotePacket()) {
                testState = S::LastReplyAwaited;
                CountResponse();
            }
            break;
        case S::ReplyAwaited:
            if ((opcode == kText || opcode == kOtherText) && fromRemote && takeReply(data)) {
                // BlockDue has to stand first, because CountReceivedBlock may send the next block
                // at once and leave AckAwaited behind.
                testState = S::BlockDue;
                CountReceivedBlock(true);
            }
            break;
        case S::LastReplyAwaited:
            if ((opcode == kText || opcode == kOtherText) && fromRemote && takeReply(data)) {
                CountReceivedBlock(false);
                EnterIdleState();
            }
            break;
        case S::ResetAckAwaited:
            if (host_.nvxPort() ? data.find("250 OK") != std::string::npos : opcode == kAck) {
                host_.stopResponseTimer();
                if (host_.nvxPort()) {
                    testState = S::Idle;
                    close();
                } else {
                    testState = S::RestartAwaited;
                    retryCount = 0;
                    host_.startResponseTimer(responseInterval);
                }
            }
            break;
        case S::RestartAwaited:
            if (opcode == kRestart) {
                host_.stopResponseTimer();
                testState = S::EnquiryAwaited;
                retryCount = 0;
                host_.startResponseTimer(responseInterval);
            }
            break;
        case S::EnquiryAwaited:
            if (opcode == kEnq) {
                host_.stopResponseTimer();
                testState = S::Idle;
                close();
            }
            break;
        default:
            break;
    }
}

void LinkTestLogic::RxDsrChange(bool dsrFlag) {
    retryCount = 0;
    if (dsrFlag) {
        // Without a restart message the settings are fetched at the sixth counted tick, after 6 *
        // 1500 ms = 9 s: five ticks raise retryCount to 5 and the next one fetches.
        testState = S::PoweredOn;
        responseInterval = 1500;
        host_.startResponseTimer(responseInterval);
    } else {
        testState = S::PoweredOff;
        host_.stopResponseTimer();
        host_.releaseLine();
    }
    showRunState();
}

void LinkTestLogic::LineLost() {
    // Dropped first, or EnterIdleState below would take up a waiting start or end on the lost
    // line.
    startPending = endPending = false;
    if (testState == S::ResetAckAwaited || testState == S::RestartAwaited || testState == S::EnquiryAwaited) {
        testState = S::Idle;
        close();
        return;
    }
    if (!Sending(testState) && !FinishingLastBlock(testState)) return;
    host_.stopTxTimer();
    host_.stopResponseTimer();
    EnterIdleState();
}

void LinkTestLogic::onTxTimer() {
    if (!host_.timeRuns()) return;
    host_.stopTxTimer();
    if (Sending(testState)) {
        // The interval is a minimum: while the reply is still out it runs again, and a lost reply
        // is left to the response timer.
        if (replyReceived)
            SendTestBlock();
        else
            host_.startTxTimer(txInterval);
    }
}

void LinkTestLogic::failReset() {
    MsgBox("Unit Not Responding to End Test!", MsgButtons::Ok, MsgIcon::Critical, "Error");
    testState = S::Idle;
    close();
}

void LinkTestLogic::onResponseTimer() {
    if (!host_.timeRuns()) return;
    host_.stopResponseTimer();
    switch (testState) {
        case S::BlockDue:
        case S::AckAwaited:
        case S::DiagAwaited:
        case S::ReplyAwaited:
            // A lost block is not sent again: the next one goes out with the next rotation, and
            // the missing answer lowers the qualities.
            SendTestBlock();
            break;
        case S::LastAckAwaited:
        case S::LastDiagAwaited:
        case S::LastReplyAwaited:
            UpdateLinkQuality();
            EnterIdleState();
            break;
        case S::PoweredOn:
            if (retryCount >= 5) {
                host_.fetchSettings();
            } else {
                responseInterval = 1500;
                ++retryCount;
                host_.startResponseTimer(responseInterval);
            }
            break;
        case S::ResetAckAwaited:
            if (host_.nvxPort()) {
                EnterIdleState();
                // EndLinkTest sent the reset once and up to 3 more go out here, so the fourth
                // time-out gives up.
                close();
            } else if (retryCount >= 3) {
                failReset();
            } else {
                ++retryCount;
                host_.sendCommand(resetCommand_, 0, kText);
                host_.startResponseTimer(responseInterval);
                host_.incrementTestNumber();
            }
            break;
        case S::RestartAwaited:
            // Nothing is sent again here: with a retryLimit of 4 the fifth time-out fails, with 10
            // the eleventh.
            if (retryCount >= retryLimit) {
                failReset();
            } else {
                ++retryCount;
                host_.startResponseTimer(responseInterval);
            }
            break;
        case S::EnquiryAwaited:
            if (retryCount >= 4) {
                failReset();
            } else {
                ++retryCount;
                host_.startResponseTimer(responseInterval);
            }
            break;
        default:
            break;
    }
}

// Closes at once on an NVX port or when no register was changed, even with blocks going. Otherwise
// an idle test sends the reset, and one with a block on its way leaves endPending for
// EnterIdleState.
void LinkTestLogic::EndLinkTest() {
    if (host_.nvxPort()) {
        host_.stopResponseTimer();
        testState = S::Idle;
        close();
    } else if (regLastIndex < 0) {
        testState = S::Idle;
        close();
    } else if (testState != S::Idle) {
        if (testState == S::FetchingSettings || testState == S::SettingsFetched ||
            testState == S::PoweredOff || testState == S::PoweredOn) {
            testState = S::Idle;
            close();
        } else {
            endPending = true;
        }
    } else {
        host_.stopResponseTimer();
        // Another run holds the line (the person has been told which): the reset cannot go out, and
        // the window closes as one whose test changed nothing.
        if (!host_.holdLine()) {
            testState = S::Idle;
            close();
            return;
        }
        const bool x = SupportsXStationReset(modemParms.VersionInfo, host_.nvxPort());
        resetCommand_ = x ? "XSTATIONRESET 00" : "STATIONRESET";
        retryLimit = x ? 4 : 10;
        // The result is not looked at: if the command did not go out, no acknowledgement comes and
        // onResponseTimer sends it again.
        host_.sendCommand(resetCommand_, 0, kText);
        testState = S::ResetAckAwaited;
        retryCount = 0;
        host_.startResponseTimer(responseInterval);
        endPending = false;
    }
}

// closed_ tells EnterIdleState, once EndLinkTest returns there, to leave the window alone.
// closeWindow comes last, when the line and both timers are given up.
void LinkTestLogic::close() {
    closed_ = true;
    host_.releaseLine();
    host_.stopResponseTimer();
    host_.stopTxTimer();
    host_.closeWindow();
}

}  // namespace tgx
