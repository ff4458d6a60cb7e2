// The RS485 form of the sync/escape frame: after the opcode come a destination and a source
// station address of 16 bits each. This program's own station address is 65534.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "link/messagestores.h"
#include "link/syncframe.h"
#include "util/bytes.h"

namespace tgx {

inline constexpr int32_t kOwnStationAddress = 65534;
inline constexpr int32_t kBroadcastStationAddress = 65535;

// The frame from this station to `dstAddr`, as bytes on the wire. Data beyond what the length
// field can announce is cut.
std::string MessSyncEscRS485(int16_t opCode, int32_t dstAddr, ConstByteSpan data,
                             const SyncEscSettings& settings);

// Turns received text back into DecodedMessageRS485 records. It stores the addresses without
// judging them; the port decides which messages are for this station.
class SyncEscRS485Decoder {
  public:
    SyncEscRS485Decoder(MessageStore<DecodedMessageRS485>& store, int slotBase) : ring_(store, slotBase) {}

    DecodeResult feed(std::string_view chunk, const SyncEscSettings& settings);
    // Drops the frame in progress; the ring goes on where it was.
    void restart() {
        frame_ = {};
        address_ = 0;
    }

    const MessageRing<DecodedMessageRS485>& ring() const { return ring_; }

  private:
    MessageRing<DecodedMessageRS485> ring_;
    detail::SyncEscFrame frame_;
    int32_t address_ = 0;
};

}  // namespace tgx
