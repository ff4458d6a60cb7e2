// The calibration windows' main roads through the termios layer, on a real pseudo-terminal pair with
// the simulated modem on its master side: the power table's five points, the RSSI table's six, the
// receive gain brought to its goal and the temperature grid captured, each saved at the end.
#include <memory>

#include "calibration_fixture.h"
#include "deck/caltables.h"
#include "platform/clock.h"
#include "ptylink.h"

namespace tgx::test {

// Runs each calibration logic against the simulated modem over a real pseudo-terminal. A request
// goes from the logic through the primary port and the termios layer to the modem on the master
// side; the answer comes back the same way and the forwarder hands it to the logic's onMessage.
// The tests play the user and the timer: buttonOk and onPoll start a step, and runPty must bring
// the line to rest before the next. The port and both parameter records are global, so SetUp fills
// them and TearDown clears them.
class CalibrationPtyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitRadioTables();
        portPrimary().InitCommCtrl(&fake, 0, 1, nullptr);
        // The skip returns from SetUp, but TearDown still runs, with the port on the fake and the
        // forwarder not yet registered.
        if (!modem.openPty()) GTEST_SKIP() << "no pseudo-terminal available";
        modem.prefer("testmode");
        testParms = TransceiverParms{};
        currentParms = SimModem::DefaultRecord();
        // Named before the port is given the termios layer, so that opening the port finds the
        // modem's end of the pair.
        termios.setDeviceOverride(modem.ptySlaveName());
        portPrimary().InitCommCtrl(&termios, 0, 1, nullptr);
        portPrimary().RegisterForDmpData(&forwarder, false);
        portPrimary().OverrideDmpSettings();
        ASSERT_TRUE(portPrimary().GetCommPortOpen()) << termios.lastError();
    }
    void TearDown() override {
        // The forwarder's function holds a reference to a logic that lived in the test body and is
        // gone by now, so it is cleared before anything else can deliver a message.
        forwarder.to = nullptr;
        portPrimary().DeRegisterForAll(&forwarder);
        // The port outlives the fixture, while the serial layers it points to are members; it has
        // to let go of them before they are destroyed.
        ReleaseCommPorts();
        // Done here and not in the test that sets the date, because a failed ASSERT leaves the
        // test body early.
        platform::SetTodaySource(nullptr);
        testParms = TransceiverParms{};
        currentParms = RadioParms{};
    }

    // The logic's time-out is handed over only while the line is at rest (every byte taken at the
    // other end, nothing on its way). The number of time-outs taken.
    template <typename Logic, typename Host>
    int runPty(Logic& logic, Host& host) {
        // The limit ends the wait even if an answer never comes, and the check below then reports
        // the request still in flight. A result of 0 means the answers arrived without the logic's
        // time-out being needed.
        const int timeouts = RunUntilQuiet({.running = [&] { return logic.protocol.requestInFlight(); },
                                            .atRest = [this] { return LineAtRest(portPrimary(), modem); },
                                            .waiting = [&] { return host.timerRunning; },
                                            .timeout = [&] { logic.onTimeout(); },
                                            .limitMs = kEventLimitMs});
        EXPECT_FALSE(logic.protocol.requestInFlight()) << "the modem never finished answering";
        return timeouts;
    }
    // Opens the window's test session: the first retune sent and acknowledged.
    template <typename Logic, typename Host>
    void start(Logic& logic, Host& host) {
        // Set before load, so that no answer to the opening commands is missed. The logic is held
        // by reference and must outlive every runPty call.
        forwarder.to = [&logic](const DmpMessage& m) { logic.onMessage(m); };
        logic.load();
        logic.activate();
        logic.updateParms(true);
        EXPECT_EQ(runPty(logic, host), 0);
        // The window opens on a modem already in test mode: its session starts with the retune.
        EXPECT_FALSE(testMode().testHeader.empty());
        EXPECT_FALSE(testMode().testSynth.empty());
        // Every byte crossed the pseudo-terminal; the fake the port started on saw none.
        EXPECT_GT(modem.bytesIn, 0u);
        EXPECT_TRUE(fake.writes.empty());
    }
    std::vector<std::string> commandWords() const {
        std::vector<std::string> out;
        for (const auto& c : modem.commands) {
            out.push_back(CommandWord(c));
        }
        return out;
    }
    size_t count(const std::string& prefix) const {
        size_t n = 0;
        // A match counts only at position 0, and TXON does not match TXOFF, as they differ in the
        // fourth letter.
        for (const auto& c : modem.commands) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    std::string boxTexts() const { return BoxTexts(boxes); }
    TestModeCommands& testMode() { return *modem.group<TestModeCommands>(); }

    ScriptedMessageBoxes boxes;
    platform::FakeSerialPort fake;
    platform::TermiosSerialPort termios;
    SimModem modem;
    PortForwarder forwarder;
};

TEST_F(CalibrationPtyTest, PowerTableFivePointsMeasuredAndSaved) {
    testParms.powerCalPoints.powerW = {0.5f, 1.0f, 2.0f, 3.5f, 5.0f};
    FakeProgPwrHost host;
    ProgPwrLogic logic{host, portPrimary()};
    start(logic, host);
    ASSERT_FALSE(modem.commands.empty()) << boxTexts();
    EXPECT_EQ(commandWords().front(), "TXOFF");
    EXPECT_EQ(host.level, kHitOkToStartTx);
    // Queued before the loop, because the save question comes up inside it, during the last
    // point's polls.
    boxes.queueAnswer(MsgResult::Yes);
    // The second and third readings do not rise, which the table must not keep: 0x40 again becomes
    // 0x41, and 0x30 becomes 0x42, one above its neighbour. 0x90 and 0xA0 already rise and stay as
    // read.
    for (int raw : {0x40, 0x40, 0x30, 0x90, 0xA0}) {
        // Each point takes two presses: this one keys the transmitter, the next starts collecting.
        logic.buttonOk();
        EXPECT_EQ(runPty(logic, host), 0);
        EXPECT_TRUE(testMode().keyed);
        logic.buttonOk();
        // Set before the first poll, so all four readings of the point are alike and their result
        // is the value itself.
        testMode().rawForward = raw;
        for (int i = 0; i < 4; ++i) {
            logic.onPoll();
            EXPECT_EQ(runPty(logic, host), 0);
        }
        // The fourth reading ends the point and unkeys the transmitter without another press.
        EXPECT_FALSE(testMode().keyed) << raw;
    }
    EXPECT_EQ(count("TXON"), 5u);
    EXPECT_EQ(count("TXOFF"), 6u);  // the first retune, then one after each point
    EXPECT_EQ(boxTexts(), std::string(kSavePowerTableQuestion) + "|");
    EXPECT_EQ(testParms.powerCalPoints.powerAd, (std::array<int16_t, 5>{0x40, 0x41, 0x42, 0x90, 0xA0}));
    ASSERT_EQ(host.programs, 1);
    EXPECT_EQ(host.programmed.RadioInfo.powerCal, 200);
    // Shows only that the table was filled; its entries are not compared one by one.
    EXPECT_NE(host.programmed.TableParms.PwrTable, (std::array<int16_t, 256>{}));
    EXPECT_TRUE(host.closed);
}

TEST_F(CalibrationPtyTest, RssiTableSixPointsMeasuredAndSaved) {
    testParms.rssiCalPoints.rssiLevel = {20, 40, 60, 80, 100, 120};
    FakeProgRssiHost host;
    ProgRssiLogic logic{host, portPrimary()};
    start(logic, host);
    ASSERT_FALSE(modem.commands.empty()) << boxTexts();
    EXPECT_EQ(commandWords().front(), "TJDECK00SET 00:");
    EXPECT_EQ(host.level, "-110 dBm");
    logic.onPoll();  // before OK: shown, not collected
    EXPECT_EQ(runPty(logic, host), 0);
    EXPECT_EQ(host.temp, 0x55);
    EXPECT_EQ(host.rssi, 0x5A);
    boxes.queueAnswer(MsgResult::Yes);
    // Turns down the second question, about the temperature table; the record is still programmed
    // once.
    boxes.queueAnswer(MsgResult::No);
    // Again two readings that fail to rise: 50, 50, 40 are stored as 50, 51, 52, while 90, 100 and
    // 110 stay.
    for (int raw : {50, 50, 40, 90, 100, 110}) {
        logic.buttonOk();
        testMode().rawRssi = raw;
        // Stops early if collecting ends, so the loop alone would accept fewer readings. The
        // counts below settle it: one poll before OK and four for each of six points make 25.
        for (int i = 0; i < 4 && logic.readings.collecting(); ++i) {
            logic.onPoll();
            EXPECT_EQ(runPty(logic, host), 0);
        }
    }
    EXPECT_EQ(count("GETRawRSSI"), 1u + 6u * 4u);
    EXPECT_EQ(count("GETRawTEMP"), 1u + 6u * 4u);
    EXPECT_EQ(boxTexts(), std::string(kSaveRssiTableQuestion) + "|" + kSaveRssiTempTableQuestion + "|");
    EXPECT_EQ(testParms.rssiCalPoints.rssiAd, (std::array<int16_t, 6>{50, 51, 52, 90, 100, 110}));
    ASSERT_EQ(host.programs, 1);
    EXPECT_EQ(host.programmed.RadioInfo.rssiCal, 0);
    EXPECT_NE(host.programmed.TableParms.RssiTable[100], 0);
    EXPECT_TRUE(host.closed);
}

TEST_F(CalibrationPtyTest, ReceiveGainBroughtToTheGoalAndSaved) {
    testParms.rxGainVpp = 2.0f;
    // Every channel starts from the same gain, so the 132 expected in each at the end can only
    // come from the save.
    for (auto& ch : currentParms.RadioInfo.channels) ch.rxGainAdjust = 100;
    FakeRxGainHost host;
    RxGainLogic logic{host, portPrimary()};
    start(logic, host);
    ASSERT_FALSE(modem.commands.empty()) << boxTexts();
    EXPECT_EQ(commandWords().front(), "TJDECK00SET 00:");
    EXPECT_EQ(logic.gainAdj, 100);
    // One round of four readings at a steady voltage, after which the logic either corrects the
    // gain or finds the goal met.
    auto poll = [&](float volts) {
        testMode().peakVolts = volts;
        for (int i = 0; i < 4; ++i) {
            logic.onPoll();
            EXPECT_EQ(runPty(logic, host), 0);
        }
    };
    // Pressed once for both rounds: after the correction the logic goes on collecting by itself.
    logic.buttonOk();
    poll(1.5f);
    EXPECT_EQ(logic.gainAdj, 132);  // 64 x 0.5 up
    EXPECT_FLOAT_EQ(host.peak, 1.5f);
    EXPECT_EQ(commandWords().back(), "TJDECK00SET 01:");  // the new gain went out with a retune
    boxes.queueAnswer(MsgResult::Ok);
    // The peak now equals the goal in rxGainVpp, so the gain stays at 132 and the round ends with
    // the save question, whose answer must already be queued.
    poll(2.0f);
    EXPECT_EQ(boxTexts(), std::string(kSaveRxGainQuestion) + "|");
    ASSERT_EQ(host.programs, 1);
    for (const auto& ch : host.programmed.RadioInfo.channels) EXPECT_EQ(ch.rxGainAdjust, 132);
    EXPECT_TRUE(host.closed);
}

TEST_F(CalibrationPtyTest, TemperatureGridCapturedBuiltAndProgrammed) {
    // A fixed day makes the table id, which is taken from the date, predictable.
    platform::SetTodaySource([] { return platform::Date{2026, 12, 14}; });
    TempCompData& tc = testParms.tempComp;
    tc.rssiLevel = {60, 20, 40, 30, 50, 10};
    tc.tempC = {25, -30, 60, 0, 40, -10};
    FakeTempCompHost host;
    TempCompLogic logic{host, portPrimary()};
    start(logic, host);
    ASSERT_FALSE(modem.commands.empty()) << boxTexts();
    EXPECT_EQ(commandWords().front(), "TJDECK00SET 00:");
    logic.onPoll();  // before OK: shown, not collected
    EXPECT_EQ(runPty(logic, host), 0);
    EXPECT_EQ(host.temperature, "25 C");
    EXPECT_EQ(host.rssi, 0x5A);
    boxes.queueAnswer(MsgResult::Yes);
    boxes.queueAnswer(MsgResult::Yes);
    // Six levels at six temperatures make 36 points. The raw reading climbs from 100 to 135, one
    // step a point, while the simulated temperature is left alone throughout.
    for (int k = 0; k < 36; ++k) {
        logic.buttonOk();
        testMode().rawRssi = 100 + k;
        for (int i = 0; i < 4 && logic.readings.collecting(); ++i) {
            logic.onPoll();
            EXPECT_EQ(runPty(logic, host), 0);
        }
        if (k == 0) {
            // Four readings of 100 give 100, checked as soon as the first point is complete.
            EXPECT_EQ(logic.grid.data.adPoints[0][0], 100);
        }
    }
    EXPECT_EQ(count("GETRawRSSI"), 1u + 36u * 4u);
    EXPECT_EQ(boxTexts(), std::string(kBuildFromPointsQuestion) + "|" + kProgramTempCompQuestion + "|");
    EXPECT_EQ(testParms.tempComp.tableId, platform::DaysSince2000({2026, 12, 14}));
    ASSERT_EQ(host.programs, 1);
    // The record sent must carry the very table that was built into testParms.
    EXPECT_EQ(host.programmed.TableParms.RssiTempTable, testParms.tempComp.rssiTempTable);
    EXPECT_TRUE(host.closed);
}

}  // namespace tgx::test
