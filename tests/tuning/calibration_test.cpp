// The calibration windows' logic: a point's average and the rising rule, the receive-gain solve
// with its limit hits, the temperature grid and the finishing questions that build its table.
#include "tuning/calibration.h"

#include <gtest/gtest.h>
#include <deque>

#include "deck/caltables.h"
#include "deck/radiotables.h"
#include "windowbase/shellhost.h"

namespace tgx::test {

TEST(Calibration, AverageOfFourRoundsHalvesToEven) {
    struct Case {
        std::array<int16_t, 4> r;
        int16_t avg;
    } cases[] = {{{10, 10, 11, 11}, 10}, {{11, 11, 12, 12}, 12},      {{10, 10, 10, 11}, 10},
                 {{10, 11, 11, 11}, 11}, {{255, 255, 255, 255}, 255}, {{0, 0, 0, 1}, 0}};
    for (const auto& c : cases) EXPECT_EQ(AverageOfFour(c.r), c.avg) << c.r[0] << c.r[3];
}

TEST(Calibration, PointsRiseAboveThePreviousOne) {
    TablePointRun<PowerCalPoints, 5> run;
    EXPECT_TRUE(CapturePowerPoint(run, 40));   // the first point is stored as measured
    EXPECT_TRUE(CapturePowerPoint(run, 40));   // equal: one above
    EXPECT_TRUE(CapturePowerPoint(run, 30));   // below: one above
    EXPECT_TRUE(CapturePowerPoint(run, 90));   // above: kept
    EXPECT_FALSE(CapturePowerPoint(run, 91));  // the fifth ends the run
    EXPECT_EQ(run.points.powerAd, (std::array<int16_t, 5>{40, 41, 42, 90, 91}));
    EXPECT_FALSE(CapturePowerPoint(run, 7));  // nothing past the end
    EXPECT_EQ(run.calPointIndex, 5);

    TablePointRun<RssiCalPoints, 6> rssi;
    rssi.points.rssiAd = {1, 2, 3, 4, 5, 6};
    CaptureRssiPoint(rssi, 45);
    CaptureRssiPoint(rssi, 40);
    EXPECT_EQ(rssi.points.rssiAd[0], 45);
    EXPECT_EQ(rssi.points.rssiAd[1], 46);
}

TEST(Calibration, PointReadingsCollectOnlyAfterStart) {
    PointReadings p;
    EXPECT_FALSE(p.add(100));  // before OK: shown, not collected
    p.start();
    EXPECT_FALSE(p.add(10));
    EXPECT_FALSE(p.add(10));
    EXPECT_FALSE(p.add(11));
    EXPECT_TRUE(p.add(11));
    EXPECT_EQ(p.average(), 10);
    EXPECT_FALSE(p.collecting());
    EXPECT_FALSE(p.add(50));
    p.start();  // OK again restarts the four readings
    EXPECT_EQ(p.count(), 0);
}

namespace {
RxGainSolver::Result feed(RxGainSolver& s, float v, int& gain, int times = 4) {
    RxGainSolver::Result r = RxGainSolver::Result::Collecting;
    for (int i = 0; i < times; ++i) r = s.addReading(v, gain);
    return r;
}
}  // namespace

TEST(Calibration, RxGainSolveMovesInProportionAndFinishesWithinTolerance) {
    RxGainSolver s;
    s.goalVpp = 2.0f;
    int gain = 100;
    EXPECT_EQ(s.addReading(1.0f, gain), RxGainSolver::Result::Collecting);  // before OK
    s.start();
    EXPECT_EQ(feed(s, 1.5f, gain), RxGainSolver::Result::Retune);
    EXPECT_EQ(gain, 132);  // 64 x 0.5 up
    s.retuneConfirmed();
    // On goal: finished, the gain kept.
    EXPECT_EQ(feed(s, 2.0f, gain), RxGainSolver::Result::Complete);
    EXPECT_EQ(gain, 132);
    EXPECT_FALSE(s.running());
}

TEST(Calibration, RxGainAveragesOnlyReadingsAfterTheRetuneWasConfirmed) {
    RxGainSolver s;
    s.goalVpp = 2.0f;
    int gain = 100;
    s.start();
    ASSERT_EQ(feed(s, 1.5f, gain), RxGainSolver::Result::Retune);
    // Readings that arrive while the new gain is still on its way were taken at the old gain.
    EXPECT_EQ(feed(s, 0.1f, gain, 6), RxGainSolver::Result::Collecting);
    EXPECT_TRUE(s.awaitingRetune());
    EXPECT_EQ(gain, 132);
    s.retuneConfirmed();
    EXPECT_EQ(feed(s, 2.0f, gain), RxGainSolver::Result::Complete);

    RxGainSolver g;
    g.goalVpp = 2.0f;
    g.start();
    ASSERT_EQ(feed(g, 1.5f, gain), RxGainSolver::Result::Retune);
    g.retuneGivenUp();  // the deck setting went unanswered: the run stops, OK starts it again
    EXPECT_FALSE(g.running());
    EXPECT_EQ(feed(g, 2.0f, gain), RxGainSolver::Result::Collecting);
}

TEST(Calibration, RxGainThirdLimitHitEndsTheRun) {
    struct Case {
        int startGain;
        float reading;
        int clamped;
    } cases[] = {{250, 0.5f, 255}, {5, 4.5f, 0}};
    for (const auto& c : cases) {
        RxGainSolver s;
        s.goalVpp = 2.0f;
        int gain = c.startGain;
        s.start();
        EXPECT_EQ(feed(s, c.reading, gain), RxGainSolver::Result::Retune);
        EXPECT_EQ(gain, c.clamped);
        EXPECT_EQ(s.limitHitCount(), 1);
        s.retuneConfirmed();
        EXPECT_EQ(feed(s, c.reading, gain), RxGainSolver::Result::Retune);
        s.retuneConfirmed();
        EXPECT_EQ(feed(s, c.reading, gain), RxGainSolver::Result::NoSolution);
        EXPECT_EQ(s.limitHitCount(), 3);
        EXPECT_FALSE(s.running());
        s.start();  // only OK clears the count
        EXPECT_EQ(s.limitHitCount(), 0);
    }
    // Hits need not be consecutive.
    RxGainSolver s;
    s.goalVpp = 2.0f;
    int gain = 250;
    s.start();
    feed(s, 0.5f, gain);  // hit 1 at 255
    s.retuneConfirmed();
    EXPECT_EQ(feed(s, 3.0f, gain), RxGainSolver::Result::Retune);  // 255 - 64 = 191, no hit
    EXPECT_EQ(gain, 191);
    s.retuneConfirmed();
    feed(s, 0.0f, gain);  // 191 + 128: hit 2
    s.retuneConfirmed();
    EXPECT_EQ(feed(s, 0.0f, gain), RxGainSolver::Result::NoSolution);
}

TEST(Calibration, TempGridIsWalkedTemperatureMajorAndRises) {
    TempCompGrid g;
    g.data.adPoints[0][1] = 45;  // loaded from the test file
    EXPECT_TRUE(g.atStart());
    for (int i = 0; i < 6; ++i) EXPECT_FALSE(g.advance());  // temperature 0 skipped
    EXPECT_EQ(g.level, 0);
    EXPECT_EQ(g.temp, 1);
    EXPECT_FALSE(g.capture(30));  // level 0 stores the plain average
    EXPECT_EQ(g.data.adPoints[0][1], 30);
    EXPECT_FALSE(g.capture(20));  // level 1 at the same temperature rises above it
    EXPECT_EQ(g.data.adPoints[1][1], 31);
    EXPECT_EQ(g.level, 2);
    int passes = 0;
    while (!g.capture(200)) ++passes;
    EXPECT_EQ(passes, 36 - 6 - 2 - 1);
    EXPECT_EQ(g.data.adPoints[5][5], 205);  // 200 risen at each level
    EXPECT_EQ(g.data.adPoints[0][2], 200);
    EXPECT_EQ(g.data.adPoints[1][2], 201);
    EXPECT_TRUE(g.advance());  // stays past the end
    EXPECT_EQ(g.level, 5);
    EXPECT_EQ(g.temp, 5);
}

namespace {
struct Answers {
    std::deque<bool> queue;
    std::vector<std::string> asked;
    AskYesNo fn() {
        return [this](const std::string& q) {
            asked.push_back(q);
            if (queue.empty()) return false;
            bool a = queue.front();
            queue.pop_front();
            return a;
        };
    }
};

// A grid out of order with deltas that do not belong to its points.
TransceiverParms unsortedRecord() {
    TransceiverParms r;
    TempCompData& tc = r.tempComp;
    tc.tableId = 77;
    tc.rssiLevel = {60, 20, 40, 30, 50, 10};
    tc.tempC = {25, -30, 60, 0, 40, -10};
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) {
            tc.adPoints[i][j] = static_cast<int16_t>(tc.rssiLevel[i] * 2 + j);
            tc.deltaPoints[i][j] = 99;
        }
    return r;
}
}  // namespace

// Skip past the last point, Yes: a grid with points captured now is built as finishing builds it
// (points in order, deltas from them); one only skipped through keeps the test file's deltas.
TEST(Calibration, SkipPastTheLastPointRebuildsDeltasOnlyForCapturedPoints) {
    for (const bool capture : {true, false}) {
        SCOPED_TRACE(capture);
        const TransceiverParms file = unsortedRecord();
        TempCompGrid grid;
        grid.data = file.tempComp;
        if (capture) grid.capture(grid.data.adPoints[0][0]);
        while (!grid.advance()) {
        }

        TransceiverParms expected = file;
        TableParms expectedTables;
        if (capture) {
            SortTempCompPoints(expectedTables, expected);
            ASSERT_NE(expected.tempComp.deltaPoints, file.tempComp.deltaPoints);
        }
        expected.tempComp.tableId = 9000;
        BuildRssiTempTable(expectedTables, expected);

        TransceiverParms record = file;
        TableParms tables;
        Answers yes{{true}, {}};
        EXPECT_TRUE(TempCompSaveAfterLastSkip(yes.fn(), grid, 9000, tables, record));
        EXPECT_EQ(yes.asked, std::vector<std::string>{kSaveTempCompQuestion});
        EXPECT_EQ(record.tempComp, expected.tempComp);
        EXPECT_EQ(tables.RssiTempTable, expectedTables.RssiTempTable);
        EXPECT_EQ(record.tempComp.deltaPoints == file.tempComp.deltaPoints, !capture);

        TransceiverParms untouched = file;
        TableParms noTables;
        Answers no{{false}, {}};
        EXPECT_FALSE(TempCompSaveAfterLastSkip(no.fn(), grid, 9000, noTables, untouched));
        EXPECT_EQ(untouched, file);
        EXPECT_EQ(noTables, TableParms{});
    }
}

TEST(Calibration, FinishingQuestionPaths) {
    const TransceiverParms file = unsortedRecord();
    TempCompData captured = file.tempComp;
    captured.adPoints[2][3] = 5;

    {  // Yes to the captured points, Yes to program: the new grid, stamped today, is programmed.
        TransceiverParms record = file;
        TableParms tables;
        Answers a{{true, true}, {}};
        EXPECT_TRUE(TempCompFinish(a.fn(), captured, 9001, tables, record));
        EXPECT_EQ(a.asked, (std::vector<std::string>{kBuildFromPointsQuestion, kProgramTempCompQuestion}));
        EXPECT_EQ(record.tempComp.tableId, 9001);
        EXPECT_EQ(tables.RssiTempTableID, 9001);
        EXPECT_EQ(tables.RssiTempTable, record.tempComp.rssiTempTable);
        EXPECT_NE(record.tempComp.deltaPoints, file.tempComp.deltaPoints);  // sorted, new deltas
    }
    {  // No, Yes, Yes: built from the test file as it is, its ID kept, and programmed.
        TransceiverParms record = file;
        TableParms tables;
        Answers a{{false, true, true}, {}};
        EXPECT_TRUE(TempCompFinish(a.fn(), captured, 9001, tables, record));
        EXPECT_EQ(a.asked.size(), 3u);
        EXPECT_EQ(record.tempComp.adPoints, file.tempComp.adPoints);
        EXPECT_EQ(record.tempComp.deltaPoints, file.tempComp.deltaPoints);
        EXPECT_EQ(tables.RssiTempTableID, 77);
        TransceiverParms built = file;
        TableParms t2;
        BuildRssiTempTable(t2, built);
        EXPECT_EQ(tables.RssiTempTable, built.tempComp.rssiTempTable);
    }
    {  // No to everything: the record and the tables are left as they were.
        TransceiverParms record = file;
        TableParms tables;
        Answers a{{false, false, false}, {}};
        EXPECT_FALSE(TempCompFinish(a.fn(), captured, 9001, tables, record));
        EXPECT_EQ(a.asked.size(), 3u);
        EXPECT_EQ(record, file);
        EXPECT_EQ(tables, TableParms{});
    }
    {  // Yes to the points, No to program: the record keeps the build, nothing to program.
        TransceiverParms record = file;
        TableParms tables;
        Answers a{{true, false}, {}};
        EXPECT_FALSE(TempCompFinish(a.fn(), captured, 9001, tables, record));
        EXPECT_EQ(record.tempComp.tableId, 9001);
    }
}

namespace {
struct FakeRdWr : ToolWindow {
    bool open = false;
    bool refuseUnload = false;
    int unloads = 0;
    bool loaded() const override { return open; }
    void show(const WindowOptions&) override { open = true; }
    void focus() override {}
    void unload() override {
        ++unloads;
        if (!refuseUnload) open = false;
    }
};
struct FakeShell : ShellHost {
    FakeRdWr rdwr;
    std::vector<std::pair<WindowId, WindowOptions>> shown;
    QWidget* mainWindow() override { return nullptr; }
    QMdiArea* mdiArea() const override { return nullptr; }
    ToolWindow* toolWindow(WindowId id) const override {
        return id == WindowId::formParmsRdWr ? const_cast<FakeRdWr*>(&rdwr) : nullptr;
    }
    bool showOrFocus(WindowId id, const WindowOptions& options) override {
        shown.emplace_back(id, options);
        if (id == WindowId::formParmsRdWr) rdwr.show(options);
        return true;
    }
    bool userDataChanged() const override { return false; }
    void setUserDataChanged(bool) override {}
    void IncrementTestNumber(bool) override {}
    void DisplayFilenames() override {}
    bool SaveFileAs() override { return false; }
    void DisplayComPorts() override {}
    void ShowRadioIdentity(const VersionInfo&, const TableParms&, bool) override {}
};
}  // namespace

TEST(Calibration, ProgrammingSetsEveryOptionOfTheReadWriteWindow) {
    workingParms = currentParms = RadioParms{};
    workingParms.Device0Parms.originAddress = 1234;
    RadioParms result;
    result.TableParms.PwrTableID = 42;
    FakeShell shell;
    shell.rdwr.open = true;  // left open by another window with its own settings
    ASSERT_TRUE(ProgramThroughParmsRdWr(shell, result, ParmsRdWrMode::WriteCurrentProduction, nullptr));
    EXPECT_EQ(shell.rdwr.unloads, 1);
    EXPECT_EQ(currentParms, result);
    ASSERT_EQ(shell.shown.size(), 1u);
    const WindowOptions& o = shell.shown[0].second;
    EXPECT_EQ(o.parmMode, ParmsRdWrMode::WriteCurrentProduction);
    EXPECT_TRUE(o.autoStart);
    EXPECT_TRUE(o.autoReset);
    EXPECT_FALSE(o.promptProgChans);
    EXPECT_FALSE(o.check4ParmChanges);
    EXPECT_EQ(o.dstID, 0);
    EXPECT_EQ(o.nvxShortID, 1234);
    EXPECT_EQ(UnattendedTransferOptions(ParmsRdWrMode::CopyCurrentProduction, 7).parmMode,
              ParmsRdWrMode::CopyCurrentProduction);

    // A window that would not close is not merely brought to the front with its old settings.
    FakeShell stuck;
    stuck.rdwr.open = true;
    stuck.rdwr.refuseUnload = true;
    EXPECT_FALSE(ProgramThroughParmsRdWr(stuck, result, ParmsRdWrMode::WriteCurrentProduction, nullptr));
    EXPECT_TRUE(stuck.shown.empty());
    workingParms = currentParms = RadioParms{};
}

}  // namespace tgx::test
