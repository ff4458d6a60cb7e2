// SA7026 words: the main divider carried whole in 16 bits, the FC modulus select with the opposite
// sense to the SA7025's, and an FC value byte in place of the CN.
#include <cmath>

#include "core/specialfreqs.h"
#include "deck/synth.h"
#include "deck/synthplan.h"
#include "util/numtext.h"

namespace tgx {

namespace {

constexpr int kMaxRatioCode = 4;  // ratios 1 to 16

int64_t toInt(double value) {
    return static_cast<int64_t>(RoundHalfEven(value));
}

int deckBits(int32_t deckType) {
    // Bits 2..3 hold 2 for deck types 0 and 2; bit 1 is always set; bit 0 marks deck types 1 and 2.
    return (deckType == 1 ? 0 : 8) | 2 | (deckType == 0 ? 0 : 1);
}

}  // namespace

// Fills a register image first and turns it into deck order as the last step. Bytes 1, 4, 7 and 10
// open groups whose top two bits read 0, 1, 2 and 3, so the fields sharing those bytes are held to
// six bits. A Q610 receiver at 450,012,500 Hz, if that is no special frequency, has n 10059, nf 2
// and nr 350: bytes 1 to 3 become 8, 157 and 44, bytes 4 and 5 become 85 and 234.
void FreqToSynthSA7026(SynthSpan bytes, int32_t frequency, int32_t deckType, int32_t range, bool isTx,
                       const FcAdjustBlock& fcAdjust, int16_t fcValue, bool engineering) {
    SynthBytes image{};

    // The 944 MHz limit is compared with the channel frequency itself, before any receive offset
    // is applied.
    image[0] = static_cast<int16_t>(0x10 | (isTx ? 1 : 0) | (deckType == 2 && frequency < 944000000 ? 2 : 0) |
                                    (deckType == 1 && range != 4 && range != 5 && range != 9 ? 8 : 0));

    const synthplan::Dividers d = synthplan::DividersFor(frequency, deckType, range, isTx, true, engineering);
    const double n = d.n, nf = d.nf, nr = d.nr, na = d.na;
    const int16_t fcModulus = d.fcModulus;
    // Without a table entry the code stays 0, which reads back as ratio 1. Bits 3 to 5 of byte 9,
    // read back as the main ratio, are left 0 too.
    const int auxRatioCode = d.special ? synthplan::RatioCode(d.auxRatio, kMaxRatioCode) : 0;
    const int16_t fc =
        fcValue != -1 ? fcValue : InterpolateSA7026Fc(frequency, deckType, range, isTx, fcAdjust);

    const int64_t nInt = toInt(n);
    const int64_t nrInt = toInt(nr);
    const int64_t naInt = toInt(na);
    // A numerator above 7 would carry into bit 5 of byte 1, which selects the modulus.
    const int64_t nfInt = toInt(nf) & 7;
    image[1] = static_cast<int16_t>((fcModulus == 8 ? 0 : 32) + nfInt * 4 + ((nInt / 16384) & 3));
    image[2] = static_cast<int16_t>((nInt / 64) & 255);
    image[3] = static_cast<int16_t>((nInt & 63) * 4);
    image[4] = static_cast<int16_t>(0x40 + ((nrInt / 16) & 63));
    image[5] = static_cast<int16_t>((nrInt & 15) * 16 + deckBits(deckType));
    image[6] = static_cast<int16_t>(fc & 255);
    image[7] = static_cast<int16_t>(0x80 + ((naInt / 256) & 63));
    image[8] = static_cast<int16_t>(naInt & 255);
    image[9] = static_cast<int16_t>(auxRatioCode & 7);
    image[10] = 0xC0;

    SetSynthBits(bytes, image, kSynthBytes);
}

int32_t SynthToFreqSA7026(ConstSynthSpan bytes, int32_t deckType, int32_t range) {
    SynthBytes image{};
    // The reversal undoes itself, so the same call restores register order. It needs all 13
    // elements: with 10, byte 0 would come from element 9 instead of 12.
    SetSynthBits(image, bytes, kSynthBytes);

    const int na = (image[7] & 63) * 256 + image[8];
    const int mainRatio = synthplan::RatioOfCode((image[9] >> 3) & 7, kMaxRatioCode);
    const int auxRatio = synthplan::RatioOfCode(image[9] & 7, kMaxRatioCode);
    const int nr = (image[4] & 63) * 16 + ((image[5] >> 4) & 15);
    const int16_t fcModulus = (image[1] & 32) ? 5 : 8;
    const int nf = (image[1] >> 2) & 7;
    const int64_t n = (image[1] & 3) * 16384 + image[2] * 64 + ((image[3] >> 2) & 63);
    const int16_t txFlag = static_cast<int16_t>(image[0] & 1);

    // Dividers of a table entry do not come from the raster, so a match returns the frequency
    // listed there and the formula below is not used.
    const int16_t special = MatchSpecialFreq(txFlag, deckType, range, na, static_cast<int16_t>(auxRatio),
                                             static_cast<double>(n), nf, nr, fcModulus);
    if (special >= 0) return specialFreqs[special].frequency;
    if (nr == 0) return 0;

    const synthplan::DeckConstants k = synthplan::ConstantsOf(deckType, range);
    const int32_t offset = txFlag ? 0 : k.rxOffset;
    // With n 10059, nf 2, nr 350 and modulus 8 on a Q610 receiver, the comparison frequency is
    // 50,000 and the step 6,250, so 502,950,000 + 12,500 - 52,950,000 gives 450,012,500.
    const double comparison = k.reference / (static_cast<double>(mainRatio) * nr);
    const double step = comparison / fcModulus;
    const double frequency = static_cast<double>(n) * comparison + nf * step - offset;
    // Going through 64 bits keeps the conversion from double defined for large dividers; a result
    // too big for 32 bits wraps.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(RoundHalfEven(frequency))));
}

int16_t InterpolateSA7026Fc(int32_t frequency, int32_t deckType, int32_t range, bool isTx,
                            const FcAdjustBlock& fcAdjust) {
    const bool fc8 = GetFcMode(frequency, deckType, range, isTx) == 8;
    // The four adjust tables are split by direction and modulus, so the mode must be known before
    // a table is picked.
    const Triple& adjust =
        isTx ? (fc8 ? fcAdjust.TxMod8 : fcAdjust.TxMod5) : (fc8 ? fcAdjust.RxMod8 : fcAdjust.RxMod5);

    int64_t f[3];
    int32_t plan[3];
    for (int p = 0; p < kTunePointCount; ++p) {
        const RadioSpecPoint& point = synthplan::TunePoint(deckType, range, p);
        f[p] = isTx ? point.txFrequency : point.rxFrequency;
        plan[p] = isTx ? (fc8 ? point.txFc8 : point.txFc5) : (fc8 ? point.rxFc8 : point.rxFc5);
    }
    // The Mid frequency itself belongs to the upper pair, as in InterpolatePoints.
    const int a = frequency >= f[1] ? 1 : 0;
    const int b = a + 1;
    // An adjust below 1 was never tuned; then both ends come from the plan, never one of each.
    const bool adjusted = adjust[a] >= 1 && adjust[b] >= 1;
    const int32_t c1 = adjusted ? adjust[a] : plan[a];
    const int32_t c2 = adjusted ? adjust[b] : plan[b];
    return synthplan::InterpolateSegment(frequency, f[a], f[b], c1, c2);
}

}  // namespace tgx
