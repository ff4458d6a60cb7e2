/*
 * Runs the RSSI-table calibration from loading to programming. Loading starts a fresh run from the
 * test file's points; OK then starts one set of readings, and readingTaken averages it into a
 * point. After the last point finish asks what to save, programs the modem if told to, and closes
 * the window either way.
 */
#include "tuning/progrssi_logic.h"

#include "core/freqtext.h"
#include "core/radioparms.h"
#include "deck/caltables.h"
#include "deck/tuneconv.h"
#include "diagnostics/diagconv.h"

namespace tgx {

ProgRssiLogic::ProgRssiLogic(ProgRssiHost& host, classComm& port)
    : CalibrationLogic(host, port,
                       {CalibrationProtocolOptions(true),
                        CalibrationFrameOptions(CurrentParmsSet::WithTables, true), Reading::RawTemp, true}) {
}

void ProgRssiLogic::load() {
    run = {};
    run.points = testParms.rssiCalPoints;
    readings.stop();
    frame.load();
}

void ProgRssiLogic::parmsTaken() {
    ParmsToTune(protocol.tuneRecord, protocol.windowParms, 0);
    tuneToPlanPoint(kMidTunePoint);
    host_.showProg("Set Signal Generator to");
    host_.showFreq(FormatFreqMHz(protocol.tuneRecord.RxFreq));
    host_.showLevel(FormatRssiDbm(run.points.rssiLevel[0]));
}

void ProgRssiLogic::refreshTuneRecord(bool) {
    TuneParms& tune = protocol.tuneRecord;
    tuneToPlanPoint(kMidTunePoint);
    SetTuneFrequency(tune, tune.RxFreq, tune.TxFreq, kMidTunePoint);
    // The level comes from the signal generator, so each refresh puts the record back to receive.
    tune.TxSelected = false;
}

void ProgRssiLogic::readingTaken(Reading reading, const ReadingValue& value, const std::string&) {
    const std::optional<int16_t> raw = rssiAfterTemperature(reading, value);
    // A reading that yields no raw RSSI, or leaves the set incomplete, changes nothing further.
    if (!raw || !readings.add(*raw)) return;
    host_.enableOk(true);
    // True means another level remains: calPointIndex already points to it, so the prompt asks for
    // the next generator level.
    if (CaptureRssiPoint(run, readings.average())) {
        host_.showLevel(FormatRssiDbm(run.points.rssiLevel[static_cast<size_t>(run.calPointIndex)]));
        return;
    }
    finish();
}

void ProgRssiLogic::buttonOk() {
    readings.start();
    host_.enableOk(false);
}

void ProgRssiLogic::finish() {
    RadioParms& parms = protocol.windowParms;
    const bool table = AskYesNoBox(kSaveRssiTableQuestion);
    if (table) {
        testParms.rssiCalPoints = run.points;
        BuildRssiTable(parms.TableParms, run.points);
        parms.RadioInfo.rssiCal = 0;
    }
    const bool tempTable = AskYesNoBox(kSaveRssiTempTableQuestion);
    if (tempTable) parms.TableParms.RssiTempTable = testParms.tempComp.rssiTempTable;
    // The two answers are independent but share one programming: yes to either sends the whole
    // record once, no to both sends nothing.
    if (table || tempTable) host_.programParms(parms);
    close();
}

void ProgRssiLogic::buttonClear() {
    if (!AskYesNoBox(kClearRssiTableQuestion)) return;
    ClearCalTable(protocol.windowParms.TableParms, 0);
    host_.programParms(protocol.windowParms);
    close();
}

}  // namespace tgx
