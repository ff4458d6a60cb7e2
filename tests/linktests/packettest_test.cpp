// The packet test engine: pacing, the packet format, counting, failures and the series.
#include <algorithm>

#include "packet_fixture.h"

namespace tgx::test {

// ---- pacing

struct PacingCase {
    // Decides which ports' transfer times are added up: the primary's alone, or both with
    // TwoPorts.
    PacketConfig config;
    // Size of the whole packet. At 960 bytes a second a 125 ms tick carries 120 bytes, so 256
    // bytes take 2.13 ticks.
    int bytes;
    // In quarter seconds, two ticks each: 4 gives an interval of 8 ticks.
    int delay;
    // 1 leaves the interval alone. The larger ratios in the vectors multiply it by nine tenths of
    // their value: 2 turns 8 ticks into 14.4, cut to 14.
    int ratio;
    double calculated;
    int32_t interval;
    // True where the delay is shorter than the transfer takes: a delay of 1 is 2 ticks, below the
    // 3 needed for 256 bytes. The next packet then follows the answer and not the interval.
    bool onResponse;
    // Ticks the remote waits before it answers. With two ports, half of what the transfer leaves
    // of the delay: (10 - 6) / 2 = 2.
    int32_t remoteDelay;
    int32_t responseTimeout;
};

// Joins the engine fixture, with its fake ports at 960 bytes a second, to the table of cases.
class Pacing : public PacketEngineTest, public ::testing::WithParamInterface<PacingCase> {};

TEST_P(Pacing, IntervalsFromRateDelayAndRatio) {
    const PacingCase& c = GetParam();
    engine.dataBytesPerPacket = static_cast<int16_t>(c.bytes);
    engine.delaySetting = c.delay;
    engine.ratio = c.ratio;
    engine.config = c.config;
    // Derives the pacing from the fields set above, so they must be in place first. No tick has
    // passed afterwards, so responseTicksLeft still holds the full time-out.
    engine.BeginTest();
    EXPECT_EQ(host.calculatedTicks, c.calculated);
    EXPECT_EQ(engine.hostIntervalTicks, c.interval);
    EXPECT_EQ(host.hostTicks, c.interval);
    EXPECT_EQ(engine.sendOnResponse, c.onResponse);
    EXPECT_EQ(engine.remoteDelayTicks, c.remoteDelay);
    EXPECT_EQ(engine.responseTicksLeft, c.responseTimeout);
}

// 9600 baud 8n1 is 960 bytes a second; a 64-byte packet takes 0.533 ticks.
INSTANTIATE_TEST_SUITE_P(
    Vectors, Pacing,
    ::testing::Values(PacingCase{PacketConfig::Host, 64, 4, 1, 1, 8, false, 3, 16},
                      PacingCase{PacketConfig::Host, 64, 4, 2, 1, 14, false, 3, 28},
                      PacingCase{PacketConfig::Host, 64, 0, 1, 1, 2, true, 0, 12},
                      // one port: tP alone; 256 bytes take 2.13 ticks, c = 3
                      PacingCase{PacketConfig::OnePort, 256, 1, 1, 2, 3, true, 0, 12},
                      // two ports: tP + tS = 4.27 ticks, c = 6; the delay of 10 ticks leaves 2 to wait
                      PacingCase{PacketConfig::TwoPorts, 256, 5, 1, 4, 10, false, 2, 20},
                      // ratio 16 stretches the interval by 14.4
                      PacingCase{PacketConfig::OneWay, 64, 40, 16, 1, 1152, false, 40, 1440}));

TEST(ResponseTimeout, TicksByInterval) {
    // The cases mark the edges of the rule: 12 ticks for intervals up to 4, double from 5 to 16,
    // and a quarter more above that with the fraction cut (17 gives 21.25, so 21). The result is
    // capped at 65535, so the longest interval does not overflow.
    const std::pair<int32_t, int32_t> cases[] = {{0, 12},  {1, 12},  {4, 12},  {5, 10},
                                                 {16, 32}, {17, 21}, {20, 25}, {1000000, 65535}};
    for (auto [interval, expected] : cases) EXPECT_EQ(ResponseTimeoutTicks(interval), expected) << interval;
}

TEST_F(PacketEngineTest, ResponseAfterTheIntervalSendsOnTheNextTick) {
    engine.delaySetting = 2;  // 4 ticks, not on response
    startSingle(PacketConfig::OnePort, 0);
    // The first packet goes out inside start, without waiting for a tick.
    ASSERT_EQ(primary.sent.size(), 1u);
    tick(4);  // the interval runs out without a response: the host waits
    EXPECT_EQ(primary.sent.size(), 1u);
    // The answer comes late. It does not send the next packet inside the delivery, but clears the
    // way for the next tick to do so.
    deliver(engine.hostOpcode, primary.sent.back().data);
    EXPECT_EQ(primary.sent.size(), 1u);
    tick();
    EXPECT_EQ(primary.sent.size(), 2u);
    // An early response lets the interval run to its end.
    deliver(engine.hostOpcode, primary.sent.back().data);
    tick(3);
    EXPECT_EQ(primary.sent.size(), 2u);
    tick();
    EXPECT_EQ(primary.sent.size(), 3u);
    // Without any response the time-out (12 ticks) sends the next one.
    tick(11);
    EXPECT_EQ(primary.sent.size(), 3u);
    tick();
    EXPECT_EQ(primary.sent.size(), 4u);
}

TEST_F(PacketEngineTest, InactiveWindowHoldsPacketsBackAndRetries) {
    host.active = false;
    startSingle(PacketConfig::Host, 0);
    EXPECT_TRUE(primary.sent.empty());
    EXPECT_EQ(engine.currentStats.hostTx, 0);
    // With no delay the time-out is 12 ticks. It runs out and tries again, but the window is still
    // inactive, so nothing is sent or counted.
    tick(12);
    EXPECT_TRUE(primary.sent.empty());
    host.active = true;
    tick(12);
    EXPECT_EQ(primary.sent.size(), 1u);
}

// ---- the packet

TEST_F(PacketEngineTest, OpcodesFollowTheDataWidthOfTheReceivingPort) {
    engine.BeginTest();
    EXPECT_EQ(engine.hostOpcode, 201);
    EXPECT_EQ(engine.remoteOpcode, 200);
    // The host's packets go to the secondary port, so its width masks the host opcode: 201 & 127 =
    // 73. The remote's answers go to the primary and keep 200 until that port is at 7 bits too.
    secondary.bits = 7;
    engine.BeginTest();
    EXPECT_EQ(engine.hostOpcode, 73);
    EXPECT_EQ(engine.remoteOpcode, 200);
    primary.bits = 7;
    engine.BeginTest();
    EXPECT_EQ(engine.remoteOpcode, 72);
}

TEST_F(PacketEngineTest, PacketSizeFourCarriesTheOpcodeOnly) {
    engine.dataBytesPerPacket = 4;
    yCable();
    startSingle(PacketConfig::OnePort, 3);
    ASSERT_FALSE(primary.sent.empty());
    // Four of the packet's bytes are overhead, so size 4 leaves no data value. Such an empty
    // packet must still be sent, returned and counted.
    EXPECT_TRUE(primary.sent[0].data.empty());
    tick(20);
    EXPECT_EQ(engine.currentStats.hostTx, 3);
    EXPECT_EQ(engine.currentStats.hostRx, 3);
    // In engineering mode the two-value length takes one more.
    engine.engineering = true;
    engine.dataBytesPerPacket = 8;
    // A random sync or escape value would shorten the packet by one.
    engine.randomValue = [](int) { return 1; };
    primary.sent.clear();
    startSingle(PacketConfig::OnePort, 1);
    // 8 bytes less 4 of overhead and 1 more for the longer length leave 3 values.
    EXPECT_EQ(primary.sent.at(0).data.size(), 3u);
}

TEST_F(PacketEngineTest, ValuesNeedingAnEscapeShortenThePacketAndNeverEndIt) {
    struct Case {
        int bits;
        std::vector<int> values;  // the generator's answers, then 1 for ever
        std::vector<int16_t> expected;
    };
    // An escaped value takes two of the 6 places. In the first case 5, 218, 7 and 186 use 1 + 2 +
    // 1 + 2, so 9 and 10 are left out. In the second, 218 comes up with one place left, where its
    // escape does not fit, and 0 goes in instead. In the third, 90 takes two places and leaves
    // four for 2 to 5.
    const Case cases[] = {
        // 8 bits: 218 is the escape, 186 the sync
        {8, {5, 218, 7, 186, 9, 10}, {5, 218, 7, 186}},
        {8, {1, 2, 3, 4, 5, 218}, {1, 2, 3, 4, 5, 0}},
        // 7 bits: the escape is 218 & 127 = 90, the sync 186 & 127 = 58
        {7, {90, 2, 3, 4, 5, 6}, {90, 2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        primary.bits = secondary.bits = c.bits;
        primary.sent.clear();
        engine.dataBytesPerPacket = 10;  // 6 data values
        size_t next = 0;
        engine.randomValue = [&](int range) {
            // The generator is asked for a value below 256 or 128, so no value needs more bits
            // than the port has.
            EXPECT_EQ(range, 1 << c.bits);
            return next < c.values.size() ? c.values[next++] : 1;
        };
        startSingle(PacketConfig::Host, 1);
        ASSERT_EQ(primary.sent.size(), 1u);
        EXPECT_EQ(primary.sent[0].data, c.expected) << c.bits;
        // Nobody answers the one packet, so the run is still waiting; without this the next case's
        // start would be refused.
        engine.close();
    }
}

TEST_F(PacketEngineTest, AsciiModeLettersAndTheSevenBitZ) {
    engine.asciiMode = true;
    engine.dataBytesPerPacket = 24;  // 20 data values
    yCable();
    startSingle(PacketConfig::OnePort, 0);
    // The cable returns each packet on the following tick, and without a delay the answer releases
    // the next one. That makes one packet a tick, 27 with the one sent by start.
    for (int i = 0; i < 26; ++i) tick();
    ASSERT_GE(primary.sent.size(), 27u);
    EXPECT_EQ(primary.sent[0].data, std::vector<int16_t>(20, 'A'));
    EXPECT_EQ(primary.sent[25].data, std::vector<int16_t>(20, 'Z'));
    EXPECT_EQ(primary.sent[26].data, std::vector<int16_t>(20, 'A'));
    engine.close();
    // At 7 bits "Z" is the escape: every Z lowers the count, and one on the last place is 0.
    primary.bits = secondary.bits = 7;
    engine.dataBytesPerPacket = 25;  // 21 data values
    primary.sent.clear();
    engine.Clear();
    // The letter follows the number of packets sent, so 25 makes the next one a Z. BeginTest is
    // called directly because start would set the count back to zero.
    engine.currentStats.hostTx = 25;
    engine.packetsField = 0;
    engine.BeginTest();
    ASSERT_EQ(primary.sent.size(), 1u);
    const auto& z = primary.sent[0].data;
    // Ten Z at two places each fill 20 of the 21. The last place has no room for an escape and
    // takes 0, which makes 11 values.
    EXPECT_EQ(z.size(), 11u);
    EXPECT_EQ(z.back(), 0);
    EXPECT_TRUE(std::all_of(z.begin(), z.end() - 1, [](int16_t v) { return v == 'Z'; }));
}

TEST_F(PacketEngineTest, TurnAroundFillerAfterPacketAndAnswer) {
    engine.turnAround = true;
    engine.dataBytesPerPacket = 16;
    // Values without escapes keep the data at exactly 12 values, which the filler lengths below
    // rely on.
    engine.randomValue = [](int) { return 1; };
    echoBack(secondary);
    echoBack(primary);
    startSingle(PacketConfig::TwoPorts, 1);
    // The first tick brings the host's packet to the remote, which answers; the second brings the
    // answer back.
    tick(2);
    ASSERT_EQ(primary.texts.size(), 1u);
    EXPECT_EQ(primary.texts[0], std::string(16, 'U'));
    ASSERT_EQ(secondary.texts.size(), 1u);
    // The answer's filler is as long as the answer itself: its 12 data values and 4 bytes of
    // overhead.
    EXPECT_EQ(secondary.texts[0], std::string(12 + 4, 'U'));
}

// ---- counting

TEST_F(PacketEngineTest, OnlyIntactResponsesCount) {
    int n = 0;
    // Per packet: intact, lost, one value short, one value spoilt, one value more, empty.
    yCable([&n](std::vector<int16_t> d) -> std::optional<std::vector<int16_t>> {
        switch (n++ % 6) {
            case 1:
                return std::nullopt;
            case 2:
                d.pop_back();
                break;
            case 3:
                // Flips the lowest bit of one value: the length still matches, so only a
                // comparison of the contents can reject it.
                d[5] = static_cast<int16_t>(d[5] ^ 1);
                break;
            case 4:
                d.push_back(0);
                break;
            case 5:
                d.clear();
                break;
            default:
                break;
        }
        return d;
    });
    startSingle(PacketConfig::OnePort, 12);
    // Each spoilt or lost answer costs a time-out of 12 ticks; ten of them fit well within 200.
    tick(200);
    EXPECT_EQ(engine.currentStats.hostTx, 12);
    // Twelve packets are two rounds of the six cases, and one in each round is intact.
    EXPECT_EQ(engine.currentStats.hostRx, 2);
    EXPECT_EQ(host.shown.hostRx, 2);
    EXPECT_TRUE(engine.idle());
    // One stop, not resumable: the run came to its end and was not paused.
    EXPECT_EQ(host.stops, std::vector<bool>{false});
}

TEST_F(PacketEngineTest, TwoPortsCountAllFourAndTheRemoteEchoes) {
    // The engine plays both ends. The primary's packet comes back with the host opcode and makes
    // the remote answer on the secondary; that answer returns with the remote opcode and counts
    // for the host.
    echoBack(primary);
    echoBack(secondary);
    startSingle(PacketConfig::TwoPorts, 10);
    tick(100);
    EXPECT_EQ(host.secondaryPrepared, std::vector<bool>{true});
    const PacketStats& s = engine.currentStats;
    EXPECT_EQ(s.hostTx, 10);
    EXPECT_EQ(s.remoteRx, 10);
    EXPECT_EQ(s.remoteTx, 10);
    EXPECT_EQ(s.hostRx, 10);
    ASSERT_EQ(secondary.sent.size(), 10u);
    EXPECT_EQ(secondary.sent[3].opcode, 200);
    EXPECT_EQ(secondary.sent[3].data, primary.sent[3].data);
    EXPECT_EQ(host.stops, std::vector<bool>{false});
}

TEST_F(PacketEngineTest, ExactlyThePacketCountThenTheRunStops) {
    yCable();
    engine.delaySetting = 1;
    startSingle(PacketConfig::OnePort, 10);
    tick(100);
    // 100 ticks are far more than ten packets need at 2 ticks each, so a packet too many would
    // show.
    EXPECT_EQ(primary.sent.size(), 10u);
    EXPECT_EQ(host.stops, std::vector<bool>{false});
    EXPECT_TRUE(engine.idle());
}

TEST_F(PacketEngineTest, RemoteAnswersOnlyWhileActiveAndAfterItsDelay) {
    engine.delaySetting = 4;  // 8 ticks: the answer waits 3
    startSingle(PacketConfig::Remote, 0);
    EXPECT_TRUE(primary.sent.empty());
    // The remote sends nothing of its own accord: state 2 is its wait for a host packet.
    EXPECT_EQ(engine.runState, 2);
    deliver(201, {1, 2, 3});
    EXPECT_TRUE(primary.sent.empty());
    tick(3);
    ASSERT_EQ(primary.sent.size(), 1u);
    EXPECT_EQ(primary.sent[0].opcode, 200);
    EXPECT_EQ(primary.sent[0].data, (std::vector<int16_t>{1, 2, 3}));
    // While the window is inactive a packet is still counted as received, but no answer goes out,
    // so the two counts part.
    host.active = false;
    deliver(201, {4});
    tick(5);
    EXPECT_EQ(engine.currentStats.remoteRx, 2);
    EXPECT_EQ(engine.currentStats.remoteTx, 1);
    deliver(200, {4});  // an answer is no host packet
    EXPECT_EQ(engine.currentStats.remoteRx, 2);
}

TEST_F(PacketEngineTest, CtsDropsCountDuringARunOutsideTheRtsCtsMode) {
    engine.RxCtsChange(false);
    EXPECT_EQ(engine.currentStats.ctsFailures, 0);  // idle
    startSingle(PacketConfig::Host, 0);
    engine.RxCtsChange(false);
    // CTS coming back is no failure, so these three changes count as two.
    engine.RxCtsChange(true);
    engine.RxCtsChange(false);
    EXPECT_EQ(engine.currentStats.ctsFailures, 2);
    // With RTS/CTS handshaking a falling CTS is ordinary flow control, so it is left out of the
    // count.
    engine.hostTxMode = PortTxMode::SyncEscRtsCts;
    engine.RxCtsChange(false);
    EXPECT_EQ(engine.currentStats.ctsFailures, 2);
}

// ---- failures and the end of a run

TEST_F(PacketEngineTest, FailedSendPausesTheRunOnceAndIsNotCounted) {
    startSingle(PacketConfig::Host, 0);
    ASSERT_EQ(engine.currentStats.hostTx, 1);
    primary.failSends = true;
    tick(12);  // the response time-out sends the next one, which fails
    EXPECT_EQ(engine.currentStats.hostTx, 1);
    EXPECT_EQ(host.shown.hostTx, 1);
    // True marks the stop as a pause that Resume can take up again.
    EXPECT_EQ(host.stops, std::vector<bool>{true});
    EXPECT_FALSE(anyTimer());
    // No timer is left to try again, so a single failure gives a single report.
    tick(100);
    EXPECT_EQ(host.stops.size(), 1u);
    // Resume goes on from the count.
    primary.failSends = false;
    EXPECT_TRUE(engine.resume(0, 0));
    EXPECT_EQ(engine.currentStats.hostTx, 2);
}

TEST_F(PacketEngineTest, FailedAnswerIsNotCountedAndPausesTheRemote) {
    primary.failSends = true;
    startSingle(PacketConfig::Remote, 0);
    // Without a delay the remote answers inside the delivery, so the failure has shown by the next
    // line.
    deliver(201, {1, 2});
    EXPECT_EQ(engine.currentStats.remoteRx, 1);
    EXPECT_EQ(engine.currentStats.remoteTx, 0);
    EXPECT_EQ(host.stops, std::vector<bool>{true});
    EXPECT_EQ(engine.runState, 0);
    // The run is over by now, so a further host packet must not report a second stop.
    deliver(201, {1, 2});
    EXPECT_EQ(host.stops.size(), 1u);
}

TEST_F(PacketEngineTest, CloseStopsEveryTimerAtOnce) {
    // 8 ticks of delay give the remote a wait of 3, which leaves its timer running when close
    // comes.
    engine.delaySetting = 4;
    echoBack(secondary);
    echoBack(primary);
    startSingle(PacketConfig::TwoPorts, 0);
    flush();  // the remote answer now waits on its own timer
    ASSERT_TRUE(engine.timerRunning(PacketTimer::TestRx));
    engine.close();
    EXPECT_FALSE(anyTimer());
    // Both ports are added up, as the host's next packet and the waiting answer would leave on
    // different ones.
    const size_t sent = primary.sent.size() + secondary.sent.size();
    tick(100);
    EXPECT_EQ(primary.sent.size() + secondary.sent.size(), sent);
}

TEST_F(PacketEngineTest, OversizedMessagesStayInsideTheBuffers) {
    std::vector<int16_t> big(20000, 7);
    startSingle(PacketConfig::Remote, 0);
    engine.RxDecodedData(201, 20000, big);
    ASSERT_EQ(primary.sent.size(), 1u);
    // The stored echo is cut to the buffer size, and the answer carries at most one value less.
    EXPECT_EQ(engine.echoLength, kPacketBufferSize);
    EXPECT_EQ(primary.sent[0].data.size(), static_cast<size_t>(kPacketBufferSize - 1));
    // A length beyond the values handed over reads nothing past them.
    std::vector<int16_t> few(3, 1);
    engine.RxDecodedData(201, 5000, few);
    EXPECT_EQ(engine.echoLength, 3);
    // A remote run has no end of its own and must be closed before the host run can start.
    engine.close();
    engine.dataBytesPerPacket = 30000 % 32768;
    startSingle(PacketConfig::Host, 1);
    EXPECT_LE(primary.sent.back().data.size(), static_cast<size_t>(kPacketBufferSize - 1));
    // The claimed length is again larger than the data; the three values do not match the packet
    // sent, so no answer is counted.
    engine.RxDecodedData(200, 5000, few);
    EXPECT_EQ(engine.currentStats.hostRx, 0);
}

TEST_F(PacketEngineTest, ReturnTimeFromTheMonotonicClock) {
    // The send itself takes 0.4 ms on the fake clock. The measured time must start after it, so
    // only the 0.2 ms that follow are reported.
    primary.onSend = [this](const SentMessage&) { now += 0.0004; };
    engine.delaySetting = 4;
    startSingle(PacketConfig::OnePort, 0);
    now += 0.0002;
    deliver(engine.hostOpcode, primary.sent.back().data);
    EXPECT_NEAR(host.returnTime, 0.0002, 1e-9);
}

TEST_F(PacketEngineTest, StartOnlyWhenIdleAndDuringFinishing) {
    startSingle(PacketConfig::Host, 0);
    int16_t a = 0, b = 0, c = 0, d = 0;
    EXPECT_FALSE(engine.start(0, 0, a, b, c, d));
    EXPECT_EQ(primary.sent.size(), 1u);
    engine.pause();
    // State 4 is the finishing phase after a pause, in which start is accepted again; during the
    // run it was refused.
    EXPECT_EQ(engine.runState, 4);
    EXPECT_TRUE(engine.start(0, 0, a, b, c, d));
    EXPECT_EQ(engine.runState, 3);
    // The new run counts from zero: two packets were sent in all, but only one belongs to it.
    EXPECT_EQ(engine.currentStats.hostTx, 1);
    EXPECT_EQ(primary.sent.size(), 2u);
}

// ---- the series

class SeriesTest : public PacketEngineTest {
  protected:
    void SetUp() override {
        // The base comes first: it fills the size list that the series steps through and sets the
        // clock.
        PacketEngineTest::SetUp();
        engine.multipleTest = true;
        yCable();
    }
    void run(int16_t startIndex, int16_t stopIndex, int16_t startDelay, int16_t stopDelay, double packets) {
        engine.config = PacketConfig::OnePort;
        engine.packetsField = packets;
        // start takes the limits by reference and may change them; here it changes only run's own
        // copies.
        engine.start(0, 0, startIndex, stopIndex, startDelay, stopDelay);
        tick(400);
    }
};

TEST_F(SeriesTest, DelayOuterSizeInnerThenStopOnTheLastStep) {
    std::vector<std::pair<int, int>> sizesSent;
    primary.onSend = [&](const SentMessage& m) {
        // Notes the settings at the moment of each send, so a size changed too early or too late
        // would show in the list.
        sizesSent.emplace_back(engine.delaySetting, engine.dataBytesPerPacket);
        later(m.opcode, m.data);
    };
    run(1, 2, 2, 3, 2);
    EXPECT_EQ(host.steps, (std::vector<std::pair<int, int>>{{2, 1}, {2, 2}, {3, 1}, {3, 2}}));
    // Indexes 1 and 2 stand for 8 and 16 bytes, with two packets for each step. The sizes run
    // through before the delay moves on.
    EXPECT_EQ(sizesSent, (std::vector<std::pair<int, int>>{
                             {2, 8}, {2, 8}, {2, 16}, {2, 16}, {3, 8}, {3, 8}, {3, 16}, {3, 16}}));
    // The end leaves both indexes on the last step and not one past it.
    EXPECT_EQ(engine.delayStep, 3);
    EXPECT_EQ(engine.bytesIndex, 2);
    EXPECT_EQ(host.stops, std::vector<bool>{false});
    for (auto [d, b] : host.steps) {
        const PacketStats r = engine.storedResult(d, b);
        EXPECT_EQ(r.hostTx, 2);
        EXPECT_EQ(r.hostRx, 2);
        EXPECT_EQ(r.packetDelay, d);
        EXPECT_EQ(r.dataBytes, engine.sizes[static_cast<size_t>(b)]);
    }
}

TEST_F(SeriesTest, StopLimitsBelowTheStartRunTheStartStepOnly) {
    int16_t startIndex = 3, stopIndex = 1, startDelay = 4, stopDelay = 0;
    engine.config = PacketConfig::OnePort;
    engine.packetsField = 1;
    engine.start(0, 0, startIndex, stopIndex, startDelay, stopDelay);
    tick(100);
    // Stop limits below the start are raised to it, in the caller's variables too: 1 becomes 3 and
    // 0 becomes 4.
    EXPECT_EQ(stopIndex, 3);
    EXPECT_EQ(stopDelay, 4);
    EXPECT_EQ(host.steps, (std::vector<std::pair<int, int>>{{4, 3}}));
}

TEST_F(SeriesTest, ZeroPacketsBecomeAHundredThousand) {
    int16_t a = 0, b = 0, c = 0, d = 0;
    engine.config = PacketConfig::Host;
    engine.packetsField = 0;
    engine.start(0, 0, a, b, c, d);
    // In a single test 0 means no end. A step without an end would keep a series from reaching the
    // next one, so a large count takes its place.
    EXPECT_EQ(engine.packetsToSend, 100000);
}

TEST_F(SeriesTest, ResumeGoesOnFromTheStoredCountsOfThePausedStep) {
    int sends = 0;
    primary.onSend = [&](const SentMessage& m) {
        // With three packets a step, the fifth send is the second packet of step (2, 2).
        if (++sends == 5) engine.pause();  // during the second step
        later(m.opcode, m.data);
    };
    run(1, 2, 2, 3, 3);
    ASSERT_EQ(host.stops, std::vector<bool>{true});
    EXPECT_EQ(engine.storedResult(2, 1).hostTx, 3);
    EXPECT_EQ(engine.storedResult(2, 2).hostTx, 2);
    // A step that has not begun has an empty result, with size 0.
    EXPECT_EQ(engine.storedResult(3, 1).dataBytes, 0);
    // Replaces the hook that pauses, so the rest of the series runs through.
    echoBack(primary);
    ASSERT_TRUE(engine.resume(0, 0));
    EXPECT_EQ(host.steps.back(), (std::pair<int, int>{2, 2}));
    tick(400);
    // Two packets from before the pause and one after it: the step is completed and not repeated.
    EXPECT_EQ(engine.storedResult(2, 2).hostTx, 3);
    EXPECT_EQ(engine.storedResult(3, 2).hostTx, 3);
    // Every step has sent its packets: Resume finds nothing and changes nothing.
    const auto steps = host.steps.size();
    EXPECT_FALSE(engine.resume(0, 0));
    EXPECT_EQ(engine.runState, 0);
    EXPECT_EQ(host.steps.size(), steps);
}

}  // namespace tgx::test
