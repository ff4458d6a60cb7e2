// The deck-type and range codes of the deck image and the older setup export.
#include "core/deckcodes.h"

#include <gtest/gtest.h>

using namespace tgx;

namespace {

// Encoder and decoder are each held to the table's code instead of to one another, so a change
// made alike in both directions still fails here.
TEST(DeckCodes, RadioTypeCodes) {
    struct Case {
        int32_t deckType, bandwidth;
        int16_t code;
        int32_t decodedType, decodedBandwidth;
    };
    // The last three rows feed values outside the table: a bandwidth of 7 and deck types 9 and -1
    // are encoded as if they were 0. So 9/2 gives 140, the code of 0/2, and decodes to deck type
    // 0.
    const Case cases[] = {
        {0, 0, 20, 0, 0},  {0, 1, 200, 0, 1}, {0, 2, 140, 0, 2},  {1, 0, 40, 1, 0},
        {1, 1, 180, 1, 1}, {1, 2, 120, 1, 2}, {2, 0, 80, 2, 0},   {2, 1, 160, 2, 1},
        {2, 2, 100, 2, 2}, {3, 0, 220, 3, 0}, {3, 1, 220, 3, 0},  // a wide-band half channel travels as full
        {3, 2, 240, 3, 2}, {4, 0, 230, 4, 0}, {4, 1, 230, 4, 0},  {4, 2, 250, 4, 2},
        {0, 7, 20, 0, 0},  {9, 2, 140, 0, 2}, {-1, 1, 200, 0, 1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EncodeRadioTypeCode(c.deckType, c.bandwidth), c.code) << c.deckType << "/" << c.bandwidth;
        RadioInfo radio;
        DecodeRadioTypeCode(radio, c.code);
        EXPECT_EQ(radio.radioType, c.decodedType) << c.code;
        EXPECT_EQ(radio.channelBandwidth, c.decodedBandwidth) << c.code;
    }
    // Codes that belong to no deck give deck type 0 and bandwidth 1. The type is set to 3 first,
    // so the 0 must come from the decoder.
    for (int16_t unknown : {int16_t{0}, int16_t{60}, int16_t{255}}) {
        RadioInfo radio;
        radio.radioType = 3;
        DecodeRadioTypeCode(radio, unknown);
        EXPECT_EQ(radio.radioType, 0);
        EXPECT_EQ(radio.channelBandwidth, 1);
    }
}

TEST(DeckCodes, RangeCodesRoundTripAndFallToFive) {
    struct Case {
        int32_t deckType, range;
        int16_t code;
    };
    const Case table[] = {
        {0, 0, 14}, {0, 1, 13}, {0, 2, 1},   {0, 3, 2},  {0, 4, 3},  {0, 5, 5},  {0, 6, 6},
        {0, 7, 7},  {0, 8, 8},  {0, 9, 100}, {1, 4, 10}, {1, 5, 11}, {1, 6, 12}, {1, 7, 18},
        {2, 5, 16}, {3, 3, 20}, {3, 5, 21},  {4, 4, 30}, {4, 5, 31},
    };
    for (const Case& c : table) {
        // The third argument changes a single row: deck type 0 with range 0 is 15 when it is true
        // and 14 when it is false.
        EXPECT_EQ(EncodeRangeCode(c.deckType, c.range, true), c.deckType == 0 && c.range == 0 ? 15 : c.code);
        EXPECT_EQ(EncodeRangeCode(c.deckType, c.range, false), c.code);
        RadioInfo radio;
        radio.radioType = c.deckType;
        // Set beforehand because decoding must clear the flag for these codes; only 15 raises it,
        // below.
        radio.highBand = true;
        DecodeRangeCode(radio, c.code);
        EXPECT_EQ(radio.radioRange, c.range) << c.deckType << "/" << c.code;
        EXPECT_FALSE(radio.highBand);
    }
    RadioInfo radio;
    DecodeRangeCode(radio, 15);
    EXPECT_EQ(radio.radioRange, 0);
    EXPECT_TRUE(radio.highBand);

    // Pairs without a code of their own are all encoded as 5, even for a deck type that does not
    // exist.
    EXPECT_EQ(EncodeRangeCode(1, 9, false), 5);
    EXPECT_EQ(EncodeRangeCode(2, 0, false), 5);
    EXPECT_EQ(EncodeRangeCode(7, 0, true), 5);
    // Deck type 1 encodes its range 5 as 11, yet the fallback code 5 decodes to range 5 as well.
    radio.radioType = 1;
    DecodeRangeCode(radio, 5);
    EXPECT_EQ(radio.radioRange, 5);
    radio.radioType = 2;
    for (int16_t code : {int16_t{14}, int16_t{16}, int16_t{100}}) {
        DecodeRangeCode(radio, code);
        EXPECT_EQ(radio.radioRange, 5);
    }
    radio.radioType = 1;
    DecodeRangeCode(radio, 15);  // the high band belongs to the Q610 alone
    EXPECT_FALSE(radio.highBand);
    EXPECT_EQ(radio.radioRange, 5);
}

}  // namespace
