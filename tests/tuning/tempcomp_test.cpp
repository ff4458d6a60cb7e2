// The RSSI temperature compensation on the simulated modem: the grid captured point by point, the
// finishing questions, Skip past the end, Cancel and Clear.
#include "calibration_fixture.h"
#include "deck/caltables.h"
#include "platform/clock.h"

namespace tgx::test {

// Walks TempCompLogic over a grid of six levels by six temperatures, with a fake host recording
// what is shown and programmed. SetUp fills the test file's grid in testParms, keeps a copy in
// file_ and only then opens the logic, so a test can compare the outcome with the untouched grid.
// A point is taken by OK and polled readings or passed by Skip. Past the last one the logic asks
// its finishing questions, whose answers must be queued beforehand.
class TempCompTest : public SimModemTest {
  protected:
    void SetUp() override {
        SimModemTest::SetUp();
        // A saved grid takes its table id from the day, so a fixed date makes the id predictable.
        platform::SetTodaySource([] { return platform::Date{2026, 12, 14}; });
        forwarder.to = [this](const DmpMessage& m) { logic.onMessage(m); };
        testParms = TransceiverParms{};
        TempCompData& tc = testParms.tempComp;
        tc.tableId = 77;
        tc.rssiLevel = {60, 20, 40, 30, 50, 10};
        tc.tempC = {25, -30, 60, 0, 40, -10};
        for (size_t i = 0; i < 6; ++i)
            for (size_t j = 0; j < 6; ++j) {
                // Twice the level plus the column: level 60 in column 1 holds 121.
                tc.adPoints[i][j] = static_cast<int16_t>(tc.rssiLevel[i] * 2 + static_cast<int>(j));
                tc.deltaPoints[i][j] = 99;
            }
        file_ = tc;
        currentParms = SimModem::DefaultRecord();
        logic.load();
        logic.activate();
        logic.updateParms(true);
        runLogic();
    }
    void TearDown() override {
        // The date source is global, so the fixed date must not outlive the test.
        platform::SetTodaySource(nullptr);
        testParms = TransceiverParms{};
        currentParms = RadioParms{};
        SimModemTest::TearDown();
    }
    void runLogic() {
        run([this] { return logic.protocol.requestInFlight(); }, [this] { return host.timerRunning; },
            [this] { logic.onTimeout(); });
    }
    // Takes one grid point: OK starts the collecting, and the same raw value on every poll makes
    // the average equal to it. The loop stops once the logic has enough readings, and after four
    // polls at the latest.
    void capture(int raw) {
        logic.buttonOk();
        testMode().rawRssi = raw;
        for (int i = 0; i < 4 && logic.readings.collecting(); ++i) {
            logic.onPoll();
            runLogic();
        }
    }

    const TempCompData& fileGrid() const { return file_; }

    TempCompData file_;
    FakeTempCompHost host;
    TempCompLogic logic{host, portPrimary()};
};

TEST_F(TempCompTest, CapturedGridIsBuiltAndProgrammed) {
    EXPECT_EQ(commandWords().front(), "TJDECK00SET 00:");
    EXPECT_NE(host.freq.find(" -70 dBm"), std::string::npos);
    EXPECT_EQ(host.level, "Set Temperature Chamber to 25 C.");
    logic.onPoll();  // before OK: shown, not collected
    runLogic();
    EXPECT_EQ(host.temperature, "25 C");
    EXPECT_EQ(host.rssi, 0x5A);
    EXPECT_EQ(logic.grid.level, 0);
    capture(45);
    EXPECT_EQ(logic.grid.data.adPoints[0][0], 45);
    capture(40);  // below the previous level: one above it
    // The level index moves before the temperature index, so the second point lands in row 1 of
    // column 0.
    EXPECT_EQ(logic.grid.data.adPoints[1][0], 46);
    boxes.queueAnswer(MsgResult::Yes);
    boxes.queueAnswer(MsgResult::Yes);
    // Two points are taken already, so 34 more complete the 36; their values climb from 102 to
    // 137, so none needs raising above the level before.
    for (int k = 2; k < 36; ++k) capture(100 + k);
    EXPECT_EQ(boxTexts(), std::string(kBuildFromPointsQuestion) + "|" + kProgramTempCompQuestion + "|");
    EXPECT_EQ(testParms.tempComp.tableId, platform::DaysSince2000({2026, 12, 14}));
    ASSERT_EQ(host.programs, 1);
    EXPECT_EQ(host.programmed.TableParms.RssiTempTable, testParms.tempComp.rssiTempTable);
    EXPECT_TRUE(host.closed);
}

// Nothing captured: the test file's grid is saved with its own deltas.
TEST_F(TempCompTest, SkippingEveryPointAndSavingKeepsTheFilesDeltas) {
    boxes.queueAnswer(MsgResult::Yes);
    for (int k = 0; k < 36; ++k) logic.buttonSkip();
    EXPECT_EQ(boxTexts(), std::string(kSaveTempCompQuestion) + "|");
    EXPECT_EQ(testParms.tempComp.deltaPoints, fileGrid().deltaPoints);
    // Even with its deltas unchanged, the saved grid gets the day's id in place of 77.
    EXPECT_EQ(testParms.tempComp.tableId, platform::DaysSince2000({2026, 12, 14}));
    EXPECT_EQ(host.programs, 0);
    EXPECT_TRUE(host.closed);
}

TEST_F(TempCompTest, SkipToEndBuildsFromTheTestFileAndPrograms) {
    for (auto a : {MsgResult::No, MsgResult::Yes, MsgResult::Yes}) boxes.queueAnswer(a);
    logic.buttonSkipToEnd();
    EXPECT_EQ(boxTexts(), std::string(kBuildFromPointsQuestion) + "|" + kBuildFromFileQuestion + "|" +
                              kProgramTempCompQuestion + "|");
    EXPECT_EQ(testParms.tempComp.deltaPoints, fileGrid().deltaPoints);
    ASSERT_EQ(host.programs, 1);
    // The file's own id is programmed here, not one made from the day.
    EXPECT_EQ(host.programmed.TableParms.RssiTempTableID, 77);
}

TEST_F(TempCompTest, CancelAsksOnlyOncePointsWereWalked) {
    EXPECT_TRUE(logic.buttonCancel());
    EXPECT_TRUE(boxes.shown().empty());
    // Cleared so that the check below sees only the second Cancel.
    host.closed = false;
    logic.buttonSkip();
    boxes.queueAnswer(MsgResult::No);
    EXPECT_FALSE(logic.buttonCancel());
    EXPECT_FALSE(host.closed);
    EXPECT_EQ(boxTexts(), std::string(kCancelTempCompQuestion) + "|");
}

TEST_F(TempCompTest, ClearProgramsAnEmptyTableAndLeavesTheTestFile) {
    const TransceiverParms before = testParms;
    boxes.queueAnswer(MsgResult::Yes);
    logic.buttonClear();
    ASSERT_EQ(host.programs, 1);
    EXPECT_EQ(host.programmed.TableParms.RssiTempTableID, 0);
    EXPECT_EQ(testParms, before);
    EXPECT_TRUE(host.closed);
}

TEST_F(TempCompTest, UnansweredRawRssiStartsThePairOverWithTheTemperature) {
    testMode().silentCommand = "GETRawRSSI";
    modem.commands.clear();
    logic.onPoll();
    // At most one time-out is handed over, so the command list holds the first pair and a single
    // retry.
    run([this] { return logic.protocol.requestInFlight(); }, [this] { return host.timerRunning; },
        [this] { logic.onTimeout(); }, 1);
    EXPECT_EQ(commandWords(),
              (std::vector<std::string>{"GETRawTEMP", "GETRawRSSI", "GETRawTEMP", "GETRawRSSI"}));
    EXPECT_EQ(host.temperature, "25 C");
}

}  // namespace tgx::test
