// Special, listed and restricted frequency look-ups and the default channel frequencies.
#include "core/specialfreqs.h"

#include <gtest/gtest.h>

#include "deck/deck_fixture.h"
#include "deck/radiotables.h"

using namespace tgx;

namespace {

// Pins the look-ups that turn a frequency, or a row of tuning numbers, into a table index, with -1
// for no match, and then the default frequencies written into the channels of a RadioParms record.
// The fixture runs the base set-up and InitRadioTables before each test. Some tests then change
// entries of the shared tables specialFreqs and workingRadioSpecs in place before they call the
// code.
class SpecialFrequencies : public test::FreshDeckTables {
  protected:
    void SetUp() override {
        test::FreshDeckTables::SetUp();
        InitRadioTables();
    }
};

struct FindCase {
    int32_t frequency, deckType, range, bandwidth;
    int16_t index;
};

TEST_F(SpecialFrequencies, FindSpecialFreqMatchesBandwidthOrAnyWithThree) {
    // Bandwidth 3 finds entry 0 although 2 finds it as well, while 1 does not. Deck type and range
    // have to agree: range 5 or deck type 5 with the same frequency gives -1.
    const FindCase cases[] = {
        {154456250, 1, 6, 2, 0},  {154456250, 1, 6, 3, 0}, {154456250, 1, 6, 1, -1},
        {154456250, 1, 5, 3, -1},  // no wildcard for the range here
        {154456250, 5, 6, 3, -1}, {173396250, 1, 6, 2, 5}, {173237500, 1, 6, 3, -1},
    };
    for (const FindCase& c : cases)
        EXPECT_EQ(FindSpecialFreq(c.frequency, c.deckType, c.range, c.bandwidth), c.index)
            << c.frequency << " " << c.deckType << "/" << c.range << "/" << c.bandwidth;
}

TEST_F(SpecialFrequencies, FindListedFreq) {
    // These indexes are not those of FindSpecialFreq: 173396250 is 11 here and 5 there, so the two
    // must not be mixed.
    EXPECT_EQ(FindListedFreq(154456250), 0);
    EXPECT_EQ(FindListedFreq(173237500), 5);
    EXPECT_EQ(FindListedFreq(173396250), 11);
    EXPECT_EQ(FindListedFreq(0), -1) << "0 Hz is no special frequency";
    EXPECT_EQ(FindListedFreq(154456251), -1);
}

TEST_F(SpecialFrequencies, MatchSpecialFreqComparesTheChosenSide) {
    // The first argument picks the side to compare. The numbers 7705, 1, 873, 5 match entry 0 with
    // 1 and fail with 0, whereas 8775, 2, 873, 8 match the same entry with 0.
    EXPECT_EQ(MatchSpecialFreq(1, 1, 6, 2185, 2, 7705, 1, 873, 5), 0);
    EXPECT_EQ(MatchSpecialFreq(0, 1, 6, 2185, 2, 7705, 1, 873, 5), -1);
    EXPECT_EQ(MatchSpecialFreq(0, 1, 6, 2185, 2, 8775, 2, 873, 8), 0);
    EXPECT_EQ(MatchSpecialFreq(1, 1, 6, 2175, 2, 7670, 3, 869, 5),
              2);  // told apart from entry 1 by the fraction
    EXPECT_EQ(MatchSpecialFreq(1, 1, 6, 2175, 2, 7670, 2, 869, 8), 1);
    EXPECT_EQ(MatchSpecialFreq(1, 1, 6, 2185, 4, 7705, 1, 873, 5), -1);  // aux ratio differs
    EXPECT_EQ(MatchSpecialFreq(1, 0, 6, 2185, 2, 7705, 1, 873, 5), -1);
}

TEST_F(SpecialFrequencies, MatchSpecialFreqHonoursWildcardEntries) {
    // Deck type 5 and range 10 in the table entry let it match a call for deck type 2 and range 0.
    specialFreqs[3].deckType = 5;
    specialFreqs[3].range = 10;
    EXPECT_EQ(MatchSpecialFreq(1, 2, 0, 2200, 2, 7759, 1, 879, 5), 3);
}

RadioParms deck(int32_t type, int32_t range, bool highBand = false) {
    RadioParms p;
    p.RadioInfo.radioType = type;
    p.RadioInfo.radioRange = range;
    p.RadioInfo.highBand = highBand;
    // A marker: the default frequencies must leave powerSet alone, so 77 has to survive.
    p.RadioInfo.channels[3].powerSet = 77;
    return p;
}

TEST_F(SpecialFrequencies, DefaultFrequenciesStartAboveTheLowPoint) {
    struct Case {
        RadioParms parms;
        int32_t rx0, tx0;
    } cases[] = {
        {deck(0, 0), 406025000, 406025000},
        {deck(0, 0, true), 430000000 - 16000000 + 25000, 430000000 - 16000000 + 25000},
        {deck(1, 9, true), 215025000, 215025000},
        {deck(7, 0), 450025000, 450025000},   // unknown deck type: Q610 range 5
        {deck(-1, 3), 450025000, 450025000},  // negative deck type too
        {deck(2, 12), 450025000, 450025000},  // a range outside the plan as well
    };
    for (Case& c : cases) {
        SetDefaultFrequencies(c.parms);
        const auto& ch = c.parms.RadioInfo.channels;
        EXPECT_EQ(ch[0].rxFrequency, c.rx0);
        EXPECT_EQ(ch[0].txFrequency, c.tx0);
        // For the first case this is 406025000 + 15000000 = 421025000.
        EXPECT_EQ(ch[15].rxFrequency, c.rx0 + 15000000);  // no clamping to the High point
        EXPECT_EQ(ch[15].txFrequency, c.tx0 + 15000000);
        for (const ChannelParms& channel : ch) EXPECT_EQ(channel.userPowerSet, 255);
        EXPECT_EQ(ch[3].powerSet, 77);
    }
}

TEST_F(SpecialFrequencies, TransmitStartsFromTheTransmitLowPointOutsideQ610RangeZero) {
    // The transmit low points are moved away from the receive ones to tell them apart. Deck type
    // 1, range 5 then transmits from 155000000 + 25000 and still receives from 150025000. Deck
    // type 0, range 0 ignores its 400000000 and transmits from 406025000, the same start as its
    // receive side.
    workingRadioSpecs.RadioSpecs[RadioSpecIndex(1, 5, 0)].txFrequency = 155000000;
    workingRadioSpecs.RadioSpecs[RadioSpecIndex(0, 0, 0)].txFrequency = 400000000;
    RadioParms q620 = deck(1, 5);
    SetDefaultFrequencies(q620);
    EXPECT_EQ(q620.RadioInfo.channels[0].rxFrequency, 150025000);
    EXPECT_EQ(q620.RadioInfo.channels[0].txFrequency, 155025000);
    RadioParms q610 = deck(0, 0);
    SetDefaultFrequencies(q610);
    EXPECT_EQ(q610.RadioInfo.channels[0].txFrequency, 406025000);
}

}  // namespace
