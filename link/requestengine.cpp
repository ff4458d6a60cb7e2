#include "link/requestengine.h"

#include <utility>

#include "link/classcomm.h"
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

ReplyTest ParsedTextReply(std::function<std::string(const std::string& collected)> parser) {
    return [parser = std::move(parser)](const DmpMessage& message, std::string& collected) {
        if (!IsTextReply(message)) return ReplyVerdict::Ignored;
        collected += message.data;
        collected = parser(collected);
        return collected.empty() ? ReplyVerdict::Complete : ReplyVerdict::Partial;
    };
}

ReplyTest ConfirmedTextReply(std::string token) {
    return [token = std::move(token)](const DmpMessage& message, std::string& collected) {
        if (!IsTextReply(message)) return ReplyVerdict::Ignored;
        collected += message.data;
        return collected.find(token) != std::string::npos ? ReplyVerdict::Complete : ReplyVerdict::Collecting;
    };
}

ReplyTest OpcodeReply(int opCode) {
    return [opCode](const DmpMessage& message, std::string&) {
        return message.opCode == opCode ? ReplyVerdict::Complete : ReplyVerdict::Ignored;
    };
}

ReplyTest TokenInAnyReply(std::string token) {
    return [token = std::move(token)](const DmpMessage& message, std::string& collected) {
        collected += message.data;
        return collected.find(token) != std::string::npos ? ReplyVerdict::Complete : ReplyVerdict::Collecting;
    };
}

int RequestEngine::intervalMs() const {
    if (request_.timeoutMs > 0) return request_.timeoutMs;
    return port_ ? ResponseIntervalMs(*port_) : kResponseTimeoutMs;
}

// The request counts as in flight before it goes out, so that an answer arriving at once finds it.
bool RequestEngine::sendRequest() {
    collected_.clear();
    if (!request_.send) return true;
    return port_ && request_.send(*port_);
}

RequestEvent RequestEngine::start(Request request, bool sendNow) {
    if (busy()) return RequestEvent::None;
    request_ = std::move(request);
    phase_ = Phase::Awaiting;
    retryCount_ = 0;
    collected_.clear();
    host_.startResponseTimer(intervalMs());
    if (sendNow && !sendRequest()) return fail(request_.unsentText);
    return RequestEvent::Waiting;
}

RequestEvent RequestEngine::continueWith(Request request) {
    const int kept = retryCount_;
    cancel();
    const RequestEvent event = start(std::move(request), false);
    retryCount_ = kept;
    if (!sendRequest()) return fail(request_.unsentText);
    return event;
}

RequestEvent RequestEngine::resendAs(Request request) {
    if (!busy()) return RequestEvent::None;
    host_.stopResponseTimer();
    if (retryCount_ >= request_.retries) return fail(request_.failureText);
    ++retryCount_;
    request_ = std::move(request);
    return resend(request_.countResends);
}

RequestEvent RequestEngine::onMessage(const DmpMessage& message) {
    if (!busy() || !request_.reply) return RequestEvent::None;
    switch (request_.reply(message, collected_)) {
        case ReplyVerdict::Ignored:
        case ReplyVerdict::Collecting:
            return RequestEvent::None;
        case ReplyVerdict::Partial:
            host_.startResponseTimer(intervalMs());
            return RequestEvent::None;
        case ReplyVerdict::Complete:
            break;
    }
    host_.stopResponseTimer();
    phase_ = Phase::Idle;
    return RequestEvent::Answered;
}

RequestEvent RequestEngine::resend(bool counted) {
    if (request_.beforeResend) request_.beforeResend();
    host_.startResponseTimer(intervalMs());
    if (!sendRequest()) return fail(request_.unsentText);
    if (counted) host_.requestResent();
    return RequestEvent::Resent;
}

RequestEvent RequestEngine::onTimeout() {
    if (!busy()) return RequestEvent::None;
    host_.stopResponseTimer();
    if (retryCount_ < request_.retries) {
        ++retryCount_;
        if (!request_.resend) {
            host_.startResponseTimer(intervalMs());
            return RequestEvent::Waiting;
        }
        return resend(request_.countResends);
    }
    // The modem may listen at another rate: the search's resend starts the count afresh.
    if (request_.baudSearch && port_ && port_->FindNextDmpBaud() != 0) {
        retryCount_ = 0;
        return resend(false);
    }
    return fail(request_.failureText);
}

// The engine is idle before the box shows: replies handled while it is open find nothing to answer.
RequestEvent RequestEngine::fail(const std::string& text) {
    host_.stopResponseTimer();
    phase_ = Phase::Idle;
    collected_.clear();
    if (!text.empty()) {
        if (request_.failureBox == FailureBox::Error)
            MsgBox(text, MsgButtons::Ok, MsgIcon::Critical, "Error");
        else
            MsgBox(text);
    }
    return RequestEvent::Failed;
}

void RequestEngine::cancel() {
    if (busy()) host_.stopResponseTimer();
    phase_ = Phase::Idle;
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
