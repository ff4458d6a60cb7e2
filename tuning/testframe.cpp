/*
 * Gates a test window's work on having the modem's parameters. activate is the central path: it
 * checks the line, fetches when there is no valid record, and starts the work only from a quiet
 * state. updateParms takes the fetched record and calls activate again, so one fetch leads on to
 * startWork. Calls that meet a request in flight are left pending with the protocol and return
 * through servePending.
 */
#include "tuning/testframe.h"

#include "link/classcomm.h"
#include "link/commandsenders.h"
#include "platform/msgbox.h"

namespace tgx {

// The operator has been told when this returns false, so a caller can just stop.
bool PortReadyForStep(classComm& port) {
    if (port.ReadyForRequest()) return true;
    MsgBox(kTestNoDsrText);
    return false;
}

TestFrame::TestFrame(TestWindowHost& host, TestModeProtocol& protocol, TestFrameEvents& events,
                     TestFrameOptions options)
    : host_(host), protocol_(protocol), events_(events), options_(options) {}

void TestFrame::load() {
    parmsValid = false;
    protocol_.clearPending();
    protocol_.parmsArrived = false;
    protocol_.setState(TestState::Fetching);
}

void TestFrame::activate() {
    classComm& port = protocol_.port();
    if (port.portNumber != lastPortNumber) {
        lastPortNumber = port.portNumber;
        // The modem on another port is another modem.
        if (options_.checkDsr) parmsValid = false;
    }
    if (options_.checkDsr && !port.GetDSR()) {
        protocol_.stop();
        MsgBox(kTestNoDsrText);
        host_.closeWindow();
        return;
    }
    if (!parmsValid) {
        fetchCurrentParms();
        return;
    }
    // The test starts again only when nothing else is going on: never during a fetch, a reset or
    // without DSR, nor while the Parms Read/Write window may be programming the modem.
    if (protocol_.requestInFlight()) {
        protocol_.setPending(Pending::Activate);
        return;
    }
    // A state other than idle or Fetched, such as Fetching, is left alone.
    if (!protocol_.idle() && protocol_.state() != TestState::Fetched) return;
    if (host_.parmsRdWrOpen()) return;
    if (!protocol_.parmsArrived) {
        // The last fetch failed: nothing is built from an empty record.
        fetchCurrentParms();
        return;
    }
    if (options_.refuseTalvoraG && protocol_.windowParms.VersionInfo.modemTypeCode == 1) {
        protocol_.stop();
        MsgBox(kTalvoraGRefusedText);
        host_.closeWindow();
        return;
    }
    protocol_.setState(TestState::Idle);
    events_.startWork();
}

void TestFrame::fetchCurrentParms() {
    if (protocol_.requestInFlight()) {
        // Follows the request in flight rather than abandoning it.
        protocol_.setPending(Pending::Fetch);
        return;
    }
    if (protocol_.resetInProgress()) return;
    protocol_.setState(TestState::Fetching);
    // Set when the fetch is asked for, not when it succeeds, so a further activate does not take
    // this path again at once; parmsArrived tells whether a record has come since load.
    parmsValid = true;
    host_.fetchCurrentParms(options_.parmMode);
}

void TestFrame::updateParms(bool parmsWereFound) {
    const TestState state = protocol_.state();
    const bool waiting =
        state == TestState::Fetching || (options_.takeParmsAfterDsrBack && state == TestState::DsrBack);
    if (!parmsWereFound || !waiting) {
        protocol_.runPendingCommands();
        return;
    }
    const RadioInfo& radio = currentParms.RadioInfo;
    if (!DeckImageBuildable(radio.radioType, radio.radioRange)) {
        protocol_.runPendingCommands();
        MsgBox(kNoRadioPlanText);
        return;
    }
    protocol_.windowParms = currentParms;
    protocol_.parmsArrived = true;
    events_.parmsTaken();
    // Fetched must be set before activate, which would return early in Fetching; an inactive
    // window waits in this state until it is activated.
    protocol_.setState(TestState::Fetched);
    if (host_.isActiveChild()) activate();
}

void TestFrame::dsrChanged(bool dsr) {
    protocol_.setState(dsr ? TestState::DsrBack : TestState::DsrLost);
}

void TestFrame::modemRestarted() {
    if (host_.isActiveChild()) {
        protocol_.setState(TestState::Idle);
        fetchCurrentParms();
    } else {
        // A window in the background only marks its record stale: its next activate fetches
        // afresh.
        parmsValid = false;
    }
}

void TestFrame::servePending(Pending p) {
    if (p == Pending::Fetch) fetchCurrentParms();
    if (p == Pending::Activate) activate();
}

}  // namespace tgx
