// The five deck models' plans, offered ranges and default RSSI tables.
#include "deck/deckmodels.h"

#include <gtest/gtest.h>

#include <vector>

#include "deck/deck_fixture.h"

using namespace tgx;

namespace {

using DeckModels = test::FreshDeckTables;

// Collects the range indexes flagged for one deck type, in rising order. It reads the global
// flags, so the loaders must have run first.
std::vector<int> offeredRanges(int deckType) {
    std::vector<int> ranges;
    for (int r = 0; r < kRangeCount; ++r)
        if (rangeAvailable[deckType][r]) ranges.push_back(r);
    return ranges;
}

TEST_F(DeckModels, EachModelOffersItsOwnRanges) {
    test::AllPlans();
    for (int t = 0; t < kDeckTypeCount; ++t) EXPECT_TRUE(deckTypeAvailable[t]) << t;
    EXPECT_EQ(offeredRanges(0), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(offeredRanges(1), (std::vector<int>{4, 5, 6, 7, 9}));
    EXPECT_EQ(offeredRanges(2), (std::vector<int>{4, 5}));
    EXPECT_EQ(offeredRanges(3), (std::vector<int>{3, 5}));
    EXPECT_EQ(offeredRanges(4), (std::vector<int>{4, 5}));
}

// A Q610 load rewrites its whole row of flags and so clears the stale range 9. A Q657 load only
// switches its own ranges on, which leaves a stale flag standing. Neither touches the availability
// of another model.
TEST_F(DeckModels, NarrowBandLoadersWriteEveryRangeFlagButWideBandOnesOnlySetTheirs) {
    rangeAvailable[0][9] = true;  // left over from an engineering run
    rangeAvailable[3][0] = true;
    TransceiverParms specs;
    LoadQ610Defaults(specs);
    LoadQ657Defaults(specs);
    EXPECT_FALSE(rangeAvailable[0][9]);
    EXPECT_TRUE(rangeAvailable[3][0]);
    EXPECT_FALSE(deckTypeAvailable[1]);
}

// One expected tuning point. It has a single frequency because the sampled points use the same one
// for Rx and Tx; the test puts it in both places.
struct PlanPoint {
    int deckType, range, point;
    int32_t frequency;
    int16_t rxCn, rxFc8, rxFc5, txCn, txFc8, txFc5;
};

class DeckPlanPoints : public DeckModels, public ::testing::WithParamInterface<PlanPoint> {};

TEST_P(DeckPlanPoints, HoldTheBuiltInValues) {
    const PlanPoint& want = GetParam();
    const TransceiverParms specs = test::AllPlans();
    // The specs are one flat array, and RadioSpecIndex turns deck type, range and point (0 low, 1
    // middle, 2 high) into a position in it.
    const RadioSpecPoint& got = specs.RadioSpecs[RadioSpecIndex(want.deckType, want.range, want.point)];
    EXPECT_EQ(got, (RadioSpecPoint{want.frequency, want.rxCn, want.rxFc8, want.rxFc5, want.frequency,
                                   want.txCn, want.txFc8, want.txFc5}));
}

// The samples include ranges that are not offered, since the narrow-band loaders fill in their
// plan values anyway. An entry in the plan therefore does not mean that the range can be selected.
INSTANTIATE_TEST_SUITE_P(
    Samples, DeckPlanPoints,
    ::testing::Values(PlanPoint{0, 0, 0, 406000000, 96, 72, 122, 86, 72, 122},
                      PlanPoint{0, 7, 2, 496000000, 141, 79, 124, 131, 77, 114},
                      PlanPoint{0, 9, 1, 504000000, 138, 77, 121, 128, 78, 125},  // not offered
                      PlanPoint{1, 0, 0, 132000000, 91, 67, 107, 78, 66, 105},    // not offered
                      PlanPoint{1, 6, 1, 162000000, 101, 69, 69, 89, 69, 69},
                      PlanPoint{1, 9, 2, 245000000, 96, 70, 70, 86, 71, 71},
                      PlanPoint{2, 0, 0, 928000000, 100, 75, 107, 110, 75, 105},
                      PlanPoint{2, 5, 2, 960000000, 105, 78, 111, 115, 77, 112},
                      PlanPoint{3, 3, 0, 406100000, 136, 75, 121, 126, 75, 120},
                      PlanPoint{3, 5, 2, 476000000, 101, 78, 123, 91, 77, 121},
                      PlanPoint{4, 4, 1, 149000000, 138, 74, 118, 128, 75, 119},
                      PlanPoint{4, 5, 0, 148000000, 96, 75, 120, 86, 75, 120}));

TEST_F(DeckModels, WideBandLoadersLeaveRangesTheyDoNotOfferEmpty) {
    const TransceiverParms specs = test::AllPlans();
    // Every range except 3 and 5, the two that deck type 3 offers.
    for (int r : {0, 1, 2, 4, 6, 7, 8, 9})
        for (int p = 0; p < kTunePointCount; ++p)
            EXPECT_EQ(specs.RadioSpecs[RadioSpecIndex(3, r, p)], RadioSpecPoint{}) << r << "/" << p;
    for (int t = 0; t < 3; ++t)  // the narrow-band models fill all ten ranges
        for (int r = 0; r < kRangeCount; ++r)
            EXPECT_GT(specs.RadioSpecs[RadioSpecIndex(t, r, 0)].rxFrequency, 0) << t << "/" << r;
}

// Describes a table by its corners: a flat start at 130, a falling curve, then a flat end. For the
// Q610, entries 0 to 57 are 130, entry 58 is 129, entry 179 is 50 and entries from 180 on are 45.
// The ceiling is thus the smallest number in the table, not the largest.
struct TableEdge {
    const char* model;
    void (*load)(std::span<int16_t>);
    int lastFloor;  // last entry of 130
    int16_t firstCurve, lastCurveValue;
    int lastCurve;
    int16_t ceiling;
};

class DefaultRssiTables : public ::testing::TestWithParam<TableEdge> {};

TEST_P(DefaultRssiTables, HaveFloorCurveAndCeilingAndNeverRise) {
    const TableEdge& e = GetParam();
    // Starts as zeros, so an entry the loader skipped inside the table would make the next one a
    // rise and fail the loop below.
    RssiTable table{};
    e.load(table);
    EXPECT_EQ(table[0], 130);
    EXPECT_EQ(table[e.lastFloor], 130);
    EXPECT_EQ(table[e.lastFloor + 1], e.firstCurve);
    EXPECT_EQ(table[e.lastCurve], e.lastCurveValue);
    EXPECT_EQ(table[e.lastCurve + 1], e.ceiling);
    EXPECT_EQ(table[255], e.ceiling);
    // Equal neighbours are allowed because both ends are flat; only an increase is an error.
    for (int i = 1; i < 256; ++i) EXPECT_LE(table[i], table[i - 1]) << e.model << " entry " << i;
}

INSTANTIATE_TEST_SUITE_P(Models, DefaultRssiTables,
                         ::testing::Values(TableEdge{"Q610", LoadQ610RssiTable, 57, 129, 50, 179, 45},
                                           TableEdge{"Q620", LoadQ620RssiTable, 43, 129, 46, 176, 45},
                                           TableEdge{"Q690", LoadQ690RssiTable, 36, 129, 51, 153, 50},
                                           TableEdge{"Q657", LoadQ657RssiTable, 57, 129, 50, 179, 45},
                                           TableEdge{"Q647", LoadQ647RssiTable, 57, 129, 50, 179, 45}));

TEST_F(DeckModels, WideBandTablesFollowTheQ610Curve) {
    // Fills the global tables that the comparisons below read.
    LoadDefaultRssiTables();
    EXPECT_EQ(q657RssiTable, q610RssiTable);
    EXPECT_EQ(q647RssiTable, q610RssiTable);
    EXPECT_EQ(q657RssiTable[60], 126);
    EXPECT_NE(q620RssiTable, q610RssiTable);
    // Comparing addresses shows that the function hands out the global table itself, not a copy.
    EXPECT_EQ(&DefaultRssiTable(2), &q690RssiTable);
    // A deck type outside 0..4, above or below, falls back to the Q610 table.
    EXPECT_EQ(&DefaultRssiTable(7), &q610RssiTable);
    EXPECT_EQ(&DefaultRssiTable(-1), &q610RssiTable);
}

// A loader writes only as many entries as the span has, and those are the same as in a full table.
// The 60 entries here take in the Q620 floor, which ends at 43, and the first part of its curve.
TEST_F(DeckModels, ShortTablesGetWhatFits) {
    std::vector<int16_t> shortTable(60, -1);
    LoadQ620RssiTable(shortTable);
    EXPECT_EQ(shortTable[43], 130);
    EXPECT_EQ(shortTable[59], 118);
    LoadQ610RssiTable(std::span<int16_t>());  // nothing to write, nothing written
}

}  // namespace
