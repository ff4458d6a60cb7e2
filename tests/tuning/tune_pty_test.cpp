// The tuning run's main road through the termios layer, on a real pseudo-terminal pair with the
// simulated modem on its master side: the parameters read, the test-mode pairs, the DAC values
// window, test mode and the first deck reload, the frequency warp trimmed, the power table's five
// points, the front end at its three points, the RSSI table's six points, the results programmed,
// the verification tests on the programmed modem and the closing reset.
#include <functional>

#include "ptylink.h"
#include "tune_fixture.h"

namespace tgx::test {

namespace {

// The fake window, which also notes what the modem had been told when a question came up.
struct PtyTuneHost : FakeTuneHost {
    std::function<void()> onQuestion;
    bool askYesNo(const std::string& q) override {
        if (onQuestion) onQuestion();
        return FakeTuneHost::askYesNo(q);
    }
};

}  // namespace

class TunePtyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitRadioTables();
        portPrimary().InitCommCtrl(&fake, 0, 1, nullptr);
        if (!modem.openPty()) GTEST_SKIP() << "no pseudo-terminal available";
        modem.prefer("testmode");
        engineeringFlag = productionFlag = false;
        testParms = TransceiverParms{};
        workingParms = SimModem::DefaultRecord();
        termios.setDeviceOverride(modem.ptySlaveName());
        portPrimary().InitCommCtrl(&termios, 0, 1, nullptr);
        portPrimary().RegisterForDmpData(&forwarder, false);
        portPrimary().OverrideDmpSettings();
        ASSERT_TRUE(portPrimary().GetCommPortOpen()) << termios.lastError();
        host.logic = &logic;
        forwarder.to = [this](const DmpMessage& m) { logic.onMessage(m); };
        logic.load();
    }
    void TearDown() override {
        forwarder.to = nullptr;
        portPrimary().DeRegisterForAll(&forwarder);
        ReleaseCommPorts();
        engineeringFlag = productionFlag = false;
        currentParms = workingParms = RadioParms{};
        testParms = TransceiverParms{};
        dacDefaults = DacDefaults{};
    }

    // Until nothing is awaited; the logic's time-out is handed over only while the line is at rest
    // (every byte taken at the other end, nothing on its way). The number of time-outs taken.
    int settle() {
        const auto busy = [this] {
            return logic.protocol.requestInFlight() || logic.protocol.resetInProgress();
        };
        const int timeouts = RunUntilQuiet({.running = busy,
                                            .atRest = [this] { return LineAtRest(portPrimary(), modem); },
                                            .waiting = [this] { return host.timerRunning; },
                                            .timeout = [this] { logic.onTimeout(); }});
        EXPECT_FALSE(busy()) << "the modem never finished answering; last: "
                             << (modem.commands.empty() ? "" : modem.commands.back());
        return timeouts;
    }
    void okAndSettle() {
        logic.ok();
        EXPECT_EQ(settle(), 0) << "OK at step " << StepNumber(logic.tuneStep);
    }
    void pageUpAndSettle() {
        ASSERT_TRUE(logic.keyDown(TuneLogic::Key::PageUp, false, false))
            << "step " << StepNumber(logic.tuneStep);
        EXPECT_EQ(settle(), 0);
    }
    // A calibration point: OK, then four polls answered with these raw values; the operator sees a
    // dot for the OK and one per reading until the fourth moves the run on.
    void samplePoint(const std::array<int, 4>& raw, bool power) {
        okAndSettle();
        EXPECT_EQ(host.description, ".");
        for (size_t i = 0; i < raw.size(); ++i) {
            (power ? testMode().rawForward : testMode().rawRssi) = raw[i];
            logic.onPoll();
            ASSERT_TRUE(logic.protocol.requestInFlight())
                << "no reading asked for at step " << StepNumber(logic.tuneStep);
            EXPECT_EQ(settle(), 0);
            if (i + 1 < raw.size()) {
                EXPECT_EQ(host.description, std::string(i + 2, '.'));
            }
        }
    }
    // One polled reading on a step that only shows it.
    void pollOnce() {
        logic.onPoll();
        ASSERT_TRUE(logic.protocol.requestInFlight())
            << "no reading asked for at step " << StepNumber(logic.tuneStep);
        EXPECT_EQ(settle(), 0);
    }
    bool keyedWith(const std::string& mode) { return testMode().keyed && testMode().txMode == mode; }
    size_t count(const std::string& prefix) const {
        size_t n = 0;
        for (const auto& c : modem.commands) n += c.rfind(prefix, 0) == 0 ? 1 : 0;
        return n;
    }
    std::vector<std::string> commandsSince(size_t from) const {
        std::vector<std::string> out;
        for (size_t i = from; i < modem.commands.size(); ++i) {
            const std::string& c = modem.commands[i];
            out.push_back(CommandWord(c));
        }
        return out;
    }
    std::string boxTexts() const { return BoxTexts(boxes); }
    TestModeCommands& testMode() { return *modem.group<TestModeCommands>(); }

    ScriptedMessageBoxes boxes;
    platform::FakeSerialPort fake;
    platform::TermiosSerialPort termios;
    SimModem modem;
    PortForwarder forwarder;
    PtyTuneHost host;
    TuneLogic logic{host, portPrimary()};
};

TEST_F(TunePtyTest, TheMainRoadTunesProgramsVerifiesAndResetsTheModem) {
    for (int test : {0, 3, 4, 5, 6, 7, 8, 10, 11, 12}) host.selected[static_cast<size_t>(test)] = false;

    // Start: the current parameters are fetched, then the test-mode pairs go out without "ONTP".
    logic.start();
    ASSERT_EQ(StepNumber(logic.tuneStep), 1);
    EXPECT_EQ(host.fetches, 1);
    currentParms = SimModem::DefaultRecord();
    const size_t pairCount = TestModePairs(currentParms).size();
    ASSERT_GT(pairCount, 0u);
    logic.updateParms(true);
    EXPECT_EQ(settle(), 0);
    EXPECT_EQ(testMode().pairs.size(), pairCount);
    EXPECT_FALSE(testMode().testMode) << "no test mode before the DAC values window closes";
    EXPECT_EQ(host.dacShown, 1);
    ASSERT_EQ(StepNumber(logic.tuneStep), 2);
    EXPECT_EQ(count("DEV00SET"), modem.commands.size()) << "only the pairs were sent";

    // The DAC values window closed: the pairs again, "ONTP", then the deck reload.
    size_t mark = modem.commands.size();
    logic.activate();
    EXPECT_EQ(settle(), 0);
    EXPECT_EQ(testMode().pairs.size(), 2 * pairCount);
    EXPECT_TRUE(testMode().testMode);
    ASSERT_GE(modem.commands.size(), mark + pairCount);
    EXPECT_EQ(commandsSince(mark + pairCount),
              (std::vector<std::string>{"ONTP", "TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:"}));
    EXPECT_FALSE(testMode().testHeader.empty());
    EXPECT_FALSE(testMode().testSynth.empty());
    EXPECT_FALSE(testMode().keyed);
    EXPECT_TRUE(host.buttonsEnabled);
    // Every byte crossed the pseudo-terminal; the fake the port started on saw none.
    EXPECT_TRUE(fake.writes.empty());

    // Frequency warp: keyed at its step, trimmed by a Page Up sent as a deck block and its adjust.
    okAndSettle();
    ASSERT_EQ(StepNumber(logic.tuneStep), 5);
    okAndSettle();
    ASSERT_EQ(StepNumber(logic.tuneStep), 6);
    EXPECT_TRUE(keyedWith("5")) << testMode().txMode;
    const int16_t warp = logic.tuneRecord().FreqWarpAdj;
    mark = modem.commands.size();
    ASSERT_NO_FATAL_FAILURE(pageUpAndSettle());
    EXPECT_EQ(logic.tuneRecord().FreqWarpAdj, warp + 1);
    EXPECT_EQ(host.adjustValue, std::to_string(warp + 1));
    EXPECT_EQ(commandsSince(mark), (std::vector<std::string>{"DECK00SET 01:", "ADJTXFREQ"}));
    EXPECT_EQ(testMode().adjusts, std::vector<std::string>{"ADJTXFREQ"});
    EXPECT_NE(testMode().synth, testMode().testSynth) << "the block carries the trimmed warp";
    EXPECT_TRUE(keyedWith("5")) << "trimming keeps the transmitter on";
    okAndSettle();
    EXPECT_TRUE(logic.testDone[1]);
    ASSERT_EQ(StepNumber(logic.tuneStep), 7);
    EXPECT_EQ(testMode().testSynth, testMode().synth) << "the next reload keeps the trimmed warp";

    // Power calibration: five points at rising DACs, each from four raw readings while keyed. The
    // second averages below the first and is raised above it; halves go to the even number.
    okAndSettle();
    ASSERT_EQ(StepNumber(logic.tuneStep), 8);
    const std::array<std::array<int, 4>, 5> powerRaw = {{
        {30, 30, 31, 31},
        {25, 25, 25, 25},
        {50, 52, 50, 52},
        {80, 80, 80, 80},
        {120, 121, 122, 123},
    }};
    for (size_t k = 0; k < powerRaw.size(); ++k) {
        EXPECT_EQ(logic.tuneRecord().PwrAdj[1], k == 0 ? 32 : tunePowerLevels[k]) << "point " << k;
        EXPECT_TRUE(keyedWith("5")) << "point " << k;
        ASSERT_NO_FATAL_FAILURE(samplePoint(powerRaw[k], true));
    }
    EXPECT_EQ(logic.powerPoints.powerAd, (std::array<int16_t, 5>{30, 31, 51, 80, 122}));
    EXPECT_TRUE(logic.testDone[2]);
    // Each keying is followed by a raw power reading of its own.
    EXPECT_EQ(count("TXON"), 6u);
    EXPECT_EQ(count("GETRawFWPOWER"), 6u + 20u);

    // The receiver tests: their hook-up unkeys, the front end runs Low, Mid and High with a trim.
    ASSERT_EQ(StepNumber(logic.tuneStep), 19);
    EXPECT_FALSE(testMode().keyed);
    okAndSettle();
    ASSERT_EQ(StepNumber(logic.tuneStep), 21);
    EXPECT_EQ(logic.tuneTestIndex, 9);
    EXPECT_EQ(logic.tunePointIndex, 0);
    const int16_t frontLow = logic.tuneRecord().FrontAdj[0];
    ASSERT_NO_FATAL_FAILURE(pageUpAndSettle());
    EXPECT_EQ(logic.tuneRecord().FrontAdj[0], WrapByteSetting(frontLow + 1));
    EXPECT_EQ(testMode().adjusts, (std::vector<std::string>{"ADJTXFREQ", "ADJUSTFRONT"}));
    okAndSettle();
    EXPECT_EQ(logic.tunePointIndex, 1);
    okAndSettle();
    EXPECT_EQ(logic.tunePointIndex, 2);
    EXPECT_FALSE(testMode().keyed);
    okAndSettle();
    EXPECT_TRUE(logic.testDone[9]);

    // RSSI calibration: six points from four raw readings each; the last ends the tuning tests,
    // "TXOFF" goes out and only then is the save question asked.
    ASSERT_EQ(StepNumber(logic.tuneStep), 25);
    std::string lastBeforeQuestion;
    host.onQuestion = [this, &lastBeforeQuestion] {
        lastBeforeQuestion = modem.commands.empty() ? "" : modem.commands.back();
    };
    const std::array<std::array<int, 4>, 6> rssiRaw = {{
        {35, 35, 36, 36},
        {30, 30, 30, 30},
        {70, 70, 70, 70},
        {90, 91, 92, 93},
        {110, 110, 110, 110},
        {140, 140, 140, 140},
    }};
    for (size_t k = 0; k < rssiRaw.size(); ++k) {
        EXPECT_EQ(host.programs, 0) << "point " << k;
        ASSERT_NO_FATAL_FAILURE(samplePoint(rssiRaw[k], false));
    }
    EXPECT_EQ(logic.rssiPoints.rssiAd, (std::array<int16_t, 6>{36, 37, 70, 92, 110, 140}));
    EXPECT_TRUE(logic.testDone[13]);
    EXPECT_EQ(count("GETRawRSSI"), 24u);
    ASSERT_EQ(host.questions, std::vector<std::string>{kTuningCompleteQuestion});
    EXPECT_EQ(lastBeforeQuestion, "TXOFF");
    EXPECT_FALSE(testMode().keyed);
    EXPECT_EQ(StepNumber(logic.tuneStep), 26);

    // The programmed record: both tables from the measured points, the trimmed warp in every channel.
    ASSERT_EQ(host.programs, 1);
    EXPECT_EQ(host.programMode, ParmsRdWrMode::WriteCurrentProduction);
    const RadioParms& programmed = host.programmed;
    EXPECT_EQ(programmed.RadioInfo.powerCal, 200);
    EXPECT_EQ(programmed.RadioInfo.rssiCal, 0);
    EXPECT_NE(programmed.TableParms.PwrTable, (std::array<int16_t, 256>{}));
    EXPECT_NE(programmed.TableParms.RssiTable, (std::array<int16_t, 256>{}));
    for (size_t ch = 0; ch < programmed.RadioInfo.channels.size(); ++ch)
        EXPECT_EQ(programmed.RadioInfo.channels[ch].frequencyWarp, warp + 1) << "channel " << ch + 1;
    for (int test : {1, 2, 9, 13}) EXPECT_TRUE(logic.testDone[static_cast<size_t>(test)]) << test;
    EXPECT_FALSE(logic.testDone[0]) << "an unselected test is not marked done";

    // Programmed: the verification tests enter test mode again on the programmed modem.
    const size_t pairsBefore = testMode().pairs.size();
    testMode().testMode = false;
    mark = modem.commands.size();
    logic.programmingComplete(true);
    EXPECT_EQ(settle(), 0);
    EXPECT_EQ(testMode().pairs.size(), pairsBefore + pairCount);
    EXPECT_TRUE(testMode().testMode);
    EXPECT_EQ(commandsSince(mark).back(), "TJDECK00SET 01:");

    okAndSettle();
    ASSERT_EQ(StepNumber(logic.tuneStep), 27);
    for (int level : {0, 2, 4}) {
        EXPECT_EQ(logic.calPointIndex, level);
        testMode().rssiDbm = -100 + level;
        ASSERT_NO_FATAL_FAILURE(pollOnce());
        EXPECT_EQ(host.reading, std::to_string(-100 + level) + " dBm") << "level " << level;
        EXPECT_FALSE(testMode().keyed);
        okAndSettle();
    }
    EXPECT_TRUE(logic.testDone[14]);
    ASSERT_EQ(StepNumber(logic.tuneStep), 28);
    okAndSettle();
    ASSERT_EQ(StepNumber(logic.tuneStep), 29);
    for (int16_t point : {1, 2}) {
        EXPECT_EQ(logic.tunePointIndex, point) << "power verification runs Mid, then High";
        EXPECT_TRUE(testMode().keyed) << "point " << point;
        testMode().forwardWatts = 2.0f + static_cast<float>(point);
        ASSERT_NO_FATAL_FAILURE(pollOnce());
        EXPECT_EQ(host.reading, point == 1 ? "3.0 W" : "4.0 W");
        okAndSettle();
    }
    EXPECT_EQ(StepNumber(logic.tuneStep), 0);
    EXPECT_EQ(logic.tuneTestIndex, kNoTuneTest);
    EXPECT_TRUE(logic.testDone[15]);
    EXPECT_EQ(host.programs, 1) << "the verification saves nothing";
    EXPECT_EQ(host.packetShown, 0) << "outside production mode the run ends without a reset";
    EXPECT_EQ(modem.resets, 0);

    // Closing resets the modem out of test mode; the window closes once the reset is answered.
    logic.close();
    EXPECT_EQ(settle(), 0);
    EXPECT_EQ(modem.resets, 1);
    EXPECT_FALSE(testMode().testMode);
    EXPECT_FALSE(testMode().keyed);
    EXPECT_TRUE(host.closed);
    EXPECT_TRUE(boxes.shown().empty()) << boxTexts();
}

}  // namespace tgx::test
