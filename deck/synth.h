// Channel frequencies and the deck's synthesizers: frequency to the 13 synthesizer bytes of the
// deck image and back for the SA7025, SA7026 and wide-band decks, the deck-type and range codes,
// the DAC, CN and FC values interpolated between a range's tune points, and the FC mode and
// channel step of a frequency.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "core/radioparms.h"
#include "core/transceiver.h"
#include "core/tuneparms.h"

namespace tgx {

// One synthesizer's image in deck order: 13 elements, each one byte value 0..255.
inline constexpr int kSynthBytes = 13;
using SynthBytes = std::array<int16_t, kSynthBytes>;
using SynthSpan = std::span<int16_t>;
using ConstSynthSpan = std::span<const int16_t>;

// What a receive synthesizer adds to the channel frequency (transmit runs on the channel itself).
inline constexpr int32_t kRxOffsetQ610 = 52950000;
inline constexpr int32_t kRxOffsetQ620 = 21450000;
inline constexpr int32_t kRxOffsetQ690 = -87850000;

// The routines whose plan differs in engineering mode (a finer channel raster) take the mode as
// `engineering`; the program passes its engineering flag.

// --- Dispatch by deck type: wide-band for 3 and 4, else SA7026 or SA7025 by the record's flag.
// `halfBandwidth` (1 or 0) reaches only the wide-band decks; `fcAdjust` and `fcValue` (-1: take the
// interpolated value) only the SA7026. Field mode unless `engineering` says otherwise.
void FreqToSynth(SynthSpan bytes, int16_t halfBandwidth, int32_t frequency, int32_t deckType, int32_t range,
                 bool isTx, bool sa7026, const FcAdjustBlock& fcAdjust, int16_t fcValue,
                 bool engineering = false);
int32_t SynthToFreq(ConstSynthSpan bytes, int32_t deckType, int32_t range, bool sa7026);

// Reverses `count` bytes end for end and each byte bit for bit (register image <-> deck order);
// only the low eight bits of a source element count. A count beyond either array is cut to fit.
void SetSynthBits(std::span<int16_t> target, std::span<const int16_t> source, int count);

// --- SA7025 (deck types 0..2 without the SA7026 flag).
void FreqToSynthSA7025(SynthSpan bytes, int32_t frequency, int32_t deckType, int32_t range, bool isTx,
                       bool engineering);
// Words whose reference divider is 0 program no frequency: 0.
int32_t SynthToFreqSA7025(ConstSynthSpan bytes, int32_t deckType, int32_t range);
int16_t InterpolateSA7025Cn(int32_t frequency, int32_t deckType, int32_t range, bool isTx);

// --- SA7026 (deck types 0..2 with the SA7026 flag).
void FreqToSynthSA7026(SynthSpan bytes, int32_t frequency, int32_t deckType, int32_t range, bool isTx,
                       const FcAdjustBlock& fcAdjust, int16_t fcValue, bool engineering);
int32_t SynthToFreqSA7026(ConstSynthSpan bytes, int32_t deckType, int32_t range);
// The FC value between the two tune points around the frequency: the record's adjusts when both
// are set (1 or more), else the plan's own FC values of those points.
int16_t InterpolateSA7026Fc(int32_t frequency, int32_t deckType, int32_t range, bool isTx,
                            const FcAdjustBlock& fcAdjust);

// --- Wide-band decks (deck types 3 and 4): the frequency itself, as two 16-bit halves.
void FreqToSynthWideBand(SynthSpan bytes, int16_t halfBandwidth, int32_t frequency, int32_t deckType,
                         int32_t range, bool isTx, const FcAdjustBlock& fcAdjust, int16_t fcValue);
int32_t SynthToFreqWideBand(ConstSynthSpan bytes, int32_t deckType, int32_t range);

// --- Tune-point interpolation, FC mode and channel step.

// A DAC value 0..255 for the frequency between the Low, Mid and High points of the deck type and
// range; outside the outer points it follows the outer segment for at most one more span.
int16_t InterpolateDac(int32_t frequency, int32_t deckType, int32_t range, bool isTx, const Triple& dac);

// 8 or 5: the fractional modulus the synthesizer runs at for the frequency.
int16_t GetFcMode(int32_t frequency, int32_t deckType, int32_t range, bool isTx);

// Stores both FC modes in the tune record; with `caption` given sets the adjust control's text
// ("Rx FC 8 Ad&j", "Tx CN Ad&j" …); with `setFcValues` fills RxFcSet and TxFcSet, from the point's
// adjusts (`useAdjusts`) or interpolated.
void SetFcCaptions(TuneParms& tune, std::string* caption, bool setFcValues, bool useAdjusts, int16_t point);

// The channel frequency one channel step above the multiple of the comparison frequency nearest to
// the frequency's synthesizer frequency. `fcMode` -1 lets the routine choose and writes the choice
// back, as does any mode of 0 or below; wide-band decks always run at mode 8.
int32_t GetChannelStep(const TuneParms& tune, int32_t frequency, int16_t& fcMode, bool engineering);

// The receive offset of a deck type (0 for the wide-band decks and any other value).
int32_t RxOffset(int32_t deckType);

}  // namespace tgx
