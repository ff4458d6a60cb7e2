/*
 * Asks a modem for its version and shows the result as text in the host window. ok() starts the
 * banner request; RxDmpData() then either starts the board revision request or shows the result.
 * requestState_ names the request being waited for, and Idle makes late messages and timeouts
 * harmless. A request that fails goes through failed(), which closes the window.
 */
#include "transfer/verreqst_logic.h"

#include <cstdio>

#include "core/features.h"
#include "core/replies.h"
#include "link/classcomm.h"
#include "link/commandsenders.h"
#include "platform/msgbox.h"
#include "util/radioid.h"

namespace tgx {

namespace {

std::string twoDigits(int value) {
    // Pads but never cuts: 5 gives "05" and 123 stays "123".
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

}  // namespace

double QueryUnitAddress(const classComm& port) {
    return IsNvxLink(port) ? -1 : 0;
}

bool SendBannerRequest(classComm& port, double dstID) {
    return SendDmpCommand(port, IsNvxLink(port) ? "TVR_BANNER" : "", dstID, kTextOpcode);
}

// The reply parser keeps a reference to the version record, so the record must outlive the
// request. The address is copied.
Request BannerRequest(double dstID, VersionInfo& version) {
    Request r;
    r.send = [dstID](classComm& port) { return SendBannerRequest(port, dstID); };
    r.reply = ParsedTextReply(
        [&version](const std::string& collected) { return ParseVersionReply(version, collected); });
    r.failureText = "Unit not responding with Version!";
    r.identifiesModem = true;
    return r;
}

void VerReqstLogic::reset() {
    requestState_ = Idle;
    engine_.cancel();
}

void VerReqstLogic::ok() {
    classComm& port = engine_.port();
    dstID = QueryUnitAddress(port);
    if (!port.GetDSR()) {
        if (!port.RetryFailureTold()) MsgBox(kNoDsrText);
        requestState_ = Idle;
        host_.closeWindow();
        return;
    }
    host_.showText("\r\n\r\nReading Modem's Version", true);
    requestState_ = Banner;
    engine_.cancel();
    // A request can fail as soon as it is started, with no timeout to follow, so the result is
    // checked here as well.
    if (engine_.start(request(Banner)) == RequestEvent::Failed) failed();
}

Request VerReqstLogic::request(State state) {
    Request r;
    if (state == Banner) {
        r = BannerRequest(dstID, versionRecord_);
        r.baudSearch = true;
    } else {
        // To unit 0 whatever the banner went to: a port in NVX mode sends it as a line.
        r.send = [](classComm& port) { return SendDmpCommand(port, "GETRev", 0, kTextOpcode); };
        r.reply = ParsedTextReply(
            [this](const std::string& collected) { return ParseKeyedValueReply(versionRecord_, collected); });
        r.failureText = "Unit not responding with Board Revision!";
    }
    return r;
}

void VerReqstLogic::RxDmpData(const DmpMessage& message) {
    if (requestState_ == Idle) return;
    // Anything short of a complete answer leaves the state as it is, still waiting for more text
    // or the timeout.
    if (engine_.onMessage(message) != RequestEvent::Answered) return;
    if (requestState_ == Banner && SupportsGetRev(versionRecord_)) {
        // Set before the start, because failed() puts the state back to Idle and a later
        // assignment would undo that.
        requestState_ = BoardRev;
        if (engine_.start(request(BoardRev)) == RequestEvent::Failed) failed();
        return;
    }
    // The record is kept from one run to the next, so a revision read from an earlier unit could
    // otherwise be shown for this one.
    if (requestState_ == Banner) versionRecord_.boardRev = 0;
    requestState_ = Idle;
    host_.showText(ResultText(versionRecord_), false);
}

void VerReqstLogic::onResponseTimeout() {
    if (requestState_ == Idle) return;
    if (engine_.onTimeout() == RequestEvent::Failed) failed();
}

void VerReqstLogic::failed() {
    requestState_ = Idle;
    host_.closeWindow();
}

std::string VerReqstLogic::ResultText(const VersionInfo& v) {
    std::string text = v.modemType + "  :  Version " + std::to_string(v.firmwareMajorVersion) + "." +
                       twoDigits(v.firmwareMinorVersion);
    // Major 2, minor 5 and revision 7 read "2.05.07"; without a revision the text stops at "2.05".
    if (v.firmwareRevisionFound) text += "." + twoDigits(v.firmwareRevision);
    text += v.firmwareVersionString + "\r\n";
    char serial[32];
    std::snprintf(serial, sizeof serial, "%.0f", v.serialNumber);
    text += "Serial Number = " + IdToAlpha(v.serialNumber) + " - " + serial + "\r\n";
    text += "Short ID = " + std::to_string(v.shortId) + "\r\n";
    text += "Comment = \"" + v.comment + "\"\r\n";
    text += "Board Rev = " + std::to_string(v.boardRev);
    return text;
}

}  // namespace tgx
