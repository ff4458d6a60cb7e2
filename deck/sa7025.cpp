// SA7025 words: the main divider split into 64-, 65- and 72-counts, the fraction in three bits, the
// FC modulus select in byte 12 and the CN value interpolated from the tune points.
#include <cmath>

#include "core/specialfreqs.h"
#include "deck/synth.h"
#include "deck/synthplan.h"
#include "util/numtext.h"

namespace tgx {

namespace {

// Rounds to the nearest integer with halves going to the even one: 2.5 gives 2 and 3.5 gives 4.
int64_t toInt(double value) {
    return static_cast<int64_t>(RoundHalfEven(value));
}

}  // namespace

void FreqToSynthSA7025(SynthSpan bytes, int32_t frequency, int32_t deckType, int32_t range, bool isTx,
                       bool engineering) {
    SynthBytes image{};

    // Bit 0 marks transmit and is read back by SynthToFreqSA7025. Bit 1 is set for deck type 2
    // below 944 MHz, bit 3 for deck type 1 outside ranges 4, 5 and 9.
    image[0] = static_cast<int16_t>((isTx ? 1 : 0) | (deckType == 2 && frequency < 944000000 ? 2 : 0) |
                                    (deckType == 1 && range != 4 && range != 5 && range != 9 ? 8 : 0));

    const synthplan::Dividers d =
        synthplan::DividersFor(frequency, deckType, range, isTx, false, engineering);
    const double n = d.n, nf = d.nf, nr = d.nr, na = d.na;
    const int16_t fcModulus = d.fcModulus;
    const int auxRatioCode = d.special ? synthplan::RatioCode(d.auxRatio, 3) : 0;
    const int16_t cn = InterpolateSA7025Cn(frequency, deckType, range, isTx);

    const int64_t nInt = toInt(n);
    // The counts satisfy n = 64 * count64 + 65 * count65 + 72 * count72 + 200. For 7705 they are
    // 114, 1 and 2: 7296 + 65 + 144 + 200. When (n % 64) / 8 is 0, count72 wraps to 7 and count64
    // gives up one more 64 to make up for it, as with 7680: 109, 0 and 7.
    const int64_t count72 = ((nInt % 64) / 8 - 1) & 7;
    const int64_t count65 = nInt % 8;
    const int64_t count64 = (nInt / 64 - (count72 == 7 ? 4 : 3) - count65 - count72) & 0xFFF;
    const int64_t naInt = toInt(na);
    const int64_t nrInt = toInt(nr);
    const int64_t nfInt = toInt(nf) & 7;

    image[1] = static_cast<int16_t>((nfInt << 4) | ((count64 >> 8) & 15));
    image[2] = static_cast<int16_t>(count64 & 255);
    image[3] = static_cast<int16_t>((count72 << 4) | count65);
    image[4] = 0x80;
    image[5] = static_cast<int16_t>(cn & 255);
    // The low bits of this byte tell the reader to use the three-count formula.
    image[6] = 2;
    // The high bits are fixed; the reader masks them off and takes the divider from the low four
    // bits and the next byte.
    image[7] = static_cast<int16_t>(0x90 | ((naInt / 256) & 15));
    image[8] = static_cast<int16_t>(naInt & 255);
    image[9] = static_cast<int16_t>(synthplan::ConstantsOf(deckType, range).auxPrescale == 1.0 ? 0x80 : 0);
    image[10] = static_cast<int16_t>(0xA0 | ((nrInt / 256) & 15));
    image[11] = static_cast<int16_t>(nrInt & 255);
    // Bit 1 stands for modulus 8, and clear for 5; the auxiliary ratio code starts at bit 3.
    image[12] =
        static_cast<int16_t>(0x20 | (auxRatioCode << 3) | (deckType == 0 ? 0 : 4) | (fcModulus == 8 ? 2 : 0));

    SetSynthBits(bytes, image, kSynthBytes);
}

int32_t SynthToFreqSA7025(ConstSynthSpan bytes, int32_t deckType, int32_t range) {
    SynthBytes image{};
    SetSynthBits(image, bytes, kSynthBytes);

    const int nr = (image[10] & 15) * 256 + image[11];
    const int mainRatio = synthplan::RatioOfCode((image[12] >> 6) & 3, 3);
    const int auxRatio = synthplan::RatioOfCode((image[12] >> 3) & 3, 3);
    const int16_t fcModulus = (image[12] & 2) ? 8 : 5;
    const int na = (image[7] & 15) * 256 + image[8];
    const int nf = (image[1] >> 4) & 7;
    const int count64 = (image[1] & 15) * 256 + image[2];
    const int16_t txFlag = static_cast<int16_t>(image[0] & 1);
    // Select value 2 undoes the split made in FreqToSynthSA7025. Any other value takes all of byte
    // 3 as the 65-count: count64 100 and byte 3 of 10 give 64 * 102 + 650 = 7178.
    const int64_t n = (image[6] & 3) == 2
                          ? 64 * count64 + 65 * (image[3] & 15) + 72 * ((image[3] >> 4) & 15) + 200
                          : 64 * (count64 + 2) + 65 * image[3];

    // The table is tried first, so a matching divider set returns its exact listed frequency
    // instead of a computed one.
    const int16_t special = MatchSpecialFreq(txFlag, deckType, range, na, static_cast<int16_t>(auxRatio),
                                             static_cast<double>(n), nf, nr, fcModulus);
    if (special >= 0) return specialFreqs[special].frequency;
    // A reference divider of 0 (a deck never programmed) defines no comparison frequency.
    if (nr == 0) return 0;

    const int32_t offset = txFlag ? 0 : synthplan::ConstantsOf(deckType, range).rxOffset;
    const double reference = synthplan::ConstantsOf(deckType, range).reference;
    const double comparison = reference / (static_cast<double>(mainRatio) * nr);
    const double step = comparison / fcModulus;
    // The fraction adds nf parts of one comparison step. At a comparison of 50000 and modulus 8
    // the step is 6250, so n 9000 and nf 3 give 450018750, less the offset on receive.
    const double frequency = static_cast<double>(n) * comparison + nf * step - offset;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(RoundHalfEven(frequency))));
}

int16_t InterpolateSA7025Cn(int32_t frequency, int32_t deckType, int32_t range, bool isTx) {
    // Both arrays hold three points, so kTunePointCount must not exceed 3.
    int64_t f[3];
    int32_t c[3];
    for (int p = 0; p < kTunePointCount; ++p) {
        const RadioSpecPoint& point = synthplan::TunePoint(deckType, range, p);
        f[p] = isTx ? point.txFrequency : point.rxFrequency;
        c[p] = isTx ? point.txCn : point.rxCn;
    }
    return synthplan::InterpolatePoints(frequency, f, c);
}

}  // namespace tgx
