// The alarm and filter file "*.dia": an INI file that keeps the diagnostics tables between runs.
//   [Alarms]    "Low RSSI", "High RSSI", "Low Temperature", "High Temperature", "Low Battery",
//               "High Battery", "Low Forward Power", "High Forward Power": numbers in the user's
//               locale (either separator reads back)
//   [Filters]   "Filter IDs 00", "Filter IDs 01", ...: up to 32 short IDs a line, joined by ","
//   [IP Addrs]  "IP Addr 00", ...: the addresses as unsigned 32-bit decimals, the n-th address
//               belonging to the n-th ID; "-1" holds the place of an ID without one
//   [Defaults]  "Index": the default entry
#pragma once

#include <string>

#include "core/fileload.h"
#include "diagnostics/diagtables.h"

namespace tgx {

// The file named in the alarm and filter window's settings when none is set yet.
inline constexpr const char* kDefaultDiaFileName = "filter.dia";

// Reads the file into the tables, sorted by ID. Missing keys give the default limits, an empty
// list and default index 0; an unreadable limit takes its default too. An ID that cannot be read
// ends the list there; an address that cannot be read leaves its ID without one. A name that is
// there but is no file that can be read is refused with the reason and changes nothing.
FileLoadResult readDiaFile(const std::string& fileName, DiagIdList& table, DiagAlarmLimits& limits);

// Writes the tables into the file; other keys of "Alarms" and other sections stay as they are,
// "Filters" and "IP Addrs" are rewritten whole. Every listed ID keeps its address on reading back.
// False when the file could not be written.
[[nodiscard]] bool writeDiaFile(const std::string& fileName, const DiagIdList& table,
                                const DiagAlarmLimits& limits);

}  // namespace tgx
