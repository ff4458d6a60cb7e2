// The RSSI-table calibration on the simulated modem: six rising points and the two save questions.
#include "calibration_fixture.h"

namespace tgx::test {

// Runs the RSSI calibration logic against the simulated modem with a fake host; modem messages
// reach the logic through the forwarder, and its timeouts run while the host's timer does.
class ProgRssiTest : public SimModemTest {
  protected:
    void SetUp() override {
        SimModemTest::SetUp();
        forwarder.to = [this](const DmpMessage& m) { logic.onMessage(m); };
        testParms = TransceiverParms{};
        testParms.rssiCalPoints.rssiLevel = {20, 40, 60, 80, 100, 120};
        testParms.tempComp.rssiTempTable[3][4] = 250;
        currentParms = SimModem::DefaultRecord();
        currentParms.RadioInfo.rssiCal = 9;
        logic.load();
        logic.activate();
        // Reports the parameter read as successful by hand, since the fake host does not do it.
        logic.updateParms(true);
        runLogic();
    }
    void TearDown() override {
        // These records are globals, so they are reset to keep one test's calibration out of the
        // next.
        testParms = TransceiverParms{};
        currentParms = RadioParms{};
        SimModemTest::TearDown();
    }
    void runLogic() {
        run([this] { return logic.protocol.requestInFlight(); }, [this] { return host.timerRunning; },
            [this] { logic.onTimeout(); });
    }
    void measure(int raw) {
        logic.buttonOk();
        testMode().rawRssi = raw;
        // Four polls are the ceiling; the loop ends sooner once the point has its readings, so a
        // finished point is not polled again.
        for (int i = 0; i < 4 && logic.readings.collecting(); ++i) {
            logic.onPoll();
            runLogic();
        }
    }

    // Declared before the logic, which is constructed with it.
    FakeProgRssiHost host;
    ProgRssiLogic logic{host, portPrimary()};
};

TEST_F(ProgRssiTest, SixRisingPointsAndTheSaveQuestions) {
    EXPECT_EQ(commandWords().front(), "TJDECK00SET 00:");
    EXPECT_EQ(host.level, "-110 dBm");
    logic.onPoll();
    runLogic();
    EXPECT_EQ(host.temp, 0x55);
    EXPECT_EQ(host.rssi, 0x5A);
    struct Case {
        MsgResult table, tempTable;
        int programs;
    } cases[] = {{MsgResult::Yes, MsgResult::No, 1},
                 {MsgResult::No, MsgResult::Yes, 1},
                 {MsgResult::No, MsgResult::No, 0}};
    for (const auto& c : cases) {
        // The first case saves its points, so they are cleared before the snapshot that a No must
        // leave unchanged.
        testParms.rssiCalPoints.rssiAd = {};
        const TransceiverParms before = testParms;
        host = FakeProgRssiHost{};
        logic.load();
        logic.activate();
        logic.updateParms(true);
        runLogic();
        boxes.clear();
        // Both answers are queued before measuring, because the sixth point's last reading brings
        // up the questions inside measure().
        boxes.queueAnswer(c.table);
        boxes.queueAnswer(c.tempTable);
        for (int raw : {50, 50, 40, 90, 100, 110}) measure(raw);
        EXPECT_EQ(boxTexts(), std::string(kSaveRssiTableQuestion) + "|" + kSaveRssiTempTableQuestion + "|");
        ASSERT_EQ(host.programs, c.programs);
        if (c.table == MsgResult::Yes) {
            // A point not above the one before it becomes that one plus 1: the second 50 gives 51,
            // then 40 gives 52, while 90 stands.
            EXPECT_EQ(testParms.rssiCalPoints.rssiAd, (std::array<int16_t, 6>{50, 51, 52, 90, 100, 110}));
            EXPECT_EQ(host.programmed.RadioInfo.rssiCal, 0);
            EXPECT_NE(host.programmed.TableParms.RssiTable[100], 0);
        } else {
            EXPECT_EQ(testParms, before);
        }
        if (c.tempTable == MsgResult::Yes) {
            EXPECT_EQ(host.programmed.TableParms.RssiTempTable[3][4], 250);
            // Saving only the temperature table keeps the 9 from SetUp, where saving the RSSI
            // table programs 0.
            EXPECT_EQ(host.programmed.RadioInfo.rssiCal, 9);
        }
        EXPECT_TRUE(host.closed);
    }
}

TEST_F(ProgRssiTest, UnansweredRawRssiStartsThePairOverWithTheTemperature) {
    testMode().silentCommand = "GETRawRSSI";
    modem.commands.clear();
    logic.onPoll();
    run([this] { return logic.protocol.requestInFlight(); }, [this] { return host.timerRunning; },
        [this] { logic.onTimeout(); }, 1);
    // The timeout does not repeat GETRawRSSI alone: the temperature is asked for again ahead of
    // it.
    EXPECT_EQ(commandWords(),
              (std::vector<std::string>{"GETRawTEMP", "GETRawRSSI", "GETRawTEMP", "GETRawRSSI"}));
    EXPECT_EQ(host.temp, 0x55);
}

}  // namespace tgx::test
