/*
 * Turns a channel frequency into divider values and interpolates tuning values between plan
 * points. For the dividers, the receive offset is added, the first step that divides the sum is
 * chosen, and step times modulus gives the comparison frequency by which the oscillator, reference
 * and auxiliary frequencies are divided. An entry in the special-frequency table bypasses that
 * whole path. The plan points come from the shared working plan, so interpolated results follow
 * its current contents.
 */
#include "deck/synthplan.h"

#include <algorithm>
#include <cmath>

#include "core/specialfreqs.h"
#include "deck/synth.h"
#include "util/numtext.h"

namespace tgx::synthplan {

// Returns a reference into the working plan, not a copy, so a kept reference sees later changes to
// the plan.
const RadioSpecPoint& TunePoint(int32_t deckType, int32_t range, int point) {
    static const RadioSpecPoint kNone{};
    if (!IsDeckType(deckType) || !IsRange(range) || point < 0 || point >= kTunePointCount) return kNone;
    return workingRadioSpecs.RadioSpecs[RadioSpecIndex(deckType, range, point)];
}

// Between 450 MHz at 100 and 460 MHz at 120, 455 MHz gives 110. A frequency of 480 MHz is held at
// 470 MHz, one span beyond, and gives 140.
int16_t InterpolateSegment(int64_t frequency, int64_t f1, int64_t f2, int32_t c1, int32_t c2) {
    double value;
    // Equal ends have no slope and would divide by zero. This is also the path for the all-zero
    // points TunePoint returns outside the plan.
    if (f1 == f2) {
        value = (static_cast<double>(c1) + c2) / 2.0;
    } else {
        const int64_t span = f2 - f1;
        // A plan whose points run downwards still clamps to one span beyond the pair.
        const int64_t lowest = std::min(f1 - span, f2 + span);
        const int64_t highest = std::max(f1 - span, f2 + span);
        const int64_t f = std::clamp(frequency, lowest, highest);
        value = c1 + static_cast<double>((int64_t{c2} - c1) * (f - f1)) / static_cast<double>(span);
    }
    return static_cast<int16_t>(std::clamp(RoundHalfEven(value), 0.0, 255.0));
}

int16_t InterpolatePoints(int64_t frequency, const int64_t (&f)[3], const int32_t (&c)[3]) {
    if (frequency >= f[1]) return InterpolateSegment(frequency, f[1], f[2], c[1], c[2]);
    return InterpolateSegment(frequency, f[0], f[1], c[0], c[1]);
}

namespace {

struct Test {
    int64_t step;
    int16_t fc;
};

Raster firstFit(int64_t lo, std::initializer_list<Test> tests, int64_t fallbackStep) {
    for (const Test& t : tests)
        if (lo % t.step == 0) return Raster{lo, t.step, t.fc, t.step * t.fc};
    // Off the raster, the frequency drops to the multiple below: 502,951,000 with a 6250 step
    // becomes 502,950,000, at modulus 8.
    return Raster{(lo / fallbackStep) * fallbackStep, fallbackStep, 8, fallbackStep * 8};
}

}  // namespace

Raster ChooseRaster(int64_t lo, int32_t deckType, int32_t range, bool sa7026, bool engineering) {
    if (deckType == 1 && (range == 4 || range == 5))
        return firstFit(lo, {{6250, 8}, {10000, 5}, {7500, 5}, {5000, 5}}, 6250);
    if (deckType == 1 && range != 9) {
        // A transmit frequency of 151,003,125 is 48,321 steps of 3125 and stays exact here; the
        // list without that step lowers it to 151,002,500.
        if (sa7026) return firstFit(lo, {{2500, 8}, {3125, 8}, {4000, 5}}, 2500);
        return firstFit(lo, {{2500, 8}, {4000, 5}}, 2500);
    }
    // An oscillator frequency of 502,952,500 fits only the 2500 step. With engineering off it
    // would be lowered to 502,950,000.
    if (engineering && deckType != 1)
        return firstFit(lo, {{6250, 8}, {10000, 5}, {5000, 5}, {2500, 8}}, 6250);
    return firstFit(lo, {{6250, 8}, {10000, 5}, {5000, 5}}, 6250);
}

DeckConstants ConstantsOf(int32_t deckType, int32_t range) {
    switch (deckType) {
        case 1:
            // The lower reference suits the 7500 step of ranges 4 and 5: its comparison frequency
            // of 37,500 goes into 14.85 MHz exactly 396 times, but not evenly into 17.5 MHz.
            return {kRxOffsetQ620, (range == 4 || range == 5) ? 14850000.0 : 17500000.0, 21900000.0, 1.0};
        case 2:
            return {kRxOffsetQ690, 17500000.0, 87400000.0, 4.0};
        default:
            return {kRxOffsetQ610, 17500000.0, 0.0, 1.0};
    }
}

int RatioCode(int32_t ratio, int maxCode) {
    for (int code = 0; code <= maxCode; ++code)
        if (ratio == (1 << code)) return code;
    return 1;
}

// A three-bit code field can hold values above maxCode; answering 1 for those keeps a ratio used
// as a divisor from being 0.
int RatioOfCode(int code, int maxCode) {
    return code >= 0 && code <= maxCode ? 1 << code : 1;
}

// A Q690 receiver at 900,012,500, if not a special frequency, runs at 812,162,500. The 6250 step
// at modulus 8 gives a comparison frequency of 50,000, hence n 16243, nf 2 and nr 350, with na
// 1748 for the SA7026 or 437 through the prescaler of 4.
Dividers DividersFor(int32_t frequency, int32_t deckType, int32_t range, bool isTx, bool sa7026,
                     bool engineering) {
    Dividers d;
    const int16_t special = FindSpecialFreq(frequency, deckType, range, 3);
    if (special >= 0) {
        const SpecialFreq& e = specialFreqs[special];
        d.special = true;
        d.n = isTx ? e.txMainDivider : e.rxMainDivider;
        d.nf = isTx ? e.txFracNumerator : e.rxFracNumerator;
        d.nr = isTx ? e.txRefDivider : e.rxRefDivider;
        d.fcModulus = isTx ? e.txFracModulus : e.rxFracModulus;
        d.na = e.auxRefDivider;
        d.auxRatio = e.auxRatio;
        // Leaves before the raster is consulted, so the table's dividers go out unchanged, and
        // `auxRatio` carries a table value on this path alone.
        return d;
    }
    const DeckConstants k = ConstantsOf(deckType, range);
    const Raster r =
        ChooseRaster(int64_t{frequency} + (isTx ? 0 : k.rxOffset), deckType, range, sa7026, engineering);
    const double comparison = static_cast<double>(r.comparison);
    d.nr = k.reference / comparison;
    d.na = k.auxiliary / ((sa7026 ? 1.0 : k.auxPrescale) * comparison);
    d.n = std::floor(static_cast<double>(r.lo) / comparison);
    // The remainder is below one comparison frequency, so counted in steps it is less than the
    // modulus and fits three bits.
    d.nf = static_cast<double>(static_cast<int64_t>(RoundHalfEven(static_cast<double>(r.lo % r.comparison) /
                                                                  static_cast<double>(r.step))) &
                               7);
    d.fcModulus = r.fcModulus;
    return d;
}

}  // namespace tgx::synthplan
