/*
 * Asks the modem for its list information and turns the reply into display text. ok() starts the
 * request; messages and time-outs then go to the engine, and count only while the state is
 * AwaitList. An answer returns the state to Idle and leaves the result on screen, while a failure
 * closes the window.
 */
#include "transfer/listrequest_logic.h"

#include <cmath>
#include <cstdio>

#include "core/replies.h"
#include "link/classcomm.h"
#include "link/commandsenders.h"
#include "platform/msgbox.h"
#include "util/bytes.h"

namespace tgx {

namespace {

constexpr char kSep[] = "  /  ";

std::string num(long long value) {
    return std::to_string(value);
}

}  // namespace

// Leaves listRecord_ as the last parse filled it; only the wait for a reply ends.
void ListRequestLogic::reset() {
    requestState_ = Idle;
    engine_.cancel();
}

void ListRequestLogic::ok() {
    classComm& port = engine_.port();
    if (!port.GetDSR()) {
        if (!port.RetryFailureTold()) MsgBox(kNoDsrText);
        requestState_ = Idle;
        host_.closeWindow();
        return;
    }
    host_.showText("\r\n\r\nReading Modem's List Info", true);
    // Set before the engine starts, because RxDmpData drops whatever arrives in Idle.
    requestState_ = AwaitList;
    Request r;
    // A device-management message to unit 0 on every link: a port in NVX mode sends it as a line.
    r.send = [](classComm& p) { return SendDmpCommand(p, "LIST", 0, kTextOpcode); };
    // The parser writes straight into listRecord_, so the record is filled by the time the engine
    // reports Answered.
    r.reply = ParsedTextReply(
        [this](const std::string& collected) { return ParseListInfoReply(listRecord_, collected); });
    r.baudSearch = true;
    r.failureText = "Unit not responding with List!";
    // Pressing OK again during a read drops the running request and begins a new one.
    engine_.cancel();
    if (engine_.start(std::move(r)) == RequestEvent::Failed) failed();
}

void ListRequestLogic::RxDmpData(const DmpMessage& message) {
    if (requestState_ != AwaitList) return;
    if (engine_.onMessage(message) != RequestEvent::Answered) return;
    requestState_ = Idle;
    host_.showText(ResultText(listRecord_), false);
}

void ListRequestLogic::onResponseTimeout() {
    if (requestState_ != AwaitList) return;
    if (engine_.onTimeout() == RequestEvent::Failed) failed();
}

void ListRequestLogic::failed() {
    requestState_ = Idle;
    host_.closeWindow();
}

std::string ListRequestLogic::ResultText(const ListInfo& l) {
    char minor[16];
    // Two digits keep minor versions apart: major 2 with minor 5 shows as 2.05, with minor 50 as
    // 2.50.
    std::snprintf(minor, sizeof minor, "%02d", l.minorVersion);
    std::string t = "Short ID = " + num(l.shortId) + kSep + "List Version = " + num(l.majorVersion) + "." +
                    minor + "\r\n";
    // In the default rounding mode halves go to the even neighbour, so 2.5 shows as 2 and 3.5 as
    // 4.
    t += "Running Time = " + num(static_cast<long long>(std::nearbyint(l.runningTime))) + " Minutes\r\n";
    t += "Buffers Free = " + num(l.buffersFree);
    // With 12 free, a delta of 3 and 20 in total the line reads "12 + 3 / 20"; without a delta it
    // reads "12 / 20".
    if (l.buffersFreeDeltaFound) t += " + " + num(l.buffersFreeDelta);
    t += " / " + num(l.buffersTotal) + "\r\n";
    t += "Error Status = " + num(l.unitStatus) + kSep + "Station Mode = " + num(l.stationMode) + "\r\n";
    t += "Packets Sent = " + num(l.packetsSent) + kSep + "Packets Accepted = " + num(l.packetsAccepted) +
         "\r\n";
    t += "Max Retries = " + num(l.maxTries) + kSep + "Retries Sent = " + num(l.retriesSent) + kSep +
         "NoAcks = " + num(l.noAcknowledges) + "\r\n";
    t += "Tx Turnon = " + num(l.txTurnOn) + kSep + "Tx Turnoff = " + num(l.txTurnOff) + kSep +
         "X = " + num(l.txMultiplier) + "\r\n";
    t += "Parms Ver = " + num(l.parmsVer) + kSep + "Radio Ver = " + num(l.radioVer) + kSep +
         "Diags Ver = " + num(l.diagsVer) + "\r\n";
    if (l.subBandMaskFound) t += "Sub-Band Mask = 0x" + WordToHex(l.subBandMask) + "\r\n";
    return t;
}

}  // namespace tgx
