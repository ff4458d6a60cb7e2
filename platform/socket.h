// The socket control each port object talks IP through: one object per channel (TCP stream, UDP
// datagram, ICMP raw), set up by its kind properties, with host and port properties, connect,
// listen, datagram open, read, write and close, and events for what arrives. Everything is
// asynchronous: a call starts the work and the events report it later from the event loop.
// `NetSocket` drives real sockets; `FakeSocket` lets tests play the peer.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tgx::platform {

// The error codes the channels tell apart; the connect wait ends on the first two.
inline constexpr int kSocketErrorConnectFailed = 24053;  // refused, unreachable, aborted
inline constexpr int kSocketErrorTimedOut = 24060;
inline constexpr int kSocketErrorReset = 24054;  // the peer dropped an established connection
inline constexpr int kSocketErrorAccess = 24013;
inline constexpr int kSocketErrorAddressInUse = 24048;
inline constexpr int kSocketErrorHostNotFound = 24001;
inline constexpr int kSocketErrorOther = 24000;

// The kind properties, by their control values.
inline constexpr int kAddressFamilyInet = 2;
inline constexpr int kProtocolDefault = 0;
inline constexpr int kProtocolIcmp = 1;
inline constexpr int kSocketTypeStream = 1;
inline constexpr int kSocketTypeDatagram = 2;
inline constexpr int kSocketTypeRaw = 3;

// The control holds ports as signed 16-bit values: 32768..65535 become negative.
int16_t ToControlPort(int32_t port);

// The internet checksum (RFC 1071) of the bytes, as IP and ICMP headers carry it: the complement of
// their one's complement sum as 16-bit words, high byte first, an odd last byte padded with 0.
uint16_t InternetChecksum(const uint8_t* bytes, size_t count);
int32_t FromControlPort(int16_t value);

// Whether two textual addresses name the same host address ("127.0.0.1" and "::ffff:127.0.0.1"
// do); false when either is not an address.
bool SameHostAddress(const std::string& a, const std::string& b);
bool IsHostAddress(const std::string& text);

// What an ICMP open that got neither a raw nor a ping socket says for the system's error number, and,
// where the system refused the right, a line with how to grant it to `program`.
std::string IcmpOpenError(int error, const std::string& program);

class Socket {
  public:
    virtual ~Socket() = default;

    void setAddressFamily(int family) { addressFamily_ = family; }
    void setProtocol(int protocol) { protocol_ = protocol; }
    void setSocketType(int type) { socketType_ = type; }
    int addressFamily() const { return addressFamily_; }
    int protocol() const { return protocol_; }
    int socketType() const { return socketType_; }
    // Kept for the callers that set it around a connect; nothing here ever blocks.
    void setBlocking(bool on) { blocking_ = on; }
    bool blocking() const { return blocking_; }

    // The target. Setting a host name that is not an address starts its look-up; hostAddress()
    // then reads the address once found.
    virtual void setHostName(const std::string& host);
    virtual void setHostAddress(const std::string& address);
    const std::string& hostName() const { return hostName_; }
    const std::string& hostAddress() const { return hostAddress_; }
    virtual void setRemotePort(int16_t port) { remotePort_ = port; }
    virtual void setLocalPort(int16_t port) { localPort_ = port; }
    int16_t remotePort() const { return remotePort_; }
    int16_t localPort() const { return localPort_; }

    // The port the socket is bound to now: the system's choice once a connect or bind asked for
    // none (local port 0), else the port set.
    virtual int16_t portInUse() const { return localPort_; }
    virtual bool isConnected() const = 0;
    virtual std::string localName() const = 0;
    virtual std::string localAddress() const = 0;
    virtual std::string peerName() const = 0;
    virtual std::string peerAddress() const = 0;
    virtual int16_t peerPort() const = 0;

    // An incoming connection (reported by onAccept) is taken on this socket, which stops listening
    // and reports onConnect; a refused one is closed at once.
    virtual void accept(int id) = 0;
    virtual void refuse(int id) = 0;

    // 0 when started (connect) or done (listen, datagram open); else an error code, with the
    // reason in lastError().
    virtual int connect() = 0;
    virtual int listen() = 0;
    virtual int openDatagram() = 0;

    // Up to maxLength received bytes; for datagrams one whole datagram (peer* then name its sender).
    virtual std::string read(int maxLength) = 0;
    // How many bytes were taken (a datagram is taken whole or not at all); -1 on failure.
    [[nodiscard]] virtual int write(std::string_view bytes) = 0;

    // The close: the two clean-up calls, then the disconnect. Afterwards the socket is idle.
    virtual void abort() = 0;
    virtual void release() = 0;
    virtual void disconnect() = 0;

    const std::string& lastError() const { return lastError_; }

    std::function<void(int id, const std::string& peerAddress)> onAccept;
    std::function<void()> onConnect;
    std::function<void()> onClose;  // the peer closed the connection
    std::function<void(int code, const std::string& text)> onError;
    std::function<void()> onRead;
    std::function<void()> onWrite;

  protected:
    int addressFamily_ = kAddressFamilyInet, protocol_ = kProtocolDefault, socketType_ = kSocketTypeStream;
    bool blocking_ = false;
    std::string hostName_, hostAddress_;
    int16_t remotePort_ = 0, localPort_ = 0;
    std::string lastError_;
};

// Real sockets: TCP and UDP over Qt Network (loaded with the network module by the first socket),
// ICMP over a raw socket where the process may open one and an unprivileged ping socket otherwise.
// Either way an ICMP read returns a 20-byte IPv4 header followed by the ICMP message.
class NetSocket : public Socket {
  public:
    // Received bytes of a TCP connection the owner has not read yet; beyond this the socket stops
    // reading until the owner reads.
    static constexpr int64_t kReceiveLimit = int64_t{1} << 20;

    NetSocket();
    ~NetSocket() override;
    NetSocket(const NetSocket&) = delete;
    NetSocket& operator=(const NetSocket&) = delete;

    void setHostName(const std::string& host) override;
    int16_t portInUse() const override;
    bool isConnected() const override;
    std::string localName() const override;
    std::string localAddress() const override;
    std::string peerName() const override;
    std::string peerAddress() const override;
    int16_t peerPort() const override;
    void accept(int id) override;
    void refuse(int id) override;
    int connect() override;
    int listen() override;
    int openDatagram() override;
    std::string read(int maxLength) override;
    // Received bytes of a TCP connection the owner has not read yet.
    int64_t inputCount() const;
    [[nodiscard]] int write(std::string_view bytes) override;
    void abort() override;
    void release() override;
    void disconnect() override;

    // Whether the ICMP channel got a raw socket (false: a ping socket, or not open).
    bool icmpIsRaw() const;

    // What drives the socket: the network module's, or, where it cannot be loaded, one whose every
    // open fails with the reason (platform/netmodule.h).
    struct Impl;

  private:
    Impl& real();
    std::unique_ptr<Impl> d;
};

// The test double. Calls are recorded in order; the test plays the peer with the play* members,
// which raise the events at once. A connect can be answered on its own, a moment later, as the
// connect-wait dialog needs.
class FakeSocket : public Socket {
  public:
    FakeSocket();
    ~FakeSocket() override;

    void setHostName(const std::string& host) override;
    void setHostAddress(const std::string& address) override;
    void setRemotePort(int16_t port) override;
    void setLocalPort(int16_t port) override;
    bool isConnected() const override { return connected; }
    std::string localName() const override { return "localhost"; }
    std::string localAddress() const override { return "127.0.0.1"; }
    std::string peerName() const override { return peerAddr; }
    std::string peerAddress() const override { return peerAddr; }
    int16_t peerPort() const override { return peerPortValue; }
    void accept(int id) override;
    void refuse(int id) override;
    int connect() override;
    int listen() override;
    int openDatagram() override;
    std::string read(int maxLength) override;
    [[nodiscard]] int write(std::string_view bytes) override;
    void abort() override;
    void release() override;
    void disconnect() override;

    // What the peer does.
    enum class ConnectAnswer { None, Connect, Error };
    ConnectAnswer connectAnswer = ConnectAnswer::None;  // posted to the event loop after connect()
    int connectAnswerCode = kSocketErrorConnectFailed;
    void playConnect();
    void playClose();
    void playError(int code, const std::string& text);
    void playData(const std::string& bytes, const std::string& fromAddress = "127.0.0.1",
                  int16_t fromPort = 0);
    void playIncoming(int id, const std::string& fromAddress);
    void playWritable();

    int connectResult = 0, listenResult = 0, openResult = 0;
    int writeChunk = -1;     // most bytes one write takes; -1 all
    int writeCapacity = -1;  // bytes taken in total before writes take none; -1 no limit
    bool failWrites = false;

    bool connected = false;
    std::string peerAddr = "127.0.0.1";
    int16_t peerPortValue = 0;
    std::vector<std::string> calls;   // "connect", "listen", "open", "abort", "release", "disconnect",
                                      // "accept 3", "refuse 3", "host x", "addr x", "remote 23", "local 23"
    std::vector<std::string> writes;  // what each write took
    std::vector<std::string> pendingReads;

  private:
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace tgx::platform
