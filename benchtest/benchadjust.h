// The adjust arithmetic of the engineering and production test windows: which value each adjust
// option changes in the tune record, its range, the key steps with their wrap, the typed value with
// its clamp, and what is sent after the change.
#pragma once

#include <cstdint>
#include <optional>

#include "core/tuneparms.h"
#include "testmode/testmodecommands.h"

namespace tgx {

// The adjust options in the order of the windows' option group; CnFc is the ninth, the one
// selected when none of the eight is.
enum class AdjustOption {
    Power,
    PowerCal,
    ModFlatness,
    Deviation,
    RxGain,
    RssiCal,
    FrontEnd,
    FreqWarp,
    CnFc
};
inline constexpr int kAdjustOptions = 9;

// Key codes and shift bits of the windows' key handlers.
inline constexpr int kKeyPageUp = 33;
inline constexpr int kKeyPageDown = 34;
inline constexpr int kKeyF2 = 113, kKeyF4 = 115, kKeyF5 = 116, kKeyF6 = 117, kKeyF7 = 118, kKeyF8 = 119,
                     kKeyF9 = 120, kKeyF10 = 121;
inline constexpr int kShiftMask = 7;  // 1 Shift, 2 Ctrl, 4 Alt
inline constexpr int kCtrlShift = 2;

// The step of Page Up (1, Ctrl 10) or Page Down (255, Ctrl 246); nothing for another key or with
// any other shift keys held.
std::optional<int16_t> AdjustKeyStep(int keyCode, int shift);

// RSSI cal and frequency warp are signed (-128..127); the others 0..255.
bool IsSignedOption(AdjustOption option);
// A step wraps: the low 8 bits of an unsigned value, one turn of 256 for a signed one.
int16_t SteppedSetting(AdjustOption option, int16_t value, int16_t step);
// A typed value rounded to the nearest whole number (halves to even) and clamped to the option's
// range, however large it was typed.
int16_t ClampedSetting(AdjustOption option, double typed);
// Any value brought into the option's range as a step is: its low 8 bits, read as signed for a
// signed option.
int16_t WrappedSetting(AdjustOption option, int value);

// What follows a change: a deck reload (`retune`) or the block and this adjust command.
struct AdjustSend {
    bool retune = false;
    AdjustCommand command = AdjustCommand::FreqWarp;
};
AdjustSend AdjustSendFor(AdjustOption option);

// The value an option changes. The engineering window: the working values of the record (for
// CnFc the transmit FC value while keyed, else the receive one).
int16_t& EngAdjustValue(TuneParms& tune, AdjustOption option);
// The production window: the values of tune point `point` (0..2), the wide-band alternative
// deviation and gain sets when `wideAlternatives`; nothing for a per-point value at a blank point.
int16_t* ProdAdjustValue(TuneParms& tune, AdjustOption option, int point, bool wideAlternatives);

}  // namespace tgx
