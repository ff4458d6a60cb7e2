// Raw measurement conversions, level-bar percentages, number patterns and time stamps.
#include "diagnostics/diagconv.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <tuple>

#include "diagnostics/diagformat.h"
#include "userlocale.h"

using namespace tgx;

namespace {

// Readings up to 170 stand for themselves, and from 171 on 256 is taken off: 171 - 256 = -85 and
// 255 - 256 = -1. The cases 170 and 171 pin both sides of the split, so the full range runs from
// -85 to 170.
TEST(DiagConv, TemperatureByteSplitsAt171) {
    for (auto [raw, degrees] : {std::pair{0, 0.f}, {25, 25.f}, {170, 170.f}, {171, -85.f}, {255, -1.f}})
        EXPECT_EQ(TempFromByte(static_cast<int16_t>(raw)), degrees) << raw;
}

// The comparison is exact on purpose: the result must be the same float as the literal, so a
// conversion that lands one rounding step away fails here. Negative raw values keep their sign, so
// -3 becomes -0.3.
TEST(DiagConv, TenthsGiveTheNearestSingle) {
    EXPECT_EQ(AnalogVoltsFromRaw(11), 1.1f);
    EXPECT_EQ(BatteryVoltsFromRaw(138), 13.8f);
    EXPECT_EQ(PowerWattsFromRaw(45), 4.5f);
    EXPECT_EQ(PowerWattsFromRaw(-3), -0.3f);
}

// The threshold is raw 11, which is 1.1 volts and already counts as open; raw 10, or 1.0 volt, is
// the last grounded value. The text must switch at the same step as the predicate.
TEST(DiagConv, AnalogInputIsGroundedBelow1Point1Volts) {
    EXPECT_TRUE(IsAnalogInputGrounded(0));
    EXPECT_TRUE(IsAnalogInputGrounded(10));
    EXPECT_FALSE(IsAnalogInputGrounded(11));
    EXPECT_EQ(FormatAnalogInputState(10), "ON (Grounded)");
    EXPECT_EQ(FormatAnalogInputState(11), "OFF (Open)");
}

// One raw step is a tenth of a watt, or 100 mW, and dBm is 10 * log10(mW): raw 1 gives 20, and raw
// 50 is 5000 mW, giving 36.99. Zero and negative input have no logarithm and must come out as 0
// dBm instead of minus infinity or NaN.
TEST(DiagConv, PowerInDbmIsFlooredAtOneMilliwatt) {
    EXPECT_EQ(PowerRawToDbm(0), 0.f);
    EXPECT_EQ(PowerRawToDbm(-5), 0.f);
    EXPECT_NEAR(PowerRawToDbm(1), 20.f, 1e-4);
    EXPECT_NEAR(PowerRawToDbm(50), 36.9897f, 1e-3);
    EXPECT_EQ(FormatPowerDbm(0), "0.0 dBm");
    EXPECT_EQ(FormatPowerDbm(50), "37.0 dBm");
}

// A raw level is an offset from -130 dBm, so 45 shows as 45 - 130 = -85 and 130 shows as 0.
TEST(DiagConv, RssiLevelsShowAsSignedDbm) {
    EXPECT_EQ(FormatRssiValue(45), "-85");
    EXPECT_EQ(FormatRssiDbm(45), "-85 dBm");
    EXPECT_EQ(FormatRssiDbm(0), "-130 dBm");
    EXPECT_EQ(FormatRssiDbm(130), "0 dBm");
}

// The RSSI bar spans 80 dB, from -130 at 0 percent to -50 at 100. For example, -85 lies 45 dB up,
// and 45 / 80 = 56.25 gives 56. The two int16_t extremes check that the result is clamped before
// it is narrowed; otherwise it could wrap into a plausible percentage.
TEST(DiagConv, LevelBarPercentages) {
    struct Case {
        int16_t dbm;
        int16_t percent;
    };
    for (const Case& c : {Case{-130, 0},
                          {-140, 0},
                          {-50, 100},
                          {-40, 100},
                          {-90, 50},
                          {-85, 56},
                          {-128, 2},
                          {-32768, 0},
                          {32767, 100}})
        EXPECT_EQ(RssiPercent(c.dbm), c.percent) << c.dbm;
    // Full scale for power is 6.3 W, so 3.15 W is half, and 8 W, about 127 percent, is held at
    // 100.
    EXPECT_EQ(PowerPercent(6.3f), 100);
    EXPECT_EQ(PowerPercent(8), 100);
    EXPECT_EQ(PowerPercent(0), 0);
    EXPECT_EQ(PowerPercent(3.15f), 50);
    // Full scale for Vpp is 5.0 V.
    EXPECT_EQ(VppPercent(5.0f), 100);
    EXPECT_EQ(VppPercent(2.5f), 50);
    // Far past the range stays at its end rather than overflowing to 0; no number shows 0.
    EXPECT_EQ(PowerPercent(PowerWattsFromRaw(32767)), 100);
    EXPECT_EQ(VppPercent(std::numeric_limits<float>::infinity()), 100);
    // NaN fails every ordered comparison, so a clamp built only from such comparisons would let it
    // through to the integer conversion, where the result is undefined.
    EXPECT_EQ(VppPercent(std::numeric_limits<float>::quiet_NaN()), 0);
}

// Before any reading arrives the display shows the bottom of whichever scale is chosen, with an
// empty bar. The transmit state picks the status and the button caption, and the second flag picks
// which of the two measurements is titled.
TEST(DiagConv, IdleLevelDisplay) {
    struct Case {
        bool transmitting, peakAndRev, dbm;
        const char *status, *caption, *title, *reading;
    };
    for (const Case& c : {
             // The dbm flag matters only for power. The third row sets it and still reads volts,
             // while the fourth leaves it off and RSSI is in dBm all the same.
             Case{true, false, false, "Tx'ing", "Re&v Pwr", "Fwd Pwr", "0.0 W"},
             Case{true, true, true, "Tx'ing", "Re&v Pwr", "Rev Pwr", "0.0 dBm"},
             Case{false, true, true, "Rx'ing", "&Vpp", "Rx Vpp", "0.0 V"},
             Case{false, false, false, "Rx'ing", "&Vpp", "RSSI", "-130 dBm"},
         }) {
        const LevelDisplayTexts t = IdleLevelDisplay(c.transmitting, c.peakAndRev, c.dbm);
        EXPECT_EQ(t.xcvrStatus, c.status);
        EXPECT_EQ(t.peakAndRevCaption, c.caption);
        EXPECT_EQ(t.title, c.title);
        EXPECT_EQ(t.reading, c.reading);
        EXPECT_EQ(t.percent, 0);
    }
}

// A 0 forces a digit and a # shows one only when needed, so 1.5 in "#.##" stays "1.5". Padding
// counts digits, not the sign: -85 in "000" is "-085". Places before the point are a minimum, so
// 1023 is not cut. Text around the places is copied, and a pattern without places comes back
// unchanged.
TEST(NumberPattern, DigitPlacesSignsAndLiterals) {
    struct Case {
        double value;
        const char* pattern;
        const char* text;
    };
    for (const Case& c : {
             Case{5, "000", "005"},
             {-85, "000", "-085"},
             {1023, "000", "1023"},
             {4.5, "0.0 W", "4.5 W"},
             {4.5, "00.0", "04.5"},
             {13.8f, "00.0", "13.8"},
             {1.2f, "00.0 Volts", "01.2 Volts"},
             {0.5, "0.0 Watts", "0.5 Watts"},
             {-85, "##0", "-85"},
             {0, "##0 dBm", "0 dBm"},
             {25, "+000", "+025"},
             {12, "-000", "-012"},
             {75, "0 %", "75 %"},
             {2.5, "0", "2"},  // halves to even
             {3.5, "0", "4"},
             {0.25, "0.0", "0.2"},
             {-0.04, "0.0", "0.0"},  // no minus on a zero
             {-2.5, "0.0", "-2.5"},
             {7, "0000", "0007"},
             {1.5, "#.##", "1.5"},
             {std::numeric_limits<double>::quiet_NaN(), "0.0", "0.0"},
             {5, "none", "none"},
         })
        EXPECT_EQ(FormatWirePattern(c.value, c.pattern), c.text) << c.pattern << " " << c.value;
}

TEST(NumberPattern, PeopleReadTheirOwnSeparatorTheModemAlwaysAPoint) {
    // A named object rather than a temporary, so that it lives until the end of the test and
    // covers every check below.
    const test::UserLocale comma(",");
    EXPECT_EQ(FormatPattern(4.5, "0.0 W"), "4,5 W");
    // The wire format must ignore the user's separator, or a value sent to the modem would carry a
    // comma.
    EXPECT_EQ(FormatWirePattern(4.5, "00.0"), "04.5");
    EXPECT_EQ(FormatBatteryVolts(138), "13,8 V");
    EXPECT_EQ(FormatAnalogVolts(125), "12,5 V");
    EXPECT_EQ(FormatPowerWatts(45), "4,5 W");
    EXPECT_EQ(FormatPowerDbm(50), "37,0 dBm");
}

// Day 0 is 30 December 1899, which makes 1 January 1900 day 2. The time of day is the fraction, so
// noon adds 0.5.
TEST(TimeStamp, CountsDaysFromTheEndOf1899) {
    EXPECT_EQ(ToDiagDateTime({1899, 12, 30, 0, 0, 0}), 0);
    EXPECT_EQ(ToDiagDateTime({1900, 1, 1, 0, 0, 0}), 2);
    EXPECT_EQ(ToDiagDateTime({2000, 1, 1, 12, 0, 0}), 36526.5);
    // A second is 1/86400 of a day and has no exact double, so the way back must round; truncation
    // could lose a second. The last second of a leap day also exposes a wrong carry into March.
    const DateTimeParts leap{2024, 2, 29, 23, 59, 59};
    const DateTimeParts back = FromDiagDateTime(ToDiagDateTime(leap));
    EXPECT_EQ(std::tie(back.year, back.month, back.day, back.hour, back.minute, back.second),
              std::tie(leap.year, leap.month, leap.day, leap.hour, leap.minute, leap.second));
    EXPECT_GT(CurrentDiagDateTime(), ToDiagDateTime({2020, 1, 1, 0, 0, 0}));
}

TEST(TimeStamp, TimeThenDateWithTheUsersSeparators) {
    const DiagDateTime t = ToDiagDateTime({2024, 2, 9, 13, 5, 9});
    EXPECT_EQ(FormatDiagTimeStamp(t, {":", "/"}), "13:05:09  02/09/2024");
    EXPECT_EQ(FormatDiagTimeStamp(t, {".", "-"}), "13.05.09  02-09-2024");
    // Without explicit separators the text depends on the user's settings, so only its length is
    // checked: 8 for the time, 2 spaces and 10 for the date, given one-character separators.
    EXPECT_EQ(FormatDiagTimeStamp(t).size(), 20u);
    // To the nearest second, carrying into the next day.
    EXPECT_EQ(FormatDiagTimeStamp(ToDiagDateTime({2024, 2, 9, 23, 59, 59}) + 0.6 / 86400, {":", "/"}),
              "00:00:00  02/10/2024");
}

}  // namespace
