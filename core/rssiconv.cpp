/*
 * Both conversions are worked out in 32 bits and then narrowed, so raw -32768, which gives 32898,
 * comes back as 0 rather than wrapping.
 */
#include "core/rssiconv.h"

#include <limits>

namespace tgx {

namespace {

int16_t fitOrZero(int32_t value) {
    if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max()) return 0;
    return static_cast<int16_t>(value);
}

}  // namespace

int16_t RssiFromRaw(int16_t raw) {
    return fitOrZero(130 - int32_t{raw});
}

int16_t RssiToRaw(int16_t value) {
    return fitOrZero(value >= 0 ? 130 - int32_t{value} : int32_t{value} + 130);
}

}  // namespace tgx
