/*
 * Maps a flat field number to one word of a DAC record and moves records between that layout and
 * the editor's numeric fields. Load, Activate and Default put a record into dacEdit and then show
 * it, while Ok reads the fields back into that same copy. dacSnapshot follows only Load and
 * Activate, so neither typed entries nor Default's values count as a change made elsewhere.
 */
#include "editors/dacvals_logic.h"

namespace tgx {

namespace {

// Serves the const and the writable record alike. Fields 0 to 20 split by three into row and
// point: field 7 is row 2 (FrontEnd), point 1, hence frontEndDac[1].
template <typename Record, typename Word>
Word& wordOf(Record& r, int field) {
    if (field < kDacGainAdj) {
        const int p = field % kTunePointCount;
        switch (static_cast<DacRow>(field / kTunePointCount)) {
            case DacRow::Power:
                return r.powerDac[p];
            case DacRow::Modulation:
                return r.modulationDac[p];
            case DacRow::FrontEnd:
                return r.frontEndDac[p];
            case DacRow::RxFc8:
                return r.fcAdjust.RxMod8[p];
            case DacRow::RxFc5:
                return r.fcAdjust.RxMod5[p];
            case DacRow::TxFc8:
                return r.fcAdjust.TxMod8[p];
            // Leaves the switch for the return below it, so that path too yields a word.
            case DacRow::TxFc5:
            case DacRow::Count:
                break;
        }
        return r.fcAdjust.TxMod5[p];
    }
    switch (field) {
        case kDacGainAdj:
            return r.rxGainAdj;
        case kDacDevAdj:
            return r.txDeviationAdj;
        case kDacRssiCalAdj:
            return r.rssiCalAdj;
        case kDacPwrCalAdj:
            return r.powerCalAdj;
        // Takes kDacFreqWarpAdj (25) and any other number not listed; the range is not checked.
        default:
            return r.freqWarpAdj;
    }
}

bool signedField(int field) {
    return field == kDacRssiCalAdj || field == kDacFreqWarpAdj;
}

}  // namespace

int16_t& DacWord(DacDefaults& record, int field) {
    return wordOf<DacDefaults, int16_t>(record, field);
}

int16_t DacWord(const DacDefaults& record, int field) {
    return wordOf<const DacDefaults, const int16_t>(record, field);
}

DacDefaults DacDefaultsFromTestRecord(const TransceiverParms& test, bool wideBandDacs) {
    DacDefaults d;
    d.frontEndDac = test.frontEndDacAdj;
    d.modulationDac = test.modDacAdj;
    // The other words come from the test record in either case.
    d.powerDac = wideBandDacs ? Triple{75, 75, 75} : test.powerDacAdj;
    d.fcAdjust = test.fcAdjust;
    d.rxGainAdj = test.rxGain;
    d.txDeviationAdj = test.txDev;
    d.rssiCalAdj = test.rssiCal;
    d.powerCalAdj = test.powerCal;
    d.freqWarpAdj = test.freqWarp;
    return d;
}

DacValsEditor::DacValsEditor() {
    for (int i = 0; i < kDacFieldCount; ++i)
        fields[static_cast<std::size_t>(i)] =
            edit::MakeNumField(signedField(i) ? edit::kSignedByteField : edit::kByteField);
}

void DacValsEditor::Load(const DacDefaults& record, bool productionMode, bool wideBandDacs) {
    buttonDefaultVisible = productionMode;
    dacSnapshot = dacEdit = record;
    // Integer division gives the grid row, so with wide-band DACs only fields 0 to 2 (0 / 3 to 2 /
    // 3 = 0) stay enabled.
    for (int i = 0; i < kDacGainAdj; ++i)
        fields[static_cast<std::size_t>(i)].enabled =
            !wideBandDacs || i / kTunePointCount == static_cast<int>(DacRow::Power);
    for (int i = kDacGainAdj; i < kDacFieldCount; ++i) fields[static_cast<std::size_t>(i)].enabled = true;
    ShowDacValues();
}

// Compares with the snapshot, not with dacEdit; otherwise edits in progress would look like a new
// record and be overwritten.
bool DacValsEditor::Activate(const DacDefaults& record) {
    if (record == dacSnapshot) return false;
    dacSnapshot = dacEdit = record;
    ShowDacValues();
    return true;
}

void DacValsEditor::Default(const TransceiverParms& test, bool wideBandDacs) {
    dacEdit = DacDefaultsFromTestRecord(test, wideBandDacs);
    ShowDacValues();
}

const DacDefaults& DacValsEditor::Ok() {
    ReadDacValues();
    return dacEdit;
}

void DacValsEditor::ShowDacValues() {
    for (int i = 0; i < kDacFieldCount; ++i)
        fields[static_cast<std::size_t>(i)].setNumVal(DacWord(dacEdit, i));
}

void DacValsEditor::ReadDacValues() {
    for (int i = 0; i < kDacFieldCount; ++i) {
        int16_t& w = DacWord(dacEdit, i);
        // The word's present value is the fallback: a number that does not fit int16_t leaves it
        // as it was.
        w = edit::RoundToInt16(fields[static_cast<std::size_t>(i)].numVal(), w);
    }
}

}  // namespace tgx
