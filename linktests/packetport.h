// The packet test's view of a port object.
#pragma once

#include <QPointer>

#include "link/classcomm.h"
#include "linktests/packettest_logic.h"

namespace tgx {

class ClassCommPacketPort : public PacketPort {
  public:
    // What goes out is `window`'s doing, whichever window is in front as its timer fires.
    ClassCommPacketPort(classComm& port, const QObject* window) : port_(&port), window_(window) {}

    int dataBits() const override;
    int compensatedSyncChar() const override;
    int compensatedEscChar() const override;
    double bytesPerSecond() const override;
    bool sendMessage(int16_t opcode, ConstByteSpan data, PortTxMode txMode) override;
    bool sendText(const std::string& text, PortTxMode txMode) override;

  private:
    // The port objects end before the windows at shut-down.
    QPointer<classComm> port_;
    const QObject* window_;
};

}  // namespace tgx
