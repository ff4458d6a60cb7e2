// The bit tables the synthesizer bit packing reads: filled once at start-up.
#pragma once

#include <array>
#include <cstdint>

namespace tgx {

extern std::array<int32_t, 16> bitMaskTable;  // 1, 2, 4 … 32768
extern std::array<int16_t, 8> bitValueTable;  // 128, 64 … 1, most significant first

void FillBitTables();

}  // namespace tgx
