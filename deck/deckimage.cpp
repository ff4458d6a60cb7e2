/*
 * Packs a tune record into two kinds of 40-byte block, one for the deck-wide values and one for a
 * channel. A running index places the bytes, so the order of the statements is the block layout,
 * which has to agree with the offsets ParseRadioDeck reads.
 */
#include "deck/deckimage.h"

#include "core/deckcodes.h"
#include "core/rssiconv.h"
#include "core/transceiver.h"
#include "deck/synth.h"
#include "deck/synthplan.h"

namespace tgx {

namespace {

// -5 becomes 251, which signedByte in the dump parser turns back into -5; values from 0 up pass
// unchanged.
int16_t byteOf(int value) {
    return static_cast<int16_t>(value < 0 ? value + 256 : value);
}

}  // namespace

int16_t BuildDeckHeader(ByteSpan buffer, const TuneParms& tune) {
    if (buffer.size() < static_cast<size_t>(kDeckBlockBytes)) return 0;
    int at = 0;
    buffer[at++] = EncodeRadioTypeCode(tune.RadioType, tune.ChanBW);
    // The Low and High points go out in steps of 100 kHz, so 406 MHz is sent as 4060.
    at =
        IntToBytes(buffer, synthplan::TunePoint(tune.RadioType, tune.RadioRange, 0).rxFrequency / 100000, at);
    at =
        IntToBytes(buffer, synthplan::TunePoint(tune.RadioType, tune.RadioRange, 2).rxFrequency / 100000, at);
    buffer[at++] = EncodeRangeCode(tune.RadioType, tune.RadioRange, tune.HiBand);
    buffer[at++] = byteOf(tune.RssiCalAdj);
    buffer[at++] = tune.PwrCalAdj;
    for (const Triple* triple : {&tune.FrontAdj, &tune.ModAdj, &tune.PwrAdj})
        for (int16_t v : *triple) buffer[at++] = v;
    buffer[at++] = RssiFromRaw(tune.RssiThresh);
    buffer[at++] = byteOf(tune.SpecialChanFreqWarp);
    const FcAdjustBlock& fc = tune.fcAdjust;
    for (const Triple* triple : {&fc.RxMod8, &fc.RxMod5, &fc.TxMod8, &fc.TxMod5})
        for (int16_t v : *triple) buffer[at++] = v;
    // Decks that are not wide-band send 0 here whatever the flags say; all three flags set give 7.
    const bool wide = IsWideBandDeck(tune.RadioType);
    buffer[at++] =
        static_cast<int16_t>(wide ? (tune.bwInfoQ65725kAvail ? 1 : 0) + (tune.bwInfoQ65712p5kAvail ? 2 : 0) +
                                        (tune.bwInfoQ6576p25kAvail ? 4 : 0)
                                  : 0);
    buffer[at++] = tune.AltDevSet;
    buffer[at++] = tune.AltGainSet;
    // 34 bytes are filled by now; the 6 skipped ones complete the block of 40.
    return static_cast<int16_t>(at + 6);
}

int16_t BuildDeckSynth(ByteSpan buffer, const TuneParms& tune, bool /*unused*/, bool fullPower,
                       bool engineering) {
    if (buffer.size() < static_cast<size_t>(kDeckBlockBytes)) return 0;
    const int16_t halfBandwidth = IsWideBandDeck(tune.RadioType) && tune.ChanBW == 1 ? 1 : 0;
    SynthBytes synth{};
    int at = 0;
    FreqToSynth(synth, halfBandwidth, tune.RxFreq, tune.RadioType, tune.RadioRange, false, tune.Sa7026Synth,
                tune.fcAdjust, tune.RxFcSet, engineering);
    for (int16_t b : synth) buffer[at++] = b;
    buffer[at++] = tune.FrontSet;
    buffer[at++] = tune.GainSet;
    FreqToSynth(synth, halfBandwidth, tune.TxFreq, tune.RadioType, tune.RadioRange, true, tune.Sa7026Synth,
                tune.fcAdjust, tune.TxFcSet, engineering);
    for (int16_t b : synth) buffer[at++] = b;
    buffer[at++] = tune.ModSet;
    buffer[at++] = fullPower ? int16_t{255} : tune.UserPwrSet;
    buffer[at++] = tune.PwrSet;
    buffer[at++] = tune.PwrMeter;
    // The offset moves -128..127 to 0..255, so a warp of 0 is sent as 128; the dump parser
    // subtracts it again.
    buffer[at++] = static_cast<int16_t>(tune.FreqWarpAdj + 128);
    buffer[at++] = tune.DevSet;
    buffer[at++] = tune.DevAdj;
    buffer[at++] = tune.GainAdj;
    // 36 bytes are filled, and 4 skipped ones complete the block.
    return static_cast<int16_t>(at + 4);
}

}  // namespace tgx
