// The panels the engineering and production test windows share: the diagnostics frame, the level
// display with its bar, and the adjust options with their value labels.
#pragma once

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QRadioButton>
#include <array>
#include <string>

#include "benchtest/benchadjust.h"
#include "diagnostics/diagreplies.h"
#include "transfer/comboboxes.h"

class QComboBox;

namespace tgx {

void SetLabelText(QLabel* label, const std::string& text);

struct DiagPanel {
    QGroupBox* frameDiags = nullptr;
    QLabel *labelUnitId = nullptr, *labelRssiLevel = nullptr, *labelFwdPwr = nullptr, *labelRevPwr = nullptr,
           *labelBatteryVoltage = nullptr, *labelTemperature = nullptr, *labelXcvrStatus = nullptr,
           *labelAnalog1 = nullptr, *labelAnalog2 = nullptr, *labelPreambleGood = nullptr,
           *labelPreambleTotal = nullptr;
    QGroupBox* build(QWidget* parent);
    void show(const DiagValues& diag, bool dbmPwr);
};

struct LevelPanel {
    QLabel* labelTitleLevel = nullptr;
    QLabel* labelCurrentLevel = nullptr;
    QProgressBar* panelCurrentLevel = nullptr;
    QWidget* build(QWidget* parent);
    // ResetLevelDisplay: the transmit or receive side at its zero reading.
    void reset(bool transmitting, QCheckBox* checkPeakAndRevPwr, QCheckBox* checkDbmPwr,
               QLabel* labelXcvrStatus);
    void show(const std::string& text, int16_t percent);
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

// The deck types of the bench windows' radio list, and the transmit modes.
void FillBenchRadioTypes(QComboBox* box);
void FillTransmitModes(QComboBox* box);

}  // namespace tgx
