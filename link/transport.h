// The channels a port object runs over. `classComm` holds one of each kind and works through the
// one its working flags choose (the serial line, TCP or UDP); the TCP, UDP and ICMP channels also
// serve windows directly. A channel owns its control's internals (the socket or serial control, its
// open state, its working host and ports) and reports back through the port object that owns it.
#pragma once

#include <cstdint>
#include <string>

namespace tgx {

class PortTransport {
  public:
    virtual ~PortTransport() = default;

    // Opens the channel for the port object with its working target and settings. The result is
    // what OpenCommPort returns: the serial line says whether it opened (it told the user why
    // not); the IP channels always say true and leave the outcome to isOpen().
    virtual bool openForPort() = 0;
    virtual void closeForPort() = 0;
    virtual bool isOpen() const = 0;

    // Hands the port's outgoing bytes to the channel and returns how many it took. The serial line
    // takes what fits its output buffer; the caller keeps the rest.
    virtual int32_t transmit(std::string& bytes) = 0;

    // Line signals, transmit modes, line-setting overrides and the baud search act only on the
    // serial line; over any other channel the lines read as on.
    virtual bool isSerialLine() const { return false; }

    // The port's 50 ms tick while it runs over this channel.
    virtual void tick() {}
};

}  // namespace tgx
