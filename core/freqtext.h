// The frequency text that screens and files show: MHz with six decimals and the user's decimal
// separator.
#pragma once

#include <cstdint>
#include <string>

namespace tgx {

// 406000000 gives "406.000000" (with the user's separator); FormatFreqMHz adds " MHz".
std::string FormatFreqHz(int32_t frequency);
std::string FormatFreqMHz(int32_t frequency);

}  // namespace tgx
