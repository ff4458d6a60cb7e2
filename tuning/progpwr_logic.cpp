#include "tuning/progpwr_logic.h"

#include <cstdio>

#include "core/radioparms.h"

#include "core/freqtext.h"
#include "deck/caltables.h"
#include "deck/tuneconv.h"

namespace tgx {

namespace {

constexpr int16_t kPowerCalDone = 200;

std::string adjustText(float watts) {
    char text[48];
    std::snprintf(text, sizeof text, "%.1f W", static_cast<double>(watts));
    return std::string("Adjust Power (Page Up/Dn) for ") + text;
}

// Built apart rather than braced in place: GCC's optimiser warns that the braced temporary's
// vector may be destroyed uninitialised, a false report that -Werror turns into a failed build.
CalibrationSetup powerTableSetup() {
    CalibrationSetup setup;
    setup.frame = CalibrationFrameOptions(CurrentParmsSet::WithTables, true);
    setup.poll = Reading::RawFwPower;
    setup.resendPoll = true;
    return setup;
}

}  // namespace

ProgPwrLogic::ProgPwrLogic(ProgPwrHost& host, classComm& port)
    : CalibrationLogic(host, port, powerTableSetup()) {
    protocol.txMode = static_cast<int32_t>(TxMode::NoModulation);
}

void ProgPwrLogic::load() {
    run = {};
    run.points = testParms.powerCalPoints;
    readings.stop();
    keyed_ = false;
    finalTxOff_ = false;
    frame.load();
}

void ProgPwrLogic::parmsTaken() {
    TuneParms& tune = protocol.tuneRecord;
    ParmsToTune(tune, protocol.windowParms, 0);
    if (tuneToPlanPoint(kMidTunePoint)) SetTuneFrequency(tune, tune.RxFreq, tune.TxFreq, kMidTunePoint);
    host_.showProg("Modem will Transmit on");
    host_.showFreq(FormatFreqMHz(tune.TxFreq));
    host_.showLevel(kHitOkToStartTx);
}

void ProgPwrLogic::refreshTuneRecord(bool) {
    protocol.tuneRecord.TxSelected = protocol.txOn();
    host_.showPowerAdjust(protocol.tuneRecord.PwrSet);
}

void ProgPwrLogic::transmitterChanged(bool txOn) {
    if (txOn) keyed_ = true;
}

void ProgPwrLogic::readingTaken(Reading reading, const ReadingValue& value, const std::string&) {
    if (reading != Reading::RawFwPower) return;
    const int16_t raw = HeldCount(value.value, 32767.0f);
    host_.showPowerA2D(raw);
    if (readings.add(raw)) pointComplete();
}

void ProgPwrLogic::pointComplete() {
    host_.enableOk(true);
    CapturePowerPoint(run, readings.average());
    if (!run.done()) {
        host_.showLevel(kHitOkToStartTx);
        protocol.sendTxOff();
        return;
    }
    finalTxOff_ = true;
    protocol.sendTxOff();
}

void ProgPwrLogic::chainEnded(TestModeState last, bool answered) {
    if (last == TestModeState::TxOff && answered && !protocol.txOn()) keyed_ = false;
    CalibrationLogic::chainEnded(last, answered);
    if (finalTxOff_ && last == TestModeState::TxOff) {
        if (answered) {
            finalTxOff_ = false;
            finish();
        } else {
            host_.enableOk(true);
        }
    }
}

bool ProgPwrLogic::resendCounted() const {
    return !(finalTxOff_ && protocol.state() == TestModeState::TxOff);
}

void ProgPwrLogic::buttonOk() {
    if (run.done()) {
        // The final "TXOFF" went unanswered: it is asked for again, and the save question waits
        // for its acknowledgement so that nothing is programmed while the modem may still transmit.
        finalTxOff_ = true;
        protocol.sendTxOff();
        return;
    }
    if (!protocol.txOn()) {
        // Keyed now, or once test mode has been entered again after a lost line (OK comes here only
        // with the line open: the window tries the port first).
        enterAgainAfterRestart();
        protocol.sendTxOn();
        host_.showLevel(adjustText(run.points.powerW[static_cast<size_t>(run.calPointIndex)]));
        return;
    }
    readings.start();
    host_.enableOk(false);
}

void ProgPwrLogic::stepPowerDac(int step) {
    TuneParms& tune = protocol.tuneRecord;
    tune.PwrSet = static_cast<int16_t>(((tune.PwrSet + step) % 256 + 256) % 256);
    host_.showPowerAdjust(tune.PwrSet);
    // After a lost line the deck reload that follows "ONTP" carries the new setting.
    if (!enterAgainAfterRestart()) protocol.retuneChannel();
}

void ProgPwrLogic::finish() {
    if (AskYesNoBox(kSavePowerTableQuestion)) {
        testParms.powerCalPoints = run.points;
        BuildPowerTable(protocol.windowParms.TableParms, run.points);
        protocol.windowParms.RadioInfo.powerCal = kPowerCalDone;
        host_.programParms(protocol.windowParms);
    }
    close();
}

void ProgPwrLogic::buttonClear() {
    if (!AskYesNoBox(kClearPowerTableQuestion)) return;
    // Off before the cleared table is programmed, and as the window closes (leave).
    TransmitterOffOnLeave(protocol, keyed_);
    keyed_ = false;
    ClearCalTable(protocol.windowParms.TableParms, 2);
    host_.programParms(protocol.windowParms);
    close();
}

void ProgPwrLogic::leave() {
    TransmitterOffOnLeave(protocol, keyed_);
    keyed_ = false;
    protocol.stop();
}

}  // namespace tgx
