// The editors of the program's records. This file holds the modem/radio parameter editor's logic
// without widgets: the state of every control, the mapping between the record and the controls,
// the dependent-setting rules and the handlers. The window (formradioparms.h) mirrors this state
// onto real controls and feeds the user's actions back in.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "controls/numfield/numengine.h"
#include "core/radioparms.h"

namespace tgx {

// ---- Control identities ------------------------------------------------------------------------

enum class Cb {
    ModemType,
    TalvoraGCompatibility,
    NetBaudRate,
    SleepMode,
    DataDelivery,
    TxBreak,
    DataFwdTimerFast,
    DataFormat,
    DteBaudRate,
    RadioType,
    RadioRange,
    ChanBandwidth,
    SelectedChan,
    Count
};

enum class Sl {
    CwidInterval,
    ActivityTimeout,
    SuspendPeriod,
    ExtTxTurnOn,
    DeferredDelivery,
    TxFanCtrlValue,
    ChanSelectVoltage,
    ChanScanTime,
    TxTimeout,
    RssiThreshold,
    FreqChannels,
    Count
};

enum class Op {
    Ext1Input,
    Ext1FanCtrl,
    Ext1Output,
    Ext1ChanSelect,
    Ext2Input,
    Ext2RxTpOutput,
    Ext2AntCtrl,
    Ext2Output,
    Ext2ChanSelect,
    RTS,
    DOX,
    DcdActive,
    DcdSwitched,
    Remote,
    Master,
    CsmaDisabled,
    CsmaBuffer,
    CsmaDiscard,
    TxOnly,
    RxOnly,
    Transceiver,
    LoRxBand,
    HiRxBand,
    Sa7025Synth,
    Sa7026Synth,
    Count
};

enum class Ck { TxOnlineDiag, InvertData, EnableFreqWarp, Count };

inline constexpr int kFreqRows = 4;

enum class Fd {
    ShortID,
    ModemBoardRev,
    Cwid,
    FreqWarp,
    RxFreq0,
    TxFreq0 = RxFreq0 + kFreqRows,
    PwrSetting0 = TxFreq0 + kFreqRows,
    Count = PwrSetting0 + kFreqRows
};
inline Fd RxFreq(int row) {
    return static_cast<Fd>(static_cast<int>(Fd::RxFreq0) + row);
}
inline Fd TxFreq(int row) {
    return static_cast<Fd>(static_cast<int>(Fd::TxFreq0) + row);
}
inline Fd PwrSetting(int row) {
    return static_cast<Fd>(static_cast<int>(Fd::PwrSetting0) + row);
}
// The row of a frequency-row field, -1 for any other field.
int RowOf(Fd field);

// Frames whose enabled state the rules set on their own, apart from the tab rule.
enum class Fr { CsmaMode, XcvrType, RxHighLow, Sa702xSynth, Count };

enum class Tab { Modem = 0, ComAnalog = 1, Radio = 2, Frequencies = 3 };

// ---- Control state -----------------------------------------------------------------------------

struct ComboState {
    std::vector<std::pair<QString, int32_t>> items;
    int index = -1;
    bool enabled = true;
    int32_t data() const {
        return index >= 0 && index < static_cast<int>(items.size()) ? items[index].second : -1;
    }
};

struct SliderState {
    int min = 0, max = 0, smallStep = 1, largeStep = 1;
    int value = 0;
    bool enabled = true;
    bool visible = true;
    QString label;  // the value label beside it
};

struct OptionState {
    int group = 0;
    QString caption;
    bool selected = false;
    bool enabled = true;
};

struct CheckState {
    bool checked = false;
    bool enabled = true;
    bool visible = true;
};

// A numeric field: its settings and text, as the Spinval would hold them.
struct FieldState {
    numfield::NumSettings settings;
    QString text;
    bool enabled = true;
    bool visible = true;
    // What SetupIdField needs.
    void setNumMax(double v) { settings.NumMax = v; }
    void setMaxLength(double v) { settings.MaxLength = static_cast<int16_t>(v); }
};

struct EditorControls {
    std::array<ComboState, static_cast<int>(Cb::Count)> combos;
    std::array<SliderState, static_cast<int>(Sl::Count)> sliders;
    std::array<OptionState, static_cast<int>(Op::Count)> options;
    std::array<CheckState, static_cast<int>(Ck::Count)> checks;
    std::array<FieldState, static_cast<int>(Fd::Count)> fields;
    std::array<bool, static_cast<int>(Fr::Count)> frames{true, true, true, true};
    std::array<bool, 4> tabFrames{true, false, false, false};
    std::array<QString, kFreqRows> rowLabels;
    QString comment;  // plain text box, at most 24 characters
    QString serNum = "4294967295 - OOOOOOOO";
    QString multiChanCaption = "Multi Channel:";
    bool extraRowsVisible = true;  // rows 2 to 4, their separators and the row slider
    int tab = 0;
};

// A focus the window should give after the last action.
struct FocusRequest {
    enum Kind { None, Field, Combo } kind = None;
    Fd field = Fd::ShortID;
    Cb combo = Cb::ModemType;
    bool selectAll = false;
};

// ---- Tables ------------------------------------------------------------------------------------

struct DataFormatRow {
    const char* text;
    int16_t parity, stop, data;
};
extern const std::array<DataFormatRow, 12> kDataFormats;
// The list row of a record's three codes: parity 3 even, 1 odd, else none; data 2 seven bits, else
// eight; stop 3 two stop bits, else one.
int DataFormatIndex(int16_t parity, int16_t stop, int16_t data);

// The bits of "External IO" that each option stands for.
int16_t ExternalIoBits(Op option);

// Value label texts of the sliders.
QString SliderLabelText(Sl slider, int value);
// level - 130 as "##0 dBm".
QString FormatRssiDbm(int16_t level);

// The network speed list for a bandwidth code under the Talvora-G rule or not.
std::vector<std::pair<QString, int32_t>> NetworkSpeedItems(bool talvoraGRule, int32_t bandwidth);

// ---- The editor --------------------------------------------------------------------------------

// Results of Commit.
inline constexpr int kCommitted = -1;
inline constexpr int kShortIdRejected = -2;

class RadioParmsEditor {
  public:
    RadioParmsEditor();

    EditorControls c;
    RadioParms editParms;
    bool eventsEnabled = false;
    int16_t topChannelRow = 0;
    int16_t shownTopChannelRow = 0;
    bool multiChannelRows = true;
    Fd lastFocusedField = Fd::RxFreq0;
    FocusRequest focus;
    // Set by ReadParameters when the short ID was refused; the record kept its former ID.
    bool shortIdRejected = false;

    // The load steps that set the controls, ending with the first UpdateChanges.
    void Load();
    void UpdateChanges(const RadioParms& working);
    // The last load step: the range list for the deck type the radio list selects.
    void FillRangeList();
    // Reads and validates the controls: kCommitted when editParms may be committed, kShortIdRejected
    // for a refused short ID, else the validation code (255 or a frequency field's index). The
    // controls already show the fault when it returns.
    int Commit();
    void SelectFrequencyInError(int16_t freqIndex);
    // Shows what a validation code names: the bandwidth list for a special frequency that needs the
    // quarter channel, else the frequency field.
    void ShowValidationFault(int16_t code);
    void DefaultFrequencies();
    // Page Up (33) / Page Down (34) with the shift state; true when the key was used up here.
    bool PreviewKey(int keyCode, int shift);

    void ShowParameters(bool updateDependents);
    void ReadParameters();

    // ---- Selections made by code or by the user; each runs the control's handling on a change.
    void selectCombo(Cb id, int index);
    void setSlider(Sl id, int value, bool scrolling = false);
    void selectOption(Op id);
    void setCheck(Ck id, bool checked);
    void selectTab(int tab);
    void setFieldText(Fd id, const QString& text);  // the field's own text change (no handling)
    void fieldGotFocus(Fd id);
    // The station ID field's key filter: discards ":" to "@".
    static void CwidKeyPress(int& keyAscii);

    ComboState& combo(Cb id) { return c.combos[static_cast<int>(id)]; }
    SliderState& slider(Sl id) { return c.sliders[static_cast<int>(id)]; }
    OptionState& option(Op id) { return c.options[static_cast<int>(id)]; }
    CheckState& check(Ck id) { return c.checks[static_cast<int>(id)]; }
    FieldState& field(Fd id) { return c.fields[static_cast<int>(id)]; }
    bool selected(Op id) const { return c.options[static_cast<int>(id)].selected; }

    void FillNetworkSpeeds(bool selectDefault);
    void UpdateSelectedChannel();
    void UpdateChanScanTime();
    void UpdateChanSelectVoltage();
    void EnableActiveTabFrames();

  private:
    void onComboClick(Cb id);
    void onSliderChange(Sl id, bool scrolling);
    void onOptionClick(Op id);
    void onCheckClick(Ck id);
    void encodeDataRule();
    void modemTypeRule();
    void tuneRangeRule();
    void radioTypeRule();
    void sleepModeRule();
    void dependentUpdates();
    void selectByData(Cb id, int32_t value, bool fallbackLast);
    void clampSlider(Sl id, int value);
    void setItems(Cb id, std::vector<std::pair<QString, int32_t>> items);
    void setFieldNumVal(Fd id, double value);
    void setFieldTextByCode(Fd id, const QString& text);
    void requestFocus(Fd id, bool selectAll = false);
    void requestFocus(Cb id);
    bool chanSelectChosen() const;
    std::optional<int16_t> carriedFanTimeout() const;
    std::optional<int16_t> carriedScanTime() const;
    std::optional<int16_t> carriedSelectVoltage() const;
};

}  // namespace tgx
