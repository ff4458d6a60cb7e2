// The end of a tuning run (what is merged into the record to program, and which tables are built)
// and the stored unit files a run with default parameters looks for.
#include "tuning/tunefinish.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "deck/caltables.h"
#include "platform/clock.h"
#include "platform/progdir.h"
#include "testsupport.h"

namespace tgx::test {

namespace {

// A fixed day stands in for the clock, so the table IDs, which are day numbers, can be compared
// exactly.
constexpr platform::Date kBuildDay{2026, 12, 14};

// Plays the operator: it keeps the questions in the order they were asked and answers them from a
// list. With the answers {true}, the first question gets Yes and a second one gets No.
struct Asked {
    std::vector<std::string> questions;
    std::vector<bool> answers;  // the answers in turn; No once they run out
    TuneQuestion ask() {
        // The callback holds a pointer to this object, so the Asked must stay in place and outlive
        // the call that uses it.
        return [this](const std::string& q) {
            // Taken before the question is stored, so the first question uses answer 0.
            const size_t i = questions.size();
            questions.push_back(q);
            return i < answers.size() && answers[i];
        };
    }
};

// Sets up the three inputs of FinishTuningRecord: the record held by the window, the results of
// the run and the test record. Their values hardly overlap, so a field in the finished record
// shows which input it came from.
class FinishTuning : public ::testing::Test {
  protected:
    RadioParms window;
    TuneResults results;
    TransceiverParms testRecord;
    int32_t today = platform::DaysSince2000(kBuildDay);

    void SetUp() override {
        // Must be in place before a table is built, since the build day becomes the table's ID.
        // TearDown removes it because the source is global.
        platform::SetTodaySource([] { return kBuildDay; });
        RadioInfo& r = window.RadioInfo;
        r.radioType = 1;
        r.radioRange = 7;
        r.rssiCal = 9;
        r.powerCal = 5;
        r.frontEndAdj = {1, 2, 3};
        r.modAdj = {4, 5, 6};
        r.powerAdj = {7, 8, 9};
        r.fcAdjust = {{10, 11, 12}, {13, 14, 15}, {16, 17, 18}, {19, 20, 21}};
        // Markers for the alternate settings. Seeing 77 and 88 in a finished record means that
        // they were not recalculated.
        r.q657AltGainSet = 77;
        r.q657AltDevSet = 88;
        for (ChannelParms& c : r.channels) c = {450000000, 460000000, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39};
        // Starts at 1 so that the change to three tables can be seen even when no test was done.
        window.TableParms.NumTablesPresent = 1;
        window.TableParms.RssiTable.fill(3);
        window.TableParms.PwrTable.fill(4);
        // One marked cell here and a different one in the test record, [1][1] = 250, make the two
        // temperature tables tell apart.
        window.TableParms.RssiTempTable[2][5] = 6;

        TuneParms& t = results.tune;
        // Deck 3 and range 2 differ from the window's 1 and 7. The finished record must take these
        // even if no test was completed.
        t.RadioType = 3;
        t.RadioRange = 2;
        t.FrontAdj = {101, 102, 103};
        t.ModAdj = {111, 112, 113};
        t.PwrAdj = {121, 122, 123};
        // The four triples reach the record as RxMod8, RxMod5, TxMod8 and TxMod5, in that order;
        // the expected values of tests 10, 11, 6 and 7 rely on it.
        t.fcAdjust = {{131, 132, 133}, {141, 142, 143}, {151, 152, 153}, {161, 162, 163}};
        t.GainAdj = 100;
        t.DevAdj = 94;
        t.FreqWarpAdj = -5;
        results.rssiPoints = {{20, 40, 60, 80, 100, 120}, {30, 60, 90, 120, 150, 180}};
        // The last point pairs 5.0 with the reading 200, and 200 is also what powerCal becomes
        // when the power table is built.
        results.powerPoints = {{0.5f, 1.0f, 2.0f, 4.0f, 5.0f}, {40, 70, 110, 170, 200}};
        // This ID must never reach the finished record; the production test checks that the
        // window's own ID stays.
        testRecord.tempComp.tableId = 4321;
        testRecord.tempComp.rssiTempTable[1][1] = 250;
    }
    void TearDown() override { platform::SetTodaySource({}); }

    // Fails the test if no record comes back, but then carries on with an empty one instead of
    // reading an optional without a value. By default neither mode is on.
    RadioParms finish(Asked& asked, TuneModes modes = {}) {
        auto record = FinishTuningRecord(asked.ask(), window, results, modes, testRecord);
        EXPECT_TRUE(record.has_value());
        return record.value_or(RadioParms{});
    }
    // Says Yes to saving and No to whatever follows, so a default table offered in engineering
    // mode would be declined.
    RadioParms finishSaving(TuneModes modes = {}) {
        Asked asked{{}, {true}};
        return finish(asked, modes);
    }
};

}  // namespace

// Whatever was tested, the record to program counts three tables, takes the deck of the run and
// gives every channel full user power and no power meter; nothing is built or calibrated.
TEST_F(FinishTuning, WithNothingDoneOnlyTheDeckAndPowerSettingsChange) {
    Asked asked{{}, {true}};
    const RadioParms record = finish(asked);
    // Outside the special modes the save question is the only one, even though neither table was
    // measured.
    EXPECT_EQ(asked.questions, std::vector<std::string>{kTuningCompleteQuestion});

    // Starting from a copy of the window's record and comparing whole records catches a change to
    // any field not named here.
    RadioParms expected = window;
    expected.TableParms.NumTablesPresent = 3;
    expected.RadioInfo.radioType = 3;
    expected.RadioInfo.radioRange = 2;
    for (ChannelParms& c : expected.RadioInfo.channels) {
        c.userPowerSet = 255;
        c.powerMeter = 0;
    }
    EXPECT_EQ(record, expected);
}

TEST_F(FinishTuning, EachCompletedTestBringsItsOwnValues) {
    // The baseline has the deck, power and table-count changes already in it, so each case below
    // lists just what its own test adds.
    RadioParms base = finishSaving();
    // Each copy gets one new table, so a power case that also rebuilt the RSSI table, or the
    // reverse, would not match.
    RadioParms rssiTables = base, powerTables = base;
    BuildRssiTable(rssiTables.TableParms, results.rssiPoints);
    BuildPowerTable(powerTables.TableParms, results.powerPoints);

    // One entry for each test number from 0 to 15. Tests 0, 8, 14 and 15 have an empty change:
    // completing them must leave the record equal to the baseline.
    const struct {
        size_t test;
        std::function<void(RadioParms&)> change;
    } cases[] = {
        {0, [](RadioParms&) {}},
        {1,
         [](RadioParms& p) {
             for (auto& c : p.RadioInfo.channels) c.frequencyWarp = -5;
         }},
        {2,
         [&](RadioParms& p) {
             // The calibration value goes together with the table: 200 is the reading of the last
             // power point, and the window held 5 before.
             p.RadioInfo.powerCal = 200;
             p.TableParms = powerTables.TableParms;
         }},
        {3,
         [](RadioParms& p) {
             p.RadioInfo.powerAdj = {121, 122, 123};
         }},
        {4,
         [](RadioParms& p) {
             p.RadioInfo.modAdj = {111, 112, 113};
         }},
        {5,
         [](RadioParms& p) {
             // The measured deviation goes into both the set and the adjust field of the channels;
             // test 12 does the same for the receive gain.
             for (auto& c : p.RadioInfo.channels) c.deviationSet = c.deviationAdjust = 94;
         }},
        {6,
         [](RadioParms& p) {
             p.RadioInfo.fcAdjust.TxMod8 = {151, 152, 153};
         }},
        {7,
         [](RadioParms& p) {
             p.RadioInfo.fcAdjust.TxMod5 = {161, 162, 163};
         }},
        {8, [](RadioParms&) {}},
        {9,
         [](RadioParms& p) {
             p.RadioInfo.frontEndAdj = {101, 102, 103};
         }},
        {10,
         [](RadioParms& p) {
             p.RadioInfo.fcAdjust.RxMod8 = {131, 132, 133};
         }},
        {11,
         [](RadioParms& p) {
             p.RadioInfo.fcAdjust.RxMod5 = {141, 142, 143};
         }},
        {12,
         [](RadioParms& p) {
             for (auto& c : p.RadioInfo.channels) c.rxGainSet = c.rxGainAdjust = 100;
         }},
        {13,
         [&](RadioParms& p) {
             // Building the RSSI table also resets the calibration, from the window's 9 to 0.
             p.RadioInfo.rssiCal = 0;
             p.TableParms = rssiTables.TableParms;
         }},
        {14, [](RadioParms&) {}},
        {15, [](RadioParms&) {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("test " + std::to_string(c.test));
        // Cleared on every pass so that exactly one test counts as done and its values cannot hide
        // behind those of an earlier case.
        results.testDone = {};
        results.testDone[c.test] = true;
        RadioParms expected = base;
        c.change(expected);
        EXPECT_EQ(finishSaving(), expected);
    }
    EXPECT_EQ(rssiTables.TableParms.RssiTableID, today);
    EXPECT_EQ(powerTables.TableParms.PwrTableID, today);
    // Guards the cases for tests 2 and 13. If the built tables equalled the baseline's, those
    // cases would pass without a table being built.
    EXPECT_NE(rssiTables.TableParms.RssiTable, base.TableParms.RssiTable);
    EXPECT_NE(powerTables.TableParms.PwrTable, base.TableParms.PwrTable);
}

TEST_F(FinishTuning, Q657AlternateSettingsRoundHalvesToEvenAndStopAt255) {
    // This flag, not the deck number in the results, switches the alternate settings on. The next
    // test leaves it off with the same deck number 3 and expects no change.
    results.q657Selected = true;
    results.testDone[5] = results.testDone[12] = true;
    // The expected gain is the measured one times 1.5625, so 100 gives 156.25 and is stored as
    // 156. The deviation is scaled by about 1.702, so 149 gives 253.62 and is stored as 254.
    // Results above 255 are held at 255, as with a gain of 164, which gives 256.25.
    const struct {
        int16_t gainAdj, devAdj, altGain, altDev;
    } cases[] = {
        {100, 94, 156, 160},   // 156.25; 160.0000...
        {164, 160, 255, 255},  // 256.25; 272.34
        {8, 0, 12, 0},         // 12.5 to the even 12
        {24, 1, 38, 2},        // 37.5 to the even 38; 1.70
        {163, 149, 255, 254},  // 254.69; 253.62
        {-10, -3, -16, -5},    // no lower limit
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.gainAdj) + " / " + std::to_string(c.devAdj));
        results.tune.GainAdj = c.gainAdj;
        results.tune.DevAdj = c.devAdj;
        const RadioParms record = finishSaving();
        EXPECT_EQ(record.RadioInfo.q657AltGainSet, c.altGain);
        EXPECT_EQ(record.RadioInfo.q657AltDevSet, c.altDev);
        // The channels take the measured value unscaled and without the limit: a gain of 164 stays
        // 164 here although its alternate setting stops at 255.
        EXPECT_EQ(record.RadioInfo.channels[15].rxGainSet, c.gainAdj);
        EXPECT_EQ(record.RadioInfo.channels[0].deviationAdjust, c.devAdj);
    }
}

TEST_F(FinishTuning, AlternateSettingsStayOffAQ657OrWithoutTheirTest) {
    // First both tests are done with the flag off, then the flag is on with neither test done.
    // Each half leaves one condition out, so both are shown to be needed.
    results.testDone[5] = results.testDone[12] = true;
    RadioParms record = finishSaving();
    EXPECT_EQ(record.RadioInfo.q657AltGainSet, 77);
    EXPECT_EQ(record.RadioInfo.q657AltDevSet, 88);
    results.q657Selected = true;
    results.testDone[5] = results.testDone[12] = false;
    record = finishSaving();
    EXPECT_EQ(record.RadioInfo.q657AltGainSet, 77);
    EXPECT_EQ(record.RadioInfo.q657AltDevSet, 88);
}

TEST_F(FinishTuning, NoToTheSaveQuestionGivesNothingToProgram) {
    // Every test is marked done and both modes are on, so there is plenty to merge and to ask
    // about. A No to the first question must still end it there.
    results.testDone.fill(true);
    Asked asked;
    TuneModes modes;
    modes.engineering = modes.production = true;
    EXPECT_FALSE(FinishTuningRecord(asked.ask(), window, results, modes, testRecord).has_value());
    EXPECT_EQ(asked.questions, std::vector<std::string>{kTuningCompleteQuestion});
}

// Only the RSSI table measured: it is built and the engineer is asked about the default power
// table, which is built from the run's points on Yes.
TEST_F(FinishTuning, EngineeringModeAsksForTheTablesNotMeasured) {
    // Test 13 is the RSSI measurement. Since it is done, the question about a default RSSI table
    // must not come up.
    results.testDone[13] = true;
    TuneModes engineering;
    engineering.engineering = true;
    // Yes to saving, then No to the default power table. The window's power table and its
    // calibration of 5 must therefore remain.
    Asked asked{{}, {true, false}};
    RadioParms record = finish(asked, engineering);
    EXPECT_EQ(asked.questions,
              (std::vector<std::string>{kTuningCompleteQuestion, kSaveDefaultPowerQuestion}));
    EXPECT_EQ(record.RadioInfo.rssiCal, 0);
    EXPECT_EQ(record.TableParms.RssiTableID, today);
    EXPECT_EQ(record.RadioInfo.powerCal, 5);
    EXPECT_EQ(record.TableParms.PwrTable, window.TableParms.PwrTable);
    EXPECT_EQ(record.RadioInfo.channels[9].userPowerSet, 255);
    EXPECT_EQ(record.RadioInfo.channels[9].powerMeter, 0);

    Asked yes{{}, {true, true}};
    record = finish(yes, engineering);
    // Built on the window's tables, not on the finished record; the comparison is limited to the
    // power table and its ID.
    TableParms built = window.TableParms;
    BuildPowerTable(built, results.powerPoints);
    EXPECT_EQ(record.TableParms.PwrTable, built.PwrTable);
    EXPECT_EQ(record.TableParms.PwrTableID, today);
    EXPECT_EQ(record.RadioInfo.powerCal, 200);

    // Nothing measured: the RSSI question comes first.
    results.testDone = {};
    // Yes to saving, Yes to the RSSI table, No to the power table. The accepted table is built and
    // dated just as a measured one, with rssiCal at 0, while powerCal stays 5.
    Asked both{{}, {true, true, false}};
    record = finish(both, engineering);
    EXPECT_EQ(both.questions, (std::vector<std::string>{kTuningCompleteQuestion, kSaveDefaultRssiQuestion,
                                                        kSaveDefaultPowerQuestion}));
    EXPECT_EQ(record.RadioInfo.rssiCal, 0);
    EXPECT_EQ(record.TableParms.RssiTableID, today);
    EXPECT_EQ(record.RadioInfo.powerCal, 5);
}

// The table alone: the modem's temperature-table ID stays as the modem had it.
TEST_F(FinishTuning, ProductionTakesTheTemperatureTableOfTheTestRecordWithTheRssiTable) {
    TuneModes production;
    production.production = true;
    // Differs from the test record's 4321, so a copied ID would be noticed.
    window.TableParms.RssiTempTableID = 1234;
    // Production mode alone is not enough: with the RSSI test not done, the window's temperature
    // table stays.
    RadioParms record = finishSaving(production);
    EXPECT_EQ(record.TableParms.RssiTempTable, window.TableParms.RssiTempTable);

    results.testDone[13] = true;
    record = finishSaving(production);
    EXPECT_EQ(record.TableParms.RssiTempTable, testRecord.tempComp.rssiTempTable);
    EXPECT_EQ(record.TableParms.RssiTempTableID, 1234);

    // The RSSI test is still marked done but production mode is off, so again the window's table
    // stays. Both conditions are needed.
    record = finishSaving();
    EXPECT_EQ(record.TableParms.RssiTempTable, window.TableParms.RssiTempTable);
}

namespace {

// Stands in for the check that a file exists. It notes each path it is asked about and answers no,
// which drives the search through its full list of candidates.
struct Looked {
    std::vector<std::string> names;
    std::function<bool(const std::string&)> none() {
        return [this](const std::string& n) {
            names.push_back(n);
            return false;
        };
    }
};

class TuneFiles : public ::testing::Test {
  protected:
    ScratchDir dir;
    // Both paths are built from dir while the fixture is constructed, so dir has to be declared
    // before them.
    std::string prog = dir.path("prog");
    std::string beside = dir.path("work");

    void SetUp() override {
        // create_directories also makes the missing parents, so this creates the program folder
        // itself.
        std::filesystem::create_directories(prog + "/TST");
        std::filesystem::create_directories(prog + "/DAT");
        std::filesystem::create_directories(beside);
        platform::SetProgramFolderForTests(prog);
    }
    void TearDown() override { platform::SetProgramFolderForTests(""); }
};

}  // namespace

TEST_F(TuneFiles, NamesFollowDeckRangeBandwidthAndBand) {
    const struct {
        // Decks 0 to 4 give K201 to K205, and deck 7 falls back to K201. In the data name the
        // range digit is followed by 3, 1 or 0 for bandwidth 0, 1 or 2: deck 1, range 3, bandwidth
        // 1 gives K202-310.
        int32_t deck, range, bandwidth;
        // The high band gives a final 1 for deck 0, range 0, bandwidth 0. With range 1, or in the
        // case of deck 1 with bandwidth 2, the final digit stays 0 although the flag is set.
        bool high;
        const char *test, *data;
    } cases[] = {
        {1, 3, 1, false, "K202-3x0.tst", "K202-310.dat"}, {0, 0, 0, true, "K201-0x1.tst", "K201-031.dat"},
        {0, 0, 0, false, "K201-0x0.tst", "K201-030.dat"}, {0, 1, 0, true, "K201-1x0.tst", "K201-130.dat"},
        {1, 0, 2, true, "K202-0x0.tst", "K202-000.dat"},  {3, 2, 1, false, "K204-2x0.tst", "K204-210.dat"},
        {4, 9, 0, false, "K205-9x0.tst", "K205-930.dat"}, {2, 5, 2, false, "K203-5x0.tst", "K203-500.dat"},
        {7, 1, 1, false, "K201-1x0.tst", "K201-110.dat"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.test);
        Looked looked;
        const TuneFileSearch found =
            FindTuneFiles(c.deck, c.range, c.bandwidth, c.high, "/a/b/now.tst", "/c/now.dat", looked.none());
        // Nothing was found, so the files already in use are handed back unchanged.
        EXPECT_EQ(found.testFile, "/a/b/now.tst");
        EXPECT_EQ(found.dataFile, "/c/now.dat");
        // For each kind of file the search goes from the folder of the file in use to the
        // subfolder of the program folder and then to the program folder itself. The test file is
        // looked for before the data file.
        const std::vector<std::string> expected = {"/a/b/" + std::string(c.test), prog + "/TST/" + c.test,
                                                   prog + "/" + c.test,           "/c/" + std::string(c.data),
                                                   prog + "/DAT/" + c.data,       prog + "/" + c.data};
        EXPECT_EQ(looked.names, expected);
    }
}

TEST_F(TuneFiles, NoFileInUseLooksOnlyInTheProgramFolder) {
    Looked looked;
    const TuneFileSearch found = FindTuneFiles(1, 3, 1, false, "", "", looked.none());
    EXPECT_EQ(found.testFile, "");
    EXPECT_EQ(found.dataFile, "");
    // With no file in use there is no folder beside it to try, so two candidates remain for each
    // kind.
    EXPECT_EQ(looked.names, (std::vector<std::string>{prog + "/TST/K202-3x0.tst", prog + "/K202-3x0.tst",
                                                      prog + "/DAT/K202-310.dat", prog + "/K202-310.dat"}));
}

TEST_F(TuneFiles, TheFirstExistingCandidateWins) {
    const std::string testInUse = beside + "/current.tst", dataInUse = beside + "/current.dat";
    // The same test file lies in all three places, and removing the copies in search order then
    // shows which one is next.
    writeFile(beside + "/K202-3x0.tst", "");
    writeFile(prog + "/TST/K202-3x0.tst", "");
    writeFile(prog + "/K202-3x0.tst", "");
    writeFile(prog + "/K202-310.dat", "");
    std::filesystem::create_directories(prog + "/DAT/K202-310.dat");  // a folder is no file

    // No check is passed in this time, so the search looks at the real folders made above.
    TuneFileSearch found = FindTuneFiles(1, 3, 1, false, testInUse, dataInUse);
    EXPECT_EQ(found.testFile, beside + "/K202-3x0.tst");
    // The candidate in DAT comes earlier in the order but is a folder, so the search must pass
    // over it.
    EXPECT_EQ(found.dataFile, prog + "/K202-310.dat");

    std::filesystem::remove(beside + "/K202-3x0.tst");
    found = FindTuneFiles(1, 3, 1, false, testInUse, dataInUse);
    EXPECT_EQ(found.testFile, prog + "/TST/K202-3x0.tst");

    std::filesystem::remove(prog + "/TST/K202-3x0.tst");
    std::filesystem::remove(prog + "/K202-3x0.tst");
    std::filesystem::remove(prog + "/K202-310.dat");
    // Only the folder with the data file's name is left. The two files in use were never written
    // to disk, so this also shows that they are returned without being looked for.
    found = FindTuneFiles(1, 3, 1, false, testInUse, dataInUse);
    EXPECT_EQ(found.testFile, testInUse);
    EXPECT_EQ(found.dataFile, dataInUse);
}

}  // namespace tgx::test
