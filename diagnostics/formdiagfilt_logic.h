// The edits of the Diagnostic IDs and Alarms window on its own copy of the diagnostics tables: the ID
// list with an address per ID and one default entry, and the eight alarm limits; committed to the
// program's tables and written to the "*.dia" file only on Save, Save As or a Yes at closing.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/diagtables.h"

namespace tgx {

// What an alarm limit outside its field's range becomes: pulled back inside by one step.
DiagAlarmLimits ClampAlarmLimits(DiagAlarmLimits limits);

struct DiagFiltEntry {
    int16_t id = 0;
    double address = -1;  // unsigned 32-bit, -1: none
    bool operator==(const DiagFiltEntry&) const = default;
};

// The address the address field shows for an entry without one.
inline constexpr double kLoopbackAddress = 2130706433.0;  // 127.0.0.1

class DiagFiltLogic {
  public:
    std::vector<DiagFiltEntry> entries;  // the list, in the order the user built it
    int selected = -1;                   // -1: none
    int16_t defaultIndex = 0;
    DiagAlarmLimits limits;  // the window's copy, clamped
    bool dataChanged = false;

    // Takes the program's tables: IDs the list cannot hold (0, 255, above 1023, repeated) are left
    // out with their addresses, so every other ID keeps its own.
    void loadFromModule();
    void select(int index);
    // Adds the ID with the address, or gives a listed ID the new address; selects it. A refused ID
    // (its message shown) changes nothing. Both mark the data changed.
    bool add(int32_t id, double address);
    // Removes the ID and its address; the default stays on its entry, or moves to the one before.
    void remove(int32_t id);
    // The selected entry becomes the default.
    void makeSelectedDefault();
    bool selectedIsDefault() const { return selected >= 0 && selected == defaultIndex; }
    // Commits the list and the limits (read from the fields, clamped) to the program's tables.
    void applyEdits(const DiagAlarmLimits& fieldLimits);
};

}  // namespace tgx
