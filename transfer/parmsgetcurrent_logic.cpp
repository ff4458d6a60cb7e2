/*
 * Fetches the modem's settings through a ParmsReader and closes the window when the read ends.
 * autoStart() checks the line and the chosen set before starting the reader; messages and
 * time-outs then drive it, and the outcome is left in two flags.
 */
#include "transfer/parmsgetcurrent_logic.h"

#include "link/classcomm.h"
#include "platform/msgbox.h"

namespace tgx {

void ParmsGetCurrentLogic::reset() {
    reader_.stop();
    // autoStart() does not clear these flags, so a result stands until the next reset().
    readSucceeded = modemTypeMismatch = false;
}

void ParmsGetCurrentLogic::fail(const char* text) {
    reader_.stop();
    ShowTransferError(text);
    host_.closeWindow();
}

void ParmsGetCurrentLogic::autoStart() {
    dstID = IsNvxLink(engine_.port()) ? -1 : 0;
    if (!engine_.port().GetDSR()) {
        if (!engine_.port().RetryFailureTold())
            MsgBox("Make sure Modem is Connected to Serial Cable and Power is Applied!");
        reader_.stop();
        host_.closeWindow();
        return;
    }
    // A further tick during a read must not start it over.
    if (running()) return;
    if (parmsSet != CurrentParmsSet::Programmable && parmsSet != CurrentParmsSet::WithTables) {
        fail("Invalid Mode!!!");
        return;
    }
    if (reader_.start(currentParms, parmsSet == CurrentParmsSet::WithTables, dstID) == ReadEvent::Failed)
        host_.closeWindow();
}

void ParmsGetCurrentLogic::RxDmpData(const DmpMessage& message) {
    switch (reader_.onMessage(message)) {
        case ReadEvent::Done:
            // Copied only on Done, so a failed or refused read leaves the earlier settings in
            // place.
            currentParms = reader_.record();
            readSucceeded = true;
            host_.closeWindow();
            break;
        case ReadEvent::TypeRefused:
            modemTypeMismatch = true;
            host_.closeWindow();
            break;
        default:
            break;
    }
}

void ParmsGetCurrentLogic::onResponseTimeout() {
    if (reader_.onTimeout() == ReadEvent::Failed) host_.closeWindow();
}

void ParmsGetCurrentLogic::cancel() {
    reader_.stop();
}

}  // namespace tgx
