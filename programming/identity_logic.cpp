#include "programming/identity_logic.h"

#include <utility>

#include "core/features.h"
#include "core/replies.h"
#include "core/shortid.h"
#include "link/commandsenders.h"
#include "link/dmpframe.h"
#include "platform/msgbox.h"
#include "transfer/parmsrdwr_logic.h"
#include "transfer/query_logic.h"

namespace tgx {

int16_t ShortIdLimit(const VersionInfo& version) {
    return SupportsExtendedShortId(version) ? 1023 : 254;
}

namespace {

// The model and firmware of the modem as its banner gave them, into the record that shows it.
void takeModelAndFirmware(VersionInfo& shown, const VersionInfo& onLine) {
    shown.modemType = onLine.modemType;
    shown.modemTypeCode = onLine.modemTypeCode;
    shown.firmwareMajorVersion = onLine.firmwareMajorVersion;
    shown.firmwareMinorVersion = onLine.firmwareMinorVersion;
    shown.firmwareRevision = onLine.firmwareRevision;
    shown.firmwareRevisionFound = onLine.firmwareRevisionFound;
    shown.firmwareVersion = onLine.firmwareVersion;
    shown.firmwareVersionString = onLine.firmwareVersionString;
}

// The words a modem that stays silent to a press is told with, the read of its banner being the
// press's first step: those of the command the press sends.
std::string PressFailureText(IdState write) {
    switch (write) {
        case IdState::ProgrammingShortId:
            return "Unit not responding to Program ID!";
        case IdState::ProgrammingComment:
            return "Unit not responding to Program Comment!";
        case IdState::InitSent:
            return "Unit not responding to Init Command!";
        default:
            return {};
    }
}

}  // namespace

void IdentityLogic::load() {
    engine_.cancel();
    parmsFetched_ = false;
    state_ = IdState::FetchingParms;
}

void IdentityLogic::activate() {
    if (!engine_.hasPort()) return;
    classComm& port = engine_.port();
    if (port.portNumber != lastPortNumber_) {
        lastPortNumber_ = port.portNumber;
        parmsFetched_ = false;
    }
    // The activation looks at the line and tries nothing: a line closed by its failure was told in
    // the port's box where it failed (the loss, the open as the window loaded, a press's try), and
    // that box's closing activates the window again. The window stays, idle, for its buttons to try
    // the line; the first activation that finds it open again fetches.
    if (!port.DsrLine() && !port.GetCommPortOpen()) {
        // A request under way ends by itself on the closed line, with its own message.
        if (!engine_.busy()) state_ = IdState::Idle;
        return;
    }
    if (!port.DsrLine()) {
        engine_.cancel();
        state_ = IdState::Idle;
        MsgBox(kNoDsrText);
        host_.closeWindow();
        return;
    }
    if (!parmsFetched_)
        FetchCurrentParms();
    else if (state_ == IdState::ParmsReceived)
        FinishRequest();
}

bool IdentityLogic::lineReady() {
    if (!engine_.hasPort()) return false;
    classComm& port = engine_.port();
    if (port.GetDSR()) return true;
    if (!port.RetryFailureTold()) MsgBox(kNoDsrText);
    return false;
}

bool IdentityLogic::pressedInFront() {
    if (host_.isActiveChild()) return true;
    if (engine_.hasPort())
        (void)engine_.port().Refuses(dynamic_cast<const QObject*>(&host_), classComm::LineAct::Start);
    return false;
}

void IdentityLogic::FetchCurrentParms() {
    engine_.cancel();
    host_.fetchCurrentParms();
    state_ = IdState::FetchingParms;
    parmsFetched_ = true;
}

bool IdentityLogic::UpdateParms(bool parmsWereFound) {
    if (parmsWereFound && (state_ == IdState::FetchingParms || state_ == IdState::ModemPoweredUp)) {
        engine_.cancel();
        record() = currentParms;
        state_ = IdState::ParmsReceived;
        return true;
    }
    FinishRequest();
    return false;
}

void IdentityLogic::RxDmpData(const DmpMessage& message) {
    // A restart nobody asked for: what was under way is lost, and the modem may now be another one.
    // Another unit's restart is no word of the modem's.
    if (message.opCode == kRestartOpcode && state_ != IdState::AwaitingRestart && engine_.hasPort() &&
        engine_.port().MayBeModemOnLine(message.unitAddress)) {
        if (host_.isActiveChild())
            FetchCurrentParms();
        else
            parmsFetched_ = false;
        return;
    }
    const RequestEvent event = engine_.onMessage(message);
    // The modem refused the request: the engine has told its words, and the press ends there.
    if (event == RequestEvent::Failed) requestFailed();
    if (event != RequestEvent::Answered) return;
    switch (state_) {
        case IdState::ReadingBanner: {
            modemSerial_ = BannerSerialNumber(banner_);
            const WriteBuilder build = std::exchange(write_, WriteBuilder{});
            if (ShowsNoModem(record().VersionInfo)) {
                // Nothing read yet (the line was away as the window opened): the modem on the line
                // is the one the press is for, and the window shows it from now on.
                takeModemOnLine();
            } else if (!showsModemOnLine()) {
                showModemOnLine();
                break;
            }
            // The same modem may run other firmware than the record says (a read of it from before
            // a flash): the short IDs the window offers are the ones it takes from here on.
            takeModelAndFirmware(record().VersionInfo, banner_);
            std::optional<Request> write = build();
            if (!write) {
                FinishRequest();
                break;
            }
            // The write's step shows since the banner's read began.
            state_ = writeState_;
            if (engine_.start(fromModem(std::move(*write))) == RequestEvent::Failed) requestFailed();
            break;
        }
        case IdState::Resetting:
            if (nvxLink())
                FinishRequest();
            else
                startRequest(IdState::AwaitingRestart,
                             AwaitOpcode(kRestartOpcode, restartWaitLimit_,
                                         "Unit not responding to Program Complete!"));
            break;
        case IdState::AwaitingRestart:
            startRequest(IdState::AwaitingReady,
                         AwaitOpcode(kEnq, kReadyWaits, "Unit not responding to Program Complete!"));
            break;
        case IdState::AwaitingReady:
            FinishRequest();
            break;
        default:
            answered(state_);
            break;
    }
}

void IdentityLogic::RxDsrChange(bool dsrOn) {
    engine_.cancel();
    if (!dsrOn) {
        // Switched off, the modem keeps only what it saved: nothing of the writes under way is left
        // in it.
        writesSaved();
        state_ = IdState::ModemOff;
        return;
    }
    state_ = IdState::ModemPoweredUp;
    // The restart message ends this wait through the unsolicited-restart rule.
    if (engine_.start(AwaitPowerUp()) == RequestEvent::Failed) FinishRequest();
}

void IdentityLogic::onResponseTimeout() {
    if (engine_.onTimeout() != RequestEvent::Failed) return;
    if (state_ == IdState::ModemPoweredUp)
        FetchCurrentParms();
    else
        requestFailed();
}

// A write cut short leaves the modem owing its save: the next Program or Copy sends it even where
// the modem's working values already match.
void IdentityLogic::requestFailed() {
    if (engine_.mayHoldWrites() && engine_.hasPort()) {
        classComm& port = engine_.port();
        FileOwedSaves(port, modemSerial_, OwedSavesOf(port, modemSerial_) | owedSaves_);
    }
    owedSaves_ = 0;
    FinishRequest();
}

void IdentityLogic::FinishRequest() {
    engine_.cancel();
    state_ = IdState::Idle;
    host_.showProgress("");
}

void IdentityLogic::startRequest(IdState state, Request request) {
    engine_.cancel();
    state_ = state;
    const std::string text = stepText(state);
    if (!text.empty()) host_.showProgress(text);
    if (engine_.start(fromModem(std::move(request))) == RequestEvent::Failed) requestFailed();
}

Request IdentityLogic::fromModem(Request request) const {
    if (givenShortId_ >= 0 && request.answeringUnits.empty() && engine_.hasPort() &&
        engine_.port().ModemUnit() >= 0)
        request.answeringUnits = {engine_.port().ModemUnit(), givenShortId_};
    return request;
}

void IdentityLogic::writeAfterBanner(IdState state, WriteBuilder write) {
    modemSerial_.reset();
    givenShortId_ = -1;
    writeState_ = state;
    write_ = std::move(write);
    // The read is the write's first step, and shown as it.
    host_.showProgress(stepText(state));
    Request banner = BannerRequest(0, banner_);
    if (std::string text = PressFailureText(state); !text.empty()) banner.failureText = std::move(text);
    startRequest(IdState::ReadingBanner, std::move(banner));
}

bool IdentityLogic::showsModemOnLine() {
    return ShowsModem(record().VersionInfo, banner_);
}

void IdentityLogic::takeModemOnLine() {
    VersionInfo& shown = record().VersionInfo;
    shown.serialNumber = banner_.serialNumber;
    shown.serialNumberFound = banner_.serialNumberFound;
    takeModelAndFirmware(shown, banner_);
}

void IdentityLogic::showModemOnLine() {
    RadioParms& shown = record();
    shown.VersionInfo = banner_;
    shown.Device0Parms.originAddress = static_cast<int16_t>(banner_.shortId);
    host_.showRecord();
    FinishRequest();
    MsgBox(
        "The modem on the line is not the one this window showed.\nThe window now shows the modem on the "
        "line; nothing was written to it.\nPress the button again to program this modem.",
        MsgButtons::Ok, MsgIcon::Exclamation, "Programming Alert!");
}

Request IdentityLogic::textRequest(std::string text, const std::string& step) {
    Request r;
    r.send = [text = std::move(text)](classComm& port) { return SendDmpCommand(port, text, 0, kTextOpcode); };
    r.reply = ConfirmedOrRefusedTextReply(":Ok");
    r.failureText = "Unit not responding to " + step + "!";
    r.refusalText = "The modem refused " + step + ":";
    return r;
}

Request IdentityLogic::writeRequest(Request request, int saves) {
    // The first write of an attempt: what earlier attempts left unsaved was told with their end and
    // is kept on the port; the note of a half-written modem belongs to what this one sends.
    if (owedSaves_ == 0) engine_.forgetWrites();
    owedSaves_ |= saves;
    request.writes = true;
    return request;
}

void IdentityLogic::writesSaved() {
    owedSaves_ = 0;
    engine_.forgetWrites();
}

void IdentityLogic::SendStationReset() {
    const bool extended = SupportsXStationReset(modemOnLine(), nvxLink());
    restartWaitLimit_ = extended ? kXResetRestartWaits : kResetRestartWaits;
    Request r = textRequest(extended ? "XSTATIONRESET 00" : "STATIONRESET", "Talvora Reset");
    if (nvxLink()) {
        // No acknowledgement, restart or enquiry comes over NVX: "250 OK" or the first time-out ends it.
        r.reply = TokenInAnyReply("250 OK");
        r.retries = 0;
        r.failureText.clear();
    } else {
        r.reply = OpcodeReply(kAck);
    }
    startRequest(IdState::Resetting, std::move(r));
}

bool IdentityLogic::nvxLink() const {
    return engine_.hasPort() && IsNvxLink(engine_.port());
}

}  // namespace tgx
