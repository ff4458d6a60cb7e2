#include "platform/socket.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QHostAddress>
#include <QHostInfo>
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

namespace tgx::platform {

int16_t ToControlPort(int32_t port) {
    const int32_t p = port & 0xFFFF;
    return static_cast<int16_t>(p >= 32768 ? p - 65536 : p);
}

int32_t FromControlPort(int16_t value) {
    return value < 0 ? value + 65536 : value;
}

namespace {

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

}  // namespace

bool IsHostAddress(const std::string& text) {
    return !text.empty() && !QHostAddress(Latin1Text(text)).isNull();
}

bool SameHostAddress(const std::string& a, const std::string& b) {
    const QHostAddress qa(Latin1Text(a)), qb(Latin1Text(b));
    if (qa.isNull() || qb.isNull()) return false;
    return qa.isEqual(qb, QHostAddress::ConvertV4MappedToIPv4);
}

std::string IcmpOpenError(int error, const std::string& program) {
    std::string text = std::string("Neither a raw nor a ping socket is allowed: ") + std::strerror(error);
    // The kernel lets a user's group open ping sockets only inside its range, and raw sockets only to
    // a program given the right.
    if (error == EACCES || error == EPERM)
        text +=
            "\r\nAllow ping sockets, sudo sysctl -w net.ipv4.ping_group_range=\"0 2147483647\", or give "
            "the program raw sockets, sudo setcap cap_net_raw=+ep " +
            (program.empty() ? std::string("talvoragx") : program) + ".";
    return text;
}

void Socket::setHostName(const std::string& host) {
    hostName_ = host;
    if (IsHostAddress(host)) hostAddress_ = host;
}

void Socket::setHostAddress(const std::string& address) {
    hostAddress_ = address;
    hostName_ = address;
}

uint16_t InternetChecksum(const uint8_t* p, size_t n) {
    uint32_t sum = 0;
    for (size_t i = 0; i + 1 < n; i += 2) sum += static_cast<uint32_t>(p[i] << 8 | p[i + 1]);
    if (n % 2) sum += static_cast<uint32_t>(p[n - 1] << 8);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    return static_cast<uint16_t>(~sum);
}

// ---- real sockets ---------------------------------------------------------------------------

namespace {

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

}  // namespace

struct NetSocket::Impl {
    NetSocket* owner;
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

    explicit Impl(NetSocket* o) : owner(o) {}

    void post(std::function<void()> f) { QTimer::singleShot(0, &context, std::move(f)); }

    void raiseError(int code, const std::string& text) {
        owner->lastError_ = text;
        auto deliver = [this, code, text] {
            if (owner->onError) owner->onError(code, text);
        };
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
            if (before <= 0 || !owner->onRead) return;
            owner->onRead();
            if (!current() || available() >= before) return;  // gone, or the handler did not read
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
            if (owner->onConnect) owner->onConnect();
        });
        QObject::connect(s, &QTcpSocket::disconnected, &context, [this, s] {
            if (tcp != s) return;
            if (owner->onClose) owner->onClose();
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
            if (tcp == s && s->bytesToWrite() == 0 && owner->onWrite) owner->onWrite();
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
        const std::string& host = IsHostAddress(owner->hostName_) ? owner->hostName_ : owner->hostAddress_;
        out = QHostAddress(Latin1Text(host));
        if (out.isNull()) {
            owner->lastError_ = "Host name not resolved: " + owner->hostName_;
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
            owner->lastError_ = IcmpOpenError(errno, QCoreApplication::applicationFilePath().toStdString());
            return kSocketErrorAccess;
        }
        if (!icmpRaw && owner->localPort_ != 0) {
            sockaddr_in local{};
            local.sin_family = AF_INET;
            local.sin_port = htons(static_cast<uint16_t>(FromControlPort(owner->localPort_)));
            if (::bind(icmpFd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
                owner->lastError_ = std::strerror(errno);
                dropIcmp();
                return kSocketErrorAddressInUse;
            }
        }
        icmpNotifier = std::make_unique<QSocketNotifier>(icmpFd, QSocketNotifier::Read);
        QObject::connect(icmpNotifier.get(), &QSocketNotifier::activated, &context, [this] {
            if (owner->onRead) owner->onRead();
        });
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
            owner->lastError_ = "Socket not open";
            return -1;
        }
        QHostAddress target;
        if (!targetAddress(target)) return -1;
        bool isV4 = false;
        const quint32 v4 = target.toIPv4Address(&isV4);
        if (!isV4) {
            owner->lastError_ = "ICMP needs an IPv4 address";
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
            owner->lastError_ = std::strerror(errno);
            return -1;
        }
        return static_cast<int>(n);
    }
};

NetSocket::NetSocket() : d(std::make_unique<Impl>(this)) {}

NetSocket::~NetSocket() {
    onAccept = nullptr;
    onConnect = onClose = onRead = onWrite = nullptr;
    onError = nullptr;
    disconnect();
}

void NetSocket::setHostName(const std::string& host) {
    Socket::setHostName(host);
    if (d->lookupId >= 0) QHostInfo::abortHostLookup(d->lookupId);
    d->lookupId = -1;
    if (host.empty() || IsHostAddress(host)) return;
    hostAddress_.clear();
    d->lookupId = QHostInfo::lookupHost(Latin1Text(host), &d->context, [this, host](const QHostInfo& info) {
        d->lookupId = -1;
        if (hostName_ != host) return;
        for (const auto& a : info.addresses())
            if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                hostAddress_ = addressText(a);
                return;
            }
        if (!info.addresses().isEmpty()) hostAddress_ = addressText(info.addresses().front());
    });
}

bool NetSocket::isConnected() const {
    return d->tcp && d->tcp->state() == QAbstractSocket::ConnectedState;
}

int16_t NetSocket::portInUse() const {
    if (d->tcp && d->tcp->state() != QAbstractSocket::UnconnectedState && d->tcp->localPort() != 0)
        return ToControlPort(d->tcp->localPort());
    if (d->server) return ToControlPort(d->server->serverPort());
    if (d->udp) return ToControlPort(d->udp->localPort());
    return localPort_;
}

std::string NetSocket::localName() const {
    return Latin1Bytes(QHostInfo::localHostName());
}

std::string NetSocket::localAddress() const {
    if (d->tcp) return addressText(d->tcp->localAddress());
    if (d->server) return addressText(d->server->serverAddress());
    if (d->udp) return addressText(d->udp->localAddress());
    // A ping socket is bound to no one address: it sends from the route's source towards its host.
    if (d->icmpFd >= 0) return SourceAddressTowards(hostAddress_);
    return {};
}

std::string NetSocket::peerName() const {
    if (d->tcp && !d->tcp->peerName().isEmpty()) return Latin1Bytes(d->tcp->peerName());
    return peerAddress();
}

std::string NetSocket::peerAddress() const {
    if (d->tcp) return addressText(d->tcp->peerAddress());
    return d->lastPeerAddress;
}

int16_t NetSocket::peerPort() const {
    if (d->tcp) return ToControlPort(d->tcp->peerPort());
    return d->lastPeerPort;
}

void NetSocket::accept(int id) {
    auto it = d->pending.find(id);
    if (it == d->pending.end() || !it->second) return;
    QTcpSocket* s = it->second;
    d->pending.erase(it);
    s->setParent(nullptr);
    d->dropServer();
    d->dropPending();
    d->dropTcp();
    d->tcp = s;
    d->wireTcp(s);
    d->post([this, s] {
        if (d->tcp != s) return;
        if (onConnect) onConnect();
        if (d->tcp == s && s->bytesAvailable() > 0)
            d->drainReads([s] { return s->bytesAvailable(); }, [this, s] { return d->tcp == s; });
    });
}

void NetSocket::refuse(int id) {
    auto it = d->pending.find(id);
    if (it == d->pending.end()) return;
    if (it->second) {
        it->second->abort();
        it->second->deleteLater();
    }
    d->pending.erase(it);
}

int NetSocket::connect() {
    ++d->inCall;
    d->dropServer();
    d->dropPending();
    d->dropTcp();
    auto* s = new QTcpSocket;
    d->tcp = s;
    d->wireTcp(s);
    int result = 0;
    if (localPort_ != 0 && !s->bind(QHostAddress::Any, static_cast<quint16>(FromControlPort(localPort_)))) {
        lastError_ = bindFailure(FromControlPort(localPort_), s->errorString(), s->error());
        result = mapError(s->error(), false);
        d->dropTcp();
    } else if (hostName_.empty()) {
        lastError_ = "No host to connect to";
        result = kSocketErrorHostNotFound;
        d->dropTcp();
    } else {
        d->connecting = true;
        d->connectTarget = hostName_ + ":" + std::to_string(FromControlPort(remotePort_));
        s->connectToHost(Latin1Text(hostName_), static_cast<quint16>(FromControlPort(remotePort_)));
    }
    --d->inCall;
    return result;
}

int NetSocket::listen() {
    d->dropServer();
    d->dropPending();
    d->dropTcp();
    auto* server = new QTcpServer;
    const int32_t port = FromControlPort(localPort_);
    if (!server->listen(QHostAddress::Any, static_cast<quint16>(port))) {
        lastError_ = bindFailure(port, server->errorString(), server->serverError());
        const int code = mapError(server->serverError(), false);
        delete server;
        return code;
    }
    d->server = server;
    QObject::connect(server, &QTcpServer::newConnection, &d->context, [this, server] {
        while (d->server == server && server->hasPendingConnections()) {
            QTcpSocket* s = server->nextPendingConnection();
            if (!s) break;
            const int id = d->nextId++;
            d->pending[id] = s;
            const std::string peer = addressText(s->peerAddress());
            if (onAccept)
                onAccept(id, peer);
            else
                refuse(id);
            // Left undecided, the connection is not kept waiting.
            if (d->pending.count(id)) refuse(id);
        }
    });
    return 0;
}

int NetSocket::openDatagram() {
    if (socketType_ == kSocketTypeRaw) return d->openIcmp();
    d->dropUdp();
    auto* s = new QUdpSocket;
    const int32_t port = FromControlPort(localPort_);
    if (!s->bind(QHostAddress::Any, static_cast<quint16>(port))) {
        lastError_ = bindFailure(port, s->errorString(), s->error());
        const int code = mapError(s->error(), false);
        delete s;
        return code;
    }
    d->udp = s;
    QObject::connect(s, &QUdpSocket::readyRead, &d->context, [this, s] {
        if (d->udp != s) return;
        d->drainReads([s] { return s->hasPendingDatagrams() ? s->pendingDatagramSize() + 1 : 0; },
                      [this, s] { return d->udp == s; });
    });
    QObject::connect(s, &QUdpSocket::errorOccurred, &d->context, [this, s](QAbstractSocket::SocketError e) {
        if (d->udp == s && !d->writingDatagram)
            d->raiseError(mapError(e, false), Latin1Bytes(s->errorString()));
    });
    return 0;
}

std::string NetSocket::read(int maxLength) {
    if (socketType_ == kSocketTypeRaw) return d->readIcmp(maxLength);
    if (maxLength <= 0) return {};
    if (d->udp) {
        if (!d->udp->hasPendingDatagrams()) return {};
        const QNetworkDatagram dg = d->udp->receiveDatagram(maxLength);
        d->lastPeerAddress = addressText(dg.senderAddress());
        d->lastPeerPort = ToControlPort(dg.senderPort());
        const QByteArray data = dg.data();
        return std::string(data.constData(), static_cast<size_t>(data.size()));
    }
    if (d->tcp) {
        const QByteArray data = d->tcp->read(maxLength);
        return std::string(data.constData(), static_cast<size_t>(data.size()));
    }
    return {};
}

int64_t NetSocket::inputCount() const {
    return d->tcp ? d->tcp->bytesAvailable() : 0;
}

int NetSocket::write(std::string_view bytes) {
    if (socketType_ == kSocketTypeRaw) return d->writeIcmp(bytes);
    if (socketType_ == kSocketTypeDatagram) {
        if (!d->udp) {
            lastError_ = "Socket not open";
            return -1;
        }
        QHostAddress target;
        if (!d->targetAddress(target)) return -1;
        // A datagram the system refuses is this write's failure, told by its result alone: the
        // socket's error signal, which Qt raises inside writeDatagram, would have the owner handle
        // it as a broken channel (and reopen the socket) while the write is still under way.
        QUdpSocket* s = d->udp;
        d->writingDatagram = true;
        const qint64 n = s->writeDatagram(bytes.data(), static_cast<qint64>(bytes.size()), target,
                                          static_cast<quint16>(FromControlPort(remotePort_)));
        d->writingDatagram = false;
        if (n < 0) lastError_ = Latin1Bytes(s->errorString());
        return static_cast<int>(n);
    }
    if (!isConnected()) {
        lastError_ = "Not connected";
        return -1;
    }
    const qint64 n = d->tcp->write(bytes.data(), static_cast<qint64>(bytes.size()));
    if (n < 0) lastError_ = Latin1Bytes(d->tcp->errorString());
    return static_cast<int>(n);
}

void NetSocket::abort() {
    if (d->tcp && d->connecting) d->dropTcp();
}

void NetSocket::release() {
    d->dropPending();
}

void NetSocket::disconnect() {
    d->dropTcp();
    d->dropServer();
    d->dropPending();
    d->dropUdp();
    d->dropIcmp();
}

bool NetSocket::icmpIsRaw() const {
    return d->icmpFd >= 0 && d->icmpRaw;
}

// ---- the fake -------------------------------------------------------------------------------

FakeSocket::FakeSocket() = default;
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
    QTimer::singleShot(0, [this, alive = alive_] {
        if (*alive && onConnect) onConnect();
    });
}

void FakeSocket::refuse(int id) {
    calls.push_back("refuse " + std::to_string(id));
}

int FakeSocket::connect() {
    calls.push_back("connect");
    if (connectResult != 0) {
        lastError_ = "connect refused by the fake";
        return connectResult;
    }
    if (connectAnswer != ConnectAnswer::None) {
        QTimer::singleShot(0, [this, alive = alive_] {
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
void FakeSocket::disconnect() {
    calls.push_back("disconnect");
    connected = false;
}

void FakeSocket::playConnect() {
    connected = true;
    if (onConnect) onConnect();
}
void FakeSocket::playClose() {
    if (onClose) onClose();
}
void FakeSocket::playError(int code, const std::string& text) {
    lastError_ = text;
    if (onError) onError(code, text);
}
void FakeSocket::playData(const std::string& bytes, const std::string& fromAddress, int16_t fromPort) {
    pendingReads.push_back(bytes);
    peerAddr = fromAddress;
    peerPortValue = fromPort;
    if (onRead) onRead();
}
void FakeSocket::playIncoming(int id, const std::string& fromAddress) {
    peerAddr = fromAddress;
    if (onAccept) onAccept(id, fromAddress);
}
void FakeSocket::playWritable() {
    if (onWrite) onWrite();
}

}  // namespace tgx::platform
