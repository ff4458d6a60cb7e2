/*
 * Edits a private copy of the radio specs one type and range at a time. showEntry copies an entry
 * into the fields and records it as current; storeRows copies the fields back. Edits therefore
 * live only in the fields until a change of selection or Ok stores them, and storing has to come
 * before another entry is shown. Ok saves the copy to the file before handing it to the caller,
 * while Cancel only asks.
 */
#include "editors/radspecs_logic.h"

#include "core/radiospecfile.h"
#include "deck/radiogeneral.h"
#include "deck/radiotables.h"
#include "platform/ini.h"
#include "platform/msgbox.h"

namespace tgx {

namespace {

constexpr edit::NumFieldSpec kFreqField{
    numfield::RadioFrequency, "0.000000", 100, 999, 10, 0.05, 1, 0, 0, "100.000000"};

// Guards the index computed by RadioSpecIndex: both showEntry and storeRows return without
// touching the table when this fails.
bool validEntry(int32_t type, int32_t range) {
    return IsDeckType(type) && IsRange(range);
}

// The value of a column in a point, as a double for the field and back.
double valueOf(const RadioSpecPoint& e, RsColumn column) {
    // The default branch serves TxFC5. A column added to RsColumn would silently land there, so
    // extend this switch and the one in store together.
    switch (column) {
        case RsColumn::RxFreq:
            return e.rxFrequency;
        case RsColumn::TxFreq:
            return e.txFrequency;
        case RsColumn::RxCN:
            return e.rxCn;
        case RsColumn::TxCN:
            return e.txCn;
        case RsColumn::RxFC8:
            return e.rxFc8;
        case RsColumn::TxFC8:
            return e.txFc8;
        case RsColumn::RxFC5:
            return e.rxFc5;
        default:
            return e.txFc5;
    }
}

void store(RadioSpecPoint& e, RsColumn column, double v) {
    switch (column) {
        case RsColumn::RxFreq:
            e.rxFrequency = edit::RoundToInt32(v, e.rxFrequency);
            break;
        case RsColumn::TxFreq:
            e.txFrequency = edit::RoundToInt32(v, e.txFrequency);
            break;
        case RsColumn::RxCN:
            e.rxCn = edit::RoundToInt16(v, e.rxCn);
            break;
        case RsColumn::TxCN:
            e.txCn = edit::RoundToInt16(v, e.txCn);
            break;
        case RsColumn::RxFC8:
            e.rxFc8 = edit::RoundToInt16(v, e.rxFc8);
            break;
        case RsColumn::TxFC8:
            e.txFc8 = edit::RoundToInt16(v, e.txFc8);
            break;
        case RsColumn::RxFC5:
            e.rxFc5 = edit::RoundToInt16(v, e.rxFc5);
            break;
        default:
            e.txFc5 = edit::RoundToInt16(v, e.txFc5);
            break;
    }
}

MsgResult askExit(const char* question) {
    return MsgBox(question, MsgButtons::OkCancel, MsgIcon::None, "Exit");
}

}  // namespace

RadSpecsEditor::RadSpecsEditor() {
    // Columns 0 and 1, the two frequencies, get the frequency format; the remaining six get the
    // byte format.
    for (int c = 0; c < kRsColumnCount; ++c)
        for (edit::NumField& f : fields[static_cast<std::size_t>(c)])
            f = edit::MakeNumField(c < 2 ? kFreqField : edit::kByteField);
    comboRadioType.onClick = [this] { typeClick(); };
    comboRadioRange.onClick = [this] { rangeClick(); };
}

void RadSpecsEditor::Load(const TransceiverParms& working) {
    // While this is false rangeClick returns at once, so refilling the list cannot store the
    // previous fields into the new copy.
    rangeClickEnabled = false;
    comboRadioType.setItems({});
    std::vector<std::pair<std::string, int32_t>> ranges;
    // Row r carries r as its data, which gives the list rows before the type's own ranges are
    // filled in.
    for (int r = 0; r < kRangeCount; ++r) ranges.emplace_back(std::to_string(r), r);
    comboRadioRange.setItems(ranges);
    editRadioSpecs = working;
    currentRadioType = 0;
    currentRadioRange = 0;
    // Fills the fields before the lists get their selections, so that a store into entry 0, 0
    // writes back what the new copy holds.
    showEntry(0, 0);
    edit::ListCombo types(comboRadioType);
    FillRadioTypeCombo(types);
    comboRadioType.select(0);
    comboRadioRange.select(0);
    edit::ListCombo rangeList(comboRadioRange);
    FillRangeCombo(rangeList, comboRadioType.data());
    rangeClickEnabled = true;
}

void RadSpecsEditor::Reset(const TransceiverParms& defaults) {
    // Replaces only the spec table; the copy's other members stay. Showing the current entry
    // without storing first is what discards the edits on screen.
    editRadioSpecs.RadioSpecs = defaults.RadioSpecs;
    showEntry(currentRadioType, currentRadioRange);
}

RadSpecsEditor::Exit RadSpecsEditor::Ok(TransceiverParms& working, const std::string& fileName) {
    if (askExit("Exit and save any changes?") != MsgResult::Ok) return Exit::StayOpen;
    // The shown entry's edits are not in the copy yet, so without this the file would miss them.
    // If the write then fails, they remain in the copy and the editor stays open.
    storeRows(currentRadioType, currentRadioRange);
    if (!SaveRadioSpecs(fileName, editRadioSpecs)) {
        MsgBoxNamingFiles(
            "The radio-spec file " + fileName + " could not be written.\r\n" + ini::LastWriteError(),
            MsgButtons::Ok, MsgIcon::Critical);
        return Exit::StayOpen;
    }
    working = editRadioSpecs;
    return Exit::Close;
}

RadSpecsEditor::Exit RadSpecsEditor::Cancel() {
    // Nothing is rolled back here: the caller's record was never touched, and the next Load
    // overwrites the copy.
    return askExit("Exit without saving any changes?") == MsgResult::Ok ? Exit::Close : Exit::StayOpen;
}

void RadSpecsEditor::typeClick() {
    if (!comboRadioRange.hasSelection()) return;
    // Stores under the remembered type and range, because the type list already points at the new
    // choice.
    storeRows(currentRadioType, currentRadioRange);
    rangeClickEnabled = false;
    edit::ListCombo rangeList(comboRadioRange);
    FillRangeCombo(rangeList, comboRadioType.data());
    rangeClickEnabled = true;
    showEntry(comboRadioType.data(), comboRadioRange.data());
}

void RadSpecsEditor::rangeClick() {
    if (!comboRadioType.hasSelection() || !rangeClickEnabled) return;
    storeRows(currentRadioType, currentRadioRange);
    showEntry(comboRadioType.data(), comboRadioRange.data());
}

void RadSpecsEditor::showEntry(int32_t type, int32_t range) {
    // An invalid pair leaves the fields and the remembered entry as they were, so the two still
    // match at the next store.
    if (!validEntry(type, range)) return;
    currentRadioType = type;
    currentRadioRange = range;
    for (int p = 0; p < kTunePointCount; ++p) {
        const RadioSpecPoint& e =
            editRadioSpecs.RadioSpecs[static_cast<std::size_t>(RadioSpecIndex(type, range, p))];
        for (int c = 0; c < kRsColumnCount; ++c)
            field(static_cast<RsColumn>(c), p).setNumVal(valueOf(e, static_cast<RsColumn>(c)));
    }
}

void RadSpecsEditor::storeRows(int32_t type, int32_t range) {
    if (!validEntry(type, range)) return;
    for (int p = 0; p < kTunePointCount; ++p) {
        RadioSpecPoint& e =
            editRadioSpecs.RadioSpecs[static_cast<std::size_t>(RadioSpecIndex(type, range, p))];
        for (int c = 0; c < kRsColumnCount; ++c)
            store(e, static_cast<RsColumn>(c), field(static_cast<RsColumn>(c), p).numVal());
    }
}

}  // namespace tgx
