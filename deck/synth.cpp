/*
 * Sends each conversion between a frequency and deck bytes to the coder for the deck's
 * synthesizer, and derives the values that hang on a channel frequency: DAC settings, FC mode, FC
 * values and channel step. The mode and step searches add the receive offset first and then take
 * the first listed step that divides the sum, so the order of a list is part of its meaning. The
 * FC mode search must agree with ChooseRaster, because the mode picks the FC table while the
 * raster sets the modulus in the words. SetFcCaptions builds on that mode and stores its results
 * in the caller's tune record.
 */
#include "deck/synth.h"

#include <algorithm>

#include "core/specialfreqs.h"
#include "deck/synthplan.h"
#include "util/numtext.h"

namespace tgx {

void FreqToSynth(SynthSpan bytes, int16_t halfBandwidth, int32_t frequency, int32_t deckType, int32_t range,
                 bool isTx, bool sa7026, const FcAdjustBlock& fcAdjust, int16_t fcValue, bool engineering) {
    // The deck type is tested before the flag, so `sa7026` has no effect on a wide-band deck.
    // SynthToFreq must branch in the same order to read back what was written here.
    if (IsWideBandDeck(deckType))
        FreqToSynthWideBand(bytes, halfBandwidth, frequency, deckType, range, isTx, fcAdjust, fcValue);
    else if (sa7026)
        FreqToSynthSA7026(bytes, frequency, deckType, range, isTx, fcAdjust, fcValue, engineering);
    else
        FreqToSynthSA7025(bytes, frequency, deckType, range, isTx, engineering);
}

int32_t SynthToFreq(ConstSynthSpan bytes, int32_t deckType, int32_t range, bool sa7026) {
    if (IsWideBandDeck(deckType)) return SynthToFreqWideBand(bytes, deckType, range);
    if (sa7026) return SynthToFreqSA7026(bytes, deckType, range);
    return SynthToFreqSA7025(bytes, deckType, range);
}

// With 13 bytes, a first byte of 0x0D ends up last as 0xB0. Applying it twice restores the low
// bytes. Source and target must not overlap, since early writes would destroy elements still to be
// read from the other end.
void SetSynthBits(std::span<int16_t> target, std::span<const int16_t> source, int count) {
    count = std::min({count, static_cast<int>(target.size()), static_cast<int>(source.size())});
    for (int i = 0; i < count; ++i) {
        const unsigned from = static_cast<uint16_t>(source[count - 1 - i]) & 0xFFu;
        unsigned to = 0;
        for (int b = 0; b < 8; ++b)
            if (from & (1u << b)) to |= 1u << (7 - b);
        target[i] = static_cast<int16_t>(to);
    }
}

// --- Tune-point interpolation, FC mode and channel step

int32_t RxOffset(int32_t deckType) {
    switch (deckType) {
        case 0:
            return kRxOffsetQ610;
        case 1:
            return kRxOffsetQ620;
        case 2:
            return kRxOffsetQ690;
        default:
            return 0;
    }
}

// Expects `dac` in Low, Mid, High order. For a type or range outside the plan all three point
// frequencies are 0, so a positive frequency gets the mean of Mid and High: {90, 100, 120} gives
// 110.
int16_t InterpolateDac(int32_t frequency, int32_t deckType, int32_t range, bool isTx, const Triple& dac) {
    int64_t f[3];
    for (int p = 0; p < kTunePointCount; ++p) {
        const RadioSpecPoint& point = synthplan::TunePoint(deckType, range, p);
        f[p] = isTx ? point.txFrequency : point.rxFrequency;
    }
    const int32_t c[3] = {dac[0], dac[1], dac[2]};
    return synthplan::InterpolatePoints(frequency, f, c);
}

int16_t GetFcMode(int32_t frequency, int32_t deckType, int32_t range, bool isTx) {
    // A special frequency brings its own modulus, which may differ from what the step test would
    // find, so the table is asked first.
    const int16_t special = FindSpecialFreq(frequency, deckType, range, 3);
    if (special >= 0) {
        const SpecialFreq& e = specialFreqs[special];
        return isTx ? e.txFracModulus : e.rxFracModulus;
    }
    if (deckType < 0 || deckType > 2) return 8;
    // The sum is made in 64 bits because a large 32-bit frequency plus the offset could overflow.
    const int64_t s = int64_t{frequency} + (isTx ? 0 : RxOffset(deckType));
    struct Test {
        int64_t modulus;
        int16_t mode;
    };
    // The first divisor wins. A Q610 receiver at 450,000,000 runs at 502,950,000, a multiple of
    // both 6250 and 10000, and gets 8; at 450,010,000 it runs at 502,960,000, which 6250 does not
    // divide, and gets 5.
    auto firstFit = [s](std::initializer_list<Test> tests) -> int16_t {
        for (const Test& t : tests)
            if (s % t.modulus == 0) return t.mode;
        return 8;
    };
    if (deckType == 1) {
        // The 7500 entry matters for a transmit frequency such as 151,507,500, which none of the
        // other three steps divides; without it the mode would fall back to 8.
        if (range == 4 || range == 5) return firstFit({{6250, 8}, {10000, 5}, {7500, 5}, {5000, 5}});
        if (range != 9) return firstFit({{2500, 8}, {4000, 5}});
    }
    return firstFit({{6250, 8}, {10000, 5}, {5000, 5}});
}

void SetFcCaptions(TuneParms& tune, std::string* caption, bool setFcValues, bool useAdjusts, int16_t point) {
    tune.TxFcMode = GetFcMode(tune.TxFreq, tune.RadioType, tune.RadioRange, true);
    tune.RxFcMode = GetFcMode(tune.RxFreq, tune.RadioType, tune.RadioRange, false);
    if (!tune.Sa7026Synth) {
        if (caption) *caption = tune.TxSelected ? "Tx CN Ad&j" : "Rx CN Ad&j";
        // -1 is the value FreqToSynthSA7026 takes as a request to interpolate.
        if (setFcValues) tune.TxFcSet = tune.RxFcSet = -1;
        return;
    }
    if (caption) {
        const int16_t mode = tune.TxSelected ? tune.TxFcMode : tune.RxFcMode;
        *caption = std::string(tune.TxSelected ? "Tx" : "Rx") + (mode == 8 ? " FC 8 Ad&j" : " FC 5 Ad&j");
    }
    if (!setFcValues) return;
    if (useAdjusts) {
        // A bad point leaves both FC values as they were, although the modes and the caption have
        // already been updated.
        if (point < 0 || point >= kTunePointCount) return;
        const FcAdjustBlock& fc = tune.fcAdjust;
        // Transmit and receive each use their own mode, since the receive offset can put the two
        // on different moduli.
        tune.TxFcSet = (tune.TxFcMode == 8 ? fc.TxMod8 : fc.TxMod5)[point];
        tune.RxFcSet = (tune.RxFcMode == 8 ? fc.RxMod8 : fc.RxMod5)[point];
        return;
    }
    tune.TxFcSet = InterpolateSA7026Fc(tune.TxFreq, tune.RadioType, tune.RadioRange, true, tune.fcAdjust);
    tune.RxFcSet = InterpolateSA7026Fc(tune.RxFreq, tune.RadioType, tune.RadioRange, false, tune.fcAdjust);
}

// Finds a step and mode, then rounds the synthesizer frequency to a multiple of their product and
// adds one step. The result is therefore not simply the input plus a step: a Q610 receiver at
// 450,012,500 has s 502,962,500, which is 10059.25 times 50,000, so the answer is 450,006,250.
int32_t GetChannelStep(const TuneParms& tune, int32_t frequency, int16_t& fcMode, bool engineering) {
    // A mode of 0 or below is no fractional modulus (a comparison frequency of 0 or less): choose.
    if (fcMode <= 0) fcMode = -1;
    const int32_t deckType = tune.RadioType;
    const int32_t range = tune.RadioRange;
    // Only the channel-step search gives the wide-band decks and unknown types the Q610's offset.
    const int64_t offset =
        tune.TxSelected ? 0 : (deckType >= 0 && deckType <= 2 ? RxOffset(deckType) : kRxOffsetQ610);
    const int64_t s = int64_t{frequency} + offset;

    struct Choice {
        int64_t modulus;
        int16_t mode;
        int64_t step;
    };
    int64_t step = 6250;
    auto choose = [&](std::initializer_list<Choice> choices, Choice none) {
        for (const Choice& c : choices) {
            if (s % c.modulus == 0) {
                fcMode = c.mode;
                step = c.step;
                return;
            }
        }
        // The fallback's modulus is not read, so the 0 given for it in the calls below never
        // becomes a divisor.
        fcMode = none.mode;
        step = none.step;
    };

    if (deckType == 0 || deckType == 2) {
        if (fcMode == -1) {
            // The 2500 step comes last, so it is reached only when none of the coarser steps
            // divides the frequency.
            if (engineering)
                choose({{6250, 8, 6250}, {10000, 5, 10000}, {5000, 5, 5000}, {2500, 8, 2500}}, {0, 8, 6250});
            else
                choose({{6250, 8, 6250}, {10000, 5, 10000}, {5000, 5, 5000}}, {0, 8, 6250});
        } else {
            // A mode given by the caller fixes the step without testing whether that step divides
            // the frequency.
            step = fcMode == 5 ? 10000 : 6250;
        }
    } else if (deckType == 1 && (range == 4 || range == 5 || range == 9)) {
        if (fcMode == -1) {
            if (range == 9)
                choose({{6250, 8, 6250}, {10000, 5, 10000}, {5000, 5, 5000}}, {0, 8, 6250});
            else
                choose({{6250, 8, 6250}, {10000, 5, 10000}, {7500, 5, 7500}, {5000, 5, 5000}}, {0, 8, 6250});
        } else {
            step = fcMode == 5 ? 7500 : 6250;
        }
    } else if (deckType == 1) {
        if (fcMode == -1)
            choose({{2500, 8, 2500}, {4000, 5, 4000}}, {0, 8, 2500});
        else
            step = fcMode == 5 ? 4000 : 2500;
    } else {
        // Overwrites whatever mode the caller passed, and the caller sees the change through the
        // reference.
        fcMode = 8;
        step = 6250;
    }

    // The comparison frequency and the quotient in 64 bits: a Q690 synthesizer frequency at the
    // 5 kHz step is more multiples of it than a 16-bit count holds.
    const int64_t m = int64_t{fcMode} * step;
    const int64_t q = static_cast<int64_t>(RoundHalfEven(static_cast<double>(s) / static_cast<double>(m)));
    return static_cast<int32_t>(static_cast<uint32_t>(q * m + step - offset));
}

}  // namespace tgx
