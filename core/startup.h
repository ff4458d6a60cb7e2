// The first thing the program does: fill the shared tables (bit masks, CRC-32) and take the
// user's decimal separator and negative sign, before any window exists.
#pragma once

#include <string>

namespace tgx {

inline constexpr unsigned kCrc32Polynomial = 0xEDB88320u;

void InitStartTables();

// A locale item of the user's locale ("" when there is none); items 14 and 81 are the decimal
// separator and the negative sign.
std::string GetUserLocaleString(int itemType);

}  // namespace tgx
