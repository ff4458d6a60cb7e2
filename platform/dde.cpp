#include "platform/dde.h"

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <deque>
#include <map>
#include <set>
#include <vector>

namespace tgx::platform {

// ---- frames ---------------------------------------------------------------------------------

std::string EncodeDdeFrame(DdeMessage type, std::string_view payload) {
    const uint32_t length = static_cast<uint32_t>(payload.size() + 1);
    std::string out;
    out.reserve(length + 4);
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<char>((length >> shift) & 0xFF));
    out.push_back(static_cast<char>(type));
    out.append(payload);
    return out;
}

std::string DdeItemPayload(std::string_view item, std::string_view value) {
    std::string out(1, static_cast<char>(static_cast<uint8_t>(item.size())));
    out.append(item);
    out.append(value);
    return out;
}

bool SplitDdeItemPayload(std::string_view payload, std::string* item, std::string* value) {
    if (payload.empty()) return false;
    const size_t length = static_cast<uint8_t>(payload[0]);
    if (length == 0 || payload.size() < 1 + length) return false;
    *item = std::string(payload.substr(1, length));
    *value = std::string(payload.substr(1 + length));
    return true;
}

bool DdeFrameDecoder::checkHead() {
    if (buffer_.size() - pos_ < 4) return true;
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length = (length << 8) | static_cast<uint8_t>(buffer_[pos_ + i]);
    if (length == 0 || length > kDdeMaxFrameBytes) {
        broken_ = true;
        buffer_.clear();
        pos_ = 0;
        return false;
    }
    return true;
}

bool DdeFrameDecoder::feed(std::string_view bytes) {
    if (broken_) return false;
    if (pos_ > 0 && pos_ == buffer_.size()) {
        buffer_.clear();
        pos_ = 0;
    }
    buffer_.append(bytes);
    return checkHead();
}

std::optional<DdeFrame> DdeFrameDecoder::next() {
    if (broken_ || buffer_.size() - pos_ < 4) return std::nullopt;
    uint32_t length = 0;
    for (int i = 0; i < 4; ++i) length = (length << 8) | static_cast<uint8_t>(buffer_[pos_ + i]);
    if (buffer_.size() - pos_ - 4 < length) return std::nullopt;
    DdeFrame frame;
    frame.type = static_cast<uint8_t>(buffer_[pos_ + 4]);
    frame.payload = buffer_.substr(pos_ + 5, length - 1);
    pos_ += 4 + length;
    if (pos_ == buffer_.size()) {
        buffer_.clear();
        pos_ = 0;
    } else if (pos_ > kDdeMaxFrameBytes) {
        buffer_.erase(0, pos_);
        pos_ = 0;
    }
    checkHead();
    return frame;
}

// ---- names, folder, peers ---------------------------------------------------------------------

bool IsDdeApplicationName(std::string_view name) {
    if (name.empty() || name.size() > kDdeMaxApplicationBytes) return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' ||
               u == '-';
    });
}

bool IsDdeName(std::string_view name) {
    return !name.empty() && name.size() <= kDdeMaxNameBytes;
}

namespace {

std::string lowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string folderOverride;
std::function<std::optional<uid_t>(int)> peerUidSource;
int timeoutOverrideMs = 0;

int timeoutMs() {
    return timeoutOverrideMs > 0 ? timeoutOverrideMs : kDdeTimeoutMs;
}

// Callbacks are called through a copy (a window may drop its own callback, or itself, from inside
// it) and a throw ends at the call: a void callback is done, an answering one refused.
template <typename F, typename... A>
void notify(const F& f, A&&... args) {
    if (!f) return;
    F copy = f;
    try {
        copy(std::forward<A>(args)...);
    } catch (...) {
    }
}

template <typename F, typename... A>
bool ask(const F& f, A&&... args) {
    if (!f) return false;
    F copy = f;
    try {
        return copy(std::forward<A>(args)...);
    } catch (...) {
        return false;
    }
}

bool isPrivateFolder(const struct stat& st, uid_t uid) {
    return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & 077) == 0;
}

std::optional<uid_t> peerUid(int fd) {
    if (peerUidSource) return peerUidSource(fd);
    struct ucred cred {};
    socklen_t length = sizeof cred;
    if (fd < 0 || getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) != 0) return std::nullopt;
    return cred.uid;
}

bool sameUserPeer(int fd) {
    const auto uid = peerUid(fd);
    return uid && *uid == geteuid();
}

std::string socketName(std::string_view application, pid_t pid) {
    return lowerAscii(application) + "." + std::to_string(pid);
}

// The sockets that serve `application`: other programs' first (oldest process first), this
// program's own last, so that a second running copy is preferred to a loopback.
std::vector<std::string> serviceSockets(const std::string& folder, const std::string& application) {
    const std::string prefix = lowerAscii(application) + ".";
    std::vector<std::pair<long long, std::string>> others;
    std::string own;
    const QStringList entries = QDir(QString::fromStdString(folder)).entryList(QDir::System | QDir::Files);
    for (const QString& entry : entries) {
        const std::string name = entry.toStdString();
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string digits = name.substr(prefix.size());
        if (digits.empty() || digits.size() > 10 ||
            digits.find_first_not_of("0123456789") != std::string::npos)
            continue;
        const long long pid = std::stoll(digits);
        if (pid == getpid())
            own = folder + "/" + name;
        else
            others.emplace_back(pid, folder + "/" + name);
    }
    std::sort(others.begin(), others.end());
    std::vector<std::string> out;
    for (auto& [pid, path] : others) out.push_back(std::move(path));
    if (!own.empty()) out.push_back(std::move(own));
    return out;
}

bool fitsSocketPath(const std::string& path) {
    return path.size() < sizeof(sockaddr_un{}.sun_path);
}

}  // namespace

bool PreparePrivateFolder(const std::string& path, std::string* error) {
    struct stat st {};
    if (lstat(path.c_str(), &st) != 0) {
        if (errno != ENOENT || mkdir(path.c_str(), 0700) != 0 || lstat(path.c_str(), &st) != 0) {
            *error = "Cannot create the folder " + path + ": " + std::strerror(errno);
            return false;
        }
    }
    if (!isPrivateFolder(st, geteuid())) {
        *error = "The folder " + path + " is not a private folder of this user.";
        return false;
    }
    return true;
}

std::string ChooseDdeFolder(const char* runtimeDir, uid_t uid) {
    struct stat st {};
    if (runtimeDir && runtimeDir[0] == '/' && lstat(runtimeDir, &st) == 0 && isPrivateFolder(st, uid))
        return std::string(runtimeDir) + "/talvoragx";
    return "/tmp/talvoragx-" + std::to_string(uid);
}

std::string DdeServiceFolder(std::string* error) {
    const std::string folder =
        folderOverride.empty() ? ChooseDdeFolder(getenv("XDG_RUNTIME_DIR"), geteuid()) : folderOverride;
    if (!PreparePrivateFolder(folder, error)) return {};
    return folder;
}

void SetDdeFolderForTests(const std::string& folder) {
    folderOverride = folder;
}
void SetDdePeerUidForTests(std::function<std::optional<uid_t>(int fd)> source) {
    peerUidSource = std::move(source);
}
void SetDdeTimeoutForTests(int ms) {
    timeoutOverrideMs = ms;
}

namespace {

// ---- one socket carrying frames -----------------------------------------------------------------

// Reads whole frames and hands them up one at a time: frames that arrive while one is being
// handled (a handler may run a nested event loop) wait their turn. Sends are bounded; an overflow,
// a broken stream or a frame left unfinished too long shuts the channel and is reported from the
// event loop. Owners release a channel with release(), never with delete, since a handler up the
// stack may still be inside it.
class FrameChannel : public QObject {
  public:
    explicit FrameChannel(QLocalSocket* socket) : socket_(socket) {
        socket_->setParent(this);
        socket_->setReadBufferSize(static_cast<qint64>(kDdeMaxFrameBytes) + 4);
        frameTimer_.setSingleShot(true);
        connect(&frameTimer_, &QTimer::timeout, this,
                [this] { fault(DdeError::TimedOut, "A message was left unfinished."); });
        connect(socket_, &QLocalSocket::readyRead, this, [this] { pump(); });
        connect(socket_, &QLocalSocket::disconnected, this, [this] {
            ended_ = true;
            pump();
        });
    }

    std::function<void(DdeFrame&&)> onFrame;
    std::function<void(DdeError, const std::string&)> onFault;
    std::function<void()> onEnded;

    int descriptor() const { return static_cast<int>(socket_->socketDescriptor()); }
    bool isShut() const { return shut_; }

    bool send(DdeMessage type, std::string_view payload) {
        if (shut_) return false;
        const std::string frame = EncodeDdeFrame(type, payload);
        // Only what the kernel would not take counts against the peer.
        if (socket_->bytesToWrite() > 0) socket_->flush();
        if (socket_->bytesToWrite() + static_cast<qint64>(frame.size()) > kDdeMaxQueuedBytes) {
            fault(DdeError::Overflow, "The other side stopped reading.");
            return false;
        }
        socket_->write(frame.data(), static_cast<qint64>(frame.size()));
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
            const QByteArray chunk = socket_->read(static_cast<qint64>(kDdeMaxFrameBytes + 4));
            if (chunk.isEmpty()) break;
            decoder_.feed(std::string_view(chunk.constData(), static_cast<size_t>(chunk.size())));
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

    QLocalSocket* socket_;
    DdeFrameDecoder decoder_;
    QTimer frameTimer_;
    bool dispatching_ = false, shut_ = false, ended_ = false;
};

// ---- the serving side -----------------------------------------------------------------------------

class Service;

// One conversation a peer opened with this program's service.
class Peer : public QObject {
  public:
    Peer(Service* service, QLocalSocket* socket);
    void handle(DdeFrame&& frame);
    void terminate() {
        channel_->send(DdeMessage::Terminate, {});
        end();
    }
    void sendData(const std::string& item, const std::string& value) {
        if (advised_.count(lowerAscii(item))) channel_->send(DdeMessage::Data, DdeItemPayload(item, value));
    }
    DdeSource* source() const { return source_; }
    void end();

  private:
    void reply(bool ok, std::string_view data) {
        channel_->send(ok ? DdeMessage::Ack : DdeMessage::Nack, data);
    }
    void fault(DdeError error, const std::string& text);

    Service* service_;
    FrameChannel* channel_;
    QPointer<DdeSource> source_;
    std::set<std::string> advised_;
    QTimer openTimer_;
};

class Service : public QObject {
  public:
    static Service* obtain(const std::string& application, std::string* error);
    static Service* find(const std::string& application) {
        auto it = services().find(lowerAscii(application));
        return it == services().end() ? nullptr : it->second.data();
    }

    void add(DdeSource* source) { sources_.emplace_back(source); }
    void remove(DdeSource* source) {
        for (Peer* peer : peersOf(source)) peer->terminate();
        std::erase_if(sources_, [source](const QPointer<DdeSource>& s) { return !s || s == source; });
        if (sources_.empty()) shutDown();
    }
    DdeSource* sourceFor(std::string_view topic) const {
        const std::string key = lowerAscii(topic);
        for (const auto& s : sources_)
            if (s && lowerAscii(s->topic()) == key) return s;
        return nullptr;
    }
    std::vector<Peer*> peersOf(const DdeSource* source) const {
        std::vector<Peer*> out;
        for (const auto& p : peers_)
            if (p && p->source() == source) out.push_back(p);
        return out;
    }
    void forget(Peer* peer) {
        std::erase_if(peers_, [peer](const QPointer<Peer>& p) { return !p || p == peer; });
    }

  private:
    static std::map<std::string, QPointer<Service>>& services() {
        static std::map<std::string, QPointer<Service>> map;
        return map;
    }

    void accept() {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            std::erase_if(peers_, [](const QPointer<Peer>& p) { return !p; });
            if (!sameUserPeer(static_cast<int>(socket->socketDescriptor())) ||
                static_cast<int>(peers_.size()) >= kDdeMaxConversations) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            peers_.emplace_back(new Peer(this, socket));
        }
    }

    void shutDown() {
        services().erase(key_);
        server_.close();
        std::vector<QPointer<Peer>> peers;
        peers.swap(peers_);
        for (const auto& p : peers)
            if (p) p->end();
        deleteLater();
    }

    std::string key_;
    QLocalServer server_;
    std::vector<QPointer<DdeSource>> sources_;
    std::vector<QPointer<Peer>> peers_;
};

Service* Service::obtain(const std::string& application, std::string* error) {
    if (Service* existing = find(application)) return existing;
    if (!IsDdeApplicationName(application)) {
        *error = "The application name " + application + " cannot be served.";
        return nullptr;
    }
    const std::string folder = DdeServiceFolder(error);
    if (folder.empty()) return nullptr;
    const std::string path = folder + "/" + socketName(application, getpid());
    if (!fitsSocketPath(path)) {
        *error = "The path " + path + " is too long for a socket.";
        return nullptr;
    }
    auto* service = new Service;
    service->key_ = lowerAscii(application);
    // A file under this process's own name is left from an earlier process that had the same id.
    QLocalServer::removeServer(QString::fromStdString(path));
    service->server_.setMaxPendingConnections(kDdeMaxConversations);
    if (!service->server_.listen(QString::fromStdString(path)) || chmod(path.c_str(), 0600) != 0) {
        *error = "Cannot serve " + application + ": " + service->server_.errorString().toStdString();
        delete service;
        return nullptr;
    }
    connect(&service->server_, &QLocalServer::newConnection, service, [service] { service->accept(); });
    services()[service->key_] = service;
    return service;
}

Peer::Peer(Service* service, QLocalSocket* socket)
    : QObject(service), service_(service), channel_(new FrameChannel(socket)) {
    channel_->onFrame = [this](DdeFrame&& frame) { handle(std::move(frame)); };
    channel_->onFault = [this](DdeError error, const std::string& text) { fault(error, text); };
    channel_->onEnded = [this] {
        QPointer<DdeSource> source = source_;
        end();
        if (source) notify(source->onConversationClosed);
    };
    openTimer_.setSingleShot(true);
    connect(&openTimer_, &QTimer::timeout, this, [this] { end(); });
    openTimer_.start(timeoutMs());
}

void Peer::end() {
    openTimer_.stop();
    if (channel_) channel_->release();
    channel_ = nullptr;
    service_->forget(this);
    source_ = nullptr;
    deleteLater();
}

void Peer::fault(DdeError error, const std::string& text) {
    QPointer<DdeSource> source = source_;
    end();
    if (source) notify(source->onLinkError, error, text);
    if (source) notify(source->onConversationClosed);
}

void Peer::handle(DdeFrame&& frame) {
    const auto type = static_cast<DdeMessage>(frame.type);
    if (!source_) {
        if (type != DdeMessage::Initiate || frame.payload.size() < 2 ||
            static_cast<uint8_t>(frame.payload[0]) != kDdeProtocolVersion ||
            !IsDdeName(std::string_view(frame.payload).substr(1))) {
            end();
            return;
        }
        openTimer_.stop();
        DdeSource* source = service_->sourceFor(std::string_view(frame.payload).substr(1));
        if (!source) {
            reply(false, "No such topic.");
            end();
            return;
        }
        source_ = source;
        reply(true, {});
        notify(source->onConversationOpened);
        return;
    }
    DdeSource* source = source_;
    QPointer<Peer> self(this);
    // The window's answer; the window may have ended the conversation meanwhile.
    auto answer = [&](bool ok) {
        if (self && channel_) reply(ok, {});
    };
    switch (type) {
        case DdeMessage::Execute:
            answer(ask(source->onExecute, frame.payload));
            return;
        case DdeMessage::Poke: {
            std::string item, value;
            if (!SplitDdeItemPayload(frame.payload, &item, &value)) break;
            answer(ask(source->onPoke, item, value));
            return;
        }
        case DdeMessage::Request:
        case DdeMessage::Advise:
            if (!IsDdeName(frame.payload)) break;
            if (auto value = source->item(frame.payload)) {
                if (type == DdeMessage::Advise) advised_.insert(lowerAscii(frame.payload));
                reply(true, *value);
            } else {
                reply(false, "No such item.");
            }
            return;
        case DdeMessage::Unadvise:
            if (!IsDdeName(frame.payload)) break;
            advised_.erase(lowerAscii(frame.payload));
            reply(true, {});
            return;
        case DdeMessage::Terminate: {
            QPointer<DdeSource> guard(source);
            end();
            if (guard) notify(guard->onConversationClosed);
            return;
        }
        default:
            break;
    }
    fault(DdeError::Malformed, "A peer sent a message this program does not understand.");
}

}  // namespace

// ---- DdeSource -------------------------------------------------------------------------------------

struct DdeSource::Impl {
    QPointer<Service> service;
    std::map<std::string, std::pair<std::string, std::string>> items;  // lower-case name: name, value
};

DdeSource::DdeSource(std::string topic, std::string application, QObject* parent)
    : QObject(parent), topic_(std::move(topic)), application_(std::move(application)), d(new Impl) {}

DdeSource::~DdeSource() {
    withdraw();
}

bool DdeSource::setTopic(std::string topic) {
    if (offered_) return false;
    topic_ = std::move(topic);
    return true;
}

bool DdeSource::offer() {
    if (offered_) return true;
    error_.clear();
    if (!IsDdeName(topic_)) {
        error_ = "The topic name is not valid.";
        return false;
    }
    Service* service = Service::obtain(application_, &error_);
    if (!service) return false;
    service->add(this);
    d->service = service;
    offered_ = true;
    return true;
}

void DdeSource::withdraw() {
    if (!offered_) return;
    offered_ = false;
    if (d->service) d->service->remove(this);
    d->service = nullptr;
}

bool DdeSource::setItem(const std::string& item, const std::string& value) {
    if (!IsDdeName(item) || value.size() + item.size() + 2 > kDdeMaxFrameBytes) return false;
    auto& entry = d->items[lowerAscii(item)];
    const bool changed = entry.first.empty() || entry.second != value;
    entry = {item, value};
    if (changed && d->service)
        for (Peer* peer : d->service->peersOf(this)) peer->sendData(item, value);
    return true;
}

std::optional<std::string> DdeSource::item(const std::string& item) const {
    auto it = d->items.find(lowerAscii(item));
    if (it == d->items.end()) return std::nullopt;
    return it->second.second;
}

int DdeSource::conversationCount() const {
    return d->service ? static_cast<int>(d->service->peersOf(this).size()) : 0;
}

// ---- DdeClient ---------------------------------------------------------------------------------------

struct DdeClient::Impl {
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
    QPointer<QLocalSocket> connecting;
    FrameChannel* channel = nullptr;
    bool initiated = false;
    std::deque<Pending> waiting, sent;
    QTimer replyTimer;

    void dropChannel() {
        if (connecting) {
            connecting->abort();
            connecting->deleteLater();
        }
        connecting = nullptr;
        if (channel) channel->release();
        channel = nullptr;
        initiated = false;
        replyTimer.stop();
    }

    void tryNext() {
        dropChannel();
        if (nextCandidate >= candidates.size()) {
            fail(DdeError::NoService,
                 "No application " + q->application_ + " answers on the topic " + q->topic_ + ".");
            return;
        }
        auto* socket = new QLocalSocket;
        connecting = socket;
        QObject::connect(socket, &QLocalSocket::connected, q, [this, socket] {
            if (socket != connecting) return;
            connecting = nullptr;
            if (!sameUserPeer(static_cast<int>(socket->socketDescriptor()))) {
                socket->abort();
                socket->deleteLater();
                tryNext();
                return;
            }
            channel = new FrameChannel(socket);
            channel->onFrame = [this](DdeFrame&& frame) { handle(std::move(frame)); };
            channel->onFault = [this](DdeError error, const std::string& text) {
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
        });
        // Reported from the event loop: a refused connect is reported from inside connectToServer.
        QObject::connect(socket, &QLocalSocket::errorOccurred, q, [this, socket] {
            QTimer::singleShot(0, q, [this, socket = QPointer<QLocalSocket>(socket)] {
                if (socket && socket == connecting) tryNext();
            });
        });
        socket->connectToServer(QString::fromStdString(candidates[nextCandidate++]));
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
                replyTimer.stop();
                if (!sent.empty()) replyTimer.start(timeoutMs());
                const bool ok = type == DdeMessage::Ack;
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
    const std::string folder = DdeServiceFolder(&error_);
    if (folder.empty()) return false;
    application_ = application;
    topic_ = topic;
    d->candidates = serviceSockets(folder, application);
    d->nextCandidate = 0;
    state_ = State::Connecting;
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
        if (!ok && self && state_ == State::Connected)
            d->fail(DdeError::Refused,
                    "The application " + application_ + " refused the link to " + item + ".");
    });
    return true;
}

void DdeClient::close() {
    if (state_ == State::Closed) return;
    if (d->channel && d->initiated) d->channel->send(DdeMessage::Terminate, {});
    d->dropChannel();
    d->waiting.clear();
    d->sent.clear();
    state_ = State::Closed;
}

bool DdeClient::enqueue(DdeMessage kind, std::string payload, std::string item, Reply done) {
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
    return IsDdeName(item) && enqueue(DdeMessage::Poke, DdeItemPayload(item, value), item, std::move(done));
}

bool DdeClient::advise(const std::string& item, Reply done) {
    return IsDdeName(item) && enqueue(DdeMessage::Advise, item, item, std::move(done));
}

bool DdeClient::unadvise(const std::string& item, Reply done) {
    return IsDdeName(item) && enqueue(DdeMessage::Unadvise, item, item, std::move(done));
}

}  // namespace tgx::platform
