// Device registers as (register, value) pairs: the pair list that device dumps, full register
// lists and write plans share, its two operations, and the parser of a ":Device" dump reply.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tgx {

struct ParmPair {
    int16_t parmNumber = 0;
    int16_t parmValue = 0;
    bool operator==(const ParmPair&) const = default;
};

using ParmList = std::vector<ParmPair>;

// The value of the first pair of that register; `defaultValue` when there is none.
int16_t FindParmPair(const ParmList& list, int16_t parmNumber, int16_t defaultValue);
void AddParmPair(ParmList& list, int16_t parmNumber, int16_t parmValue);

// Pending-reply parser of a device dump. Complete once the dump (read from its last header on)
// ends with register 255 and holds at least minLastIndex + 1 pairs; then the list holds it and the
// result is empty. Otherwise `reply` comes back; the list is left untouched when no header or end
// marker has arrived yet.
std::string ParseDeviceDump(ParmList& list, std::string_view reply, int16_t deviceNumber,
                            int16_t minLastIndex);

}  // namespace tgx
