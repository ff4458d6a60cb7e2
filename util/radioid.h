// Radio IDs as letters (the alpha address) and IPv4 addresses as text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tgx {

// The ID's hex digits without leading zeros, 1..15 as "A".."O" and 0 as "P"; "" for a negative ID.
std::string IdToAlpha(double id);
// Each character's code AND 15 is one hex digit; the first eight count.
uint32_t AlphaToId(std::string_view text);

// Octets in decimal, most significant first, always joined by "." (octet count 1..4, lowest octets).
std::string FormatIpAddress(uint32_t value, int octetCount = 4, bool pad = false);

// Fields separated by "." (or by the user's decimal separator, so that files written under a comma
// locale stay readable) fill the lowest `octetCount` octets (1..4), most significant first: each is
// its leading decimal number AND 255 (none 0), and a missing field leaves its octet 0.
uint32_t ParseIpAddress(std::string_view text, int octetCount = 4);

}  // namespace tgx
