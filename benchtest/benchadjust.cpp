/*
 * Turns keystrokes and typed numbers into setting values and finds where a value is kept in
 * TuneParms. A key becomes a step, which is added to the current value and wrapped, while a typed
 * number is rounded and clamped instead. Both paths take their range from the same test for signed
 * options. The lookups return references or pointers into the caller's TuneParms, so writing
 * through them changes it directly, and they are valid only as long as it lives.
 */
#include "benchtest/benchadjust.h"

#include <cmath>

namespace tgx {

namespace {

// Down steps are 256 minus the distance, so adding one steps down once the sum is reduced to a
// byte: 10 + 246 = 256, which becomes 0.
constexpr int16_t kStepUp = 1, kStepUpCtrl = 10, kStepDown = 255, kStepDownCtrl = 246;

}  // namespace

std::optional<int16_t> AdjustKeyStep(int keyCode, int shift) {
    const int held = shift & kShiftMask;
    // Only no modifier or exactly Ctrl passes; Ctrl with another modifier inside the mask gives no
    // step.
    if (held != 0 && held != kCtrlShift) return std::nullopt;
    const bool ctrl = held == kCtrlShift;
    if (keyCode == kKeyPageUp) return ctrl ? kStepUpCtrl : kStepUp;
    if (keyCode == kKeyPageDown) return ctrl ? kStepDownCtrl : kStepDown;
    return std::nullopt;
}

bool IsSignedOption(AdjustOption option) {
    return option == AdjustOption::RssiCal || option == AdjustOption::FreqWarp;
}

int16_t WrappedSetting(AdjustOption option, int value) {
    return IsSignedOption(option) ? WrapSignedSetting(value) : WrapByteSetting(value);
}

// The sum is formed as int and must go through the wrap, since a down step is stored as a large
// positive number.
int16_t SteppedSetting(AdjustOption option, int16_t value, int16_t step) {
    return WrappedSetting(option, value + step);
}

int16_t ClampedSetting(AdjustOption option, double typed) {
    const int low = IsSignedOption(option) ? -128 : 0;
    const int high = IsSignedOption(option) ? 127 : 255;
    // In the default rounding mode halves go to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    const double rounded = std::nearbyint(typed);
    // Limits are checked before the cast, because converting a double outside the range of int16_t
    // is undefined.
    if (!(rounded >= low)) return static_cast<int16_t>(low);  // also a value that is no number
    if (rounded > high) return static_cast<int16_t>(high);
    return static_cast<int16_t>(rounded);
}

AdjustSend AdjustSendFor(AdjustOption option) {
    switch (option) {
        case AdjustOption::ModFlatness:
            return {false, AdjustCommand::ModFlatness};
        case AdjustOption::Deviation:
            return {false, AdjustCommand::Deviation};
        case AdjustOption::RxGain:
            return {false, AdjustCommand::RxGain};
        case AdjustOption::RssiCal:
            return {false, AdjustCommand::RssiCal};
        case AdjustOption::FrontEnd:
            return {false, AdjustCommand::FrontEnd};
        case AdjustOption::FreqWarp:
            return {false, AdjustCommand::FreqWarp};
        default:
            // Power, PowerCal and CnFc end here. The command is the same as for FreqWarp, so only
            // the first field tells them apart.
            return {true, AdjustCommand::FreqWarp};
    }
}

int16_t& EngAdjustValue(TuneParms& tune, AdjustOption option) {
    switch (option) {
        case AdjustOption::Power:
            return tune.PwrSet;
        case AdjustOption::PowerCal:
            return tune.PwrCalAdj;
        case AdjustOption::ModFlatness:
            return tune.ModSet;
        case AdjustOption::Deviation:
            return tune.DevSet;
        case AdjustOption::RxGain:
            return tune.GainSet;
        case AdjustOption::RssiCal:
            return tune.RssiCalAdj;
        case AdjustOption::FrontEnd:
            return tune.FrontSet;
        case AdjustOption::FreqWarp:
            return tune.FreqWarpAdj;
        case AdjustOption::CnFc:
            break;
    }
    // CnFc has separate transmit and receive values, chosen by TxSelected.
    return tune.TxSelected ? tune.TxFcSet : tune.RxFcSet;
}

// Returns null when the option is kept per point and point is out of range. PowerCal, Deviation,
// RxGain, RssiCal and FreqWarp ignore point, and wideAlternatives matters only to Deviation and
// RxGain.
int16_t* ProdAdjustValue(TuneParms& tune, AdjustOption option, int point, bool wideAlternatives) {
    const bool pointValid = point >= 0 && point < kTunePointCount;
    // The 0 for a bad point only avoids converting a negative number; each indexed case tests
    // pointValid first.
    const size_t p = pointValid ? static_cast<size_t>(point) : 0;
    switch (option) {
        case AdjustOption::Power:
            return pointValid ? &tune.PwrAdj[p] : nullptr;
        case AdjustOption::PowerCal:
            return &tune.PwrCalAdj;
        case AdjustOption::ModFlatness:
            return pointValid ? &tune.ModAdj[p] : nullptr;
        case AdjustOption::Deviation:
            return wideAlternatives ? &tune.AltDevSet : &tune.DevAdj;
        case AdjustOption::RxGain:
            return wideAlternatives ? &tune.AltGainSet : &tune.GainAdj;
        case AdjustOption::RssiCal:
            return &tune.RssiCalAdj;
        case AdjustOption::FrontEnd:
            return pointValid ? &tune.FrontAdj[p] : nullptr;
        case AdjustOption::FreqWarp:
            return &tune.FreqWarpAdj;
        case AdjustOption::CnFc:
            break;
    }
    if (!pointValid) return nullptr;
    FcAdjustBlock& fc = tune.fcAdjust;
    // Mode 8 selects the Mod8 values and any other mode the Mod5 ones; transmit and receive each
    // follow their own mode.
    if (tune.TxSelected) return tune.TxFcMode == 8 ? &fc.TxMod8[p] : &fc.TxMod5[p];
    return tune.RxFcMode == 8 ? &fc.RxMod8[p] : &fc.RxMod5[p];
}

}  // namespace tgx
