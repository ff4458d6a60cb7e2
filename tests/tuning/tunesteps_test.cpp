// The tuning window's step screens: every step's texts, captions, values and kinds as the operator
// reads them, and what makes one screen differ from another (deck, bandwidth, point, board, list).
#include "tuning/tunesteps.h"

#include <gtest/gtest.h>

#include "util/numtext.h"

namespace tgx::test {

namespace {

// Radio type texts in deck code order: inputs() indexes this with the deck, so deck 0 reads Q610
// and deck 4 reads Q647. Reordering it would pair decks with the wrong text, and the resistor line
// on the power hook-up screens depends on that text.
const char* const kRadioTypes[] = {"Q610", "Q620", "Q690", "Q657", "Q647"};

using S = TuneStep;

// Fixture shared by the tests below. A test takes a filled window state from inputs(), changes the
// one or two fields it is about, passes the state to ComputeStepScreen and compares the returned
// screen with literal text. The working values differ from one another, so a text built from the
// wrong field or the wrong tune point shows a wrong number instead of passing by chance.
class TuneSteps : public ::testing::Test {
  protected:
    // The separators are globals that the number formatting reads, so they are pinned before a
    // test runs. Otherwise the expected texts, such as 455.000000 and -5, would depend on whatever
    // was set earlier in the process.
    void SetUp() override {
        decimalSeparator = ".";
        negativeSign = "-";
    }
    // Puts the point back after the test that switches to a comma, even when one of its
    // expectations fails, so tests that run later in the same process are not affected.
    void TearDown() override { decimalSeparator = "."; }

    // A window state after its parameters were taken: three tune points, distinct working values.
    static TuneStepInputs inputs(int32_t step, int32_t deck, int32_t bandwidth, int16_t point, bool tx) {
        // Fields not assigned below keep their defaults, and the expected texts rely on some of
        // them: calibration point 0, zero frequency offsets, board revision 0 and the default
        // levels, such as the 200 Hz TCXO tolerance. Changing one of those defaults makes rows of
        // kScreens fail.
        TuneStepInputs in;
        in.tuneStep = step;
        in.tunePointIndex = point;
        // The first number is the receive frequency in Hz and the fifth the transmit frequency.
        // Point 0 therefore gives 440.000000 MHz in the signal generator texts and 451.012345 MHz
        // in the Tx Frequency texts. The uneven 451012345 shows that no digits are lost and gives
        // the fractional compensation screens something to round away.
        in.tunePoints[0] = {440000000, 0, 0, 0, 451012345, 0, 0, 0};
        in.tunePoints[1] = {445000000, 0, 0, 0, 455000000, 0, 0, 0};
        in.tunePoints[2] = {449987500, 0, 0, 0, 459987500, 0, 0, 0};
        in.tuneRecord.RadioType = deck;
        in.tuneRecord.ChanBW = bandwidth;
        in.tuneRecord.TxSelected = tx;
        in.tuneRecord.FreqWarpAdj = -5;
        // One value per tune point in this array and the two below. The tens digit follows the
        // point and the units digit the kind, so 21 can be nothing but the modulation value at
        // point 1.
        in.tuneRecord.PwrAdj = {10, 20, 30};
        in.tuneRecord.ModAdj = {11, 21, 31};
        in.tuneRecord.FrontAdj = {12, 22, 32};
        // Stands out from the per-point powers so that a fall back to it is visible:
        // TuneAdjustValue returns 99 when the point index is 3, past the three entries of PwrAdj.
        in.tuneRecord.PwrSet = 99;
        in.tuneRecord.DevAdj = 40;
        // A decoy: 98 appears in no expected value, so a screen that took the deviation from here
        // instead of from DevAdj (40) would fail.
        in.tuneRecord.DevSet = 98;
        in.tuneRecord.GainAdj = 41;
        // Transmit and receive compensation get different values, 42 and 43, so that a mix-up of
        // the two directions shows.
        in.tuneRecord.TxFcSet = 42;
        in.tuneRecord.RxFcSet = 43;
        in.deviationLevelKhz = 4.0f;
        in.deviationToleranceHz = 100;
        in.rxGainDevLevelKhz = 4.0f;
        // Five points, so calibration indexes 0 to 4 are valid here, while the RSSI list below has
        // six and also accepts 5. The last test relies on this difference when it picks its
        // out-of-range indexes.
        in.powerPoints.powerW = {0.5f, 1.0f, 2.0f, 3.5f, 5.0f};
        // Raw levels, which the texts show as dBm after subtracting 130: the first entry, 20,
        // reads -110 dBm and the last, 100, reads -30 dBm.
        in.rssiPoints.rssiLevel = {20, 30, 40, 60, 80, 100};
        // The range check keeps a deck code outside 0 to 4 from indexing past the table. Tests
        // that need a list text that disagrees with the deck overwrite this field afterwards.
        in.radioTypeText = deck >= 0 && deck < 5 ? kRadioTypes[deck] : "";
        return in;
    }
    // Convenience form for named steps. The integer form has to exist beside it because the range
    // test passes numbers such as -1 and 30 that name no step.
    static TuneStepInputs inputs(TuneStep step, int32_t deck, int32_t bandwidth, int16_t point, bool tx) {
        return inputs(StepNumber(step), deck, bandwidth, point, tx);
    }
};

// One row of the screen table: the first five fields are the arguments for inputs(), the rest what
// ComputeStepScreen must return for them. The rows are filled by position, so a field that is
// added or moved here means editing all the rows in the same order.
struct ScreenCase {
    TuneStep step;
    int32_t deck, bandwidth;
    int16_t point;
    // Goes into TxSelected of the record. The screens do not take their direction from it: the Tx
    // FC hook-up rows pass false and still expect the transmit value 42, and PowerVerify passes
    // false yet names the transmit frequency and expects transmit mode 5.
    bool tx;
    const char* title;
    const char* directions;
    const char* description;
    const char* adjustCaption;
    // An empty optional means the screen supplies no value text, which is different from supplying
    // "0". TcxoAdjust is a case of the first, TcxoHookUp of the second.
    std::optional<std::string> adjustValue;
    TuneAdjust adjustKind;
    const char* readingCaption;
    // Empty on the adjust steps, where the screen gives no reading of its own. Hook-up steps
    // expect a resting text instead, in the unit of their reading, such as "0.0 W" for forward
    // power or "0" for the diagnostic reading.
    std::optional<std::string> readingValue;
    TuneReading readingKind;
    // Mode the step asks for, 0 on the hook-up and receiver rows. The other values in the table
    // are 5 for most transmitting steps, 3 for the mod balance adjustment and 1 for the deviation
    // adjustment.
    int16_t txMode;
    // Number of the test the step belongs to, checked against both the screen and TestOfStep.
    // Steps that belong to none, such as Start and the three section hook-ups, carry 16.
    int32_t test;
    // Set on the three rows that open a section (TxHookUp, RxHookUp, VerifyHookUp) and None on the
    // others, so a step highlights either a section or a test, or neither.
    TuneSection section;
};

// Matches a screen whose optional is empty, meaning it hands over no text for that value.
const std::optional<std::string> kKept;
constexpr auto kNone = TuneAdjust::None;
constexpr auto kDiag = TuneReading::Diag;
constexpr auto kNoSection = TuneSection::None;

// Rows follow the step order, with extra rows where one step has several screens. ModBalanceAdjust
// has four: at point 1 the text names board resistors, R827 and R825 for deck 0 and R818 for deck
// 2, while at points 0 and 2 it names the Mod Adj alone. The FC rows check derived frequencies:
// 451012345 Hz becomes 451.006250 MHz at modulus 8 and 451.010000 MHz at modulus 5, that is 451
// MHz plus 6.25 or 10 kHz. For receive, 440.006250 MHz plus the 20 kHz of bandwidth code 0 gives
// 440.026250 MHz.
const ScreenCase kScreens[] = {
    {S::Start, 0, 2, 2, false, "Connect Modem to Computer and Supply Power.",
     "Equipment Need:\r\nPower Supply, 5 Watt RF Pad, Modulation Analyzer, Signal Generator, IFR, .....",
     "When Ready to Proceed with Tx and Rx Tuning,\r\nHit Start/OK to Continue.", "xxxx Adj:", "0", kNone,
     "xxxx", "0", kDiag, 0, 16, kNoSection},
    {S::ReadingParms, 0, 2, 2, false, "Getting Tune Parameters..", "", "", "xxxx Adj:", "0", kNone, "xxxx",
     "0", kDiag, 0, 16, kNoSection},
    {S::TxHookUp, 0, 2, 1, false, "Transmitter Tuning.",
     "Equipment Needed for Transmitter Tuning:\r\nPower Supply, 5 Watt RF Pad, Modulation Analyzer, ...",
     "Hook Up the Equipment for Tx Tuning.\r\n\r\nHit OK when Ready.", "xxxx Adj:", "0", kNone, "xxxx", "0",
     kDiag, 0, 16, TuneSection::Transmitter},
    {S::TcxoHookUp, 0, 2, 1, false, "TCXO Frequency Adjust.",
     "Connect Radio to Modulation Analyzer or Frequency Counter.",
     "Hook Up the Equipment to Adjust the TCXO Frequency.\r\n\r\nHit OK when Ready.", "xxxx Adj:", "0", kNone,
     "xxxx", "0", kDiag, 0, 0, kNoSection},
    {S::TcxoAdjust, 0, 2, 1, true, "TCXO Frequency Adjust.",
     "Connect Radio to Modulation Analyzer or Frequency Counter.\r\n\r\nTx Frequency = 455.000000 MHz",
     "Adjust TCXO Tx Frequency to 455.000000 MHz, +/- 200 Hz.\r\n\r\nHit OK when Finished.",
     "xxxx Adj:", kKept, kNone, "xxxx", kKept, kDiag, 5, 0, kNoSection},
    {S::FreqWarpHookUp, 0, 2, 1, false, "TCXO Frequency Adjust.",
     "Connect Radio to Modulation Analyzer or Frequency Counter.",
     "Hook Up the Equipment to Adjust the Frequency Warp.\r\n\r\nHit OK when Ready.", "Freq Warp Adj:", "-5",
     TuneAdjust::FreqWarp, "xxxx", "0", kDiag, 0, 1, kNoSection},
    {S::FreqWarpAdjust, 0, 2, 1, true, "TCXO Frequency Adjust.",
     "Connect Radio to Modulation Analyzer or Frequency Counter.\r\n\r\nTx Frequency = 455.000000 MHz",
     "Adjust (PgUp/PgDn) the Frequency Warp to 455.000000 MHz, +/- 100 Hz.\r\n\r\nHit OK when Finished.",
     "Freq Warp Adj:", "-5", TuneAdjust::FreqWarp, "xxxx", kKept, kDiag, 5, 1, kNoSection},
    {S::PowerCalHookUp, 0, 2, 1, false, "Power Calibration.", "Connect Radio to Power Meter.",
     "Hook Up the Equipment to Calibrate the Tx Power.\r\nMake sure that R535 is at Max Position.\r\n\r\nHit "
     "OK when "
     "Ready.",
     "Power Adj:", "20", TuneAdjust::Power, "Fwd Pwr A/D:", "0.0 W", TuneReading::RawForward, 0, 2,
     kNoSection},
    {S::PowerCal, 0, 2, 1, true, "Power Calibration.",
     "Connect Radio to Power Meter.\r\n\r\nTx Frequency = 455.000000 MHz",
     "Adjust (PgUp/PgDn) the Power Adj for a Tx Power Out of 0.5 W +/- 0.0 W.\r\n\r\nHit OK when Finished.",
     "Power Adj:", "20", TuneAdjust::Power, "Fwd Pwr A/D:", kKept, TuneReading::RawForward, 5, 2, kNoSection},
    {S::PowerOutHookUp, 1, 2, 0, false, "Tx Power Adjust.", "Connect Radio to Power Meter.",
     "Hook Up the Equipment to Adjust the Power Out.\r\nMake sure that R535 is at Max Position.\r\n\r\nHit "
     "OK when "
     "Ready.",
     "Power Adj:", "10", TuneAdjust::Power, "Fwd Pwr:", "0.0 W", TuneReading::ForwardPower, 0, 3, kNoSection},
    {S::PowerOutAdjust, 1, 2, 2, true, "Tx Power Adjust.",
     "Connect Radio to Power Meter.\r\n\r\nTx Frequency = 459.987500 MHz",
     "Adjust (PgUp/PgDn) the Power Adj for a Tx Power Out of 5.0 W +/- 0.1 W.\r\n\r\nHit OK when Finished.",
     "Power Adj:", "30", TuneAdjust::Power, "Fwd Pwr:", kKept, TuneReading::ForwardPower, 5, 3, kNoSection},
    {S::ModBalanceHookUp, 0, 2, 1, false, "Mod Flatness Test.",
     "Connect Radio to Modulation Analyzer.  Connect Scope to DC-Coupled Modulation Analyzer "
     "Output\r\n\r\nTx "
     "Frequency = 455.000000 MHz",
     "Adjust (PgUp/PgDn) the Mod Adj for Best Square Wave with minimal Rounding and Over-Shoot.\r\n\r\nHit "
     "OK to "
     "start Transmitting Mod Balance Square Wave.",
     "Modulation Adj:", "21", TuneAdjust::Modulation, "xxxx", "0", kDiag, 0, 4, kNoSection},
    {S::ModBalanceAdjust, 0, 2, 1, true, "Mod Flatness Test.",
     "Modem is Transmitting Mod Balance Square Wave.\r\n\r\nTx Frequency = 455.000000 MHz",
     "Adjust R827 on the RF board for 1.5 V-DC.\r\nAdjust R825 on the RF board for Best Square Wave with "
     "minimal "
     "Rounding and Over-Shoot.",
     "Modulation Adj:", "21", TuneAdjust::Modulation, "xxxx", kKept, kDiag, 3, 4, kNoSection},
    {S::ModBalanceAdjust, 0, 2, 0, true, "Mod Flatness Test.",
     "Modem is Transmitting Mod Balance Square Wave.\r\n\r\nTx Frequency = 451.012345 MHz",
     "Adjust (PgUp/PgDn) the Mod Adj for Best Square Wave with minimal Rounding and Over-Shoot.\r\n\r\nHit "
     "OK when "
     "Finished.",
     "Modulation Adj:", "11", TuneAdjust::Modulation, "xxxx", kKept, kDiag, 3, 4, kNoSection},
    {S::ModBalanceAdjust, 2, 2, 2, true, "Mod Flatness Test.",
     "Modem is Transmitting Mod Balance Square Wave.\r\n\r\nTx Frequency = 459.987500 MHz",
     "Adjust (PgUp/PgDn) the Mod Adj for Best Square Wave with minimal Rounding and Over-Shoot.\r\n\r\nHit "
     "OK when "
     "Finished.",
     "Modulation Adj:", "31", TuneAdjust::Modulation, "xxxx", kKept, kDiag, 3, 4, kNoSection},
    {S::ModBalanceAdjust, 2, 2, 1, true, "Mod Flatness Test.",
     "Modem is Transmitting Mod Balance Square Wave.\r\n\r\nTx Frequency = 455.000000 MHz",
     "Adjust R818 on the RF board for 1.5 V-DC.\r\nAdjust (PgUp/PgDn) the Mod Adj for Best Square Wave with "
     "minimal "
     "Rounding and Over-Shoot.",
     "Modulation Adj:", "21", TuneAdjust::Modulation, "xxxx", kKept, kDiag, 3, 4, kNoSection},
    {S::DeviationHookUp, 0, 2, 1, false, "Deviation Test.",
     "Connect Radio to Modulation Analyzer.\r\nSelect a > 20kHz LP filter (or equivalent)",
     "Modem will Tx 1200 Hz Tone.\r\n\r\nHit OK when Ready.", "Deviation Adj:", "0", TuneAdjust::Deviation,
     "xxxx", "0", kDiag, 0, 5, kNoSection},
    {S::DeviationAdjust, 0, 2, 1, true, "Deviation Test.",
     "Connect Radio to Modulation Analyzer.\r\n\r\nTx Frequency = 455.000000 MHz",
     "Adjust (PgUp/PgDn) the Dev Adj for 4.0 kHz, +/- 100 Hz Peak Deviation.\r\n\r\nHit OK when Finished.",
     "Deviation Adj:", "40", TuneAdjust::Deviation, "xxxx", kKept, kDiag, 1, 5, kNoSection},
    {S::TxFc8HookUp, 0, 2, 0, false, "Tx Fractional Compensation Modulus 8 Test.",
     "Connect Radio to Modulation Analyzer (15 kHz low-pass filter).\r\nConnect Modulation output to "
     "Oscilloscope.",
     "Modem will Tx Unmodulated.\r\n\r\nHit OK when Ready.", "Tx FC 8 Adj:", "42", TuneAdjust::Fc, "xxxx",
     "0", kDiag, 0, 6, kNoSection},
    {S::TxFc8Adjust, 0, 2, 0, true, "Tx Fractional Compensation Modulus 8 Test.",
     "Connect Radio to Modulation Analyzer (15 kHz low-pass filter).\r\n\r\nTx Frequency = 451.006250 MHz",
     "Adjust (PgUp/PgDn) the Tx FC Adj for Minimum Sine Wave on the Oscilloscope.\r\n\r\nHit OK when "
     "Finished.",
     "Tx FC 8 Adj:", "42", TuneAdjust::Fc, "xxxx", kKept, kDiag, 5, 6, kNoSection},
    {S::TxFc5HookUp, 0, 2, 0, false, "Tx Fractional Compensation Modulus 5 Test.",
     "Connect Radio to Modulation Analyzer (15 kHz low-pass filter).\r\nConnect Modulation output to "
     "Oscilloscope.",
     "Modem will Tx Unmodulated.\r\n\r\nHit OK when Ready.", "Tx FC 5 Adj:", "42", TuneAdjust::Fc, "xxxx",
     "0", kDiag, 0, 7, kNoSection},
    {S::TxFc5Adjust, 0, 2, 0, true, "Tx Fractional Compensation Modulus 5 Test.",
     "Connect Radio to Modulation Analyzer (15 kHz low-pass filter).\r\n\r\nTx Frequency = 451.010000 MHz",
     "Adjust (PgUp/PgDn) the Tx FC Adj for Minimum Sine Wave on the Oscilloscope.\r\n\r\nHit OK when "
     "Finished.",
     "Tx FC 5 Adj:", "42", TuneAdjust::Fc, "xxxx", kKept, kDiag, 5, 7, kNoSection},
    // A wide-band deck always runs at modulus 8: its FC 5 screens name the modulus 8 frequency.
    {S::TxFc5Adjust, 3, 1, 0, true, "Tx Fractional Compensation Modulus 5 Test.",
     "Connect Radio to Modulation Analyzer (15 kHz low-pass filter).\r\n\r\nTx Frequency = 451.006250 MHz",
     "Adjust (PgUp/PgDn) the Tx FC Adj for Minimum Sine Wave on the Oscilloscope.\r\n\r\nHit OK when "
     "Finished.",
     "Tx FC 5 Adj:", "42", TuneAdjust::Fc, "xxxx", kKept, kDiag, 5, 7, kNoSection},
    {S::RxHookUp, 0, 2, 0, false, "Receiver Tests.", "Connect Signal Generator to Antenna of Radio.",
     "Hook Up the Equipment for the Rx Tests.\r\n\r\nHit OK when Ready.", "xxxx Adj:", "0", kNone, "xxxx",
     "0", kDiag, 0, 16, TuneSection::Receiver},
    {S::AutoFrontEnd, 0, 2, 0, false, "Auto Front-End Test.", "This feature not yet available.", "Hit OK.",
     "xxxx Adj:", "12", kNone, "xxxx", kKept, kDiag, 0, 8, kNoSection},
    {S::FrontEndAdjust, 0, 2, 0, false, "Manual Front-End Test.",
     "Set Signal Generator to 440.000000 MHz and -90 dBm Level to the Antenna Jack.",
     "Adjust (PgUp/PgDn) the Receiver Front-End Adj (if necessary) for Max RSSI Voltage on Pin-12 of the "
     "14-Pin "
     "Connector (P1).\r\n\r\nHit OK when Finished.",
     "Front-End Adj:", "12", TuneAdjust::FrontEnd, "RSSI dBm:", kKept, TuneReading::Rssi, 0, 9, kNoSection},
    // Bandwidth code 0 puts the generator 20 kHz above the FC frequency, any other code 10 kHz.
    {S::RxFc8Adjust, 0, 0, 0, false, "Rx Fractional Compensation Modulus 8 Test.",
     "Set Signal Generator to 440.026250 MHz and -50 dBm Level to the Antenna Jack.  No Modulation is "
     "Necessary.",
     "Adjust (PgUp/PgDn) the Rx FC Adj (if necessary) for Min RSSI Voltage on Pin-12 of the 14-Pin Connector "
     "(P1).\r\n\r\nHit OK when Finished.",
     "Rx FC 8 Adj:", "43", TuneAdjust::Fc, "RSSI Voltage:", kKept, TuneReading::Rssi, 0, 10, kNoSection},
    {S::RxFc5Adjust, 0, 1, 0, false, "Rx Fractional Compensation Modulus 5 Test.",
     "Set Signal Generator to 440.020000 MHz and -50 dBm Level to the Antenna Jack.  No Modulation is "
     "Necessary.",
     "Adjust (PgUp/PgDn) the Rx FC Adj (if necessary) for Min RSSI Voltage on Pin-12 of the 14-Pin Connector "
     "(P1).\r\n\r\nHit OK when Finished.",
     "Rx FC 5 Adj:", "43", TuneAdjust::Fc, "RSSI Voltage:", kKept, TuneReading::Rssi, 0, 11, kNoSection},
    {S::RxFc5Adjust, 4, 1, 0, false, "Rx Fractional Compensation Modulus 5 Test.",
     "Set Signal Generator to 440.016250 MHz and -50 dBm Level to the Antenna Jack.  No Modulation is "
     "Necessary.",
     "Adjust (PgUp/PgDn) the Rx FC Adj (if necessary) for Min RSSI Voltage on Pin-12 of the 14-Pin Connector "
     "(P1).\r\n\r\nHit OK when Finished.",
     "Rx FC 5 Adj:", "43", TuneAdjust::Fc, "RSSI Voltage:", kKept, TuneReading::Rssi, 0, 11, kNoSection},
    {S::RxGainAdjust, 0, 2, 1, false, "Rx Gain Test.",
     "Connect Signal Generator to Antenna of Radio.  Set Signal Generator to 445.000000 MHz, -50 dBm Signal "
     "Level, "
     "4.0 kHz Modulation and 1.0 kHzTone.\r\nSet Audio Analyzer audio filtering to 80kHz.\r\nRx Frequency = "
     "445.000000 MHz",
     "Adjust (PgUp/PgDn) the Rx Gain Adj for a voltage of 2.00 Vp-p (0.707 Vrms) at TP1.\r\n\r\nHit OK when "
     "Finished.",
     "Rx Gain Adj:", "41", TuneAdjust::RxGain, "RSSI dBm:", kKept, TuneReading::Rssi, 0, 12, kNoSection},
    {S::RssiCal, 0, 2, 1, false, "RSSI Calibration.",
     "Set Signal Generator to 445.000000 MHz, -110 dBm and No Modulation to the Antenna Jack.\r\nRx "
     "Frequency = "
     "445.000000 MHz",
     "Hit OK when Finished.", "xxxx Adj:", "0", kNone, "RSSI A/D:", kKept, TuneReading::RawRssi, 0, 13,
     kNoSection},
    {S::VerifyHookUp, 0, 2, 1, false, "Verify Tests.", "Connect Signal Generator to Antenna of Radio.",
     "Hook Up the Equipment for the Verify Tests.\r\n\r\nHit OK when Ready.", "xxxx Adj:", "0", kNone, "xxxx",
     "0", kDiag, 0, 16, TuneSection::Verification},
    {S::RssiVerify, 0, 2, 1, false, "RSSI Verification.",
     "Set Signal Generator to 445.000000 MHz, -110 dBm and No Modulation to the Antenna Jack.",
     "Verify the Modem is reading back -110 dBm +/- 3 dBm.\r\n\r\nHit OK when Finished.", "xxxx Adj:", "0",
     kNone, "RSSI dBm:", "-130 dBm", TuneReading::Rssi, 0, 14, kNoSection},
    {S::PowerVerifyHookUp, 0, 2, 1, false, "Tx Power Cal Verification.", "Connect Radio to Power Meter.",
     "Hook Up the Equipment to Verify the Power Out.\r\n\r\nHit OK when Ready.", "xxxx Adj:", "0", kNone,
     "Fwd Pwr:", "0.0 W", TuneReading::ForwardPower, 0, 15, kNoSection},
    // The one screen that writes the frequency in whole Hz and without a unit.
    {S::PowerVerify, 0, 2, 2, false, "Tx Power Cal Verification.",
     "Connect Radio to Power Meter.\r\n\r\nTx Frequency = 459987500",
     "Verify that the Tx Power Out is 5.0 W +/- 0.2 W.\r\n\r\nHit OK when Finished.", "xxxx Adj:", "0", kNone,
     "Fwd Pwr:", kKept, TuneReading::ForwardPower, 5, 15, kNoSection},
};

}  // namespace

// Runs the rows of kScreens through ComputeStepScreen and compares the whole screen field by
// field, using EXPECT so that one wrong text does not hide the others. It also keeps count of the
// steps visited, so the table cannot silently fall behind the list of steps.
TEST_F(TuneSteps, EveryStepShowsItsScreen) {
    bool seen[kTuneStepCount] = {};
    for (const ScreenCase& c : kScreens) {
        // Several rows share a step number, so a failure message needs the deck, bandwidth and
        // point as well to identify the row.
        SCOPED_TRACE(testing::Message() << "step " << StepNumber(c.step) << " deck " << c.deck << " bw "
                                        << c.bandwidth << " point " << c.point);
        // The step number doubles as the array index, which holds as long as table rows use named
        // steps numbered from 0 to below kTuneStepCount.
        seen[StepNumber(c.step)] = true;
        const TuneStepScreen s = ComputeStepScreen(inputs(c.step, c.deck, c.bandwidth, c.point, c.tx));
        EXPECT_TRUE(s.valid);
        EXPECT_EQ(s.title, c.title);
        EXPECT_EQ(s.directions, c.directions);
        EXPECT_EQ(s.description, c.description);
        // Keeping the old description is the exception for a power calibration without a power
        // point. The table uses the default calibration point, so these rows must all bring their
        // own text.
        EXPECT_FALSE(s.keepDescription);
        EXPECT_EQ(s.adjustCaption, c.adjustCaption);
        // Compares two optionals: they match when both are empty or when both hold the same text,
        // so a "0" in place of no value fails.
        EXPECT_EQ(s.adjustValue, c.adjustValue);
        EXPECT_EQ(s.adjustKind, c.adjustKind);
        EXPECT_EQ(s.readingCaption, c.readingCaption);
        EXPECT_EQ(s.readingValue, c.readingValue);
        EXPECT_EQ(s.readingKind, c.readingKind);
        EXPECT_EQ(s.stepTxMode, c.txMode);
        EXPECT_EQ(s.highlightTest, c.test);
        EXPECT_EQ(s.highlightSection, c.section);
        // Of the thirty steps, Start alone asks for the test index to be cleared.
        EXPECT_EQ(s.clearsTestIndex, c.step == S::Start);
        // The step-to-test lookup is a separate function from the screen computation. Checking
        // both against the same column keeps the highlighted test and the looked-up test from
        // drifting apart.
        EXPECT_EQ(TestOfStep(StepNumber(c.step)), c.test);
    }
    // A step that was added without a row in kScreens fails here and prints its number.
    for (int step = 0; step < kTuneStepCount; ++step) EXPECT_TRUE(seen[step]) << step;
}

// Covers a step number below the first, the one just past the last (the steps run from 0 to 29)
// and one far away. The screen must come back marked invalid with no test and no section, and must
// not ask to clear the test index, which would confuse it with Start.
TEST_F(TuneSteps, StepsOutsideTheRangeOnlyClearTheHighlight) {
    for (int32_t step : {-1, 30, 1000}) {
        const TuneStepScreen s = ComputeStepScreen(inputs(step, 0, 2, 1, false));
        EXPECT_FALSE(s.valid) << step;
        EXPECT_EQ(s.highlightTest, kNoTuneTest);
        EXPECT_EQ(s.highlightSection, TuneSection::None);
        EXPECT_FALSE(s.clearsTestIndex);
        EXPECT_EQ(TestOfStep(step), kNoTuneTest);
    }
}

// Checks the optional resistor line on both power hook-up screens. The texts are assembled from a
// head, the line if there is one, and the closing prompt, so a missing line must also take its
// line break with it and leave exactly one blank line before the prompt.
TEST_F(TuneSteps, ResistorLineFollowsTheDeckAndTheRadioTypeList) {
    struct Case {
        int32_t deck;
        const char* listText;
        const char* line;  // nullptr: no resistor line
    };
    const Case cases[] = {
        {0, "Q610", "Make sure that R535 is at Max Position."},
        {1, "Q620", "Make sure that R535 is at Max Position."},
        {2, "Q690", "Make sure that R525 is at Max Position."},
        {4, "Q647", "Make sure that R535 is at Max Position."},
        {3, "Q657", nullptr},
        // Only the list decides whether the line shows, the deck which resistor it names.
        {2, "Q657", nullptr},
    };
    // The deck and the list text are set independently here. inputs() would derive the text from
    // the deck, and then the last case, deck 2 with Q657, could not arise.
    for (const Case& c : cases) {
        for (TuneStep step : {S::PowerCalHookUp, S::PowerOutHookUp}) {
            TuneStepInputs in = inputs(step, c.deck, 1, 1, false);
            in.radioTypeText = c.listText;
            // The two steps differ in their first sentence but share the resistor rule, so the
            // same case is tried on both.
            const std::string head = step == S::PowerCalHookUp
                                         ? "Hook Up the Equipment to Calibrate the Tx Power."
                                         : "Hook Up the Equipment to Adjust the Power Out.";
            const std::string expected = c.line ? head + "\r\n" + c.line + "\r\n\r\nHit OK when Ready."
                                                : head + "\r\n\r\nHit OK when Ready.";
            EXPECT_EQ(ComputeStepScreen(in).description, expected)
                << c.listText << " deck " << c.deck << " step " << StepNumber(step);
        }
    }
}

// Revision 0 uses one peak-to-peak voltage and the other revisions tried another; 7 is there to
// show that the choice is not tied to revision 1. The Vrms figure is derived as Vp-p divided by 2
// times the square root of 2: 3.00 / 2.828 gives 1.061.
TEST_F(TuneSteps, BoardRevisionChoosesTheTestPointVoltage) {
    struct Case {
        int16_t rev;
        const char* text;
    };
    for (const Case& c : {Case{0, "2.00 Vp-p (0.707 Vrms)"}, Case{1, "3.00 Vp-p (1.061 Vrms)"},
                          Case{7, "3.00 Vp-p (1.061 Vrms)"}}) {
        TuneStepInputs in = inputs(S::RxGainAdjust, 0, 2, 1, false);
        in.boardRev = c.rev;
        EXPECT_EQ(ComputeStepScreen(in).description,
                  std::string("Adjust (PgUp/PgDn) the Rx Gain Adj for a voltage of ") + c.text +
                      " at TP1.\r\n\r\nHit OK when Finished.")
            << c.rev;
    }
}

// Changes the configurable levels one screen at a time and checks that the texts follow them
// instead of fixed numbers. Each block starts from a fresh inputs() state, so a level changed for
// one screen cannot influence the next.
TEST_F(TuneSteps, LevelsAndBandwidthValuesReachTheTexts) {
    TuneStepInputs in = inputs(S::RxGainAdjust, 0, 1, 1, false);
    in.levels.gainLevelRaw = 60;    // -70 dBm
    in.levels.gainToneKhz = 1.25f;  // half way: to the even neighbour
    // 2.5 Vp-p divided by 2.828 gives 0.884 Vrms, so the expected text also proves that the second
    // figure is computed from this level and is not a constant.
    in.levels.testPointRev0Vpp = 2.5f;
    // The receiver gain screen has its own deviation level, separate from the deviationLevelKhz
    // that the deviation step shows. The other one stays at 4.0 here, so reading the wrong field
    // would be noticed.
    in.rxGainDevLevelKhz = 2.3f;
    TuneStepScreen s = ComputeStepScreen(in);
    EXPECT_EQ(
        s.directions,
        "Connect Signal Generator to Antenna of Radio.  Set Signal Generator to 445.000000 MHz, -70 dBm "
        "Signal "
        "Level, 2.3 kHz Modulation and 1.2 kHzTone.\r\nSet Audio Analyzer audio filtering to 80kHz.\r\nRx "
        "Frequency = 445.000000 MHz");
    EXPECT_EQ(s.description,
              "Adjust (PgUp/PgDn) the Rx Gain Adj for a voltage of 2.50 Vp-p (0.884 Vrms) at TP1.\r\n\r\nHit "
              "OK when "
              "Finished.");

    in = inputs(S::DeviationAdjust, 0, 1, 1, true);
    in.deviationLevelKhz = 2.3f;
    in.deviationToleranceHz = 50;
    EXPECT_EQ(
        ComputeStepScreen(in).description,
        "Adjust (PgUp/PgDn) the Dev Adj for 2.3 kHz, +/- 50 Hz Peak Deviation.\r\n\r\nHit OK when Finished.");

    in = inputs(S::TcxoAdjust, 0, 2, 1, true);
    in.levels.tcxoToleranceHz = 150;
    EXPECT_EQ(ComputeStepScreen(in).description,
              "Adjust TCXO Tx Frequency to 455.000000 MHz, +/- 150 Hz.\r\n\r\nHit OK when Finished.");

    in = inputs(S::FrontEndAdjust, 0, 2, 2, false);
    // 50 less 130 is the -80 dBm in the text; the default level gives the -90 dBm seen in
    // kScreens.
    in.levels.frontEndLevelRaw = 50;
    EXPECT_EQ(ComputeStepScreen(in).directions,
              "Set Signal Generator to 449.987500 MHz and -80 dBm Level to the Antenna Jack.");

    in = inputs(S::RssiVerify, 0, 2, 1, false);
    // Entry 4 of the RSSI levels is 80, and 80 - 130 gives the -50 dBm expected in the
    // description.
    in.calPointIndex = 4;
    in.levels.verifyRssiToleranceDbm = 5;
    s = ComputeStepScreen(in);
    EXPECT_EQ(s.description,
              "Verify the Modem is reading back -50 dBm +/- 5 dBm.\r\n\r\nHit OK when Finished.");
    // The reading starts at raw level 0, shown as -130 dBm, whichever calibration point is chosen.
    // The point moves the target in the description and not this value.
    EXPECT_EQ(s.readingValue, "-130 dBm");

    in = inputs(S::PowerCal, 0, 2, 1, true);
    // Selects 3.5 W from the power points. The 0.25 W tolerance below is an exact tie at one
    // decimal and goes to the even digit, 0.2.
    in.calPointIndex = 3;
    in.levels.powerCalToleranceW = 0.25f;
    EXPECT_EQ(ComputeStepScreen(in).description,
              "Adjust (PgUp/PgDn) the Power Adj for a Tx Power Out of 3.5 W +/- 0.2 W.\r\n\r\nHit OK when "
              "Finished.");

    in = inputs(S::PowerVerify, 0, 2, 1, true);
    in.levels.verifyPowerLevelW = 2.0f;
    // Not a tie like 0.25: the float nearest to 0.35 lies slightly below it, at about 0.34999999,
    // so it rounds down to 0.3.
    in.levels.verifyPowerToleranceW = 0.35f;
    EXPECT_EQ(ComputeStepScreen(in).description,
              "Verify that the Tx Power Out is 2.0 W +/- 0.3 W.\r\n\r\nHit OK when Finished.");
}

// Gives the two directions offsets of different size and sign, so applying the wrong one is
// visible. Receive: 440000000 - 75000 = 439925000 Hz. Transmit: 451012345 + 600000 = 451612345 Hz.
// The same state is reused with other step numbers, which shows that the step decides which
// direction a text names.
TEST_F(TuneSteps, OffsetsMoveEveryFrequencyText) {
    TuneStepInputs in = inputs(S::RssiCal, 0, 2, 0, false);
    in.rxOffsetHz = -75000;
    in.txOffsetHz = 600000;
    // The last of the six RSSI points, raw 100, which reads -30 dBm.
    in.calPointIndex = 5;
    EXPECT_EQ(ComputeStepScreen(in).directions,
              "Set Signal Generator to 439.925000 MHz, -30 dBm and No Modulation to the Antenna Jack.\r\nRx "
              "Frequency = "
              "439.925000 MHz");
    // This screen writes plain Hz, so the offset has to reach the unscaled number as well as the
    // MHz texts.
    in.tuneStep = StepNumber(S::PowerVerify);
    EXPECT_EQ(ComputeStepScreen(in).directions,
              "Connect Radio to Power Meter.\r\n\r\nTx Frequency = 451612345");
    in.tuneStep = StepNumber(S::PowerOutAdjust);
    EXPECT_EQ(ComputeStepScreen(in).directions,
              "Connect Radio to Power Meter.\r\n\r\nTx Frequency = 451.612345 MHz");
}

// Replaces the global separator and expects commas in frequencies, powers and voltages alike,
// whatever the number of decimals. Punctuation that belongs to the sentence, like its closing full
// stop, must stay as it is. TearDown restores the separator.
TEST_F(TuneSteps, NumbersFollowTheUsersDecimalSeparator) {
    decimalSeparator = ",";
    TuneStepScreen s = ComputeStepScreen(inputs(S::PowerOutAdjust, 0, 2, 1, true));
    EXPECT_EQ(s.directions, "Connect Radio to Power Meter.\r\n\r\nTx Frequency = 455,000000 MHz");
    EXPECT_EQ(s.description,
              "Adjust (PgUp/PgDn) the Power Adj for a Tx Power Out of 5,0 W +/- 0,1 W.\r\n\r\nHit OK when "
              "Finished.");
    s = ComputeStepScreen(inputs(S::RxGainAdjust, 0, 2, 1, false));
    EXPECT_EQ(s.description,
              "Adjust (PgUp/PgDn) the Rx Gain Adj for a voltage of 2,00 Vp-p (0,707 Vrms) at TP1.\r\n\r\nHit "
              "OK when "
              "Finished.");
}

// Indexes just outside a table must lead to a defined screen and not to a read past its end. What
// takes the place of the missing entry differs: a frequency of 0, a raw level of 0, or, for the
// power calibration, no new description at all.
TEST_F(TuneSteps, IndexesOutsideTheirTables) {
    // No tune point: both frequencies are 0 Hz, offsets or not.
    for (int16_t point : {int16_t{-1}, int16_t{4}}) {
        TuneStepInputs in = inputs(S::FreqWarpAdjust, 0, 2, point, true);
        // A non-zero offset is needed to prove the rule: if it were still added to the missing
        // frequency, the text would read 0.075000 MHz instead of 0.000000 MHz.
        in.txOffsetHz = 75000;
        EXPECT_EQ(
            ComputeStepScreen(in).directions,
            "Connect Radio to Modulation Analyzer or Frequency Counter.\r\n\r\nTx Frequency = 0.000000 MHz");
        in.tuneStep = StepNumber(S::PowerVerify);
        EXPECT_EQ(ComputeStepScreen(in).directions, "Connect Radio to Power Meter.\r\n\r\nTx Frequency = 0");
    }
    // No RSSI level: the raw level 0.
    for (int16_t cal : {int16_t{-1}, int16_t{6}}) {
        // Raw level 0 becomes 0 - 130 = -130 dBm, in the verify text as well as in the generator
        // level of the calibration text below.
        TuneStepInputs in = inputs(S::RssiVerify, 0, 2, 1, false);
        in.calPointIndex = cal;
        EXPECT_EQ(ComputeStepScreen(in).description,
                  "Verify the Modem is reading back -130 dBm +/- 3 dBm.\r\n\r\nHit OK when Finished.");
        in.tuneStep = StepNumber(S::RssiCal);
        EXPECT_EQ(
            ComputeStepScreen(in).directions,
            "Set Signal Generator to 445.000000 MHz, -130 dBm and No Modulation to the Antenna Jack.\r\nRx "
            "Frequency = 445.000000 MHz");
    }
    // No power point: the power calibration step keeps the description it showed, the rest of its screen is
    // painted.
    for (int16_t cal : {int16_t{-1}, int16_t{5}}) {
        TuneStepInputs in = inputs(S::PowerCal, 0, 2, 1, true);
        in.calPointIndex = cal;
        const TuneStepScreen s = ComputeStepScreen(in);
        // A missing power point does not make the step invalid. Whoever displays the screen has to
        // look at keepDescription separately, because valid alone does not say that the
        // description is to be replaced.
        EXPECT_TRUE(s.valid);
        EXPECT_TRUE(s.keepDescription);
        EXPECT_EQ(s.title, "Power Calibration.");
        EXPECT_EQ(s.adjustValue, "20");
    }
    TuneStepInputs in = inputs(S::PowerCal, 0, 2, 1, true);
    // The last valid index, 4, next to the rejected 5 pins down the upper bound of the power
    // points.
    in.calPointIndex = 4;
    EXPECT_FALSE(ComputeStepScreen(in).keepDescription);
}

// Checks the lookup on its own, without a screen. Power, modulation and front-end values depend on
// the point: Power at point 2 is the third entry, 30. Deviation, receiver gain and frequency warp
// have a single value for all points.
TEST_F(TuneSteps, AdjustValueFollowsTheKindAndThePoint) {
    TuneParms t = inputs(S::Start, 0, 2, 1, false).tuneRecord;
    EXPECT_EQ(TuneAdjustValue(t, TuneAdjust::Power, 2), 30);
    EXPECT_EQ(TuneAdjustValue(t, TuneAdjust::Modulation, 0), 11);
    EXPECT_EQ(TuneAdjustValue(t, TuneAdjust::FrontEnd, 1), 22);
    EXPECT_EQ(TuneAdjustValue(t, TuneAdjust::Deviation, 1), 40);
    EXPECT_EQ(TuneAdjustValue(t, TuneAdjust::RxGain, 1), 41);
    EXPECT_EQ(TuneAdjustValue(t, TuneAdjust::FreqWarp, 1), -5);
    // Fc is the one kind here that depends on the direction: the record has TxSelected false at
    // this point and gives the receive value 43, then gives 42 once the flag is set below.
    EXPECT_EQ(TuneAdjustValue(t, TuneAdjust::Fc, 1), 43);
    t.TxSelected = true;
    EXPECT_EQ(TuneAdjustValue(t, TuneAdjust::Fc, 1), 42);
    // No kind means no value, reported as an empty optional so that it cannot be mistaken for a
    // real setting of 0.
    EXPECT_EQ(TuneAdjustValue(t, TuneAdjust::None, 1), std::nullopt);
    // Without a current point the working setting stands in.
    EXPECT_EQ(TuneAdjustValue(t, TuneAdjust::Power, 3), 99);
}

// Samples the table of tests: caption, section, and the step and tune point with which a test
// begins. The samples lie on both sides of the section changes, with 7 the last transmitter test,
// 8 the first receiver test, 13 the last receiver test and 14 the first verification test.
TEST_F(TuneSteps, TestTable) {
    struct Case {
        int index;
        const char* caption;
        TuneSection section;
        TuneStep firstStep;
        int16_t firstPoint;
    };
    // The last two rows ask for 16, the number used for no test, and for -1. Both must get the
    // same neutral entry, which begins at Start with point 2, so a caller can look up a test index
    // without checking its range first.
    const Case cases[] = {
        {0, "TCXO Ad&just", TuneSection::Transmitter, S::TcxoHookUp, 1},
        {3, "Power Out Ad&just", TuneSection::Transmitter, S::PowerOutHookUp, 0},
        {4, "Mod Balance Ad&just", TuneSection::Transmitter, S::ModBalanceHookUp, 1},
        {7, "Tx FC 5 Ad&just", TuneSection::Transmitter, S::TxFc5HookUp, 0},
        {8, "Auto Front-End Ad&just", TuneSection::Receiver, S::AutoFrontEnd, 0},
        {13, "RSSI Cal Ad&just", TuneSection::Receiver, S::RssiCal, 1},
        {14, "RSSI Cal &Verify", TuneSection::Verification, S::RssiVerify, 1},
        {15, "Power Cal &Verify", TuneSection::Verification, S::PowerVerifyHookUp, 1},
        {16, "", TuneSection::None, S::Start, 2},
        {-1, "", TuneSection::None, S::Start, 2},
    };
    for (const Case& c : cases) {
        // Bound by reference, so TuneTest has to return an entry for indexes without a test too;
        // the loop reads its fields right away.
        const TuneTestInfo& t = TuneTest(c.index);
        EXPECT_STREQ(t.caption, c.caption) << c.index;
        EXPECT_EQ(t.section, c.section) << c.index;
        EXPECT_EQ(t.firstStep, StepNumber(c.firstStep)) << c.index;
        EXPECT_EQ(t.firstPoint, c.firstPoint) << c.index;
    }
    // Every test's first step belongs to it.
    for (int i = 0; i < kNoTuneTest; ++i) EXPECT_EQ(TestOfStep(TuneTest(i).firstStep), i) << i;
}

}  // namespace tgx::test
