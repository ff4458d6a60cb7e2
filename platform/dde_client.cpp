/*
 * Opens a conversation by trying candidate sockets one after another until one acknowledges the
 * topic, then matches answers to requests purely by their order. Requests start in `waiting` and
 * move to `sent` once written; the front of `sent` is the one the next Ack or Nack belongs to. One
 * single-shot timer serves first the opening, then the oldest open request. When the conversation
 * breaks or the peer ends it, finish() closes before it answers, so the reply callbacks find the
 * client already closed. A callback may destroy the client, hence the QPointer checks.
 */
#include <unistd.h>

#include <QPointer>
#include <QTimer>
#include <deque>
#include <vector>

#include "platform/dde.h"
#include "platform/dde_internal.h"

namespace tgx::platform {

using namespace ddeinternal;

// ---- DdeClient ---------------------------------------------------------------------------------------

struct DdeClient::Impl {
    // `payload` goes on the wire; `item` stays behind so that the Ack of an Advise, which carries
    // only a value, can be reported under its name.
    struct Pending {
        DdeMessage kind;
        std::string payload, item;
        Reply done;
    };

    explicit Impl(DdeClient* owner) : q(owner) {
        replyTimer.setSingleShot(true);
        QObject::connect(&replyTimer, &QTimer::timeout, q, [this] { timedOut(); });
    }

    DdeClient* q;
    std::vector<std::string> candidates;
    size_t nextCandidate = 0;
    std::unique_ptr<LocalStream> connecting;
    FrameChannel* channel = nullptr;
    bool initiated = false;
    std::deque<Pending> waiting, sent;
    QTimer replyTimer;

    // Leaves `waiting` alone, so requests made during the opening survive a move to the next
    // candidate.
    void dropChannel() {
        // The stream's callbacks, a late error among them, go with it.
        connecting.reset();
        if (channel) channel->release();
        channel = nullptr;
        initiated = false;
        replyTimer.stop();
    }

    // Moves on by one candidate. With two sockets, the calls take index 0, then 1, and a third
    // finds 2 >= 2 and reports NoService; an empty list reports it at the first call.
    void tryNext() {
        dropChannel();
        if (nextCandidate >= candidates.size()) {
            fail(DdeError::NoService,
                 "No application " + q->application_ + " answers on the topic " + q->topic_ + ".");
            return;
        }
        std::string why;
        NetModule* net = LoadNetModule(&why);
        if (!net) {
            fail(DdeError::NoService, why);
            return;
        }
        connecting = net->localStream();
        connecting->onConnected = [this] {
            std::unique_ptr<LocalStream> socket = std::move(connecting);
            socket->onConnected = socket->onError = nullptr;
            if (!sameUserPeer(socket->descriptor())) {
                tryNext();
                return;
            }
            channel = new FrameChannel(std::move(socket));
            channel->onFrame = [this](DdeFrame&& frame) { handle(std::move(frame)); };
            channel->onFault = [this](DdeError error, const std::string& text) {
                // Before the opening Ack a failure only rules out this candidate; after it the
                // same failure ends the conversation.
                if (initiated)
                    fail(error, text);
                else
                    tryNext();
            };
            channel->onEnded = [this] {
                if (initiated)
                    closedByPeer();
                else
                    tryNext();
            };
            std::string payload(1, static_cast<char>(kDdeProtocolVersion));
            payload += q->topic_;
            channel->send(DdeMessage::Initiate, payload);
            replyTimer.start(timeoutMs());
        };
        connecting->onError = [this] { tryNext(); };
        connecting->connectTo(candidates[nextCandidate++]);
    }

    void timedOut() {
        if (!initiated)
            tryNext();
        else
            fail(DdeError::TimedOut, "The application " + q->application_ + " did not answer in time.");
    }

    void sendWaiting() {
        while (!waiting.empty() && channel) {
            Pending p = std::move(waiting.front());
            waiting.pop_front();
            if (!channel->send(p.kind, p.payload)) return;
            sent.push_back(std::move(p));
            // Started only when idle, so the time runs for the oldest open request and later sends
            // cannot extend it.
            if (!replyTimer.isActive()) replyTimer.start(timeoutMs());
        }
    }

    void handle(DdeFrame&& frame) {
        const auto type = static_cast<DdeMessage>(frame.type);
        QPointer<DdeClient> self(q);
        if (!initiated) {
            if (type == DdeMessage::Ack) {
                initiated = true;
                replyTimer.stop();
                q->state_ = State::Connected;
                // Requests queued during the opening go out before onConnected runs, so those made
                // inside the callback come after them.
                sendWaiting();
                notify(q->onConnected);
            } else {
                tryNext();
            }
            return;
        }
        switch (type) {
            case DdeMessage::Ack:
            case DdeMessage::Nack: {
                if (sent.empty()) break;
                Pending p = std::move(sent.front());
                sent.pop_front();
                // The next request gets a full period from this answer: with 5000 ms, two sent
                // together and the first answered after 3000 ms, the second has until 8000 ms.
                replyTimer.stop();
                if (!sent.empty()) replyTimer.start(timeoutMs());
                const bool ok = type == DdeMessage::Ack;
                // The Ack of an Advise carries the current value, so onData gets it before `done`
                // runs. `p` is a local by now and outlives a client destroyed in onData; `done` is
                // then skipped.
                if (ok && p.kind == DdeMessage::Advise) notify(q->onData, p.item, frame.payload);
                if (self) notify(p.done, ok, frame.payload);
                return;
            }
            case DdeMessage::Data: {
                std::string item, value;
                if (!SplitDdeItemPayload(frame.payload, &item, &value)) break;
                notify(q->onData, item, value);
                return;
            }
            case DdeMessage::Terminate:
                closedByPeer();
                return;
            default:
                break;
        }
        fail(DdeError::Malformed,
             "The application " + q->application_ + " sent a message this program does not understand.");
    }

    // Ends the conversation and answers what still waits, refused.
    void finish() {
        // The queues are emptied into a local list before any callback runs, so requests a
        // callback makes on a new conversation are not refused along with the old ones. Sent
        // requests come before waiting ones, which keeps the order they were made in.
        dropChannel();
        q->state_ = State::Closed;
        std::deque<Pending> open;
        open.swap(sent);
        for (auto& p : waiting) open.push_back(std::move(p));
        waiting.clear();
        QPointer<DdeClient> self(q);
        for (auto& p : open) {
            notify(p.done, false, std::string());
            if (!self) return;
        }
    }

    void fail(DdeError error, const std::string& text) {
        q->error_ = text;
        QPointer<DdeClient> self(q);
        finish();
        if (self) notify(q->onError, error, text);
    }

    void closedByPeer() {
        QPointer<DdeClient> self(q);
        finish();
        if (self) notify(q->onClosed);
    }
};

DdeClient::DdeClient(QObject* parent) : QObject(parent), d(new Impl(this)) {}

DdeClient::~DdeClient() {
    close();
}

bool DdeClient::connectTo(const std::string& application, const std::string& topic) {
    error_.clear();
    if (state_ != State::Closed) {
        error_ = "A conversation is already open.";
        return false;
    }
    if (!IsDdeApplicationName(application) || !IsDdeName(topic)) {
        error_ = "No application " + application + " with the topic " + topic + " can be reached.";
        return false;
    }
    if (!LoadNetModule(&error_)) return false;
    const std::string folder = DdeServiceFolder(&error_);
    if (folder.empty()) return false;
    application_ = application;
    topic_ = topic;
    d->candidates = serviceSockets(folder, application);
    d->nextCandidate = 0;
    state_ = State::Connecting;
    // Deferred so that even an empty candidate list is reported after this call returns. The
    // conditions cover a close() before the timer fires, and a close() followed by a new
    // connectTo(), where two timers are pending and only one may start the search.
    QTimer::singleShot(0, this, [this] {
        if (state_ == State::Connecting && !d->channel && !d->connecting) d->tryNext();
    });
    return true;
}

bool DdeClient::linkAutomatic(const std::string& application, const std::string& topic,
                              const std::string& item) {
    if (!IsDdeName(item)) {
        error_ = "The item name is not valid.";
        return false;
    }
    if (!connectTo(application, topic)) return false;
    QPointer<DdeClient> self(this);
    advise(item, [this, self, item](bool ok, const std::string&) {
        // finish() also answers with false, but with the state already Closed; only a refusal by
        // the source, received while connected, becomes an error here.
        if (!ok && self && state_ == State::Connected)
            d->fail(DdeError::Refused,
                    "The application " + application_ + " refused the link to " + item + ".");
    });
    return true;
}

void DdeClient::close() {
    if (state_ == State::Closed) return;
    // Sent only once the opening was acknowledged; dropChannel() then flushes this frame before it
    // closes the socket.
    if (d->channel && d->initiated) d->channel->send(DdeMessage::Terminate, {});
    d->dropChannel();
    d->waiting.clear();
    d->sent.clear();
    state_ = State::Closed;
}

bool DdeClient::enqueue(DdeMessage kind, std::string payload, std::string item, Reply done) {
    // The 1 is the type byte, so a payload may have up to 65535 bytes. Both queues count towards
    // the limit of 64.
    if (state_ == State::Closed || payload.size() + 1 > kDdeMaxFrameBytes ||
        static_cast<int>(d->waiting.size() + d->sent.size()) >= kDdeMaxPendingRequests)
        return false;
    d->waiting.push_back({kind, std::move(payload), std::move(item), std::move(done)});
    if (state_ == State::Connected) d->sendWaiting();
    return true;
}

bool DdeClient::execute(const std::string& command, Reply done) {
    return enqueue(DdeMessage::Execute, command, {}, std::move(done));
}

bool DdeClient::request(const std::string& item, Reply done) {
    return IsDdeName(item) && enqueue(DdeMessage::Request, item, item, std::move(done));
}

bool DdeClient::poke(const std::string& item, const std::string& value, Reply done) {
    // The name is checked first because the payload stores its length in a single byte; && keeps
    // DdeItemPayload from running on a longer one.
    return IsDdeName(item) && enqueue(DdeMessage::Poke, DdeItemPayload(item, value), item, std::move(done));
}

bool DdeClient::advise(const std::string& item, Reply done) {
    return IsDdeName(item) && enqueue(DdeMessage::Advise, item, item, std::move(done));
}

bool DdeClient::unadvise(const std::string& item, Reply done) {
    return IsDdeName(item) && enqueue(DdeMessage::Unadvise, item, item, std::move(done));
}

}  // namespace tgx::platform
