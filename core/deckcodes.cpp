/*
 * Translates deck type, bandwidth and range to and from numeric codes by searching two constant
 * tables. Each table serves both directions, and a lookup that finds nothing falls back to a fixed
 * value instead of reporting an error. Decoding a range depends on the deck type already in the
 * record.
 */
#include "core/deckcodes.h"

namespace tgx {

namespace {

struct TypeCode {
    int16_t code;
    int32_t deckType, bandwidth;
};
constexpr TypeCode kTypeCodes[] = {
    {20, 0, 0},  {200, 0, 1}, {140, 0, 2}, {40, 1, 0},  {180, 1, 1}, {120, 1, 2}, {80, 2, 0},
    {160, 2, 1}, {100, 2, 2}, {220, 3, 0}, {240, 3, 2}, {230, 4, 0}, {250, 4, 2},
};

struct RangeCode {
    int32_t deckType, range;
    int16_t code;
};
constexpr RangeCode kRangeCodes[] = {
    {0, 0, 14}, {0, 1, 13}, {0, 2, 1},   {0, 3, 2},  {0, 4, 3},  {0, 5, 5},  {0, 6, 6},
    {0, 7, 7},  {0, 8, 8},  {0, 9, 100}, {1, 4, 10}, {1, 5, 11}, {1, 6, 12}, {1, 7, 18},
    {2, 5, 16}, {3, 3, 20}, {3, 5, 21},  {4, 4, 30}, {4, 5, 31},
};
constexpr int16_t kQ610HighBandCode = 15;
constexpr int16_t kDefaultRangeCode = 5;

}  // namespace

int16_t EncodeRadioTypeCode(int32_t deckType, int32_t bandwidth) {
    if (!IsDeckType(deckType)) deckType = 0;
    // The wide-band decks have no half-bandwidth code: their half channel travels as full.
    if (IsWideBandDeck(deckType) && bandwidth != 2) bandwidth = 0;
    // Deck 3 with bandwidth 1 has already become bandwidth 0 and yields 220. On deck 0, bandwidth
    // 1 stays and yields 200, while 5 becomes 0 here and yields 20.
    if (bandwidth != 1 && bandwidth != 2) bandwidth = 0;
    for (const TypeCode& t : kTypeCodes)
        if (t.deckType == deckType && t.bandwidth == bandwidth) return t.code;
    return 20;
}

void DecodeRadioTypeCode(RadioInfo& radio, int16_t code) {
    // This is the result for an unknown code: deck 0 with bandwidth 1, the same pair that 200
    // decodes to.
    radio.radioType = 0;
    radio.channelBandwidth = 1;
    for (const TypeCode& t : kTypeCodes) {
        if (t.code == code) {
            radio.radioType = t.deckType;
            radio.channelBandwidth = t.bandwidth;
            return;
        }
    }
}

int16_t EncodeRangeCode(int32_t deckType, int32_t range, bool highBand) {
    // Must come before the table search, which would return 14 for this deck and range and lose
    // the high band.
    if (deckType == 0 && range == 0 && highBand) return kQ610HighBandCode;
    for (const RangeCode& r : kRangeCodes)
        if (r.deckType == deckType && r.range == range) return r.code;
    return kDefaultRangeCode;
}

void DecodeRangeCode(RadioInfo& radio, int16_t code) {
    radio.highBand = radio.radioType == 0 && code == kQ610HighBandCode;
    if (radio.highBand) {
        radio.radioRange = 0;
        return;
    }
    radio.radioRange = 5;
    for (const RangeCode& r : kRangeCodes) {
        if (r.deckType == radio.radioType && r.code == code) {
            radio.radioRange = r.range;
            return;
        }
    }
}

}  // namespace tgx
