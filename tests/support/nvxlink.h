// The NVX text link of the tests: a port object in NVX mode on a fake TCP socket that connects at
// once, with the simulated modem behind it answering plain lines. The socket records what the
// program writes; pump() hands it on to the modem, whose replies arrive as the socket's data.
#pragma once

#include <cstddef>

#include "link/classcomm.h"
#include "platform/socket.h"
#include "simmodem.h"

namespace tgx::test {

class NvxLink {
  public:
    NvxLink(classComm& port, platform::FakeSocket& socket, SimModem& modem)
        : port_(port), socket_(socket), modem_(modem) {}
    NvxLink(const NvxLink&) = delete;
    NvxLink& operator=(const NvxLink&) = delete;

    // Puts the port on the socket in NVX mode and the modem behind it; whether the port now works
    // in NVX mode. The caller registers its receivers with the port.
    bool open() {
        port_.InitTcpCtrl(&socket_);
        socket_.connectAnswer = platform::FakeSocket::ConnectAnswer::Connect;
        port_.tcpRemoteHost = "127.0.0.1";
        port_.tcpUseNvxPort = true;
        port_.RestoreTcpUseNvxPort();
        open_ = true;
        if (!port_.GetWorkingTcpUseNvxPort()) return false;
        modem_.nvx = true;
        modem_.attach(socket_);
        return true;
    }
    // Takes the port off NVX and off the socket; nothing when the link was never opened.
    void close() {
        if (!open_) return;
        port_.tcpUseNvxPort = false;
        port_.RestoreTcpUseNvxPort();
        port_.InitTcpCtrl(nullptr);
        open_ = false;
    }
    bool isOpen() const { return open_; }

    // Hands the modem what the program wrote since the last call.
    void pump() {
        if (!open_) return;
        while (forwarded_ < socket_.writes.size()) modem_.receiveFromHost(socket_.writes[forwarded_++]);
    }
    // Forgets what the program wrote so far, handed on or not.
    void clearWrites() {
        socket_.writes.clear();
        forwarded_ = 0;
    }

  private:
    classComm& port_;
    platform::FakeSocket& socket_;
    SimModem& modem_;
    bool open_ = false;
    std::size_t forwarded_ = 0;
};

}  // namespace tgx::test
