/*
 * Searches the frequency tables from the front and returns the index of the first match, so table
 * order decides between entries that fit equally. The default channels are instead computed from
 * the tune points in workingRadioSpecs, so the wanted plan must be in place before they are set.
 */
#include "core/specialfreqs.h"

#include <cstddef>

namespace tgx {

int16_t FindSpecialFreq(int32_t frequency, int32_t deckType, int32_t range, int32_t bandwidth) {
    for (std::size_t i = 0; i < specialFreqs.size(); ++i) {
        const SpecialFreq& e = specialFreqs[i];
        // Deck type 5 and range 10 are no wildcards here, unlike in MatchSpecialFreq: the entry
        // must hold the very values asked for.
        if (e.frequency == frequency && e.deckType == deckType && e.range == range &&
            (bandwidth == 3 || e.bandwidth == bandwidth))
            return static_cast<int16_t>(i);
    }
    return -1;
}

int16_t FindListedFreq(int32_t frequency) {
    for (std::size_t i = 0; i < listedFreqs.size(); ++i)
        if (listedFreqs[i] == frequency) return static_cast<int16_t>(i);
    return -1;
}

int16_t MatchSpecialFreq(int16_t txFlag, int32_t deckType, int32_t range, double auxRefDivider,
                         int16_t auxRatio, double mainDivider, double fracNumerator, double refDivider,
                         int16_t fracModulus) {
    // An entry for any deck type or range hides a more specific one with the same settings further
    // down the table.
    for (std::size_t i = 0; i < specialFreqs.size(); ++i) {
        const SpecialFreq& e = specialFreqs[i];
        if (e.deckType != deckType && e.deckType != 5) continue;
        if (e.range != range && e.range != 10) continue;
        // Dividers are compared exactly, with no tolerance, here and below.
        if (static_cast<double>(e.auxRefDivider) != auxRefDivider || e.auxRatio != auxRatio) continue;
        const bool tx = txFlag == 1;
        const double main = tx ? e.txMainDivider : e.rxMainDivider;
        const double frac = tx ? e.txFracNumerator : e.rxFracNumerator;
        const double ref = tx ? e.txRefDivider : e.rxRefDivider;
        const int16_t modulus = tx ? e.txFracModulus : e.rxFracModulus;
        if (main == mainDivider && frac == fracNumerator && ref == refDivider && modulus == fracModulus)
            return static_cast<int16_t>(i);
    }
    return -1;
}

void SetDefaultFrequencies(RadioParms& parms) {
    RadioInfo& radio = parms.RadioInfo;
    int32_t deckType = radio.radioType;
    int32_t range = radio.radioRange;
    // Checked before the values index the plan. One bad value replaces both, and only in these
    // locals: the record keeps its own type and range.
    if (!IsDeckType(deckType) || !IsRange(range)) {
        deckType = 0;
        range = 5;
    }
    const RadioSpecPoint& low = workingRadioSpecs.RadioSpecs[RadioSpecIndex(deckType, range, 0)];
    const RadioSpecPoint& high = workingRadioSpecs.RadioSpecs[RadioSpecIndex(deckType, range, 2)];
    int64_t rxBase = low.rxFrequency;
    int64_t txBase = low.txFrequency;
    // This deck type and range transmits on its receive frequencies, so the plan's transmit point
    // is not used.
    if (deckType == 0 && range == 0) {
        // The high band is placed from the top: channel 16 lands at -16000000 + 25000 + 15000000,
        // which is 975 kHz below the high point.
        if (radio.highBand) rxBase = int64_t{high.rxFrequency} - 16000000;
        txBase = rxBase;
    }
    // A plan loaded from a file may sit near the top of the 32-bit range; the channel frequencies
    // then wrap as the modem's 32-bit fields would rather than overflow here.
    for (int k = 0; k < kChannelCount; ++k) {
        ChannelParms& channel = radio.channels[k];
        channel.rxFrequency =
            static_cast<int32_t>(static_cast<uint32_t>(rxBase + 25000 + int64_t{k} * 1000000));
        channel.txFrequency =
            static_cast<int32_t>(static_cast<uint32_t>(txBase + 25000 + int64_t{k} * 1000000));
        channel.userPowerSet = 255;
    }
}

}  // namespace tgx
