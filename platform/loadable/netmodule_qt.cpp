// The network module: what the program does with Qt Network, loaded by platform/netmodule.cpp at the
// first IP channel or local conversation. It links Qt and nothing of the program's own but the
// socket's pure helpers, compiled in.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QNetworkDatagram>
#include <QPointer>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>
#include <cerrno>
#include <cstring>

#include "platform/latin1.h"
#include "platform/netmodule.h"
#include "platform/socket.h"

namespace tgx::platform {
namespace {

// An owner's callback, called through a copy: the owner may destroy its socket, and so the callback
// itself, from inside it.
template <typename... Params, typename... Args>
void tell(const std::function<void(Params...)>& callback, Args&&... args) {
    if (!callback) return;
    const std::function<void(Params...)> copy = callback;
    copy(std::forward<Args>(args)...);
}

bool isAddress(const std::string& text) {
    return !text.empty() && !QHostAddress(Latin1Text(text)).isNull();
}

// IPv4 peers of a dual-stack socket show up as IPv4-mapped IPv6 addresses; they are named as IPv4.
std::string addressText(const QHostAddress& a) {
    if (a.isNull()) return {};
    bool isV4 = false;
    const quint32 v4 = a.toIPv4Address(&isV4);
    if (isV4) return Latin1Bytes(QHostAddress(v4).toString());
    return Latin1Bytes(a.toString());
}

// The local address the system sends from to an IPv4 host: a datagram socket connected to it is
// given the route's source address at once, with nothing sent; "" when there is no route.
std::string SourceAddressTowards(const std::string& host) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(9);
    if (::inet_pton(AF_INET, host.c_str(), &to.sin_addr) != 1) return {};
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    std::string result;
    sockaddr_in local{};
    socklen_t length = sizeof local;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &length) == 0) {
        char text[INET_ADDRSTRLEN] = {};
        if (::inet_ntop(AF_INET, &local.sin_addr, text, sizeof text)) result = text;
    }
    ::close(fd);
    return result;
}

// ---- real sockets ---------------------------------------------------------------------------

int mapError(QAbstractSocket::SocketError e, bool connecting) {
    switch (e) {
        case QAbstractSocket::SocketTimeoutError:
            return kSocketErrorTimedOut;
        case QAbstractSocket::SocketAccessError:
            return kSocketErrorAccess;
        case QAbstractSocket::AddressInUseError:
            return kSocketErrorAddressInUse;
        case QAbstractSocket::HostNotFoundError:
            return connecting ? kSocketErrorConnectFailed : kSocketErrorHostNotFound;
        case QAbstractSocket::RemoteHostClosedError:
        case QAbstractSocket::NetworkError:
            return connecting ? kSocketErrorConnectFailed : kSocketErrorReset;
        default:
            return connecting ? kSocketErrorConnectFailed : kSocketErrorOther;
    }
}

// Why a local port could not be taken, as the user reads it, with the way out where there is one.
std::string bindFailure(int32_t port, const QString& why, QAbstractSocket::SocketError e) {
    std::string text = "Local port " + std::to_string(port) + " could not be bound: " + Latin1Bytes(why);
    if (e == QAbstractSocket::SocketAccessError && port > 0 && port < 1024) {
        const QString program =
            QCoreApplication::instance() ? QCoreApplication::applicationFilePath() : QString("talvoragx");
        text +=
            "\r\nOnly a program with the bind privilege may take a local port below 1024: choose a local "
            "port of 1024 or more, or grant the privilege once with \"sudo setcap "
            "cap_net_bind_service=+ep " +
            Latin1Bytes(program) + "\" (again after each new build or install of the program).";
    }
    return text;
}

// Why a connection was not made, as the user reads it: the system's reason with the host and port
// tried, and what to check.
std::string connectFailure(const std::string& target, const QString& why) {
    std::string reason = Latin1Bytes(why);
    if (reason.empty() || reason.back() != '.') reason += '.';
    return "Connecting to " + target + " failed: " + reason +
           "\r\nCheck the remote host and port, and that the device there is on and takes connections.";
}

class QtSocket final : public NetSocket::Impl {
  public:
    QObject context;  // every Qt connection hangs off it, so none outlives the socket
    QPointer<QTcpSocket> tcp;
    QPointer<QTcpServer> server;
    QPointer<QUdpSocket> udp;
    std::map<int, QPointer<QTcpSocket>> pending;
    int nextId = 1;
    bool connecting = false;
    std::string connectTarget;     // "host:port" of the connect under way
    int inCall = 0;                // errors raised while a call runs are reported after it returns
    bool writingDatagram = false;  // a datagram's own refusal is its write's result, not an error event
    int lookupId = -1;

    int icmpFd = -1;
    bool icmpRaw = false;
    std::unique_ptr<QSocketNotifier> icmpNotifier;
    uint16_t lastEchoId = 0;
    bool haveEchoId = false;

    std::string lastPeerAddress;
    int16_t lastPeerPort = 0;

    explicit QtSocket(NetSocket& owner) : Impl(owner) {}
    ~QtSocket() override {
        *alive = false;
        disconnect();
    }

    // The owner may destroy its socket inside any of its callbacks (a window closing on what it
    // read): whatever runs after a callback asks this first.
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);

    void post(std::function<void()> f) { QTimer::singleShot(0, &context, std::move(f)); }

    void raiseError(int code, const std::string& text) {
        lastError() = text;
        auto deliver = [this, code, text] { tell(owner().onError, code, text); };
        if (inCall > 0)
            post(deliver);
        else
            deliver();
    }

    // A few reads per turn of the event loop, so that a flooding peer leaves the loop its turns
    // (timers, the other windows); what is left is read on the next turn. `current` says whether
    // the socket read from is still this one's.
    static constexpr int kReadsPerTurn = 2;
    bool drainPosted = false;
    void drainReads(const std::function<qint64()>& available, const std::function<bool()>& current) {
        for (int i = 0; i < kReadsPerTurn; ++i) {
            const qint64 before = available();
            if (before <= 0 || !owner().onRead) return;
            const std::shared_ptr<bool> token = alive;
            tell(owner().onRead);
            // Gone (the socket, or the one read from), or the handler did not read.
            if (!*token || !current() || available() >= before) return;
        }
        if (available() <= 0 || drainPosted) return;
        drainPosted = true;
        post([this, available, current] {
            drainPosted = false;
            if (current()) drainReads(available, current);
        });
    }

    void wireTcp(QTcpSocket* s) {
        // What the owner has not read stays bounded; beyond it the socket stops reading and TCP's
        // own flow control holds the peer back.
        s->setReadBufferSize(NetSocket::kReceiveLimit);
        QObject::connect(s, &QTcpSocket::connected, &context, [this] {
            connecting = false;
            tell(owner().onConnect);
        });
        QObject::connect(s, &QTcpSocket::disconnected, &context, [this, s] {
            if (tcp != s) return;
            tell(owner().onClose);
        });
        QObject::connect(s, &QTcpSocket::errorOccurred, &context, [this, s](QAbstractSocket::SocketError e) {
            if (tcp != s) return;
            // The peer's orderly close arrives as disconnected.
            if (e == QAbstractSocket::RemoteHostClosedError && !connecting) return;
            const bool wasConnecting = connecting;
            connecting = false;
            raiseError(mapError(e, wasConnecting), wasConnecting
                                                       ? connectFailure(connectTarget, s->errorString())
                                                       : Latin1Bytes(s->errorString()));
        });
        QObject::connect(s, &QTcpSocket::readyRead, &context, [this, s] {
            if (tcp == s) drainReads([s] { return s->bytesAvailable(); }, [this, s] { return tcp == s; });
        });
        QObject::connect(s, &QTcpSocket::bytesWritten, &context, [this, s] {
            if (tcp == s && s->bytesToWrite() == 0) tell(owner().onWrite);
        });
    }

    void dropTcp() {
        if (tcp) {
            QTcpSocket* s = tcp;
            tcp = nullptr;
            QObject::disconnect(s, nullptr, &context, nullptr);
            // What was written leaves before the close: abort() drops what Qt still buffers, which
            // would have gone out on the event loop's next turn (a program's last commands as it
            // quits). The system sends what it holds after the close.
            if (s->state() == QAbstractSocket::ConnectedState) s->flush();
            s->abort();
            s->deleteLater();
        }
        connecting = false;
    }

    void dropPending() {
        for (auto& [id, s] : pending)
            if (s) {
                s->abort();
                s->deleteLater();
            }
        pending.clear();
    }

    void dropServer() {
        if (server) {
            QTcpServer* s = server;
            server = nullptr;
            QObject::disconnect(s, nullptr, &context, nullptr);
            s->close();
            s->deleteLater();
        }
    }

    void dropUdp() {
        if (udp) {
            QUdpSocket* s = udp;
            udp = nullptr;
            QObject::disconnect(s, nullptr, &context, nullptr);
            s->close();
            s->deleteLater();
        }
    }

    void dropIcmp() {
        icmpNotifier.reset();
        if (icmpFd >= 0) ::close(icmpFd);
        icmpFd = -1;
        icmpRaw = false;
        haveEchoId = false;
    }

    bool targetAddress(QHostAddress& out) {
        const std::string& host = isAddress(owner().hostName()) ? owner().hostName() : hostAddress();
        out = QHostAddress(Latin1Text(host));
        if (out.isNull()) {
            lastError() = "Host name not resolved: " + owner().hostName();
            return false;
        }
        return true;
    }

    int openIcmp() {
        dropIcmp();
        icmpFd = ::socket(AF_INET, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
        icmpRaw = icmpFd >= 0;
        if (icmpFd < 0) icmpFd = ::socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (icmpFd < 0) {
            lastError() = IcmpOpenError(errno, QCoreApplication::applicationFilePath().toStdString());
            return kSocketErrorAccess;
        }
        if (!icmpRaw && owner().localPort() != 0) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_port = htons(static_cast<uint16_t>(FromControlPort(owner().localPort())));
            if (::bind(icmpFd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
                lastError() = std::strerror(errno);
                dropIcmp();
                return kSocketErrorAddressInUse;
            }
        }
        icmpNotifier = std::make_unique<QSocketNotifier>(icmpFd, QSocketNotifier::Read);
        QObject::connect(icmpNotifier.get(), &QSocketNotifier::activated, &context,
                         [this] { tell(owner().onRead); });
        return 0;
    }

    std::string readIcmp(int maxLength) {
        if (icmpFd < 0 || maxLength <= 0) return {};
        std::vector<uint8_t> buf(65536);
        sockaddr_in from{};
        socklen_t fromLen = sizeof from;
        const ssize_t n =
            ::recvfrom(icmpFd, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &fromLen);
        if (n <= 0) return {};
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        lastPeerAddress = text;
        lastPeerPort = 0;
        std::vector<uint8_t> packet;
        if (icmpRaw) {
            const size_t headerLen = n >= 1 ? static_cast<size_t>(buf[0] & 0x0F) * 4 : 0;
            if (headerLen <= 20 || static_cast<size_t>(n) < headerLen) {
                packet.assign(buf.begin(), buf.begin() + n);
            } else {
                // Options are dropped so that the message always starts at byte 20.
                packet.assign(buf.begin(), buf.begin() + 20);
                packet.insert(packet.end(), buf.begin() + static_cast<long>(headerLen), buf.begin() + n);
                packet[0] = 0x45;
                const auto total = static_cast<uint16_t>(packet.size());
                packet[2] = static_cast<uint8_t>(total >> 8);
                packet[3] = static_cast<uint8_t>(total & 0xFF);
                packet[10] = packet[11] = 0;
                const uint16_t sum = InternetChecksum(packet.data(), 20);
                packet[10] = static_cast<uint8_t>(sum >> 8);
                packet[11] = static_cast<uint8_t>(sum & 0xFF);
            }
        } else {
            std::vector<uint8_t> message(buf.begin(), buf.begin() + n);
            // The kernel puts the socket's own identifier into echoes; the caller matches its own.
            if (haveEchoId && message.size() >= 8 && message[0] == 0) {
                message[4] = static_cast<uint8_t>(lastEchoId >> 8);
                message[5] = static_cast<uint8_t>(lastEchoId & 0xFF);
                message[2] = message[3] = 0;
                const uint16_t sum = InternetChecksum(message.data(), message.size());
                message[2] = static_cast<uint8_t>(sum >> 8);
                message[3] = static_cast<uint8_t>(sum & 0xFF);
            }
            sockaddr_in local{};
            socklen_t localLen = sizeof local;
            ::getsockname(icmpFd, reinterpret_cast<sockaddr*>(&local), &localLen);
            uint8_t header[20] = {0x45, 0, 0, 0, 0, 0, 0, 0, 64, 1, 0, 0};
            const auto total = static_cast<uint16_t>(20 + message.size());
            header[2] = static_cast<uint8_t>(total >> 8);
            header[3] = static_cast<uint8_t>(total & 0xFF);
            std::memcpy(header + 12, &from.sin_addr, 4);
            std::memcpy(header + 16, &local.sin_addr, 4);
            const uint16_t sum = InternetChecksum(header, 20);
            header[10] = static_cast<uint8_t>(sum >> 8);
            header[11] = static_cast<uint8_t>(sum & 0xFF);
            packet.assign(header, header + 20);
            packet.insert(packet.end(), message.begin(), message.end());
        }
        if (packet.size() > static_cast<size_t>(maxLength)) packet.resize(static_cast<size_t>(maxLength));
        return std::string(packet.begin(), packet.end());
    }

    int writeIcmp(std::string_view bytes) {
        if (icmpFd < 0) {
            lastError() = "Socket not open";
            return -1;
        }
        QHostAddress target;
        if (!targetAddress(target)) return -1;
        bool isV4 = false;
        const quint32 v4 = target.toIPv4Address(&isV4);
        if (!isV4) {
            lastError() = "ICMP needs an IPv4 address";
            return -1;
        }
        if (!icmpRaw && bytes.size() >= 8 && static_cast<uint8_t>(bytes[0]) == 8) {
            lastEchoId =
                static_cast<uint16_t>(static_cast<uint8_t>(bytes[4]) << 8 | static_cast<uint8_t>(bytes[5]));
            haveEchoId = true;
        }
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(v4);
        const ssize_t n =
            ::sendto(icmpFd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        if (n < 0) {
            lastError() = std::strerror(errno);
            return -1;
        }
        return static_cast<int>(n);
    }

    // ---- the calls

    void lookUp(const std::string& host) override {
        if (lookupId >= 0) QHostInfo::abortHostLookup(lookupId);
        lookupId = -1;
        if (host.empty() || isAddress(host)) return;
        hostAddress().clear();
        lookupId = QHostInfo::lookupHost(Latin1Text(host), &context, [this, host](const QHostInfo& info) {
            lookupId = -1;
            if (owner().hostName() != host) return;
            for (const auto& a : info.addresses())
                if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                    hostAddress() = addressText(a);
                    return;
                }
            if (!info.addresses().isEmpty()) hostAddress() = addressText(info.addresses().front());
        });
    }

    bool isConnected() const override { return tcp && tcp->state() == QAbstractSocket::ConnectedState; }

    int16_t portInUse() const override {
        if (tcp && tcp->state() != QAbstractSocket::UnconnectedState && tcp->localPort() != 0)
            return ToControlPort(tcp->localPort());
        if (server) return ToControlPort(server->serverPort());
        if (udp) return ToControlPort(udp->localPort());
        return owner().localPort();
    }

    std::string localAddress() const override {
        if (tcp) return addressText(tcp->localAddress());
        if (server) return addressText(server->serverAddress());
        if (udp) return addressText(udp->localAddress());
        // A ping socket is bound to no one address: it sends from the route's source towards its host.
        if (icmpFd >= 0) return SourceAddressTowards(owner().hostAddress());
        return {};
    }

    std::string peerName() const override {
        if (tcp && !tcp->peerName().isEmpty()) return Latin1Bytes(tcp->peerName());
        return peerAddress();
    }

    std::string peerAddress() const override {
        if (tcp) return addressText(tcp->peerAddress());
        return lastPeerAddress;
    }

    int16_t peerPort() const override {
        if (tcp) return ToControlPort(tcp->peerPort());
        return lastPeerPort;
    }

    void accept(int id) override {
        auto it = pending.find(id);
        if (it == pending.end() || !it->second) return;
        QTcpSocket* s = it->second;
        pending.erase(it);
        s->setParent(nullptr);
        dropServer();
        dropPending();
        dropTcp();
        tcp = s;
        wireTcp(s);
        post([this, s] {
            if (tcp != s) return;
            const std::shared_ptr<bool> token = alive;
            tell(owner().onConnect);
            if (*token && tcp == s && s->bytesAvailable() > 0)
                drainReads([s] { return s->bytesAvailable(); }, [this, s] { return tcp == s; });
        });
    }

    void refuse(int id) override {
        auto it = pending.find(id);
        if (it == pending.end()) return;
        if (it->second) {
            it->second->abort();
            it->second->deleteLater();
        }
        pending.erase(it);
    }

    int connect() override {
        ++inCall;
        dropServer();
        dropPending();
        dropTcp();
        auto* s = new QTcpSocket;
        tcp = s;
        wireTcp(s);
        int result = 0;
        if (owner().localPort() != 0 &&
            !s->bind(QHostAddress::Any, static_cast<quint16>(FromControlPort(owner().localPort())))) {
            lastError() = bindFailure(FromControlPort(owner().localPort()), s->errorString(), s->error());
            result = mapError(s->error(), false);
            dropTcp();
        } else if (owner().hostName().empty()) {
            lastError() = "No host to connect to";
            result = kSocketErrorHostNotFound;
            dropTcp();
        } else {
            connecting = true;
            connectTarget = owner().hostName() + ":" + std::to_string(FromControlPort(owner().remotePort()));
            s->connectToHost(Latin1Text(owner().hostName()),
                             static_cast<quint16>(FromControlPort(owner().remotePort())));
        }
        --inCall;
        return result;
    }

    int listen() override {
        dropServer();
        dropPending();
        dropTcp();
        auto* listening = new QTcpServer;
        const int32_t port = FromControlPort(owner().localPort());
        if (!listening->listen(QHostAddress::Any, static_cast<quint16>(port))) {
            lastError() = bindFailure(port, listening->errorString(), listening->serverError());
            const int code = mapError(listening->serverError(), false);
            delete listening;
            return code;
        }
        server = listening;
        QObject::connect(listening, &QTcpServer::newConnection, &context, [this, listening] {
            while (server == listening && listening->hasPendingConnections()) {
                QTcpSocket* s = listening->nextPendingConnection();
                if (!s) break;
                const int id = nextId++;
                pending[id] = s;
                const std::string peer = addressText(s->peerAddress());
                const std::shared_ptr<bool> token = alive;
                if (owner().onAccept)
                    tell(owner().onAccept, id, peer);
                else
                    refuse(id);
                if (!*token) return;
                // Left undecided, the connection is not kept waiting.
                if (pending.count(id)) refuse(id);
            }
        });
        return 0;
    }

    int openDatagram() override {
        if (owner().socketType() == kSocketTypeRaw) return openIcmp();
        dropUdp();
        auto* s = new QUdpSocket;
        const int32_t port = FromControlPort(owner().localPort());
        if (!s->bind(QHostAddress::Any, static_cast<quint16>(port))) {
            lastError() = bindFailure(port, s->errorString(), s->error());
            const int code = mapError(s->error(), false);
            delete s;
            return code;
        }
        udp = s;
        QObject::connect(s, &QUdpSocket::readyRead, &context, [this, s] {
            if (udp != s) return;
            drainReads([s] { return s->hasPendingDatagrams() ? s->pendingDatagramSize() + 1 : 0; },
                       [this, s] { return udp == s; });
        });
        QObject::connect(s, &QUdpSocket::errorOccurred, &context, [this, s](QAbstractSocket::SocketError e) {
            if (udp == s && !writingDatagram) raiseError(mapError(e, false), Latin1Bytes(s->errorString()));
        });
        return 0;
    }

    std::string read(int maxLength) override {
        if (owner().socketType() == kSocketTypeRaw) return readIcmp(maxLength);
        if (maxLength <= 0) return {};
        if (udp) {
            if (!udp->hasPendingDatagrams()) return {};
            const QNetworkDatagram dg = udp->receiveDatagram(maxLength);
            lastPeerAddress = addressText(dg.senderAddress());
            lastPeerPort = ToControlPort(dg.senderPort());
            const QByteArray data = dg.data();
            return std::string(data.constData(), static_cast<size_t>(data.size()));
        }
        if (tcp) {
            const QByteArray data = tcp->read(maxLength);
            return std::string(data.constData(), static_cast<size_t>(data.size()));
        }
        return {};
    }

    int64_t inputCount() const override { return tcp ? tcp->bytesAvailable() : 0; }

    int write(std::string_view bytes) override {
        if (owner().socketType() == kSocketTypeRaw) return writeIcmp(bytes);
        if (owner().socketType() == kSocketTypeDatagram) {
            if (!udp) {
                lastError() = "Socket not open";
                return -1;
            }
            QHostAddress target;
            if (!targetAddress(target)) return -1;
            // A datagram the system refuses is this write's failure, told by its result alone: the
            // socket's error signal, which Qt raises inside writeDatagram, would have the owner handle
            // it as a broken channel (and reopen the socket) while the write is still under way.
            QUdpSocket* s = udp;
            writingDatagram = true;
            const qint64 n = s->writeDatagram(bytes.data(), static_cast<qint64>(bytes.size()), target,
                                              static_cast<quint16>(FromControlPort(owner().remotePort())));
            writingDatagram = false;
            if (n < 0) lastError() = Latin1Bytes(s->errorString());
            return static_cast<int>(n);
        }
        if (!isConnected()) {
            lastError() = "Not connected";
            return -1;
        }
        const qint64 n = tcp->write(bytes.data(), static_cast<qint64>(bytes.size()));
        if (n < 0) lastError() = Latin1Bytes(tcp->errorString());
        return static_cast<int>(n);
    }

    void abort() override {
        if (tcp && connecting) dropTcp();
    }

    void release() override { dropPending(); }

    void disconnect() override {
        dropTcp();
        dropServer();
        dropPending();
        dropUdp();
        dropIcmp();
    }

    bool icmpIsRaw() const override { return icmpFd >= 0 && icmpRaw; }
};

// ---- the conversation service's sockets -------------------------------------------------------

class QtLocalStream final : public LocalStream {
  public:
    explicit QtLocalStream(QLocalSocket* socket) : socket_(socket) {
        // Each callback is called through a copy: the stream may be destroyed from inside it.
        QObject::connect(socket_, &QLocalSocket::connected, &context_, [this] { call(onConnected); });
        QObject::connect(socket_, &QLocalSocket::readyRead, &context_, [this] { call(onReadyRead); });
        QObject::connect(socket_, &QLocalSocket::disconnected, &context_, [this] { call(onDisconnected); });
        QObject::connect(socket_, &QLocalSocket::errorOccurred, &context_, [this] {
            // A refused connect is raised from inside connectToServer; it is told from the event loop.
            QTimer::singleShot(0, &context_, [this] { call(onError); });
        });
    }
    ~QtLocalStream() override {
        if (!socket_) return;
        QObject::disconnect(socket_, nullptr, &context_, nullptr);
        socket_->abort();
        // A signal of the socket may be on the stack.
        socket_->deleteLater();
    }

    void connectTo(const std::string& path) override {
        socket_->connectToServer(QString::fromStdString(path));
    }
    int descriptor() const override { return static_cast<int>(socket_->socketDescriptor()); }
    void setReadLimit(int64_t bytes) override { socket_->setReadBufferSize(bytes); }
    int64_t bytesToWrite() const override { return socket_->bytesToWrite(); }
    void flush() override { socket_->flush(); }
    void write(std::string_view bytes) override {
        socket_->write(bytes.data(), static_cast<qint64>(bytes.size()));
    }
    std::string read(int64_t maxLength) override {
        const QByteArray chunk = socket_->read(maxLength);
        return std::string(chunk.constData(), static_cast<size_t>(chunk.size()));
    }
    void abort() override { socket_->abort(); }

  private:
    static void call(const std::function<void()>& f) {
        if (!f) return;
        const std::function<void()> copy = f;
        copy();
    }
    QObject context_;  // every connection hangs off it, so none outlives the stream
    QPointer<QLocalSocket> socket_;
};

class QtLocalServer final : public LocalServer {
  public:
    QtLocalServer() {
        QObject::connect(&server_, &QLocalServer::newConnection, &server_, [this] {
            if (onNewConnection) {
                const std::function<void()> copy = onNewConnection;
                copy();
            }
        });
    }
    void setMaxPending(int connections) override { server_.setMaxPendingConnections(connections); }
    bool listen(const std::string& path) override {
        QLocalServer::removeServer(QString::fromStdString(path));
        return server_.listen(QString::fromStdString(path));
    }
    std::string errorText() const override { return server_.errorString().toStdString(); }
    void close() override { server_.close(); }
    std::unique_ptr<LocalStream> nextPending() override {
        QLocalSocket* socket = server_.nextPendingConnection();
        if (!socket) return nullptr;
        // The stream owns the socket from here; the server no longer deletes it with itself.
        socket->setParent(nullptr);
        return std::make_unique<QtLocalStream>(socket);
    }

  private:
    QLocalServer server_;
};

class QtNetModule final : public NetModule {
  public:
    std::unique_ptr<NetSocket::Impl> socket(NetSocket& owner) override {
        return std::make_unique<QtSocket>(owner);
    }
    std::unique_ptr<LocalStream> localStream() override {
        return std::make_unique<QtLocalStream>(new QLocalSocket);
    }
    std::unique_ptr<LocalServer> localServer() override { return std::make_unique<QtLocalServer>(); }
    bool isHostAddress(const std::string& text) override { return isAddress(text); }
    bool sameHostAddress(const std::string& a, const std::string& b) override {
        const QHostAddress qa(Latin1Text(a)), qb(Latin1Text(b));
        if (qa.isNull() || qb.isNull()) return false;
        return qa.isEqual(qb, QHostAddress::ConvertV4MappedToIPv4);
    }
};

}  // namespace

}  // namespace tgx::platform

// The module's one export: everything else in it is hidden (CMake builds it with hidden visibility).
extern "C" __attribute__((visibility("default"))) tgx::platform::NetModule* tgx_net_module() {
    static tgx::platform::QtNetModule module;
    return &module;
}
