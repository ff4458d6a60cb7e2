#include "tuning/progrssi_logic.h"

#include "core/freqtext.h"
#include "core/radioparms.h"
#include "deck/caltables.h"
#include "deck/tuneconv.h"
#include "diagnostics/diagconv.h"

namespace tgx {

namespace {

constexpr int16_t kMidTunePoint = 1;

int16_t heldTo(float v, float high) {
    return static_cast<int16_t>(!(v > 0.0f) ? 0.0f : v > high ? high : v);
}

}  // namespace

ProgRssiLogic::ProgRssiLogic(ProgRssiHost& host, classComm& port)
    : protocol(host, port, *this, CalibrationProtocolOptions(true)),
      frame(host, protocol, *this, CalibrationFrameOptions(2, true)),
      host_(host) {}

void ProgRssiLogic::load() {
    run = {};
    run.points = testParms.rssiCalPoints;
    readings.stop();
    frame.load();
}

void ProgRssiLogic::setFrequencies() {
    TuneToRadioPlanPoint(protocol.tuneRecord, testParms, kMidTunePoint, rxFreqOffset, txFreqOffset);
}

void ProgRssiLogic::parmsTaken() {
    ParmsToTune(protocol.tuneRecord, protocol.windowParms, 0);
    setFrequencies();
    host_.showStatus("Set Signal Generator to", FormatFreqMHz(protocol.tuneRecord.RxFreq),
                     FormatRssiDbm(run.points.rssiLevel[0]));
}

void ProgRssiLogic::refreshTuneRecord(bool) {
    TuneParms& tune = protocol.tuneRecord;
    setFrequencies();
    SetTuneFrequency(tune, tune.RxFreq, tune.TxFreq, kMidTunePoint);
    tune.TxSelected = false;
}

void ProgRssiLogic::onPoll() {
    if (!host_.isActiveChild()) return;
    protocol.requestReading(Reading::RawTemp, true);
}

void ProgRssiLogic::readingTaken(Reading reading, const ReadingValue& value, const std::string&) {
    if (reading == Reading::RawTemp) {
        host_.showTemperature(heldTo(value.value, 255.0f));
        if (host_.isActiveChild()) protocol.requestReading(Reading::RawRssi, true);
        return;
    }
    if (reading != Reading::RawRssi) return;
    const int16_t raw = heldTo(value.value, 32767.0f);
    host_.showRssiA2D(raw);
    if (!readings.add(raw)) return;
    host_.enableOk(true);
    if (CaptureRssiPoint(run, readings.average())) {
        host_.showLevel(FormatRssiDbm(run.points.rssiLevel[static_cast<size_t>(run.calPointIndex)]));
        return;
    }
    finish();
}

void ProgRssiLogic::chainEnded(TestModeState last, bool answered) {
    if (last == TestModeState::Reading && !answered) host_.enableOk(true);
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
    if (table || tempTable) host_.programParms(parms);
    close();
}

void ProgRssiLogic::buttonClear() {
    if (!AskYesNoBox(kClearRssiTableQuestion)) return;
    ClearCalTable(protocol.windowParms.TableParms, 0);
    host_.programParms(protocol.windowParms);
    close();
}

void ProgRssiLogic::close() {
    protocol.stop();
    host_.closeWindow();
}

}  // namespace tgx
