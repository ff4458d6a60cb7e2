// The array test's patterns, stamping, limits and pacing (by the port's completion, the line rate
// and the delay), on a host that records what would go to the port, with the clock in the test's
// hand.
#include <gtest/gtest.h>

#include <string>

#include "benchtest/tstarray_logic.h"
#include "platform/clock.h"

namespace tgx {

namespace {

std::string text(const ArrayTestBuffer& b, int from, int count) {
    std::string s;
    for (int i = from; i < from + count; ++i) s += static_cast<char>(b.cells[static_cast<size_t>(i)]);
    return s;
}

struct FakeArrayHost : TstArrayHost {
    bool active = true, pause = false;
    std::vector<std::vector<int16_t>> sent;
    int64_t shown = -1;
    int marks = 0;
    bool runningShown = false;
    int delayTimer = 0;  // its interval while running, 0 when stopped
    bool holdTimer = false;
    int lineTimer = 0;                 // its interval while running, 0 when stopped
    double rate = 0;                   // the line's bytes a second; 0: none
    std::function<void()> duringSend;  // what the port does while it takes an array

    bool timeRuns() const override { return active; }
    bool paused() const override { return pause; }
    void sendBuffer(const ArrayTestBuffer& buffer, int length) override {
        sent.emplace_back(buffer.cells.begin(), buffer.cells.begin() + length);
        if (duringSend) duringSend();
    }
    double lineBytesPerSecond() const override { return rate; }
    void showPacketsSent(int64_t count) override { shown = count; }
    void markArray() override { ++marks; }
    void runningChanged(bool running) override { runningShown = running; }
    void startDelayTimer(int ms) override { delayTimer = ms; }
    void stopDelayTimer() override { delayTimer = 0; }
    void startHoldTimer() override { holdTimer = true; }
    void stopHoldTimer() override { holdTimer = false; }
    void startLineTimer(int ms) override { lineTimer = ms; }
    void stopLineTimer() override { lineTimer = 0; }
};

// The monotonic clock, set by the test.
struct ManualClock {
    double now = 100;
    ManualClock() {
        platform::SetMonotonicSource([this] { return now; });
    }
    ~ManualClock() { platform::SetMonotonicSource({}); }
};

std::string number(const std::vector<int16_t>& array) {
    return {static_cast<char>(array[0]), static_cast<char>(array[1]), static_cast<char>(array[2])};
}

}  // namespace

TEST(ArrayPatternTest, BasePatternsAndSizes) {
    ArrayTestBuffer b;
    b.fillPattern(AsciiPattern);
    EXPECT_EQ(b.asciiPacketSize, 58);
    EXPECT_EQ(text(b, 0, 58), "000 ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz\r\n");
    EXPECT_EQ(text(b, 69 * 58, 58), text(b, 0, 58));  // 70 packets
    EXPECT_EQ(b.cells[4060], 0);                      // the rest untouched
    b.fillPattern(AsciiNumberPattern);
    EXPECT_EQ(b.numberPacketSize, 54);
    EXPECT_EQ(text(b, 0, 54), "000 00 11 22 33 44 55 66 77 88 99 AA BB CC DD EE FF \r\n");
    b.fillPattern(BinaryPattern);
    for (int k = 0; k < 16; ++k) EXPECT_EQ(b.cells[static_cast<size_t>(4080 + k)], 17 * k);

    struct Case {
        int type, requested, perArray, size;
    };
    FakeArrayHost host;
    TstArrayLogic logic(host);
    for (const Case c : {Case{AsciiPattern, 256, 70, 58}, Case{AsciiNumberPattern, 256, 75, 54},
                         Case{BinaryPattern, 256, 256, 16}, Case{RandomBinaryData, 3, 3, 16}}) {
        logic.selectDataType(c.type, c.requested);
        EXPECT_EQ(logic.packetsPerArray, c.perArray);
        EXPECT_EQ(logic.packetSize, c.size);
    }
}

// Numbers go modulo their places: three digits for the ASCII types, one byte for the binary one,
// also past 2^31 (the packet field goes to 4294967295).
TEST(ArrayPatternTest, StampsNumbersModuloTheirPlaces) {
    ArrayTestBuffer b;
    std::mt19937 random(1);
    b.fillPattern(AsciiPattern);
    EXPECT_EQ(b.stamp(AsciiPattern, 3, 998, random), 3 * 58);
    EXPECT_EQ(text(b, 0, 3) + text(b, 58, 3) + text(b, 116, 3), "998999000");
    b.stamp(AsciiPattern, 1, 4294967295LL, random);
    EXPECT_EQ(text(b, 0, 3), "295");
    b.stamp(AsciiPattern, 1, 2147483648LL, random);
    EXPECT_EQ(text(b, 0, 3), "648");
    b.fillPattern(BinaryPattern);
    b.stamp(BinaryPattern, 2, 255, random);
    EXPECT_EQ(b.cells[0], 255);
    EXPECT_EQ(b.cells[16], 0);
    EXPECT_EQ(b.cells[17], 0x11);
    EXPECT_EQ(b.stamp(RandomBinaryData, 256, 0, random), 4096);
    for (int16_t c : b.cells) ASSERT_TRUE(c >= 1 && c <= 255);
}

TEST(ArrayLogicTest, LimitIsCheckedBeforeEachArray) {
    FakeArrayHost host;
    TstArrayLogic logic(host);
    logic.selectDataType(AsciiPattern, 70);
    logic.start(100, 0);
    EXPECT_TRUE(host.runningShown);
    logic.txComplete();
    logic.txComplete();
    EXPECT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(logic.packetsSent, 140);
    EXPECT_EQ(host.shown, 140);
    EXPECT_FALSE(logic.running());
    EXPECT_FALSE(host.runningShown);
    // The second array continued the numbering.
    EXPECT_EQ(static_cast<char>(host.sent[1][0]), '0');
    EXPECT_EQ(static_cast<char>(host.sent[1][1]), '7');
    EXPECT_EQ(static_cast<char>(host.sent[1][2]), '0');
}

// A limit above 2^31 is kept as given, not cut to a signed 32-bit count.
TEST(ArrayLogicTest, LimitsBeyondTwoToTheThirtyOneAreKept) {
    FakeArrayHost host;
    TstArrayLogic logic(host);
    logic.start(3000000000LL, 0);
    EXPECT_EQ(logic.packetsToSend, 3000000000LL);
    logic.packetsSent = 2999999998LL;
    logic.txComplete();
    EXPECT_EQ(logic.packetsSent, 2999999999LL);
    logic.txComplete();
    EXPECT_EQ(logic.packetsSent, 3000000000LL);
    EXPECT_EQ(number(host.sent.back()), "999");  // packet 2999999999, the last of the limit
    EXPECT_TRUE(logic.running());
    logic.txComplete();
    EXPECT_FALSE(logic.running());
    EXPECT_EQ(host.sent.size(), 3u);
}

TEST(ArrayLogicTest, DelayAndCompletionBothReleaseTheNextArray) {
    FakeArrayHost host;
    TstArrayLogic logic(host);
    logic.start(0, 4);
    EXPECT_EQ(host.delayTimer, 1000);
    logic.txComplete();
    EXPECT_EQ(host.sent.size(), 1u);
    logic.delayTick();
    EXPECT_EQ(host.sent.size(), 2u);
    logic.delayTick();
    EXPECT_EQ(host.sent.size(), 2u);
    logic.txComplete();
    EXPECT_EQ(host.sent.size(), 3u);
    logic.stop();
    EXPECT_EQ(host.delayTimer, 0);
    logic.txComplete();
    EXPECT_EQ(host.sent.size(), 3u);
}

TEST(ArrayLogicTest, HeldAwayFromTheFrontOrPausedUntilTheHoldTimerFindsItFree) {
    FakeArrayHost host;
    TstArrayLogic logic(host);
    logic.start(0, 0);
    host.pause = true;
    logic.txComplete();
    EXPECT_TRUE(host.holdTimer);
    EXPECT_EQ(host.sent.size(), 1u);
    host.pause = false;
    host.active = false;
    logic.holdTick();
    EXPECT_EQ(host.sent.size(), 1u);
    host.active = true;
    logic.holdTick();
    EXPECT_EQ(host.sent.size(), 2u);
    EXPECT_FALSE(host.holdTimer);
}

// A port that reports a completion while it takes the array (a release still settling) must not
// start the next array from inside this one.
TEST(ArrayLogicTest, CompletionDuringTheSendDoesNotRecurse) {
    FakeArrayHost host;
    TstArrayLogic logic(host);
    host.duringSend = [&] { logic.txComplete(); };
    logic.start(0, 0);
    EXPECT_EQ(host.sent.size(), 1u);
    logic.txComplete();
    EXPECT_EQ(host.sent.size(), 2u);

    // With a delay, that early completion does not count for the array just handed over: the delay
    // tick alone releases nothing.
    logic.stop();
    host.sent.clear();
    logic.start(0, 4);
    logic.delayTick();
    EXPECT_EQ(host.sent.size(), 1u);
}

// An array counts as it is handed to the port. A driver that reports no output queue (a
// pseudo-terminal) reports each array complete at once: the next array still goes only once the
// line has had the time of the one before, and Stop leaves no more than the array on the line to go
// out.
TEST(ArrayLogicTest, ArraysCountAsHandedOverAndGoAtTheLineRate) {
    ManualClock clock;
    FakeArrayHost host;
    host.rate = 960;  // 9600 baud, ten bits a character
    TstArrayLogic logic(host);
    logic.selectDataType(AsciiPattern, 70);  // 4060 bytes: 4.229 s on the line
    logic.start(0, 0);
    ASSERT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(logic.packetsSent, 70);
    EXPECT_EQ(host.shown, 70);
    EXPECT_EQ(logic.packetsOnLine(), 70);

    clock.now += 0.05;
    logic.txComplete();
    EXPECT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.lineTimer, 4180);  // the rest of 4229.2 ms, rounded up
    clock.now += 4.0;
    logic.lineTick();  // early: waits for the rest
    EXPECT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.lineTimer, 180);
    EXPECT_EQ(host.shown, 70);
    clock.now += 0.18;
    logic.lineTick();
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(number(host.sent[1]), "070");
    EXPECT_EQ(logic.packetsSent, 140);
    EXPECT_EQ(host.shown, 140);

    // A port whose completion comes after the line time (a real output queue) waits no longer.
    clock.now += 4.3;
    logic.txComplete();
    EXPECT_EQ(host.sent.size(), 3u);
    EXPECT_EQ(logic.packetsSent, 210);
    EXPECT_EQ(host.lineTimer, 0);

    // Stop: nothing more is handed over, and the count stays at what was.
    clock.now += 1.0;
    logic.stop();
    logic.txComplete();
    logic.holdTick();
    logic.delayTick();
    clock.now += 3.3;
    logic.lineTick();
    EXPECT_EQ(host.sent.size(), 3u);
    EXPECT_EQ(logic.packetsSent, 210);
    EXPECT_EQ(host.shown, 210);
}

// A new run started while the last array of the one before is still on the line: the new run
// counts from 0, and its first array waits for the line.
TEST(ArrayLogicTest, StartWaitsForTheLineTheRunBeforeLeftBusy) {
    ManualClock clock;
    FakeArrayHost host;
    host.rate = 960;
    TstArrayLogic logic(host);
    logic.selectDataType(BinaryPattern, 60);  // 960 bytes: one second
    logic.start(0, 0);
    clock.now += 0.5;
    logic.stop();
    logic.start(0, 0);
    EXPECT_EQ(host.sent.size(), 1u);
    EXPECT_EQ(host.lineTimer, 500);
    EXPECT_EQ(host.shown, 0);
    logic.txComplete();  // the earlier array's
    EXPECT_EQ(host.sent.size(), 1u);
    clock.now += 0.5;
    logic.lineTick();
    ASSERT_EQ(host.sent.size(), 2u);
    EXPECT_EQ(host.sent[1][0], 0);  // numbered from 0 again
    EXPECT_EQ(logic.packetsSent, 60);
}

}  // namespace tgx
