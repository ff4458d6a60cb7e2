// What the synthesizer word builders share: the tune points of a deck type and range, the
// interpolation between them, the channel raster that picks step, FC modulus and comparison
// frequency, and the per-deck reference and auxiliary frequencies.
#pragma once

#include <cstdint>

#include "core/transceiver.h"

namespace tgx::synthplan {

// The working plan's point p of (deck type, range); an all-zero point outside the plan.
const RadioSpecPoint& TunePoint(int32_t deckType, int32_t range, int point);

// c1 + (c2 - c1) x (f - f1) / (f2 - f1) with f held to one span beyond the pair, rounded half to
// even and limited to 0..255; equal ends give their rounded mean. Wide arithmetic throughout, so
// large value differences over a span of several MHz cannot overflow.
int16_t InterpolateSegment(int64_t frequency, int64_t f1, int64_t f2, int32_t c1, int32_t c2);

// The same over the three points: Mid..High from the Mid frequency up, else Low..Mid.
int16_t InterpolatePoints(int64_t frequency, const int64_t (&f)[3], const int32_t (&c)[3]);

struct Raster {
    int64_t lo = 0;    // the local-oscillator frequency, lowered onto the raster when off it
    int64_t step = 0;  // Hz
    int16_t fcModulus = 8;
    int64_t comparison = 0;  // step x FC modulus
};

// Step tables of the SA7025 and SA7026: table A for deck types 0 and 2 and the Q620's range 9
// (2.5 kHz only in engineering mode, and not for the Q620), B for the Q620's ranges 4 and 5, C
// for its other ranges (the SA7026 adds a 3.125 kHz step there).
Raster ChooseRaster(int64_t lo, int32_t deckType, int32_t range, bool sa7026, bool engineering);

struct DeckConstants {
    int32_t rxOffset = 0;
    double reference = 17500000.0;
    double auxiliary = 0.0;
    double auxPrescale = 1.0;
};
DeckConstants ConstantsOf(int32_t deckType, int32_t range);

// The divider values of one frequency: from the channel raster, or from the frequency's entry in
// the special-frequency table (which also fixes the auxiliary ratio). The SA7026 has no auxiliary
// prescaler.
struct Dividers {
    double n = 0, nf = 0, nr = 0, na = 0;
    int16_t fcModulus = 8;
    bool special = false;
    int32_t auxRatio = 1;  // of the special entry
};
Dividers DividersFor(int32_t frequency, int32_t deckType, int32_t range, bool isTx, bool sa7026,
                     bool engineering);

// Reference ratio codes 0, 1, 2, 3 (, 4) for ratios 1, 2, 4, 8 (, 16); any other ratio gives 1.
int RatioCode(int32_t ratio, int maxCode);
int RatioOfCode(int code, int maxCode);

}  // namespace tgx::synthplan
