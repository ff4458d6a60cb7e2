// The diagnostics subsystem: turning what modems report into values a person reads, parsing their
// diagnostic replies and online reports, and the diagnostics tables with their "*.dia" file.
//
// This header: the modem's raw measurement encodings and their conversions. A temperature byte
// reads 0..170 as degrees and 171..255 as the value - 256; supply, analog input and peak voltages and
// forward and reverse power are tenths of a volt or watt; an RSSI level is dBm + 130
// (RssiFromRaw and RssiToRaw). Texts use the user's decimal separator.
#pragma once

#include <cstdint>
#include <string>

#include "core/rssiconv.h"

namespace tgx {

float TempFromByte(int16_t raw);
// raw tenths to the single nearest raw / 10 (raw 11 gives exactly 1.1f)
float AnalogVoltsFromRaw(int16_t raw);
float BatteryVoltsFromRaw(int16_t raw);
float PowerWattsFromRaw(int16_t raw);

std::string FormatAnalogVolts(int16_t raw);   // "12.5 V"
std::string FormatBatteryVolts(int16_t raw);  // "13.8 V"
std::string FormatPowerWatts(int16_t raw);    // "4.5 W"

// An analog input below 1.1 V is grounded.
bool IsAnalogInputGrounded(int16_t raw);
std::string FormatAnalogInputState(int16_t raw);  // "ON (Grounded)" or "OFF (Open)"

// Power in dBm, never below 0 dBm (the watts are floored at 1 mW).
float PowerRawToDbm(int16_t raw);
std::string FormatPowerDbm(int16_t raw);  // "37.0 dBm"

std::string FormatRssiValue(int16_t level);  // level 45: "-85"
std::string FormatRssiDbm(int16_t level);    // level 45: "-85 dBm"

// Level-bar percentages 0..100 (nearest, halves to even): RSSI over -130..-50 dBm, power over
// 0..6.3 W, peak voltage over 0..5 V. Values past either end stay at that end.
int16_t RssiPercent(int16_t dbm);
int16_t PowerPercent(float watts);
int16_t VppPercent(float volts);

// What the level display of a test or diagnostics window shows when it goes idle: the
// transceiver status, the caption of its peak / reverse power box, the bar's title, reading and
// percentage. A window sets whichever of these controls it has.
struct LevelDisplayTexts {
    std::string xcvrStatus;         // labelXcvrStatus
    std::string peakAndRevCaption;  // checkPeakAndRevPwr
    std::string title;              // labelTitleLevel
    std::string reading;            // labelCurrentLevel
    int16_t percent = 0;            // panelCurrentLevel
};
LevelDisplayTexts IdleLevelDisplay(bool transmitting, bool peakAndRevPwr, bool dbmPwr);

}  // namespace tgx
