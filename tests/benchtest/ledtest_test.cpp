// The LED byte table, the sweeps and the LED command's reply and time-outs against the simulated
// modem.
#include "bench_fixture.h"
#include "benchtest/ledtest_logic.h"

namespace tgx::test {

TEST(LedByteTest, ColoursAndBytes) {
    struct Case {
        LedColours colours;
        uint8_t byte;
    };
    const Case cases[] = {
        {{LedOff, LedOff, LedOff, LedOff}, 0xFC},      {{LedYellow, LedYellow, LedYellow, LedYellow}, 0x03},
        {{LedRed, LedRed, LedRed, LedRed}, 0x55},      {{LedGreen, LedGreen, LedGreen, LedGreen}, 0xAA},
        {{LedOff, LedOff, LedOff, LedYellow}, 0xFF},   {{LedOff, LedOff, LedOff, LedGreen}, 0xFE},
        {{LedOff, LedOff, LedOff, LedRed}, 0xFD},      {{LedGreen, LedOff, LedOff, LedOff}, 0xBC},
        {{LedYellow, LedRed, LedGreen, LedOff}, 0x18},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LedByte(c.colours), c.byte);
        EXPECT_EQ(LedColoursOfByte(c.byte), c.colours) << int(c.byte);
    }
    // Every byte reads back to itself through the colours.
    for (int b = 0; b < 256; ++b) EXPECT_EQ(LedByte(LedColoursOfByte(static_cast<uint8_t>(b))), b);
}

// Each sweep step lights the pairs the table names in its colour and leaves the others off.
TEST(LedByteTest, SweepsLightThePairsInTurn) {
    const std::array<std::array<bool, 4>, 8> lit{{{false, false, false, false},
                                                  {true, false, false, false},
                                                  {true, true, false, false},
                                                  {true, true, true, false},
                                                  {true, true, true, true},
                                                  {false, true, true, true},
                                                  {false, false, true, true},
                                                  {false, false, false, true}}};
    for (int colour : {LedYellow, LedRed, LedGreen})
        for (size_t step = 0; step < 8; ++step) {
            LedColours expected{};
            for (size_t pair = 0; pair < 4; ++pair) expected[pair] = lit[step][pair] ? colour : LedOff;
            EXPECT_EQ(LedColoursOfByte(LedSweepOf(colour)[step]), expected) << colour << " step " << step;
        }
    EXPECT_EQ(LedSweepOf(LedYellow)[4], 0x03);
    EXPECT_EQ(LedSweepOf(LedRed)[4], 0x55);
    EXPECT_EQ(LedSweepOf(LedGreen)[4], 0xAA);
}

struct FakeLedHost : FakeTimerHost<LedTestHost> {
    int shown = 0;
    void closeWindow() override {}
    void showColours() override { ++shown; }
    void stopSweep() override { ++sweepStops; }
    int sweepStops = 0;
};

class LedTest : public BenchTest {
  protected:
    void SetUp() override {
        BenchTest::SetUp();
        forwarder.to = [this](const DmpMessage& m) { logic.RxDmpData(m); };
    }
    FakeLedHost host;
    int cycleStep = 0;
    LedTestLogic logic{host, portPrimary(), cycleStep};
};

TEST_F(LedTest, IndicatorClicksStepThroughTheColoursOneReplyAtATime) {
    logic.colours = {LedOff, LedOff, LedOff, LedOff};
    logic.clickIndicator(3);
    logic.clickIndicator(3);  // the first is outstanding: nothing
    settle(modem);
    logic.clickIndicator(3);
    settle(modem);
    logic.clickIndicator(3);
    settle(modem);
    logic.clickIndicator(3);
    settle(modem);
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"LED FE", "LED FD", "LED FF", "LED FC"}));
    EXPECT_FALSE(logic.busy());
}

TEST_F(LedTest, AllPairsAtOnceAndTheSweepFollowsItsColour) {
    logic.setAll(LedOff);
    settle(modem);
    logic.setAll(LedYellow);
    settle(modem);
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"LED FC", "LED 03"}));

    // The sweep: steps 1 to 7 of yellow, then red from step 0.
    modem.commands.clear();
    logic.sweeping = true;
    for (int i = 0; i < 9; ++i) {
        logic.sweepTick();
        settle(modem);
    }
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"LED 3C", "LED 0C", "LED 00", "LED 03", "LED C3",
                                                        "LED F3", "LED FF", "LED FC", "LED 7C"}));
    EXPECT_EQ(logic.allColour, LedRed);
    // Choosing a colour while it sweeps sends nothing; the next step takes it.
    modem.commands.clear();
    logic.setAll(LedGreen);
    settle(modem);
    EXPECT_TRUE(modem.commands.empty());
    logic.sweepTick();
    settle(modem);
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"LED AC"}));
    EXPECT_EQ(cycleStep, 2);
}

// A step the modem never answers holds the sweep: its resends go out, then the step fails with its
// box, and once the box is answered the sweep goes on at its next tick, its clock still running.
TEST_F(LedTest, SweepWaitsForTheOutstandingReplyAndGoesOnAfterOneThatNeverComes) {
    modem.fault = SimModem::Fault::Silent;
    logic.sweeping = true;
    logic.sweepTick();
    logic.sweepTick();
    settle(modem);
    EXPECT_EQ(modem.commands.size(), 1u);
    EXPECT_EQ(cycleStep, 1);
    for (int i = 0; i < 3; ++i) {
        logic.onResponseTimeout();
        settle(modem);
    }
    EXPECT_EQ(modem.commands.size(), 4u);
    logic.onResponseTimeout();
    EXPECT_EQ(boxTexts(), "Unit not responding to LED Command!|");
    EXPECT_TRUE(logic.sweeping);
    EXPECT_EQ(host.sweepStops, 0);
    EXPECT_FALSE(logic.busy());
    modem.fault = SimModem::Fault::None;
    logic.sweepTick();
    settle(modem);
    EXPECT_EQ(modem.commands.back(), "LED 0C") << "step 2 of the yellow sweep";
    EXPECT_EQ(cycleStep, 2);
    EXPECT_FALSE(logic.busy());
}

// Four sends, the last carrying the options as they stand then, and the error box.
TEST_F(LedTest, UnansweredCommandIsResentWithTheCurrentOptionsThenFails) {
    modem.fault = SimModem::Fault::Silent;
    logic.colours = {LedOff, LedOff, LedOff, LedOff};
    logic.setPair(0, LedGreen);
    logic.setPair(1, LedGreen);  // shown, not sent by itself
    settle(modem);
    for (int i = 0; i < 3; ++i) {
        logic.onResponseTimeout();
        settle(modem);
    }
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"LED BC", "LED AC", "LED AC", "LED AC"}));
    EXPECT_EQ(host.testNumber, 3);
    EXPECT_TRUE(boxes.shown().empty());
    logic.onResponseTimeout();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Unit not responding to LED Command!");
    EXPECT_EQ(boxes.shown()[0].title, "Error");
    EXPECT_FALSE(logic.busy());
}

TEST_F(LedTest, OnlyATextReplyWithOkInItsOwnCaseAnswers) {
    modem.fault = SimModem::Fault::Silent;
    logic.setPair(0, LedRed);
    auto message = [](int opCode, const char* text) {
        DmpMessage m;
        m.opCode = opCode;
        m.data = text;
        return m;
    };
    logic.RxDmpData(message('s', "001:OK"));
    logic.RxDmpData(message('g', "001:Ok"));
    EXPECT_TRUE(logic.busy());
    logic.RxDmpData(message('t', "001:Ok"));
    EXPECT_FALSE(logic.busy());
}

}  // namespace tgx::test
