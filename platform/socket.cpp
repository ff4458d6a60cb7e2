/*
 * Implements the address helpers and both kinds of socket. The real one forwards to an
 * implementation object held in `d`, which comes from the network module or, when that cannot be
 * loaded, is a substitute whose opens fail with the reason. Opens, writes and a non-empty host
 * name create that object on demand; queries and clean-up calls without one give empty answers or
 * do nothing. The fake notes set-up, open and clean-up calls in `calls`, keeps written bytes in
 * `writes`, and raises events either at once from its play members or later through zero-delay
 * timers.
 */
#include "platform/socket.h"

#include <unistd.h>

#include <QTimer>
#include <climits>

#include "platform/netmodule.h"

namespace tgx::platform {

// An address is told by the module's parser, so that a host text means the same here as where the
// socket takes it; without the module no text is an address, and no socket opens either.
bool IsHostAddress(const std::string& text) {
    if (text.empty()) return false;
    NetModule* net = LoadNetModule();
    return net && net->isHostAddress(text);
}

// Without the module the answer is false even for two identical texts.
bool SameHostAddress(const std::string& a, const std::string& b) {
    NetModule* net = LoadNetModule();
    return net && net->sameHostAddress(a, b);
}

void Socket::setHostName(const std::string& host) {
    hostName_ = host;
    if (IsHostAddress(host)) hostAddress_ = host;
}

// The text is stored unparsed, and `hostName_` is assigned directly rather than through the
// virtual setHostName(), so no look-up starts.
void Socket::setHostAddress(const std::string& address) {
    hostAddress_ = address;
    hostName_ = address;
}

// ---- real sockets ---------------------------------------------------------------------------

namespace {

// What a NetSocket is when the network module cannot be loaded: every open says why, and nothing
// else happens.
class NoNetwork : public NetSocket::Impl {
  public:
    NoNetwork(NetSocket& owner, std::string why) : Impl(owner), why_(std::move(why)) {}
    void lookUp(const std::string&) override {}
    // Uses localPort() because the owner's portInUse() forwards here and would recurse without
    // end.
    int16_t portInUse() const override { return owner().localPort(); }
    bool isConnected() const override { return false; }
    std::string localAddress() const override { return {}; }
    std::string peerName() const override { return {}; }
    std::string peerAddress() const override { return {}; }
    int16_t peerPort() const override { return 0; }
    void accept(int) override {}
    void refuse(int) override {}
    int connect() override { return fail(); }
    int listen() override { return fail(); }
    int openDatagram() override { return fail(); }
    std::string read(int) override { return {}; }
    int64_t inputCount() const override { return 0; }
    int write(std::string_view) override {
        lastError() = why_;
        // A write's result is a byte count, so failure has to be -1; the positive code that fail()
        // returns would read as bytes taken.
        return -1;
    }
    void abort() override {}
    void release() override {}
    void disconnect() override {}
    bool icmpIsRaw() const override { return false; }

  private:
    int fail() {
        lastError() = why_;
        return kSocketErrorOther;
    }
    std::string why_;
};

// The substitute is kept in `d` like a real implementation, so a socket that received it does not
// ask for the module again on later opens.
std::unique_ptr<NetSocket::Impl> RealSocket(NetSocket& owner) {
    std::string why;
    if (NetModule* net = LoadNetModule(&why)) return net->socket(owner);
    return std::make_unique<NoNetwork>(owner, why);
}

}  // namespace

// The real socket is made at the first call that needs one: the program makes its sockets as it
// starts, and only a channel that opens loads the network module.
NetSocket::NetSocket() = default;

// The handlers are cleared before disconnect(), so an event raised while closing cannot reach an
// owner that is itself being torn down.
NetSocket::~NetSocket() {
    onAccept = nullptr;
    onConnect = onClose = onRead = onWrite = nullptr;
    onError = nullptr;
    disconnect();
}

NetSocket::Impl& NetSocket::real() {
    if (!d) d = RealSocket(*this);
    return *d;
}

void NetSocket::setHostName(const std::string& host) {
    Socket::setHostName(host);
    // An empty host does not create an implementation, but one that exists is told of it.
    if (d || !host.empty()) real().lookUp(host);
}

int16_t NetSocket::portInUse() const {
    return d ? d->portInUse() : localPort_;
}
bool NetSocket::isConnected() const {
    return d && d->isConnected();
}
// The machine's own name, as the system keeps it: no socket is needed for it.
std::string NetSocket::localName() const {
    // The buffer is zero-filled and its last byte withheld from the call, so the name stays
    // terminated even if the system cuts it short.
    char name[HOST_NAME_MAX + 1] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return {};
    return name;
}
std::string NetSocket::localAddress() const {
    return d ? d->localAddress() : std::string();
}
std::string NetSocket::peerName() const {
    return d ? d->peerName() : std::string();
}
std::string NetSocket::peerAddress() const {
    return d ? d->peerAddress() : std::string();
}
int16_t NetSocket::peerPort() const {
    return d ? d->peerPort() : int16_t{0};
}
void NetSocket::accept(int id) {
    if (d) d->accept(id);
}
void NetSocket::refuse(int id) {
    if (d) d->refuse(id);
}
int NetSocket::connect() {
    return real().connect();
}
int NetSocket::listen() {
    return real().listen();
}
int NetSocket::openDatagram() {
    return real().openDatagram();
}
std::string NetSocket::read(int maxLength) {
    return d ? d->read(maxLength) : std::string();
}
int64_t NetSocket::inputCount() const {
    return d ? d->inputCount() : 0;
}
int NetSocket::write(std::string_view bytes) {
    // Unlike read(), a write before any open creates the implementation, so the result and the
    // error text come from there.
    return real().write(bytes);
}
void NetSocket::abort() {
    if (d) d->abort();
}
void NetSocket::release() {
    if (d) d->release();
}
void NetSocket::disconnect() {
    // `d` survives the disconnect, and a later open reuses it.
    if (d) d->disconnect();
}
bool NetSocket::icmpIsRaw() const {
    return d && d->icmpIsRaw();
}

// ---- the fake -------------------------------------------------------------------------------

FakeSocket::FakeSocket() = default;
// Posted timers hold their own copy of this shared flag, so it outlives the socket and tells them
// not to touch it.
FakeSocket::~FakeSocket() {
    *alive_ = false;
}

void FakeSocket::setHostName(const std::string& host) {
    calls.push_back("host " + host);
    Socket::setHostName(host);
}
void FakeSocket::setHostAddress(const std::string& address) {
    calls.push_back("addr " + address);
    Socket::setHostAddress(address);
}
void FakeSocket::setRemotePort(int16_t port) {
    calls.push_back("remote " + std::to_string(port));
    Socket::setRemotePort(port);
}
void FakeSocket::setLocalPort(int16_t port) {
    calls.push_back("local " + std::to_string(port));
    Socket::setLocalPort(port);
}

void FakeSocket::accept(int id) {
    calls.push_back("accept " + std::to_string(id));
    connected = true;
    // `connected` is already true when accept() returns, but onConnect waits for the event loop,
    // so it never runs inside the caller's accept().
    QTimer::singleShot(0, [this, alive = alive_] {
        if (*alive && onConnect) onConnect();
    });
}

void FakeSocket::refuse(int id) {
    calls.push_back("refuse " + std::to_string(id));
}

int FakeSocket::connect() {
    calls.push_back("connect");
    // A non-zero result means the connect never started: no answer is posted and only the return
    // value reports it.
    if (connectResult != 0) {
        lastError_ = "connect refused by the fake";
        return connectResult;
    }
    if (connectAnswer != ConnectAnswer::None) {
        QTimer::singleShot(0, [this, alive = alive_] {
            // The answer is read again when the timer fires, so a test that sets it back to None
            // in between gets no event. Setting it after a connect() made with None posts nothing.
            if (!*alive) return;
            if (connectAnswer == ConnectAnswer::Connect)
                playConnect();
            else if (connectAnswer == ConnectAnswer::Error)
                playError(connectAnswerCode, "Connection refused");
        });
    }
    return 0;
}

int FakeSocket::listen() {
    calls.push_back("listen");
    if (listenResult != 0) lastError_ = "listen refused by the fake";
    return listenResult;
}

int FakeSocket::openDatagram() {
    calls.push_back("open");
    if (openResult != 0) lastError_ = "open refused by the fake";
    return openResult;
}

// Each call consumes one whole entry, as a datagram read does: "abcdef" read with maxLength 4
// gives "abcd" and the entry is gone. A negative maxLength sets no limit.
std::string FakeSocket::read(int maxLength) {
    if (pendingReads.empty()) return {};
    std::string s = pendingReads.front();
    pendingReads.erase(pendingReads.begin());
    if (maxLength >= 0 && s.size() > static_cast<size_t>(maxLength)) s.resize(static_cast<size_t>(maxLength));
    return s;
}

int FakeSocket::write(std::string_view bytes) {
    if (failWrites) {
        lastError_ = "write failed in the fake";
        return -1;
    }
    // Both limits apply to each write. With `writeChunk` 4 and `writeCapacity` 6, three writes of
    // 10 bytes take 4, 2 and 0. The capacity stops at 0 and cannot slip to -1, which would mean no
    // limit; a write that takes nothing still adds an empty entry to `writes`.
    size_t n = bytes.size();
    if (writeChunk >= 0) n = std::min(n, static_cast<size_t>(writeChunk));
    if (writeCapacity >= 0) {
        n = std::min(n, static_cast<size_t>(writeCapacity));
        writeCapacity -= static_cast<int>(n);
    }
    writes.emplace_back(bytes.substr(0, n));
    return static_cast<int>(n);
}

void FakeSocket::abort() {
    calls.push_back("abort");
}
void FakeSocket::release() {
    calls.push_back("release");
}
// Closing from this side does not raise onClose, which stands for the peer's close. Unread entries
// stay in `pendingReads`.
void FakeSocket::disconnect() {
    calls.push_back("disconnect");
    connected = false;
}

void FakeSocket::playConnect() {
    connected = true;
    if (onConnect) onConnect();
}
// `connected` stays as it was until the owner calls disconnect().
void FakeSocket::playClose() {
    if (onClose) onClose();
}
void FakeSocket::playError(int code, const std::string& text) {
    lastError_ = text;
    if (onError) onError(code, text);
}
// Bytes and sender are in place before onRead, so the handler can call read() and peerAddress()
// directly.
void FakeSocket::playData(const std::string& bytes, const std::string& fromAddress, int16_t fromPort) {
    pendingReads.push_back(bytes);
    peerAddr = fromAddress;
    peerPortValue = fromPort;
    if (onRead) onRead();
}
// This only announces the caller; `connected` changes when the owner answers with accept().
void FakeSocket::playIncoming(int id, const std::string& fromAddress) {
    peerAddr = fromAddress;
    if (onAccept) onAccept(id, fromAddress);
}
void FakeSocket::playWritable() {
    if (onWrite) onWrite();
}

}  // namespace tgx::platform
