// The production test record editor's logic: a private copy of testParms shown on three tabs, the
// test frequencies of every deck type and range filed under the entry they were shown for, the
// offsets, the tune columns over the seven DAC adjust groups, the tune adjusts and the calibration
// points (power, RSSI, RSSI temperature compensation), shown one point at a time.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/transceiver.h"
#include "editors/editorcontrols.h"

namespace tgx {

// The numeric fields; a tune column's three fields are DefaultCol0 + 3 k + p.
enum class PfField {
    RxFreq0,
    RxFreq1,
    RxFreq2,
    TxFreq0,
    TxFreq1,
    TxFreq2,
    DefaultCol0,
    DefaultCol0Mid,
    DefaultCol0High,
    DefaultCol1,
    DefaultCol1Mid,
    DefaultCol1High,
    DefaultCol2,
    DefaultCol2Mid,
    DefaultCol2High,
    GainAdj,
    DevAdj,
    RssiCalAdj,
    PwrCalAdj,
    FreqWarpAdj,
    RxGainVpp,
    PwrCalA2D,
    RssiCalA2D,
    RssiTemp,
    RssiTempCompA2D,
    Count
};
enum class PfList {
    RadioType,
    RadioRange,
    RxOffset,
    TxOffset,
    PwrPoint,
    RssiCalPoint,
    RssiTempPoint,
    RssiTempCompPoint,
    Count
};
enum class PfSlider { TuneParms, PwrW, RssiThreshold, RssiDbmValue, Count };
enum class PfFrame {
    FrequencySettings,
    AdvancedSettings,
    PwrSettings,
    RssiThreshold,
    RssiCal,
    RssiTempComp,
    Count
};
enum class PfTab { Frequencies = 0, Advanced = 1, RssiInfo = 2 };

inline constexpr int kPfFieldCount = static_cast<int>(PfField::Count);
inline constexpr int kTuneGroupCount = 7;
inline constexpr int kTuneColumnCount = 3;
inline constexpr int kOffsetCount = 17;

constexpr PfField RxFreqField(int point) {
    return static_cast<PfField>(static_cast<int>(PfField::RxFreq0) + point);
}
constexpr PfField TxFreqField(int point) {
    return static_cast<PfField>(static_cast<int>(PfField::TxFreq0) + point);
}
constexpr PfField TuneField(int column, int point) {
    return static_cast<PfField>(static_cast<int>(PfField::DefaultCol0) + kTunePointCount * column + point);
}

// The offset list: index 0 "0 kHz", then -75 kHz, +75 kHz, ... -600 kHz, +600 kHz; item data Hz.
const std::vector<std::pair<std::string, int32_t>>& OffsetItems();
// The heading of a tune group ("Pwr", "Mod", "Front", "RxFC8", "RxFC5", "TxFC8", "TxFC5") and
// the record's triple it shows.
const char* TuneGroupHeading(int group);
Triple& TuneGroupTriple(TransceiverParms& record, int group);

// A power in watts on the power slider (tenths, held to 0..75), and back.
int PowerToSlider(float watts);
float SliderToPower(int value);

class ProdFreqsEditor {
  public:
    ProdFreqsEditor();
    ProdFreqsEditor(const ProdFreqsEditor&) = delete;
    ProdFreqsEditor& operator=(const ProdFreqsEditor&) = delete;

    // ---- the controls ----
    std::array<edit::NumField, kPfFieldCount> fields;
    std::array<edit::ListState, static_cast<int>(PfList::Count)> lists;
    std::array<edit::ScrollState, static_cast<int>(PfSlider::Count)> sliders;
    bool sa7026Selected = false;  // optionSa7026Synth, else optionSa7025Synth
    std::array<std::string, kTuneColumnCount> labelDefaultTune;
    std::string labelPwrValue, labelRssiThresholdDbmValue, labelRssiCalDbmValue, labelRssiTempCompDbmValue;
    int tab = 0;
    std::array<bool, static_cast<int>(PfFrame::Count)> frameEnabled{};

    edit::NumField& field(PfField id) { return fields[static_cast<std::size_t>(id)]; }
    edit::ListState& list(PfList id) { return lists[static_cast<std::size_t>(id)]; }
    edit::ScrollState& slider(PfSlider id) { return sliders[static_cast<std::size_t>(id)]; }

    // ---- the window's state ----
    TransceiverParms editTestParms;
    int32_t currentRadioType = 0;  // the entry whose frequencies the rows show
    int32_t currentRadioRange = 0;
    bool rangeClickEnabled = false;
    int16_t firstTuneGroup = 0;
    int16_t shownFirstTuneGroup = 0;
    int16_t powerPointIndex = 0, rssiPointIndex = 0, tempCompRssiIndex = 0, tempPointIndex = 0;

    // ---- the editor protocol ----
    void Load(const TransceiverParms& test);
    void UpdateChanges(const TransceiverParms& test);
    // The controls into the copy, which the caller commits whole.
    const TransceiverParms& SaveChanges();

    // ---- the user's actions ----
    void chooseItem(PfList id, int index);
    void chooseSynth(bool sa7026) { sa7026Selected = sa7026; }
    void moveSlider(PfSlider id, int value) { slider(id).set(value); }
    void selectTab(int newTab);
    void typeInto(PfField id, const QString& text) { field(id).text = text; }

    void ShowParameters();
    void ReadParameters();

  private:
    void resetControls();
    void radioTypeClick();
    void radioRangeClick();
    void tuneSliderChange();
    void showRows(int32_t type, int32_t range);
    void storeRows(int32_t type, int32_t range);
    void showTuneColumn(int column, const Triple& triple);
    void readTuneColumn(int column, Triple& triple);
    void enableActiveTabFrames();
    int16_t fieldInt16(PfField id, int16_t keep) const;

    // The calibration points.
    void prepareCalibration();
    void showCalibration();
    void readCalibration();
    void copyRssiLevels();
    void pwrPointClick();
    void rssiCalPointClick();
    void rssiTempPointClick();
    void rssiTempCompPointClick();
    void rssiDbmValueChange();
    void showPowerPoint(int point);
    void showTempCompReading(int rssiPoint, int tempPoint);
    void refreshTempCompLevel(int rssiPoint);
};

}  // namespace tgx
