// The datagram channels of a port object: one shared base that binds a socket control, opens and
// closes it, sends whole datagrams, hands what arrives to its windows and listens again after an
// error; the UDP part (the port can run over it) and the ICMP part (whole ICMP messages out,
// whole packets with their IPv4 header in) add only what differs.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "link/callbacks.h"
#include "link/transport.h"
#include "platform/socket.h"

namespace tgx {

class classComm;

class DatagramTransport : public PortTransport {
  public:
    DatagramTransport(const DatagramTransport&) = delete;
    DatagramTransport& operator=(const DatagramTransport&) = delete;
    ~DatagramTransport() override;

    // Binds the control (not owned; null unbinds) and sets its protocol.
    void bind(platform::Socket* ctrl);
    platform::Socket* ctrl() const { return ctrl_; }

    void close();
    bool opened() const { return opened_; }

    // What the bound control reports; empty or 0 without one.
    std::string localName() const;
    std::string localAddr() const;
    int32_t localPort() const;
    std::string peerName() const;
    std::string peerAddr() const;
    int32_t peerPort() const;
    std::string hostName() const;
    std::string hostAddr() const;
    int32_t remotePort() const;

    // The working target, handed to the control at once.
    void setLocalPort(int32_t port);
    void setHostName(const std::string& host);
    void setHostAddr(const std::string& host);
    void setRemotePort(int32_t port);
    void setupConnection();  // the working target again

    const std::string& workingHost() const { return workingHost_; }
    int32_t workingRemotePort() const { return workingRemotePort_; }
    int32_t workingLocalPort() const { return workingLocalPort_; }

    // A datagram of `text` (a length of 0: all of it); a negative length or one longer than the
    // control takes sends nothing. One the control refuses counts among the port's send failures.
    void send(std::string_view text, int32_t len);

    bool registerWindow(CommCallbacks* frm, bool closeFirst, bool makeConnection);
    bool deregisterWindow(CommCallbacks* frm, bool closeIfNoneLeft);

    // The control's events.
    void readEvent();
    void errorEvent(int errCode, std::string errStr);

    // PortTransport, for the channel the port can run over.
    bool isOpen() const override { return opened_; }
    int32_t transmit(std::string& bytes) override;

  protected:
    // `list` is the port's list of this channel's windows; `opened` the flag that says it is open.
    DatagramTransport(classComm& port, int list, int32_t socketKind, int protocol, int socketType,
                      bool& opened);

    // Shows the connect-wait dialog and opens the control; on failure closes it and shows the
    // failure box. False when the port object went away meanwhile.
    bool openControl();
    // Opens with the configured target, as a window registering for the channel asks.
    virtual void openConfigured() = 0;
    // Whether a send may go out now, after handing the control the working target if needed.
    virtual bool readyToSend() = 0;
    virtual void deliver(CommCallbacks& w, std::string& data, const std::string& peer, int peerPort) = 0;
    virtual void deliverError(CommCallbacks& w, int& errCode, std::string& errStr) = 0;
    virtual void openFailed() {}
    virtual void openSucceeded() {}
    // A datagram the control refused, with its reason; the port has counted it among its send
    // failures.
    virtual void sendRefused(const std::string& /*why*/) {}
    // The box of a datagram that did not go, with its reason.
    void tellSendRefused(const std::string& why);

    classComm& port_;
    platform::Socket* ctrl_ = nullptr;
    bool& opened_;
    std::string workingHost_;
    int32_t workingRemotePort_ = 0;
    int32_t workingLocalPort_ = 0;

  private:
    int list_;
    int32_t socketKind_;
    int protocol_;
    int socketType_;
};

// The UDP channel. The port object runs over it while its working UDP flag is on; what arrives goes
// to the UDP data windows only.
class UdpTransport : public DatagramTransport {
  public:
    explicit UdpTransport(classComm& port);

    bool open(const std::string& host, int32_t remotePort, int32_t localPort);

    bool openForPort() override;
    void closeForPort() override;

  protected:
    void openConfigured() override;
    // A send on the closed channel counts among the send failures and is refused.
    bool readyToSend() override;
    void sendRefused(const std::string& why) override;
    void deliver(CommCallbacks& w, std::string& data, const std::string& peer, int peerPort) override;
    void deliverError(CommCallbacks& w, int& errCode, std::string& errStr) override;

  private:
    bool openFlag_ = false;
};

// The ICMP channel, for windows only. Its open flags are the port object's public icmpIsOpen and
// icmpWasOpen.
class IcmpTransport : public DatagramTransport {
  public:
    IcmpTransport(classComm& port, bool& isOpen, bool& wasOpen);

    // Opens unless open; `useWorking` false takes the configured target first.
    bool open(bool useWorking);

    bool openForPort() override { return open(true); }
    void closeForPort() override { close(); }

  protected:
    void openConfigured() override;
    // The window that sends here counts each request that went out: one that cannot go out (the
    // channel is not open, or the control refused it) counts among the send failures and is told,
    // with the reason, for each send. A send never opens the channel.
    bool readyToSend() override;
    void sendRefused(const std::string& why) override;
    void deliver(CommCallbacks& w, std::string& data, const std::string& peer, int peerPort) override;
    void deliverError(CommCallbacks& w, int& errCode, std::string& errStr) override;
    void openFailed() override { wasOpen_ = false; }
    void openSucceeded() override { wasOpen_ = true; }

  private:
    bool& wasOpen_;
};

}  // namespace tgx
