// The default DAC values editor's logic: 26 fields over a working copy of dacDefaults, the reload
// when another window committed new values, the defaults taken from the production test record,
// and the fields a wide-band tuning run leaves editable.
#pragma once

#include <array>
#include <cstdint>

#include "core/dacdefaults.h"
#include "core/transceiver.h"
#include "editors/editorcontrols.h"

namespace tgx {

// The fields, in the window's order: the grid's rows Power, Modulation, Front-End, Rx FC 8,
// Rx FC 5, Tx FC 8, Tx FC 5, each Low, Mid, High; then the single fields.
enum class DacRow { Power, Modulation, FrontEnd, RxFc8, RxFc5, TxFc8, TxFc5, Count };
inline constexpr int kDacRowCount = static_cast<int>(DacRow::Count);
inline constexpr int kDacGainAdj = kDacRowCount * kTunePointCount;  // 21
inline constexpr int kDacDevAdj = kDacGainAdj + 1;
inline constexpr int kDacRssiCalAdj = kDacGainAdj + 2;
inline constexpr int kDacPwrCalAdj = kDacGainAdj + 3;
inline constexpr int kDacFreqWarpAdj = kDacGainAdj + 4;
inline constexpr int kDacFieldCount = kDacGainAdj + 5;  // 26

constexpr int DacGridField(DacRow row, int point) {
    return static_cast<int>(row) * kTunePointCount + point;
}

// The word of the record that a field shows.
int16_t& DacWord(DacDefaults& record, int field);
int16_t DacWord(const DacDefaults& record, int field);

// What the Default button takes from the test record; a wide-band tuning run starts every power
// DAC at 75.
DacDefaults DacDefaultsFromTestRecord(const TransceiverParms& test, bool wideBandDacs);

// What the editor asks of the tuning and production test windows, which implement it beside
// their tool-window interface.
class DacValuesPeer {
  public:
    virtual ~DacValuesPeer() = default;
    // Takes the new dacDefaults into the window's tuning record.
    virtual void UpdateDacValues() = 0;
    // The tuning window's choice of a wide-band deck for the run (Q657, Q647).
    virtual bool displayQ657Dacs() const { return false; }
    virtual bool displayQ647Dacs() const { return false; }
};

class DacValsEditor {
  public:
    DacValsEditor();

    std::array<edit::NumField, kDacFieldCount> fields;
    DacDefaults dacEdit;
    DacDefaults dacSnapshot;
    bool buttonDefaultVisible = false;

    // The window loads: the working copy and the snapshot from the record; with wide-band DACs
    // only the power row and the single fields stay editable.
    void Load(const DacDefaults& record, bool productionMode, bool wideBandDacs);
    // The window becomes active: values another window committed meanwhile replace the fields,
    // unsaved entries included. True when they did.
    bool Activate(const DacDefaults& record);
    void Default(const TransceiverParms& test, bool wideBandDacs);
    // OK: the fields into the working copy, which the caller commits whole.
    const DacDefaults& Ok();

    void ShowDacValues();
    void ReadDacValues();
};

}  // namespace tgx
