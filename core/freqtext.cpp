#include "core/freqtext.h"

#include <cstdio>

#include "util/numtext.h"

namespace tgx {

std::string FormatFreqHz(int32_t frequency) {
    // Whole Hz are exact in six decimals of MHz, so the digits come straight from the integer.
    const int64_t value = frequency;
    const uint64_t magnitude = static_cast<uint64_t>(value < 0 ? -value : value);
    char digits[32];
    std::snprintf(digits, sizeof digits, "%llu", static_cast<unsigned long long>(magnitude / 1000000));
    char decimals[8];
    std::snprintf(decimals, sizeof decimals, "%06llu", static_cast<unsigned long long>(magnitude % 1000000));
    std::string text = value < 0 ? "-" : "";
    text += digits;
    text += decimalSeparator;
    text += decimals;
    return text;
}

std::string FormatFreqMHz(int32_t frequency) {
    return FormatFreqHz(frequency) + " MHz";
}

}  // namespace tgx
