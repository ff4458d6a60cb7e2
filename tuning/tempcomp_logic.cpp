/*
 * Walks the operator through the temperature grid point by point. Each point is prompted by
 * showPoint, then either measured after OK or skipped, and both ways meet in advanced, which shows
 * the next point or ends the run. The points gather in a copy of the test file's data, and the
 * closing steps decide what is saved and programmed.
 */
#include "tuning/tempcomp_logic.h"

#include "core/freqtext.h"
#include "core/radioparms.h"
#include "deck/caltables.h"
#include "deck/tuneconv.h"
#include "diagnostics/diagconv.h"
#include "platform/clock.h"

namespace tgx {

namespace {

constexpr int16_t kTempCompPair = 1;

int32_t today() {
    return platform::DaysSince2000(platform::Today());
}

}  // namespace

TempCompLogic::TempCompLogic(TempCompHost& host, classComm& port)
    : CalibrationLogic(host, port,
                       {CalibrationProtocolOptions(true),
                        CalibrationFrameOptions(CurrentParmsSet::WithTables, true), Reading::RawTemp, true}) {
}

void TempCompLogic::load() {
    grid = TempCompGrid{};
    grid.data = testParms.tempComp;
    readings.stop();
    frame.load();
}

void TempCompLogic::parmsTaken() {
    TuneParms& tune = protocol.tuneRecord;
    ParmsToTune(tune, protocol.windowParms, 0);
    if (TuneToRadioPlanPoint(tune, testParms, kTempCompPair, 0, 0))
        SetTuneFrequency(tune, tune.RxFreq, tune.TxFreq, kTempCompPair);
    host_.showProg("Set Signal Generator to");
    // Comes after the tuning, because the prompt shows the record's receive frequency.
    showPoint();
}

void TempCompLogic::showPoint() {
    const auto i = static_cast<size_t>(grid.level);
    const auto j = static_cast<size_t>(grid.temp);
    host_.showFreq(FormatFreqMHz(protocol.tuneRecord.RxFreq) + " " + FormatRssiDbm(grid.data.rssiLevel[i]));
    host_.showLevel("Set Temperature Chamber to " + std::to_string(grid.data.tempC[j]) + " C.");
    host_.showSavedA2D(grid.data.adPoints[i][j]);
}

void TempCompLogic::readingTaken(Reading reading, const ReadingValue& value, const std::string&) {
    const std::optional<int16_t> raw = rssiAfterTemperature(reading, value);
    if (!raw || !readings.add(*raw)) return;
    host_.enableOk(true);
    // capture, like advance, reports whether the grid's end was passed.
    advanced(grid.capture(readings.average()), false);
}

void TempCompLogic::buttonOk() {
    readings.start();
    host_.enableOk(false);
}

void TempCompLogic::buttonSkip() {
    advanced(grid.advance(), true);
}

void TempCompLogic::advanced(bool passedEnd, bool skipped) {
    if (!passedEnd) {
        showPoint();
        return;
    }
    // A skipped last point goes to its own save step and programs nothing from here; a measured
    // one goes on to finish, which programs the modem when TempCompFinish returns true.
    if (skipped) {
        TempCompSaveAfterLastSkip(AskYesNoBox, grid, today(), protocol.windowParms.TableParms, testParms);
        close();
        return;
    }
    finish();
}

void TempCompLogic::finish() {
    if (TempCompFinish(AskYesNoBox, grid.data, today(), protocol.windowParms.TableParms, testParms))
        host_.programParms(protocol.windowParms);
    close();
}

bool TempCompLogic::buttonCancel() {
    // At the grid's start the question is left out; later, a no keeps the window open and the run
    // as it was.
    if (!grid.atStart() && !AskYesNoBox(kCancelTempCompQuestion)) return false;
    close();
    return true;
}

void TempCompLogic::buttonClear() {
    if (!AskYesNoBox(kClearTempCompQuestion)) return;
    ClearCalTable(protocol.windowParms.TableParms, 1);
    host_.programParms(protocol.windowParms);
    close();
}

}  // namespace tgx
