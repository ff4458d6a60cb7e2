// The tuning run against the simulated modem: a run through every test, the calibration points
// from four readings each, the end that merges and programs the results, the start with defaults,
// the final reset, the Page keys and the refusal of a wide-band deck at a wide channel.
#include <QDir>

#include "core/datafile.h"
#include "core/filenames.h"
#include "core/testfile.h"
#include "deck/radiotables.h"
#include "platform/ini.h"
#include "platform/progdir.h"
#include "testsupport.h"
#include "tune_fixture.h"

namespace tgx::test {

namespace {

// The step and test the run stands on after each OK, for a run with every test selected.
struct Stop {
    // Matched against StepNumber(logic.tuneStep). Consecutive stops may repeat a step, because one
    // screen serves several points of the same test.
    int32_t step;
    int32_t test;
};

}  // namespace

// Drives TuneLogic without its window: the tests press OK, Next or the Page keys on logic, then
// look at three places, the logic's own state, what the fake host was asked to do, and what the
// simulated modem received.
class TuneRun : public TuneRunTest {
  protected:
    // An OK can start an exchange with the modem, so the step and the modem's state are only
    // checked after settle() has let that exchange finish.
    void okAndSettle() {
        logic.ok();
        settle();
    }
    // OK at a calibration step, then four polls answered with these raw values.
    void samplePoint(const std::array<int, 4>& raw, bool power) {
        // The OK comes first because it begins the sampling of the point; the polls after it
        // supply the readings. The fourth reading completes the point, so fewer polls would leave
        // the run on the same DAC value.
        okAndSettle();
        // The raw value is set before its poll, since the poll is what makes the modem report it.
        for (int value : raw) {
            (power ? testMode().rawForward : testMode().rawRssi) = value;
            poll();
        }
    }
    // Both halves matter: the mode string alone could be left over from an earlier transmission
    // that has since been unkeyed.
    bool keyedWith(const std::string& mode) { return testMode().keyed && testMode().txMode == mode; }
};

// One continuous run, in which each section starts from the state the previous one left: hook-up
// and warp, power calibration, the remaining tests, RSSI calibration, programming, then
// verification. An OK added or removed in one section shifts every step number expected after it.
TEST_F(TuneRun, ARunThroughEveryTestProgramsTheMergedResults) {
    ASSERT_NO_FATAL_FAILURE(openRun());
    EXPECT_EQ(host.dacShown, 1);
    EXPECT_EQ(StepNumber(logic.tuneStep), 2);
    EXPECT_TRUE(host.buttonsEnabled);
    EXPECT_TRUE(testMode().testMode) << "test mode entered after the DAC values window";

    // A hook-up screen only tells the operator what to connect, so this OK moves on by one step
    // without new modem settings.
    okAndSettle();  // hook-up of the transmitter tests: no retune
    EXPECT_EQ(StepNumber(logic.tuneStep), 3);
    okAndSettle();
    EXPECT_EQ(StepNumber(logic.tuneStep), 4);
    EXPECT_TRUE(keyedWith("5")) << "the TCXO step transmits unmodulated";
    okAndSettle();
    EXPECT_EQ(StepNumber(logic.tuneStep), 5);
    EXPECT_FALSE(testMode().keyed);
    okAndSettle();
    // The starting warp is remembered because the later checks are relative to it: two Page Ups
    // give warp + 2 here, and the same warp + 2 must turn up in the programmed channel at the end.
    const int16_t warp = logic.tuneRecord().FreqWarpAdj;
    ASSERT_TRUE(logic.keyDown(TuneLogic::Key::PageUp, false, false));
    settle();
    ASSERT_TRUE(logic.keyDown(TuneLogic::Key::PageUp, false, false));
    settle();
    EXPECT_EQ(logic.tuneRecord().FreqWarpAdj, warp + 2);
    // One adjust command per key press is expected. Settling between the presses lets each command
    // be answered before the next key.
    ASSERT_EQ(testMode().adjusts.size(), 2u);
    EXPECT_EQ(testMode().adjusts.back(), "ADJTXFREQ");
    okAndSettle();  // warp done: the power calibration's hook-up
    ASSERT_EQ(StepNumber(logic.tuneStep), 7);
    okAndSettle();
    EXPECT_EQ(StepNumber(logic.tuneStep), 8);
    EXPECT_EQ(logic.tuneRecord().PwrAdj[1], 32) << "the first point is measured at DAC 32";
    EXPECT_TRUE(keyedWith("5"));

    // Five power points; the second averages below the first and is raised above it. 10.5 is
    // stored as 10.
    okAndSettle();
    // Only three of the four readings are given here, so the DAC must still be at 32. The fourth,
    // below, makes the sum 42 and the average 10.5, and moves the DAC to 75 for the second point.
    for (int value : {10, 10, 11}) {
        testMode().rawForward = value;
        poll();
    }
    EXPECT_EQ(host.description, "....") << "a dot per reading after the OK's dot";
    EXPECT_EQ(logic.tuneRecord().PwrAdj[1], 32);
    testMode().rawForward = 11;
    poll();
    EXPECT_EQ(logic.tuneRecord().PwrAdj[1], 75);
    // This point averages 9, which is below the first point's 10, so it is stored as 10 + 1 = 11.
    // The stored points have to rise from one to the next.
    samplePoint({9, 9, 9, 9}, true);
    samplePoint({40, 40, 40, 40}, true);
    // The sum is 242 and the average 60.5, stored as 60: the fraction is dropped, not rounded up.
    // Completing this fourth point also selects DAC 140 for the fifth.
    samplePoint({60, 61, 60, 61}, true);
    EXPECT_EQ(logic.tuneRecord().PwrAdj[1], 140);
    samplePoint({90, 90, 90, 90}, true);
    EXPECT_EQ(logic.powerPoints.powerAd, (std::array<int16_t, 5>{10, 11, 40, 60, 90}));
    EXPECT_TRUE(logic.testDone[2]);

    // The screens from the power output test up to the RSSI calibration. The first entry has
    // already been reached, by the last power reading rather than by an OK, which is why the loop
    // below starts at index 1 and entry i is the stop after i presses.
    const std::vector<Stop> stops = {
        {9, 3},   {10, 3},  {10, 3},  {10, 3},                                // power out: Low, Mid, High
        {11, 4},  {12, 4},  {12, 4},  {12, 4},                                // mod balance: Mid, Low, High
        {13, 5},  {14, 5},                                                    // deviation
        {15, 6},  {16, 6},  {16, 6},  {16, 6},  {17, 7},  {18, 7},  {18, 7},  // Tx FC 8, Tx FC 5
        {18, 7},  {19, 8},  {20, 8},  {21, 9},  {21, 9},  {21, 9},            // receiver hook-up, front end
        {22, 10}, {22, 10}, {22, 10}, {23, 11}, {23, 11}, {23, 11}, {24, 12}, {25, 13},
    };
    // Confirms that the table and the run start level; without it a run that was off by one would
    // fail at every later entry with misleading numbers.
    ASSERT_EQ(StepNumber(logic.tuneStep), stops.front().step);
    for (size_t i = 1; i < stops.size(); ++i) {
        okAndSettle();
        ASSERT_EQ(StepNumber(logic.tuneStep), stops[i].step) << "after OK number " << i;
        EXPECT_EQ(logic.tuneTestIndex, stops[i].test) << "after OK number " << i;
        if (stops[i].step == 12) {
            EXPECT_TRUE(keyedWith("3"));
        }
        if (stops[i].step == 14) {
            EXPECT_TRUE(keyedWith("1"));
        }
        // From the receiver hook-up onward the transmitter must be off, at every stop and not only
        // at the first.
        if (stops[i].step >= 19) {
            EXPECT_FALSE(testMode().keyed);
        }
    }

    // Six RSSI points; the last one ends the receiver tests: "TXOFF", then the save question.
    for (int level = 0; level < 5; ++level)
        samplePoint({20 + 20 * level, 20 + 20 * level, 20 + 20 * level, 20 + 20 * level}, false);
    // Five of the six RSSI points are in, which must not yet end the tuning or ask to save.
    EXPECT_EQ(host.programs, 0);
    // The sixth point completes the calibration. No answer was queued for the save question, and
    // the host's default lets the programming go ahead.
    samplePoint({130, 130, 130, 130}, false);
    EXPECT_EQ(logic.rssiPoints.rssiAd, (std::array<int16_t, 6>{20, 40, 60, 80, 100, 130}));
    EXPECT_EQ(StepNumber(logic.tuneStep), 26);
    ASSERT_EQ(host.programs, 1);
    EXPECT_EQ(host.questions.back(), kTuningCompleteQuestion);
    EXPECT_EQ(host.programMode, ParmsRdWrMode::WriteCurrentProduction);
    // Tests 0 to 13 are the tuning tests. The verification tests, 14 and 15, are still to come and
    // are checked at the end of the run.
    for (int test = 0; test <= 13; ++test) EXPECT_TRUE(logic.testDone[static_cast<size_t>(test)]) << test;
    const RadioInfo& programmed = host.programmed.RadioInfo;
    EXPECT_EQ(programmed.channels[0].frequencyWarp, warp + 2);
    EXPECT_EQ(programmed.channels[15].userPowerSet, 255);
    EXPECT_EQ(programmed.powerCal, 200);
    EXPECT_EQ(programmed.rssiCal, 0);
    // The exact table contents are not checked here, only that the calibration points were turned
    // into something other than an all-zero table.
    EXPECT_NE(host.programmed.TableParms.PwrTable, (std::array<int16_t, 256>{}));
    EXPECT_NE(host.programmed.TableParms.RssiTable, (std::array<int16_t, 256>{}));

    // Programmed: test mode again for the verification tests, which visit RSSI levels 0, 2, 4.
    const size_t pairsBefore = testMode().pairs.size();
    // The host only records the request to program, so the test itself reports the result. The
    // pair count is taken before this call so that a rise proves test mode was entered again.
    logic.programmingComplete(true);
    settle();
    EXPECT_GT(testMode().pairs.size(), pairsBefore);
    okAndSettle();
    EXPECT_EQ(StepNumber(logic.tuneStep), 27);
    EXPECT_EQ(logic.calPointIndex, 0);
    okAndSettle();
    EXPECT_EQ(logic.calPointIndex, 2);
    okAndSettle();
    EXPECT_EQ(logic.calPointIndex, 4);
    okAndSettle();
    EXPECT_EQ(StepNumber(logic.tuneStep), 28);
    okAndSettle();
    EXPECT_EQ(StepNumber(logic.tuneStep), 29);
    // The point index starts at 1, not 0: the power verification leaves out Low, which the power
    // output test earlier in the run does visit.
    EXPECT_EQ(logic.tunePointIndex, 1);
    okAndSettle();
    EXPECT_EQ(logic.tunePointIndex, 2) << "power verification runs Mid, then High";
    okAndSettle();
    EXPECT_EQ(StepNumber(logic.tuneStep), 0);
    EXPECT_EQ(logic.tuneTestIndex, kNoTuneTest);
    EXPECT_TRUE(logic.testDone[14] && logic.testDone[15]);
    EXPECT_EQ(host.packetShown, 0) << "outside production mode the run ends without a reset";
    EXPECT_TRUE(boxes.shown().empty()) << boxTexts();
}

// Here the simulated reading depends on the DAC in force, so a point sampled before its DAC was
// set, or with a stale one, would give a wrong average. The fixed readings of the full run could
// not show that.
TEST_F(TuneRun, EachPowerPointIsMeasuredAtItsOwnDacWithTheTransmitterKeyed) {
    testMode().forwardFollowsPowerDac = true;
    host.selected.fill(false);
    host.selected[2] = true;
    ASSERT_NO_FATAL_FAILURE(openRun());
    okAndSettle();
    ASSERT_EQ(StepNumber(logic.tuneStep), 7);
    okAndSettle();
    for (int point = 0; point < 5; ++point) {
        okAndSettle();
        for (int reading = 0; reading < 4; ++reading) poll();
    }
    // DACs 32, 75, 100, 125, 140 read three quarters of themselves.
    EXPECT_EQ(logic.powerPoints.powerAd, (std::array<int16_t, 5>{24, 56, 75, 93, 105}));
    EXPECT_TRUE(logic.testDone[2]);
}

TEST_F(TuneRun, TheDacValuesWindowGetsTheModemsValuesAndItsConfirmedValuesCountAsTuned) {
    RadioParms modemParms = SimModem::DefaultRecord();
    modemParms.RadioInfo.powerAdj = {41, 42, 43};
    modemParms.RadioInfo.fcAdjust.TxMod5 = {7, 8, 9};
    ASSERT_NO_FATAL_FAILURE(openRun(modemParms));
    EXPECT_EQ(dacDefaults.powerDac, (Triple{41, 42, 43}));
    EXPECT_EQ(dacDefaults.fcAdjust.TxMod5, (Triple{7, 8, 9}));
    // Starts as a copy of what the window was given, so only the two changed fields differ, as
    // when the operator confirms after editing those two.
    DacDefaults confirmed = dacDefaults;
    confirmed.freqWarpAdj = -9;
    confirmed.modulationDac = {1, 2, 3};
    logic.updateDacValues(confirmed);
    EXPECT_EQ(logic.tuneRecord().FreqWarpAdj, -9);
    EXPECT_EQ(logic.tuneRecord().ModAdj, (Triple{1, 2, 3}));
    // The whole array is compared, so a test marked by mistake fails as well as one missed. The
    // unmarked ones are 0 (TCXO), 2 and 13 (calibrations), 8 (auto front end), and 14 and 15
    // (verifications).
    std::array<bool, kTuneTestCount> marked{};
    for (int test : {1, 3, 4, 5, 6, 7, 9, 10, 11, 12}) marked[static_cast<size_t>(test)] = true;
    EXPECT_EQ(logic.testDone, marked) << "the calibrations, TCXO, auto front end and verifications are not";
}

TEST_F(TuneRun, OnlyRxGainSelectedOpensOnTheReceiverHookUpAndEndsWithTheSaveQuestion) {
    host.selected.fill(false);
    host.selected[12] = true;
    ASSERT_NO_FATAL_FAILURE(openRun());
    EXPECT_EQ(StepNumber(logic.tuneStep), 19);
    const size_t sent = modem.commands.size();
    okAndSettle();
    EXPECT_EQ(StepNumber(logic.tuneStep), 24);
    EXPECT_GT(modem.commands.size(), sent) << "OK on the receiver hook-up retunes";
    // The No has to be queued before the OK, because that OK finishes the only selected test and
    // raises the save question at once.
    host.answers = {false};
    okAndSettle();
    EXPECT_TRUE(logic.testDone[12]);
    EXPECT_EQ(host.questions, std::vector<std::string>{kTuningCompleteQuestion});
    EXPECT_EQ(host.programs, 0) << "No keeps the modem as it is";
    EXPECT_EQ(StepNumber(logic.tuneStep), 0);
    EXPECT_FALSE(testMode().keyed);
}

TEST_F(TuneRun, ResultsProgrammedAtTheEndLeaveThePollQuietAndCloseStillWorks) {
    host.selected.fill(false);
    host.selected[12] = true;
    ASSERT_NO_FATAL_FAILURE(openRun());
    okAndSettle();
    okAndSettle();
    ASSERT_EQ(host.programs, 1);
    // With no verification test selected the run is already back at step 0 while the programming
    // is still going on. The completion reported next therefore arrives with no run in progress.
    ASSERT_EQ(StepNumber(logic.tuneStep), 0);
    logic.programmingComplete(true);
    const size_t sent = modem.commands.size();
    logic.onPoll();
    settle();
    EXPECT_EQ(modem.commands.size(), sent) << "nothing is polled until the next run";
    // Closing sends a reset first and the window closes only after its answer, so host.closed is
    // checked after settle().
    logic.close();
    settle();
    EXPECT_TRUE(host.closed) << "the reset goes out and the window closes";
}

TEST_F(TuneRun, NextAndPreviousMoveBetweenTheSelectedTestsAndTheirGroups) {
    host.selected.fill(false);
    // One test from each group: 1 belongs to the transmitter group (hook-up step 2), 9 to the
    // receiver group (step 19) and 14 to the verification group (step 26). Their own screens are
    // steps 5, 21 and 27.
    for (int test : {1, 9, 14}) host.selected[static_cast<size_t>(test)] = true;
    ASSERT_NO_FATAL_FAILURE(openRun());
    ASSERT_EQ(StepNumber(logic.tuneStep), 2);
    const size_t sent = modem.commands.size();
    logic.next();
    settle();
    EXPECT_EQ(StepNumber(logic.tuneStep), 5);
    EXPECT_EQ(modem.commands.size(), sent) << "Next on a hook-up screen does not retune";
    logic.previous();
    settle();
    EXPECT_EQ(StepNumber(logic.tuneStep), 2) << "back from the group's first test shows its hook-up";
    logic.next();
    settle();
    logic.next();
    settle();
    EXPECT_EQ(StepNumber(logic.tuneStep), 19) << "entering the receiver tests shows their hook-up";
    logic.next();
    settle();
    EXPECT_EQ(StepNumber(logic.tuneStep), 21);
    // Next out of the last receiver test raises the save question, so the answer is queued
    // beforehand. After the No the run goes on to step 26 instead of ending, because test 14 is
    // still selected.
    host.answers = {false};
    logic.next();
    settle();
    EXPECT_EQ(StepNumber(logic.tuneStep), 26);
    EXPECT_EQ(host.questions, std::vector<std::string>{kTuningCompleteQuestion})
        << "leaving the receiver tests ends the tuning, Next or OK";
    EXPECT_FALSE(logic.testDone[9]) << "Next never marks a test done";
    logic.next();
    settle();
    EXPECT_EQ(StepNumber(logic.tuneStep), 27);
    logic.previous();
    settle();
    EXPECT_EQ(StepNumber(logic.tuneStep), 26) << "back from the verification tests shows their hook-up";
    // Showing the verification hook-up again also puts the test index back to 9, the last selected
    // test before that group.
    EXPECT_EQ(logic.tuneTestIndex, 9);
}

TEST_F(TuneRun, PageKeysTrimTheStepsValueWithinItsRange) {
    ASSERT_NO_FATAL_FAILURE(openRun());
    logic.ok();  // step 3
    settle();
    EXPECT_FALSE(logic.keyDown(TuneLogic::Key::PageUp, false, false)) << "no adjust on the TCXO hook-up";
    struct Case {
        int32_t step;
        TuneLogic::Key key;
        bool ctrl, other;
        int16_t before, after;
        bool consumed;
    };
    // Ctrl makes the change 10 instead of 1, and values wrap at the end of their range. The power
    // DAC runs from 0 to 255: 5 - 10 = -5 becomes 251. The warp runs from -128 to 127: 120 + 10 =
    // 130 becomes -126.
    const Case cases[] = {
        {10, TuneLogic::Key::PageDown, false, false, 0, 255, true},  // power DAC
        {10, TuneLogic::Key::PageUp, false, false, 255, 0, true},
        {10, TuneLogic::Key::PageUp, true, false, 5, 15, true},
        {10, TuneLogic::Key::PageDown, true, false, 5, 251, true},
        {6, TuneLogic::Key::PageUp, true, false, 120, -126, true},  // signed frequency warp
        {6, TuneLogic::Key::PageDown, false, false, -128, 127, true},
        {6, TuneLogic::Key::PageUp, false, true, 3, 3, false},  // Shift does nothing
    };
    for (const Case& c : cases) {
        // The step is set directly instead of being walked to, so showStep() must follow to make
        // the screen match it before the key is pressed.
        logic.tuneStep = static_cast<TuneStep>(c.step);
        logic.tunePointIndex = 0;
        logic.showStep();
        // A reference into the tuning record, so that the value set here is the one keyDown
        // changes and the check afterwards reads the result. Index 0 matches the tunePointIndex
        // set above.
        int16_t& value = c.step == 6 ? logic.tuneRecord().FreqWarpAdj : logic.tuneRecord().PwrAdj[0];
        value = c.before;
        EXPECT_EQ(logic.keyDown(c.key, c.ctrl, c.other), c.consumed) << c.step << " " << c.before;
        EXPECT_EQ(value, c.after) << c.step << " " << c.before;
        // An ignored key does not refresh the displayed value, which would still show what was
        // there before value was set, so it is compared only for keys that were taken.
        if (c.consumed) {
            EXPECT_EQ(host.adjustValue, std::to_string(c.after)) << c.step;
        }
        settle();
    }
    EXPECT_FALSE(logic.keyDown(TuneLogic::Key::F7, false, false)) << "F7 only in engineering mode";
    engineeringFlag = true;
    EXPECT_TRUE(logic.keyDown(TuneLogic::Key::F7, false, false));
    EXPECT_FALSE(logic.readingsEnabled);
}

// The order of calls is the point here: start() programs the defaults, programmingComplete() only
// notes success, the next activate() fetches, and updateParms() delivers what was read. Only then
// can the run move to its first selected test.
TEST_F(TuneRun, ProductionStartProgramsDefaultsThenReadsThemBackAndTheEndResetsTheModem) {
    productionFlag = true;
    host.selected.fill(false);
    host.selected[14] = true;
    host.deck.shortId = 7;
    logic.start();
    ASSERT_EQ(host.programs, 1);
    EXPECT_EQ(host.programMode, ParmsRdWrMode::WriteDefaults);
    // The deck's short ID must reach both places of the programmed record, the version information
    // and the origin address.
    EXPECT_EQ(host.programmed.VersionInfo.shortId, 7);
    EXPECT_EQ(host.programmed.Device0Parms.originAddress, 7);
    EXPECT_FALSE(host.buttonsEnabled);
    logic.onPoll();
    EXPECT_FALSE(logic.protocol.requestInFlight()) << "nothing is polled while programming";
    logic.programmingComplete(true);
    EXPECT_EQ(host.fetches, 0);
    logic.activate();
    EXPECT_EQ(host.fetches, 1) << "the parameters are read back at the next activation";
    EXPECT_EQ(StepNumber(logic.tuneStep), 1);
    // The fake host counts the fetch but reads nothing, so the test fills currentParms itself
    // before reporting the read as done.
    currentParms = SimModem::DefaultRecord();
    logic.updateParms(true);
    settle();
    logic.activate();
    settle();
    ASSERT_EQ(StepNumber(logic.tuneStep), 26);
    // Four presses carry test 14 from its hook-up to the end: to RSSI level 0, then 2, then 4,
    // then out of the run.
    for (int i = 0; i < 4; ++i) okAndSettle();
    EXPECT_EQ(host.programs, 1) << "with no tuning test run there is nothing to save";
    EXPECT_EQ(StepNumber(logic.tuneStep), 0);
    EXPECT_EQ(host.packetShown, 1) << "the reset over, the packet test window comes up";
    EXPECT_FALSE(host.closed);
    // Either spelling of the reset is accepted, but only one reset in total may have gone out.
    EXPECT_EQ(commandsStartingWith("XSTATIONRESET").size() + commandsStartingWith("STATIONRESET").size(), 1u);
}

TEST_F(TuneRun, ProductionStartLoadsTheStoredUnitFilesOfTheDeck) {
    productionFlag = true;
    ScratchDir dir;
    platform::SetProgramFolderForTests(dir.root());
    QDir(QString::fromStdString(dir.root())).mkpath("TST");
    QDir(QString::fromStdString(dir.root())).mkpath("DAT");
    TransceiverParms stored;
    stored.frontEndDacAdj = {11, 22, 33};
    stored.rssiCal = -7;
    // start() works out the file names from the deck by itself. These arguments have to describe
    // the fixture's deck, or start() would look for other files and load neither of these.
    const std::string testFile = dir.path("TST/" + TuneTestFileName("", 0, 5, 1, 0));
    ASSERT_TRUE(SaveTestFile(testFile, stored));
    RadioParms storedParms = SimModem::DefaultRecord();
    storedParms.CwidInfo.string = "STORED";
    const std::string dataFile = dir.path(TuneDataFileName("", 0, 5, 1, 0));
    ASSERT_TRUE(SaveDataFile(dataFile, storedParms));
    // A value that cannot be read is named, with what its field kept, as the File menu's open does.
    ASSERT_TRUE(ini::WriteProfileString(testFile, "Tune Adjusts", "Tx Dev", "abc"));
    ASSERT_TRUE(ini::WriteProfileString(dataFile, "Device 0 Parameters", "Activity Timeout", "xyz"));
    // Emptied so that the names found after start() can only have been set by start().
    testFileName.clear();
    dataFileName.clear();
    logic.start();
    platform::SetProgramFolderForTests("");
    EXPECT_EQ(testFileName, testFile);
    EXPECT_EQ(dataFileName, dataFile);
    ASSERT_EQ(host.messages.size(), 2u);
    EXPECT_TRUE(host.messages[0].starts_with("Values of the test file " + testFile)) << host.messages[0];
    EXPECT_NE(host.messages[0].find("\r\nTune Adjusts, Tx Dev=abc: kept "), std::string::npos)
        << host.messages[0];
    EXPECT_TRUE(host.messages[1].starts_with("Values of the data file " + dataFile)) << host.messages[1];
    EXPECT_NE(host.messages[1].find("\r\nDevice 0 Parameters, Activity Timeout=xyz: kept "),
              std::string::npos)
        << host.messages[1];
    ASSERT_EQ(host.programs, 1);
    // The programmed record is built from several sources: the CW ID text comes from the data
    // file, while the front end DACs and the RSSI calibration come from the test file.
    EXPECT_EQ(host.programmed.CwidInfo.string, "STORED") << "the stored parameter file under the defaults";
    EXPECT_EQ(host.programmed.RadioInfo.frontEndAdj, (Triple{11, 22, 33})) << "the stored test file's DACs";
    EXPECT_EQ(host.programmed.RadioInfo.rssiCal, -7);
    testFileName.clear();
    dataFileName.clear();
}

// A stored unit file that is there but cannot be read at all is named with the reason, in one box
// for each file, as File > Open names a data file it refuses; the run goes on without it.
TEST_F(TuneRun, ProductionStartNamesTheStoredUnitFilesItCannotRead) {
    productionFlag = true;
    ScratchDir dir;
    platform::SetProgramFolderForTests(dir.root());
    QDir(QString::fromStdString(dir.root())).mkpath("TST");
    const std::string testFile = dir.path("TST/" + TuneTestFileName("", 0, 5, 1, 0));
    // The bytes FF FE are the little-endian UTF-16 mark; the loop then writes each character
    // followed by a zero byte, so the file is proper UTF-16 and not just damaged text.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("[Tune Adjusts]\r\nTx Dev=5\r\n")) (utf16 += c) += '\0';
    writeFile(testFile, utf16);
    const std::string dataFile = dir.path(TuneDataFileName("", 0, 5, 1, 0));
    writeFile(dataFile, "[Another Program]\r\nSetting=1\r\n");
    testFileName.clear();
    dataFileName.clear();
    logic.start();
    platform::SetProgramFolderForTests("");
    // A file that was refused must not become the current one, so both names stay empty.
    EXPECT_EQ(testFileName, "");
    EXPECT_EQ(dataFileName, "");
    EXPECT_EQ(
        host.messages,
        (std::vector<std::string>{
            "The test file " + testFile +
                " could not be read.\r\nIt is UTF-16 text, which the program neither reads nor writes: it "
                "takes single-byte (ANSI) text only.",
            "The data file " + dataFile +
                " could not be read.\r\nIt holds none of the sections of a user data file."}));
    EXPECT_EQ(host.programs, 1) << "the defaults are programmed all the same";
}

TEST_F(TuneRun, AnInvalidShortIdProgramsNothing) {
    productionFlag = true;
    host.deck.shortId = 255;
    logic.start();
    EXPECT_EQ(host.programs, 0);
    EXPECT_FALSE(host.buttonsEnabled);
    // This refusal comes up as a message box of its own and not through host.messages, and it has
    // to name the rejected number.
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_NE(boxes.shown()[0].text.find("255"), std::string::npos) << boxTexts();
}

TEST_F(TuneRun, AWideBandDeckAtAWideChannelIsRefusedOnceAndTheWindowClosesAfterTheReset) {
    RadioParms q657 = SimModem::DefaultRecord();
    q657.RadioInfo.radioType = 3;
    q657.RadioInfo.radioRange = 0;
    q657.RadioInfo.channelBandwidth = 0;
    logic.start();
    currentParms = q657;
    logic.updateParms(true);
    settle();
    EXPECT_TRUE(logic.bandwidthRefused);
    // Comparing with a one-element list also proves that the refusal was not repeated.
    EXPECT_EQ(host.messages, std::vector<std::string>{kBandwidthRefusedQ657});
    EXPECT_EQ(host.dacShown, 0);
    EXPECT_TRUE(host.closed) << "closed once the reset was answered";
}

// The read that Start began ends without the modem's parameters (its own box said why: no answer, the
// line another run's): the run never began, and the window waits at Start again with its buttons on,
// rather than on "Getting Tune Parameters.." for a read that will not come.
TEST_F(TuneRun, AStartWhoseReadFailsWaitsAtStartAgain) {
    logic.start();
    ASSERT_EQ(StepNumber(logic.tuneStep), 1);
    ASSERT_FALSE(host.buttonsEnabled);
    // Reports the failed read. The modem's command list stays empty below because the read was
    // requested through the host and the test-mode protocol never began.
    logic.updateParms(false);
    EXPECT_EQ(StepNumber(logic.tuneStep), 0);
    EXPECT_TRUE(host.buttonsEnabled);
    EXPECT_TRUE(logic.protocol.idle());
    EXPECT_TRUE(modem.commands.empty());
}

TEST_F(TuneRun, NoDsrAtStartSaysSoAndStartsNothing) {
    host.dsrOn = false;
    logic.start();
    EXPECT_EQ(host.messages, std::vector<std::string>{kTestNoDsrText});
    EXPECT_EQ(host.fetches, 0);
    EXPECT_EQ(StepNumber(logic.tuneStep), 0);
}

}  // namespace tgx::test

namespace tgx::test {

// Next on the last receiver test while a reading is in flight: the "TXOFF" that ends the tuning
// tests waits for the reading (which is shown), then goes before the retune that Next also asked
// for, and only its acknowledgement brings the save question.
TEST_F(TuneRun, TheTxOffEndingTheTuningTestsFollowsTheReadingInFlightAndGoesFirst) {
    host.selected.fill(false);
    host.selected[12] = true;
    ASSERT_NO_FATAL_FAILURE(openRun());
    okAndSettle();
    ASSERT_EQ(StepNumber(logic.tuneStep), 24);
    testMode().rssiDbm = -77;
    host.reading.clear();
    const size_t mark = modem.commands.size();
    // onPoll() is called without settling, so the request has gone out and its answer is still to
    // come. That is the state the rest of the test needs.
    logic.onPoll();
    ASSERT_EQ(logic.protocol.state(), TestModeState::Reading);
    logic.next();
    EXPECT_EQ(logic.protocol.state(), TestModeState::Reading) << "the reading is not abandoned";
    EXPECT_TRUE(logic.protocol.pending(Pending::TxOff));
    EXPECT_TRUE(host.questions.empty());
    settle();
    EXPECT_EQ(host.reading, "-77 dBm");
    EXPECT_EQ(host.questions, std::vector<std::string>{kTuningCompleteQuestion});
    ASSERT_EQ(host.programs, 1);
    // The retune waits for the programming of the results; nothing went between.
    const std::vector<std::string> words = commandWords();
    // Only commands sent after the mark are compared, and the list must match exactly, so a retune
    // slipping in before or after TXOFF would fail here.
    EXPECT_EQ(std::vector<std::string>(words.begin() + static_cast<std::ptrdiff_t>(mark), words.end()),
              (std::vector<std::string>{"GETRSSI", "TXOFF"}));
    EXPECT_FALSE(testMode().keyed);
}

// The window activated while a reading is in flight: test mode is entered again once the reading
// is answered, not on top of it.
TEST_F(TuneRun, AnActivationDuringARequestEntersTestModeAfterIt) {
    ASSERT_NO_FATAL_FAILURE(openRun());
    ASSERT_EQ(StepNumber(logic.tuneStep), 2);
    const size_t pairs = testMode().pairs.size();
    const size_t mark = modem.commands.size();
    host.diagShown = false;
    logic.onPoll();
    ASSERT_EQ(logic.protocol.state(), TestModeState::Reading);
    logic.activate();
    EXPECT_EQ(logic.protocol.state(), TestModeState::Reading);
    // The one command past the mark is the reading's own request, made by onPoll().
    EXPECT_EQ(modem.commands.size(), mark + 1) << "nothing goes out on top of the reading";
    settle();
    EXPECT_TRUE(host.diagShown) << "the reading was answered";
    ASSERT_GT(testMode().pairs.size(), pairs) << "test mode entered again";
    const std::vector<std::string> words = commandWords();
    // Guards the two indexed accesses below, which would otherwise read past the end if test mode
    // had not been entered again.
    ASSERT_GT(words.size(), mark + 1);
    EXPECT_EQ(words[mark], "DIAG");
    // rfind with position 0 can match only at the start of the string, so this is a test for the
    // prefix.
    EXPECT_EQ(words[mark + 1].rfind("DEV00SET", 0), 0u) << words[mark + 1];
    EXPECT_EQ(words.back(), "TJDECK00SET 01:");
    EXPECT_NE(std::find(words.begin() + static_cast<std::ptrdiff_t>(mark), words.end(), "ONTP"), words.end());
}

}  // namespace tgx::test
