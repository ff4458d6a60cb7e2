/*
 * Edits a private copy of a transceiver record, editTestParms, through plain control states
 * (lists, sliders, number fields) that hold no widgets. ShowParameters copies the record to the
 * controls and ReadParameters copies them back. The controls show only part of the record at a
 * time: one type and range, a few tune groups and one calibration point of each kind. Before
 * another part is shown, the visible one must be filed under the part it came from, so the editor
 * remembers that part apart from what the lists and sliders now say.
 */
#include "editors/prodfreqs_logic.h"

#include <algorithm>

#include "deck/radiogeneral.h"
#include "deck/radiotables.h"
#include "diagnostics/diagconv.h"

namespace tgx {

namespace {

constexpr edit::NumFieldSpec kFreqField{
    numfield::RadioFrequency, "0.000000", 100, 999, 10, 0.01, 0.1, 1, 10, "100.000000"};
constexpr edit::NumFieldSpec kVppField{numfield::UserFloat, "0.0", 0, 5.0, 3, 0.1, 1.0, 0, 0, "0.0"};
constexpr edit::NumFieldSpec kTempField{numfield::SignedUserDecimal, "0", -80, 200, 3};

// A field not listed here becomes an unsigned byte field, which covers the tune columns and the
// A2D readings. A new field that can be negative or fractional needs its own case.
const edit::NumFieldSpec& specOf(PfField id) {
    switch (id) {
        case PfField::RxFreq0:
        case PfField::RxFreq1:
        case PfField::RxFreq2:
        case PfField::TxFreq0:
        case PfField::TxFreq1:
        case PfField::TxFreq2:
            return kFreqField;
        case PfField::RssiCalAdj:
        case PfField::FreqWarpAdj:
            return edit::kSignedByteField;
        case PfField::RxGainVpp:
            return kVppField;
        case PfField::RssiTemp:
            return kTempField;
        default:
            return edit::kByteField;
    }
}

// Must hold before RadioSpecIndex is used, since its result indexes the RadioSpecs table directly.
bool validEntry(int32_t type, int32_t range) {
    return IsDeckType(type) && IsRange(range);
}

}  // namespace

// Seventeen entries, zero first and then minus and plus for each step. The record stores the
// position in this list, not the hertz: index 3 is "-150 kHz" and index 4 is "+150 kHz".
// Reordering the items would change the meaning of stored records.
const std::vector<std::pair<std::string, int32_t>>& OffsetItems() {
    static const std::vector<std::pair<std::string, int32_t>> items = [] {
        std::vector<std::pair<std::string, int32_t>> v{{"0 kHz", 0}};
        for (int k = 1; k <= 8; ++k) {
            const std::string khz = std::to_string(75 * k) + " kHz";
            v.emplace_back("-" + khz, -75000 * k);
            v.emplace_back("+" + khz, 75000 * k);
        }
        return v;
    }();
    return items;
}

// The order must match the cases of TuneGroupTriple, or a column would carry another group's
// heading.
const char* TuneGroupHeading(int group) {
    static constexpr std::array<const char*, kTuneGroupCount> headings{"Pwr",   "Mod",   "Front", "RxFC8",
                                                                       "RxFC5", "TxFC8", "TxFC5"};
    return group >= 0 && group < kTuneGroupCount ? headings[static_cast<std::size_t>(group)] : "";
}

// Returns a reference into the record, so readTuneColumn writes straight into it. Group 6 and any
// number without a case of its own end at TxMod5.
Triple& TuneGroupTriple(TransceiverParms& record, int group) {
    switch (group) {
        case 0:
            return record.powerDacAdj;
        case 1:
            return record.modDacAdj;
        case 2:
            return record.frontEndDacAdj;
        case 3:
            return record.fcAdjust.RxMod8;
        case 4:
            return record.fcAdjust.RxMod5;
        case 5:
            return record.fcAdjust.TxMod8;
        default:
            return record.fcAdjust.TxMod5;
    }
}

ProdFreqsEditor::ProdFreqsEditor() {
    resetControls();
}

// Replacing the list states also drops their handlers, so they are attached again below, after the
// range and offset lists are filled. The handlers capture this, so the editor must stay where it
// was built.
void ProdFreqsEditor::resetControls() {
    for (int i = 0; i < kPfFieldCount; ++i)
        fields[static_cast<std::size_t>(i)] = edit::MakeNumField(specOf(static_cast<PfField>(i)));
    for (edit::ListState& l : lists) l = edit::ListState{};
    std::vector<std::pair<std::string, int32_t>> ranges;
    for (int r = 0; r < kRangeCount; ++r) ranges.emplace_back(std::to_string(r), r);
    list(PfList::RadioRange).setItems(ranges);
    list(PfList::RxOffset).setItems(OffsetItems());
    list(PfList::TxOffset).setItems(OffsetItems());
    list(PfList::RadioType).onClick = [this] { radioTypeClick(); };
    list(PfList::RadioRange).onClick = [this] { radioRangeClick(); };
    list(PfList::PwrPoint).onClick = [this] { pwrPointClick(); };
    list(PfList::RssiCalPoint).onClick = [this] { rssiCalPointClick(); };
    list(PfList::RssiTempPoint).onClick = [this] { rssiTempPointClick(); };
    list(PfList::RssiTempCompPoint).onClick = [this] { rssiTempCompPointClick(); };

    slider(PfSlider::TuneParms) = {0, 4, 1, 2, 0, [this] { tuneSliderChange(); }};
    // The upper limits 75 here and 90 for the RSSI sliders match the clamps in PowerToSlider and
    // levelOnSlider; change them together.
    slider(PfSlider::PwrW) = {
        0, 75,
        1, 5,
        0, [this] {
                                  labelPwrValue = FormatPowerWatts(static_cast<int16_t>(slider(PfSlider::PwrW).value)); }};
    slider(PfSlider::RssiThreshold) = {0, 90, 1, 10, 0, [this] {
                                           labelRssiThresholdDbmValue = FormatRssiDbm(
                                               static_cast<int16_t>(slider(PfSlider::RssiThreshold).value));
                                       }};
    slider(PfSlider::RssiDbmValue) = {0, 90, 1, 10, 0, [this] { rssiDbmValueChange(); }};
    sa7026Selected = false;
    labelDefaultTune = {};
    labelPwrValue.clear();
    labelRssiThresholdDbmValue = labelRssiCalDbmValue = labelRssiTempCompDbmValue = FormatRssiDbm(0);
    tab = 0;
}

// ---- the editor protocol ----------------------------------------------------------------------

void ProdFreqsEditor::Load(const TransceiverParms& test) {
    resetControls();
    // Both start at the reset slider's 0. They differ only while tuneSliderChange runs.
    firstTuneGroup = shownFirstTuneGroup = static_cast<int16_t>(slider(PfSlider::TuneParms).value);
    editTestParms = test;
    // Filling and selecting below must not count as a range choice: radioRangeClick would file
    // fields that do not yet show this record into its table.
    rangeClickEnabled = false;
    tab = static_cast<int>(PfTab::Frequencies);
    prepareCalibration();
    // Set before the rows are shown, and kept even when the pair is not valid; storeRows then does
    // nothing, so stale rows are not written.
    currentRadioType = editTestParms.radioType;
    currentRadioRange = editTestParms.radioRange;
    edit::ListCombo types(list(PfList::RadioType));
    FillRadioTypeCombo(types);
    ShowParameters();
    edit::ListCombo ranges(list(PfList::RadioRange));
    // The ranges on offer depend on the deck type, so this waits until ShowParameters has selected
    // the type.
    FillRangeCombo(ranges, list(PfList::RadioType).data());
    rangeClickEnabled = true;
}

void ProdFreqsEditor::UpdateChanges(const TransceiverParms& test) {
    // Replaces the record without reading the controls, so edits not yet filed are dropped. The
    // tab, the tune slider and the chosen calibration points stay and show the new record's
    // values.
    editTestParms = test;
    currentRadioType = editTestParms.radioType;
    currentRadioRange = editTestParms.radioRange;
    rangeClickEnabled = false;
    ShowParameters();
    edit::ListCombo ranges(list(PfList::RadioRange));
    FillRangeCombo(ranges, list(PfList::RadioType).data());
    rangeClickEnabled = true;
}

const TransceiverParms& ProdFreqsEditor::SaveChanges() {
    // Read first: copyRssiLevels copies the calibration levels that this call has just filed. The
    // result is a reference to the editor's own record, so later edits show through it.
    ReadParameters();
    copyRssiLevels();
    return editTestParms;
}

void ProdFreqsEditor::chooseItem(PfList id, int index) {
    edit::ListState& l = list(id);
    // The two offset lists have no handler and simply take the index if it is in range; their
    // value is picked up by ReadParameters.
    if (l.onClick)
        l.choose(index);
    else if (index >= 0 && index < static_cast<int>(l.items.size()))
        l.index = index;
}

void ProdFreqsEditor::selectTab(int newTab) {
    if (newTab < 0 || newTab > static_cast<int>(PfTab::RssiInfo) || newTab == tab) return;
    // Set before ShowParameters, which enables frames by it. Reading and showing again replaces
    // typed text with the value the record really holds.
    tab = newTab;
    ReadParameters();
    ShowParameters();
}

// ---- copy to controls and back ------------------------------------------------------------------

void ProdFreqsEditor::ShowParameters() {
    // Relies on firstTuneGroup and on the points chosen in the lists; the edits in the controls
    // must have been read before, or they are lost.
    TransceiverParms& r = editTestParms;
    list(PfList::RadioType).selectData(r.radioType);
    list(PfList::RadioRange).selectData(r.radioRange);
    // An index the list does not hold shows (and is kept as) "0 kHz".
    for (auto [id, index] :
         {std::pair{PfList::RxOffset, r.rxOffset}, std::pair{PfList::TxOffset, r.txOffset}})
        list(id).select(index >= 0 && index < kOffsetCount ? index : 0);
    sa7026Selected = r.sa7026Synth;
    // For an invalid pair the frequency fields keep their old text, and the remembered entry does
    // not change.
    if (validEntry(r.radioType, r.radioRange)) showRows(r.radioType, r.radioRange);
    for (int k = 0; k < kTuneColumnCount; ++k) {
        const int g = firstTuneGroup + k;
        labelDefaultTune[static_cast<std::size_t>(k)] = TuneGroupHeading(g);
        showTuneColumn(k, TuneGroupTriple(r, g));
    }
    field(PfField::GainAdj).setNumVal(r.rxGain);
    field(PfField::DevAdj).setNumVal(r.txDev);
    field(PfField::RssiCalAdj).setNumVal(r.rssiCal);
    field(PfField::PwrCalAdj).setNumVal(r.powerCal);
    field(PfField::FreqWarpAdj).setNumVal(r.freqWarp);
    field(PfField::RxGainVpp).setNumVal(r.rxGainVpp);
    showCalibration();
    enableActiveTabFrames();
}

void ProdFreqsEditor::ReadParameters() {
    TransceiverParms& r = editTestParms;
    r.radioType = list(PfList::RadioType).data(r.radioType);
    r.radioRange = list(PfList::RadioRange).data(r.radioRange);
    // A list without a selection has a negative index and is stored as 0, the "0 kHz" item.
    r.rxOffset = static_cast<int16_t>(std::max(list(PfList::RxOffset).index, 0));
    r.txOffset = static_cast<int16_t>(std::max(list(PfList::TxOffset).index, 0));
    r.sa7026Synth = sa7026Selected;
    // The rows go back under the entry they were shown for, which the lists may no longer name
    // (a record's range the deck type does not offer).
    storeRows(currentRadioType, currentRadioRange);
    // Uses the group the columns were shown for, not the slider's new one, because the fields
    // still hold the old numbers.
    for (int k = 0; k < kTuneColumnCount; ++k) readTuneColumn(k, TuneGroupTriple(r, shownFirstTuneGroup + k));
    r.rxGain = fieldInt16(PfField::GainAdj, r.rxGain);
    r.txDev = fieldInt16(PfField::DevAdj, r.txDev);
    r.rssiCal = fieldInt16(PfField::RssiCalAdj, r.rssiCal);
    r.powerCal = fieldInt16(PfField::PwrCalAdj, r.powerCal);
    r.freqWarp = fieldInt16(PfField::FreqWarpAdj, r.freqWarp);
    r.rxGainVpp = static_cast<float>(field(PfField::RxGainVpp).numVal());
    readCalibration();
}

int16_t ProdFreqsEditor::fieldInt16(PfField id, int16_t keep) const {
    // Callers pass the record's present value as keep, the value to fall back on when the number
    // cannot be stored.
    return edit::RoundToInt16(fields[static_cast<std::size_t>(id)].numVal(), keep);
}

void ProdFreqsEditor::showRows(int32_t type, int32_t range) {
    if (!validEntry(type, range)) return;
    for (int p = 0; p < kTunePointCount; ++p) {
        const RadioSpecPoint& e =
            editTestParms.RadioSpecs[static_cast<std::size_t>(RadioSpecIndex(type, range, p))];
        field(RxFreqField(p)).setNumVal(e.rxFrequency);
        field(TxFreqField(p)).setNumVal(e.txFrequency);
    }
    // Remembered only once the rows are on display, so storeRows later files them under the entry
    // they belong to.
    currentRadioType = type;
    currentRadioRange = range;
}

void ProdFreqsEditor::storeRows(int32_t type, int32_t range) {
    // Writes to the edited copy only. An invalid entry has no place in the table and is skipped.
    if (!validEntry(type, range)) return;
    for (int p = 0; p < kTunePointCount; ++p) {
        RadioSpecPoint& e =
            editTestParms.RadioSpecs[static_cast<std::size_t>(RadioSpecIndex(type, range, p))];
        e.rxFrequency = edit::RoundToInt32(field(RxFreqField(p)).numVal(), e.rxFrequency);
        e.txFrequency = edit::RoundToInt32(field(TxFreqField(p)).numVal(), e.txFrequency);
    }
}

void ProdFreqsEditor::showTuneColumn(int column, const Triple& triple) {
    for (int p = 0; p < kTunePointCount; ++p)
        field(TuneField(column, p)).setNumVal(triple[static_cast<std::size_t>(p)]);
}

void ProdFreqsEditor::readTuneColumn(int column, Triple& triple) {
    for (int p = 0; p < kTunePointCount; ++p) {
        // The reference serves as both the fallback and the target, so a field that cannot be
        // stored leaves its value alone.
        int16_t& v = triple[static_cast<std::size_t>(p)];
        v = fieldInt16(TuneField(column, p), v);
    }
}

void ProdFreqsEditor::enableActiveTabFrames() {
    // Each frame is enabled only while its own tab is in front, so this must run after a change of
    // tab.
    auto on = [this](PfFrame f, PfTab t) {
        frameEnabled[static_cast<std::size_t>(f)] = tab == static_cast<int>(t);
    };
    on(PfFrame::FrequencySettings, PfTab::Frequencies);
    on(PfFrame::AdvancedSettings, PfTab::Advanced);
    on(PfFrame::PwrSettings, PfTab::Advanced);
    on(PfFrame::RssiThreshold, PfTab::RssiInfo);
    on(PfFrame::RssiCal, PfTab::RssiInfo);
    on(PfFrame::RssiTempComp, PfTab::RssiInfo);
}

// ---- handlers -----------------------------------------------------------------------------------

void ProdFreqsEditor::radioTypeClick() {
    edit::ListState& ranges = list(PfList::RadioRange);
    if (!ranges.hasSelection()) return;
    // Files the visible rows under the old type and range before the lists change further. During
    // Load and UpdateChanges the flag is off, since the fields may still belong to the previous
    // record.
    if (rangeClickEnabled) storeRows(currentRadioType, currentRadioRange);
    // Refilling the range list may move its selection, and radioRangeClick must not take that for
    // a choice by the user.
    rangeClickEnabled = false;
    edit::ListCombo combo(ranges);
    FillRangeCombo(combo, list(PfList::RadioType).data());
    rangeClickEnabled = true;
    // The range is read after the refill, since the former one may not exist for the new type.
    showRows(list(PfList::RadioType).data(), ranges.data());
}

void ProdFreqsEditor::radioRangeClick() {
    if (!list(PfList::RadioType).hasSelection() || !rangeClickEnabled) return;
    // The list already names the new range; the remembered pair still names the rows on display.
    // Swapping these two calls would lose the edits.
    storeRows(currentRadioType, currentRadioRange);
    showRows(list(PfList::RadioType).data(), list(PfList::RadioRange).data());
}

void ProdFreqsEditor::tuneSliderChange() {
    // Moving the slider from 0 to 2 reads the first column back into "Pwr" and then shows "Front"
    // in it.
    firstTuneGroup = static_cast<int16_t>(slider(PfSlider::TuneParms).value);
    ReadParameters();
    ShowParameters();
    // Must come last: set before ReadParameters, it would file the old groups' numbers under the
    // new groups.
    shownFirstTuneGroup = firstTuneGroup;
}

}  // namespace tgx
