#include "transfer/verreqst_logic.h"

#include <cstdio>

#include "core/features.h"
#include "core/replies.h"
#include "core/util/radioid.h"
#include "link/classcomm.h"
#include "link/commandsenders.h"
#include "platform/msgbox.h"
#include "transfer/parmsread.h"

namespace tgx {

namespace {

constexpr int16_t kTextOpcode = 's';
constexpr int16_t kOtherTextOpcode = 't';

std::string twoDigits(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d", value);
    return text;
}

}  // namespace

double QueryUnitAddress() {
    return PrimaryIsNvx() ? -1 : 0;
}

void VerReqstLogic::ok() {
    dstID = QueryUnitAddress();
    if (!portPrimary().GetDSR()) {
        MsgBox(kNoDsrText);
        requestState_ = Idle;
        host_.closeWindow();
        return;
    }
    host_.showText("\r\n\r\nReading Modem's Version", true);
    requestState_ = Banner;
    host_.stopResponseTimer();
    retryCount_ = 0;
    sendBanner();
    host_.startResponseTimer();
}

void VerReqstLogic::sendBanner() {
    replyText_.clear();
    SendDmpCommand(PrimaryIsNvx() ? "TVR_BANNER" : "", dstID, kTextOpcode);
}

void VerReqstLogic::sendBoardRev() {
    replyText_.clear();
    SendDmpCommand("GETRev", dstID, kTextOpcode);
}

void VerReqstLogic::fail(const char* text) {
    requestState_ = Idle;
    ShowTransferError(text);
    host_.closeWindow();
}

void VerReqstLogic::RxDmpData(const DmpMessage& message) {
    if (requestState_ == Idle) return;
    if (message.opCode != kTextOpcode && message.opCode != kOtherTextOpcode) return;
    host_.stopResponseTimer();
    replyText_ += message.data;
    replyText_ = requestState_ == Banner ? ParseVersionReply(versionRecord_, replyText_)
                                         : ParseKeyedValueReply(versionRecord_, replyText_);
    if (!replyText_.empty()) {
        host_.startResponseTimer();
        return;
    }
    if (requestState_ == Banner && SupportsGetRev(versionRecord_)) {
        requestState_ = BoardRev;
        retryCount_ = 0;
        sendBoardRev();
        host_.startResponseTimer();
        return;
    }
    if (requestState_ == Banner) versionRecord_.boardRev = 0;
    requestState_ = Idle;
    host_.showText(ResultText(versionRecord_), false);
}

void VerReqstLogic::onResponseTimeout() {
    host_.stopResponseTimer();
    if (requestState_ == Banner) {
        if (retryCount_ < kMaxResends) {
            ++retryCount_;
            sendBanner();
            host_.startResponseTimer();
            host_.incrementTestNumber(true);
        } else if (portPrimary().FindNextDmpBaud() != 0) {
            retryCount_ = 0;
            sendBanner();
            host_.startResponseTimer();
        } else {
            fail("Unit not responding with Version!");
        }
    } else if (requestState_ == BoardRev) {
        if (retryCount_ < kMaxResends) {
            ++retryCount_;
            sendBoardRev();
            host_.startResponseTimer();
            host_.incrementTestNumber(true);
        } else {
            fail("Unit not responding with Board Revision!");
        }
    }
}

std::string VerReqstLogic::ResultText(const VersionInfo& v) {
    std::string text = v.modemType + "  :  Version " + std::to_string(v.firmwareMajorVersion) + "." +
                       twoDigits(v.firmwareMinorVersion);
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
