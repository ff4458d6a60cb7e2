/*
 * Sends ICMP echo requests one at a time, matches the replies and keeps their times. SendPingBlock
 * builds a block, sends it and arms two timers: one for the wanted spacing and one for a reply
 * that stays away. ProcessIcmpReply accepts the reply to the latest block only, and
 * PingReplyReceived then either sends the next block or leaves that to the spacing timer.
 * testState and startPending decide what a timer or reply may still do, including a new start
 * requested during a test. The free functions prepare the data, the report text and the stored
 * settings.
 */
#include "linktests/pingtest_logic.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>

#include "core/inifile.h"
#include "linktests/packetrows.h"
#include "platform/clock.h"
#include "platform/progdir.h"
#include "platform/socket.h"
#include "util/radioid.h"
#include "util/text.h"

namespace tgx {

int PingDataType(int stored) {
    // An unknown stored type, such as 7, falls back to type 0.
    return stored >= 0 && stored <= 3 ? stored : 0;
}

// The size is one full repeat of the pattern, so a block made of whole packets ends at a repeat.
int PingPacketSize(int dataType) {
    switch (PingDataType(dataType)) {
        case 2:
            return kAsciiPatternLength;
        case 3:
            return kNumberPatternLength;
        default:
            return 16;
    }
}

int PingMaxPackets(int dataType) {
    // The division rounds down, so the largest block still fits in the pattern buffer that
    // SendPingBlock reads from.
    return kPingPatternSize / PingPacketSize(dataType);
}

void FillDataPattern(std::vector<int16_t>& pattern, int dataType) {
    pattern.resize(kPingPatternSize, 0);
    std::string cycle;
    switch (PingDataType(dataType)) {
        case 0:
            // Repeats the 16 bytes 00, 11, 22 up to FF in hexadecimal, as 17 * 15 is 255.
            for (int i = 0; i < kPingPatternSize; ++i)
                pattern[static_cast<size_t>(i)] = static_cast<int16_t>(17 * (i % 16));
            return;
        case 1:
            // Type 1 is left as it stands here, because SendPingBlock draws fresh random bytes for
            // each block.
            return;
        case 2:
            for (char c = 'A'; c <= 'Z'; ++c) cycle += c;
            for (char c = 'a'; c <= 'z'; ++c) cycle += c;
            break;
        default:
            // Each digit appears twice with a space after it, giving 00 11 22 up to FF, 48
            // characters in all.
            for (int v = 0; v < 16; ++v) {
                const char digit = "0123456789ABCDEF"[v];
                cycle += digit;
                cycle += digit;
                cycle += ' ';
            }
            break;
    }
    const size_t len = cycle.size();
    // Copies only full cycles; a remainder at the end of the buffer keeps its earlier values.
    for (size_t start = 0; start + len <= kPingPatternSize; start += len)
        for (size_t k = 0; k < len; ++k)
            pattern[start + k] = static_cast<int16_t>(static_cast<uint8_t>(cycle[k]));
}

uint16_t IcmpChecksum(ConstByteSpan buffer, int length) {
    const size_t n = std::min(buffer.size(), static_cast<size_t>(std::max(length, 0)));
    std::vector<uint8_t> bytes(n);
    // Each element holds one byte in 16 bits, so the values are packed into real bytes before
    // summing.
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(buffer[i] & 0xFF);
    return platform::InternetChecksum(bytes.data(), bytes.size());
}

std::vector<int16_t> BuildEchoRequest(uint16_t identifier, uint16_t sequence, ConstByteSpan data) {
    std::vector<int16_t> request(8 + data.size(), 0);
    // ICMP type 8 is an echo request; the code and checksum start as 0 from the vector's fill.
    request[0] = 8;
    IntToBytes(request, identifier, 4);
    IntToBytes(request, sequence, 6);
    std::copy(data.begin(), data.end(), request.begin() + 8);
    // Comes last: the sum covers header and data and has to be taken while its own field is still
    // 0.
    IntToBytes(request, IcmpChecksum(request, static_cast<int>(request.size())), 2);
    return request;
}

bool IsEchoReplyTo(const std::string& datagram, uint16_t identifier, uint16_t sequence) {
    // An IP header of 20 bytes and an ICMP header of 8 make 28, so a reply without any data is
    // refused.
    if (datagram.size() <= 28) return false;
    auto byte = [&datagram](size_t i) { return static_cast<uint8_t>(datagram[i]); };
    // The header says how long it is; options would move the message along.
    const size_t ihl = static_cast<size_t>(byte(0) & 0x0F) * 4;
    // The low half of the first byte counts 4-byte words: 0x45 means 20 bytes and 0x46 means 24.
    // Anything below 20 is no valid IP header, and the ICMP header must fit behind it.
    if (ihl < 20 || datagram.size() < ihl + 8) return false;
    // Type 0 and code 0 mark an echo reply. Identifier and sequence are read high byte first, so
    // 0x12 0x34 is 0x1234.
    return byte(ihl) == 0 && byte(ihl + 1) == 0 && (byte(ihl + 4) << 8 | byte(ihl + 5)) == identifier &&
           (byte(ihl + 6) << 8 | byte(ihl + 7)) == sequence;
}

void AddReplyTime(PingStats& s, double seconds) {
    // Counted first, so the average below never divides by 0.
    s.blocksReceived += 1;
    s.totalTime += seconds;
    s.maxTime = std::max(s.maxTime, seconds);
    s.minTime = std::min(s.minTime, seconds);
    s.avgTime = s.totalTime / s.blocksReceived;
}

PingDisplay FormatPingDisplay(const PingStats& s) {
    PingDisplay d;
    // A minimum that large means no reply has been timed yet, and it is shown as 0. Times are kept
    // in seconds and shown in milliseconds: 0.0123 becomes 12.30.
    d.minTime = FixedText(s.minTime >= 2147483647 ? 0.0 : 1000 * s.minTime, 2);
    d.maxTime = FixedText(1000 * s.maxTime, 2);
    d.avgTime = FixedText(1000 * s.avgTime, 2);
    d.blocksTxed = FixedText(s.blocksSent, 0);
    d.blocksRxed = FixedText(s.blocksReceived, 0);
    // 3 replies to 4 blocks give 75.000 %. FormatPingReportLine relies on the two characters at
    // the end.
    d.quality = FixedText(s.blocksSent > 0 ? s.blocksReceived / s.blocksSent * 100 : 0.0, 3) + " %";
    return d;
}

std::string PingReportHeader() {
    return "        RemoteAddr  Bytes/Block  MinTime(mS)  MaxTime(mS)  AvgTime(mS)  BlocksTx'ed  BlocksRx'ed "
           " "
           "PingQuality%      Time        Date";
}

std::string FormatPingReportLine(const std::string& remote, const std::string& blockSize,
                                 const PingDisplay& d, const std::string& timeAndDate) {
    // Takes off the space and percent sign, since the column heading already carries the sign.
    const std::string quality = d.quality.size() >= 2 ? d.quality.substr(0, d.quality.size() - 2) : d.quality;
    return RightAligned(remote.substr(0, 18), 18) + RightAligned(blockSize, 13) +
           RightAligned(d.minTime, 13) + RightAligned(d.maxTime, 13) + RightAligned(d.avgTime, 13) +
           RightAligned(d.blocksTxed, 13) + RightAligned(d.blocksRxed, 13) + RightAligned(quality, 13) +
           RightAligned(timeAndDate, 23);
}

void RestorePingSettings(PingSettings& s, const std::string& f, const std::string& sec) {
    ReadWindowPlace(f, sec, s.place);
    ReadIniField(f, sec, "Remote Address", s.remoteAddress);
    ReadIniField(f, sec, "Blocks", s.blocks);
    ReadIniField(f, sec, "Block Delay", s.blockDelay);
    ReadIniField(f, sec, "Data Type", s.dataType);
    ReadIniField(f, sec, "Number of Packets", s.packets);
    // Filled in before the read, so the default holds unless the read replaces it.
    if (s.pingTestFile.empty()) s.pingTestFile = platform::ProgramFolder() + "/PingTst.txt";
    ReadIniField(f, sec, "Ping Test File", s.pingTestFile);
}

// The keys have to stay the same as in RestorePingSettings, or a saved value is not found again.
void SavePingSettings(const PingSettings& s, const std::string& f, const std::string& sec) {
    WriteWindowPlace(f, sec, s.place);
    WriteSetting(f, sec, "Remote Address", s.remoteAddress);
    WriteSetting(f, sec, "Blocks", s.blocks);
    WriteSetting(f, sec, "Block Delay", s.blockDelay);
    WriteSetting(f, sec, "Data Type", s.dataType);
    WriteSetting(f, sec, "Number of Packets", s.packets);
    WriteSetting(f, sec, "Ping Test File", s.pingTestFile);
}

// ---- the test

PingTestLogic::PingTestLogic(PingHost& host) : dataPattern(kPingPatternSize, 0), host_(host) {
    auto generator = std::make_shared<std::mt19937>(std::random_device{}());
    // Random data runs from 1 to 255, so a zero byte does not occur in it.
    randomByte = [generator] { return std::uniform_int_distribution<int>(1, 255)(*generator); };
}

double PingTestLogic::parseAddress(const std::string& text) {
    return static_cast<double>(ParseIpAddress(text, 4));
}

void PingTestLogic::StartPingTest() {
    if (!host_.timeRuns() || (testState != PingState::Idle && testState != PingState::Stopping)) {
        // The request is remembered when it cannot be met now; FinishPingStop picks it up when the
        // current test ends.
        startPending = true;
        return;
    }
    host_.setIcmpHostName(host_.remoteText());
    host_.setCaption(host_.icmpLocalAddr(), host_.icmpHostAddr());
    stats = PingStats{};
    host_.showStats(stats, false);
    stats.peerAddr = host_.icmpPeerAddr();
    // 0 means the peer is not settled yet; SendPingBlock fills it in after the first block has
    // gone out.
    stats.peerAddrValue = 0;
    dataType = PingDataType(dataType);
    FillDataPattern(dataPattern, dataType);
    host_.enableControls(false);
    blocksToSend = blocksField;
    // A reply gets at least 6 seconds: a delay of 1000 ms still waits 6000, and one of 10000 waits
    // 10000.
    responseTimeout = std::max(blockDelayMs, 6000);
    txInterval = std::max(blockDelayMs, 0);
    // Must be set before the call, because SendPingBlock returns at once in the idle state.
    testState = PingState::ReplyAwaited;
    SendPingBlock();
    startPending = false;
}

void PingTestLogic::SendPingBlock() {
    host_.showStats(stats, true);
    // A stopped or stopping test, or a window that is not loaded, sends nothing more.
    if (!host_.loaded() || testState == PingState::Idle || testState == PingState::Stopping) return;
    if (stats.blocksSent >= 2147483647 || (blocksToSend > 0 && stats.blocksSent >= blocksToSend)) {
        StopPingTest(true);
        return;
    }
    if (!host_.timeRuns()) {
        // Nothing may go out now, so the block is marked as due and the response timer is set to
        // try again after 250 ms.
        testState = PingState::SendDue;
        host_.startResponseTimer(250);
    } else {
        // The cast wraps the number from 65535 to 0, matching the 16-bit field in the message.
        sequenceNumber = static_cast<uint16_t>(sequenceNumber + 1);
        // Ten packets of 16 bytes make 160. A count below 1 becomes 1, and too large a one is cut
        // to what the pattern holds.
        const int count = std::clamp(numPackets, 1, PingMaxPackets(dataType)) * PingPacketSize(dataType);
        if (dataType == 1)
            for (int i = 0; i < count; ++i)
                dataPattern[static_cast<size_t>(i)] = static_cast<int16_t>(randomByte());
        lastRequest = BuildEchoRequest(kIcmpIdentifier, sequenceNumber,
                                       ConstByteSpan(dataPattern.data(), static_cast<size_t>(count)));
        const std::string remote = host_.remoteText();
        // An address edited during the test is taken up with the next block.
        if (remote != host_.icmpHostAddr() && remote != host_.icmpHostName()) host_.setIcmpHostName(remote);
        testState = PingState::ReplyAwaited;
        // The box that tells a send that failed runs the event loop: no timer of this test sends
        // again under it.
        host_.stopResponseTimer();
        host_.stopTxTimer();
        if (!host_.sendIcmp(lastRequest)) {
            // A block that did not go out is no block sent, and the test ends with it.
            startPending = false;
            StopPingTest(true);
            return;
        }
        // The state may have changed while the send was under way; a test that became idle must
        // not be counted on or timed again.
        if (testState != PingState::Idle) {
            if (stats.peerAddrValue == 0) {
                stats.peerAddr = host_.icmpPeerAddr();
                // A channel that has read nothing yet knows no peer: the request went to the host.
                if (stats.peerAddr.empty()) stats.peerAddr = host_.icmpHostAddr();
                if (stats.peerAddr.empty()) {
                    stats.peerAddr = "0.0.0.0";
                    // Differs from 0, so the peer is not looked up again for each later block.
                    stats.peerAddrValue = -1;
                } else {
                    stats.peerAddrValue = parseAddress(stats.peerAddr);
                }
                host_.setCaption(host_.icmpLocalAddr(), stats.peerAddr);
            }
            stats.blocksSent += 1;
            host_.showStats(stats, false);
            host_.startResponseTimer(responseTimeout);
            sendTime_ = platform::MonotonicSeconds();
        }
    }
    // From here on the spacing timer waits for a reply to this block.
    replyReceived = false;
    host_.startTxTimer(txInterval);
}

void PingTestLogic::ProcessIcmpReply(const std::string& rxStr, const std::string& peerAddr) {
    // Read before the checks, so their cost does not enter the measured time.
    const double arrival = platform::MonotonicSeconds();
    if (rxStr.size() <= 28 || parseAddress(peerAddr) != stats.peerAddrValue ||
        (testState != PingState::ReplyAwaited && testState != PingState::Stopping))
        return;
    // The sequence number is that of the latest block, so a late reply to an earlier one is
    // dropped.
    if (!IsEchoReplyTo(rxStr, kIcmpIdentifier, sequenceNumber)) return;
    PingReplyReceived(arrival);
}

void PingTestLogic::PingReplyReceived(double arrival) {
    // Kept from going below 0, so the minimum cannot become negative.
    const double replyTime = std::max(arrival - sendTime_, 0.0);
    if (stats.blocksSent > 0) {
        AddReplyTime(stats, replyTime);
        replyReceived = true;
        host_.showStats(stats, false);
    }
    if (testState == PingState::Stopping) {
        // A stopping test was waiting for just this reply.
        FinishPingStop();
    } else if (replyTime * 1000 >= txInterval) {
        // The reply took at least the whole interval, so the next block is overdue: with an
        // interval of 1000 ms, a reply after 1.2 s sends at once, while one after 0.3 s leaves it
        // to the spacing timer.
        SendPingBlock();
    }
}

void PingTestLogic::StopPingTest(bool immediate) {
    host_.enableControls(true);
    if (immediate) {
        host_.stopResponseTimer();
        FinishPingStop();
    } else if (testState != PingState::Idle) {
        // A gentle stop lets the block on its way finish; its reply or one of the two timers then
        // calls FinishPingStop.
        testState = PingState::Stopping;
    }
}

void PingTestLogic::FinishPingStop() {
    // Idle has to come first, or StartPingTest would only note the request again. The flag is
    // cleared before the call for the same reason: one request gives one start.
    testState = PingState::Idle;
    if (startPending) {
        startPending = false;
        StartPingTest();
    }
}

void PingTestLogic::onResponseTimer() {
    // Returns without stopping the timer, so the test does not move on while the window's time is
    // held.
    if (testState != PingState::Idle && !host_.timeRuns()) return;
    host_.stopResponseTimer();
    // For a running test this is the timeout: the block stays counted as sent without a reply,
    // which lowers the quality, and the next one goes out.
    if (testState == PingState::Stopping)
        FinishPingStop();
    else if (testState == PingState::SendDue || testState == PingState::ReplyAwaited)
        SendPingBlock();
}

void PingTestLogic::onTxTimer() {
    if (testState != PingState::Idle && !host_.timeRuns()) return;
    host_.stopTxTimer();
    if (testState == PingState::Stopping) {
        FinishPingStop();
    } else if (testState == PingState::SendDue || testState == PingState::ReplyAwaited) {
        // The interval is over but the reply is not in. Waiting another interval keeps to one
        // block at a time, while the response timer limits the wait.
        if (replyReceived)
            SendPingBlock();
        else
            host_.startTxTimer(txInterval);
    }
}

void PingTestLogic::close() {
    // A pending start is dropped as well, and the idle state makes a late reply or timer tick do
    // nothing further.
    testState = PingState::Idle;
    startPending = false;
    host_.stopResponseTimer();
    host_.stopTxTimer();
}

}  // namespace tgx
