/*
 * Turns the raw integers of a modem's measurements into physical units, display texts and bar
 * percentages. The volt and watt texts go through the matching conversion function, which divides
 * by ten in one shared helper, and the three percentages share one clamped scale. Nothing is kept
 * between calls, so the order of calls does not matter.
 */
#include "diagnostics/diagconv.h"

#include <cmath>

#include "diagnostics/diagformat.h"

namespace tgx {

namespace {

// Dividing as double and rounding once to float makes raw 11 equal the literal 1.1f that the
// grounded test compares with.
float tenths(int16_t raw) {
    return static_cast<float>(raw / 10.0);
}

// Where x lies between low (0 %) and high (100 %), to the nearest whole percent. Clamping before
// rounding keeps a value far past the range at 100 instead of letting it overflow.
int16_t percentOf(double x, double low, double high) {
    // For -85 dBm on the scale -130..-50 this is 45 * 100 / 80 = 56.25, which ends as 56.
    const double p = (x - low) * 100.0 / (high - low);
    // NaN fails both range comparisons and would reach the integer cast, so it is caught here as
    // 0.
    if (std::isnan(p) || p <= 0) return 0;
    if (p >= 100) return 100;
    return static_cast<int16_t>(std::nearbyint(p));
}

}  // namespace

float TempFromByte(int16_t raw) {
    // 170 stays 170, 171 becomes -85 and 255 becomes -1.
    return static_cast<float>(raw < 171 ? raw : raw - 256);
}

float AnalogVoltsFromRaw(int16_t raw) {
    return tenths(raw);
}

float BatteryVoltsFromRaw(int16_t raw) {
    return tenths(raw);
}

float PowerWattsFromRaw(int16_t raw) {
    return tenths(raw);
}

std::string FormatAnalogVolts(int16_t raw) {
    return FormatPattern(AnalogVoltsFromRaw(raw), "0.0 V");
}

std::string FormatBatteryVolts(int16_t raw) {
    return FormatPattern(BatteryVoltsFromRaw(raw), "0.0 V");
}

std::string FormatPowerWatts(int16_t raw) {
    return FormatPattern(PowerWattsFromRaw(raw), "0.0 W");
}

bool IsAnalogInputGrounded(int16_t raw) {
    // Raw 10 is 1.0 V and grounded; raw 11 equals the limit and counts as open.
    return AnalogVoltsFromRaw(raw) < 1.1f;
}

std::string FormatAnalogInputState(int16_t raw) {
    return IsAnalogInputGrounded(raw) ? "ON (Grounded)" : "OFF (Open)";
}

float PowerRawToDbm(int16_t raw) {
    constexpr float kMilliwatt = 0.001f;
    float watts = PowerWattsFromRaw(raw);
    // Without the floor, raw 0 would ask for the logarithm of zero. Raw 50 is 5 W, a ratio of
    // 5000, and gives about 37.0 dBm.
    if (watts < kMilliwatt) watts = kMilliwatt;
    return static_cast<float>(10.0 *
                              std::log10(static_cast<double>(watts) / static_cast<double>(kMilliwatt)));
}

std::string FormatPowerDbm(int16_t raw) {
    return FormatPattern(PowerRawToDbm(raw), "0.0 dBm");
}

std::string FormatRssiValue(int16_t level) {
    return FormatPattern(level - 130, "##0");
}

std::string FormatRssiDbm(int16_t level) {
    return FormatPattern(level - 130, "##0 dBm");
}

int16_t RssiPercent(int16_t dbm) {
    return percentOf(static_cast<float>(dbm), -130, -50);
}

int16_t PowerPercent(float watts) {
    return percentOf(watts, 0, 6.3);
}

int16_t VppPercent(float volts) {
    return percentOf(volts, 0, 5.0);
}

LevelDisplayTexts IdleLevelDisplay(bool transmitting, bool peakAndRevPwr, bool dbmPwr) {
    LevelDisplayTexts t;
    if (transmitting) {
        t.xcvrStatus = "Tx'ing";
        t.peakAndRevCaption = "Re&v Pwr";
        t.title = peakAndRevPwr ? "Rev Pwr" : "Fwd Pwr";
        constexpr float watts = 0;
        t.percent = PowerPercent(watts);
        // Zero watts meets the 1 mW floor on the dBm path, so the idle reading there is "0.0 dBm".
        t.reading = dbmPwr ? FormatPowerDbm(static_cast<int16_t>(std::nearbyint(watts * 10)))
                           : FormatPattern(watts, "0.0 W");
    } else {
        t.xcvrStatus = "Rx'ing";
        t.peakAndRevCaption = "&Vpp";
        if (peakAndRevPwr) {
            t.title = "Rx Vpp";
            t.reading = FormatPattern(0, "0.0 V");
            t.percent = VppPercent(0);
        } else {
            t.title = "RSSI";
            // -130 dBm is the bottom of the RSSI scale, so text and bar agree at 0 %.
            t.reading = FormatPattern(-130, "0 dBm");
            t.percent = RssiPercent(-130);
        }
    }
    return t;
}

}  // namespace tgx
