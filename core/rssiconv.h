// RSSI levels between the raw scale the modem and the records use (dBm + 130) and the positive
// dBm magnitude that files and screens show (130 - raw).
#pragma once

#include <cstdint>

namespace tgx {

// 130 - raw; 0 when that does not fit 16 bits.
int16_t RssiFromRaw(int16_t raw);

// A magnitude v >= 0 gives 130 - v, a level in dBm v < 0 gives v + 130 (so 110 and -110 both give
// 20); 0 when the result does not fit 16 bits.
int16_t RssiToRaw(int16_t value);

}  // namespace tgx
