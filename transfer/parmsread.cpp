#include "transfer/parmsread.h"

#include <cmath>

#include "core/caltable.h"
#include "core/devicelists.h"
#include "core/features.h"
#include "core/replies.h"
#include "deck/deckdump.h"
#include "link/classcomm.h"
#include "link/commandsenders.h"
#include "link/portfeatures.h"
#include "platform/msgbox.h"

namespace tgx {

namespace {

constexpr int16_t kTextOpcode = 's';
constexpr int16_t kOtherTextOpcode = 't';
constexpr int kDeckHeaderBytes = 40;

// Steps counted without tables and with them, before the banner adds the optional ones.
constexpr int kBaseSteps = 6;
constexpr int kBaseStepsWithTables = 31;

const char* failureText(ReadStep step) {
    switch (step) {
        case ReadStep::Banner:
            return "Unit not responding with Version!";
        case ReadStep::BoardRev:
            return "Unit not responding with Board Revision!";
        case ReadStep::List:
            return "Unit not responding with List Info!";
        case ReadStep::Cwid:
            return "Unit not responding with CWID Info!";
        case ReadStep::Deck:
            return "Unit not responding with Deck 0 Info!";
        case ReadStep::Dev0:
            return "Unit not responding with Device 0!";
        case ReadStep::Dev1:
            return "Unit not responding with Device 1!";
        case ReadStep::Dev2:
            return "Unit not responding with Device 2!";
        case ReadStep::Table:
            return "Unit not responding with Table Info!";
        case ReadStep::Idle:
            break;
    }
    return "";
}

}  // namespace

int ResponseIntervalMs() {
    const classComm& port = portPrimary();
    const bool ip = port.GetWorkingTcpUseIpPort() || port.GetWorkingTcpUseNvxPort();
    return ip && port.ipResponseInterval > kResponseTimeoutMs ? port.ipResponseInterval : kResponseTimeoutMs;
}

bool PrimaryIsNvx() {
    return portPrimary().GetWorkingTcpUseNvxPort();
}

int ProgressPercent(int32_t done, int32_t total) {
    if (total <= 0) return 100;
    const double percent = std::nearbyint(static_cast<double>(done) / total * 100.0);
    return percent > 100 ? 100 : static_cast<int>(percent);
}

void ShowTransferError(const std::string& text) {
    MsgBox(text, MsgButtons::Ok, MsgIcon::Critical, "Error");
}

void ParmsReader::start(const RadioParms& base, bool includeTables, double dstID) {
    includeTables_ = includeTables;
    dstID_ = dstID;
    stepTotal_ = includeTables ? kBaseStepsWithTables : kBaseSteps;
    record_ = base;
    sixteenChannels_ = false;
    dev0List_.clear();
    dev1List_.clear();
    dev2List_.clear();
    tableWords_.fill(0);
    host_.setPercent(0);
    host_.incrementTestNumber(false);
    host_.stopResponseTimer();
    stepCounter_ = 0;
    deckChannelsParsed_ = 0;
    step_ = ReadStep::Banner;
    retryCount_ = 0;
    replyText_.clear();
    host_.startResponseTimer();
    // Away from the front, the first time-out that finds the window active sends the banner.
    if (host_.isActiveChild()) sendRequest();
}

void ParmsReader::sendRequest() {
    switch (step_) {
        case ReadStep::Banner:
            SendDmpCommand(PrimaryIsNvx() ? "TVR_BANNER" : "", dstID_, kTextOpcode);
            break;
        case ReadStep::BoardRev:
            SendDmpCommand("GETRev", dstID_, kTextOpcode);
            break;
        case ReadStep::List:
            SendDmpCommand("LIST", dstID_, kTextOpcode);
            break;
        case ReadStep::Cwid:
            SendDmpCommand("CWID", dstID_, kTextOpcode);
            break;
        case ReadStep::Deck:
            SendDmpCommand("DECK00NOVPARD", dstID_, kTextOpcode);
            break;
        case ReadStep::Dev0:
            SendDmpCommand("DEV00NOVPARD", dstID_, kTextOpcode);
            break;
        case ReadStep::Dev1:
            SendDmpCommand("DEV01NOVPARD", dstID_, kTextOpcode);
            break;
        case ReadStep::Dev2:
            SendDmpCommand("DEV02NOVPARD", dstID_, kTextOpcode);
            break;
        case ReadStep::Table:
            SendDmpTableGet("DECK00NOVTABLEGET ", static_cast<int16_t>(listIndex_), dstID_);
            break;
        case ReadStep::Idle:
            break;
    }
}

// The state is set before the request goes out, so that an answer arriving at once finds it.
void ParmsReader::next(ReadStep step) {
    if (step <= ReadStep::Deck) deckChannelsParsed_ = 0;
    step_ = step;
    retryCount_ = 0;
    replyText_.clear();
    host_.startResponseTimer();
    sendRequest();
}

void ParmsReader::countStep(int steps) {
    stepCounter_ += steps;
    host_.setPercent(ProgressPercent(stepCounter_, stepTotal_));
}

void ParmsReader::finish() {
    step_ = ReadStep::Idle;
    host_.stopResponseTimer();
    ApplyDev0List(record_, dev0List_);
    ApplyDev1List(record_, dev1List_);
    ApplyDev2List(record_, dev2List_);
    if (includeTables_)
        ApplyTableList(record_, tableWords_);
    else
        record_.TableParms.tablesValid = false;
}

ReadEvent ParmsReader::onMessage(const DmpMessage& message) {
    if (step_ == ReadStep::Idle) return ReadEvent::Nothing;
    if (message.opCode != kTextOpcode && message.opCode != kOtherTextOpcode) return ReadEvent::Nothing;
    host_.stopResponseTimer();
    replyText_ += message.data;
    const ReadStep current = step_;
    switch (current) {
        case ReadStep::Banner:
            replyText_ = ParseVersionReply(record_.VersionInfo, replyText_);
            break;
        case ReadStep::BoardRev:
            replyText_ = ParseKeyedValueReply(record_.VersionInfo, replyText_);
            break;
        case ReadStep::List:
            replyText_ = ParseListInfoReply(record_.ListInfo, replyText_);
            break;
        case ReadStep::Cwid:
            replyText_ = ParseCwidReply(record_.CwidInfo, replyText_);
            break;
        case ReadStep::Deck: {
            const int16_t before = deckChannelsParsed_;
            replyText_ = ParseRadioDeck(deckChannelsParsed_, record_.RadioInfo, replyText_, 0,
                                        kDeckHeaderBytes, sixteenChannels_);
            if (deckChannelsParsed_ != before) countStep(deckChannelsParsed_ - before);
            break;
        }
        case ReadStep::Dev0:
            replyText_ = ParseDeviceDump(dev0List_, replyText_, 0, 36);
            break;
        case ReadStep::Dev1:
            replyText_ = ParseDeviceDump(dev1List_, replyText_, 1, 26);
            break;
        case ReadStep::Dev2:
            replyText_ = ParseDeviceDump(dev2List_, replyText_, 2, 25);
            break;
        case ReadStep::Table:
            replyText_ = ParseDeckTableReply(tableWords_, replyText_, static_cast<int16_t>(listIndex_));
            break;
        case ReadStep::Idle:
            return ReadEvent::Nothing;
    }
    if (!replyText_.empty()) {
        host_.startResponseTimer();
        return ReadEvent::Nothing;
    }

    switch (current) {
        case ReadStep::Banner: {
            VersionInfo& v = record_.VersionInfo;
            if (v.modemTypeCode != 1 && v.modemTypeCode != 2 && v.modemTypeCode != 4) {
                step_ = ReadStep::Idle;
                ShowTransferError("Invalid Modem Type!!!");
                return ReadEvent::TypeRefused;
            }
            if (SupportsGetRev(v))
                ++stepTotal_;
            else
                v.boardRev = 0;
            if (PrimarySupportsCwid(v)) {
                ++stepTotal_;
            } else {
                record_.CwidInfo.interval = 0;
                record_.CwidInfo.string.clear();
            }
            sixteenChannels_ = SupportsSixteenChannels(v);
            if (sixteenChannels_) stepTotal_ += 15;
            countStep(1);
            next(SupportsGetRev(v) ? ReadStep::BoardRev : ReadStep::List);
            break;
        }
        case ReadStep::BoardRev:
            countStep(1);
            next(ReadStep::List);
            break;
        case ReadStep::List:
            countStep(1);
            next(PrimarySupportsCwid(record_.VersionInfo) ? ReadStep::Cwid : ReadStep::Deck);
            break;
        case ReadStep::Cwid:
            countStep(1);
            next(ReadStep::Deck);
            break;
        case ReadStep::Deck:
            next(ReadStep::Dev0);
            break;
        case ReadStep::Dev0:
            countStep(1);
            next(ReadStep::Dev1);
            break;
        case ReadStep::Dev1:
            countStep(1);
            next(ReadStep::Dev2);
            break;
        case ReadStep::Dev2:
            if (!includeTables_) {
                host_.setPercent(100);
                finish();
                return ReadEvent::Done;
            }
            countStep(1);
            listIndex_ = 0;
            next(ReadStep::Table);
            break;
        case ReadStep::Table:
            countStep(1);
            if (++listIndex_ >= kTableBlockCount) {
                finish();
                return ReadEvent::Done;
            }
            next(ReadStep::Table);
            break;
        case ReadStep::Idle:
            break;
    }
    return ReadEvent::Advanced;
}

ReadEvent ParmsReader::onTimeout() {
    if (step_ == ReadStep::Idle) return ReadEvent::Nothing;
    host_.stopResponseTimer();
    if (retryCount_ >= kMaxResends) {
        if (step_ == ReadStep::Banner && portPrimary().FindNextDmpBaud() != 0) {
            next(ReadStep::Banner);
            return ReadEvent::Resent;
        }
        const ReadStep failed = step_;
        step_ = ReadStep::Idle;
        ShowTransferError(failureText(failed));
        return ReadEvent::Failed;
    }
    if (step_ == ReadStep::Dev0) dev0List_.clear();
    if (step_ == ReadStep::Dev1) dev1List_.clear();
    if (step_ == ReadStep::Dev2) dev2List_.clear();
    ++retryCount_;
    replyText_.clear();
    host_.startResponseTimer();
    sendRequest();
    host_.incrementTestNumber(true);
    return ReadEvent::Resent;
}

}  // namespace tgx
