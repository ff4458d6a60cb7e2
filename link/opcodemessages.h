// The frames of the opcode-message senders. A destination address below 0 selects the plain
// sync/escape frame, 0 or more the RS485 frame to that station.
#pragma once

#include <cstdint>
#include <string>

#include "link/syncframe.h"
#include "util/bytes.h"

namespace tgx {

// The plain form carries a 0 after the opcode; the RS485 form carries the opcode alone.
std::string OpcodeOnlyMessage(int16_t opCode, int32_t dstAddr, const SyncEscSettings& settings);
std::string OpcodeAndByteMessage(int16_t opCode, int16_t value, int32_t dstAddr,
                                 const SyncEscSettings& settings);
// The low 16 bits of `value`, high byte first.
std::string OpcodeAndIntegerMessage(int16_t opCode, int32_t value, int32_t dstAddr,
                                    const SyncEscSettings& settings);
// An unsigned 32-bit value held in a double, high byte first.
std::string OpcodeAndLongMessage(int16_t opCode, double value, int32_t dstAddr,
                                 const SyncEscSettings& settings);
std::string OpcodeAndDataMessage(int16_t opCode, ConstByteSpan data, int32_t dstAddr,
                                 const SyncEscSettings& settings);

}  // namespace tgx
