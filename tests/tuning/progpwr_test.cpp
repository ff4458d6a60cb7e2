// The power-table calibration on the simulated modem: the five points, the questions at the end and
// Clear, and the transmitter left off when the window goes.
#include "calibration_fixture.h"
#include "util/numtext.h"

namespace tgx::test {

namespace {
using PowerTable = std::array<int16_t, 256>;
}  // namespace

class ProgPwrTest : public SimModemTest {
  protected:
    void SetUp() override {
        SimModemTest::SetUp();
        forwarder.to = [this](const DmpMessage& m) { logic.onMessage(m); };
        testParms = TransceiverParms{};
        testParms.powerCalPoints.powerW = {0.5f, 1.0f, 2.0f, 3.5f, 5.0f};
        testParms.powerCalPoints.powerAd = {1, 2, 3, 4, 5};
        currentParms = SimModem::DefaultRecord();
        currentParms.VersionInfo.serialNumberFound = true;  // as its banner gives it
        logic.load();
        logic.activate();  // the first activation fetches the parameters
        logic.updateParms(true);
        runLogic();
    }
    void TearDown() override {
        decimalSeparator = ".";
        testParms = TransceiverParms{};
        currentParms = RadioParms{};
        SimModemTest::TearDown();
    }
    int runLogic() {
        return run([this] { return logic.protocol.requestInFlight(); }, [this] { return host.timerRunning; },
                   [this] { logic.onTimeout(); });
    }
    // OK (keys), OK (collect) and four readings of `raw`.
    void measure(int raw) {
        logic.buttonOk();
        runLogic();
        logic.buttonOk();
        testMode().rawForward = raw;
        for (int i = 0; i < 4; ++i) {
            logic.onPoll();
            runLogic();
        }
    }

  public:
    void leaveWindow() { logic.leave(); }
    void clearWithYes() {
        boxes.queueAnswer(MsgResult::Yes);
        logic.buttonClear();
    }

  protected:
    FakeProgPwrHost host;
    ProgPwrLogic logic{host, portPrimary()};
};

TEST_F(ProgPwrTest, FivePointsRiseAndAreSavedAndProgrammed) {
    ASSERT_FALSE(modem.commands.empty()) << boxTexts() << static_cast<int>(logic.protocol.state());
    EXPECT_EQ(commandWords().front(), "TXOFF");  // the first retune
    EXPECT_EQ(host.level, kHitOkToStartTx);
    const int raws[] = {0x40, 0x40, 0x30, 0x90, 0xA0};
    // Each point's power as the person reads numbers.
    decimalSeparator = ",";
    const char* const powers[] = {"0,5 W", "1,0 W", "2,0 W", "3,5 W", "5,0 W"};
    boxes.queueAnswer(MsgResult::Yes);
    for (size_t point = 0; point < std::size(raws); ++point) {
        const int raw = raws[point];
        logic.buttonOk();
        EXPECT_EQ(host.level, std::string("Adjust Power (Page Up/Dn) for ") + powers[point]);
        runLogic();
        EXPECT_TRUE(testMode().keyed);
        logic.buttonOk();
        EXPECT_FALSE(host.okEnabled);
        testMode().rawForward = raw;
        for (int i = 0; i < 4; ++i) {
            logic.onPoll();
            runLogic();
        }
        EXPECT_FALSE(testMode().keyed);
    }
    EXPECT_EQ(boxTexts(), std::string(kSavePowerTableQuestion) + "|");
    EXPECT_EQ(testParms.powerCalPoints.powerAd, (std::array<int16_t, 5>{0x40, 0x41, 0x42, 0x90, 0xA0}));
    EXPECT_EQ(host.programs, 1);
    EXPECT_EQ(host.programmed.RadioInfo.powerCal, 200);
    EXPECT_NE(host.programmed.TableParms.PwrTable, PowerTable{});
    EXPECT_TRUE(host.closed);
}

// The window keys the modem with "TXON 5" and measures with its own polled readings: the keying, and
// the reload of a Page key while keyed, are followed by nothing else.
TEST_F(ProgPwrTest, AKeyingIsFollowedByNothingButTheWindowsOwnReadings) {
    modem.commands.clear();
    logic.buttonOk();
    runLogic();
    ASSERT_TRUE(testMode().keyed);
    EXPECT_EQ(commandWords(), std::vector<std::string>{"TXON 5"});
    modem.commands.clear();
    logic.stepPowerDac(1);
    runLogic();
    EXPECT_EQ(commandWords(),
              (std::vector<std::string>{"TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:", "TXON 5"}));
    modem.commands.clear();
    logic.buttonOk();
    logic.onPoll();
    runLogic();
    EXPECT_EQ(commandWords(), std::vector<std::string>{"GETRawFWPOWER"});
}

// The keying ends under a point's readings (the modem restarted after two of them): what was read
// is dropped, and the point is measured again only from the OK that follows the new keying, on
// readings of the power keyed again.
TEST_F(ProgPwrTest, AKeyingLostMidPointDropsItsReadings) {
    logic.buttonOk();
    runLogic();
    ASSERT_TRUE(testMode().keyed);
    logic.buttonOk();
    testMode().rawForward = 0x20;
    for (int i = 0; i < 2; ++i) {
        logic.onPoll();
        runLogic();
    }
    modem.restartFromSaved();
    DmpMessage restart;
    restart.opCode = kRestartOpcode;
    logic.onMessage(restart);
    runLogic();
    EXPECT_TRUE(host.okEnabled);
    EXPECT_EQ(host.level, kHitOkToStartTx);

    logic.onPoll();  // the window's poll reads the modem first
    logic.updateParms(true);
    runLogic();
    modem.commands.clear();
    logic.buttonOk();  // keys again, once test mode has been entered again
    runLogic();
    ASSERT_TRUE(testMode().keyed) << boxTexts() << testing::PrintToString(commandWords());
    testMode().rawForward = 0x90;
    for (int i = 0; i < 2; ++i) {
        logic.onPoll();
        runLogic();
    }
    EXPECT_EQ(logic.run.calPointIndex, 0) << "readings before the OK that collects are no point's";
    logic.buttonOk();
    for (int i = 0; i < 4; ++i) {
        logic.onPoll();
        runLogic();
    }
    EXPECT_EQ(logic.run.calPointIndex, 1);
    EXPECT_EQ(logic.run.points.powerAd[0], 0x90);
}

// The modem restarted under the window: its poll reads the modem before it polls anything, and a read
// that failed is asked again only where the person asks (bringing the window forward), never by the
// poll, each time in a box of its own.
TEST_F(ProgPwrTest, ThePollReadsARestartedModemFirstAndNeverAsksAgainAReadThatFailed) {
    modem.restartFromSaved();
    DmpMessage restart;
    restart.opCode = kRestartOpcode;
    logic.onMessage(restart);
    runLogic();
    const int fetches = host.fetches;
    modem.commands.clear();
    logic.onPoll();
    EXPECT_EQ(host.fetches, fetches + 1) << "the poll reads the modem first";
    logic.updateParms(false);
    for (int i = 0; i < 3; ++i) {
        logic.onPoll();
        runLogic();
    }
    EXPECT_EQ(host.fetches, fetches + 1) << "the poll asks a failed read again";
    EXPECT_EQ(commandWords(), std::vector<std::string>{}) << "polled a modem not read";
    logic.activate();
    EXPECT_EQ(host.fetches, fetches + 2) << "brought forward, the window reads the modem again";
}

TEST_F(ProgPwrTest, NoAtTheEndSavesNothing) {
    const TransceiverParms before = testParms;
    const RadioParms current = currentParms;
    boxes.queueAnswer(MsgResult::No);
    for (int raw : {10, 20, 30, 40, 50}) measure(raw);
    EXPECT_EQ(boxTexts(), std::string(kSavePowerTableQuestion) + "|");
    EXPECT_EQ(testParms, before);
    EXPECT_EQ(currentParms, current);
    EXPECT_EQ(host.programs, 0);
    EXPECT_TRUE(host.closed);
}

TEST_F(ProgPwrTest, PowerDacKeysWrapAndRetune) {
    logic.tuneRecord().PwrSet = 0;
    logic.stepPowerDac(255);
    EXPECT_EQ(logic.tuneRecord().PwrSet, 255);
    logic.tuneRecord().PwrSet = 250;
    logic.stepPowerDac(10);
    EXPECT_EQ(logic.tuneRecord().PwrSet, 4);
    runLogic();
    EXPECT_EQ(commandWords().back(), "TJDECK00SET 01:");
}

TEST_F(ProgPwrTest, CancelClearOrCloseTurnsTheTransmitterOff) {
    struct Case {
        const char* name;
        std::function<void(ProgPwrTest&)> act;
    } cases[] = {{"cancel", [](ProgPwrTest& t) { t.leaveWindow(); }},
                 {"clear", [](ProgPwrTest& t) { t.clearWithYes(); }}};
    for (const auto& c : cases) {
        logic.buttonOk();
        runLogic();
        ASSERT_TRUE(testMode().keyed) << c.name;
        c.act(*this);
        runLogic();
        QCoreApplication::processEvents();
        EXPECT_FALSE(testMode().keyed) << c.name;
        EXPECT_EQ(commandWords().back(), "TXOFF") << c.name;
    }
    EXPECT_EQ(host.programs, 1);  // Clear programmed the cleared table
    EXPECT_EQ(host.programmed.TableParms.PwrTableID, 0);
    EXPECT_EQ(host.programmed.TableParms.PwrTable, PowerTable{});
}

TEST_F(ProgPwrTest, OkAfterAnUnansweredFinalTxOffAsksForItAgainBeforeTheSaveQuestion) {
    for (int raw : {10, 20, 30, 40}) measure(raw);
    testMode().silentCommand = "TXOFF";
    measure(50);
    EXPECT_EQ(commandsStartingWith("TXOFF").size(), 5u + 4u);  // four points, then four sends given up
    EXPECT_TRUE(host.okEnabled);
    EXPECT_TRUE(testMode().keyed);
    EXPECT_EQ(boxTexts(), "");

    logic.buttonOk();  // still unanswered: nothing is asked
    runLogic();
    EXPECT_EQ(commandsStartingWith("TXOFF").size(), 5u + 8u);
    EXPECT_EQ(boxTexts(), "");
    EXPECT_EQ(host.programs, 0);
    EXPECT_FALSE(host.closed);

    testMode().silentCommand.clear();
    boxes.queueAnswer(MsgResult::Yes);
    logic.buttonOk();
    EXPECT_EQ(boxTexts(), "");  // the question waits for the acknowledgement
    runLogic();
    EXPECT_FALSE(testMode().keyed);
    EXPECT_EQ(boxTexts(), std::string(kSavePowerTableQuestion) + "|");
    EXPECT_EQ(testParms.powerCalPoints.powerAd, (std::array<int16_t, 5>{10, 20, 30, 40, 50}));
    EXPECT_EQ(host.programs, 1);
    EXPECT_TRUE(host.closed);
}

}  // namespace tgx::test
