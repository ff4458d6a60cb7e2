#include "transfer/parmsrdwr_logic.h"

#include <cstdint>

#include "link/classcomm.h"
#include "platform/msgbox.h"

// The end of a write run: the reset that makes the programmed values take effect, the rate the modem
// then listens at, and the word that the run is complete.
namespace tgx {

namespace {

using S = TransferState;
using Mode = ParmsRdWrMode;

constexpr int kDteCode19200 = 15;

}  // namespace

void ParmsRdWrLogic::SendFactoryDefaults() {
    setState(S::FactoryDefaults);
}

void ParmsRdWrLogic::AskForReset(bool skipPrompt) {
    host_.setPercent(100);
    engine_.cancel();
    state_ = S::Idle;
    MsgResult answer = MsgResult::Cancel;
    if (!skipPrompt) {
        answer = autoReset
                     ? MsgResult::Ok
                     : MsgBox(
                           "Programming of Parameters is Complete.\nFor the Parameters to take Effect, a "
                           "Talvora Reset must be Applied.\nDo you want to Apply a Talvora Reset now?",
                           MsgButtons::OkCancel, MsgIcon::None, "Talvora Reset");
    }
    if (answer == MsgResult::Ok) {
        ResetModem();
    } else {
        programmingDone = true;
        FinishTransfer();
    }
}

// A line lost under the reset's question leaves the modem keeping what it saved, unreset: setState
// ends the run so.
void ParmsRdWrLogic::ResetModem() {
    setState(S::Reset);
}

// The modem acknowledged the reset, at the rate it listened at, and restarts at the setup-port rate
// just programmed: the port follows it there before its restart message comes. The port holds the
// change until what it wrote at the old rate has crossed the line.
void ParmsRdWrLogic::followProgrammedRate() {
    if (const int32_t rate = programmedRate()) moveDmpRate(rate);
}

int32_t ParmsRdWrLogic::programmedRate() const {
    const bool movesPort = (parmMode >= Mode::Copy && parmMode <= Mode::Program) ||
                           (parmMode >= Mode::CopyCurrentProduction && parmMode <= Mode::Last);
    if (!movesPort) return 0;
    return transferParms_.Device2Parms.port.dteBaudRate == kDteCode19200 ? 19200 : 9600;
}

void ParmsRdWrLogic::moveDmpRate(int32_t rate) {
    classComm& p = port();
    if (p.dmpBaudRate == rate) return;
    p.dmpBaudRate = rate;
    p.OverrideDmpSettings();
}

void ParmsRdWrLogic::completion() {
    engine_.cancel();
    if (parmMode != Mode::TalvoraReset) {
        if (!autoStart && !autoReset)
            MsgBox("Programming Parameters Complete.", MsgButtons::Ok, MsgIcon::Information, "Complete");
        if (promptProgChans)
            MsgBox("Remember to save the Channel Table in order for changes to take effect.", MsgButtons::Ok,
                   MsgIcon::Information, "Complete");
        programmingDone = true;
    }
    FinishTransfer();
}

}  // namespace tgx
