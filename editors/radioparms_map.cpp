#include "editors/radioparms_map.h"

#include <algorithm>
#include <cmath>

#include "core/features.h"
#include "core/modes.h"
#include "core/shortid.h"
#include "core/specialfreqs.h"
#include "core/util/cp1252.h"
#include "core/util/numtext.h"
#include "core/util/radioid.h"
#include "deck/freqvalidate.h"
#include "deck/radiogeneral.h"
#include "deck/radiotables.h"
#include "link/portfeatures.h"
#include "platform/help.h"
#include "platform/msgbox.h"

namespace tgx {

namespace nf = numfield;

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

int DataFormatIndex(int16_t parity, int16_t stop, int16_t data) {
    const int parityRow = parity == 3 ? 2 : parity == 1 ? 1 : 0;
    return (data == 2 ? 6 : 0) + parityRow * 2 + (stop == 3 ? 1 : 0);
}

int RowOf(Fd field) {
    const int f = static_cast<int>(field);
    const int first = static_cast<int>(Fd::RxFreq0);
    if (f < first || f >= static_cast<int>(Fd::Count)) return -1;
    return (f - first) % kFreqRows;
}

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

QString FormatRssiDbm(int16_t level) {
    return QString::number(level - 130) + " dBm";
}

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

// The editor's lists seen through the interface the shared list fillers take; a selection made
// through it runs the list's handling like any other.
class EditorComboList final : public ComboList {
  public:
    EditorComboList(RadioParmsEditor& editor, Cb id) : editor_(editor), id_(id) {}
    int currentIndex() const override { return editor_.combo(id_).index; }
    void setCurrentIndex(int index) override { editor_.selectCombo(id_, index); }
    int count() const override { return static_cast<int>(editor_.combo(id_).items.size()); }
    int32_t itemData(int index) const override { return editor_.combo(id_).items.at(index).second; }
    void clear() override {
        editor_.combo(id_).items.clear();
        editor_.combo(id_).index = -1;
    }
    void insertItem(int position, const std::string& text, int32_t data) override {
        auto& items = editor_.combo(id_).items;
        position = std::clamp(position, 0, static_cast<int>(items.size()));
        items.insert(items.begin() + position, {QString::fromLatin1(text.c_str()), data});
    }

  private:
    RadioParmsEditor& editor_;
    Cb id_;
};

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

// A label's text as a whole number, as the 16-bit field takes it.
std::optional<int16_t> LabelNumber(const QString& text) {
    auto v = TextToInt32(text.toLatin1().toStdString());
    if (!v) return std::nullopt;
    return static_cast<int16_t>(*v);
}

std::optional<double> TextNumber(const QString& text) {
    return TextToDouble(text.toLatin1().toStdString());
}

}  // namespace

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
    slider(Sl::ChanSelectVoltage).label = "0" + QString::fromLatin1(decimalSeparator.c_str()) + "0";

    struct OptionDef {
        Op id;
        int group;
        const char* caption;
    };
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
    field(Fd::Cwid).settings = Settings(nf::ASCII, "A", 48, 90, 9);
    field(Fd::FreqWarp).settings = Settings(nf::SignedDecimalByte, "0", -128, 127, 4, 1, 10);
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

void RadioParmsEditor::setFieldNumVal(Fd id, double value) {
    FieldState& f = field(id);
    f.text = nf::FilterText(nf::FormatNumber(value, f.settings, true), f.settings);
}

void RadioParmsEditor::setFieldTextByCode(Fd id, const QString& text) {
    FieldState& f = field(id);
    f.text = nf::NormalizeText(text, f.settings);
}

void RadioParmsEditor::fieldGotFocus(Fd id) {
    if (RowOf(id) >= 0) lastFocusedField = id;
}

void RadioParmsEditor::requestFocus(Fd id, bool selectAll) {
    focus = FocusRequest{FocusRequest::Field, id, Cb::ModemType, selectAll};
}

void RadioParmsEditor::requestFocus(Cb id) {
    focus = FocusRequest{FocusRequest::Combo, Fd::ShortID, id, false};
}

void RadioParmsEditor::CwidKeyPress(int& keyAscii) {
    if (keyAscii >= 58 && keyAscii <= 64) keyAscii = 0;
}

void RadioParmsEditor::setItems(Cb id, std::vector<std::pair<QString, int32_t>> items) {
    combo(id).items = std::move(items);
    combo(id).index = -1;
}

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
            topChannelRow = static_cast<int16_t>(s.value);
            ReadParameters();
            ShowParameters(false);
            EnableActiveTabFrames();
            shownTopChannelRow = topChannelRow;
            if (!scrolling) requestFocus(lastFocusedField);
            return;
        case Sl::TxFanCtrlValue:
            s.label = selected(Op::Ext1FanCtrl) && SupportsFanControl(editParms.VersionInfo)
                          ? QString::number(s.value)
                          : QStringLiteral("0");
            return;
        default:
            s.label = SliderLabelText(id, s.value);
            break;
    }
    if (id == Sl::CwidInterval) field(Fd::Cwid).enabled = s.value >= 1;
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
        case Op::DOX:
            option(Op::DcdActive).enabled = option(Op::DcdSwitched).enabled = true;
            break;
        case Op::RTS:
            option(Op::DcdActive).enabled = option(Op::DcdSwitched).enabled = false;
            selectOption(Op::DcdSwitched);
            break;
        case Op::Master:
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
    eventsEnabled = false;
    const int32_t b = combo(Cb::ChanBandwidth).data();
    ComboState& compat = combo(Cb::TalvoraGCompatibility);
    if (b == 2) {
        selectCombo(Cb::TalvoraGCompatibility, 0);
        compat.enabled = false;
    } else {
        compat.enabled = combo(Cb::ModemType).data() != 1;
    }
    const int remembered = std::max(combo(Cb::NetBaudRate).index, 0);
    const bool gRule = combo(Cb::ModemType).data() == 1 || compat.index > 0;
    setItems(Cb::NetBaudRate, NetworkSpeedItems(gRule, b));
    const int count = static_cast<int>(combo(Cb::NetBaudRate).items.size());
    const int fallback = b == 2 ? 0 : count - 1;
    selectCombo(Cb::NetBaudRate, !selectDefault && remembered < count ? remembered : fallback);
    encodeDataRule();
    eventsEnabled = true;
}

void RadioParmsEditor::encodeDataRule() {
    const bool on = combo(Cb::ChanBandwidth).data() == 2 && combo(Cb::NetBaudRate).index == 0;
    check(Ck::InvertData).enabled = check(Ck::InvertData).visible = on;
}

void RadioParmsEditor::modemTypeRule() {
    const bool g = combo(Cb::ModemType).data() == 1;
    if (g) {
        combo(Cb::TalvoraGCompatibility).enabled = false;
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
    const bool on = combo(Cb::RadioType).data() == 0 && combo(Cb::RadioRange).data() == 0 && productionFlag;
    c.frames[static_cast<int>(Fr::RxHighLow)] = on;
    option(Op::LoRxBand).enabled = option(Op::HiRxBand).enabled = on;
}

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
        activity.label = QString::number(activity.value);
    }
}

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
            selectCombo(Cb::SelectedChan,
                        std::clamp<int>(editParms.Device0Parms.selectedChannelIndex, 0, last));
        }
    } else {
        selectCombo(Cb::SelectedChan, 0);
        list.enabled = false;
    }
    EnableActiveTabFrames();
}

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
    field(Fd::FreqWarp).enabled = false;
    setItems(Cb::NetBaudRate, NetworkSpeedItems(false, 0));
    eventsEnabled = false;
    ShowParameters(true);
    eventsEnabled = true;
    FillNetworkSpeeds(false);
    EnableActiveTabFrames();
}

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
    if (row >= 0 && row < rows) requestFocus(tx ? TxFreq(row) : RxFreq(row));
}

void RadioParmsEditor::DefaultFrequencies() {
    ReadParameters();
    SetDefaultFrequencies(editParms);
    ValidateFrequencies(editParms, false, engineeringFlag);
    ShowParameters(false);
}

bool RadioParmsEditor::PreviewKey(int keyCode, int shift) {
    if ((keyCode != 33 && keyCode != 34) || shift != 0 || c.tab != static_cast<int>(Tab::Frequencies))
        return false;
    setSlider(Sl::FreqChannels, slider(Sl::FreqChannels).value + (keyCode == 33 ? -1 : 1));
    requestFocus(lastFocusedField, true);
    return true;
}

// ---- Record to controls -----------------------------------------------------------------------

void RadioParmsEditor::ShowParameters(bool updateDependents) {
    RadioParms& p = editParms;
    const int32_t keptType = p.RadioInfo.radioType;
    const int32_t keptRange = p.RadioInfo.radioRange;
    const VersionInfo& v = p.VersionInfo;
    const Device0Parms& d0 = p.Device0Parms;
    const PortParms& d1 = p.Device1Parms.port;

    selectByData(Cb::ModemType, v.modemTypeCode, true);
    setFieldNumVal(Fd::ModemBoardRev, v.boardRev);
    SetupIdField(field(Fd::ShortID), v);
    setFieldNumVal(Fd::ShortID, d0.originAddress);
    const auto serial = static_cast<uint32_t>(static_cast<int64_t>(v.serialNumber));
    c.serNum = QString::number(serial) + " - " + QString::fromLatin1(IdToAlpha(serial).c_str());
    c.comment = QString::fromStdU16String(Cp1252ToUtf16(v.comment)).left(24);
    selectCombo(Cb::TalvoraGCompatibility,
                combo(Cb::ModemType).data() == 1 || p.Device0Parms.talvoraGCompatibility ? 1 : 0);
    selectCombo(Cb::DataDelivery, p.Device0Parms.selectiveDataDelivery ? 1 : 0);
    check(Ck::TxOnlineDiag).checked = p.Device0Parms.txDiagnostics;
    selectOption(p.Device0Parms.masterMode ? Op::Master : Op::Remote);

    if (PrimarySupportsCwid(v)) {
        slider(Sl::CwidInterval).enabled = true;
        clampSlider(Sl::CwidInterval, p.CwidInfo.interval);
        setFieldTextByCode(Fd::Cwid, QString::fromLatin1(p.CwidInfo.string.c_str()));
        field(Fd::Cwid).enabled = slider(Sl::CwidInterval).value >= 1;
    } else {
        slider(Sl::CwidInterval).enabled = false;
        setSlider(Sl::CwidInterval, 0);
        field(Fd::Cwid).enabled = false;
        field(Fd::Cwid).text.clear();
    }
    clampSlider(Sl::ExtTxTurnOn, p.Device0Parms.extendedTxTurnOn / 5);

    if (p.Device0Parms.activityTimeout != 0) {
        selectCombo(Cb::SleepMode, 0);
        clampSlider(Sl::SuspendPeriod, p.Device0Parms.suspendPeriod);
        clampSlider(Sl::ActivityTimeout, p.Device0Parms.activityTimeout);
    } else {
        selectCombo(Cb::SleepMode, 1);
    }

    selectOption(p.Device1Parms.doxMode ? Op::DOX : Op::RTS);
    selectOption(d1.dcdSwitched ? Op::DcdSwitched : Op::DcdActive);
    selectByData(Cb::DteBaudRate, d1.dteBaudRate, true);
    selectCombo(Cb::DataFormat, DataFormatIndex(d1.parityBits, d1.stopBits, d1.dataBits));
    selectCombo(Cb::DataFwdTimerFast, d1.dataForwardTimer >= 10 ? 0 : 1);
    selectCombo(Cb::TxBreak, d1.txBreakCharacter ? 1 : 0);

    if (SupportsDeferredDelivery(v)) {
        slider(Sl::DeferredDelivery).enabled = true;
        clampSlider(Sl::DeferredDelivery, d1.deferredDataDelivery);
    } else {
        slider(Sl::DeferredDelivery).enabled = false;
        setSlider(Sl::DeferredDelivery, 0);
    }
    clampSlider(Sl::TxFanCtrlValue, d0.txControlledFanValue);
    option(Op::Ext1FanCtrl).caption = SupportsFanControl(v) ? "Tx Controlled Fan *" : "Temp Controlled Fan *";

    // External I/O lines.
    const int io = d0.externalIo;
    const bool sixteen = SupportsSixteenChannels(v);
    if (v.modemTypeCode != 1) {
        const bool outputs = SupportsExtOutputSelect(v);
        option(Op::Ext1Output).enabled = option(Op::Ext2Output).enabled = outputs;
        option(Op::Ext1FanCtrl).enabled = option(Op::Ext2AntCtrl).enabled = true;
        option(Op::Ext1ChanSelect).enabled = option(Op::Ext2ChanSelect).enabled = sixteen;
        if ((io & 0x40) && sixteen)
            selectOption(Op::Ext1ChanSelect);
        else if ((io & 0x10) && outputs)
            selectOption(Op::Ext1Output);
        else if (io & 0x0A)
            selectOption(Op::Ext1FanCtrl);
        else
            selectOption(Op::Ext1Input);
        if ((io & 0x80) && sixteen)
            selectOption(Op::Ext2ChanSelect);
        else if ((io & 0x20) && outputs)
            selectOption(Op::Ext2Output);
        else if (io & 0x04)
            selectOption(Op::Ext2AntCtrl);
        else if (io & 0x01)
            selectOption(Op::Ext2RxTpOutput);
        else
            selectOption(Op::Ext2Input);
    } else {
        for (Op id : {Op::Ext1Output, Op::Ext2Output, Op::Ext1FanCtrl, Op::Ext2AntCtrl, Op::Ext1ChanSelect,
                      Op::Ext2ChanSelect})
            option(id).enabled = false;
        selectOption(Op::Ext1Input);
        selectOption(io & 0x01 ? Op::Ext2RxTpOutput : Op::Ext2Input);
    }

    selectByData(Cb::RadioType, keptType, true);
    if (combo(Cb::RadioRange).index < 0) {
        // A range list that has never had a selection is still the one for the first deck type.
        EditorComboList ranges(*this, Cb::RadioRange);
        FillRangeCombo(ranges, combo(Cb::RadioType).data());
    }
    selectByData(Cb::RadioRange, keptRange, true);

    const int32_t deck = p.RadioInfo.radioType;
    if (deck == 3 || deck == 4) {
        combo(Cb::ChanBandwidth).enabled = true;
        if (p.RadioInfo.q6x7Bw6p25kAvailable && p.RadioInfo.q6x7Bw12p5kAvailable)
            setItems(Cb::ChanBandwidth, {{"Half (12.50 kHz)", 1}, {"Quarter (6.25 kHz)", 2}});
        else
            setItems(Cb::ChanBandwidth, {{"Full (25.00 kHz)", 0}, {"Half (12.50 kHz)", 1}});
    } else {
        combo(Cb::ChanBandwidth).enabled = productionFlag;
        setItems(Cb::ChanBandwidth,
                 {{"Full (25.00 kHz)", 0}, {"Half (12.50 kHz)", 1}, {"Quarter (6.25 kHz)", 2}});
    }
    selectByData(Cb::ChanBandwidth, p.RadioInfo.channelBandwidth, false);
    selectOption(p.RadioInfo.sa7026Synth ? Op::Sa7026Synth : Op::Sa7025Synth);

    const bool keptEvents = eventsEnabled;
    eventsEnabled = true;
    FillNetworkSpeeds(false);
    eventsEnabled = keptEvents;
    selectByData(Cb::NetBaudRate, p.Device0Parms.netBaudRate, combo(Cb::ChanBandwidth).data() != 2);

    const bool csma = SupportsCsmaModes(v);
    c.frames[static_cast<int>(Fr::CsmaMode)] = csma;
    for (Op id : {Op::CsmaDisabled, Op::CsmaBuffer, Op::CsmaDiscard}) option(id).enabled = csma;
    if (csma && p.Device0Parms.csmaMode)
        selectOption(p.Device0Parms.csmaDiscardMode ? Op::CsmaDiscard : Op::CsmaBuffer);
    else
        selectOption(Op::CsmaDisabled);

    if (v.modemTypeCode == 1)
        selectOption(Op::Transceiver);
    else if (p.Device0Parms.txOnly)
        selectOption(Op::TxOnly);
    else if (p.Device0Parms.rxOnly)
        selectOption(Op::RxOnly);
    else
        selectOption(Op::Transceiver);
    check(Ck::InvertData).checked = p.Device0Parms.invertData;
    selectOption(p.RadioInfo.highBand ? Op::HiRxBand : Op::LoRxBand);
    clampSlider(Sl::RssiThreshold, p.RadioInfo.rssiThreshold);
    clampSlider(Sl::TxTimeout, p.Device0Parms.txTimeout);

    if (updateDependents) dependentUpdates();

    setFieldTextByCode(Fd::FreqWarp, QString::number(p.RadioInfo.channels[0].frequencyWarp));

    multiChannelRows = SupportsSixteenChannels(p.VersionInfo);
    c.extraRowsVisible = multiChannelRows;
    for (int r = 1; r < kFreqRows; ++r)
        for (Fd id : {RxFreq(r), TxFreq(r), PwrSetting(r)})
            field(id).enabled = field(id).visible = multiChannelRows;
    SliderState& rows = slider(Sl::FreqChannels);
    rows.visible = rows.enabled = multiChannelRows;
    if (multiChannelRows) {
        c.multiChanCaption = "Multi Channel:";
        rows.max = 12;
        rows.largeStep = 3;
    } else {
        c.multiChanCaption = "Single Channel:";
        rows.max = 0;
        rows.largeStep = 0;
        // One row shows channel 1 whatever was scrolled before.
        rows.value = 0;
        topChannelRow = 0;
    }
    const int shownRows = multiChannelRows ? kFreqRows : 1;
    for (int r = 0; r < shownRows; ++r) {
        const int ch = topChannelRow + r;
        if (ch < 0 || ch >= kChannelCount) continue;
        const ChannelParms& chan = p.RadioInfo.channels[ch];
        setFieldNumVal(RxFreq(r), chan.rxFrequency);
        setFieldNumVal(TxFreq(r), chan.txFrequency);
        setFieldTextByCode(PwrSetting(r), QString::number(chan.userPowerSet));
        const int n = ch + 1;
        c.rowLabels[r] = n < 10 ? QString("&%1:").arg(n) : QString("%1&%2:").arg(n / 10).arg(n % 10);
    }
    // The rows now show these channels; reading them back must go to the same ones.
    shownTopChannelRow = topChannelRow;
}

// ---- Controls to record -----------------------------------------------------------------------

void RadioParmsEditor::ReadParameters() {
    RadioParms& p = editParms;
    Device0Parms& d0 = p.Device0Parms;
    PortParms& d1 = p.Device1Parms.port;

    shortIdRejected = false;
    {
        const FieldState& f = field(Fd::ShortID);
        const auto id = RoundToInt<int16_t>(nf::ParseNumber(f.text, f.settings, true));
        const int16_t limit = SupportsExtendedShortId(p.VersionInfo) ? 1023 : 254;
        // An ID that does not even fit 16 bits is refused like any other the modem cannot take.
        if (ValidateShortId(id.value_or(0), limit, true)) {
            p.VersionInfo.shortId = *id;
            d0.originAddress = *id;
        } else {
            shortIdRejected = true;
        }
    }
    p.VersionInfo.comment = Utf16ToCp1252(c.comment.left(24).toStdU16String());
    d0.talvoraGCompatibility = combo(Cb::TalvoraGCompatibility).index > 0;
    d0.selectiveDataDelivery = combo(Cb::DataDelivery).index > 0;
    if (combo(Cb::NetBaudRate).index >= 0)
        d0.netBaudRate = static_cast<int16_t>(combo(Cb::NetBaudRate).data());
    d0.txDiagnostics = check(Ck::TxOnlineDiag).checked;
    d0.masterMode = selected(Op::Master);

    // Without station ID in the firmware its controls stand empty and carry nothing.
    if (PrimarySupportsCwid(p.VersionInfo)) {
        if (slider(Sl::CwidInterval).value > 0) {
            if (auto n = LabelNumber(slider(Sl::CwidInterval).label)) p.CwidInfo.interval = *n;
        } else {
            p.CwidInfo.interval = 0;
        }
        p.CwidInfo.string = field(Fd::Cwid).text.toLatin1().toStdString();
    }
    d0.extendedTxTurnOn = static_cast<int16_t>(slider(Sl::ExtTxTurnOn).value * 5);
    if (auto n = LabelNumber(slider(Sl::SuspendPeriod).label))
        d0.suspendPeriod = static_cast<int16_t>(*n / 50);
    if (auto n = LabelNumber(slider(Sl::ActivityTimeout).label)) d0.activityTimeout = *n;
    d1.dcdSwitched = selected(Op::DcdSwitched);
    p.Device1Parms.doxMode = selected(Op::DOX);
    if (combo(Cb::DteBaudRate).index >= 0)
        d1.dteBaudRate = static_cast<int16_t>(combo(Cb::DteBaudRate).data());
    if (const int f = combo(Cb::DataFormat).index; f >= 0 && f < static_cast<int>(kDataFormats.size())) {
        d1.parityBits = kDataFormats[f].parity;
        d1.stopBits = kDataFormats[f].stop;
        d1.dataBits = kDataFormats[f].data;
    }
    d1.dataForwardTimer = combo(Cb::DataFwdTimerFast).index > 0 ? 5 : 15;
    d1.txBreakCharacter = combo(Cb::TxBreak).index > 0;
    if (SupportsDeferredDelivery(p.VersionInfo))
        d1.deferredDataDelivery = static_cast<int16_t>(slider(Sl::DeferredDelivery).value);

    int16_t io = 0;
    for (Op id : {Op::Ext1ChanSelect, Op::Ext1Output, Op::Ext1FanCtrl, Op::Ext2ChanSelect, Op::Ext2Output,
                  Op::Ext2AntCtrl, Op::Ext2RxTpOutput})
        if (selected(id)) io = static_cast<int16_t>(io | ExternalIoBits(id));
    d0.externalIo = io;
    if (auto n = carriedFanTimeout()) d0.txControlledFanValue = *n;

    if (combo(Cb::RadioType).index >= 0) p.RadioInfo.radioType = combo(Cb::RadioType).data();
    if (combo(Cb::RadioRange).index >= 0) p.RadioInfo.radioRange = combo(Cb::RadioRange).data();
    if (combo(Cb::ChanBandwidth).index >= 0) p.RadioInfo.channelBandwidth = combo(Cb::ChanBandwidth).data();
    SetBandwidthSelection(p);

    if (SupportsCsmaModes(p.VersionInfo)) {
        d0.csmaMode = !selected(Op::CsmaDisabled);
        d0.csmaDiscardMode = selected(Op::CsmaDiscard);
    }
    d0.txOnly = selected(Op::TxOnly);
    d0.rxOnly = !d0.txOnly && selected(Op::RxOnly);
    d0.invertData = check(Ck::InvertData).checked;
    p.RadioInfo.highBand = selected(Op::HiRxBand);
    p.RadioInfo.rssiThreshold = static_cast<int16_t>(slider(Sl::RssiThreshold).value);
    d0.txTimeout = static_cast<int16_t>(slider(Sl::TxTimeout).value);
    p.RadioInfo.sa7026Synth = selected(Op::Sa7026Synth);
    if (combo(Cb::SelectedChan).enabled)
        d0.selectedChannelIndex = static_cast<int16_t>(combo(Cb::SelectedChan).index);
    if (auto v = carriedScanTime()) d0.channelScanTimeValue = *v;
    if (auto v = carriedSelectVoltage()) d0.channelSelectVoltageValue = *v;

    const int rows = multiChannelRows ? kFreqRows : 1;
    for (int r = 0; r < rows; ++r) {
        const int ch = shownTopChannelRow + r;
        if (ch < 0 || ch >= kChannelCount) continue;
        ChannelParms& chan = p.RadioInfo.channels[ch];
        if (auto mhz = TextNumber(field(RxFreq(r)).text))
            if (auto hz = RoundToInt<int32_t>(*mhz * 1e6)) chan.rxFrequency = *hz;
        if (auto mhz = TextNumber(field(TxFreq(r)).text))
            if (auto hz = RoundToInt<int32_t>(*mhz * 1e6)) chan.txFrequency = *hz;
        if (auto pwr = TextToInt16(field(PwrSetting(r)).text.toLatin1().toStdString()))
            chan.userPowerSet = *pwr;
    }
    if (check(Ck::EnableFreqWarp).checked) {
        freqWarpEnabled = true;
        if (auto warp = TextToInt16(field(Fd::FreqWarp).text.toLatin1().toStdString())) {
            const int channels = multiChannelRows ? kChannelCount : 1;
            for (int ch = 0; ch < channels; ++ch) p.RadioInfo.channels[ch].frequencyWarp = *warp;
        }
    } else {
        freqWarpEnabled = false;
    }
}

}  // namespace tgx
