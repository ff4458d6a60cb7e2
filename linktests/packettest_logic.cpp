/*
 * Runs a packet test as a state machine driven by three timers and by the data the ports deliver.
 * BeginTest works out the pacing and SendHostPacket sends one packet and arms the countdowns; an
 * answer in HostPacketReceived or a countdown in onTick then leads to the next packet. On the
 * remote side a received packet is copied and sent back after a delay. runState ties it together:
 * 2, 3, 5, 7 and 9 are running, 4, 6, 8 and 10 are finishing and 0 is stopped. In a multiple test
 * nextStep moves through sizes and delays, and recordRun files the counts of each step.
 */
#include "linktests/packettest_logic.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

#include "platform/clock.h"

namespace tgx {

namespace {

// Clamping comes before the cast because converting a double outside the int32_t range is
// undefined. With the default rounding mode halves go to the even neighbour, so 2.5 becomes 2,
// which matters for the halved delays in BeginTest.
int32_t nearest(double x) {
    return static_cast<int32_t>(std::nearbyint(std::clamp(x, -2147483648.0, 2147483647.0)));
}

int valueMask(int dataBits) {
    // Gives the highest value the width can carry: 127 for 7 bits, 255 for 8.
    return (1 << std::clamp(dataBits, 5, 8)) - 1;
}

// Ticks to send `bytes` at `bytesPerSecond`; a port without a rate adds no time.
double transmitTicks(int bytes, double bytesPerSecond) {
    // A tick is 125 ms, so a port at 960 bytes per second sends 120 bytes in one, and 240 bytes
    // take 2 ticks.
    return bytesPerSecond > 0 ? bytes / (0.125 * bytesPerSecond) : 0.0;
}

}  // namespace

// Short intervals get proportionally more patience: an interval of 4 waits 12 ticks, 16 waits 32,
// and 20 waits 25.
int32_t ResponseTimeoutTicks(int32_t intervalTicks) {
    if (intervalTicks <= 4) return 12;
    if (intervalTicks <= 16) return 2 * intervalTicks;
    return std::min<int32_t>(nearest(1.25 * intervalTicks), 65535);
}

PacketTestEngine::PacketTestEngine(PacketHost& host, PacketPort& primary, PacketPort& secondary)
    : hostPacket(kPacketBufferSize, 0),
      echoBuffer(kPacketBufferSize, 0),
      host_(host),
      primary_(primary),
      secondary_(secondary) {
    auto generator = std::make_shared<std::mt19937>(
        static_cast<std::mt19937::result_type>(platform::MonotonicSeconds() * 1e6) ^ std::random_device{}());
    // The generator is shared through the pointer, so copies of this function draw from one
    // sequence. A range below 1 counts as 1, since the distribution needs its upper bound to be no
    // less than its lower.
    randomValue = [generator](int range) {
        return std::uniform_int_distribution<int>(0, std::max(range, 1) - 1)(*generator);
    };
}

// ---- timers

void PacketTestEngine::setTimer(PacketTimer t, bool on) {
    // The flag is what onTick and timerRunning consult, so timers must be switched through here
    // and not directly on the host.
    timers_[static_cast<int>(t)] = on;
    if (on)
        host_.startTimer(t);
    else
        host_.stopTimer(t);
}

void PacketTestEngine::stopAllTimers() {
    setTimer(PacketTimer::TestTx, false);
    setTimer(PacketTimer::Response, false);
    setTimer(PacketTimer::TestRx, false);
}

void PacketTestEngine::onTick(PacketTimer timer) {
    // Drops a tick that is delivered after its timer was switched off.
    if (!timerRunning(timer)) return;
    switch (timer) {
        case PacketTimer::TestTx:
            // The countdown stops at 0 if no answer has come yet. The next packet is then released
            // by HostPacketReceived or by the response countdown.
            if (hostTicksLeft != 0 && --hostTicksLeft == 0 && responseReceived) SendHostPacket();
            break;
        case PacketTimer::Response:
            // Runs out when no answer came: a running test sends its next packet and a finishing
            // one ends, both inside SendHostPacket.
            if (responseTicksLeft != 0 && --responseTicksLeft == 0) SendHostPacket();
            break;
        case PacketTimer::TestRx:
            if (remoteTicksLeft != 0 && --remoteTicksLeft == 0) {
                // The answer is due once, so the timer goes off before it is sent.
                setTimer(PacketTimer::TestRx, false);
                SendRemoteAnswer();
            }
            break;
    }
}

// ---- run control

int32_t PacketTestEngine::itemDataAt(int index) const {
    // Out-of-range positions take the nearest entry, and an empty list yields size 0.
    if (sizes.empty()) return 0;
    return sizes[static_cast<size_t>(std::clamp(index, 0, static_cast<int>(sizes.size()) - 1))];
}

void PacketTestEngine::selectStep() {
    delaySetting = delayStep;
    dataBytesPerPacket = static_cast<int16_t>(itemDataAt(bytesIndex));
    const int16_t shown =
        sizes.empty() ? 0 : std::min<int16_t>(bytesIndex, static_cast<int16_t>(sizes.size() - 1));
    host_.showStep(delayStep, shown);
}

void PacketTestEngine::Clear() {
    // Only the counts go to zero. The step position, the stored results and the delay and size
    // labels of the current record are left alone.
    currentStats.hostTx = currentStats.remoteRx = currentStats.remoteTx = currentStats.hostRx = 0;
    currentStats.ctsFailures = 0;
    host_.showCounts(currentStats);
    host_.showPercentages(PacketStats{});
    host_.showCalculatedTicks(0);
    host_.showHostTicks(0);
    host_.showReturnTime(0);
}

bool PacketTestEngine::start(int16_t singleDataIndex, int16_t singleDelay, int16_t& startDataIndex,
                             int16_t& stopDataIndex, int16_t& startDelay, int16_t& stopDelay) {
    // A finishing run counts as idle, so a new run may begin while the last answer of the old one
    // is still outstanding.
    if (!idle()) return false;
    Clear();
    if (multipleTest) {
        // A packet count of 0 means no limit, and a series would then never leave its first step.
        if (packetsField == 0) packetsField = 100000;
        // The limits are references: a stop value below its start is raised, and the caller sees
        // the corrected value.
        stopDelay = std::max(stopDelay, startDelay);
        stopDataIndex = std::max(stopDataIndex, startDataIndex);
        delayStep = delayStepFirst = startDelay;
        delayStepLast = stopDelay;
        bytesIndex = bytesIndexFirst = startDataIndex;
        bytesIndexLast = stopDataIndex;
        selectStep();
        resultsValid = true;
        resultsFirstDelay = startDelay;
        resultsFirstIndex = startDataIndex;
        // One row per delay and one column per size, both ends included: delays 0 to 2 with
        // positions 1 to 3 give 3 rows of 3.
        testResults.assign(static_cast<size_t>(stopDelay - startDelay + 1),
                           std::vector<PacketStats>(static_cast<size_t>(stopDataIndex - startDataIndex + 1)));
    } else {
        // A single run takes only its position here, for the record. The pacing uses delaySetting
        // and dataBytesPerPacket as they already stand.
        bytesIndex = singleDataIndex;
        delayStep = singleDelay;
    }
    beginRun();
    return true;
}

bool PacketTestEngine::resume(int16_t singleDataIndex, int16_t singleDelay) {
    if (!idle()) return false;
    if (!multipleTest) {
        bytesIndex = singleDataIndex;
        delayStep = singleDelay;
    } else {
        // State 1 marks the search for a step to resume: it is not idle, and received data is
        // ignored in it.
        runState = 1;
        bool found = false;
        // Finds the first step, in the order nextStep visits them, that sent fewer packets than
        // packetsToSend. That is still the limit of the last BeginTest, as a changed packetsField
        // is taken over only when the run goes on. The step's counts are loaded so that counting
        // continues from them.
        for (int d = delayStepFirst; d <= delayStepLast && !found; ++d)
            for (int b = bytesIndexFirst; b <= bytesIndexLast && !found; ++b)
                if (resultsValid && storedResult(d, b).hostTx < packetsToSend) {
                    currentStats = storedResult(d, b);
                    delayStep = static_cast<int16_t>(d);
                    bytesIndex = static_cast<int16_t>(b);
                    found = true;
                }
        // Every step is complete, so the state goes back before the window has been told of a run.
        if (!found) {
            runState = 0;
            return false;
        }
        if (packetsField == 0) packetsField = 100000;
        selectStep();
        host_.showCounts(currentStats);
        host_.showPercentages(currentStats);
    }
    host_.runStarted();
    if (config == PacketConfig::TwoPorts || config == PacketConfig::OneWay) host_.prepareSecondary(false);
    BeginTest();
    return true;
}

void PacketTestEngine::beginRun() {
    host_.runStarted();
    // The secondary port has to be ready before BeginTest, which reads its data width and speed.
    if (config == PacketConfig::TwoPorts || config == PacketConfig::OneWay) host_.prepareSecondary(true);
    BeginTest();
}

void PacketTestEngine::close() {
    // Unlike StopTest, this neither records the counts nor calls the window back.
    runState = 0;
    stopAllTimers();
}

PacketStats PacketTestEngine::storedResult(int32_t delay, int32_t index) const {
    if (!resultsValid) return {};
    // Turns the pair into table positions: with first delay 2 and first index 1, delay 3 and index
    // 4 read testResults[1][3].
    const int32_t d = delay - resultsFirstDelay, b = index - resultsFirstIndex;
    if (d < 0 || b < 0 || d >= static_cast<int32_t>(testResults.size())) return {};
    const auto& row = testResults[static_cast<size_t>(d)];
    if (b >= static_cast<int32_t>(row.size())) return {};
    return row[static_cast<size_t>(b)];
}

// ---- the engine

void PacketTestEngine::BeginTest() {
    // An opcode has to fit the data width: 200 and 201 stay as they are at 8 bits and become 72
    // and 73 at 7.
    remoteOpcode = static_cast<int16_t>(200 & valueMask(primary_.dataBits()));
    hostOpcode = static_cast<int16_t>(201 & valueMask(secondary_.dataBits()));
    packetsToSend = packetsField;

    const double tP = transmitTicks(dataBytesPerPacket, primary_.bytesPerSecond());
    const double tS = transmitTicks(dataBytesPerPacket, secondary_.bytesPerSecond());
    // Picks the travel time that one exchange costs: a single pass for one port or one way, the
    // sum of both ports for two, and twice the primary's time when the other end is elsewhere.
    auto choose = [this](double p, double s) {
        switch (config) {
            case PacketConfig::OnePort:
            case PacketConfig::OneWay:
                return p;
            case PacketConfig::TwoPorts:
                return p + s;
            case PacketConfig::Host:
            case PacketConfig::Remote:
                break;
        }
        return 2 * p;
    };
    host_.showCalculatedTicks(std::nearbyint(choose(tP, tS)));
    // The pacing uses the time stretched by timeFactor, while the window was shown the plain one.
    // At least 1 tick keeps the countdowns from starting at 0.
    const int32_t c = std::clamp(nearest(choose(tP * timeFactor, tS * timeFactor)), 1, 65535);

    // Quarter seconds become ticks of 125 ms. A setting of 5 gives 10 ticks; if the exchange needs
    // 6, that interval holds. A setting of 2 gives 4, which is too short, so the interval becomes
    // 6 and each answer releases the next packet.
    hostIntervalTicks = 2 * delaySetting;
    sendOnResponse = false;
    if (hostIntervalTicks < 1) {
        sendOnResponse = true;
        hostIntervalTicks = 1;
    }
    if (hostIntervalTicks < c) {
        sendOnResponse = true;
        hostIntervalTicks = c;
    }
    // The remote end waits half of the spare time: 10 ticks with 6 needed leave 2. When the spare
    // time rounds to nothing but the interval still rules, half of the interval is used instead.
    remoteDelayTicks = nearest((hostIntervalTicks - c) / 2.0);
    if (!sendOnResponse && remoteDelayTicks < 1) remoteDelayTicks = nearest(hostIntervalTicks / 2.0);
    remoteDelayTicks = std::clamp(remoteDelayTicks, 0, 32768);

    // Stretches only the host interval, after the remote delay is fixed: a ratio of 4 turns 10
    // ticks into 36.
    const double r = ratio > 1 ? 0.9 * ratio : 1.0;
    hostIntervalTicks = nearest(r * hostIntervalTicks);
    host_.showHostTicks(hostIntervalTicks);

    runState = static_cast<int32_t>(config);
    // A remote run only answers, so it waits for the first packet to arrive.
    if (config != PacketConfig::Remote) SendHostPacket();
}

void PacketTestEngine::SendHostPacket() {
    host_.showPercentages(currentStats);
    // A finishing run gets here when its wait for the last answer is over; nothing more is sent.
    if (runState == 4 || runState == 6 || runState == 8 || runState == 10) {
        finishRun();
        return;
    }
    // While the window's time is held no packet goes out, yet the countdowns below are armed
    // again, so sending is tried once more later.
    if (host_.timeRuns()) {
        if (currentStats.hostTx >= kPacketCountCeiling) {
            StopTest(false);
            return;
        }
        if (packetsToSend > 0 && currentStats.hostTx >= packetsToSend) {
            if (multipleTest)
                nextStep();
            else
                StopTest(false);
            // nextStep has already sent the first packet of the new step and armed its timers, so
            // the code below must not run again for the old one.
            return;
        }
        const int letter = 'A' + static_cast<int>(std::fmod(currentStats.hostTx, 26.0));
        // The opcode takes one value of the message, which holds at most a buffer's worth.
        int n = std::min(dataBytesPerPacket - (engineering ? 5 : 4), kPacketBufferSize - 1);
        const int syncC = primary_.compensatedSyncChar();
        const int escC = primary_.compensatedEscChar();
        const int range = valueMask(primary_.dataBits()) + 1;
        // A size of 16 leaves 12 values, or 11 in engineering mode. Each value that needs escaping
        // shortens the loop by one, so one such value among 12 leaves 11.
        for (int i = 0; i < n; ++i) {
            int v = asciiMode ? letter : randomValue(range);
            if (v == syncC || v == escC) {
                // An escaped value would lengthen the message: drop one value from its end
                // instead, and never end on one.
                if (i < n - 1)
                    --n;
                else
                    v = 0;
            }
            hostPacket[static_cast<size_t>(i)] = static_cast<int16_t>(v);
        }
        // Sizes too small for the overhead give a negative n, which is sent as an empty message.
        hostPacketLength = std::max(n, 0);
        bool sent = primary_.sendMessage(
            hostOpcode, ConstByteSpan(hostPacket.data(), static_cast<size_t>(hostPacketLength)), hostTxMode);
        if (sent && turnAround)
            sent = primary_.sendText(
                std::string(static_cast<size_t>(std::max<int>(dataBytesPerPacket, 0)), 'U'), hostTxMode);
        if (!sent) {
            // The port has said why; a paused run sends nothing more, so it says it once.
            StopTest(true);
            // StopTest only moves the run to its finishing state, where it would wait for an
            // answer to a packet that never left.
            finishRun();
            return;
        }
        currentStats.hostTx += 1;
        host_.showCounts(currentStats);
        lastSendTime = platform::MonotonicSeconds();
    }
    hostTicksLeft = hostIntervalTicks;
    setTimer(PacketTimer::TestTx, true);
    responseReceived = false;
    responseTicksLeft = ResponseTimeoutTicks(hostIntervalTicks);
    setTimer(PacketTimer::Response, true);
}

// Sorts messages by opcode and state. With one port or one way the host's own packet comes back
// under the host opcode and counts as the answer. With two ports the same packet is the remote
// end's input, and only the remote opcode is an answer. Other opcodes and states are ignored.
void PacketTestEngine::RxDecodedData(int rxOpCode, int rxLength, const std::vector<int16_t>& rxData) {
    const bool isHost = rxOpCode == hostOpcode, isRemote = rxOpCode == remoteOpcode;
    switch (runState) {
        case 2:
            if (isHost) RemotePacketReceived(rxLength, rxData);
            break;
        case 3:
        case 4:
            if (isRemote) HostPacketReceived(rxLength, rxData);
            break;
        case 5:
        case 6:
        case 9:
        case 10:
            if (isHost) HostPacketReceived(rxLength, rxData);
            break;
        case 7:
        case 8:
            if (isHost)
                RemotePacketReceived(rxLength, rxData);
            else if (isRemote)
                HostPacketReceived(rxLength, rxData);
            break;
        default:
            break;
    }
}

void PacketTestEngine::HostPacketReceived(int rxLength, const std::vector<int16_t>& rxData) {
    // Set for a spoilt answer too: damage lowers the received count but does not hold up the
    // pacing.
    responseReceived = true;
    if (currentStats.hostRx >= kPacketCountCeiling) {
        StopTest(false);
        return;
    }
    // Intact means all of the last packet and nothing else: a short or padded answer is spoilt.
    const bool match = rxLength == hostPacketLength && static_cast<size_t>(rxLength) <= rxData.size() &&
                       std::equal(rxData.begin(), rxData.begin() + rxLength, hostPacket.begin());
    if (match) {
        currentStats.hostRx += 1;
        host_.showCounts(currentStats);
        lastSendTime = platform::MonotonicSeconds() - lastSendTime;
        host_.showReturnTime(lastSendTime);
    }
    host_.showPercentages(currentStats);
    switch (runState) {
        case 4:
        case 6:
        case 8:
        case 10:
            finishRun();
            break;
        case 3:
        case 5:
        case 7:
        case 9:
            setTimer(PacketTimer::Response, false);
            // Without time to spare the next packet goes now, and the interval timer is stopped so
            // that it cannot send a second one.
            if (sendOnResponse) {
                setTimer(PacketTimer::TestTx, false);
                SendHostPacket();
            } else if (hostTicksLeft == 0) {
                // The interval ran out while the answer was awaited. One tick lets onTick send the
                // packet, because a counter at 0 no longer moves.
                hostTicksLeft = 1;
            }
            break;
        default:
            break;
    }
}

void PacketTestEngine::RemotePacketReceived(int rxLength, const std::vector<int16_t>& rxData) {
    currentStats.remoteRx += 1;
    host_.showCounts(currentStats);
    if (currentStats.remoteRx >= kPacketCountCeiling) {
        StopTest(false);
        return;
    }
    if (!host_.timeRuns()) return;
    const int n =
        std::clamp(rxLength, 0, static_cast<int>(std::min<size_t>(rxData.size(), kPacketBufferSize)));
    std::copy_n(rxData.begin(), n, echoBuffer.begin());
    echoLength = n;
    // Only one answer is held: a packet that arrives during the delay replaces the waiting one and
    // restarts the delay.
    setTimer(PacketTimer::TestRx, false);
    if (remoteDelayTicks == 0) {
        SendRemoteAnswer();
    } else {
        remoteTicksLeft = remoteDelayTicks;
        setTimer(PacketTimer::TestRx, true);
    }
}

void PacketTestEngine::SendRemoteAnswer() {
    // The run may have ended during the delay. State 8 still answers, since the last host packet
    // of a two-port run may be waiting for it.
    if (runState == 2 || runState == 7 || runState == 8) SendRemotePacket();
}

void PacketTestEngine::SendRemotePacket() {
    if (!host_.timeRuns()) return;
    if (currentStats.remoteTx >= kPacketCountCeiling) {
        StopTest(false);
        return;
    }
    // A remote run has the primary port to itself; with two ports the answer leaves through the
    // secondary.
    PacketPort& port = runState == 2 ? primary_ : secondary_;
    const PortTxMode mode = runState == 2 ? hostTxMode : remoteTxMode;
    // The opcode takes one value of the message.
    const int n = std::min(echoLength, kPacketBufferSize - 1);
    bool sent =
        port.sendMessage(remoteOpcode, ConstByteSpan(echoBuffer.data(), static_cast<size_t>(n)), mode);
    // Adds back the overhead the host took off, so the text is as long as the host's: 12 values
    // and 4 make 16.
    if (sent && turnAround)
        sent = port.sendText(std::string(static_cast<size_t>(echoLength + (engineering ? 5 : 4)), 'U'), mode);
    if (!sent) {
        StopTest(true);
        return;
    }
    currentStats.remoteTx += 1;
    host_.showCounts(currentStats);
}

void PacketTestEngine::RxCtsChange(bool ctsFlag) {
    // Only a drop of the line during a run counts, and not in the mode that uses the line for
    // handshaking.
    if (ctsFlag || hostTxMode == PortTxMode::SyncEscRtsCts || runState == 0 || runState == 1) return;
    if (currentStats.ctsFailures >= kPacketCountCeiling) return;
    currentStats.ctsFailures += 1;
    host_.showCounts(currentStats);
}

void PacketTestEngine::recordRun() {
    currentStats.packetDelay = delayStep;
    currentStats.dataBytes = itemDataAt(bytesIndex);
    // The labels above are filled in for single runs too; the table belongs to a series.
    if (!multipleTest || !resultsValid) return;
    const int32_t d = delayStep - resultsFirstDelay, b = bytesIndex - resultsFirstIndex;
    if (d < 0 || b < 0 || d >= static_cast<int32_t>(testResults.size())) return;
    auto& row = testResults[static_cast<size_t>(d)];
    if (b < static_cast<int32_t>(row.size())) row[static_cast<size_t>(b)] = currentStats;
}

// The final end of a finishing run.
void PacketTestEngine::finishRun() {
    if (runState == 0) return;
    runState = 0;
    stopAllTimers();
    // StopTest has filed this run already. Filing it again brings in an answer that came
    // afterwards.
    recordRun();
}

void PacketTestEngine::StopTest(bool resumable) {
    switch (runState) {
        case 0:
            return;
        case 2:
            runState = 0;
            stopAllTimers();
            break;
        case 3:
        case 5:
        case 9:
            // The odd running states step to their finishing neighbour, 3 to 4 for instance. The
            // response timer is left alone, so a pending answer or its timeout can still end the
            // run through finishRun.
            ++runState;
            setTimer(PacketTimer::TestRx, false);
            break;
        case 7:
            // The answer timer keeps going here, because this engine still owes itself the remote
            // answer.
            runState = 8;
            break;
        default:
            break;
    }
    recordRun();
    host_.runStopped(resumable);
}

void PacketTestEngine::nextStep() {
    // Must come before Clear, which wipes the counts being filed. Sizes change fastest: with
    // delays 0 and 1 and positions 2 and 3 the order is 0/2, 0/3, 1/2, 1/3.
    recordRun();
    if (++bytesIndex > bytesIndexLast) {
        if (++delayStep > delayStepLast) {
            // Steps back onto the last valid position, so that the recording in StopTest hits the
            // final cell and not one outside the table.
            --bytesIndex;
            --delayStep;
            StopTest(false);
            return;
        }
        bytesIndex = bytesIndexFirst;
    }
    Clear();
    selectStep();
    BeginTest();
}

}  // namespace tgx
