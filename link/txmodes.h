// The transmit modes of a port object: how a transmission is framed and which handshaking, RTS,
// DTR and carrier rule the serial line keeps while the mode is in use. The settings file stores a
// mode as its enumerator's number ("Mode Value"), as does the port settings dialog's list position.
#pragma once

#include <cstdint>

namespace tgx {

enum class PortTxMode : int32_t {
    // The modes the port settings dialog offers, in its order. The modes of each pair work alike on
    // the line.
    SyncEscNoHandshake = 0,   // "Sync/Esc with No HS"
    BufferedNoHandshake = 1,  // "Buffered with No HS": the default, and of plain text
    SyncEscRtsCts = 2,        // "Sync/Esc with RTS/CTS HS": RTS keyed for each transmission
    BufferedRtsCts = 3,       // "Buffered with RTS/CTS HS"
    SyncEscFlowControl = 4,   // "Sync/Esc with Flow Control HS": hardware flow control on RTS/CTS
    BufferedFlowControl = 5,  // "Buffered with Flow Control HS"
    Nvx = 6,                  // "Vantorell NVX": RTS and DTR on, carrier ignored
    // The modes only windows choose; each ignores the carrier.
    DtrOn = 7,                   // no handshaking, RTS off, DTR on: the terminals' S-record test
    Dmp = 8,                     // no handshaking, RTS on: device-management commands, the forced port
    KeyedDtrOn = 9,              // RTS keyed for each transmission, DTR on
    KeyedRtsOn = 10,             // RTS on when applied, then keyed for each transmission
    FlowControlDtrOn = 11,       // hardware flow control, DTR on
    FlowControlIgnoreDcd = 12,   // hardware flow control
    Last = FlowControlIgnoreDcd  // a number past it applies no handshaking with every line off
};

}  // namespace tgx
