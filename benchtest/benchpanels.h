// The panels the engineering and production test windows share: the bench panel of every control
// the two hold alike, and within it the diagnostics frame, the level display with its bar, and the
// adjust options with their value labels.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <array>
#include <string>

#include "benchtest/benchadjust.h"
#include "diagnostics/diagreplies.h"
#include "diagnostics/leveldisplay.h"
#include "windowbase/comboboxes.h"

class QGridLayout;

namespace tgx {

class Spinval;

void SetLabelText(QLabel* label, const std::string& text);
// A row of a bench window's grid: the caption, then its control.
void AddBenchRow(QWidget* form, QGridLayout* grid, int& row, const char* caption, QWidget* control);
// A radio frequency field in MHz. `steps`: the arrow and page keys step it (10 kHz and 100 kHz, with
// Ctrl 1 MHz and 10 MHz); `locked`: it shows a frequency the window chose and takes no typing.
Spinval* BenchFrequencyField(QWidget* parent, bool steps, bool locked);

struct DiagPanel {
    QGroupBox* frameDiags = nullptr;
    QLabel *labelUnitId = nullptr, *labelRssiLevel = nullptr, *labelFwdPwr = nullptr, *labelRevPwr = nullptr,
           *labelBatteryVoltage = nullptr, *labelTemperature = nullptr, *labelXcvrStatus = nullptr,
           *labelAnalog1 = nullptr, *labelAnalog2 = nullptr, *labelPreambleGood = nullptr,
           *labelPreambleTotal = nullptr;
    QGroupBox* build(QWidget* parent);
    void show(const DiagValues& diag, bool dbmPwr);
    // The forward and reverse power readings go (they were a keyed modem's).
    void forgetPowers();
};

// The level display; its title, reading and bar are built here, its transceiver status and two
// boxes are the bench panel's.
struct LevelPanel : LevelDisplay {
    QWidget* build(QWidget* parent);
};

struct AdjustPanel {
    QGroupBox* frameAdjustments = nullptr;
    std::array<QRadioButton*, 8> optionAdjSelect{};
    QRadioButton* optionCnFcAdjSelect = nullptr;
    std::array<QLabel*, kAdjustOptions> valueLabels{};  // labelPwrAdj ... labelCnFcAdj
    QGroupBox* build(QWidget* parent);
    // The first selected of the eight, else the CN/FC option.
    AdjustOption selected() const;
    void setValue(AdjustOption option, int value);
};

// How the bench panels of the engineering and production windows differ.
struct BenchPanelSetup {
    // The rows whose access keys differ with the window's own rows.
    const char* rxFreqCaption = "Rx Freq:";
    const char* txFreqCaption = "Tx Freq:";
    const char* txModeCaption = "Tx Mode:";
    const char* directDacCaption = "Direct Adjust:";
    // Engineering: the frequencies are typed, and the arrow and page keys step them and the direct
    // value. Production: the frequencies are those of the chosen point and are not typed.
    bool typedFrequencies = false;
    // Engineering: the DTR line's check ("Test1") before the diagnostics checks, the
    // remote-control link's after them.
    bool lineAndLinkChecks = false;
    // The two lines of key help below the checks.
    const char* keyHelp[2] = {"", ""};
};

// The carrier threshold bar's range: 0 (-130 dBm) to 90 (-40 dBm).
inline constexpr int kRssiThresholdMax = 90;

// The bench controls the engineering and production windows hold alike: the receive and transmit
// frequencies, the synthesizer options, the carrier threshold bar with its dBm label, the
// transmit modes, the adjust options, the direct DAC field with its Send button, Close, the
// diagnostics checks, the diagnostics and the level display.
struct BenchPanel {
    Spinval* textRxFreq = nullptr;
    Spinval* textTxFreq = nullptr;
    QRadioButton* optionSa7025Synth = nullptr;
    QRadioButton* optionSa7026Synth = nullptr;
    QScrollBar* scrollRssiThreshold = nullptr;
    QLabel* labelRssiThreshold = nullptr;
    QComboBox* comboTransmitMode = nullptr;
    AdjustPanel adjust;
    Spinval* textDirectDac = nullptr;
    QPushButton* buttonDirectDac = nullptr;
    QPushButton* buttonClose = nullptr;
    QCheckBox* checkTest = nullptr;  // only with `lineAndLinkChecks`
    QCheckBox* checkDiagEn = nullptr;
    QCheckBox* checkPeakAndRevPwr = nullptr;
    QCheckBox* checkDbmPwr = nullptr;
    QCheckBox* checkDdeEnable = nullptr;  // only with `lineAndLinkChecks`
    DiagPanel diags;
    LevelPanel level;

    // Builds the controls on `form` and lays them into its grid from `row` on, below the window's
    // own rows, with the diagnostics and the level display in the third column; `row` ends below
    // the Close button. The threshold label follows the bar from then on.
    void build(QWidget* form, QGridLayout* grid, int& row, const BenchPanelSetup& setup);
    // The CN/FC adjust is the SA7026's only: with the SA7025 chosen it cannot be selected.
    void synthChosen(bool sa7026);
    void showThreshold(int16_t threshold);
};

// The deck types of the bench windows' radio list, and the transmit modes.
void FillBenchRadioTypes(QComboBox* box);
void FillTransmitModes(QComboBox* box);

}  // namespace tgx
