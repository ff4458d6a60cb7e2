// Wide-band deck words: no divider plan, the channel frequency itself split into two 16-bit
// halves, each spread over three bytes of the common 13-byte register format.
#include "deck/synth.h"

namespace tgx {

void FreqToSynthWideBand(SynthSpan bytes, int16_t halfBandwidth, int32_t frequency, int32_t /*deckType*/,
                         int32_t /*range*/, bool isTx, const FcAdjustBlock& /*fcAdjust*/,
                         int16_t /*fcValue*/) {
    const uint32_t f = static_cast<uint32_t>(frequency);
    const uint32_t low = f & 0xFFFFu;
    const uint32_t high = (f & 0xFFFF0000u) / 65536u;
    SynthBytes image{};
    image[0] = static_cast<int16_t>((isTx ? 1 : 0) + 16);
    image[1] = static_cast<int16_t>((low & 0xFC00u) / 1024u);
    image[2] = static_cast<int16_t>((low & 0x3FCu) / 4u);
    image[3] = static_cast<int16_t>((low & 3u) * 64u + 2u);
    image[4] = static_cast<int16_t>(0x40u + (high & 0xFC00u) / 1024u);
    image[5] = static_cast<int16_t>((high & 0x3FCu) / 4u);
    image[6] = static_cast<int16_t>((high & 3u) * 64u + (halfBandwidth & 1) * 32u + 16u);
    image[7] = 0x80;
    image[10] = 0xC0;
    SetSynthBits(bytes, image, kSynthBytes);
}

int32_t SynthToFreqWideBand(ConstSynthSpan bytes, int32_t /*deckType*/, int32_t /*range*/) {
    SynthBytes image{};
    SetSynthBits(image, bytes, kSynthBytes);
    const uint32_t high =
        (image[6] & 0xC0u) / 64u + static_cast<uint32_t>(image[5]) * 4u + (image[4] & 0x3Fu) * 1024u;
    const uint32_t low =
        (image[3] & 0xC0u) / 64u + static_cast<uint32_t>(image[2]) * 4u + (image[1] & 0x3Fu) * 1024u;
    return static_cast<int32_t>(high * 65536u + low);
}

}  // namespace tgx
