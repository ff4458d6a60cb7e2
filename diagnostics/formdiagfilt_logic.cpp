/*
 * Keeps the window's edits apart from the program's tables. loadFromModule copies the tables in;
 * select, add, remove and makeSelectedDefault change only the copy; applyEdits puts it back.
 * `selected` and `defaultIndex` are positions in `entries`, so whatever shifts the entries has to
 * correct both.
 */
#include "diagnostics/formdiagfilt_logic.h"

#include <algorithm>

#include "core/shortid.h"

namespace tgx {

namespace {

float Clamp(float v, float low, float lowTo, float high, float highTo) {
    if (v < low) return lowTo;
    if (v > high) return highTo;
    return v;
}

}  // namespace

// The bounds themselves pass; only a value beyond one is moved. An RSSI limit of -150 becomes -139
// and one of -20 becomes -31, while -140 stays.
DiagAlarmLimits ClampAlarmLimits(DiagAlarmLimits l) {
    for (float* v : {&l.lowRssi, &l.highRssi}) *v = Clamp(*v, -140, -139, -30, -31);
    for (float* v : {&l.lowTemperature, &l.highTemperature}) *v = Clamp(*v, -70, -65, 180, 175);
    for (float* v : {&l.lowBattery, &l.highBattery}) *v = Clamp(*v, 0, 1, 24, 23);
    for (float* v : {&l.lowFwdPower, &l.highFwdPower}) *v = Clamp(*v, 0, 0.1f, 8, 7.9f);
    return l;
}

// Leaving entries out shifts the later ones, so the default is found again by its new position.
// With IDs 5, 255, 7 and default index 2, 255 is dropped and 7 becomes entry 1, hence defaultIndex
// 1. Of a repeated ID the first stays.
void DiagFiltLogic::loadFromModule() {
    entries.clear();
    int16_t newDefault = 0;
    const int count = std::min<int>(diagIdList.diagIdCount, kDiagIdEntries);
    for (int i = 0; i < count; ++i) {
        const DiagIdEntry& e = diagIdList.entries[static_cast<size_t>(i)];
        const int16_t id = DiagEntryId(e);
        const bool listed =
            std::any_of(entries.begin(), entries.end(), [id](const DiagFiltEntry& f) { return f.id == id; });
        if (!ValidateShortId(id, 1023, false) || listed) continue;
        if (i == diagIdList.diagDefaultIndex) newDefault = static_cast<int16_t>(entries.size());
        entries.push_back({id, e.ipAddress});
    }
    defaultIndex = diagIdList.diagDefaultIndex < count ? newDefault : diagIdList.diagDefaultIndex;
    if (entries.empty()) {
        selected = -1;
    } else {
        selected = std::clamp(selected, 0, static_cast<int>(entries.size()) - 1);
    }
    limits = ClampAlarmLimits(diagAlarmLimits);
}

void DiagFiltLogic::select(int index) {
    selected = index >= 0 && index < static_cast<int>(entries.size()) ? index : -1;
}

bool DiagFiltLogic::add(int32_t id, double address) {
    // A refused ID leaves the list, its addresses and the changed mark as they were.
    if (id < -32768 || id > 32767 || !ValidateShortId(static_cast<int16_t>(id), 1023, true)) return false;
    dataChanged = true;
    const auto it =
        std::find_if(entries.begin(), entries.end(), [id](const DiagFiltEntry& e) { return e.id == id; });
    if (it == entries.end()) {
        if (entries.size() >= kDiagIdEntries - 2) return false;
        entries.push_back({static_cast<int16_t>(id), address});
        selected = static_cast<int>(entries.size()) - 1;
    } else {
        it->address = address;
        selected = static_cast<int>(it - entries.begin());
    }
    return true;
}

void DiagFiltLogic::remove(int32_t id) {
    dataChanged = true;
    const auto it =
        std::find_if(entries.begin(), entries.end(), [id](const DiagFiltEntry& e) { return e.id == id; });
    if (it == entries.end()) return;
    const int i = static_cast<int>(it - entries.begin());
    entries.erase(it);
    // With IDs 5, 7, 9 and 7 as default (index 1), removing 5 gives index 0, still 7; removing 7
    // also gives 0, now 5. An index of 0 stays.
    if (defaultIndex >= i && defaultIndex > 0) --defaultIndex;
    if (selected >= static_cast<int>(entries.size())) selected = static_cast<int>(entries.size()) - 1;
}

void DiagFiltLogic::makeSelectedDefault() {
    if (selected < 0 || selected == defaultIndex) return;
    dataChanged = true;
    defaultIndex = static_cast<int16_t>(selected);
}

void DiagFiltLogic::applyEdits(const DiagAlarmLimits& fieldLimits) {
    DiagIdList table = diagIdList;
    // Slots past the end of the list are reset, so no removed ID lingers in the table.
    for (size_t k = 0; k < table.entries.size(); ++k) {
        if (k < entries.size()) {
            table.entries[k] = {static_cast<uint16_t>(entries[k].id), entries[k].address};
        } else {
            table.entries[k] = DiagIdEntry{};
        }
    }
    table.diagIdCount = static_cast<int16_t>(entries.size());
    setDefaultEntry(table, defaultIndex);
    diagIdList = table;
    limits = ClampAlarmLimits(fieldLimits);
    diagAlarmLimits = limits;
}

}  // namespace tgx
