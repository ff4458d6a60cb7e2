/*
 * Computes what the tuning window shows for one step from a table with one row per step.
 * ComputeStepScreen takes the row by step number, copies its fixed parts, gets the label texts
 * from ShownText and writes the directions and description through Filled, which replaces each
 * braced name by the result of a function of the StepContext. A row's position is its TuneStep
 * number and its test column is an index into kTests, so the enum and the two tables must change
 * together. The tables are constant and the functions here keep no state between calls.
 */
#include "tuning/tunesteps.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string_view>

#include "core/freqtext.h"
#include "deck/synth.h"
#include "diagnostics/diagconv.h"
#include "diagnostics/diagformat.h"
#include "testmode/testmodecommands.h"

namespace tgx {

namespace {

// The tune point at which the mod balance adjust step takes its description from
// MidPointModBalance instead of the table.
constexpr int16_t kMidPoint = 1;
// Compared with RadioType in the tune record, whereas the Q657 test in resistorLine compares the
// text selected in the radio type list; the two inputs are independent here.
constexpr int32_t kDeckQ690 = 2;

// Stands in the rows whose adjust kind is None, so the label has a caption but no value to trim.
constexpr char kNoAdjust[] = "xxxx Adj:";
constexpr char kNoReading[] = "xxxx";

// Indexed by test number, so the order must match the test column of kStepLayouts and the section
// bounds 8 and 14. The transmitter tests and the last one begin at a hook-up step of their own;
// tests 8 to 14 begin directly at their working step. The size is fixed by kNoTuneTest: with fewer
// rows than that the code would still compile and leave null captions at the end.
const TuneTestInfo kTests[kNoTuneTest] = {
    {"TCXO Ad&just", TuneSection::Transmitter, StepNumber(TuneStep::TcxoHookUp), 1},
    {"Freq Warp Ad&just", TuneSection::Transmitter, StepNumber(TuneStep::FreqWarpHookUp), 1},
    {"Power Cal Ad&just", TuneSection::Transmitter, StepNumber(TuneStep::PowerCalHookUp), 1},
    {"Power Out Ad&just", TuneSection::Transmitter, StepNumber(TuneStep::PowerOutHookUp), 0},
    {"Mod Balance Ad&just", TuneSection::Transmitter, StepNumber(TuneStep::ModBalanceHookUp), 1},
    {"Deviation Ad&just", TuneSection::Transmitter, StepNumber(TuneStep::DeviationHookUp), 1},
    {"Tx FC 8 Ad&just", TuneSection::Transmitter, StepNumber(TuneStep::TxFc8HookUp), 0},
    {"Tx FC 5 Ad&just", TuneSection::Transmitter, StepNumber(TuneStep::TxFc5HookUp), 0},
    {"Auto Front-End Ad&just", TuneSection::Receiver, StepNumber(TuneStep::AutoFrontEnd), 0},
    {"Front-End Ad&just", TuneSection::Receiver, StepNumber(TuneStep::FrontEndAdjust), 0},
    {"Rx FC 8 Ad&just", TuneSection::Receiver, StepNumber(TuneStep::RxFc8Adjust), 0},
    {"Rx FC 5 Ad&just", TuneSection::Receiver, StepNumber(TuneStep::RxFc5Adjust), 0},
    {"Rx Gain Ad&just", TuneSection::Receiver, StepNumber(TuneStep::RxGainAdjust), 1},
    {"RSSI Cal Ad&just", TuneSection::Receiver, StepNumber(TuneStep::RssiCal), 1},
    {"RSSI Cal &Verify", TuneSection::Verification, StepNumber(TuneStep::RssiVerify), 1},
    {"Power Cal &Verify", TuneSection::Verification, StepNumber(TuneStep::PowerVerifyHookUp), 1},
};

// What selecting a test outside the table gives: no test, step 0, the High point.
const TuneTestInfo kNoTest = {"", TuneSection::None, StepNumber(TuneStep::Start), 2};

std::string watts(float value) {
    return FormatPattern(static_cast<double>(value), "0.0 W");
}

std::string kiloHertz(float value) {
    return FormatPattern(static_cast<double>(value), "0.0 kHz");
}

std::string hertz(int16_t value) {
    return FormatPattern(value, "0 Hz");
}

// Gives "0" where TuneAdjustValue has nothing to offer, which is the case for TuneAdjust::None.
std::string adjustText(const TuneParms& tune, TuneAdjust kind, int16_t point) {
    const std::optional<int16_t> value = TuneAdjustValue(tune, kind, point);
    return value ? std::to_string(*value) : "0";
}

// What an adjust or reading label shows as its step comes up.
enum class Shown : uint8_t {
    Zero,      // "0"
    Kept,      // what it showed
    Working,   // the working value its adjust kind names
    FrontEnd,  // the front-end's working value, under no adjust caption
    TxFc,      // the transmit FC value, even before the transmit flag is set
    RxFc,      // the receive FC value
    NoWatts,   // "0.0 W"
    NoDbm,     // 0 dBm
};

// A step's screen as it stands in the table: its title, the test it belongs to, the transmit mode it
// keys, the section a hook-up highlights, what its adjust and reading labels name and show, and what
// it asks of the person. The directions and the description name this modem's and point's values
// between braces ("{tx}"), which `kNamedValues` gives.
struct StepLayout {
    const char* title;
    int8_t test;  // kNoTuneTest: none
    // 0 in the rows that do not transmit. The transmitting rows carry 5, except 3 for the mod
    // balance square wave and 1 for the deviation tone.
    int16_t txMode;
    // Other than None in steps 2, 19 and 26 only, the ones that open a group of tests.
    TuneSection section;
    const char* adjustCaption;
    // Also decides what Shown::Working displays, so a row that paired Working with None would show
    // "0".
    TuneAdjust adjustKind;
    Shown adjustShown;
    const char* readingCaption;
    TuneReading readingKind;
    Shown readingShown;
    // A braced name must be spelled as in kNamedValues; a misspelt one reaches the screen with its
    // braces. ComputeStepScreen copies the texts into strings, so no row may leave a pointer null.
    const char* directions;
    const char* description;
};

using A = TuneAdjust;
using R = TuneReading;
using T = TuneSection;
using V = Shown;
constexpr auto kNone = TuneSection::None;

// By step, 0..29. Two screens differ from their rows beyond the values they name (ComputeStepScreen):
// the power calibration keeps its description for a point outside the power table, and the mod
// balance's middle point has the deck's trimmers set first.
const StepLayout kStepLayouts[kTuneStepCount] = {
    {"Connect Modem to Computer and Supply Power.", kNoTuneTest, 0, kNone, kNoAdjust, A::None, V::Zero,
     kNoReading, R::Diag, V::Zero,
     "Equipment Need:\r\nPower Supply, 5 Watt RF Pad, Modulation Analyzer, Signal Generator, IFR, .....",
     "When Ready to Proceed with Tx and Rx Tuning,\r\nHit Start/OK to Continue."},
    {"Getting Tune Parameters..", kNoTuneTest, 0, kNone, kNoAdjust, A::None, V::Zero, kNoReading, R::Diag,
     V::Zero, "", ""},
    {"Transmitter Tuning.", kNoTuneTest, 0, T::Transmitter, kNoAdjust, A::None, V::Zero, kNoReading, R::Diag,
     V::Zero,
     "Equipment Needed for Transmitter Tuning:\r\nPower Supply, 5 Watt RF Pad, Modulation Analyzer, ...",
     "Hook Up the Equipment for Tx Tuning.\r\n\r\nHit OK when Ready."},
    {"TCXO Frequency Adjust.", 0, 0, kNone, kNoAdjust, A::None, V::Zero, kNoReading, R::Diag, V::Zero,
     "Connect Radio to Modulation Analyzer or Frequency Counter.",
     "Hook Up the Equipment to Adjust the TCXO Frequency.\r\n\r\nHit OK when Ready."},
    {"TCXO Frequency Adjust.", 0, 5, kNone, kNoAdjust, A::None, V::Kept, kNoReading, R::Diag, V::Kept,
     "Connect Radio to Modulation Analyzer or Frequency Counter.\r\n\r\nTx Frequency = {tx}",
     "Adjust TCXO Tx Frequency to {tx}, +/- {tcxoTolerance}.\r\n\r\nHit OK when Finished."},
    {"TCXO Frequency Adjust.", 1, 0, kNone, "Freq Warp Adj:", A::FreqWarp, V::Working, kNoReading, R::Diag,
     V::Zero, "Connect Radio to Modulation Analyzer or Frequency Counter.",
     "Hook Up the Equipment to Adjust the Frequency Warp.\r\n\r\nHit OK when Ready."},
    {"TCXO Frequency Adjust.", 1, 5, kNone, "Freq Warp Adj:", A::FreqWarp, V::Working, kNoReading, R::Diag,
     V::Kept, "Connect Radio to Modulation Analyzer or Frequency Counter.\r\n\r\nTx Frequency = {tx}",
     "Adjust (PgUp/PgDn) the Frequency Warp to {tx}, +/- {freqWarpTolerance}.\r\n\r\nHit OK when Finished."},
    {"Power Calibration.", 2, 0, kNone, "Power Adj:", A::Power, V::Working, "Fwd Pwr A/D:", R::RawForward,
     V::NoWatts, "Connect Radio to Power Meter.",
     "Hook Up the Equipment to Calibrate the Tx Power.{resistorLine}\r\n\r\nHit OK when Ready."},
    {"Power Calibration.", 2, 5, kNone, "Power Adj:", A::Power, V::Working, "Fwd Pwr A/D:", R::RawForward,
     V::Kept, "Connect Radio to Power Meter.\r\n\r\nTx Frequency = {tx}",
     "Adjust (PgUp/PgDn) the Power Adj for a Tx Power Out of {calPower} +/- {powerCalTolerance}.\r\n\r\n"
     "Hit OK when Finished."},
    {"Tx Power Adjust.", 3, 0, kNone, "Power Adj:", A::Power, V::Working, "Fwd Pwr:", R::ForwardPower,
     V::NoWatts, "Connect Radio to Power Meter.",
     "Hook Up the Equipment to Adjust the Power Out.{resistorLine}\r\n\r\nHit OK when Ready."},
    {"Tx Power Adjust.", 3, 5, kNone, "Power Adj:", A::Power, V::Working, "Fwd Pwr:", R::ForwardPower,
     V::Kept, "Connect Radio to Power Meter.\r\n\r\nTx Frequency = {tx}",
     "Adjust (PgUp/PgDn) the Power Adj for a Tx Power Out of {powerLevel} +/- {powerTolerance}.\r\n\r\n"
     "Hit OK when Finished."},
    {"Mod Flatness Test.", 4, 0, kNone, "Modulation Adj:", A::Modulation, V::Working, kNoReading, R::Diag,
     V::Zero,
     "Connect Radio to Modulation Analyzer.  Connect Scope to DC-Coupled Modulation Analyzer Output\r\n\r\n"
     "Tx Frequency = {tx}",
     "Adjust (PgUp/PgDn) the Mod Adj for Best Square Wave with minimal Rounding and Over-Shoot.\r\n\r\n"
     "Hit OK to start Transmitting Mod Balance Square Wave."},
    {"Mod Flatness Test.", 4, 3, kNone, "Modulation Adj:", A::Modulation, V::Working, kNoReading, R::Diag,
     V::Kept, "Modem is Transmitting Mod Balance Square Wave.\r\n\r\nTx Frequency = {tx}",
     "Adjust (PgUp/PgDn) the Mod Adj for Best Square Wave with minimal Rounding and Over-Shoot.\r\n\r\n"
     "Hit OK when Finished."},
    {"Deviation Test.", 5, 0, kNone, "Deviation Adj:", A::Deviation, V::Zero, kNoReading, R::Diag, V::Zero,
     "Connect Radio to Modulation Analyzer.\r\nSelect a > 20kHz LP filter (or equivalent)",
     "Modem will Tx 1200 Hz Tone.\r\n\r\nHit OK when Ready."},
    {"Deviation Test.", 5, 1, kNone, "Deviation Adj:", A::Deviation, V::Working, kNoReading, R::Diag, V::Kept,
     "Connect Radio to Modulation Analyzer.\r\n\r\nTx Frequency = {tx}",
     "Adjust (PgUp/PgDn) the Dev Adj for {deviation}, +/- {deviationTolerance} Peak Deviation.\r\n\r\n"
     "Hit OK when Finished."},
    {"Tx Fractional Compensation Modulus 8 Test.", 6, 0, kNone, "Tx FC 8 Adj:", A::Fc, V::TxFc, kNoReading,
     R::Diag, V::Zero,
     "Connect Radio to Modulation Analyzer (15 kHz low-pass filter).\r\nConnect Modulation output to "
     "Oscilloscope.",
     "Modem will Tx Unmodulated.\r\n\r\nHit OK when Ready."},
    {"Tx Fractional Compensation Modulus 8 Test.", 6, 5, kNone, "Tx FC 8 Adj:", A::Fc, V::TxFc, kNoReading,
     R::Diag, V::Kept,
     "Connect Radio to Modulation Analyzer (15 kHz low-pass filter).\r\n\r\nTx Frequency = {txFc8}",
     "Adjust (PgUp/PgDn) the Tx FC Adj for Minimum Sine Wave on the Oscilloscope.\r\n\r\nHit OK when "
     "Finished."},
    {"Tx Fractional Compensation Modulus 5 Test.", 7, 0, kNone, "Tx FC 5 Adj:", A::Fc, V::TxFc, kNoReading,
     R::Diag, V::Zero,
     "Connect Radio to Modulation Analyzer (15 kHz low-pass filter).\r\nConnect Modulation output to "
     "Oscilloscope.",
     "Modem will Tx Unmodulated.\r\n\r\nHit OK when Ready."},
    {"Tx Fractional Compensation Modulus 5 Test.", 7, 5, kNone, "Tx FC 5 Adj:", A::Fc, V::TxFc, kNoReading,
     R::Diag, V::Kept,
     "Connect Radio to Modulation Analyzer (15 kHz low-pass filter).\r\n\r\nTx Frequency = {txFc5}",
     "Adjust (PgUp/PgDn) the Tx FC Adj for Minimum Sine Wave on the Oscilloscope.\r\n\r\nHit OK when "
     "Finished."},
    {"Receiver Tests.", kNoTuneTest, 0, T::Receiver, kNoAdjust, A::None, V::Zero, kNoReading, R::Diag,
     V::Zero, "Connect Signal Generator to Antenna of Radio.",
     "Hook Up the Equipment for the Rx Tests.\r\n\r\nHit OK when Ready."},
    {"Auto Front-End Test.", 8, 0, kNone, kNoAdjust, A::None, V::FrontEnd, kNoReading, R::Diag, V::Kept,
     "This feature not yet available.", "Hit OK."},
    {"Manual Front-End Test.", 9, 0, kNone, "Front-End Adj:", A::FrontEnd, V::Working, "RSSI dBm:", R::Rssi,
     V::Kept, "Set Signal Generator to {rx} and {frontEndLevel} Level to the Antenna Jack.",
     "Adjust (PgUp/PgDn) the Receiver Front-End Adj (if necessary) for Max RSSI Voltage on Pin-12 of the "
     "14-Pin Connector (P1).\r\n\r\nHit OK when Finished."},
    {"Rx Fractional Compensation Modulus 8 Test.", 10, 0, kNone, "Rx FC 8 Adj:", A::Fc, V::RxFc,
     "RSSI Voltage:", R::Rssi, V::Kept,
     "Set Signal Generator to {rxFc8Generator} and {fcLevel} Level to the Antenna Jack.  No Modulation is "
     "Necessary.",
     "Adjust (PgUp/PgDn) the Rx FC Adj (if necessary) for Min RSSI Voltage on Pin-12 of the 14-Pin "
     "Connector (P1).\r\n\r\nHit OK when Finished."},
    {"Rx Fractional Compensation Modulus 5 Test.", 11, 0, kNone, "Rx FC 5 Adj:", A::Fc, V::RxFc,
     "RSSI Voltage:", R::Rssi, V::Kept,
     "Set Signal Generator to {rxFc5Generator} and {fcLevel} Level to the Antenna Jack.  No Modulation is "
     "Necessary.",
     "Adjust (PgUp/PgDn) the Rx FC Adj (if necessary) for Min RSSI Voltage on Pin-12 of the 14-Pin "
     "Connector (P1).\r\n\r\nHit OK when Finished."},
    {"Rx Gain Test.", 12, 0, kNone, "Rx Gain Adj:", A::RxGain, V::Working, "RSSI dBm:", R::Rssi, V::Kept,
     "Connect Signal Generator to Antenna of Radio.  Set Signal Generator to {rx}, {gainLevel} Signal Level, "
     "{gainDeviation} Modulation and {gainTone}Tone.\r\nSet Audio Analyzer audio filtering to 80kHz.\r\n"
     "Rx Frequency = {rx}",
     "Adjust (PgUp/PgDn) the Rx Gain Adj for a voltage of {testPointVpp} ({testPointVrms}) at TP1.\r\n\r\n"
     "Hit OK when Finished."},
    {"RSSI Calibration.", 13, 0, kNone, kNoAdjust, A::None, V::Zero, "RSSI A/D:", R::RawRssi, V::Kept,
     "Set Signal Generator to {rx}, {rssiLevel} and No Modulation to the Antenna Jack.\r\nRx Frequency = "
     "{rx}",
     "Hit OK when Finished."},
    {"Verify Tests.", kNoTuneTest, 0, T::Verification, kNoAdjust, A::None, V::Zero, kNoReading, R::Diag,
     V::Zero, "Connect Signal Generator to Antenna of Radio.",
     "Hook Up the Equipment for the Verify Tests.\r\n\r\nHit OK when Ready."},
    {"RSSI Verification.", 14, 0, kNone, kNoAdjust, A::None, V::Zero, "RSSI dBm:", R::Rssi, V::NoDbm,
     "Set Signal Generator to {rx}, {rssiLevel} and No Modulation to the Antenna Jack.",
     "Verify the Modem is reading back {rssiLevel} +/- {rssiTolerance}.\r\n\r\nHit OK when Finished."},
    {"Tx Power Cal Verification.", 15, 0, kNone, kNoAdjust, A::None, V::Zero, "Fwd Pwr:", R::ForwardPower,
     V::NoWatts, "Connect Radio to Power Meter.",
     "Hook Up the Equipment to Verify the Power Out.\r\n\r\nHit OK when Ready."},
    // The one screen that writes the frequency in whole Hz and without a unit.
    {"Tx Power Cal Verification.", 15, 5, kNone, kNoAdjust, A::None, V::Zero, "Fwd Pwr:", R::ForwardPower,
     V::Kept, "Connect Radio to Power Meter.\r\n\r\nTx Frequency = {txHz}",
     "Verify that the Tx Power Out is {verifyPower} +/- {verifyPowerTolerance}.\r\n\r\nHit OK when "
     "Finished."},
};

// What a label shows, as `shown` says; nothing where it keeps what it showed.
std::optional<std::string> ShownText(Shown shown, const TuneParms& tune, TuneAdjust kind, int16_t point) {
    // Lists every Shown value without a default, so a compiler can warn when a new one is not
    // handled; the return below the switch serves a value outside the enum.
    switch (shown) {
        case Shown::Zero:
            return "0";
        case Shown::Kept:
            return std::nullopt;
        case Shown::Working:
            return adjustText(tune, kind, point);
        case Shown::FrontEnd:
            // Names the kind itself, because the row that uses this carries TuneAdjust::None and
            // would otherwise show "0".
            return adjustText(tune, TuneAdjust::FrontEnd, point);
        case Shown::TxFc:
            // Reads the field directly: TuneAdjust::Fc follows TxSelected and would give the
            // receive value while that flag is still clear.
            return std::to_string(tune.TxFcSet);
        case Shown::RxFc:
            // Read directly for the same reason from the other side: a transmit flag still set
            // would make TuneAdjust::Fc give TxFcSet.
            return std::to_string(tune.RxFcSet);
        case Shown::NoWatts:
            // Written to match the pattern in watts; a change to one needs the other.
            return "0.0 W";
        case Shown::NoDbm:
            return FormatRssiDbm(0);
    }
    return std::nullopt;
}

// What the values a step's texts name are computed from: the inputs, and the tune point's
// frequencies with their offsets (0 Hz without a current point).
struct StepContext {
    // A reference, so the context must not outlive the inputs; ComputeStepScreen builds it on its
    // stack for a single call.
    const TuneStepInputs& in;
    int32_t rxFreq = 0;
    int32_t txFreq = 0;

    // The frequency of the channel step at an FC modulus.
    int32_t channelStep(int32_t frequency, int16_t modulus) const {
        int16_t mode = modulus;  // the routine may rewrite its mode; the record's stays as it is
        // The four FC entries of kNamedValues call this with modulus 8 or 5, on a frequency that
        // already carries its offset.
        return GetChannelStep(in.tuneRecord, frequency, mode, in.engineering);
    }
    double testPointVpp() const {
        // Board revision 0 has its own level and any other number, negative ones too, takes the
        // rev 1 level. The rms entry divides this by the square root of 8, the peak-to-peak to rms
        // ratio of a sine: 1.00 Vp-p gives 0.354 Vrms.
        return static_cast<double>(in.boardRev == 0 ? in.levels.testPointRev0Vpp
                                                    : in.levels.testPointRev1Vpp);
    }
    // The power calibration point's power; nothing outside the power table.
    std::optional<float> calPower() const {
        const int16_t cal = in.calPointIndex;
        // Tested while still signed, because a negative index cast to size_t would become a huge
        // one. The empty result, as opposed to a 0, lets ComputeStepScreen tell a point outside
        // the table from a real power.
        if (cal < 0 || cal >= static_cast<int16_t>(in.powerPoints.powerW.size())) return std::nullopt;
        return in.powerPoints.powerW[static_cast<size_t>(cal)];
    }
    int16_t rssiLevel() const {
        // calPointIndex serves both calibration tables, so each lookup checks it against its own
        // table's size. Outside the RSSI table the level is 0 and the text is still written,
        // unlike the power calibration's.
        const int16_t cal = in.calPointIndex;
        return cal >= 0 && cal < static_cast<int16_t>(in.rssiPoints.rssiLevel.size())
                   ? in.rssiPoints.rssiLevel[static_cast<size_t>(cal)]
                   : int16_t{0};
    }
};

struct NamedValue {
    std::string_view name;
    // A plain function pointer: the lambdas below cannot capture, and whatever they need must be
    // in the StepContext.
    std::string (*text)(const StepContext&);
};

// The values the step texts name, as the screens write them.
const NamedValue kNamedValues[] = {
    {"tx", [](const StepContext& c) { return FormatFreqMHz(c.txFreq); }},
    {"txHz", [](const StepContext& c) { return std::to_string(c.txFreq); }},
    {"rx", [](const StepContext& c) { return FormatFreqMHz(c.rxFreq); }},
    {"txFc8", [](const StepContext& c) { return FormatFreqMHz(c.channelStep(c.txFreq, 8)); }},
    {"txFc5", [](const StepContext& c) { return FormatFreqMHz(c.channelStep(c.txFreq, 5)); }},
    {"rxFc8Generator",
     [](const StepContext& c) { return GeneratorFreqText(c.in.tuneRecord, c.channelStep(c.rxFreq, 8)); }},
    {"rxFc5Generator",
     [](const StepContext& c) { return GeneratorFreqText(c.in.tuneRecord, c.channelStep(c.rxFreq, 5)); }},
    // The trimmer to turn up before the power is set, on every deck but the Q657 of the radio type list.
    {"resistorLine",
     [](const StepContext& c) {
         // The line break is part of the returned text, so an empty string leaves no blank line in
         // the description.
         if (c.in.radioTypeText == "Q657") return std::string();
         const int resistor = c.in.tuneRecord.RadioType == kDeckQ690 ? 525 : 535;
         return "\r\nMake sure that R" + std::to_string(resistor) + " is at Max Position.";
     }},
    {"tcxoTolerance", [](const StepContext& c) { return hertz(c.in.levels.tcxoToleranceHz); }},
    {"freqWarpTolerance", [](const StepContext& c) { return hertz(c.in.levels.freqWarpToleranceHz); }},
    {"calPower", [](const StepContext& c) { return watts(c.calPower().value_or(0.0f)); }},
    {"powerCalTolerance", [](const StepContext& c) { return watts(c.in.levels.powerCalToleranceW); }},
    {"powerLevel", [](const StepContext& c) { return watts(c.in.levels.powerLevelW); }},
    {"powerTolerance", [](const StepContext& c) { return watts(c.in.levels.powerToleranceW); }},
    {"deviation", [](const StepContext& c) { return kiloHertz(c.in.deviationLevelKhz); }},
    {"deviationTolerance", [](const StepContext& c) { return hertz(c.in.deviationToleranceHz); }},
    {"frontEndLevel", [](const StepContext& c) { return FormatRssiDbm(c.in.levels.frontEndLevelRaw); }},
    {"fcLevel", [](const StepContext& c) { return FormatRssiDbm(c.in.levels.fcLevelRaw); }},
    {"gainLevel", [](const StepContext& c) { return FormatRssiDbm(c.in.levels.gainLevelRaw); }},
    {"gainDeviation", [](const StepContext& c) { return kiloHertz(c.in.rxGainDevLevelKhz); }},
    {"gainTone", [](const StepContext& c) { return kiloHertz(c.in.levels.gainToneKhz); }},
    {"testPointVpp", [](const StepContext& c) { return FormatPattern(c.testPointVpp(), "0.00 Vp-p"); }},
    {"testPointVrms",
     [](const StepContext& c) { return FormatPattern(c.testPointVpp() / std::sqrt(8.0), "0.000 Vrms"); }},
    {"rssiLevel", [](const StepContext& c) { return FormatRssiDbm(c.rssiLevel()); }},
    {"rssiTolerance",
     [](const StepContext& c) { return FormatPattern(c.in.levels.verifyRssiToleranceDbm, "0 dBm"); }},
    {"verifyPower", [](const StepContext& c) { return watts(c.in.levels.verifyPowerLevelW); }},
    {"verifyPowerTolerance", [](const StepContext& c) { return watts(c.in.levels.verifyPowerToleranceW); }},
};

// `text` with each "{name}" written as the value it names.
std::string Filled(std::string_view text, const StepContext& context) {
    // `text` is a view that shrinks from the front while `out` grows. Written values go to `out`
    // only and are not scanned again, so a brace inside a value cannot start another replacement.
    std::string out;
    for (;;) {
        const size_t open = text.find('{');
        // The search starts at `open`, so a closing brace standing earlier stays plain text. With
        // `open` at npos it finds nothing and gives npos as well.
        const size_t close = text.find('}', open);
        // The way out of the loop: without a complete pair the rest is copied as it is, a lone
        // opening brace included. An empty text or one without names returns here at once.
        if (open == std::string_view::npos || close == std::string_view::npos) return out.append(text);
        out.append(text.substr(0, open));
        // For "F = {tx}", open is 4 and close is 7, so the name is the 2 characters from 5.
        const std::string_view name = text.substr(open + 1, close - open - 1);
        const auto* value = std::find_if(std::begin(kNamedValues), std::end(kNamedValues),
                                         [name](const NamedValue& v) { return v.name == name; });
        // A name the table lacks stands as it is written, for the screen test to see.
        out += value != std::end(kNamedValues) ? value->text(context)
                                               : std::string(text.substr(open, close - open + 1));
        // Drops the pair as well as what came before it; the view shortens each time, which is
        // what ends the loop.
        text.remove_prefix(close + 1);
    }
}

// The mod balance's description at the middle point: the deck's trimmers first.
std::string MidPointModBalance(const TuneParms& tune) {
    // RadioType 2 sets one trimmer and then uses the Page keys; the other types set two trimmers.
    // The texts hold no braces, so they are returned without passing through Filled.
    if (tune.RadioType == kDeckQ690)
        return "Adjust R818 on the RF board for 1.5 V-DC.\r\nAdjust (PgUp/PgDn) the Mod Adj for Best Square "
               "Wave with minimal Rounding and Over-Shoot.";
    return "Adjust R827 on the RF board for 1.5 V-DC.\r\nAdjust R825 on the RF board for Best Square Wave "
           "with minimal Rounding and Over-Shoot.";
}

}  // namespace

const TuneTestInfo& TuneTest(int index) {
    // Index 16 and anything else outside the table give kNoTest, so the reference points to a
    // constant of this namespace either way.
    return index >= 0 && index < kNoTuneTest ? kTests[index] : kNoTest;
}

int32_t TestOfStep(int32_t step) {
    // Reads the column that ComputeStepScreen copies into highlightTest, so the two agree for
    // steps 0..29; the range test has to come before the lookup.
    return step >= 0 && step < kTuneStepCount ? kStepLayouts[step].test : kNoTuneTest;
}

// Power, Modulation and FrontEnd have a value per tune point, the other kinds one for the whole
// record, for which `point` does not matter. With point 1 the Modulation kind gives ModAdj[1],
// with point -1 it gives ModSet.
std::optional<int16_t> TuneAdjustValue(const TuneParms& tune, TuneAdjust kind, int16_t point) {
    // The per-point values fall back to the working setting, which the last retune loaded from the
    // point, when no point is current.
    const bool pointValid = point >= 0 && point < static_cast<int16_t>(tune.PwrAdj.size());
    // The 0 is a filler that no case reads, since each use of p is behind pointValid. PwrAdj's
    // size stands for all three arrays, so ModAdj and FrontAdj must be at least as long.
    const size_t p = pointValid ? static_cast<size_t>(point) : 0;
    switch (kind) {
        case TuneAdjust::Power:
            return pointValid ? tune.PwrAdj[p] : tune.PwrSet;
        case TuneAdjust::Modulation:
            return pointValid ? tune.ModAdj[p] : tune.ModSet;
        case TuneAdjust::Deviation:
            return tune.DevAdj;
        case TuneAdjust::RxGain:
            return tune.GainAdj;
        case TuneAdjust::FrontEnd:
            return pointValid ? tune.FrontAdj[p] : tune.FrontSet;
        case TuneAdjust::FreqWarp:
            return tune.FreqWarpAdj;
        case TuneAdjust::Fc:
            // The same kind serves the Tx and Rx FC steps, so TxSelected has to match the step
            // before a value is read through it.
            return tune.TxSelected ? tune.TxFcSet : tune.RxFcSet;
        case TuneAdjust::None:
            break;
    }
    return std::nullopt;
}

TuneStepScreen ComputeStepScreen(const TuneStepInputs& in) {
    TuneStepScreen s;
    // Returned before any table access. The default screen has valid false and highlightTest at
    // kNoTuneTest, so the caller can still clear the highlight.
    if (in.tuneStep < 0 || in.tuneStep >= kTuneStepCount) return s;
    s.valid = true;
    const auto step = static_cast<TuneStep>(in.tuneStep);
    const StepLayout& layout = kStepLayouts[in.tuneStep];
    const TuneParms& tune = in.tuneRecord;
    const int16_t point = in.tunePointIndex;

    s.title = layout.title;
    s.highlightTest = layout.test;
    s.clearsTestIndex = step == TuneStep::Start;
    s.stepTxMode = layout.txMode;
    s.highlightSection = layout.section;
    s.adjustCaption = layout.adjustCaption;
    s.adjustKind = layout.adjustKind;
    s.adjustValue = ShownText(layout.adjustShown, tune, layout.adjustKind, point);
    s.readingCaption = layout.readingCaption;
    s.readingKind = layout.readingKind;
    // The adjust kind is passed only to fill the parameter: the reading columns use Zero, Kept,
    // NoWatts and NoDbm, none of which looks at it.
    s.readingValue = ShownText(layout.readingShown, tune, layout.adjustKind, point);

    StepContext context{in};
    // A point outside the array leaves both frequencies at 0, and the texts are still filled with
    // that 0 instead of being left out.
    if (point >= 0 && point < static_cast<int16_t>(in.tunePoints.size())) {
        const RadioSpecPoint& spec = in.tunePoints[static_cast<size_t>(point)];
        // The offsets are applied before any text is filled, so the FC frequencies are worked out
        // from the offset values, not the nominal ones.
        context.rxFreq = OffsetFrequency(spec.rxFrequency, in.rxOffsetHz);
        context.txFreq = OffsetFrequency(spec.txFrequency, in.txOffsetHz);
    }
    s.directions = Filled(layout.directions, context);
    // Must come before the general case: calPower's fallback would otherwise ask for a target of
    // 0.0 W. `description` stays empty here, so the caller has to look at keepDescription first.
    // The directions above are filled in any case.
    if (step == TuneStep::PowerCal && !context.calPower())
        s.keepDescription = true;
    else if (step == TuneStep::ModBalanceAdjust && point == kMidPoint)
        s.description = MidPointModBalance(tune);
    else
        s.description = Filled(layout.description, context);
    return s;
}

}  // namespace tgx
