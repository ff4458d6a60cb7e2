// What the two sides of the local conversation service share (platform/dde_service.cpp serves,
// platform/dde_client.cpp opens conversations): the socket names, the callback calls that keep a
// throw out of the event loop, and the channel that carries frames over one socket.
#pragma once

#include <sys/types.h>

#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QtGlobal>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dde.h"
#include "platform/netmodule.h"
#include "util/caught.h"

namespace tgx::platform::ddeinternal {

std::string lowerAscii(std::string_view text);
int timeoutMs();
bool sameUserPeer(int fd);
std::string socketName(std::string_view application, pid_t pid);
// The sockets that serve `application`: other programs' first (oldest process first), this
// program's own last, so that a second running copy is preferred to a loopback.
std::vector<std::string> serviceSockets(const std::string& folder, const std::string& application);
bool fitsSocketPath(const std::string& path);

// Callbacks are called through a copy (a window may drop its own callback, or itself, from inside
// it) and a throw ends at the call, logged: a void callback is done, an answering one refused.
template <typename F, typename... A>
void notify(const F& f, A&&... args) {
    if (!f) return;
    F copy = f;
    try {
        copy(std::forward<A>(args)...);
    } catch (...) {
        qWarning("Local conversation service: a callback threw (%s); the conversation goes on",
                 CaughtExceptionText().c_str());
    }
}

template <typename F, typename... A>
bool ask(const F& f, A&&... args) {
    if (!f) return false;
    F copy = f;
    try {
        return copy(std::forward<A>(args)...);
    } catch (...) {
        qWarning("Local conversation service: a callback threw (%s); the request is refused",
                 CaughtExceptionText().c_str());
        return false;
    }
}

// ---- one socket carrying frames -----------------------------------------------------------------

// Reads whole frames and hands them up one at a time: frames that arrive while one is being
// handled (a handler may run a nested event loop) wait their turn. Sends are bounded; an overflow,
// a broken stream or a frame left unfinished too long shuts the channel and is reported from the
// event loop. Owners release a channel with release(), never with delete, since a handler up the
// stack may still be inside it.
class FrameChannel : public QObject {
  public:
    explicit FrameChannel(std::unique_ptr<LocalStream> socket) : socket_(std::move(socket)) {
        socket_->setReadLimit(static_cast<int64_t>(kDdeMaxFrameBytes) + 4);
        frameTimer_.setSingleShot(true);
        connect(&frameTimer_, &QTimer::timeout, this,
                [this] { fault(DdeError::TimedOut, "A message was left unfinished."); });
        socket_->onReadyRead = [this] { pump(); };
        socket_->onDisconnected = [this] {
            ended_ = true;
            pump();
        };
    }

    std::function<void(DdeFrame&&)> onFrame;
    std::function<void(DdeError, const std::string&)> onFault;
    std::function<void()> onEnded;

    int descriptor() const { return socket_->descriptor(); }
    bool isShut() const { return shut_; }

    bool send(DdeMessage type, std::string_view payload) {
        if (shut_) return false;
        const std::string frame = EncodeDdeFrame(type, payload);
        // Only what the kernel would not take counts against the peer.
        if (socket_->bytesToWrite() > 0) socket_->flush();
        if (socket_->bytesToWrite() + static_cast<int64_t>(frame.size()) > kDdeMaxQueuedBytes) {
            fault(DdeError::Overflow, "The other side stopped reading.");
            return false;
        }
        // The count written says nothing more: a connected local socket takes the whole frame into
        // its buffer, and it refuses one only once the other side has gone, which `disconnected`
        // tells (the channel ends as soon as the frame being handled is done).
        socket_->write(frame);
        return true;
    }

    // Sends what the kernel takes at once and closes; no callback follows.
    void shut() {
        if (shut_) return;
        shut_ = true;
        frameTimer_.stop();
        socket_->flush();
        socket_->abort();
    }

    void release() {
        shut();
        onFrame = nullptr;
        onFault = nullptr;
        onEnded = nullptr;
        deleteLater();
    }

  private:
    void fault(DdeError error, const std::string& text) {
        if (shut_) return;
        shut();
        QTimer::singleShot(0, this, [this, error, text] { notify(onFault, error, text); });
    }

    void pump() {
        if (dispatching_ || shut_) return;
        QPointer<FrameChannel> self(this);
        while (!shut_) {
            if (auto frame = decoder_.next()) {
                dispatching_ = true;
                notify(onFrame, std::move(*frame));
                if (!self) return;
                dispatching_ = false;
                continue;
            }
            if (decoder_.broken()) {
                fault(DdeError::Malformed, "A message broke the size limits.");
                return;
            }
            const std::string chunk = socket_->read(static_cast<int64_t>(kDdeMaxFrameBytes + 4));
            if (chunk.empty()) break;
            decoder_.feed(chunk);
        }
        if (shut_) return;
        if (ended_) {
            shut();
            notify(onEnded);
            return;
        }
        if (!decoder_.partial())
            frameTimer_.stop();
        else if (!frameTimer_.isActive())
            frameTimer_.start(timeoutMs());
    }

    std::unique_ptr<LocalStream> socket_;
    DdeFrameDecoder decoder_;
    QTimer frameTimer_;
    bool dispatching_ = false, shut_ = false, ended_ = false;
};

}  // namespace tgx::platform::ddeinternal
