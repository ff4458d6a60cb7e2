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
    : protocol(host, port, *this, CalibrationProtocolOptions(true)),
      frame(host, protocol, *this, CalibrationFrameOptions(2, true)),
      host_(host) {}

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
    host_.showStatus("Set Signal Generator to");
    showPoint();
}

void TempCompLogic::showPoint() {
    const auto i = static_cast<size_t>(grid.level);
    const auto j = static_cast<size_t>(grid.temp);
    host_.showPoint(FormatFreqMHz(protocol.tuneRecord.RxFreq) + " " + FormatRssiDbm(grid.data.rssiLevel[i]),
                    "Set Temperature Chamber to " + std::to_string(grid.data.tempC[j]) + " C.",
                    std::to_string(grid.data.adPoints[i][j]));
}

void TempCompLogic::onPoll() {
    if (!host_.isActiveChild()) return;
    protocol.requestReading(Reading::RawTemp, true);
}

void TempCompLogic::readingTaken(Reading reading, const ReadingValue& value, const std::string&) {
    if (reading == Reading::RawTemp) {
        const float v = value.value;
        auto index = static_cast<int16_t>(!(v > 0.0f) ? 0.0f : v > 255.0f ? 255.0f : v);
        host_.showTemperature(TempIndexToText(index));
        if (host_.isActiveChild()) protocol.requestReading(Reading::RawRssi, true);
        return;
    }
    if (reading != Reading::RawRssi) return;
    const float v = value.value;
    const auto raw = static_cast<int16_t>(!(v > 0.0f) ? 0.0f : v > 32767.0f ? 32767.0f : v);
    host_.showRssiA2D(raw);
    if (!readings.add(raw)) return;
    host_.enableOk(true);
    advanced(grid.capture(readings.average()), false);
}

void TempCompLogic::chainEnded(TestModeState last, bool answered) {
    if (last == TestModeState::Reading && !answered) host_.enableOk(true);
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
    if (skipped) {
        TempCompSaveAfterLastSkip(AskYesNoBox, grid.data, today(), protocol.windowParms.TableParms,
                                  testParms);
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

void TempCompLogic::close() {
    protocol.stop();
    host_.closeWindow();
}

}  // namespace tgx
