#include "tuning/tunesteps.h"

#include <cmath>

#include "core/freqtext.h"
#include "deck/synth.h"
#include "diagnostics/diagconv.h"
#include "diagnostics/diagformat.h"
#include "testmode/testmodecommands.h"

namespace tgx {

namespace {

constexpr int16_t kMidPoint = 1;
constexpr int32_t kDeckQ690 = 2;

constexpr char kCrLf[] = "\r\n";
constexpr char kEmptyLine[] = "\r\n\r\n";

constexpr char kHitOkReady[] = "Hit OK when Ready.";
constexpr char kHitOkFinished[] = "Hit OK when Finished.";
constexpr char kNoAdjust[] = "xxxx Adj:";
constexpr char kNoReading[] = "xxxx";
constexpr char kFrequencyCounter[] = "Connect Radio to Modulation Analyzer or Frequency Counter.";
constexpr char kPowerMeter[] = "Connect Radio to Power Meter.";
constexpr char kGeneratorToAntenna[] = "Connect Signal Generator to Antenna of Radio.";
constexpr char kFcAnalyzer[] = "Connect Radio to Modulation Analyzer (15 kHz low-pass filter).";
constexpr char kSquareWave[] = "the Mod Adj for Best Square Wave with minimal Rounding and Over-Shoot.";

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

// The test of each step 0..29.
constexpr int8_t kStepTest[kTuneStepCount] = {16, 16, 16, 0, 0,  1, 1, 2,  2,  3,  3,  4,  4,  5,  5,
                                              6,  6,  7,  7, 16, 8, 9, 10, 11, 12, 13, 16, 14, 15, 15};

std::string watts(float value) {
    return FormatPattern(static_cast<double>(value), "0.0 W");
}

std::string kiloHertz(float value) {
    return FormatPattern(static_cast<double>(value), "0.0 kHz");
}

std::string hertz(int16_t value) {
    return FormatPattern(value, "0 Hz");
}

std::string resistorLine(const TuneStepInputs& in) {
    if (in.radioTypeText == "Q657") return "";
    const int resistor = in.tuneRecord.RadioType == kDeckQ690 ? 525 : 535;
    return std::string(kCrLf) + "Make sure that R" + std::to_string(resistor) + " is at Max Position.";
}

std::string adjustText(const TuneParms& tune, TuneAdjust kind, int16_t point) {
    const std::optional<int16_t> value = TuneAdjustValue(tune, kind, point);
    return value ? std::to_string(*value) : "0";
}

int16_t rssiLevel(const RssiCalPoints& points, int16_t index) {
    return index >= 0 && index < static_cast<int16_t>(points.rssiLevel.size())
               ? points.rssiLevel[static_cast<size_t>(index)]
               : int16_t{0};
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

// The parts of a step's screen that are the step's alone: its title, the transmit mode it keys, the
// section a hook-up highlights, and what its adjust and reading labels name and show.
struct StepLayout {
    const char* title;
    int16_t txMode;
    TuneSection section;
    const char* adjustCaption;
    TuneAdjust adjustKind;
    Shown adjustShown;
    const char* readingCaption;
    TuneReading readingKind;
    Shown readingShown;
};

using A = TuneAdjust;
using R = TuneReading;
using T = TuneSection;
using V = Shown;
constexpr auto kNone = TuneSection::None;

// By step, 0..29.
constexpr StepLayout kStepLayouts[kTuneStepCount] = {
    {"Connect Modem to Computer and Supply Power.", 0, kNone, kNoAdjust, A::None, V::Zero, kNoReading,
     R::Diag, V::Zero},
    {"Getting Tune Parameters..", 0, kNone, kNoAdjust, A::None, V::Zero, kNoReading, R::Diag, V::Zero},
    {"Transmitter Tuning.", 0, T::Transmitter, kNoAdjust, A::None, V::Zero, kNoReading, R::Diag, V::Zero},
    {"TCXO Frequency Adjust.", 0, kNone, kNoAdjust, A::None, V::Zero, kNoReading, R::Diag, V::Zero},
    {"TCXO Frequency Adjust.", 5, kNone, kNoAdjust, A::None, V::Kept, kNoReading, R::Diag, V::Kept},
    {"TCXO Frequency Adjust.", 0, kNone, "Freq Warp Adj:", A::FreqWarp, V::Working, kNoReading, R::Diag,
     V::Zero},
    {"TCXO Frequency Adjust.", 5, kNone, "Freq Warp Adj:", A::FreqWarp, V::Working, kNoReading, R::Diag,
     V::Kept},
    {"Power Calibration.", 0, kNone, "Power Adj:", A::Power, V::Working, "Fwd Pwr A/D:", R::RawForward,
     V::NoWatts},
    {"Power Calibration.", 5, kNone, "Power Adj:", A::Power, V::Working, "Fwd Pwr A/D:", R::RawForward,
     V::Kept},
    {"Tx Power Adjust.", 0, kNone, "Power Adj:", A::Power, V::Working, "Fwd Pwr:", R::ForwardPower,
     V::NoWatts},
    {"Tx Power Adjust.", 5, kNone, "Power Adj:", A::Power, V::Working, "Fwd Pwr:", R::ForwardPower, V::Kept},
    {"Mod Flatness Test.", 0, kNone, "Modulation Adj:", A::Modulation, V::Working, kNoReading, R::Diag,
     V::Zero},
    {"Mod Flatness Test.", 3, kNone, "Modulation Adj:", A::Modulation, V::Working, kNoReading, R::Diag,
     V::Kept},
    {"Deviation Test.", 0, kNone, "Deviation Adj:", A::Deviation, V::Zero, kNoReading, R::Diag, V::Zero},
    {"Deviation Test.", 1, kNone, "Deviation Adj:", A::Deviation, V::Working, kNoReading, R::Diag, V::Kept},
    {"Tx Fractional Compensation Modulus 8 Test.", 0, kNone, "Tx FC 8 Adj:", A::Fc, V::TxFc, kNoReading,
     R::Diag, V::Zero},
    {"Tx Fractional Compensation Modulus 8 Test.", 5, kNone, "Tx FC 8 Adj:", A::Fc, V::TxFc, kNoReading,
     R::Diag, V::Kept},
    {"Tx Fractional Compensation Modulus 5 Test.", 0, kNone, "Tx FC 5 Adj:", A::Fc, V::TxFc, kNoReading,
     R::Diag, V::Zero},
    {"Tx Fractional Compensation Modulus 5 Test.", 5, kNone, "Tx FC 5 Adj:", A::Fc, V::TxFc, kNoReading,
     R::Diag, V::Kept},
    {"Receiver Tests.", 0, T::Receiver, kNoAdjust, A::None, V::Zero, kNoReading, R::Diag, V::Zero},
    {"Auto Front-End Test.", 0, kNone, kNoAdjust, A::None, V::FrontEnd, kNoReading, R::Diag, V::Kept},
    {"Manual Front-End Test.", 0, kNone, "Front-End Adj:", A::FrontEnd, V::Working, "RSSI dBm:", R::Rssi,
     V::Kept},
    {"Rx Fractional Compensation Modulus 8 Test.", 0, kNone, "Rx FC 8 Adj:", A::Fc, V::RxFc,
     "RSSI Voltage:", R::Rssi, V::Kept},
    {"Rx Fractional Compensation Modulus 5 Test.", 0, kNone, "Rx FC 5 Adj:", A::Fc, V::RxFc,
     "RSSI Voltage:", R::Rssi, V::Kept},
    {"Rx Gain Test.", 0, kNone, "Rx Gain Adj:", A::RxGain, V::Working, "RSSI dBm:", R::Rssi, V::Kept},
    {"RSSI Calibration.", 0, kNone, kNoAdjust, A::None, V::Zero, "RSSI A/D:", R::RawRssi, V::Kept},
    {"Verify Tests.", 0, T::Verification, kNoAdjust, A::None, V::Zero, kNoReading, R::Diag, V::Zero},
    {"RSSI Verification.", 0, kNone, kNoAdjust, A::None, V::Zero, "RSSI dBm:", R::Rssi, V::NoDbm},
    {"Tx Power Cal Verification.", 0, kNone, kNoAdjust, A::None, V::Zero, "Fwd Pwr:", R::ForwardPower,
     V::NoWatts},
    {"Tx Power Cal Verification.", 5, kNone, kNoAdjust, A::None, V::Zero, "Fwd Pwr:", R::ForwardPower,
     V::Kept},
};

// What a label shows, as `shown` says; nothing where it keeps what it showed.
std::optional<std::string> ShownText(Shown shown, const TuneParms& tune, TuneAdjust kind, int16_t point) {
    switch (shown) {
        case Shown::Zero:
            return "0";
        case Shown::Kept:
            return std::nullopt;
        case Shown::Working:
            return adjustText(tune, kind, point);
        case Shown::FrontEnd:
            return adjustText(tune, TuneAdjust::FrontEnd, point);
        case Shown::TxFc:
            return std::to_string(tune.TxFcSet);
        case Shown::RxFc:
            return std::to_string(tune.RxFcSet);
        case Shown::NoWatts:
            return "0.0 W";
        case Shown::NoDbm:
            return FormatRssiDbm(0);
    }
    return std::nullopt;
}

}  // namespace

const TuneTestInfo& TuneTest(int index) {
    return index >= 0 && index < kNoTuneTest ? kTests[index] : kNoTest;
}

int32_t TestOfStep(int32_t step) {
    return step >= 0 && step < kTuneStepCount ? kStepTest[step] : kNoTuneTest;
}

std::optional<int16_t> TuneAdjustValue(const TuneParms& tune, TuneAdjust kind, int16_t point) {
    // The per-point values fall back to the working setting, which the last retune loaded from the
    // point, when no point is current.
    const bool pointValid = point >= 0 && point < static_cast<int16_t>(tune.PwrAdj.size());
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
            return tune.TxSelected ? tune.TxFcSet : tune.RxFcSet;
        case TuneAdjust::None:
            break;
    }
    return std::nullopt;
}

TuneStepScreen ComputeStepScreen(const TuneStepInputs& in) {
    TuneStepScreen s;
    if (in.tuneStep < 0 || in.tuneStep >= kTuneStepCount) return s;
    s.valid = true;
    const auto step = static_cast<TuneStep>(in.tuneStep);

    const int16_t point = in.tunePointIndex;
    const bool pointValid = point >= 0 && point < static_cast<int16_t>(in.tunePoints.size());
    const RadioSpecPoint spec = pointValid ? in.tunePoints[static_cast<size_t>(point)] : RadioSpecPoint{};
    const int32_t rxFreq = pointValid ? OffsetFrequency(spec.rxFrequency, in.rxOffsetHz) : 0;
    const int32_t txFreq = pointValid ? OffsetFrequency(spec.txFrequency, in.txOffsetHz) : 0;
    const std::string rxText = FormatFreqMHz(rxFreq);
    const std::string txText = FormatFreqMHz(txFreq);
    const TuneParms& tune = in.tuneRecord;
    const TuneLevels& lv = in.levels;

    auto channelStep = [&](int32_t frequency, int16_t modulus) {
        int16_t mode = modulus;  // the routine may rewrite its mode; the record's stays as it is
        return GetChannelStep(tune, frequency, mode, in.engineering);
    };

    const int32_t test = TestOfStep(in.tuneStep);
    if (test != kNoTuneTest) s.highlightTest = test;
    s.clearsTestIndex = step == TuneStep::Start;
    const StepLayout& layout = kStepLayouts[in.tuneStep];
    s.title = layout.title;
    s.stepTxMode = layout.txMode;
    s.highlightSection = layout.section;
    s.adjustCaption = layout.adjustCaption;
    s.adjustKind = layout.adjustKind;
    s.adjustValue = ShownText(layout.adjustShown, tune, layout.adjustKind, point);
    s.readingCaption = layout.readingCaption;
    s.readingKind = layout.readingKind;
    s.readingValue = ShownText(layout.readingShown, tune, layout.adjustKind, point);

    // What the step asks of the person, with the frequencies and levels of this modem and point.
    const std::string txLine = std::string(kEmptyLine) + "Tx Frequency = " + txText;

    switch (step) {
        case TuneStep::Start:
            s.directions = std::string("Equipment Need:") + kCrLf +
                           "Power Supply, 5 Watt RF Pad, Modulation Analyzer, Signal Generator, IFR, .....";
            s.description = std::string("When Ready to Proceed with Tx and Rx Tuning,") + kCrLf +
                            "Hit Start/OK to Continue.";
            break;
        case TuneStep::ReadingParms:
            break;
        case TuneStep::TxHookUp:
            s.directions = std::string("Equipment Needed for Transmitter Tuning:") + kCrLf +
                           "Power Supply, 5 Watt RF Pad, Modulation Analyzer, ...";
            s.description = std::string("Hook Up the Equipment for Tx Tuning.") + kEmptyLine + kHitOkReady;
            break;
        case TuneStep::TcxoHookUp:
            s.directions = kFrequencyCounter;
            s.description =
                std::string("Hook Up the Equipment to Adjust the TCXO Frequency.") + kEmptyLine + kHitOkReady;
            break;
        case TuneStep::TcxoAdjust:
            s.directions = kFrequencyCounter + txLine;
            s.description = "Adjust TCXO Tx Frequency to " + txText + ", +/- " + hertz(lv.tcxoToleranceHz) +
                            "." + kEmptyLine + kHitOkFinished;
            break;
        case TuneStep::FreqWarpHookUp:
        case TuneStep::FreqWarpAdjust:
            if (step == TuneStep::FreqWarpHookUp) {
                s.directions = kFrequencyCounter;
                s.description = std::string("Hook Up the Equipment to Adjust the Frequency Warp.") +
                                kEmptyLine + kHitOkReady;
            } else {
                s.directions = kFrequencyCounter + txLine;
                s.description = "Adjust (PgUp/PgDn) the Frequency Warp to " + txText + ", +/- " +
                                hertz(lv.freqWarpToleranceHz) + "." + kEmptyLine + kHitOkFinished;
            }
            break;
        case TuneStep::PowerCalHookUp:
        case TuneStep::PowerCal:
            if (step == TuneStep::PowerCalHookUp) {
                s.directions = kPowerMeter;
                s.description = "Hook Up the Equipment to Calibrate the Tx Power." + resistorLine(in) +
                                kEmptyLine + kHitOkReady;
            } else {
                s.directions = kPowerMeter + txLine;
                const int16_t cal = in.calPointIndex;
                if (cal >= 0 && cal < static_cast<int16_t>(in.powerPoints.powerW.size())) {
                    s.description = "Adjust (PgUp/PgDn) the Power Adj for a Tx Power Out of " +
                                    watts(in.powerPoints.powerW[static_cast<size_t>(cal)]) + " +/- " +
                                    watts(lv.powerCalToleranceW) + "." + kEmptyLine + kHitOkFinished;
                } else {
                    s.keepDescription = true;
                }
            }
            break;
        case TuneStep::PowerOutHookUp:
        case TuneStep::PowerOutAdjust:
            if (step == TuneStep::PowerOutHookUp) {
                s.directions = kPowerMeter;
                s.description = "Hook Up the Equipment to Adjust the Power Out." + resistorLine(in) +
                                kEmptyLine + kHitOkReady;
            } else {
                s.directions = kPowerMeter + txLine;
                s.description = "Adjust (PgUp/PgDn) the Power Adj for a Tx Power Out of " +
                                watts(lv.powerLevelW) + " +/- " + watts(lv.powerToleranceW) + "." +
                                kEmptyLine + kHitOkFinished;
            }
            break;
        case TuneStep::ModBalanceHookUp:
            s.directions =
                "Connect Radio to Modulation Analyzer.  Connect Scope to DC-Coupled Modulation "
                "Analyzer Output" +
                txLine;
            s.description = std::string("Adjust (PgUp/PgDn) ") + kSquareWave + kEmptyLine +
                            "Hit OK to start Transmitting Mod Balance Square Wave.";
            break;
        case TuneStep::ModBalanceAdjust:
            s.directions = "Modem is Transmitting Mod Balance Square Wave." + txLine;
            if (point != kMidPoint) {
                s.description =
                    std::string("Adjust (PgUp/PgDn) ") + kSquareWave + kEmptyLine + kHitOkFinished;
            } else if (tune.RadioType == kDeckQ690) {
                s.description = std::string("Adjust R818 on the RF board for 1.5 V-DC.") + kCrLf +
                                "Adjust (PgUp/PgDn) " + kSquareWave;
            } else {
                s.description = std::string("Adjust R827 on the RF board for 1.5 V-DC.") + kCrLf +
                                "Adjust R825 on the RF board for Best Square Wave with minimal Rounding and "
                                "Over-Shoot.";
            }
            break;
        case TuneStep::DeviationHookUp:
            s.directions = std::string("Connect Radio to Modulation Analyzer.") + kCrLf +
                           "Select a > 20kHz LP filter (or equivalent)";
            s.description = std::string("Modem will Tx 1200 Hz Tone.") + kEmptyLine + kHitOkReady;
            break;
        case TuneStep::DeviationAdjust:
            s.directions = "Connect Radio to Modulation Analyzer." + txLine;
            s.description = "Adjust (PgUp/PgDn) the Dev Adj for " + kiloHertz(in.deviationLevelKhz) +
                            ", +/- " + hertz(in.deviationToleranceHz) + " Peak Deviation." + kEmptyLine +
                            kHitOkFinished;
            break;
        case TuneStep::TxFc8HookUp:
        case TuneStep::TxFc8Adjust:
        case TuneStep::TxFc5HookUp:
        case TuneStep::TxFc5Adjust: {
            const bool modulus8 = step == TuneStep::TxFc8HookUp || step == TuneStep::TxFc8Adjust;
            if (step == TuneStep::TxFc8HookUp || step == TuneStep::TxFc5HookUp) {
                s.directions =
                    std::string(kFcAnalyzer) + kCrLf + "Connect Modulation output to Oscilloscope.";
                s.description = std::string("Modem will Tx Unmodulated.") + kEmptyLine + kHitOkReady;
            } else {
                s.directions = std::string(kFcAnalyzer) + kEmptyLine +
                               "Tx Frequency = " + FormatFreqMHz(channelStep(txFreq, modulus8 ? 8 : 5));
                s.description = std::string(
                                    "Adjust (PgUp/PgDn) the Tx FC Adj for Minimum Sine Wave on the "
                                    "Oscilloscope.") +
                                kEmptyLine + kHitOkFinished;
            }
            break;
        }
        case TuneStep::RxHookUp:
            s.directions = kGeneratorToAntenna;
            s.description = std::string("Hook Up the Equipment for the Rx Tests.") + kEmptyLine + kHitOkReady;
            break;
        case TuneStep::AutoFrontEnd:
            s.directions = "This feature not yet available.";
            s.description = "Hit OK.";
            break;
        case TuneStep::FrontEndAdjust:
            s.directions = "Set Signal Generator to " + rxText + " and " +
                           FormatRssiDbm(lv.frontEndLevelRaw) + " Level to the Antenna Jack.";
            s.description = std::string(
                                "Adjust (PgUp/PgDn) the Receiver Front-End Adj (if necessary) for Max RSSI "
                                "Voltage on Pin-12 of the 14-Pin Connector (P1).") +
                            kEmptyLine + kHitOkFinished;
            break;
        case TuneStep::RxFc8Adjust:
        case TuneStep::RxFc5Adjust: {
            const bool modulus8 = step == TuneStep::RxFc8Adjust;
            s.directions = "Set Signal Generator to " +
                           GeneratorFreqText(tune, channelStep(rxFreq, modulus8 ? 8 : 5)) + " and " +
                           FormatRssiDbm(lv.fcLevelRaw) + " Level to the Antenna Jack.  " +
                           "No Modulation is Necessary.";
            s.description = std::string(
                                "Adjust (PgUp/PgDn) the Rx FC Adj (if necessary) for Min RSSI Voltage on "
                                "Pin-12 of the 14-Pin Connector (P1).") +
                            kEmptyLine + kHitOkFinished;
            break;
        }
        case TuneStep::RxGainAdjust: {
            const double vpp =
                static_cast<double>(in.boardRev == 0 ? lv.testPointRev0Vpp : lv.testPointRev1Vpp);
            s.directions =
                std::string(kGeneratorToAntenna) + "  " + "Set Signal Generator to " + rxText + ", " +
                FormatRssiDbm(lv.gainLevelRaw) + " Signal Level, " + kiloHertz(in.rxGainDevLevelKhz) +
                " Modulation" + " and " + kiloHertz(lv.gainToneKhz) + "Tone." + kCrLf +
                "Set Audio Analyzer audio filtering to 80kHz." + kCrLf + "Rx Frequency = " + rxText;
            s.description = "Adjust (PgUp/PgDn) the Rx Gain Adj for a voltage of " +
                            FormatPattern(vpp, "0.00 Vp-p") + " (" +
                            FormatPattern(vpp / std::sqrt(8.0), "0.000 Vrms") + ") at TP1." + kEmptyLine +
                            kHitOkFinished;
            break;
        }
        case TuneStep::RssiCal:
            s.directions = "Set Signal Generator to " + rxText + ", " +
                           FormatRssiDbm(rssiLevel(in.rssiPoints, in.calPointIndex)) +
                           " and No Modulation to the Antenna Jack." + kCrLf + "Rx Frequency = " + rxText;
            s.description = kHitOkFinished;
            break;
        case TuneStep::VerifyHookUp:
            s.directions = kGeneratorToAntenna;
            s.description =
                std::string("Hook Up the Equipment for the Verify Tests.") + kEmptyLine + kHitOkReady;
            break;
        case TuneStep::RssiVerify: {
            const std::string level = FormatRssiDbm(rssiLevel(in.rssiPoints, in.calPointIndex));
            s.directions = "Set Signal Generator to " + rxText + ", " + level +
                           " and No Modulation to the Antenna Jack.";
            s.description = "Verify the Modem is reading back " + level + " +/- " +
                            FormatPattern(lv.verifyRssiToleranceDbm, "0 dBm.") + kEmptyLine + kHitOkFinished;
            break;
        }
        case TuneStep::PowerVerifyHookUp:
            s.directions = kPowerMeter;
            s.description =
                std::string("Hook Up the Equipment to Verify the Power Out.") + kEmptyLine + kHitOkReady;
            break;
        case TuneStep::PowerVerify:
            s.directions = std::string(kPowerMeter) + kEmptyLine + "Tx Frequency = " + std::to_string(txFreq);
            s.description = "Verify that the Tx Power Out is " + watts(lv.verifyPowerLevelW) + " +/- " +
                            watts(lv.verifyPowerToleranceW) + "." + kEmptyLine + kHitOkFinished;
            break;
        default:
            break;
    }
    return s;
}

}  // namespace tgx
