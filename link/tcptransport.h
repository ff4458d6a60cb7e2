// The TCP channel of a port object: a socket control that connects to a remote host (or listens
// for it), sends a text in as many parts as the socket takes, and hands what arrives to the port
// (while the port runs over TCP or NVX) and to the TCP windows. The port object runs over it
// while its working TCP/IP or NVX flag is on.
#pragma once

#include <cstdint>
#include <string>

#include "link/callbacks.h"
#include "link/transport.h"
#include "platform/socket.h"

namespace tgx {

class classComm;

class TcpTransport : public PortTransport {
  public:
    explicit TcpTransport(classComm& port);
    ~TcpTransport() override;
    TcpTransport(const TcpTransport&) = delete;
    TcpTransport& operator=(const TcpTransport&) = delete;

    // Binds the control (not owned; null unbinds).
    void bind(platform::Socket* ctrl);
    platform::Socket* ctrl() const { return ctrl_; }

    void setupConnection(bool makingConnection);
    bool makeConnection(bool blocking);
    // Listens for the remote host; false when not listening afterwards.
    bool listen(const std::string& host, int32_t remotePort, int32_t localPort, bool showErrors);
    bool connect(const std::string& host, int32_t remotePort, int32_t localPort, bool blocking,
                 bool showErrors);
    void disconnect();
    // Drops the socket altogether; the next open sets it up afresh.
    void resetSocket();
    void forgetConnection() {
        listening_ = false;
        connected_ = false;
    }

    bool connected() const;
    bool wasConnected() const { return wasConnected_; }
    bool listening() const { return listening_; }

    std::string localName() const;
    std::string localAddr() const;
    int32_t localPort() const;
    int32_t remotePort() const;
    int32_t peerPort() const;
    std::string peerName() const;
    std::string peerAddr() const;
    std::string hostName() const;
    std::string hostAddr() const;

    void setHostName(const std::string& host);
    void setHostAddr(const std::string& host);
    void setRemotePort(int32_t port);
    void setLocalPort(int32_t port);
    const std::string& workingHost() const { return workingHost_; }
    int32_t workingRemotePort() const { return workingRemotePort_; }
    int32_t workingLocalPort() const { return workingLocalPort_; }
    // Sets the working target without handing it to the control (the NVX port's command target).
    void setWorkingTarget(const std::string& host, int32_t remotePort) {
        workingHost_ = host;
        workingRemotePort_ = remotePort;
    }

    // Sends all of the text (an empty one becomes a CR, in the caller's variable too; a length of 0
    // means the whole text) and returns how many bytes the socket took.
    int32_t send(std::string& text, int32_t len);

    // The control's events.
    void acceptEvent(int id, const std::string& peerAddress);
    void connectEvent();
    void closeEvent();
    void errorEvent(int errCode, std::string errStr);
    void readEvent();
    void writeEvent();

    // PortTransport.
    bool openForPort() override;
    void closeForPort() override { disconnect(); }
    bool isOpen() const override { return connected(); }
    int32_t transmit(std::string& bytes) override;
    void tick() override;

  private:
    bool sameTarget(const std::string& host, int32_t remotePort, int32_t localPort) const;
    bool peerIsHost(const std::string& peerAddress) const;
    bool portRunsOverTcp() const;
    void completeTransmission();

    classComm& port_;
    platform::Socket* ctrl_ = nullptr;
    bool connected_ = false, listening_ = false, wasConnected_ = false;
    // A connect waits in its dialog: a socket error then belongs to that connect, which tells it
    // once when it gives up, rather than as a box of its own.
    bool waiting_ = false;
    bool errorKept_ = false;
    int keptCode_ = 0;
    std::string keptText_;
    // The target whose refusal the port's own opens and sends have told already: until a
    // connection is made (or the target changes) they try it again silently.
    std::string toldHost_;
    int32_t toldPort_ = -1;
    // A transmission the socket took whose TxComplete the windows are still owed.
    bool txCompletePending_ = false;
    std::string workingHost_ = "127.0.0.1";
    int32_t workingRemotePort_ = 23;
    int32_t workingLocalPort_ = 0;
};

}  // namespace tgx
