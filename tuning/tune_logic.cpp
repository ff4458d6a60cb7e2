/*
 * Runs a radio modem's guided tuning as a step machine: hook-up screens, transmitter and receiver
 * adjustments, then verification. Start programs defaults or reads the modem's parameters,
 * updateParms fills the tune record from them, and an answered DevSet opens the run. The buttons
 * then move tuneStep, tuneTestIndex and the point indexes, showStep derives the transmit mode,
 * adjust kind and reading kind, and a retune carries the settings to the modem. Replies come back
 * through chainEnded and readingTaken, which key the transmitter, collect calibration samples and
 * save the results. Steps must therefore be shown before their retune is answered.
 */
#include "tuning/tune_logic.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "core/datafile.h"
#include "core/defaults.h"
#include "core/features.h"
#include "core/filenames.h"
#include "core/modes.h"
#include "core/shortid.h"
#include "core/testfile.h"
#include "deck/synth.h"
#include "deck/tuneconv.h"
#include "diagnostics/diagformat.h"
#include "link/classcomm.h"
#include "link/dmpframe.h"
#include "link/requestengine.h"
#include "testmode/testmodeframe.h"

namespace tgx {

namespace {

// The power DAC the first power calibration point is measured at.
constexpr int16_t kFirstPowerCalDac = 32;
// Takes the place of the value above while the deck text is "Q657". It serves calibration point 0;
// the later points take their DAC from the power level tables in sampleTaken.
constexpr int16_t kFirstPowerCalDacQ657 = 25;
// Calibration indexes run 0 to 4; reaching 5 ends the power calibration.
constexpr int kPowerCalPoints = 5;
// Indexes run 0 to 5. The RSSI verification shares this bound but moves in twos, so it stops when
// its index becomes 6.
constexpr int kRssiCalPoints = 6;
// openTuningRun refuses a deck of this radio type, or of the next one, unless its channel
// bandwidth is kNarrowBandwidth.
constexpr int32_t kWideBandQ657 = 3;
constexpr int32_t kWideBandQ647 = 4;
constexpr int32_t kNarrowBandwidth = 1;  // 12.5 kHz

// Must be asked before a point index is cast to size_t, because a negative index would turn into a
// huge one and reach far outside the per-point tables.
bool validPoint(int16_t point) {
    return point >= 0 && point < kTunePointCount;
}

// A search for a selected test that finds none ends at kTuneTestCount, which fails here;
// selectTestStep then turns it into kNoTuneTest.
bool validTest(int32_t index) {
    return index >= 0 && index < kTuneTestCount;
}

// The "TXOFF" that ends the tuning tests goes out before anything else that waited for the line,
// so that the results are saved with the transmitter off.
TestModeProtocolOptions TuneProtocolOptions() {
    TestModeProtocolOptions options;
    // Retunes and parameter blocks stand ahead of TxOn, so the transmitter is keyed on the new
    // settings, and readings come last so that polling does not hold up a command.
    options.pendingOrder = {Pending::TxOff, Pending::Retune, Pending::ParameterBlock, Pending::TxOn,
                            Pending::Reading};
    return options;
}

}  // namespace

TuneLogic::TuneLogic(TuneHost& host, classComm& port)
    : protocol(host, port, *this, TuneProtocolOptions()), host_(host) {}

// The deck choice is asked afresh on each call, so a changed selection takes effect at the next
// calibration point.
bool TuneLogic::q657Selected() const {
    return host_.deckChoice().radioTypeText == "Q657";
}

void TuneLogic::load() {
    // The protocol is stopped before the run's flags are cleared, so that no chain still under way
    // acts on half-reset state.
    protocol.stop();
    protocol.takeModemAsItIs();
    protocol.record().forget();
    rereading_ = false;
    closeRequested = false;
    displayQ657Dacs = displayQ647Dacs = false;
    bandwidthRefused = bandwidthMessageShown = false;
    finishAfterTxOff_ = waitingForRestart_ = samplingInFlight_ = false;
    phase_ = Phase::None;
    host_.enableStepButtons(true);
    tunePointIndex = 2;
    setStep(TuneStep::Start);
    showStep();
    // These assignments have to follow showStep, which writes adjustKind and readingKind from the
    // screen it computes and would otherwise replace them.
    adjustKind = TuneAdjust::None;
    readingKind = TuneReading::Diag;
    readingsEnabled = true;
}

// ---- the screen

void TuneLogic::showStep() {
    // The screen is computed from a snapshot of the run's state, and what it decides is written
    // back to this object: stepTxMode is used by chainEnded, adjustKind by keyDown and readingKind
    // by onPoll. A step that is set but not shown leaves those three at the previous step's
    // values.
    TuneStepInputs in;
    in.tuneStep = StepNumber(tuneStep);
    in.tunePointIndex = tunePointIndex;
    in.calPointIndex = calPointIndex;
    in.tunePoints = tunePoints;
    in.rxOffsetHz = rxOffsetHz;
    in.txOffsetHz = txOffsetHz;
    in.tuneRecord = tuneRecord();
    in.levels = levels;
    in.deviationLevelKhz = deviationLevelKhz;
    in.deviationToleranceHz = deviationToleranceHz;
    in.rxGainDevLevelKhz = rxGainDevLevelKhz;
    in.powerPoints = powerPoints;
    in.rssiPoints = rssiPoints;
    in.boardRev = windowParms().VersionInfo.boardRev;
    in.radioTypeText = host_.deckChoice().radioTypeText;
    in.engineering = engineeringFlag;
    const TuneStepScreen screen = ComputeStepScreen(in);
    // A screen that is not valid is still handed to the host, but the modes of the last valid one
    // stay in force.
    if (screen.valid) {
        stepTxMode = screen.stepTxMode;
        adjustKind = screen.adjustKind;
        readingKind = screen.readingKind;
        // Cleared before showStepNumbers below, so the number on the screen matches the index that
        // next() and goToNextTest() will start from.
        if (screen.clearsTestIndex) tuneTestIndex = kNoTuneTest;
    }
    host_.showScreen(screen);
    host_.showStepNumbers(StepNumber(tuneStep), tuneTestIndex);
}

void TuneLogic::showAdjustValues() {
    // An adjust kind that yields no value leaves the displayed one untouched.
    if (const auto value = TuneAdjustValue(tuneRecord(), adjustKind, tunePointIndex))
        host_.showAdjustValue(*value);
}

// ---- the deck blocks

void TuneLogic::refreshTuneRecord(bool) {
    // Derives the values for the current point from the stored trims: the frequencies with their
    // offsets, and the Set fields from the Adj tables. A change made to an Adj entry therefore
    // reaches its Set field when this runs, which is why the buttons and keys write PwrAdj and
    // then ask for a retune.
    TuneParms& t = tuneRecord();
    // Without a matching plan entry a default-constructed point is used, which avoids reading
    // outside tunePoints.
    const RadioSpecPoint point =
        tunePointIndex >= 0 && tunePointIndex < static_cast<int16_t>(tunePoints.size())
            ? tunePoints[static_cast<size_t>(tunePointIndex)]
            : RadioSpecPoint{};
    t.RxFreq = OffsetFrequency(point.rxFrequency, rxOffsetHz);
    t.TxFreq = OffsetFrequency(point.txFrequency, txOffsetHz);
    if (validPoint(tunePointIndex)) {
        const auto p = static_cast<size_t>(tunePointIndex);
        // Skipped when the point is out of range, so the Set fields then keep the values of the
        // last point that was tuned.
        t.FrontSet = t.FrontAdj[p];
        t.ModSet = t.ModAdj[p];
        t.PwrSet = t.PwrAdj[p];
    }
    t.GainSet = t.GainAdj;
    t.DevSet = t.DevAdj;
    t.UserPwrSet = 255;
    t.PwrMeter = 0;
    t.Sa7026Synth = host_.deckChoice().sa7026;
    // The FC steps tune to the channel where the fractional spur shows.
    if (step() == TuneStep::TxFc8Adjust || step() == TuneStep::TxFc5Adjust) {
        int16_t mode = step() == TuneStep::TxFc8Adjust ? 8 : 5;
        // Starts from the frequency computed above with its offset already applied, so this must
        // stay after the OffsetFrequency lines.
        t.TxFreq = GetChannelStep(t, t.TxFreq, mode, engineeringFlag);
    } else if (step() == TuneStep::RxFc8Adjust || step() == TuneStep::RxFc5Adjust) {
        int16_t mode = step() == TuneStep::RxFc8Adjust ? 8 : 5;
        t.RxFreq = GetChannelStep(t, t.RxFreq, mode, engineeringFlag);
    }
    // Uses the frequencies as just moved by the FC steps, and falls back to point 0 when the
    // current point is out of range.
    SetFcCaptions(t, nullptr, true, true, validPoint(tunePointIndex) ? tunePointIndex : 0);
    // Whether the reload keys the transmitter is decided when it ends, by the step shown then.
    protocol.markTransmitter(false);
    showAdjustValues();
}

// ---- selecting tests

void TuneLogic::selectFirstTest() {
    // Tests are numbered in groups, transmitter first, then receiver, then verification. The
    // lowest selected index therefore tells which hook-up screen the run opens with; with nothing
    // selected it goes back to Start.
    int i = 0;
    while (i < kTuneTestCount && !host_.testSelected(i)) ++i;
    if (i < kFirstReceiverTest) {
        setStep(TuneStep::TxHookUp);
    } else if (i < kFirstVerifyTest) {
        setStep(TuneStep::RxHookUp);
    } else if (i < kNoTuneTest) {
        setStep(TuneStep::VerifyHookUp);
    } else {
        setStep(TuneStep::Start);
        // No test will follow to drive the line, so commands that waited are released here,
        // provided nothing is in progress.
        if (protocol.idle()) protocol.runPendingCommands();
    }
    showStep();
}

// Puts the step and point at the beginning of the given test and returns the index the caller must
// store in tuneTestIndex. An index outside the table leads to Start and gives kNoTuneTest. The
// screen is not redrawn here, because callers may still replace the step with a hook-up screen.
int32_t TuneLogic::selectTestStep(int32_t testIndex) {
    int32_t newIndex = testIndex;
    if (validTest(testIndex)) {
        setStep(static_cast<TuneStep>(TuneTest(testIndex).firstStep));
        tunePointIndex = TuneTest(testIndex).firstPoint;
    } else {
        setStep(TuneStep::Start);
        tunePointIndex = 2;
        newIndex = kNoTuneTest;
    }
    calPointIndex = 0;
    // Collected samples belong to the test being left; stopping here keeps them out of the next
    // test's averages.
    readings.stop();
    setTransmitFlag(false);
    return newIndex;
}

void TuneLogic::goToNextTest(int32_t fromTest) {
    // Kept from before the move, because the tests below recognise a change of group by comparing
    // the old index with the new one.
    const int32_t previous = tuneTestIndex;
    int32_t i = std::max(fromTest, 0);
    while (i < kTuneTestCount && !host_.testSelected(i)) ++i;
    const int32_t t = selectTestStep(i);
    tuneTestIndex = t;
    // Entering a new group shows its hook-up screen instead of the test's first step.
    // tuneTestIndex already names the new test, so the next call starts inside the group and does
    // not stop here again.
    if (previous < kFirstReceiverTest && t >= kFirstReceiverTest && t < kFirstVerifyTest) {
        setStep(TuneStep::RxHookUp);
    } else if (previous < kFirstVerifyTest && t >= kFirstVerifyTest && t < kNoTuneTest) {
        setStep(TuneStep::VerifyHookUp);
    } else if (t >= kNoTuneTest) {
        setStep(TuneStep::Start);
        tuneTestIndex = kNoTuneTest;
    }
    showStep();
    // This also covers a run without verification tests, where the index jumps straight to
    // kNoTuneTest. Moves within the verification group fail the second condition, so they do not
    // save again.
    if (t >= kFirstVerifyTest && previous < kFirstVerifyTest) {
        // The transmitter and receiver tests are over: their results are saved once the
        // transmitter is off. A request in flight finishes first; "TXOFF" goes before anything
        // else that waits.
        finishAfterTxOff_ = true;
        // Only the request is made here; chainEnded sees the flag when the TXOFF chain ends and
        // calls finishTuning.
        protocol.sendTxOff();
    } else if (productionFlag && step() == TuneStep::Start && t >= kNoTuneTest && previous < kNoTuneTest) {
        // With this cleared, testEnded goes on to the packet test instead of closing the window,
        // except on an NVX link, where it closes in either case.
        closeRequested = false;
        protocol.sendStationReset();
    }
}

void TuneLogic::goToPreviousTest(int32_t fromTest) {
    // Searches downwards from the test below fromTest. When none is selected there, the index
    // stays at fromTest and found stays false, which sends the run to the hook-up screen of the
    // group it was in.
    const int32_t previous = tuneTestIndex;
    bool found = false;
    int32_t i = fromTest;
    if (fromTest != 0) {
        // The clamp keeps the search from starting above the last test when the run has no current
        // test.
        i = std::min(fromTest, kNoTuneTest) - 1;
        while (i >= 0 && !host_.testSelected(i)) --i;
        if (i < 0) {
            i = fromTest;
        } else {
            found = true;
        }
    }
    const int32_t t = selectTestStep(i);
    tuneTestIndex = t;
    // Leaving a group backwards stops at that group's hook-up screen, the mirror of goToNextTest.
    // Verification is checked first because its indexes also satisfy the receiver condition below.
    if (previous >= kFirstVerifyTest && (t < kFirstVerifyTest || !found)) {
        setStep(TuneStep::VerifyHookUp);
    } else if (previous >= kFirstReceiverTest && (t < kFirstReceiverTest || !found)) {
        setStep(TuneStep::RxHookUp);
    } else if (!found) {
        setStep(TuneStep::TxHookUp);
    }
    showStep();
}

// ---- the buttons

void TuneLogic::start() {
    // Another run holds the line (a bench test, also while its modem is away): Start is refused in
    // one box naming that run, and nothing of this run begins.
    if (protocol.refusedToPerson()) return;
    testDone.fill(false);
    host_.focusOk();
    readings.stop();
    // Without DSR there is no modem to read. The message is held back when the host has already
    // told the person about it.
    if (!host_.dsr()) {
        if (!host_.dsrFailureTold()) host_.message(kTestNoDsrText);
        return;
    }
    // Outside production mode the question is not asked at all, because the first condition
    // decides. Answering no in production leads to the same place: the modem is tuned from the
    // parameters it already holds.
    if (!productionFlag || !host_.askYesNo(kOverwriteWithDefaultsQuestion)) {
        fetchCurrentParms();
        return;
    }
    host_.enableStepButtons(false);
    const TuneDeckChoice deck = host_.deckChoice();
    // The defaults are built for this type and range, so both are set first; applyDeckDefaults
    // sets them again after the data file has been loaded, so that the person's choice wins.
    workingParms.RadioInfo.radioType = deck.radioType;
    workingParms.RadioInfo.radioRange = deck.radioRange;
    BuildDefaultParameters(workingParms, true);
    loadTuneFiles(deck);
    // Rounds the entered number and limits it to the int16_t range before the cast, which would be
    // undefined outside it: 40000 becomes 32767 and is then judged by ValidateShortId.
    const auto id = static_cast<int16_t>(std::clamp(std::nearbyint(deck.shortId), -32768.0, 32767.0));
    const int16_t maxId = SupportsExtendedShortId(workingParms.VersionInfo) ? 1023 : 254;
    if (!ValidateShortId(id, maxId, true)) return;
    applyDeckDefaults(deck, id);
    currentParms = workingParms;
    // The phase is set before programming is asked for, since programmingComplete reads it to tell
    // defaults from results. A request that is turned down ends through the same method.
    phase_ = Phase::ProgrammingDefaults;
    protocol.setState(TestModeState::Programming);
    if (!host_.programParms(currentParms, ParmsRdWrMode::WriteDefaults, id)) programmingComplete(false);
}

void TuneLogic::applyDeckDefaults(const TuneDeckChoice& deck, int16_t shortId) {
    // The trims come from testParms, so loadTuneFiles has to run first. Whatever the data file put
    // into these fields of workingParms is replaced.
    RadioInfo& r = workingParms.RadioInfo;
    workingParms.VersionInfo.shortId = shortId;
    // finishTuning later passes this address along when it programs the results.
    workingParms.Device0Parms.originAddress = shortId;
    r.radioType = deck.radioType;
    r.radioRange = deck.radioRange;
    r.channelBandwidth = deck.bandwidth;
    r.sa7026Synth = deck.sa7026;
    r.highBand = deck.highRxBand;
    r.frontEndAdj = testParms.frontEndDacAdj;
    r.modAdj = testParms.modDacAdj;
    r.powerAdj = testParms.powerDacAdj;
    r.fcAdjust = testParms.fcAdjust;
    r.rssiCal = testParms.rssiCal;
    r.q6x7Bw25kAvailable = testParms.bw25kAvail;
    r.q6x7Bw12p5kAvailable = testParms.bw12p5kAvail;
    r.q6x7Bw6p25kAvailable = testParms.bw6p25kAvail;
    r.q657AltDevSet = testParms.altDevSet;
    r.q657AltGainSet = testParms.altGainSet;
}

void TuneLogic::loadTuneFiles(const TuneDeckChoice& deck) {
    // The error_code overload is used so that a file system error counts as "not there" instead of
    // throwing out of the search.
    const TuneFileSearch found =
        FindTuneFiles(deck.radioType, deck.radioRange, deck.bandwidth, deck.highRxBand, testFileName,
                      dataFileName, [](const std::string& name) {
                          std::error_code error;
                          return std::filesystem::is_regular_file(name, error);
                      });
    // A file that is there but cannot be read is named with the reason, as File > Open names it; the
    // run goes on with what the records hold.
    const auto tell = [this](const FileLoadResult& result, std::string_view kind, const std::string& name) {
        // Refused files and unreadable single values are reported separately: a file can be loaded
        // and still have values to tell about.
        if (result.refused()) host_.message(FileRefusedText(kind, name, result));
        if (!result.unread.empty()) host_.message(UnreadValuesText(kind, name, result.unread));
    };
    const FileLoadResult test = LoadTestFile(testParms, found.testFile);
    // The remembered and displayed name changes only after a successful load, so it keeps naming
    // the file that is actually in use.
    if (test) {
        testFileName = found.testFile;
        host_.displayFilenames();
    }
    tell(test, "test file", found.testFile);
    // Loaded over the defaults that start() has just built in workingParms.
    const FileLoadResult data = LoadDataFile(workingParms, found.dataFile);
    if (data) {
        dataFileName = found.dataFile;
        host_.displayFilenames();
    }
    tell(data, "data file", found.dataFile);
}

void TuneLogic::fetchCurrentParms() {
    protocol.record().readStarted();
    host_.fetchCurrentParms(CurrentParmsSet::WithTables);
    protocol.setState(TestModeState::Fetching);
    samplingInFlight_ = false;
    // This step marks a run that has not opened yet: chainEnded opens it when DevSet is answered
    // here, and updateParms returns to Start if the read fails.
    setStep(TuneStep::ReadingParms);
    showStep();
    host_.enableStepButtons(false);
}

void TuneLogic::ok() {
    // A press by the person lifts the hold that keyingLost put on the transmitter, so the next
    // answered retune may key it again.
    keyAwaitsPerson_ = false;
    // Taken before anything moves, because goToNextTest changes tuneTestIndex and the wrong test
    // would be marked done.
    const int32_t test = tuneTestIndex;
    const auto markDoneAndGoOn = [&] {
        if (validTest(test)) testDone[static_cast<size_t>(test)] = true;
        goToNextTest(test + 1);
    };
    switch (step()) {
        case TuneStep::Start:
            start();
            return;
        case TuneStep::ReadingParms:
            return;
        case TuneStep::TxHookUp:
            goToNextTest(0);
            return;
        case TuneStep::TcxoHookUp:
        case TuneStep::FreqWarpHookUp:
        case TuneStep::PowerOutHookUp:
        case TuneStep::ModBalanceHookUp:
        case TuneStep::DeviationHookUp:
        case TuneStep::TxFc8HookUp:
        case TuneStep::TxFc5HookUp:
            // The test's adjust step follows its hook-up.
            setStep(static_cast<TuneStep>(StepNumber(tuneStep) + 1));
            // Each adjust step must be numbered directly after its hook-up step; backToHookUp
            // depends on the same layout when it subtracts one.
            setTransmitFlag(true);
            retuneChannel();
            showStep();
            return;
        case TuneStep::PowerCalHookUp:
            setStep(TuneStep::PowerCal);
            showStep();
            // The first calibration DAC must be in the table before the retune below, which
            // carries it to the modem.
            if (validPoint(tunePointIndex))
                tuneRecord().PwrAdj[static_cast<size_t>(tunePointIndex)] =
                    q657Selected() ? kFirstPowerCalDacQ657 : kFirstPowerCalDac;
            setTransmitFlag(true);
            retuneChannel();
            return;
        case TuneStep::PowerCal:
        case TuneStep::RssiCal:
            // Collecting makes onPoll ask for raw readings, which sampleTaken averages. The step
            // advances there, not at this press.
            readings.start();
            // Starts the row of progress dots that onMessage extends while samples come in.
            host_.setDescription(".");
            return;
        case TuneStep::TcxoAdjust:
        case TuneStep::FreqWarpAdjust:
        case TuneStep::DeviationAdjust:
        case TuneStep::AutoFrontEnd:
        case TuneStep::RxGainAdjust:
            // These tests take a single press: they are marked done and left at once.
            markDoneAndGoOn();
            retuneChannel();
            return;
        case TuneStep::ModBalanceAdjust:
        case TuneStep::PowerOutAdjust:
        case TuneStep::TxFc8Adjust:
        case TuneStep::TxFc5Adjust:
        case TuneStep::FrontEndAdjust:
        case TuneStep::RxFc8Adjust:
        case TuneStep::RxFc5Adjust:
        case TuneStep::PowerVerify:
            // Index 3 means that the last point has been passed. Mod balance goes 1, 0, 2 and then
            // 3, while the others simply count up to it.
            if (step() == TuneStep::ModBalanceAdjust) {
                // Mod balance runs Mid, Low, High.
                tunePointIndex = tunePointIndex == 1 ? 0 : tunePointIndex == 0 ? 2 : 3;
            } else {
                ++tunePointIndex;
            }
            if (tunePointIndex < 3) {
                showStep();
            } else {
                markDoneAndGoOn();
            }
            // Needed on both paths, since either the point or the whole test has changed.
            retuneChannel();
            return;
        case TuneStep::RxHookUp:
            goToNextTest(kFirstReceiverTest);
            retuneChannel();
            return;
        case TuneStep::VerifyHookUp:
            goToNextTest(kFirstVerifyTest);
            retuneChannel();
            return;
        case TuneStep::RssiVerify:
            // The verification visits the RSSI levels 0, 2 and 4.
            calPointIndex = static_cast<int16_t>(calPointIndex + 2);
            // The index goes 0, 2, 4; the third press makes it 6, which is no longer below
            // kRssiCalPoints and ends the test.
            if (calPointIndex < kRssiCalPoints) {
                showStep();
            } else {
                // The RSSI verification is the first of the verification tests.
                testDone[kFirstVerifyTest] = true;
                goToNextTest(kFirstVerifyTest + 1);
            }
            retuneChannel();
            return;
        case TuneStep::PowerVerifyHookUp:
            setStep(TuneStep::PowerVerify);
            showStep();
            retuneChannel();
            return;
        default:
            return;
    }
}

void TuneLogic::next() {
    // Unlike ok(), Next moves on without marking the test in testDone, so a skipped test stays out
    // of the results as not done.
    keyAwaitsPerson_ = false;
    switch (step()) {
        case TuneStep::Start:
        case TuneStep::ReadingParms:
            break;
        case TuneStep::TxHookUp:
            tuneTestIndex = 0;
            goToNextTest(0);
            break;
        case TuneStep::RxHookUp:
            // The index is placed inside the group before the call. Left among the transmitter
            // tests, it would look like a change of group and bring this hook-up screen up again;
            // left at kNoTuneTest, the later move to verification would go unnoticed and the
            // results would not be saved.
            tuneTestIndex = kFirstReceiverTest;
            goToNextTest(kFirstReceiverTest);
            break;
        case TuneStep::VerifyHookUp:
            tuneTestIndex = kFirstVerifyTest;
            goToNextTest(kFirstVerifyTest);
            break;
        default:
            goToNextTest(tuneTestIndex + 1);
            retuneChannel();
            break;
    }
    host_.focusOk();
}

void TuneLogic::previous() {
    keyAwaitsPerson_ = false;
    // A test's adjust step goes back to the hook-up screen of the same test.
    if (!backToHookUp()) previousFromHookUp();
    // Done for both ways back, so the retune below starts with the transmit flag off. showStep is
    // needed here because backToHookUp changes the step without drawing it.
    setTransmitFlag(false);
    showStep();
    retuneChannel();
}

void TuneLogic::previousFromHookUp() {
    switch (step()) {
        case TuneStep::Start:
        case TuneStep::ReadingParms:
            break;
        case TuneStep::TxHookUp:
            goToPreviousTest(0);
            break;
        case TuneStep::TcxoHookUp:
        case TuneStep::FreqWarpHookUp:
        case TuneStep::PowerCalHookUp:
        case TuneStep::PowerOutHookUp:
        case TuneStep::ModBalanceHookUp:
        case TuneStep::DeviationHookUp:
        case TuneStep::TxFc8HookUp:
        case TuneStep::PowerVerifyHookUp:
            goToPreviousTest(tuneTestIndex);
            break;
        case TuneStep::TxFc5HookUp:
            goToPreviousTest(TestOfStep(StepNumber(tuneStep)));
            break;
        case TuneStep::RxHookUp:
            goToPreviousTest(kFirstReceiverTest);
            break;
        case TuneStep::VerifyHookUp:
            goToPreviousTest(kFirstVerifyTest);
            break;
        default:
            // In the middle of a calibration, the first press returns to its first point and a
            // second one leaves the test. From RSSI point 3, for example, one press gives point 0
            // and the next goes to the previous test.
            if (calPointIndex != 0) {
                const int32_t test = TestOfStep(StepNumber(tuneStep));
                tuneTestIndex = test;
                calPointIndex = 0;
                readings.stop();
                if (validTest(test)) tunePointIndex = TuneTest(test).firstPoint;
            } else {
                goToPreviousTest(tuneTestIndex);
            }
            break;
    }
}

bool TuneLogic::backToHookUp() {
    // Returns false, with nothing changed, for a step that has no hook-up screen directly before
    // it; the caller then decides where to go.
    switch (step()) {
        case TuneStep::TcxoAdjust:
        case TuneStep::FreqWarpAdjust:
        case TuneStep::PowerCal:
        case TuneStep::PowerOutAdjust:
        case TuneStep::ModBalanceAdjust:
        case TuneStep::DeviationAdjust:
        case TuneStep::TxFc8Adjust:
        case TuneStep::TxFc5Adjust:
        case TuneStep::PowerVerify:
            break;
        default:
            return false;
    }
    // Looked up while tuneStep still names the adjust step, before the line below moves it.
    const int32_t test = TestOfStep(StepNumber(tuneStep));
    setStep(static_cast<TuneStep>(StepNumber(tuneStep) - 1));
    tuneTestIndex = test;
    calPointIndex = 0;
    readings.stop();
    if (validTest(test)) tunePointIndex = TuneTest(test).firstPoint;
    return true;
}

void TuneLogic::keyingLost() {
    // Set even when the step has no hook-up to return to: chainEnded then does not key the
    // transmitter until a button or an adjusting key is pressed.
    keyAwaitsPerson_ = true;
    if (!backToHookUp()) return;
    setTransmitFlag(false);
    // The calibration has been abandoned, so a reading still on its way must not be taken as a
    // sample of it.
    samplingInFlight_ = false;
    showStep();
}

bool TuneLogic::keyDown(Key key, bool ctrl, bool otherModifier) {
    // The return value tells the caller whether the key was used here.
    if (otherModifier) return false;
    keyAwaitsPerson_ = false;
    if (key == Key::F7) {
        if (ctrl || !engineeringFlag) return false;
        // Turns polling on or off: onPoll does nothing while this is false.
        readingsEnabled = !readingsEnabled;
        return true;
    }
    if (adjustKind == TuneAdjust::None) return false;
    // Page Down adds 255 or 246, which are -1 and -10 modulo 256, so one addition serves both
    // directions once wrapped to a byte. From 100, 355 wraps to 99, and with Ctrl 346 wraps to 90.
    const int step = key == Key::PageUp ? (ctrl ? 10 : 1) : (ctrl ? 246 : 255);
    TuneParms& t = tuneRecord();
    const bool pointed = validPoint(tunePointIndex);
    // The 0 merely gives a valid index; the cases that use p return first when no point is
    // selected.
    const auto p = static_cast<size_t>(pointed ? tunePointIndex : 0);
    switch (adjustKind) {
        case TuneAdjust::Power:
            if (!pointed) return false;
            t.PwrAdj[p] = WrapByteSetting(t.PwrAdj[p] + step);
            // Power takes effect through a retune, because refreshTuneRecord is what copies PwrAdj
            // into PwrSet; the trims below go out as parameter blocks.
            retuneChannel();
            break;
        case TuneAdjust::Modulation:
            if (!pointed) return false;
            t.ModAdj[p] = WrapByteSetting(t.ModAdj[p] + step);
            sendParameterBlock(AdjustCommand::ModFlatness);
            break;
        case TuneAdjust::Deviation:
            t.DevAdj = WrapByteSetting(t.DevAdj + step);
            sendParameterBlock(AdjustCommand::Deviation);
            break;
        case TuneAdjust::RxGain:
            t.GainAdj = WrapByteSetting(t.GainAdj + step);
            sendParameterBlock(AdjustCommand::RxGain);
            break;
        case TuneAdjust::FrontEnd:
            if (!pointed) return false;
            t.FrontAdj[p] = WrapByteSetting(t.FrontAdj[p] + step);
            sendParameterBlock(AdjustCommand::FrontEnd);
            break;
        case TuneAdjust::FreqWarp:
            t.FreqWarpAdj = WrapSignedSetting(t.FreqWarpAdj + step);
            sendParameterBlock(AdjustCommand::FreqWarp);
            break;
        case TuneAdjust::Fc:
            if (!pointed) return false;
            if (t.TxSelected) {
                // The new value goes both to the current setting and to the table entry for this
                // point and mode. The table is part of the tune record that finishTuning hands
                // over, so the trim outlasts a change of point.
                t.TxFcSet = WrapByteSetting(t.TxFcSet + step);
                (t.TxFcMode == 8 ? t.fcAdjust.TxMod8 : t.fcAdjust.TxMod5)[p] = t.TxFcSet;
            } else {
                t.RxFcSet = WrapByteSetting(t.RxFcSet + step);
                (t.RxFcMode == 8 ? t.fcAdjust.RxMod8 : t.fcAdjust.RxMod5)[p] = t.RxFcSet;
            }
            retuneChannel();
            break;
        case TuneAdjust::None:
            return false;
    }
    showAdjustValues();
    return true;
}

void TuneLogic::close() {
    closeRequested = true;
    // These two phases wait for the next activation. Clearing them keeps activate() from starting
    // a new read while the window is on its way out; a programming still under way keeps its
    // phase.
    if (phase_ == Phase::DefaultsProgrammed || phase_ == Phase::ResultsProgrammed) phase_ = Phase::None;
    // The window does not close here but in testEnded, once the test has ended.
    protocol.sendStationReset();
}

// ---- what other windows hand over

void TuneLogic::updateParms(bool parmsWereFound) {
    if (!parmsWereFound || protocol.state() != TestModeState::Fetching) {
        // A read for another window, or one that failed: ours ends, nothing in flight is dropped.
        const bool ours = protocol.state() == TestModeState::Fetching;
        // Refused under another run's hold, the read is asked again once the line is free; failed
        // otherwise, only by the person.
        if (ours) protocol.record().readEnded(protocol.lineHeldByAnotherRun());
        if (ours && !rereading_ && step() == TuneStep::ReadingParms) {
            // The run could not begin: the read's own box said why (no answer, no modem, the line
            // another run's); the window waits at Start again rather than on a read that will not come.
            setStep(TuneStep::Start);
            showStep();
            host_.enableStepButtons(true);
        }
        if (ours) rereading_ = false;
        if (ours || protocol.idle()) protocol.runPendingCommands();
        return;
    }
    if (rereading_) {
        rereading_ = false;
        // The trims made so far are valid for one modem only, so the modem is compared before any
        // of the run's values are put over what was read.
        if (!protocol.sameModemAsRecord()) {
            anotherModem();
            return;
        }
        // The run's own modem: it goes on with the run's values over what the modem holds, in test
        // mode entered again as the first read's does: at the activation that follows (the one the
        // settings window hands the front back with, or this one where it was not in front).
        protocol.takeRecordReadAgain(currentParms);
        protocol.setState(TestModeState::Fetched);
        if (host_.isActiveChild()) host_.reactivate();
        return;
    }
    // A run begins on the modem as it is.
    windowParms() = currentParms;
    protocol.takeModemAsItIs();
    protocol.recordTaken();
    // Fills the tune record first, since the deviation levels, the plan lookup and the DAC
    // defaults below all belong to the deck just read.
    ParmsToTune(tuneRecord(), windowParms(), 0);
    const RadioInfo& radio = windowParms().RadioInfo;
    const bool narrow = radio.channelBandwidth == kNarrowBandwidth;
    deviationLevelKhz = narrow ? levels.deviationLevelNarrowKhz : levels.deviationLevelWideKhz;
    deviationToleranceHz = narrow ? levels.deviationToleranceNarrowHz : levels.deviationToleranceWideHz;
    rxGainDevLevelKhz = narrow ? levels.gainDevLevelNarrowKhz : levels.gainDevLevelWideKhz;

    // In production the frequencies and RSSI points come from the test file's parameters,
    // otherwise from the working radio specifications.
    const TransceiverParms& plan = productionFlag ? testParms : workingRadioSpecs;
    powerPoints = workingRadioSpecs.powerCalPoints;
    rssiPoints = plan.rssiCalPoints;
    // Cleared first so that a type or range outside the tables leaves default points rather than
    // those of the previous run.
    tunePoints = {};
    const TuneParms& t = tuneRecord();
    if (t.RadioType >= 0 && t.RadioType < kDeckTypeCount && t.RadioRange >= 0 && t.RadioRange < kRangeCount)
        for (int p = 0; p < kTunePointCount; ++p)
            tunePoints[static_cast<size_t>(p)] =
                plan.RadioSpecs[static_cast<size_t>(RadioSpecIndex(t.RadioType, t.RadioRange, p))];

    dacDefaults = DacDefaultsFromTune(t);

    host_.showModemDeck(windowParms());
    protocol.parmsArrived = true;
    // Fetched is the one busy state that activate() lets through. If the window is not in front,
    // test mode is entered at its next activation instead.
    protocol.setState(TestModeState::Fetched);
    if (host_.isActiveChild()) host_.reactivate();
}

void TuneLogic::programmingComplete(bool completed) {
    if (completed && phase_ == Phase::ProgrammingDefaults) {
        // The parameters are read back at the next activation.
        phase_ = Phase::DefaultsProgrammed;
        // Idle is needed for that activation to get through; the phase makes it start a read
        // instead of entering test mode.
        protocol.setState(TestModeState::Idle);
        return;
    }
    if (completed && phase_ == Phase::ProgrammingResults) {
        protocol.modemHolds(windowParms());
        // At step 0 nothing is polled until the next run; a verification step still to come
        // enters test mode again on the programmed modem.
        phase_ = step() == TuneStep::Start ? Phase::ResultsProgrammed : Phase::None;
        protocol.setState(TestModeState::Idle);
        if (host_.isActiveChild()) host_.reactivate();
        return;
    }
    // Asked before phase_ is cleared below. Reached on failure, or when no programming of this run
    // was under way; in the second case waiting commands are released only if the line is idle.
    const bool wasProgramming = programming();
    phase_ = Phase::None;
    host_.enableStepButtons(true);
    if (wasProgramming || protocol.idle()) protocol.runPendingCommands();
}

void TuneLogic::updateDacValues(const DacDefaults& dac) {
    // Values taken over from outside count as tuned, so their tests are marked done and
    // finishTuning reports them like tests run here. Tests not listed keep their mark.
    TakeDacDefaults(tuneRecord(), dac);
    for (int test : {9, 4, 3, 6, 7, 10, 11, 12, 5, 1}) testDone[static_cast<size_t>(test)] = true;
}

void TuneLogic::activate() {
    // The order of the checks matters: the read after programming defaults must come before the
    // Start check, because the run is still at Start at that moment and would otherwise return
    // without reading.
    if (phase_ == Phase::DefaultsProgrammed) {
        phase_ = Phase::None;
        fetchCurrentParms();
        return;
    }
    if (step() == TuneStep::Start) return;
    if (protocol.requestInFlight()) {
        // Test mode is entered again once the request in flight has ended.
        protocol.setPending(Pending::Activate);
        return;
    }
    // Any other state belongs to an exchange that has not finished, and entering test mode now
    // would cut into it.
    if (!protocol.idle() && protocol.state() != TestModeState::Fetched) return;
    if (protocol.recordStale()) {
        // A read of the run's modem that failed on a silent modem is asked again by the person (a
        // press, bringing the window forward), not by the read's window handing the front back as
        // it closes: that would ask again at the end of every read, each in a box of its own.
        if (!host_.frontHandedBack() || !protocol.record().readFailed()) readAgain();
        return;
    }
    if (phase_ == Phase::ResultsProgrammed) phase_ = Phase::None;
    // On the first entry the step is still ReadingParms, and the answer opens the run. On a later
    // entry the argument is true and the run keeps its step.
    protocol.sendDevSet(step() != TuneStep::ReadingParms);
}

// The modem left test mode under the run: the one on the line is read before anything of the run
// goes to it, and the run's step stays where it was.
void TuneLogic::readAgain() {
    // Makes updateParms compare the modem with the run's own instead of beginning a new run. The
    // step is deliberately not touched, unlike in fetchCurrentParms.
    rereading_ = true;
    samplingInFlight_ = false;
    protocol.record().readStarted();
    host_.fetchCurrentParms(CurrentParmsSet::WithTables);
    protocol.setState(TestModeState::Fetching);
}

// The run's values (its tests done, the DACs trimmed) are another modem's: the run ends at step 0
// with nothing of it sent, and Start begins one on this modem.
void TuneLogic::anotherModem() {
    // Comes first, so that waiting commands carrying the old run's values are gone before the
    // records are replaced with this modem's.
    protocol.endRunUnsent();
    windowParms() = currentParms;
    protocol.recordTaken();
    protocol.takeModemAsItIs();
    readings.stop();
    tuneTestIndex = kNoTuneTest;
    setStep(TuneStep::Start);
    showStep();
    host_.enableStepButtons(true);
    host_.message(kAnotherModemUnderTestText);
}

void TuneLogic::servePending(Pending p) {
    if (p == Pending::Activate) activate();
}

// ---- the modem's side

void TuneLogic::dsrChanged(bool dsr) {
    // The return of DSR is not enough to go on: the buttons stay disabled until modemRestarted. If
    // DSR drops again meanwhile, this becomes false and a restart report is ignored.
    waitingForRestart_ = dsr;
    samplingInFlight_ = false;
    protocol.setState(dsr ? TestModeState::DsrBack : TestModeState::DsrLost);
    host_.enableStepButtons(false);
}

void TuneLogic::modemRestarted() {
    if (!waitingForRestart_) return;
    waitingForRestart_ = false;
    protocol.runPendingCommands();
    host_.enableStepButtons(true);
}

void TuneLogic::testModeEntered() {
    setTransmitFlag(false);
}

void TuneLogic::testEnded() {
    // The end of test mode closes the window when close() asked for it or the link is NVX;
    // otherwise the packet test follows.
    if (IsNvxLink(protocol.port()) || closeRequested) {
        closeRequested = false;
        host_.closeWindow();
        return;
    }
    host_.showPacketTest();
}

void TuneLogic::openTuningRun() {
    const RadioInfo& radio = windowParms().RadioInfo;
    if ((radio.radioType == kWideBandQ657 || radio.radioType == kWideBandQ647) &&
        radio.channelBandwidth != kNarrowBandwidth) {
        // Only noted here, because this runs inside a protocol callback. onMessage shows the box
        // and closes the run after the protocol has finished with the reply.
        bandwidthRefused = true;
        return;
    }
    selectFirstTest();
    const std::string type = host_.deckChoice().radioTypeText;
    displayQ657Dacs = type == "Q657";
    displayQ647Dacs = type == "Q647";
    host_.showDacValues();
}

void TuneLogic::chainEnded(TestModeState last, bool answered) {
    // Links one finished exchange to the next: DevSet opens the run, a retune leads to keying,
    // TXOFF to saving.
    switch (last) {
        case TestModeState::DevSet:
            if (answered && step() == TuneStep::ReadingParms) openTuningRun();
            return;
        case TestModeState::RetuneSynth:
            if (!answered) return;
            // A step with a transmit mode is keyed only now, when the synthesizer has answered,
            // unless keying was lost and still waits for a press.
            if (stepTxMode != 0 && !keyAwaitsPerson_) {
                protocol.txMode = stepTxMode;
                protocol.sendTxOn();
                return;
            }
            if (step() == TuneStep::ReadingParms) selectFirstTest();
            host_.enableStepButtons(true);
            return;
        case TestModeState::TxOff:
            if (finishAfterTxOff_) {
                // Cleared before saving, so that a later TXOFF in the same run does not save
                // again.
                finishAfterTxOff_ = false;
                finishTuning();
            }
            return;
        case TestModeState::Reading:
            // The exchange is over, so the next reading must not inherit the sample mark.
            samplingInFlight_ = false;
            return;
        default:
            return;
    }
}

void TuneLogic::readingTaken(Reading reading, const ReadingValue& value, const std::string&) {
    if (samplingInFlight_) {
        samplingInFlight_ = false;
        // Limits the value before the cast, which also drops the fraction: 40000 becomes 32767,
        // and 12.9 becomes 12.
        sampleTaken(static_cast<int16_t>(std::clamp(value.value, -32768.0f, 32767.0f)));
        return;
    }
    switch (reading) {
        case Reading::FwPower:
            host_.showReading(FormatPattern(value.value, "0.0 W"));
            return;
        case Reading::Rssi:
            host_.showReading(FormatPattern(value.value, "0 dBm"));
            return;
        case Reading::Diag:
            host_.showDiagnostics(value.diag);
            return;
        default:
            host_.showReading(FormatPattern(value.value, "0"));
            return;
    }
}

void TuneLogic::sampleTaken(int16_t value) {
    host_.showReading(std::to_string(value));
    // The person may have left the calibration while the reading was on its way; the value is then
    // shown but not stored.
    if (step() != TuneStep::PowerCal && step() != TuneStep::RssiCal) return;
    // Goes on only when the sample just added completes the set, so the average below covers a
    // full set.
    if (!readings.collecting() || !readings.add(value)) return;
    const int16_t average = readings.average();
    const int32_t test = tuneTestIndex;
    if (step() == TuneStep::PowerCal) {
        if (calPointIndex < 0 || calPointIndex >= kPowerCalPoints) return;
        // Stored under the index of the point just measured, so the increment has to come after
        // it.
        StoreRisingPoint(powerPoints.powerAd, calPointIndex, average);
        ++calPointIndex;
        if (calPointIndex < kPowerCalPoints) {
            // Table entry 0 is not used here, because ok() set the DAC for the first point;
            // entries 1 to 4 serve the remaining ones.
            const auto& dacSteps = q657Selected() ? tunePowerLevelsQ657 : tunePowerLevels;
            if (validPoint(tunePointIndex))
                tuneRecord().PwrAdj[static_cast<size_t>(tunePointIndex)] =
                    dacSteps[static_cast<size_t>(calPointIndex)];
            showStep();
            setTransmitFlag(true);
        } else {
            if (validTest(test)) testDone[static_cast<size_t>(test)] = true;
            goToNextTest(test + 1);
        }
    } else {
        if (calPointIndex < 0 || calPointIndex >= kRssiCalPoints) return;
        StoreRisingPoint(rssiPoints.rssiAd, calPointIndex, average);
        ++calPointIndex;
        if (calPointIndex < kRssiCalPoints) {
            showStep();
        } else {
            if (validTest(test)) testDone[static_cast<size_t>(test)] = true;
            goToNextTest(test + 1);
        }
    }
    // Carries the next point's DAC, or the next test's settings, to the modem.
    retuneChannel();
}

void TuneLogic::finishTuning() {
    TuneResults results;
    results.testDone = testDone;
    results.tune = tuneRecord();
    results.powerPoints = powerPoints;
    results.rssiPoints = rssiPoints;
    results.q657Selected = q657Selected();
    const auto record =
        FinishTuningRecord([this](const std::string& question) { return host_.askYesNo(question); },
                           windowParms(), results, TuneModes{engineeringFlag, productionFlag}, testParms);
    // Without a record there is nothing to program, and windowParms stays as it was.
    if (!record) return;
    windowParms() = *record;
    // Set before the request, so that programmingComplete knows the results are meant; a refused
    // request is reported to it directly.
    phase_ = Phase::ProgrammingResults;
    protocol.setState(TestModeState::Programming);
    if (!host_.programParms(*record, ParmsRdWrMode::WriteCurrentProduction,
                            workingParms.Device0Parms.originAddress))
        programmingComplete(false);
}

void TuneLogic::onMessage(const DmpMessage& message) {
    // Checked before the protocol sees the message, because handling it ends the reading and
    // clears samplingInFlight_.
    if (samplingInFlight_ && protocol.state() == TestModeState::Reading && readings.collecting() &&
        IsTextReply(message))
        host_.appendDescription(".");
    protocol.onMessage(message);
    // The second flag keeps the box from coming up again with each further message while the
    // window is closing.
    if (bandwidthRefused && !bandwidthMessageShown) {
        bandwidthMessageShown = true;
        host_.message(kBandwidthRefusedQ657);
        close();
    }
}

void TuneLogic::onTimeout() {
    protocol.onTimeout();
}

void TuneLogic::onPoll() {
    // A poll is dropped, not queued, when the line is busy or a programming phase is pending; the
    // next one tries again.
    if (!host_.runGoesOn() || !readingsEnabled || !protocol.idle() || phase_ != Phase::None) return;
    // The run's modem whose read failed on a silent modem is read again where the person asks, not
    // by the poll, each time in a box of its own.
    if (step() != TuneStep::Start && protocol.recordStale() && protocol.record().readFailed()) return;
    if (enterAgainAfterRestart()) return;
    Reading reading = Reading::Diag;
    bool sampling = false;
    // While collecting, the raw reading replaces whatever the screen asked for, since the averages
    // are stored as raw values.
    if (step() == TuneStep::PowerCal && readings.collecting()) {
        reading = Reading::RawFwPower;
        sampling = true;
    } else if (step() == TuneStep::RssiCal && readings.collecting()) {
        reading = Reading::RawRssi;
        sampling = true;
    } else {
        switch (readingKind) {
            case TuneReading::ForwardPower:
                reading = Reading::FwPower;
                break;
            case TuneReading::RawForward:
                reading = Reading::RawFwPower;
                break;
            case TuneReading::Rssi:
                reading = Reading::Rssi;
                break;
            case TuneReading::RawRssi:
                reading = Reading::RawRssi;
                break;
            case TuneReading::Diag:
                break;
        }
    }
    // Set before the request so that the reply is recognised as a sample.
    samplingInFlight_ = sampling;
    protocol.requestReading(reading, false);
    // If the request did not go out, the mark is taken back; otherwise the next ordinary reading
    // would be averaged into the calibration.
    if (!protocol.requestInFlight()) samplingInFlight_ = false;
}

}  // namespace tgx
