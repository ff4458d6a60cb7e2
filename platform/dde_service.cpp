/*
 * Serves topics to peers of the same user: one Service per application name owns the listening
 * socket, one Peer per connection answers its frames, and the DdeSource objects hold the items and
 * callbacks. The first source to offer creates the Service and the last to withdraw shuts it down.
 * A connection becomes a conversation when its first frame names an offered topic, which ties the
 * Peer to a source; later frames are answered from that source. Values flow back from setItem() to
 * the peers that advised the item.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <QPointer>
#include <map>
#include <set>
#include <vector>

#include "platform/dde.h"
#include "platform/dde_internal.h"

namespace tgx::platform {

using namespace ddeinternal;

namespace {

// ---- the serving side -----------------------------------------------------------------------------

class Service;

// One conversation a peer opened with this program's service.
class Peer : public QObject {
  public:
    Peer(Service* service, std::unique_ptr<LocalStream> socket);
    void handle(DdeFrame&& frame);
    // Ends the conversation from this side and runs no callback on the source; end() flushes the
    // frame before the socket closes.
    void terminate() {
        channel_->send(DdeMessage::Terminate, {});
        end();
    }
    void sendData(const std::string& item, const std::string& value) {
        // `advised_` holds lower-case names, so a peer that advised "volts" also gets changes set
        // as "Volts".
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
    // terminate() makes each peer forget itself, which changes `peers_`, so the loop runs over the
    // copy from peersOf(). The last source to leave takes the service and its socket with it.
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

    // Drains everything pending. Connections that have not opened a conversation yet hold one of
    // the 32 places too, until their opening times out.
    void accept() {
        while (std::unique_ptr<LocalStream> socket = server_->nextPending()) {
            std::erase_if(peers_, [](const QPointer<Peer>& p) { return !p; });
            if (!sameUserPeer(socket->descriptor()) ||
                static_cast<int>(peers_.size()) >= kDdeMaxConversations)
                continue;  // the stream closes as it goes
            peers_.emplace_back(new Peer(this, std::move(socket)));
        }
    }

    // The map entry goes first, so an offer() made before the deferred deletion builds a new
    // service instead of finding this one. `peers_` is swapped out because end() calls forget(),
    // which would otherwise erase from the list being walked.
    void shutDown() {
        services().erase(key_);
        server_->close();
        std::vector<QPointer<Peer>> peers;
        peers.swap(peers_);
        for (const auto& p : peers)
            if (p) p->end();
        deleteLater();
    }

    std::string key_;
    std::unique_ptr<LocalServer> server_;
    std::vector<QPointer<DdeSource>> sources_;
    std::vector<QPointer<Peer>> peers_;
};

// Finds or builds the one service of this name in the process. It has no parent and is registered
// only once it listens, so a failed listen can delete it directly; after that it ends through
// shutDown().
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
    NetModule* net = LoadNetModule(error);
    if (!net) return nullptr;
    auto* service = new Service;
    service->key_ = lowerAscii(application);
    service->server_ = net->localServer();
    service->server_->setMaxPending(kDdeMaxConversations);
    // A file under this process's own name is left from an earlier process that had the same id: the
    // listen removes it first.
    if (!service->server_->listen(path) || chmod(path.c_str(), 0600) != 0) {
        *error = "Cannot serve " + application + ": " + service->server_->errorText();
        delete service;
        return nullptr;
    }
    service->server_->onNewConnection = [service] { service->accept(); };
    services()[service->key_] = service;
    return service;
}

// Why a first message does not open a conversation; null when it does (the topic aside).
const char* OpeningRefusal(DdeMessage type, std::string_view payload) {
    if (type != DdeMessage::Initiate) return "The conversation opens with message kind 1 first.";
    if (payload.empty() || static_cast<uint8_t>(payload[0]) != kDdeProtocolVersion)
        return "The opening starts with the protocol version, the byte 1, before the topic.";
    // The byte 1 followed by "Scope" leaves the name "Scope"; the byte 1 alone leaves an empty
    // name, which is refused here.
    if (!IsDdeName(payload.substr(1))) return "No such topic.";
    return nullptr;
}

// The timer drops a connection that has not opened a conversation in time; an accepted opening
// stops it. As a child of the service, the peer cannot outlive it.
Peer::Peer(Service* service, std::unique_ptr<LocalStream> socket)
    : QObject(service), service_(service), channel_(new FrameChannel(std::move(socket))) {
    channel_->onFrame = [this](DdeFrame&& frame) { handle(std::move(frame)); };
    channel_->onFault = [this](DdeError error, const std::string& text) { fault(error, text); };
    channel_->onEnded = [this] {
        // end() clears `source_`, so it is copied first. The copy is null for a connection that
        // never opened a conversation, and then no callback runs.
        QPointer<DdeSource> source = source_;
        end();
        if (source) notify(source->onConversationClosed);
    };
    openTimer_.setSingleShot(true);
    connect(&openTimer_, &QTimer::timeout, this, [this] { end(); });
    openTimer_.start(timeoutMs());
}

// Can run inside a callback of its own channel, so the channel and the peer are only scheduled for
// deletion. forget() frees the place at once, and the cleared `source_` takes the peer out of
// peersOf().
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
    // Checked again because onLinkError may have destroyed the source.
    if (source) notify(source->onConversationClosed);
}

void Peer::handle(DdeFrame&& frame) {
    const auto type = static_cast<DdeMessage>(frame.type);
    if (!source_) {
        // An opening that is no opening is answered with the reason before the connection closes:
        // a person writing a peer learns what to mend instead of meeting a bare close.
        const char* refusal = OpeningRefusal(type, frame.payload);
        DdeSource* source =
            refusal ? nullptr : service_->sourceFor(std::string_view(frame.payload).substr(1));
        if (!refusal && !source) refusal = "No such topic.";
        if (refusal) {
            reply(false, refusal);
            end();
            return;
        }
        openTimer_.stop();
        source_ = source;
        // The Ack is sent before the callback, so it precedes whatever the callback causes, such
        // as the Terminate of a withdraw().
        reply(true, {});
        notify(source->onConversationOpened);
        return;
    }
    DdeSource* source = source_;
    QPointer<Peer> self(this);
    // The window's answer; the window may have ended the conversation meanwhile.
    auto answer = [&](bool ok) {
        // There are two ways to be gone: end() clears `channel_` at once, and the peer itself may
        // be deleted if the callback ran a nested event loop.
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
            // An invalid name drops the peer as Malformed; a valid name without an item gets only
            // a Nack and the conversation goes on.
            if (!IsDdeName(frame.payload)) break;
            if (auto value = source->item(frame.payload)) {
                // Registered together with the reply, so the Ack has the current value and later
                // changes follow as Data. An unknown item is not registered and has to be advised
                // again once it exists.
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
    // Kept through a withdraw(), so a new offer() starts with the same texts.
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
    // The 2 stands for the type byte and the item's length byte: for the item "Volts" the value
    // may have up to 65529 bytes.
    if (!IsDdeName(item) || value.size() + item.size() + 2 > kDdeMaxFrameBytes) return false;
    auto& entry = d->items[lowerAscii(item)];
    // A fresh entry has an empty name, which no valid item has, so a first value counts as changed
    // even when it is empty. Setting the same text under another spelling stores the spelling and
    // sends nothing.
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

// Connections still in their opening have no source and are not counted.
int DdeSource::conversationCount() const {
    return d->service ? static_cast<int>(d->service->peersOf(this).size()) : 0;
}

}  // namespace tgx::platform
