#include "link/requestengine.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <utility>

#include "link/classcomm.h"
#include "link/classcomm_internal.h"
#include "link/dmpframe.h"
#include "platform/clock.h"
#include "platform/msgbox.h"

namespace tgx {

int ResponseIntervalMs(const classComm& port) {
    const bool ip = port.GetWorkingTcpUseIpPort() || port.GetWorkingTcpUseNvxPort();
    return ip && port.ipResponseInterval > kResponseTimeoutMs ? port.ipResponseInterval : kResponseTimeoutMs;
}

bool IsNvxLink(const classComm& port) {
    return port.GetWorkingTcpUseNvxPort();
}

bool IsTextReply(const DmpMessage& message) {
    return message.opCode == kTextOpcode || message.opCode == kOtherTextOpcode;
}

ReplyTest ParsedTextReply(std::function<std::string(const std::string& collected)> parser,
                          std::function<int()> progress) {
    return [parser = std::move(parser), progress = std::move(progress)](const DmpMessage& message,
                                                                        std::string& collected) {
        if (!IsTextReply(message)) return ReplyVerdict::Ignored;
        const int before = progress ? progress() : 0;
        collected += message.data;
        collected = parser(collected);
        if (collected.empty()) return ReplyVerdict::Complete;
        // Text the parser only keeps is no part of the reply: words it passes over, or a line still
        // arriving, hold the request up no longer than its frame under way at the time-out.
        return progress && progress() != before ? ReplyVerdict::Partial : ReplyVerdict::Collecting;
    };
}

ReplyTest ConfirmedTextReply(std::string token) {
    return [token = std::move(token)](const DmpMessage& message, std::string& collected) {
        if (!IsTextReply(message)) return ReplyVerdict::Ignored;
        collected += message.data;
        return collected.find(token) != std::string::npos ? ReplyVerdict::Complete : ReplyVerdict::Collecting;
    };
}

ReplyTest ConfirmedOrRefusedTextReply(std::string token) {
    return [confirmed = ConfirmedTextReply(token)](const DmpMessage& message, std::string& collected) {
        const ReplyVerdict verdict = confirmed(message, collected);
        if (verdict != ReplyVerdict::Collecting) return verdict;
        // A whole line in the form of the modem's replies, its unit number and a colon in front of
        // its words; anything else (an echo of the command, a blank line) is no answer.
        size_t from = 0;
        for (size_t end; (end = collected.find_first_of("\r\n", from)) != std::string::npos; from = end + 1) {
            std::string_view words = std::string_view(collected).substr(from, end - from);
            if (words.size() < 4 || words[3] != ':' ||
                !std::all_of(words.begin(), words.begin() + 3, [](char c) { return c >= '0' && c <= '9'; }))
                continue;
            words.remove_prefix(4);
            const size_t first = words.find_first_not_of(' ');
            if (first == std::string_view::npos) continue;
            collected = std::string(words.substr(first, words.find_last_not_of(' ') - first + 1));
            return ReplyVerdict::Refused;
        }
        return verdict;
    };
}

ReplyTest OpcodeReply(int opCode) {
    return [opCode](const DmpMessage& message, std::string&) {
        return message.opCode == opCode ? ReplyVerdict::Complete : ReplyVerdict::Ignored;
    };
}

Request AwaitOpcode(int opCode, int intervals, std::string failureText) {
    Request r;
    r.reply = OpcodeReply(opCode);
    r.retries = intervals;
    r.resend = false;
    r.failureText = std::move(failureText);
    return r;
}

Request AwaitPowerUp() {
    Request r;
    r.reply = [](const DmpMessage&, std::string&) { return ReplyVerdict::Ignored; };
    r.retries = kPowerUpWaits;
    r.resend = false;
    return r;
}

ReplyTest TokenInAnyReply(std::string token) {
    return [token = std::move(token)](const DmpMessage& message, std::string& collected) {
        collected += message.data;
        return collected.find(token) != std::string::npos ? ReplyVerdict::Complete : ReplyVerdict::Collecting;
    };
}

RequestEngine::RequestEngine(RequestHost& host, classComm& port) : host_(host), port_(&port) {
    port.WatchLineLoss(alive_, [this] { lineLost(); });
}

// Through the window's own time-out, so that the window ends its operation as after any failure, and
// only where its gate lets time count (no box open, the window in front or its run holding the line).
// A request begun on the line back under the port's Lost box is not the loss's.
void RequestEngine::lineLost() {
    if (busy() && sending_ == 0 && lineLostSinceBegin()) host_.startResponseTimer(kLostLineNoticeMs);
}

int RequestEngine::resendLimit() const {
    return alternating() ? 2 * request_.retries + 1 : request_.retries;
}

int RequestEngine::intervalMs() const {
    if (request_.timeoutMs > 0) return request_.timeoutMs;
    return port_ ? ResponseIntervalMs(*port_) : kResponseTimeoutMs;
}

// The request counts as in flight before it goes out, so that an answer arriving at once finds it.
// A send may show a box (a connection lost and tried again), whose event loop runs replies and
// other windows' work underneath it: whatever ended or replaced the request meanwhile wins, and the
// send leaves the engine as that left it. The engine itself may be gone by then.
RequestEngine::SendOutcome RequestEngine::sendRequest() {
    collected_.clear();
    partsTaken_ = 0;
    if (!request_.send) return SendOutcome::Sent;
    const std::weak_ptr<char> alive = alive_;
    const uint64_t generation = generation_;
    ++sending_;
    const int32_t failures = port_ ? port_->GetSendFailures() : 0;
    const int32_t sessionRefusals = port_ ? port_->SessionRefusals() : 0;
    const bool writes = request_.writes;
    bool sent = false;
    if (port_) {
        port_->NoteAddressedUnit(-1);
        const classComm::ActingFor acting(*port_, owner());
        std::optional<classComm::ForSession> forSession;
        if (request_.session) forSession.emplace(*port_, *request_.session);
        sent = request_.send(*port_);
    }
    if (alive.expired()) return SendOutcome::Overtaken;
    --sending_;
    if (port_ && generation == generation_) awaitedUnit_ = port_->AddressedUnit();
    // A send the port refused as its modem left goes nowhere on every link, told or not.
    const bool refused = port_ && port_->GetSendFailures() != failures &&
                         (port_->SendFailuresAreTold() || port_->SessionRefusals() != sessionRefusals);
    if (generation != generation_ || phase_ == Phase::Idle) {
        // Whatever ended or replaced the write meanwhile, the modem may have taken it.
        if (writes && sent && !refused) unsavedWrites_ = true;
        return SendOutcome::Overtaken;
    }
    if (refused) return SendOutcome::Refused;
    if (writes && sent) writeSent_ = true;
    return sent ? SendOutcome::Sent : SendOutcome::Unsent;
}

// The time-out starts once the send has returned, so that it measures the wait for the reply and
// cannot end the request while the send is still running.
RequestEvent RequestEngine::sendAndArm(RequestEvent sent) {
    switch (sendRequest()) {
        case SendOutcome::Overtaken:
            return RequestEvent::None;
        case SendOutcome::Unsent:
            return fail(request_.unsentText);
        case SendOutcome::Refused:
            // The serial line could not send (it is closed or its device gone) and has told the user
            // why: no answer can come, and the request's own failure would tell the same again. A
            // request that tells a loss under it as its failure says what was left undone.
            return fail(request_.lossIsFailure && lineLostSinceBegin() ? request_.failureText
                                                                       : std::string());
        case SendOutcome::Sent:
            break;
    }
    arm();
    return sent;
}

void RequestEngine::begin(Request request, int retryCount, bool chained) {
    request_ = std::move(request);
    phase_ = Phase::Awaiting;
    retryCount_ = retryCount;
    if (!chained) {
        searchFrom_ = searchAt_ = port_ ? port_->dmpBaudRate : 0;
        searchStep_ = 0;
        // Only a port with other rates to search has an alternate one.
        const bool alternate = request_.baudSearch && request_.alternateRate != 0 &&
                               request_.alternateRate != searchFrom_ && port_ &&
                               port_->DmpBaudAfter(searchFrom_) != 0;
        searchAlternate_ = alternate ? request_.alternateRate : 0;
    }
    collected_.clear();
    partsTaken_ = 0;
    // A request with no send of its own waits for the unit the one before it asked.
    if (request_.send) awaitedUnit_ = -1;
    endWriteInFlight();
    // A chain goes on only on the line it began on: a link of it after a loss is no new begin.
    if (!chained) lineLossesAtBegin_ = port_ ? port_->GetLineLosses() : 0;
    ++generation_;
}

void RequestEngine::endWriteInFlight() {
    unsavedWrites_ = mayHoldWrites();
    writeSent_ = false;
}

// The modem on a line that went away in the middle of a write may have restarted, out of what the
// run had written so far: an answer or a resend after that would carry the run on as if nothing
// had happened.
bool RequestEngine::lineLostMidWrite() const {
    return mayHoldWrites() && lineLostSinceBegin();
}

bool RequestEngine::lineLostSinceBegin() const {
    return port_ && port_->GetLineLosses() != lineLossesAtBegin_;
}

RequestEvent RequestEngine::endAtLoss() {
    if (lineLostMidWrite()) return fail(request_.failureText);
    return fail(request_.lossIsFailure || !request_.resend ? request_.failureText : std::string());
}

// A sequence holds the line from its first request to its end. Another run holding the line (another
// window's sequence under way, a keyed transmitter, a flash) refuses it, and the port has told so.
bool RequestEngine::holdLine() {
    if (!port_ || !owner() || sequence_.held()) return true;
    sequence_ = port_->HoldForSequence(owner());
    return sequence_.held();
}

void RequestEngine::idle() {
    phase_ = Phase::Idle;
    sequence_.release();
}

RequestEvent RequestEngine::start(Request request, bool sendNow) {
    if (busy()) return RequestEvent::None;
    if (!holdLine()) return RequestEvent::Failed;
    begin(std::move(request), 0, false);
    if (!sendNow) {
        arm();
        return RequestEvent::Waiting;
    }
    return sendAndArm(RequestEvent::Waiting);
}

RequestEvent RequestEngine::continueWith(Request request) {
    const int kept = retryCount_;
    // The chain goes on under the hold its first request took; one that follows an answered request
    // takes the line again.
    LineHold chain = std::move(sequence_);
    cancel();
    sequence_ = std::move(chain);
    if (!holdLine()) return RequestEvent::Failed;
    begin(std::move(request), kept, true);
    return sendAndArm(RequestEvent::Waiting);
}

RequestEvent RequestEngine::resendAs(Request request) {
    if (!busy()) return RequestEvent::None;
    if (lineLostSinceBegin()) return endAtLoss();
    if (sending_ == 0 && waitOnArrivingReply()) return RequestEvent::Waiting;
    host_.stopResponseTimer();
    if (retryCount_ >= request_.retries) return fail(request_.failureText);
    const int next = retryCount_ + 1;
    begin(std::move(request), next, true);
    return resend(request_.countResends);
}

RequestEvent RequestEngine::onMessage(const DmpMessage& message) {
    if (!busy() || !request_.reply) return RequestEvent::None;
    if (!fromAnsweringUnit(message)) return RequestEvent::None;
    // A reply is one unit's words: while anyone may answer, another unit's text after a piece of one
    // continues nothing, and the collection starts afresh from it.
    if (IsTextReply(message) && message.unitAddress >= 0) {
        if (message.unitAddress != collectedFrom_) collected_.clear();
        collectedFrom_ = message.unitAddress;
    }
    ReplyVerdict verdict = request_.reply(message, collected_);
    if (verdict == ReplyVerdict::Complete && IsTextReply(message) && message.unitAddress >= 0) {
        answeredFrom_ = message.unitAddress;
        // The modem on the line gave its banner as this unit: its next requests are answered by it
        // alone. Any other answer, while the port knows no unit for the modem, may be another
        // unit's words, and names nobody.
        if (request_.identifiesModem && awaitedUnit_ == 0 && port_ && port_->ModemUnit() < 0)
            port_->NoteModemUnit(message.unitAddress);
    }
    // Only a piece from the unit that answers is progress of the reply: another unit's words the
    // test kept (a parser passing them over as it looks for the reply) extend nothing, or on a line
    // where others never fall quiet they would hold the request up for ever.
    if (verdict == ReplyVerdict::Partial && !fromReplyingUnit(message)) verdict = ReplyVerdict::Collecting;
    // A piece that leaves its line unfinished, from the unit known to answer (a bare line knows none,
    // and nobody is known before a banner named the modem): the modem is answering in frames smaller
    // than its line, and the wait goes on from it, within the bound of a part. Whole lines it passes
    // over (its own reports) extend nothing.
    if (verdict == ReplyVerdict::Collecting && IsTextReply(message) && message.unitAddress >= 0 &&
        !message.data.empty() && message.data.back() != '\r' && message.data.back() != '\n' &&
        awaitedUnit_ >= 0 && fromReplyingUnit(message))
        waitOnPiece();
    return take(verdict);
}

// A unit answers from its own address. The modem on the line answers from the address it has, which
// the request names where the run knows it, else the port, from the modem's banner, the banner's
// request included; a request while nobody knows it cannot tell its answer from another unit's
// words.
std::vector<double> RequestEngine::answeringUnits() const {
    if (awaitedUnit_ < 0) return {};  // a bare line, or a command whose address was not noted
    if (!request_.answeringUnits.empty()) return request_.answeringUnits;
    if (awaitedUnit_ > 0) return {awaitedUnit_};
    if (!port_ || port_->ModemUnit() < 0) return {};
    return {port_->ModemUnit()};
}

namespace {
bool among(const std::vector<double>& units, double unit) {
    return std::find(units.begin(), units.end(), unit) != units.end();
}
}  // namespace

bool RequestEngine::fromAnsweringUnit(const DmpMessage& message) const {
    // A one-character answer carries no address; a line of text (NVX) is its own.
    if (message.unitAddress < 0) return true;
    const std::vector<double> units = answeringUnits();
    return units.empty() || among(units, message.unitAddress);
}

// Before it is known which unit answers, no piece of text can be told from another unit's words.
bool RequestEngine::fromReplyingUnit(const DmpMessage& message) const {
    if (message.unitAddress < 0 || awaitedUnit_ < 0) return true;
    std::vector<double> units = answeringUnits();
    if (units.empty() && port_ && port_->ModemUnit() >= 0) units = {port_->ModemUnit()};
    return among(units, message.unitAddress);
}

bool RequestEngine::mayBeReplyUnderWay() const {
    const std::vector<double> units = awaitedUnit_ < 0 ? std::vector<double>{} : answeringUnits();
    if (units.empty()) return true;
    const DmpSenderSoFar sender = port_->DmpFrameSender();
    return std::any_of(units.begin(), units.end(), [&](double unit) { return MayBeFrom(sender, unit); });
}

RequestEvent RequestEngine::onRawText(const std::string& text) {
    if (!busy() || !request_.rawReply) return RequestEvent::None;
    return take(request_.rawReply(text, collected_));
}

RequestEvent RequestEngine::take(ReplyVerdict verdict) {
    switch (verdict) {
        case ReplyVerdict::Ignored:
        case ReplyVerdict::Collecting:
            return RequestEvent::None;
        case ReplyVerdict::Partial:
            // A part of a reply of several messages, from the unit that answers: the wait starts
            // afresh for the next, as often as the reply has parts and no more.
            if (++partsTaken_ < request_.replyParts) {
                arm();
            }
            return RequestEvent::None;
        case ReplyVerdict::Refused:
            // The modem did not take it: only what it took before makes it half-written.
            writeSent_ = false;
            return fail(request_.refusalText + "\n" + collected_);
        case ReplyVerdict::Complete:
            break;
    }
    if (lineLostSinceBegin()) return endAtLoss();
    endWriteInFlight();
    host_.stopResponseTimer();
    idle();
    ++generation_;
    return RequestEvent::Answered;
}

// A time-out comes to the window wherever it stands: what it changes on the line is the window's
// doing, under the hold of its sequence, not the doing of the window in front.
void RequestEngine::actOnLine(const std::function<void()>& change) {
    if (!port_) {
        change();
        return;
    }
    const classComm::ActingFor acting(*port_, owner());
    change();
}

void RequestEngine::moveToDmpRate(int32_t rate) {
    actOnLine([this, rate] { port_->SetDmpBaudRate(rate); });
}

RequestEvent RequestEngine::resend(bool counted) {
    if (request_.beforeResend) actOnLine(request_.beforeResend);
    const RequestEvent event = sendAndArm(RequestEvent::Resent);
    if (event == RequestEvent::Resent && counted) host_.requestResent();
    return event;
}

RequestEvent RequestEngine::onTimeout() {
    // A time-out while the request is still being sent is no time-out of its reply: the send
    // starts the wait afresh once it returns.
    if (!busy() || sending_ > 0) return RequestEvent::None;
    // Nothing sent before a loss is resent after it, on a line away or back with whatever modem: the
    // port's box has told why the request ends.
    if (lineLostSinceBegin()) return endAtLoss();
    if (waitOnArrivingReply()) return RequestEvent::Waiting;
    host_.stopResponseTimer();
    if (retryCount_ < resendLimit()) {
        ++retryCount_;
        if (!request_.resend) {
            arm();
            return RequestEvent::Waiting;
        }
        // The two rates the modem may listen at take the sends in turn.
        if (alternating()) moveToDmpRate(retryCount_ % 2 ? searchAlternate_ : searchFrom_);
        return resend(request_.countResends);
    }
    // The modem may listen at another rate: the search moves on through the port's cycle from the
    // rate whose sends these were (a resend may have moved the line elsewhere since), past a rate
    // that had its sends beside the first, and starts the count afresh there. Each rate is tried
    // once; back at the rate it began at, it found nothing, and the port goes back there.
    if (request_.baudSearch && port_ && searchStep_ + 1 < kDmpBaudRateCount) {
        int32_t next = port_->DmpBaudAfter(searchAt_);
        if (next != 0 && next == searchAlternate_) next = port_->DmpBaudAfter(next);
        if (next != 0 && next != searchFrom_) {
            ++searchStep_;
            searchAt_ = next;
            moveToDmpRate(next);
            retryCount_ = 0;
            return resend(false);
        }
    }
    if ((searchStep_ > 0 || searchAlternate_ != 0) && port_ && port_->dmpBaudRate != searchFrom_)
        moveToDmpRate(searchFrom_);
    // The unit the port knew for the modem gave no banner: the modem on the line may be another now
    // (one swapped in on a line without DSR, one restarted as a Short ID it saved), and the next
    // banner is taken from whoever gives it, lest no read ever reach it.
    if (request_.identifiesModem && awaitedUnit_ == 0 && port_) port_->NoteModemUnit(-1);
    return fail(request_.failureText);
}

// The pieces of an unfinished line may hold a wait for one interval and the line time of
// kPieceCharsPerPart characters from its start, however they are spaced: each starts the wait
// afresh, never past that end.
void RequestEngine::waitOnPiece() {
    const double now = platform::MonotonicSeconds();
    if (now >= piecesUntil_) return;
    arm(std::min(intervalMs(), detail::MsUntil(piecesUntil_, now)));
}

// A wait of its own: a send's, a further wait's or the next part's.
void RequestEngine::arm() {
    const int lineMs = port_ ? port_->MsToArrive(kPieceCharsPerPart) : 0;
    piecesUntil_ = platform::MonotonicSeconds() + (intervalMs() + lineMs) / 1000.0;
    arm(intervalMs());
}

void RequestEngine::arm(int ms) {
    receivedAtWait_ = port_ ? port_->GetRxBytes() : 0;
    arrival_ = {};
    host_.startResponseTimer(ms);
}

// A network hands a frame up whole: what is under way there has no line time, only the network's
// delays, which one interval covers.
int RequestEngine::arrivalAllowanceMs(size_t bytes) const {
    const int lineMs = port_ ? port_->MsToArrive(bytes) : 0;
    return lineMs > 0 ? lineMs + kArrivalSlackMs : intervalMs();
}

// Only a frame can be the reply: the raw text of a boot loader is handed up as it arrives, and
// bytes that completed a message were the window's to take or pass over. The frame found under way
// is the only one waited for: once it has ended, whatever it was, the time-out stands, and the
// frames behind it (another unit's talk on a line that never falls quiet) hold nothing up.
bool RequestEngine::waitOnArrivingReply() {
    if (!busy() || !port_ || !request_.reply) return false;
    const double now = platform::MonotonicSeconds();
    const size_t stillToCome = port_->DmpFrameStillToCome();
    if (stillToCome == 0) return false;
    // Another unit's frame, by its head: nothing of it can answer the request.
    if (!mayBeReplyUnderWay()) return false;
    if (!arrival_.underWay) {
        // Only a rise is something arriving: the count falls back to nothing when the port closes
        // or its statistics are cleared.
        if (port_->GetRxBytes() <= receivedAtWait_) return false;
        // What its head says it can still hold, at the line's rate, and a few byte times.
        arrival_ = {true, port_->DmpFramesBegun(),
                    now + arrivalAllowanceMs(stillToCome + kArrivalGapBytes) / 1000.0};
    } else if (port_->DmpFramesBegun() != arrival_.frame) {
        return false;
    }
    if (now >= arrival_.endsAt) return false;
    const double gap = arrivalAllowanceMs(kArrivalGapBytes) / 1000.0;
    const double last = port_->LastReceivedAt();
    if (now - last > gap) return false;
    // Look again once the gap would have gone on too long, never past the frame's own time.
    host_.startResponseTimer(detail::MsUntil(std::min(last + gap, arrival_.endsAt), now));
    return true;
}

// The engine is idle before the box shows: replies handled while it is open find nothing to answer.
// A send the line refused ends silently, as the port has said why; in the middle of a write it is a
// failed write all the same, and told as one.
RequestEvent RequestEngine::fail(std::string text) {
    host_.stopResponseTimer();
    idle();
    ++generation_;
    collected_.clear();
    endWriteInFlight();
    if (unsavedWrites_) {
        if (text.empty()) text = request_.failureText;
        text += (text.empty() ? "" : "\n") + std::string(kHalfWrittenText);
    }
    if (!text.empty()) {
        if (request_.failureBox == FailureBox::Error)
            MsgBox(text, MsgButtons::Ok, MsgIcon::Critical, "Error");
        else
            MsgBox(text);
    }
    return RequestEvent::Failed;
}

void RequestEngine::cancel() {
    endWriteInFlight();
    if (busy()) {
        host_.stopResponseTimer();
        ++generation_;
    }
    idle();
    collected_.clear();
}

void RequestEngine::startPolling(int intervalMs, std::function<void()> poll) {
    poll_ = std::move(poll);
    host_.startTickTimer(intervalMs);
}

void RequestEngine::stopPolling() {
    poll_ = nullptr;
    host_.stopTickTimer();
}

void RequestEngine::onTick() {
    if (poll_ && !busy()) poll_();
}

}  // namespace tgx
