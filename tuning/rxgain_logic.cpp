#include "tuning/rxgain_logic.h"

#include "core/freqtext.h"
#include "core/radioparms.h"
#include "deck/tuneconv.h"
#include "platform/msgbox.h"

namespace tgx {

namespace {

constexpr int16_t kMidTunePoint = 1;

}  // namespace

RxGainLogic::RxGainLogic(RxGainHost& host, classComm& port)
    : protocol(host, port, *this, CalibrationProtocolOptions(false)),
      frame(host, protocol, *this, CalibrationFrameOptions(1, false)),
      host_(host) {}

void RxGainLogic::load() {
    solver = RxGainSolver{};
    solver.goalVpp = testParms.rxGainVpp;
    frame.load();
    host_.enableFields(engineering);
}

void RxGainLogic::setFrequencies() {
    TuneToRadioPlanPoint(protocol.tuneRecord, testParms, kMidTunePoint, rxFreqOffset, txFreqOffset);
}

void RxGainLogic::parmsTaken() {
    TuneParms& tune = protocol.tuneRecord;
    ParmsToTune(tune, protocol.windowParms, 0);
    setFrequencies();
    gainAdj = tune.GainAdj;
    host_.showGain(gainAdj);
    host_.showStatus("Set Signal Generator to", FormatFreqMHz(tune.RxFreq));
}

void RxGainLogic::refreshTuneRecord(bool) {
    TuneParms& tune = protocol.tuneRecord;
    setFrequencies();
    tune.GainAdj = static_cast<int16_t>(gainAdj);
    SetTuneFrequency(tune, tune.RxFreq, tune.TxFreq, kMidTunePoint);
}

void RxGainLogic::onPoll() {
    if (!host_.isActiveChild()) return;
    protocol.requestReading(Reading::Peak);
}

void RxGainLogic::buttonOk() {
    solver.start();
    host_.enableOk(false);
    host_.enableFields(false);
}

void RxGainLogic::readingTaken(Reading reading, const ReadingValue& value, const std::string&) {
    if (reading != Reading::Peak) return;
    host_.showPeak(value.value);
    int gain = gainAdj;
    switch (solver.addReading(value.value, gain)) {
        case RxGainSolver::Result::Collecting:
            return;
        case RxGainSolver::Result::Complete:
            complete();
            return;
        case RxGainSolver::Result::Retune:
            gainAdj = gain;
            host_.showGain(gainAdj);
            protocol.retuneChannel();
            return;
        case RxGainSolver::Result::NoSolution:
            gainAdj = gain;
            host_.showGain(gainAdj);
            MsgBox(kNoRxGainSolutionText);
            close();
            return;
    }
}

void RxGainLogic::chainEnded(TestModeState last, bool answered) {
    if (last == TestModeState::RetuneHeader || last == TestModeState::RetuneSynth) {
        // Only the acknowledged deck setting carries the new gain: readings count from then on.
        if (answered && last == TestModeState::RetuneSynth)
            solver.retuneConfirmed();
        else if (!answered && solver.awaitingRetune()) {
            solver.retuneGivenUp();
            host_.enableOk(true);
        }
    }
    if (last == TestModeState::Reading && !answered) host_.enableOk(true);
}

void RxGainLogic::complete() {
    host_.enableFields(engineering);
    host_.enableOk(true);
    if (MsgBox(kSaveRxGainQuestion, MsgButtons::OkCancel) == MsgResult::Ok) {
        protocol.tuneRecord.GainAdj = static_cast<int16_t>(gainAdj);
        TuneToParms(protocol.windowParms, protocol.tuneRecord);
        host_.programParms(protocol.windowParms);
    }
    close();
}

void RxGainLogic::close() {
    protocol.stop();
    host_.closeWindow();
}

}  // namespace tgx
