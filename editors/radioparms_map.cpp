/*
 * Drives the radio settings editor: the state of its controls, the rules that tie one control to
 * another, and the working record editParms that they are shown from and read back into. Load
 * builds fresh controls with events off, then UpdateChanges copies a record in, shows it and turns
 * events on. User actions go through selectCombo, setSlider, selectOption and setCheck, which run
 * a handler only on a real change, and the handlers apply the dependent rules. While eventsEnabled
 * is false, the dependent updates do not write control values into the record and
 * FillNetworkSpeeds does nothing. Commit reads the controls back and validates the frequencies.
 */
#include "editors/radioparms_map.h"

#include <algorithm>
#include <cmath>

#include "core/features.h"
#include "core/modes.h"
#include "core/shortid.h"
#include "core/specialfreqs.h"
#include "deck/freqvalidate.h"
#include "deck/radiogeneral.h"
#include "deck/radiotables.h"
#include "editors/radioparms_map_internal.h"
#include "link/portfeatures.h"
#include "platform/help.h"
#include "platform/msgbox.h"
#include "util/cp1252.h"
#include "util/numtext.h"
#include "util/radioid.h"

namespace tgx {

namespace nf = numfield;

// Each row is the text followed by the parity, stop and data codes. The order matters because
// DataFormatIndex computes the row number instead of searching: 8-bit rows first, then by parity
// (none, odd, even), then by stop bits.
const std::array<DataFormatRow, 12> kDataFormats{{
    {"8 Bits, No Parity, 1 Stop", 0, 1, 3},
    {"8 Bits, No Parity, 2 Stop", 0, 3, 3},
    {"8 Bits, Odd Parity, 1 Stop", 1, 1, 3},
    {"8 Bits, Odd Parity, 2 Stop", 1, 3, 3},
    {"8 Bits, Even Parity, 1 Stop", 3, 1, 3},
    {"8 Bits, Even Parity, 2 Stop", 3, 3, 3},
    {"7 Bits, No Parity, 1 Stop", 0, 1, 2},
    {"7 Bits, No Parity, 2 Stop", 0, 3, 2},
    {"7 Bits, Odd Parity, 1 Stop", 1, 1, 2},
    {"7 Bits, Odd Parity, 2 Stop", 1, 3, 2},
    {"7 Bits, Even Parity, 1 Stop", 3, 1, 2},
    {"7 Bits, Even Parity, 2 Stop", 3, 3, 2},
}};

// Inverse of the kDataFormats table. Parity 3, stop 3, data 2 gives 6 + 2 * 2 + 1 = 11, the "7
// Bits, Even Parity, 2 Stop" row. Codes that are not in the table still land on a valid row:
// unknown parity counts as none, and other stop or data values count as 1 stop and 8 bits.
int DataFormatIndex(int16_t parity, int16_t stop, int16_t data) {
    const int parityRow = parity == 3 ? 2 : parity == 1 ? 1 : 0;
    return (data == 2 ? 6 : 0) + parityRow * 2 + (stop == 3 ? 1 : 0);
}

// Depends on the frequency grid's fields standing last in Fd, from RxFreq0 up to Count, in columns
// of kFreqRows each, so the remainder is the row. Fields before the grid give -1, which
// fieldGotFocus uses to tell the two kinds apart.
int RowOf(Fd field) {
    const int f = static_cast<int>(field);
    const int first = static_cast<int>(Fd::RxFreq0);
    if (f < first || f >= static_cast<int>(Fd::Count)) return -1;
    return (f - first) % kFreqRows;
}

// The masks do not overlap, so one choice from each line can be combined in a single value.
// Ext1FanCtrl is the one option that sets two bits. The analog inputs have no bit and fall to the
// default 0.
int16_t ExternalIoBits(Op option) {
    switch (option) {
        case Op::Ext1ChanSelect:
            return 0x40;
        case Op::Ext1Output:
            return 0x10;
        case Op::Ext1FanCtrl:
            return 0x0A;
        case Op::Ext2ChanSelect:
            return 0x80;
        case Op::Ext2Output:
            return 0x20;
        case Op::Ext2AntCtrl:
            return 0x04;
        case Op::Ext2RxTpOutput:
            return 0x01;
        default:
            return 0;
    }
}

// The level is an offset above -130 dBm: 0 reads "-130 dBm" and 90, the top of the threshold
// slider, reads "-40 dBm".
QString FormatRssiDbm(int16_t level) {
    return QString::number(level - 130) + " dBm";
}

// Labels show scaled values while the slider and the record keep raw steps. For the select
// voltage, 27 reads "2.7" with the configured decimal separator. For the scan time, 3 reads "60",
// and anything below 3 reads "0", meaning off.
QString SliderLabelText(Sl slider, int v) {
    switch (slider) {
        case Sl::SuspendPeriod:
            return QString::number(v * 50);
        case Sl::ExtTxTurnOn:
            return QString::number(v * 5);
        case Sl::ChanSelectVoltage:
            return QString::number(v / 10) + QString::fromLatin1(decimalSeparator.c_str()) +
                   QString::number(std::abs(v % 10));
        case Sl::ChanScanTime:
            return v < 3 ? QStringLiteral("0") : QString::number(v * 20);
        case Sl::RssiThreshold:
            return FormatRssiDbm(static_cast<int16_t>(v));
        default:
            return QString::number(v);
    }
}

// The item data is the speed code and stays the same for a speed across all lists (4800 is always
// 3), but its position does not: 4800 comes first at bandwidths 0 and 1 and second at bandwidth 2.
// An index kept across a refill can therefore mean another speed.
std::vector<std::pair<QString, int32_t>> NetworkSpeedItems(bool talvoraGRule, int32_t bandwidth) {
    if (talvoraGRule) {
        if (bandwidth == 0) return {{"4800 Full Chan", 3}, {"9600 Full Chan", 7}};
        return {{"4800 Half Chan", 3}};
    }
    if (bandwidth == 0) return {{"4800 Full Chan", 3}, {"9600 Full Chan", 7}, {"19200 Full Chan", 8}};
    if (bandwidth == 1) return {{"4800 Half Chan", 3}, {"9600 Half Chan", 7}};
    return {{"2400 Quarter Chan", 1}, {"4800 Quarter Chan", 3}};
}

namespace {

// The type defaults must be applied first, since the assignments after them override the format,
// limits, length and steps. A step left out of the call becomes 0 and does not keep the type's
// default.
nf::NumSettings Settings(int16_t type, const char* format, double min, double max, int16_t maxLength,
                         double up = 0, double page = 0, double ctrlUp = 0, double ctrlPage = 0) {
    nf::NumSettings s;
    s.NumType = type;
    nf::SetTypeDefaults(s);
    s.NumFormat = format;
    s.NumMin = min;
    s.NumMax = max;
    s.MaxLength = maxLength;
    s.NumIncUpDn = up;
    s.NumIncPageUpDn = page;
    s.NumIncCtrlUpDn = ctrlUp;
    s.NumIncCtrlPageUpDn = ctrlPage;
    return s;
}

}  // namespace

// Sets up the lists, ranges, captions and field formats that do not depend on a record. Load also
// constructs a temporary editor just to take its controls, so whatever is set here is what each
// load starts from.
RadioParmsEditor::RadioParmsEditor() {
    auto items = [](std::initializer_list<std::pair<const char*, int32_t>> list) {
        std::vector<std::pair<QString, int32_t>> out;
        for (const auto& [text, data] : list) out.emplace_back(QString::fromLatin1(text), data);
        return out;
    };
    combo(Cb::ModemType).items = items({{"None", 0},
                                        {"Talvora-G", 1},
                                        {"Talvora-GX", 2},
                                        {"Talvora-K", 3},
                                        {"Talvora-NVX", 4},
                                        {"Unknown", 5}});
    combo(Cb::TalvoraGCompatibility).items = items({{"Talvora-GX", 0}, {"Talvora-G", 1}});
    combo(Cb::SleepMode).items = items({{"Disabled", 0}, {"Enabled", 1}});
    combo(Cb::DataDelivery).items = items({{"All", 0}, {"Selective", 1}});
    combo(Cb::TxBreak).items = items({{"Ignore Break", 0}, {"Transmit Break", 1}});
    combo(Cb::DataFwdTimerFast).items = items({{"Normal", 0}, {"Fast", 1}});
    for (int i = 0; i < static_cast<int>(kDataFormats.size()); ++i)
        combo(Cb::DataFormat).items.emplace_back(QString::fromLatin1(kDataFormats[i].text), i);
    combo(Cb::DteBaudRate).items =
        items({{"1200", 3}, {"2400", 12}, {"4800", 13}, {"9600", 14}, {"19200", 15}});
    for (int i = 0; i < kChannelCount; ++i)
        combo(Cb::SelectedChan).items.emplace_back(QString::number(i + 1), i);

    struct SliderDef {
        Sl id;
        int min, max, small, large;
        const char* label;
    };
    // Columns are minimum, maximum, small step, large step and starting label. The value is
    // assigned directly and not through setSlider, so no handler runs during construction and the
    // label has to come from this table.
    for (const SliderDef& d : {SliderDef{Sl::CwidInterval, 0, 255, 1, 5, "0"},
                               {Sl::ActivityTimeout, 1, 255, 1, 5, "1"},
                               {Sl::SuspendPeriod, 0, 240, 1, 4, "0"},
                               {Sl::ExtTxTurnOn, 0, 20, 1, 4, "0"},
                               {Sl::DeferredDelivery, 0, 200, 1, 5, "0"},
                               {Sl::TxFanCtrlValue, 5, 255, 5, 5, "5"},
                               {Sl::ChanSelectVoltage, 0, 100, 1, 5, "0.0"},
                               {Sl::ChanScanTime, 2, 250, 2, 6, "0"},
                               {Sl::TxTimeout, 0, 120, 1, 5, "0"},
                               {Sl::RssiThreshold, 0, 90, 1, 10, "-130 dBm"},
                               {Sl::FreqChannels, 0, 12, 1, 3, ""}}) {
        SliderState& s = slider(d.id);
        s.min = d.min;
        s.max = d.max;
        s.smallStep = d.small;
        s.largeStep = d.large;
        s.value = d.min;
        s.label = QString::fromLatin1(d.label);
    }
    // Replaces the table's "0.0" so that the starting label uses the same decimal separator as
    // SliderLabelText.
    slider(Sl::ChanSelectVoltage).label = "0" + QString::fromLatin1(decimalSeparator.c_str()) + "0";

    struct OptionDef {
        Op id;
        int group;
        const char* caption;
    };
    // The group number is what makes options exclusive: selectOption clears all others with the
    // same number. A new option placed in the wrong group would silently deselect an unrelated
    // setting.
    for (const OptionDef& d : {OptionDef{Op::Ext1Input, 1, "Analog Input"},
                               {Op::Ext1FanCtrl, 1, "Tx Controlled Fan *"},
                               {Op::Ext1Output, 1, "Digital Output"},
                               {Op::Ext1ChanSelect, 1, "Channel Select 1"},
                               {Op::Ext2Input, 2, "Analog Input"},
                               {Op::Ext2RxTpOutput, 2, "Rx TP Output"},
                               {Op::Ext2AntCtrl, 2, "Ant. SW Control *"},
                               {Op::Ext2Output, 2, "Digital Output"},
                               {Op::Ext2ChanSelect, 2, "Channel Select 2"},
                               {Op::RTS, 3, "RTS"},
                               {Op::DOX, 3, "DOX"},
                               {Op::DcdActive, 4, "Active"},
                               {Op::DcdSwitched, 4, "Switched"},
                               {Op::Remote, 5, "Remote"},
                               {Op::Master, 5, "Master"},
                               {Op::CsmaDisabled, 6, "Disabled"},
                               {Op::CsmaBuffer, 6, "Enabled - Buffer Data"},
                               {Op::CsmaDiscard, 6, "Enabled - Discard Data"},
                               {Op::TxOnly, 7, "Tx Only"},
                               {Op::RxOnly, 7, "Rx Only"},
                               {Op::Transceiver, 7, "Transceiver"},
                               {Op::LoRxBand, 8, "Low Rx"},
                               {Op::HiRxBand, 8, "High Rx"},
                               {Op::Sa7025Synth, 9, "SA7025"},
                               {Op::Sa7026Synth, 9, "SA7026/SA8026"}}) {
        option(d.id).group = d.group;
        option(d.id).caption = QString::fromLatin1(d.caption);
    }

    field(Fd::ShortID).settings = Settings(nf::UserDecimal, "0", 1, 254, 3, 1, 10);
    field(Fd::ModemBoardRev).settings = Settings(nf::UserDecimal, "0", 0, 100, 0);
    // Limits for this type are character codes, 48 ('0') to 90 ('Z'). The punctuation between the
    // digits and the letters lies inside that range and is dropped separately by CwidKeyPress.
    field(Fd::Cwid).settings = Settings(nf::ASCII, "A", 48, 90, 9);
    field(Fd::FreqWarp).settings = Settings(nf::SignedDecimalByte, "0", -128, 127, 4, 1, 10);
    // Stays locked until the user ticks EnableFreqWarp and confirms the warning in onCheckClick.
    field(Fd::FreqWarp).enabled = false;
    for (int r = 0; r < kFreqRows; ++r) {
        field(RxFreq(r)).settings = Settings(nf::RadioFrequency, "0.000000", 100, 999, 10, 0.1, 0.1, 1, 10);
        field(TxFreq(r)).settings = field(RxFreq(r)).settings;
        field(PwrSetting(r)).settings = Settings(nf::DecimalByte, "0", 0, 255, 3, 1, 10);
    }
}

// ---- Primitive selections ---------------------------------------------------------------------

void RadioParmsEditor::selectCombo(Cb id, int index) {
    ComboState& cb = combo(id);
    if (index < -1 || index >= static_cast<int>(cb.items.size()) || index == cb.index) return;
    cb.index = index;
    if (index >= 0) onComboClick(id);
}

// A value out of range is dropped, not clamped; use clampSlider for values from a record. Setting
// the current value runs no handler, so the label is not refreshed either. The enabled flag is not
// checked, which lets the update rules move a disabled slider.
void RadioParmsEditor::setSlider(Sl id, int value, bool scrolling) {
    SliderState& s = slider(id);
    if (value < s.min || value > s.max || value == s.value) return;
    s.value = value;
    onSliderChange(id, scrolling);
}

void RadioParmsEditor::clampSlider(Sl id, int value) {
    const SliderState& s = slider(id);
    setSlider(id, std::clamp(value, s.min, s.max));
}

// The new option is marked selected before its handler runs, so the dependent updates called from
// there already see the new choice.
void RadioParmsEditor::selectOption(Op id) {
    if (selected(id)) return;
    const int group = option(id).group;
    for (OptionState& o : c.options)
        if (o.group == group) o.selected = false;
    option(id).selected = true;
    onOptionClick(id);
}

void RadioParmsEditor::setCheck(Ck id, bool checked) {
    if (check(id).checked == checked) return;
    check(id).checked = checked;
    onCheckClick(id);
}

void RadioParmsEditor::selectTab(int tab) {
    if (tab < 0 || tab > 3) return;
    c.tab = tab;
    EnableActiveTabFrames();
}

void RadioParmsEditor::setFieldText(Fd id, const QString& text) {
    field(id).text = text;
}

// Formats the number by the field's own settings and then filters the text, so it ends up in the
// form those settings allow. Unlike setFieldText, which stores typed text as it is.
void RadioParmsEditor::setFieldNumVal(Fd id, double value) {
    FieldState& f = field(id);
    f.text = nf::FilterText(nf::FormatNumber(value, f.settings, true), f.settings);
}

void RadioParmsEditor::setFieldTextByCode(Fd id, const QString& text) {
    FieldState& f = field(id);
    f.text = nf::NormalizeText(text, f.settings);
}

// Remembers only frequency grid fields, so that scrolling the channel rows can put the focus back
// on the same grid position.
void RadioParmsEditor::fieldGotFocus(Fd id) {
    if (RowOf(id) >= 0) lastFocusedField = id;
}

// Only records the request in focus, replacing an earlier one that is still there. The combo slot
// gets a filler value, as the kind says that the field counts.
void RadioParmsEditor::requestFocus(Fd id, bool selectAll) {
    focus = FocusRequest{FocusRequest::Field, id, Cb::ModemType, selectAll};
}

void RadioParmsEditor::requestFocus(Cb id) {
    focus = FocusRequest{FocusRequest::Combo, Fd::ShortID, id, false};
}

// Drops codes 58 to 64, the characters between '9' and 'A', by setting the key to 0.
void RadioParmsEditor::CwidKeyPress(int& keyAscii) {
    if (keyAscii >= 58 && keyAscii <= 64) keyAscii = 0;
}

// The selection is cleared along with the items, so a following selectCombo with a valid index
// counts as a change and runs the handler, even if the same index was selected before.
void RadioParmsEditor::setItems(Cb id, std::vector<std::pair<QString, int32_t>> items) {
    combo(id).items = std::move(items);
    combo(id).index = -1;
}

// With no match, the last or the first item is taken, so a non-empty list always ends with a
// selection. An empty list is left alone.
void RadioParmsEditor::selectByData(Cb id, int32_t value, bool fallbackLast) {
    const auto& items = combo(id).items;
    if (items.empty()) return;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].second == value) return selectCombo(id, static_cast<int>(i));
    selectCombo(id, fallbackLast ? static_cast<int>(items.size()) - 1 : 0);
}

bool RadioParmsEditor::chanSelectChosen() const {
    return selected(Op::Ext1ChanSelect) || selected(Op::Ext2ChanSelect);
}

// ---- Handlers ---------------------------------------------------------------------------------

void RadioParmsEditor::onComboClick(Cb id) {
    switch (id) {
        case Cb::ChanBandwidth:
            FillNetworkSpeeds(true);
            break;
        case Cb::TalvoraGCompatibility:
            FillNetworkSpeeds(false);
            break;
        case Cb::NetBaudRate:
            encodeDataRule();
            break;
        case Cb::ModemType:
            modemTypeRule();
            FillNetworkSpeeds(false);
            break;
        case Cb::RadioRange:
            if (combo(Cb::RadioType).index >= 0) tuneRangeRule();
            break;
        case Cb::RadioType:
            if (combo(Cb::RadioRange).index >= 0) radioTypeRule();
            break;
        case Cb::SleepMode:
            sleepModeRule();
            UpdateChanScanTime();
            break;
        default:
            break;
    }
}

void RadioParmsEditor::onSliderChange(Sl id, bool scrolling) {
    SliderState& s = slider(id);
    switch (id) {
        case Sl::FreqChannels:
            // shownTopChannelRow keeps the former top row until the end. Moving from 3 to 4,
            // ReadParameters runs with 4 as the new top and 3 as the rows still on screen;
            // updating it earlier would lose which channels the visible fields belong to.
            topChannelRow = static_cast<int16_t>(s.value);
            ReadParameters();
            ShowParameters(false);
            EnableActiveTabFrames();
            shownTopChannelRow = topChannelRow;
            if (!scrolling) requestFocus(lastFocusedField);
            return;
        case Sl::TxFanCtrlValue:
            // The label shows a value only when the fan option is chosen and the firmware supports
            // it, the same condition under which carriedFanTimeout returns one.
            s.label = selected(Op::Ext1FanCtrl) && SupportsFanControl(editParms.VersionInfo)
                          ? QString::number(s.value)
                          : QStringLiteral("0");
            return;
        default:
            s.label = SliderLabelText(id, s.value);
            break;
    }
    if (id == Sl::CwidInterval) field(Fd::Cwid).enabled = s.value >= 1;
    // A nonzero suspend period locks the scan time, so the lock is worked out again on each
    // change.
    if (id == Sl::SuspendPeriod) UpdateChanScanTime();
}

void RadioParmsEditor::onOptionClick(Op id) {
    SliderState& fan = slider(Sl::TxFanCtrlValue);
    switch (id) {
        case Op::Ext1Input:
        case Op::Ext1Output:
        case Op::Ext1ChanSelect:
            fan.enabled = false;
            fan.label = "0";
            dependentUpdates();
            break;
        case Op::Ext1FanCtrl:
            fan.enabled = SupportsFanControl(editParms.VersionInfo);
            fan.label = fan.enabled ? QString::number(fan.value) : QStringLiteral("0");
            dependentUpdates();
            break;
        case Op::Ext2Input:
        case Op::Ext2RxTpOutput:
        case Op::Ext2AntCtrl:
        case Op::Ext2Output:
        case Op::Ext2ChanSelect:
            dependentUpdates();
            break;
        // DCD can be chosen freely only with DOX. RTS forces it to Switched and locks both
        // options.
        case Op::DOX:
            option(Op::DcdActive).enabled = option(Op::DcdSwitched).enabled = true;
            break;
        case Op::RTS:
            option(Op::DcdActive).enabled = option(Op::DcdSwitched).enabled = false;
            selectOption(Op::DcdSwitched);
            break;
        case Op::Master:
            // The explicit UpdateChanScanTime below is needed: if sleep mode is already at index
            // 0, selectCombo runs no handler, yet the Master choice itself still locks the scan
            // time.
            selectCombo(Cb::SleepMode, 0);
            combo(Cb::SleepMode).enabled = false;
            UpdateChanScanTime();
            break;
        case Op::Remote:
            combo(Cb::SleepMode).enabled = true;
            UpdateChanScanTime();
            break;
        default:
            break;
    }
}

void RadioParmsEditor::onCheckClick(Ck id) {
    if (id != Ck::EnableFreqWarp) return;
    if (!check(id).checked) {
        field(Fd::FreqWarp).enabled = false;
        return;
    }
    MsgBoxRequest box;
    box.title = "Enable Frequency Warp Adjustment";
    box.icon = MsgIcon::Exclamation;
    box.buttons = MsgButtons::OkCancel;
    // Makes Cancel the default, so pressing Enter by habit does not unlock the adjustment.
    box.defaultButton = 2;
    box.helpContext = kHelpRadioParms;
    box.text =
        "This adjustment will alter the operating frequency of the TalvoraGX.  Changes to this value should "
        "be "
        "verified with a calibrated frequency monitor.\r\nClick OK to continue to adjust or click Cancel if "
        "you "
        "do not wish to adjust the Frequency Warp.";
    if (ShowMessageBox(box) == MsgResult::Ok) {
        field(Fd::FreqWarp).enabled = true;
    } else {
        field(Fd::FreqWarp).enabled = false;
        // Clearing the box re-enters this handler, which takes the unchecked branch and returns,
        // so the message is not shown twice.
        setCheck(Ck::EnableFreqWarp, false);
    }
}

void RadioParmsEditor::dependentUpdates() {
    UpdateSelectedChannel();
    UpdateChanScanTime();
    UpdateChanSelectVoltage();
}

// ---- Dependent settings -----------------------------------------------------------------------

void RadioParmsEditor::FillNetworkSpeeds(bool selectDefault) {
    if (!eventsEnabled) return;
    // Guards against recursion: selecting the compatibility below runs its click handler, which
    // calls this method again and returns at the check above.
    eventsEnabled = false;
    const int32_t b = combo(Cb::ChanBandwidth).data();
    ComboState& compat = combo(Cb::TalvoraGCompatibility);
    if (b == 2) {
        selectCombo(Cb::TalvoraGCompatibility, 0);
        compat.enabled = false;
    } else {
        compat.enabled = combo(Cb::ModemType).data() != 1;
    }
    // Must be read before setItems, which resets the index to -1.
    const int remembered = std::max(combo(Cb::NetBaudRate).index, 0);
    const bool gRule = combo(Cb::ModemType).data() == 1 || compat.index > 0;
    setItems(Cb::NetBaudRate, NetworkSpeedItems(gRule, b));
    const int count = static_cast<int>(combo(Cb::NetBaudRate).items.size());
    // The default is the first speed, 2400, at bandwidth 2 and the last one otherwise. For
    // example, with 19200 (index 2) at bandwidth 0, switching compatibility to Talvora-G leaves
    // two items, so 2 no longer fits and index 1, 9600, is chosen.
    const int fallback = b == 2 ? 0 : count - 1;
    selectCombo(Cb::NetBaudRate, !selectDefault && remembered < count ? remembered : fallback);
    encodeDataRule();
    eventsEnabled = true;
}

void RadioParmsEditor::encodeDataRule() {
    // Data inversion is offered only for the first quarter-channel speed, 2400. The check's own
    // state is left as it was when the box is hidden.
    const bool on = combo(Cb::ChanBandwidth).data() == 2 && combo(Cb::NetBaudRate).index == 0;
    check(Ck::InvertData).enabled = check(Ck::InvertData).visible = on;
}

void RadioParmsEditor::modemTypeRule() {
    const bool g = combo(Cb::ModemType).data() == 1;
    if (g) {
        combo(Cb::TalvoraGCompatibility).enabled = false;
        // Options that modem type 1 cannot use are moved to a permitted one before they are
        // disabled below; otherwise a disabled option could stay selected with no way for the user
        // to see why.
        if (selected(Op::Ext1FanCtrl)) selectOption(Op::Ext1Input);
        if (selected(Op::Ext2AntCtrl)) selectOption(Op::Ext2Input);
        if (selected(Op::TxOnly) || selected(Op::RxOnly)) selectOption(Op::Transceiver);
    } else {
        combo(Cb::TalvoraGCompatibility).enabled = true;
    }
    option(Op::Ext1FanCtrl).enabled = option(Op::Ext2AntCtrl).enabled = !g;
    option(Op::TxOnly).enabled = option(Op::RxOnly).enabled = option(Op::Transceiver).enabled = !g;
    c.frames[static_cast<int>(Fr::XcvrType)] = !g;
}

void RadioParmsEditor::tuneRangeRule() {
    // The low/high receive band choice applies only to deck type 0 with range 0, and only in
    // production mode.
    const bool on = combo(Cb::RadioType).data() == 0 && combo(Cb::RadioRange).data() == 0 && productionFlag;
    c.frames[static_cast<int>(Fr::RxHighLow)] = on;
    option(Op::LoRxBand).enabled = option(Op::HiRxBand).enabled = on;
}

// The ranges are refilled before tuneRangeRule because that rule reads the selected range. Decks 3
// and 4 have no 6.25 kHz and start at 25 kHz; the others start at 12.5 kHz. Selecting the
// bandwidth also refills the network speeds with their default.
void RadioParmsEditor::radioTypeRule() {
    const int32_t deck = combo(Cb::RadioType).data();
    EditorComboList ranges(*this, Cb::RadioRange);
    FillRangeCombo(ranges, deck);
    tuneRangeRule();
    if (deck == 3 || deck == 4) {
        setItems(Cb::ChanBandwidth, {{"25.0 kHz", 0}, {"12.5 kHz", 1}});
        selectCombo(Cb::ChanBandwidth, 0);
    } else {
        setItems(Cb::ChanBandwidth, {{"25.0 kHz", 0}, {"12.5 kHz", 1}, {"6.25 kHz", 2}});
        selectCombo(Cb::ChanBandwidth, 1);
    }
}

// Sleep mode fixes the suspend period at 2 steps, shown as 100, and the activity timeout reads "0"
// though its slider keeps its value.
void RadioParmsEditor::sleepModeRule() {
    SliderState& suspend = slider(Sl::SuspendPeriod);
    SliderState& activity = slider(Sl::ActivityTimeout);
    if (combo(Cb::SleepMode).index > 0) {
        suspend.enabled = false;
        setSlider(Sl::SuspendPeriod, 2);
        activity.enabled = false;
        activity.label = "0";
    } else {
        suspend.enabled = true;
        setSlider(Sl::SuspendPeriod, 0);
        activity.enabled = true;
        setSlider(Sl::ActivityTimeout, 5);
        // Set explicitly because the slider may already stand at 5, in which case setSlider runs
        // no handler and the label would stay at "0".
        activity.label = QString::number(activity.value);
    }
}

// First saves the current choice, then decides whether the list is usable. The save is skipped
// while the list is disabled, since it then shows channel 1 as a placeholder and the record's own
// channel must survive.
void RadioParmsEditor::UpdateSelectedChannel() {
    ComboState& list = combo(Cb::SelectedChan);
    if (list.enabled && eventsEnabled)
        editParms.Device0Parms.selectedChannelIndex = static_cast<int16_t>(list.index);
    if (SupportsSixteenChannels(editParms.VersionInfo)) {
        if (chanSelectChosen()) {
            selectCombo(Cb::SelectedChan, 0);
            list.enabled = false;
        } else {
            list.enabled = true;
            const int last = static_cast<int>(list.items.size()) - 1;
            // The stored index is held to the list's range, so a record with a larger or negative
            // value still shows a channel.
            selectCombo(Cb::SelectedChan,
                        std::clamp<int>(editParms.Device0Parms.selectedChannelIndex, 0, last));
        }
    } else {
        selectCombo(Cb::SelectedChan, 0);
        list.enabled = false;
    }
    EnableActiveTabFrames();
}

// Saves, then locks or restores. With 50 stored, choosing Master saves 50, moves the slider to its
// minimum and disables it. Going back to Remote saves nothing, as the slider is disabled, and
// brings 50 back from the record. Saving after the move would overwrite the value with the
// placeholder.
void RadioParmsEditor::UpdateChanScanTime() {
    SliderState& s = slider(Sl::ChanScanTime);
    if (eventsEnabled)
        if (auto v = carriedScanTime()) editParms.Device0Parms.channelScanTimeValue = *v;
    const bool locked = selected(Op::Master) || combo(Cb::SleepMode).index != 0 ||
                        slider(Sl::SuspendPeriod).value != 0 || chanSelectChosen();
    if (SupportsSixteenChannels(editParms.VersionInfo) && !locked) {
        s.enabled = true;
        clampSlider(Sl::ChanScanTime, editParms.Device0Parms.channelScanTimeValue);
    } else {
        setSlider(Sl::ChanScanTime, s.min);
        s.enabled = false;
    }
    EnableActiveTabFrames();
}

// Works like UpdateChanScanTime, but with the opposite condition: the voltage is usable only when
// one of the channel select options is chosen, which is just when the scan time is locked.
void RadioParmsEditor::UpdateChanSelectVoltage() {
    SliderState& s = slider(Sl::ChanSelectVoltage);
    if (eventsEnabled)
        if (auto v = carriedSelectVoltage()) editParms.Device0Parms.channelSelectVoltageValue = *v;
    if (SupportsSixteenChannels(editParms.VersionInfo) && chanSelectChosen()) {
        s.enabled = true;
        clampSlider(Sl::ChanSelectVoltage, editParms.Device0Parms.channelSelectVoltageValue);
    } else {
        setSlider(Sl::ChanSelectVoltage, s.min);
        s.enabled = false;
    }
    EnableActiveTabFrames();
}

// A disabled slider, or a label that shows "0" because its line or the firmware has no such
// setting, carries no value: the record keeps what it holds. The labels show the sliders' values
// whenever they carry one.
std::optional<int16_t> RadioParmsEditor::carriedFanTimeout() const {
    if (!(selected(Op::Ext1FanCtrl) && SupportsFanControl(editParms.VersionInfo))) return std::nullopt;
    return static_cast<int16_t>(c.sliders[static_cast<int>(Sl::TxFanCtrlValue)].value);
}

std::optional<int16_t> RadioParmsEditor::carriedScanTime() const {
    const SliderState& s = c.sliders[static_cast<int>(Sl::ChanScanTime)];
    if (!s.enabled) return std::nullopt;
    // The slider's minimum is 2, so a stored 0 or 1 is displayed as 2 and has to be kept from the
    // record below. Stored 1 with the slider at 2 returns 1; stored 100 with the slider pulled
    // down to 2 returns 0.
    if (s.value >= 3) return static_cast<int16_t>(s.value);
    // The low end reads "0" (scanning off), which stands for every stored value below 3 alike.
    const int16_t stored = editParms.Device0Parms.channelScanTimeValue;
    return stored >= 0 && stored < 3 ? stored : int16_t{0};
}

std::optional<int16_t> RadioParmsEditor::carriedSelectVoltage() const {
    const SliderState& s = c.sliders[static_cast<int>(Sl::ChanSelectVoltage)];
    if (!s.enabled) return std::nullopt;
    return static_cast<int16_t>(s.value);
}

void RadioParmsEditor::EnableActiveTabFrames() {
    for (int i = 0; i < 4; ++i) c.tabFrames[i] = i == c.tab;
}

// ---- Window protocol --------------------------------------------------------------------------

void RadioParmsEditor::Load() {
    // The controls are created afresh at each load; nothing they showed last time may linger (a
    // slider set to the value it already had runs no handler, so its label would stay stale).
    c = RadioParmsEditor().c;
    eventsEnabled = false;
    // Assigned directly because setSlider would run the scroll handler, which reads the controls
    // into the record.
    slider(Sl::FreqChannels).value = 0;
    topChannelRow = shownTopChannelRow = 0;
    for (Cb id : {Cb::RadioType, Cb::RadioRange, Cb::ChanBandwidth}) combo(id).enabled = productionFlag;
    c.frames[static_cast<int>(Fr::RxHighLow)] = c.frames[static_cast<int>(Fr::Sa702xSynth)] = productionFlag;
    for (Op id : {Op::LoRxBand, Op::HiRxBand, Op::Sa7025Synth, Op::Sa7026Synth})
        option(id).enabled = productionFlag;
    combo(Cb::ModemType).enabled = engineeringFlag;
    selectTab(0);
    lastFocusedField = RxFreq(0);
    EditorComboList types(*this, Cb::RadioType);
    FillRadioTypeCombo(types);
}

void RadioParmsEditor::FillRangeList() {
    EditorComboList ranges(*this, Cb::RadioRange);
    FillRangeCombo(ranges, combo(Cb::RadioType).data());
}

void RadioParmsEditor::UpdateChanges(const RadioParms& working) {
    editParms = working;
    setCheck(Ck::EnableFreqWarp, false);
    // Needed besides setCheck, which does nothing when the box was already clear.
    field(Fd::FreqWarp).enabled = false;
    setItems(Cb::NetBaudRate, NetworkSpeedItems(false, 0));
    // With events on, the updates run while showing would save the previous controls' values over
    // the record just copied in.
    eventsEnabled = false;
    ShowParameters(true);
    eventsEnabled = true;
    // Has to follow the line that turns events on, since it returns at once without them. The
    // speed position set while showing is kept if it fits the rebuilt list.
    FillNetworkSpeeds(false);
    EnableActiveTabFrames();
}

// Reads the controls into editParms and returns kCommitted only if the short ID and the
// frequencies pass. On failure it opens the tab concerned and requests focus there; the other
// values read stay in editParms.
int RadioParmsEditor::Commit() {
    ReadParameters();
    if (shortIdRejected) {
        // The record still holds the former ID; programming a made-up one would take the unit
        // off its network, so the user has to choose.
        selectTab(static_cast<int>(Tab::Modem));
        requestFocus(Fd::ShortID, true);
        return kShortIdRejected;
    }
    const int16_t code = ValidateFrequencies(editParms, true, engineeringFlag);
    if (code == kFrequenciesValid) return kCommitted;
    ShowValidationFault(code);
    return code;
}

void RadioParmsEditor::ShowValidationFault(int16_t code) {
    if (code == kSpecialNeedsQuarter) {
        selectTab(static_cast<int>(Tab::Radio));
        requestFocus(Cb::ChanBandwidth);
        return;
    }
    SelectFrequencyInError(code);
}

// Codes below 16 are transmit channels, the rest receive channels offset by 16. The channel is
// scrolled to the top row where possible. The slider ends at 12, so code 30, receive channel index
// 14, sets it to 12 and focuses row 2.
void RadioParmsEditor::SelectFrequencyInError(int16_t freqIndex) {
    selectTab(static_cast<int>(Tab::Frequencies));
    const bool tx = freqIndex < 16;
    const int channel = tx ? freqIndex : freqIndex - 16;
    const int max = slider(Sl::FreqChannels).max;
    int row;
    if (channel <= max) {
        setSlider(Sl::FreqChannels, channel);
        row = 0;
    } else {
        setSlider(Sl::FreqChannels, max);
        row = channel - max;
    }
    const int rows = multiChannelRows ? kFreqRows : 1;
    // Comes after the slider move, whose handler may request focus on the last used field; this
    // request replaces it. When only one row is shown, a channel further down gets no focus
    // request.
    if (row >= 0 && row < rows) requestFocus(tx ? TxFreq(row) : RxFreq(row));
}

void RadioParmsEditor::DefaultFrequencies() {
    // Takes in the unsaved edits first, since ShowParameters below redraws the controls from the
    // record and would otherwise discard them.
    ReadParameters();
    SetDefaultFrequencies(editParms);
    ValidateFrequencies(editParms, false, engineeringFlag);
    ShowParameters(false);
}

// Page Up (33) and Page Down (34) without modifiers scroll the channel rows by one on the
// frequencies tab. At either end setSlider ignores the move, but the key still counts as handled
// and the focus returns to the last grid field.
bool RadioParmsEditor::PreviewKey(int keyCode, int shift) {
    if ((keyCode != 33 && keyCode != 34) || shift != 0 || c.tab != static_cast<int>(Tab::Frequencies))
        return false;
    setSlider(Sl::FreqChannels, slider(Sl::FreqChannels).value + (keyCode == 33 ? -1 : 1));
    requestFocus(lastFocusedField, true);
    return true;
}

}  // namespace tgx
