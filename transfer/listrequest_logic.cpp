#include "transfer/listrequest_logic.h"

#include <cmath>
#include <cstdio>

#include "core/replies.h"
#include "core/util/bytes.h"
#include "link/classcomm.h"
#include "link/commandsenders.h"
#include "platform/msgbox.h"
#include "transfer/parmsread.h"

namespace tgx {

namespace {

constexpr int16_t kTextOpcode = 's';
constexpr int16_t kOtherTextOpcode = 't';
constexpr char kSep[] = "  /  ";

std::string num(long long value) {
    return std::to_string(value);
}

}  // namespace

void ListRequestLogic::ok() {
    if (!portPrimary().GetDSR()) {
        MsgBox(kNoDsrText);
        requestState_ = 0;
        host_.closeWindow();
        return;
    }
    host_.showText("\r\n\r\nReading Modem's List Info", true);
    requestState_ = 1;
    host_.stopResponseTimer();
    dstID_ = QueryUnitAddress();
    retryCount_ = 0;
    sendList();
    host_.startResponseTimer();
}

void ListRequestLogic::sendList() {
    replyText_.clear();
    SendDmpCommand("LIST", dstID_, kTextOpcode);
}

void ListRequestLogic::RxDmpData(const DmpMessage& message) {
    if (requestState_ != 1) return;
    if (message.opCode != kTextOpcode && message.opCode != kOtherTextOpcode) return;
    host_.stopResponseTimer();
    replyText_ += message.data;
    replyText_ = ParseListInfoReply(listRecord_, replyText_);
    if (!replyText_.empty()) {
        host_.startResponseTimer();
        return;
    }
    requestState_ = 0;
    host_.showText(ResultText(listRecord_), false);
}

void ListRequestLogic::onResponseTimeout() {
    host_.stopResponseTimer();
    if (requestState_ != 1) return;
    if (retryCount_ < kMaxResends) {
        ++retryCount_;
        sendList();
        host_.startResponseTimer();
        host_.incrementTestNumber(true);
    } else if (portPrimary().FindNextDmpBaud() != 0) {
        retryCount_ = 0;
        sendList();
        host_.startResponseTimer();
    } else {
        requestState_ = 0;
        ShowTransferError("Unit not responding with List!");
        host_.closeWindow();
    }
}

std::string ListRequestLogic::ResultText(const ListInfo& l) {
    char minor[16];
    std::snprintf(minor, sizeof minor, "%02d", l.minorVersion);
    std::string t = "Short ID = " + num(l.shortId) + kSep + "List Version = " + num(l.majorVersion) + "." +
                    minor + "\r\n";
    t += "Running Time = " + num(static_cast<long long>(std::nearbyint(l.runningTime))) + " Minutes\r\n";
    t += "Buffers Free = " + num(l.buffersFree);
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
