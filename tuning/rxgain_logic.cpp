/*
 * Searches for the receive gain that brings the peak reading to the goal. OK starts the solver,
 * each peak reading feeds it, and its result decides the step: wait, retune with a new gain, offer
 * to save, or give up. After a retune chainEnded must confirm the deck setting before readings
 * count again, which closes the loop.
 */
#include "tuning/rxgain_logic.h"

#include "core/freqtext.h"
#include "core/radioparms.h"
#include "deck/tuneconv.h"
#include "platform/msgbox.h"

namespace tgx {

RxGainLogic::RxGainLogic(RxGainHost& host, classComm& port)
    : CalibrationLogic(host, port,
                       {CalibrationProtocolOptions(false),
                        CalibrationFrameOptions(CurrentParmsSet::Programmable, false), Reading::Peak, true}) {
}

void RxGainLogic::load() {
    solver = RxGainSolver{};
    solver.goalVpp = testParms.rxGainVpp;
    frame.load();
    host_.enableFields(engineering);
}

void RxGainLogic::parmsTaken() {
    TuneParms& tune = protocol.tuneRecord;
    ParmsToTune(tune, protocol.windowParms, 0);
    tuneToPlanPoint(kMidTunePoint);
    gainAdj = tune.GainAdj;
    host_.showGain(gainAdj);
    host_.showProg("Set Signal Generator to");
    host_.showFreq(FormatFreqMHz(tune.RxFreq));
}

void RxGainLogic::refreshTuneRecord(bool) {
    TuneParms& tune = protocol.tuneRecord;
    tuneToPlanPoint(kMidTunePoint);
    // The record takes its gain from gainAdj here; a Retune result changes only gainAdj.
    tune.GainAdj = static_cast<int16_t>(gainAdj);
    SetTuneFrequency(tune, tune.RxFreq, tune.TxFreq, kMidTunePoint);
}

void RxGainLogic::buttonOk() {
    solver.start();
    host_.enableOk(false);
    host_.enableFields(false);
}

void RxGainLogic::readingTaken(Reading reading, const ReadingValue& value, const std::string&) {
    if (reading != Reading::Peak) return;
    host_.showPeak(value.value);
    // The solver gets a copy, so gainAdj changes only on the results that store it back.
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
    // Failure of either retune step ends the wait, but only the answered second step confirms it.
    if (last == TestModeState::RetuneHeader || last == TestModeState::RetuneSynth) {
        // Only the acknowledged deck setting carries the new gain: readings count from then on.
        if (answered && last == TestModeState::RetuneSynth)
            solver.retuneConfirmed();
        else if (!answered && solver.awaitingRetune()) {
            solver.retuneGivenUp();
            // The run is over without a result; OK is given back so that it can be started again.
            host_.enableOk(true);
        }
    }
    CalibrationLogic::chainEnded(last, answered);
}

void RxGainLogic::complete() {
    host_.enableFields(engineering);
    host_.enableOk(true);
    if (MsgBox(kSaveRxGainQuestion, MsgButtons::OkCancel) == MsgResult::Ok) {
        // The final gain must be in the record before TuneToParms carries the record into the
        // parameters; Cancel closes with nothing programmed.
        protocol.tuneRecord.GainAdj = static_cast<int16_t>(gainAdj);
        TuneToParms(protocol.windowParms, protocol.tuneRecord);
        host_.programParms(protocol.windowParms);
    }
    close();
}

}  // namespace tgx
