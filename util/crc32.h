// The table-driven CRC-32 of the flash blocks and the calibration and serial-number records.
#pragma once

#include <array>
#include <cstdint>

#include "util/bytes.h"

namespace tgx {

// The lookup table; all zero until the start procedure builds it.
extern std::array<uint32_t, 256> crcTable;

// The start value the table records and the serial-number record share with the modem's firmware.
inline constexpr uint32_t kDefaultRecordCrcStart = 0x5AC3E1F7u;
uint32_t RecordCrcStart();
void SetRecordCrcStart(uint32_t value);

uint32_t XorDouble(double a, double b);
void BuildCrc32Table(uint32_t polynomial);

// CRC of data[startIndex .. startIndex + count - 1] (low eight bits of each element), started at
// `startValue`. The register is inverted at the end unless the start value is all ones, and comes
// back with its four bytes reversed.
uint32_t UpdateCrc32(ConstByteSpan data, int32_t count, uint32_t startValue, int32_t startIndex);

}  // namespace tgx
