// Qt Network, and the dozen libraries it brings with it (Kerberos, the proxy look-up), is loaded the
// first time an IP channel or a local conversation needs it, from `libtgx_net.so` beside the
// program: a technician who only talks to a serial modem never waits for it at start-up. What the
// module does is behind these interfaces; socket.cpp and the conversation service hold the rest.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/socket.h"

namespace tgx::platform {

// The name of the module's file, and the one function it exports.
inline constexpr const char* kNetModuleFile = "libtgx_net.so";
inline constexpr const char* kNetModuleEntry = "tgx_net_module";

// The real socket behind a NetSocket: one per NetSocket, for its whole life.
struct NetSocket::Impl {
    explicit Impl(NetSocket& owner) : owner_(owner) {}
    virtual ~Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;

    // Called once the host text is set: starts the look-up of a name that is not an address.
    virtual void lookUp(const std::string& host) = 0;
    virtual int16_t portInUse() const = 0;
    virtual bool isConnected() const = 0;
    virtual std::string localAddress() const = 0;
    virtual std::string peerName() const = 0;
    virtual std::string peerAddress() const = 0;
    virtual int16_t peerPort() const = 0;
    virtual void accept(int id) = 0;
    virtual void refuse(int id) = 0;
    virtual int connect() = 0;
    virtual int listen() = 0;
    virtual int openDatagram() = 0;
    virtual std::string read(int maxLength) = 0;
    virtual int64_t inputCount() const = 0;
    virtual int write(std::string_view bytes) = 0;
    virtual void abort() = 0;
    virtual void release() = 0;
    virtual void disconnect() = 0;
    virtual bool icmpIsRaw() const = 0;

  protected:
    NetSocket& owner() const { return owner_; }
    std::string& lastError() { return owner_.lastError_; }
    std::string& hostAddress() { return owner_.hostAddress_; }

  private:
    NetSocket& owner_;
};

// One local stream socket of the conversation service, connecting or connected. Callbacks come from
// the event loop, never from inside a call; the stream may be destroyed from inside any of them.
class LocalStream {
  public:
    virtual ~LocalStream() = default;
    virtual void connectTo(const std::string& path) = 0;
    virtual int descriptor() const = 0;
    virtual void setReadLimit(int64_t bytes) = 0;
    virtual int64_t bytesToWrite() const = 0;
    virtual void flush() = 0;
    virtual void write(std::string_view bytes) = 0;
    virtual std::string read(int64_t maxLength) = 0;
    virtual void abort() = 0;

    std::function<void()> onConnected, onReadyRead, onDisconnected, onError;
};

// The listening side of the conversation service.
class LocalServer {
  public:
    virtual ~LocalServer() = default;
    virtual void setMaxPending(int connections) = 0;
    // A file left at `path` by an earlier process with this one's id is removed first.
    virtual bool listen(const std::string& path) = 0;
    virtual std::string errorText() const = 0;
    virtual void close() = 0;
    // The next connection waiting, or null.
    virtual std::unique_ptr<LocalStream> nextPending() = 0;

    std::function<void()> onNewConnection;
};

class NetModule {
  public:
    virtual ~NetModule() = default;
    virtual std::unique_ptr<NetSocket::Impl> socket(NetSocket& owner) = 0;
    virtual std::unique_ptr<LocalStream> localStream() = 0;
    virtual std::unique_ptr<LocalServer> localServer() = 0;
    virtual bool isHostAddress(const std::string& text) = 0;
    virtual bool sameHostAddress(const std::string& a, const std::string& b) = 0;
};

// The module, loaded on the first call; null when it cannot be, with the reason in `error`.
NetModule* LoadNetModule(std::string* error = nullptr);

// Tests: the test programs live in folders of their own, so they name the folder the build put the
// module in (before the first load). The program itself looks beside its own file only.
void SetNetModuleFolderForTests(const std::string& folder);

}  // namespace tgx::platform
