/*
 * Reads a modem's parameters into one record, a request at a time. A reply reaches onMessage, the
 * engine runs it through parse, and once it counts as answered stepDone picks the next request and
 * next sends it, with the banner's version data deciding which optional steps run. Device dumps
 * and table words collect in members of their own and reach the record in finish, while the other
 * replies are parsed straight into it. The step is Idle whenever no read runs, and messages and
 * time-outs are then ignored.
 */
#include "transfer/parmsread.h"

#include <cmath>
#include <functional>
#include <utility>

#include "core/caltable.h"
#include "core/devicelists.h"
#include "core/features.h"
#include "core/replies.h"
#include "deck/deckdump.h"
#include "link/classcomm.h"
#include "link/commandsenders.h"
#include "platform/msgbox.h"
#include "transfer/query_logic.h"

namespace tgx {

namespace {

constexpr int kDeckHeaderBytes = 40;

// Steps counted without tables and with them, before the banner adds the optional ones.
constexpr int kBaseSteps = 6;
// The base six are the banner, LIST, one deck channel entry and the three device dumps; the 25
// table blocks make 31. A banner that adds board revision, CWID and sixteen channels raises that
// to 31 + 1 + 1 + 15 = 48.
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

// Banner and Table fall to the empty default because request() gives them senders of their own.
const char* commandOf(ReadStep step) {
    switch (step) {
        case ReadStep::BoardRev:
            return "GETRev";
        case ReadStep::List:
            return "LIST";
        case ReadStep::Cwid:
            return "CWID";
        case ReadStep::Deck:
            return "DECK00NOVPARD";
        case ReadStep::Dev0:
            return "DEV00NOVPARD";
        case ReadStep::Dev1:
            return "DEV01NOVPARD";
        case ReadStep::Dev2:
            return "DEV02NOVPARD";
        default:
            return "";
    }
}

}  // namespace

// 1 of 6 steps gives 16.67, shown as 17. A total of zero or less counts as finished, which also
// keeps the division from a zero divisor.
int ProgressPercent(int32_t done, int32_t total) {
    if (total <= 0) return 100;
    const double percent = std::nearbyint(static_cast<double>(done) / total * 100.0);
    return percent > 100 ? 100 : static_cast<int>(percent);
}

void ShowTransferError(const std::string& text) {
    MsgBox(text, MsgButtons::Ok, MsgIcon::Critical, "Error");
}

// Everything a former read left is cleared before the banner goes out, since replies are parsed
// into these members. The step must be set before the engine starts, and goes back to Idle if the
// start fails, so that a late message finds no read.
ReadEvent ParmsReader::start(const RadioParms& base, bool includeTables, double dstID) {
    engine_.cancel();
    includeTables_ = includeTables;
    dstID_ = dstID;
    stepTotal_ = includeTables ? kBaseStepsWithTables : kBaseSteps;
    record_ = base;
    sixteenChannels_ = false;
    dev0List_.clear();
    dev1List_.clear();
    dev2List_.clear();
    tableWords_.fill(0);
    deckImage_.fill(0);
    host_.setPercent(0);
    host_.incrementTestNumber(false);
    stepCounter_ = 0;
    deckChannelsParsed_ = 0;
    step_ = ReadStep::Banner;
    if (engine_.hasPort()) departuresAtStart_ = engine_.port().ModemSessionsOnLine().departures();
    // Away from the front, the first time-out that finds the window active sends the banner.
    if (engine_.start(request(ReadStep::Banner), host_.isActiveChild()) == RequestEvent::Failed) {
        step_ = ReadStep::Idle;
        return ReadEvent::Failed;
    }
    return ReadEvent::Advanced;
}

// The record keeps whatever had arrived; the dumps and table words collected so far are not
// applied to it.
void ParmsReader::stop() {
    step_ = ReadStep::Idle;
    engine_.cancel();
}

// The callbacks hold this reader and look up the address and table index when they run, so the
// reader must outlive the request and listIndex_ must stay put until its block is answered. A
// resend then asks for the same block.
Request ParmsReader::request(ReadStep step) {
    Request r;
    r.send = [this, step](classComm& port) {
        if (step == ReadStep::Banner) return SendBannerRequest(port, dstID_);
        if (step == ReadStep::Table)
            return SendDmpTableGet(port, "DECK00NOVTABLEGET ", static_cast<int16_t>(listIndex_), dstID_);
        return SendDmpCommand(port, commandOf(step), dstID_, kTextOpcode);
    };
    // The deck dump comes as the header and one message per channel entry: each entry taken waits
    // afresh for the next.
    std::function<int()> entries;
    if (step == ReadStep::Deck) {
        entries = [this] { return static_cast<int>(deckChannelsParsed_); };
        r.replyParts = 1 + kChannelCount;
    }
    r.reply = ParsedTextReply([this, step](const std::string& collected) { return parse(step, collected); },
                              std::move(entries));
    r.baudSearch = r.identifiesModem = step == ReadStep::Banner;
    r.failureText = failureText(step);
    if (step == ReadStep::Dev0 || step == ReadStep::Dev1 || step == ReadStep::Dev2) {
        // An unanswered attempt may have left part of a dump in the list; emptying it lets the
        // repeated dump start afresh.
        ParmList& list = step == ReadStep::Dev0 ? dev0List_ : step == ReadStep::Dev1 ? dev1List_ : dev2List_;
        r.beforeResend = [&list] { list.clear(); };
    }
    return r;
}

std::string ParmsReader::parse(ReadStep step, const std::string& collected) {
    switch (step) {
        case ReadStep::Banner:
            return ParseVersionReply(record_.VersionInfo, collected);
        case ReadStep::BoardRev:
            return ParseKeyedValueReply(record_.VersionInfo, collected);
        case ReadStep::List:
            return ParseListInfoReply(record_.ListInfo, collected);
        case ReadStep::Cwid:
            return ParseCwidReply(record_.CwidInfo, collected);
        case ReadStep::Deck: {
            // Each channel entry moves the panel as it arrives, also while the dump is incomplete.
            const int16_t before = deckChannelsParsed_;
            std::string rest = ParseRadioDeck(deckChannelsParsed_, record_.RadioInfo, collected, 0,
                                              kDeckHeaderBytes, sixteenChannels_, deckImage_);
            // The deck's progress is counted here and not in stepDone: if the count goes from 3 to
            // 5, the panel moves two steps.
            if (deckChannelsParsed_ != before) countStep(deckChannelsParsed_ - before);
            return rest;
        }
        case ReadStep::Dev0:
            return ParseDeviceDump(dev0List_, collected, 0, 36);
        case ReadStep::Dev1:
            return ParseDeviceDump(dev1List_, collected, 1, 26);
        case ReadStep::Dev2:
            return ParseDeviceDump(dev2List_, collected, 2, 25);
        case ReadStep::Table:
            return ParseDeckTableReply(tableWords_, collected, static_cast<int16_t>(listIndex_));
        case ReadStep::Idle:
            break;
    }
    return collected;
}

ReadEvent ParmsReader::next(ReadStep step) {
    // Relies on the order of ReadStep: the steps up to Deck start the channel count at zero, while
    // the later ones leave it alone.
    if (step <= ReadStep::Deck) deckChannelsParsed_ = 0;
    step_ = step;
    if (engine_.start(request(step)) == RequestEvent::Failed) {
        step_ = ReadStep::Idle;
        return ReadEvent::Failed;
    }
    return ReadEvent::Advanced;
}

void ParmsReader::countStep(int steps) {
    stepCounter_ += steps;
    host_.setPercent(ProgressPercent(stepCounter_, stepTotal_));
}

void ParmsReader::finish() {
    step_ = ReadStep::Idle;
    ApplyDev0List(record_, dev0List_);
    ApplyDev1List(record_, dev1List_);
    ApplyDev2List(record_, dev2List_);
    // The record began as a copy of the caller's, so without a table read its tables must be
    // marked invalid, or the old ones would pass for this modem's.
    if (includeTables_)
        ApplyTableList(record_, tableWords_);
    else
        record_.TableParms.tablesValid = false;
    // A whole read of the modem on the line is its session's record, unless the modem left during
    // the read: then the record mixes two modems' answers, and describes none.
    if (!engine_.hasPort() || dstID_ > 0) return;
    ModemSessions& onLine = engine_.port().ModemSessionsOnLine();
    if (onLine.departures() == departuresAtStart_) onLine.read(record_);
}

ReadEvent ParmsReader::onMessage(const DmpMessage& message) {
    if (step_ == ReadStep::Idle) return ReadEvent::Nothing;
    if (engine_.onMessage(message) != RequestEvent::Answered) return ReadEvent::Nothing;
    return stepDone();
}

// Runs once per answered request. It counts the step where parse has not, then starts the next
// request or ends the read.
ReadEvent ParmsReader::stepDone() {
    switch (step_) {
        case ReadStep::Banner: {
            VersionInfo& v = record_.VersionInfo;
            // The type is checked before anything else is asked; a refusal ends the read with the
            // record partly filled.
            if (v.modemTypeCode != 1 && v.modemTypeCode != 2 && v.modemTypeCode != 4) {
                step_ = ReadStep::Idle;
                ShowTransferError("Invalid Modem Type!!!");
                return ReadEvent::TypeRefused;
            }
            // An optional step the modem lacks has its fields cleared, so values from the base
            // record don't survive as if read. The total grows before the first countStep, so the
            // percentage is measured against the final number of steps.
            if (SupportsGetRev(v))
                ++stepTotal_;
            else
                v.boardRev = 0;
            const bool cwid = SupportsCwid(v, engine_.port().tcpUseNvxPort);
            if (cwid) {
                ++stepTotal_;
            } else {
                record_.CwidInfo.interval = 0;
                record_.CwidInfo.string.clear();
            }
            sixteenChannels_ = SupportsSixteenChannels(v);
            // One channel entry is already in the base count, so sixteen channels add 15.
            if (sixteenChannels_) stepTotal_ += 15;
            countStep(1);
            return next(SupportsGetRev(v) ? ReadStep::BoardRev : ReadStep::List);
        }
        case ReadStep::BoardRev:
            countStep(1);
            return next(ReadStep::List);
        case ReadStep::List:
            countStep(1);
            // Asks the same question as the banner step did, so the path taken agrees with the
            // total counted there.
            return next(SupportsCwid(record_.VersionInfo, engine_.port().tcpUseNvxPort) ? ReadStep::Cwid
                                                                                        : ReadStep::Deck);
        case ReadStep::Cwid:
            countStep(1);
            return next(ReadStep::Deck);
        case ReadStep::Deck:
            return next(ReadStep::Dev0);
        case ReadStep::Dev0:
            countStep(1);
            return next(ReadStep::Dev1);
        case ReadStep::Dev1:
            countStep(1);
            return next(ReadStep::Dev2);
        case ReadStep::Dev2:
            // Without tables this is the last step, so the panel goes straight to 100 in place of
            // a count.
            if (!includeTables_) {
                host_.setPercent(100);
                finish();
                return ReadEvent::Done;
            }
            countStep(1);
            listIndex_ = 0;
            return next(ReadStep::Table);
        case ReadStep::Table:
            countStep(1);
            // Blocks run from 0 to 24; the answer to block 24 makes the index 25 and ends the
            // read.
            if (++listIndex_ >= kTableBlockCount) {
                finish();
                return ReadEvent::Done;
            }
            return next(ReadStep::Table);
        case ReadStep::Idle:
            break;
    }
    return ReadEvent::Nothing;
}

// The engine decides between another try and giving up; giving up returns the reader to Idle,
// ready for a new start.
ReadEvent ParmsReader::onTimeout() {
    if (step_ == ReadStep::Idle) return ReadEvent::Nothing;
    switch (engine_.onTimeout()) {
        case RequestEvent::Resent:
            return ReadEvent::Resent;
        case RequestEvent::Failed:
            step_ = ReadStep::Idle;
            return ReadEvent::Failed;
        default:
            return ReadEvent::Nothing;
    }
}

}  // namespace tgx
