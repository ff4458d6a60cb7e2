// The diagnostics tables every diagnostics window reads: the ID list (diagidlist.h: a short ID and
// an IPv4 address per unit, one entry the default) and the eight alarm limits. The alarm and
// filter window fills them from its "*.dia" file at start-up and is the only one to change them.
#pragma once

#include <cstdint>

#include "core/diagidlist.h"

namespace tgx {

// Made without values, the limits are those a file that names none gives.
struct DiagAlarmLimits {
    float lowRssi = -130;  // dBm, both the local and the remote RSSI
    float highRssi = -40;
    float lowTemperature = -70;  // degrees Celsius
    float highTemperature = 170;
    float lowBattery = 6.5f;  // volts
    float highBattery = 20;
    float lowFwdPower = 1.5f;  // watts
    float highFwdPower = 6;
    bool operator==(const DiagAlarmLimits&) const = default;
};

// What a file that names no limits gives.
inline constexpr DiagAlarmLimits kDefaultAlarmLimits{};

// The defaults until the "*.dia" file is read at start-up: a limit that file cannot give keeps the
// value it had, and no limit may be 0 for want of a file (a High Battery of 0 V alarms on every unit).
inline DiagAlarmLimits diagAlarmLimits;

// An ID of the list as the signed number it stands for (a free entry reads -1).
inline int16_t DiagEntryId(const DiagIdEntry& entry) {
    return static_cast<int16_t>(entry.id);
}
inline bool IsFreeEntry(const DiagIdEntry& entry) {
    return entry.id == kDiagIdFree;
}

// Makes the entry at `index` the default (a negative index counts as 0) and keeps its address as
// the address of unit ID 0. Above 1023 only the index is kept. The address is a copy taken now:
// editing the entry later does not change it until the default is set again.
void setDefaultEntry(DiagIdList& table, int16_t index);

// Sorts the used entries (0 .. diagIdCount - 1) by ascending ID, each ID with its address; the
// default index follows its entry. Entries with equal IDs end in the order the program's exchange
// sort has always left them in, since a look-up takes the address of the first.
void sortIdTable(DiagIdList& table);

}  // namespace tgx
