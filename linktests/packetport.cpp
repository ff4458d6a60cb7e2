/*
 * Lets the packet test send through a port object that may end before it does: with the port gone
 * the getters return fixed values (8, -1 or 0) and both sends return false.
 */
#include "linktests/packetport.h"

#include "link/opcodemessages.h"
#include "link/syncframe.h"

namespace tgx {

namespace {

SyncEscSettings settingsOf(const classComm& port) {
    return SyncEscSettings{port.dataBits, port.syncChar, port.escChar, port.GetExtendedLengthMode()};
}

}  // namespace

int ClassCommPacketPort::dataBits() const {
    return port_ ? port_->dataBits : 8;
}

int ClassCommPacketPort::compensatedSyncChar() const {
    return port_ ? GetCompensatedSyncChar(settingsOf(*port_)) : -1;
}

int ClassCommPacketPort::compensatedEscChar() const {
    return port_ ? GetCompensatedEscChar(settingsOf(*port_)) : -1;
}

double ClassCommPacketPort::bytesPerSecond() const {
    return port_ ? port_->GetBytesPerSecond() : 0;
}

bool ClassCommPacketPort::sendMessage(int16_t opcode, ConstByteSpan data, PortTxMode txMode) {
    if (!port_) return false;
    return sendText(OpcodeAndDataMessage(opcode, data, -1, settingsOf(*port_)), txMode);
}

bool ClassCommPacketPort::sendText(const std::string& text, PortTxMode txMode) {
    if (!port_) return false;
    QPointer<classComm> port = port_;
    const int32_t before = port->GetSendFailures();
    {
        const classComm::ActingFor acting(*port, window_);
        port->SendString(text, txMode);
    }
    // The local QPointer is null if the port ended during SendString, which gives false. Otherwise
    // the port's failure count decides: 3 before and 4 after means the send failed.
    return port && port->GetSendFailures() == before;
}

}  // namespace tgx
