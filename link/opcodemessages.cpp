/*
 * Builds opcode frames by laying each operand out as byte values, one per array element, and
 * handing them to a shared helper that picks the wire format from the destination address. The
 * opcode-only sender settles the RS485 case itself, because its two forms differ in content.
 * Nothing is kept between calls.
 */
#include "link/opcodemessages.h"

#include <array>
#include <vector>

#include "link/rs485frame.h"

namespace tgx {

namespace {

std::string frame(int16_t opCode, ConstByteSpan data, int32_t dstAddr, const SyncEscSettings& settings) {
    if (dstAddr >= 0) return MessSyncEscRS485(opCode, dstAddr, data, settings);
    std::vector<int16_t> payload;
    payload.reserve(data.size() + 1);
    // The plain encoder takes no opcode argument, so the opcode leads the payload: opcode 5 with
    // data 1, 2 goes in as 5, 1, 2.
    payload.push_back(opCode);
    payload.insert(payload.end(), data.begin(), data.end());
    return MessSyncEsc(payload, settings);
}

}  // namespace

std::string OpcodeOnlyMessage(int16_t opCode, int32_t dstAddr, const SyncEscSettings& settings) {
    if (dstAddr >= 0) return MessSyncEscRS485(opCode, dstAddr, {}, settings);
    const std::array<int16_t, 1> zero{0};
    return frame(opCode, zero, dstAddr, settings);
}

std::string OpcodeAndByteMessage(int16_t opCode, int16_t value, int32_t dstAddr,
                                 const SyncEscSettings& settings) {
    const std::array<int16_t, 1> data{value};
    return frame(opCode, data, dstAddr, settings);
}

std::string OpcodeAndIntegerMessage(int16_t opCode, int32_t value, int32_t dstAddr,
                                    const SyncEscSettings& settings) {
    std::array<int16_t, 2> data{};
    // A value of 300 fills the array with 1, 44.
    IntToBytes(data, value, 0);
    return frame(opCode, data, dstAddr, settings);
}

std::string OpcodeAndLongMessage(int16_t opCode, double value, int32_t dstAddr,
                                 const SyncEscSettings& settings) {
    std::array<int16_t, 4> data{};
    // A value of 65536 fills the array with 0, 1, 0, 0.
    DoubleToBytes(data, value, 0);
    return frame(opCode, data, dstAddr, settings);
}

std::string OpcodeAndDataMessage(int16_t opCode, ConstByteSpan data, int32_t dstAddr,
                                 const SyncEscSettings& settings) {
    return frame(opCode, data, dstAddr, settings);
}

}  // namespace tgx
