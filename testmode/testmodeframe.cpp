#include "testmode/testmodeframe.h"

#include "link/classcomm.h"
#include "link/commandsenders.h"
#include "platform/msgbox.h"

namespace tgx {

bool PortReadyForStep(classComm& port) {
    if (port.ReadyForRequest()) return true;
    if (!port.RetryFailureTold()) MsgBox(kTestNoDsrText);
    return false;
}

TestModeFrame::TestModeFrame(TestModeHost& host, TestModeProtocol& protocol, TestModeFrameEvents& events,
                             TestModeFrameOptions options)
    : host_(host), protocol_(protocol), events_(events), options_(options) {}

void TestModeFrame::load() {
    parmsValid = false;
    fetchesOut_ = 0;
    protocol_.takeModemAsItIs();
    protocol_.record().forget();
    protocol_.clearPending();
    protocol_.parmsArrived = false;
    protocol_.setState(TestModeState::Fetching);
}

void TestModeFrame::activate() {
    classComm& port = protocol_.port();
    if (port.portNumber != lastPortNumber) {
        lastPortNumber = port.portNumber;
        // The modem on another port is another modem.
        if (options_.checkDsr) parmsValid = false;
    }
    // The activation looks at a closed line and tries nothing: its failure was told in the port's
    // box where it failed (the loss, the open as the window loaded, a press's try), and a second try
    // would only tell it again. The window stays for its buttons to try the line; the first
    // activation that finds it open again fetches.
    if (!port.DsrLine() && !port.GetCommPortOpen()) {
        if (!protocol_.requestInFlight()) parmsValid = false;
        return;
    }
    // The front handed on to it (the calibration it opened minimised) starts nothing under that
    // window's hold: nobody asked, and what it sent would only be refused in a box. Its next
    // activation once that window has gone goes on.
    if (host_.lineHeldByWindowOfRun()) return;
    // The modem left since the record was read: the one on the line now is read first (a read under
    // way goes on).
    if (protocol_.parmsArrived && protocol_.recordStale() && protocol_.state() != TestModeState::Fetching)
        parmsValid = false;
    if (options_.checkDsr && !port.GetDSR()) {
        protocol_.stop();
        if (!port.RetryFailureTold()) MsgBox(kTestNoDsrText);
        host_.closeWindow();
        return;
    }
    // A read of the window's that failed on a silent modem is asked again by the person (a key,
    // bringing the window forward), not by the read's window handing the front back as it closes:
    // that would ask again at the end of every read, for as long as the modem stays silent.
    const bool noRecord = !protocol_.parmsArrived || protocol_.recordStale();
    if (noRecord && host_.frontHandedBack() && protocol_.record().readFailed()) return;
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
    if (!protocol_.idle() && protocol_.state() != TestModeState::Fetched) return;
    if (host_.parmsRdWrOpen()) return;
    if (!protocol_.parmsArrived) {
        // The last fetch failed: nothing is built from an empty record. Refused under another run's
        // hold, it is not asked again while that run goes on (each would be refused, and hand the
        // front back to ask again): the poll asks it once the line is free, or the next activation.
        readFirst(RecordSession::Asker::Person);
        return;
    }
    if (options_.refuseTalvoraG && protocol_.windowParms.VersionInfo.modemTypeCode == 1) {
        protocol_.stop();
        MsgBox(kTalvoraGRefusedText);
        host_.closeWindow();
        return;
    }
    protocol_.setState(TestModeState::Idle);
    events_.startWork();
}

void TestModeFrame::fetchCurrentParms() {
    if (protocol_.requestInFlight()) {
        // Follows the request in flight rather than abandoning it.
        protocol_.setPending(Pending::Fetch);
        return;
    }
    if (protocol_.resetInProgress()) return;
    protocol_.setState(TestModeState::Fetching);
    protocol_.record().readStarted();
    parmsValid = true;
    ++fetchesOut_;
    host_.fetchCurrentParms(options_.parmSet);
}

void TestModeFrame::updateParms(bool parmsWereFound) {
    // Only the last fetch asked answers: one closed by a later fetch of the window's touches nothing.
    if (fetchesOut_ > 1) {
        --fetchesOut_;
        return;
    }
    fetchesOut_ = 0;
    const TestModeState state = protocol_.state();
    const bool waiting = state == TestModeState::Fetching ||
                         (options_.takeParmsAfterDsrBack && state == TestModeState::DsrBack);
    if (!parmsWereFound || !waiting) {
        // Refused under another run's hold, the read is asked again once the line is free; failed
        // otherwise, only by the person.
        if (waiting) protocol_.record().readEnded(protocol_.lineHeldByAnotherRun());
        protocol_.runPendingCommands();
        return;
    }
    const RadioInfo& radio = currentParms.RadioInfo;
    if (!DeckImageBuildable(radio.radioType, radio.radioRange)) {
        protocol_.runPendingCommands();
        MsgBox(kNoRadioPlanText);
        return;
    }
    // Read again after the modem left test mode under the run: the run goes on with its values only
    // on its own modem, over what that modem holds now.
    const bool readAgain = protocol_.parmsArrived && protocol_.recordStale();
    const bool sameModem = readAgain && protocol_.sameModemAsRecord();
    if (readAgain && !sameModem && events_.anotherModem()) return;
    protocol_.parmsArrived = true;
    if (sameModem) {
        protocol_.takeRecordReadAgain(currentParms);
        events_.modemValuesTaken();
    } else {
        protocol_.windowParms = currentParms;
        protocol_.recordTaken();
        events_.parmsTaken();
    }
    protocol_.setState(TestModeState::Fetched);
    if (host_.isActiveChild()) activate();
}

void TestModeFrame::enterAgain() {
    if (!host_.isActiveChild()) {
        if (protocol_.recordStale()) parmsValid = false;
        return;
    }
    protocol_.setState(TestModeState::Idle);
    if (protocol_.recordStale()) {
        fetchCurrentParms();
        return;
    }
    events_.startWork();
}

void TestModeFrame::dsrChanged(bool dsr) {
    protocol_.setState(dsr ? TestModeState::DsrBack : TestModeState::DsrLost);
}

void TestModeFrame::modemRestarted() {
    if (host_.isActiveChild()) {
        protocol_.setState(TestModeState::Idle);
        fetchCurrentParms();
    } else {
        parmsValid = false;
    }
}

bool TestModeFrame::readFirst(RecordSession::Asker asker) {
    if (protocol_.parmsArrived && !protocol_.recordStale()) return true;
    // A window behind reads the modem as it comes forward.
    if (!host_.isActiveChild()) {
        if (protocol_.parmsArrived) parmsValid = false;
        return false;
    }
    // Before the window's first read its activation starts it; one under way is waited for.
    const bool underWay = (!parmsValid && !protocol_.parmsArrived) || !protocol_.idle();
    protocol_.record().readFirst(protocol_.port(), dynamic_cast<const QObject*>(&host_), asker, underWay,
                                 [this] { fetchCurrentParms(); });
    return false;
}

void TestModeFrame::servePending(Pending p) {
    if (p == Pending::Fetch) fetchCurrentParms();
    if (p == Pending::Activate) activate();
}

}  // namespace tgx
