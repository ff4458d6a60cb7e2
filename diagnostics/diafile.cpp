#include "diagnostics/diafile.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/filefields.h"
#include "core/inifile.h"
#include "diagnostics/diagformat.h"
#include "platform/ini.h"
#include "util/bytes.h"

namespace tgx {

namespace {

struct AlarmKey {
    const char* key;
    float DiagAlarmLimits::*field;
};

constexpr std::array<AlarmKey, 8> kAlarmKeys{{
    {"Low RSSI", &DiagAlarmLimits::lowRssi},
    {"High RSSI", &DiagAlarmLimits::highRssi},
    {"Low Temperature", &DiagAlarmLimits::lowTemperature},
    {"High Temperature", &DiagAlarmLimits::highTemperature},
    {"Low Battery", &DiagAlarmLimits::lowBattery},
    {"High Battery", &DiagAlarmLimits::highBattery},
    {"Low Forward Power", &DiagAlarmLimits::lowFwdPower},
    {"High Forward Power", &DiagAlarmLimits::highFwdPower},
}};

const std::string kAlarms = "Alarms";
const std::string kFilters = "Filters";
const std::string kIpAddrs = "IP Addrs";
const std::string kDefaults = "Defaults";
constexpr const char* kIdKey = "Filter IDs ";
constexpr const char* kAddrKey = "IP Addr ";
constexpr int kLines = 100;  // keys numbered 00 to 99
constexpr int kPerLine = 32;
constexpr double kNoAddress = -1;

std::string lineKey(const char* prefix, int line) {
    return prefix + FormatWirePattern(line, "00");
}

bool isAddress(double v) {
    return v >= 0 && v <= 4294967295.0 && v == std::floor(v);
}

// The tokens of every numbered line of a list, in order: a missing line leaves no gap. Each
// place holds what `Split` read, or stays at `unread`. Returns the number of places.
template <typename T, typename Split>
int readList(const std::string& file, const std::string& section, const char* prefix, std::vector<T>& places,
             Split split) {
    int next = 0;
    for (int line = 0; line < kLines; ++line) {
        const std::string value = ReadIniValue(file, section, lineKey(prefix, line), "");
        if (!value.empty()) next = split(std::span<T>(places), value, next, ',');
    }
    return std::min(next, kDiagIdEntries);
}

// "key=value" entries of up to 32 texts a line, NUL-separated, as a section write takes them.
std::string listSection(const char* prefix, const std::vector<std::string>& texts) {
    std::string data;
    for (size_t start = 0, line = 0; start < texts.size(); start += kPerLine, ++line) {
        data += lineKey(prefix, static_cast<int>(line)) + "=";
        const size_t end = std::min(texts.size(), start + kPerLine);
        for (size_t i = start; i < end; ++i) {
            if (i > start) data += ',';
            data += texts[i];
        }
        data += '\0';
    }
    return data;
}

}  // namespace

FileLoadResult readDiaFile(const std::string& fileName, DiagIdList& table, DiagAlarmLimits& limits) {
    // Read once for the key-by-key reads below: text of an encoding the reader does not take is
    // refused with its name rather than read as an empty file.
    const FileLoadResult readable = ReadFileUnder(fileName, kFormatFileMaxBytes);
    if (readable.refused()) return readable;
    for (const AlarmKey& a : kAlarmKeys) {
        const std::string text =
            ReadIniValue(fileName, kAlarms, a.key, static_cast<double>(kDefaultAlarmLimits.*a.field));
        // A value that is no finite single-precision number leaves the limit as it was.
        const auto v = TextToDouble(text);
        if (v && std::isfinite(static_cast<float>(*v))) limits.*a.field = static_cast<float>(*v);
    }

    std::vector<int16_t> ids(kDiagIdEntries, -1);
    std::vector<double> addresses(kDiagIdEntries, kNoAddress);
    const int idPlaces = readList(fileName, kFilters, kIdKey, ids, SplitToIntArray);
    const int addressPlaces = readList(fileName, kIpAddrs, kAddrKey, addresses, SplitToDoubleArray);

    // The n-th ID and the n-th address belong together. The list ends at the first place whose ID
    // cannot be read (or reads as the free mark); the addresses from there on, and those past the
    // IDs, go to free entries, as the file had them.
    table = DiagIdList{};
    int16_t count = 0;
    const int places = std::min(std::max(idPlaces, addressPlaces), static_cast<int>(table.entries.size()));
    for (int place = 0; place < places; ++place) {
        DiagIdEntry& entry = table.entries[static_cast<size_t>(place)];
        const double address = addresses[static_cast<size_t>(place)];
        entry.ipAddress = isAddress(address) ? address : kNoAddress;
        const int16_t id = place < idPlaces ? ids[static_cast<size_t>(place)] : int16_t{-1};
        if (count == place && id != -1) {
            entry.id = static_cast<uint16_t>(id);
            ++count;
        }
    }
    table.diagIdCount = count;

    int16_t index = 0;
    ReadIniField(fileName, kDefaults, "Index", index);
    setDefaultEntry(table, index);
    sortIdTable(table);
    return readable;
}

bool writeDiaFile(const std::string& fileName, const DiagIdList& table, const DiagAlarmLimits& limits) {
    ini::WriteBatch batch(fileName);
    for (const AlarmKey& a : kAlarmKeys) filefields::WriteSingle(fileName, kAlarms, a.key, limits.*a.field);

    std::vector<std::string> ids;
    for (const DiagIdEntry& e : table.entries) {
        if (IsFreeEntry(e)) break;
        ids.push_back(std::to_string(DiagEntryId(e)));
    }
    WriteBatchedSection(fileName, kFilters, listSection(kIdKey, ids));

    // Addresses by place, up to the last entry that has one; "-1" keeps the place of an entry
    // without one, so that every later ID still finds its own.
    const auto& entries = table.entries;
    const auto last = std::find_if(entries.rbegin(), entries.rend(),
                                   [](const DiagIdEntry& e) { return isAddress(e.ipAddress); });
    std::vector<std::string> addresses;
    for (auto it = entries.begin(); it != last.base(); ++it)
        addresses.push_back(isAddress(it->ipAddress) ? std::to_string(static_cast<int64_t>(it->ipAddress))
                                                     : "-1");
    WriteBatchedSection(fileName, kIpAddrs, listSection(kAddrKey, addresses));

    WriteBatchedValue(fileName, kDefaults, "Index", table.diagDefaultIndex);
    return batch.commit();
}

}  // namespace tgx
