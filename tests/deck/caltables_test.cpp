// Calibration tables from bench points and back, the RSSI temperature table, and the table checks.
#include "deck/caltables.h"

#include <gtest/gtest.h>

#include "deck/deck_fixture.h"
#include "deck/radiotables.h"
#include "platform/clock.h"

using namespace tgx;

namespace {

// Pins the date and loads the default RSSI tables, since new tables take the day number as their
// ID and level lookups fall back on the defaults.
class CalTables : public test::FreshDeckTables {
  protected:
    void SetUp() override {
        test::FreshDeckTables::SetUp();
        // Both steps must follow the base SetUp, whose reset would otherwise wipe the loaded RSSI
        // tables.
        platform::SetTodaySource([] { return platform::Date{2024, 3, 1}; });
        LoadDefaultRssiTables();
    }
    void TearDown() override {
        // The date source is program-wide, so it is dropped here to keep the fixed day out of
        // later tests.
        platform::SetTodaySource(nullptr);
        test::FreshDeckTables::TearDown();
    }
    // Computed from the same date as the source above; the two must change together or the ID
    // checks fail.
    const int32_t today = platform::DaysSince2000(platform::Date{2024, 3, 1});
};

// The index is the temperature plus 60, limited to 0..255, so 25 C gives 85 and 195 C is the
// highest that fits.
TEST(Temperatures, IndexAndText) {
    struct Case {
        int16_t c, index;
    };
    for (const Case& t : {Case{-61, 0}, Case{-60, 0}, Case{25, 85}, Case{195, 255}, Case{300, 255}})
        EXPECT_EQ(TempToIndex(t.c), t.index) << t.c;
    // The argument is taken by reference and the limited value is written back: 300 becomes 255
    // and is shown as 255 - 60 = 195 C.
    int16_t index = 300;
    EXPECT_EQ(TempIndexToText(index), "195 C");
    EXPECT_EQ(index, 255);
    index = -5;
    EXPECT_EQ(TempIndexToText(index), "-60 C");
    EXPECT_EQ(index, 0);
    index = 85;
    EXPECT_EQ(TempIndexToText(index), "25 C");
}

// Entries are tenths of a watt, limited to 0..63, on straight lines between neighbouring points.
// The shuffled set holds the same pairs, so both orders must give the same table.
TEST_F(CalTables, PowerTableFromPointsInAnyOrder) {
    PowerCalPoints points;
    points.powerW = {1, 2, 3, 4, 5};
    points.powerAd = {55, 66, 73, 79, 83};
    PowerCalPoints shuffled;
    shuffled.powerW = {4, 1, 5, 3, 2};
    shuffled.powerAd = {79, 55, 83, 73, 66};
    for (const PowerCalPoints& p : {points, shuffled}) {
        TableParms t;
        BuildPowerTable(t, p);
        EXPECT_EQ(t.PwrTableID, today);
        // The first segment rises 1 W over 11 readings, 55 to 66. Carried on downwards it reaches
        // 0 W at 55 - 11 = 44, and lower entries are limited to 0.
        for (int x = 0; x <= 44; ++x) EXPECT_EQ(t.PwrTable[x], 0) << x;
        EXPECT_EQ(t.PwrTable[55], 10);
        EXPECT_EQ(t.PwrTable[66], 20);
        EXPECT_EQ(t.PwrTable[73], 30);
        EXPECT_EQ(t.PwrTable[79], 40);
        EXPECT_EQ(t.PwrTable[83], 50);
        EXPECT_EQ(t.PwrTable[88], 62);  // 6.25 W rounds down
        // The last segment rises 1 W over 4 readings, so reading 89 would be 6.5 W, or 65, which
        // is limited to 63.
        for (int x = 89; x < 256; ++x) EXPECT_EQ(t.PwrTable[x], 63) << x;
        for (int x = 1; x < 256; ++x) EXPECT_GE(t.PwrTable[x], t.PwrTable[x - 1]) << x;
    }
    EXPECT_EQ(points.powerAd[0], 55);  // the caller's points stay as they were
}

// Two points at reading 50 leave a segment of zero width with no slope. Entries up to that reading
// become 63, while later segments are unaffected: reading 60 still gives 3 W as 30.
TEST_F(CalTables, PowerTableWithEqualReadingsIsFullScale) {
    PowerCalPoints p;
    p.powerW = {1, 2, 3, 4, 5};
    p.powerAd = {50, 50, 60, 70, 80};
    TableParms t;
    BuildPowerTable(t, p);
    EXPECT_EQ(t.PwrTable[0], 63);
    EXPECT_EQ(t.PwrTable[50], 63);
    EXPECT_EQ(t.PwrTable[60], 30);
}

TEST_F(CalTables, RssiTableFromPoints) {
    RssiCalPoints p;
    p.rssiLevel = {70, 10, 30, 20, 60, 40};
    p.rssiAd = {197, 87, 124, 105, 176, 141};
    TableParms t;
    BuildRssiTable(t, p);
    EXPECT_EQ(t.RssiTableID, today);
    // The same six points as above in ascending order. An entry is 130 minus the level, so level
    // 10 at reading 87 is stored as 120.
    const int ad[] = {87, 105, 124, 141, 176, 197};
    const int entry[] = {120, 110, 100, 90, 70, 60};
    for (int k = 0; k < 6; ++k) EXPECT_EQ(t.RssiTable[ad[k]], entry[k]);
    // The first segment climbs 10 levels over 18 readings and so reaches level 0 at 87 - 18 = 69;
    // lower levels are limited to 0.
    for (int x = 0; x <= 69; ++x) EXPECT_EQ(t.RssiTable[x], 130) << x;
    // The last line would give about 97.6 at reading 255, but the level is limited to 80, and 130
    // - 80 = 50.
    EXPECT_EQ(t.RssiTable[255], 50);
}

TEST_F(CalTables, RssiTableOfFarApartPointsFollowsTheLine) {
    // 200 raw units over 255 readings: products beyond 16 bits from reading 164 on.
    RssiCalPoints p;
    // The other five points share reading 255, so a single line covers the whole table: level =
    // -100 + 200 * x / 255. At 163 that is 27.8, rounded to 28.
    p.rssiLevel = {-100, 100, 101, 102, 103, 104};
    p.rssiAd = {0, 255, 255, 255, 255, 255};
    TableParms t;
    BuildRssiTable(t, p);
    EXPECT_EQ(t.RssiTable[163], 130 - 28);
    EXPECT_EQ(t.RssiTable[170], 130 - 33);  // 33.33
    EXPECT_EQ(t.RssiTable[200], 130 - 57);  // 56.86
    EXPECT_EQ(t.RssiTable[100], 130);       // -21.6 is limited to 0
}

TEST_F(CalTables, TablesBackToPoints) {
    TableParms t;
    // Steps of six readings per tenth of a watt up to 54, then a run of four at 10, then 11 to the
    // end. This gives both runs that finish and one that never does.
    for (int i = 0; i < 256; ++i) t.PwrTable[i] = static_cast<int16_t>(i < 55 ? i / 6 : i <= 58 ? 10 : 11);
    t.PwrTable[0] = 10;  // entry 0 is never looked at
    TransceiverParms r;
    r.powerCalPoints.powerW = {1.0f, 1.1f, 0.25f, 3.0f, 0.4f};
    // Distinct starting values make an untouched reading visible: the 4 belonging to 3 W must
    // survive.
    r.powerCalPoints.powerAd = {1, 2, 3, 4, 5};
    PowerTableToTestRecord(r, t);
    // 1 W: run 55..58; 1.1 W: run from 59 to the end takes its first index; 0.25 W targets 2 (half
    // to even), met at 12..17 whose middle 14.5 goes to 14; 3 W is never reached; 0.4 W meets 24..29.
    EXPECT_EQ(r.powerCalPoints.powerAd, (std::array<int16_t, 5>{56, 59, 14, 4, 26}));

    // The table jumps from 4 to 8 at entry 100. The target 6 for 0.6 W has no entry of its own and
    // takes 100, while 9 and 10 are never reached and leave the zeros in place.
    for (int i = 0; i < 256; ++i) t.PwrTable[i] = static_cast<int16_t>(i < 100 ? 4 : 8);
    r.powerCalPoints.powerW = {0.6f, 0.8f, 0.9f, 1.0f, 1.0f};
    r.powerCalPoints.powerAd = {};
    PowerTableToTestRecord(r, t);
    EXPECT_EQ(r.powerCalPoints.powerAd,
              (std::array<int16_t, 5>{100, 100, 0, 0, 0}));  // a jump takes the entry above
    // Powers no table reaches, as a test file may hold them: never met, or met at the first entry.
    r.powerCalPoints.powerW = {3e38f, -3e38f, 1e10f, 0.6f, 0.6f};
    // The 7s mark powers that are never met. The huge negative one is met at once and gets 1,
    // because the search starts at entry 1.
    r.powerCalPoints.powerAd = {7, 7, 7, 7, 7};
    PowerTableToTestRecord(r, t);
    EXPECT_EQ(r.powerCalPoints.powerAd, (std::array<int16_t, 5>{7, 1, 7, 100, 100}));

    RssiCalPoints points;
    points.rssiLevel = {10, 20, 30, 40, 60, 70};
    points.rssiAd = {87, 105, 124, 141, 176, 197};
    BuildRssiTable(t, points);
    r.rssiCalPoints.rssiLevel = {10, 20, 30, 40, 60, 70};
    r.rssiCalPoints.rssiAd = {};
    // Round trip: each level must come back at the reading it was built from.
    RssiTableToTestRecord(r, t);
    EXPECT_EQ(r.rssiCalPoints.rssiAd, (std::array<int16_t, 6>{87, 105, 124, 141, 176, 197}));
}

TEST_F(CalTables, LevelToTableIndex) {
    TableParms none;
    struct Case {
        int16_t level, index;
    };
    // Without a table of its own, the deck type's default table is used. Levels outside that table
    // go to the ends: -1 to index 0 and 86 to 255.
    for (int32_t deckType : {3, 4}) {
        for (const Case& c : {Case{0, 0}, Case{10, 65}, Case{85, 180}, Case{86, 255}, Case{-1, 0}})
            EXPECT_EQ(LevelToTableIndex(none, deckType, c.level), c.index) << deckType << " " << c.level;
    }
    // Level 81 looks for an entry of 130 - 81 = 49, which is below the lowest entry, so the result
    // is 255.
    EXPECT_EQ(LevelToTableIndex(none, 2, 81), 255);  // the Q690 table ends at 50
    // An unknown deck type falls back on the table of type 0.
    EXPECT_EQ(LevelToTableIndex(none, 9, 10), LevelToTableIndex(none, 0, 10));
    TableParms own;
    // A non-zero ID is what makes the record's own table count. Level 10 needs entry 120, which
    // indexes 40..43 hold, and the first of them is returned.
    own.RssiTableID = 1;
    for (int i = 0; i < 256; ++i) own.RssiTable[i] = static_cast<int16_t>(130 - i / 4);
    EXPECT_EQ(LevelToTableIndex(own, 3, 10), 40);
}

TEST_F(CalTables, SortTempCompPointsSortsAndSetsDeltas) {
    TableParms none;
    TransceiverParms r;
    // The deltas depend on the deck type, because each level is turned into an index through that
    // type's default table.
    r.radioType = 3;
    TempCompData& tc = r.tempComp;
    tc.rssiLevel = {85, 0, 10, 10, 10, 10};
    tc.tempC = {30, -10, 10, 50, 70, -30};
    // Each reading encodes its origin, row * 10 + column, so a moved value tells where it came
    // from. After sorting, 15 in the first cell is old row 1, old column 5.
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) tc.adPoints[i][j] = static_cast<int16_t>(10 * i + j);
    SortTempCompPoints(none, r);
    EXPECT_EQ(tc.rssiLevel, (std::array<int16_t, 6>{0, 10, 10, 10, 10, 85}));
    EXPECT_EQ(tc.tempC, (std::array<int16_t, 6>{-30, -10, 10, 30, 50, 70}));
    // Level 85 (row 0) moved last, level 0 (row 1) first; columns by temperature.
    EXPECT_EQ(tc.adPoints[0], (std::array<int16_t, 6>{15, 11, 12, 10, 13, 14}));
    EXPECT_EQ(tc.adPoints[5], (std::array<int16_t, 6>{5, 1, 2, 0, 3, 4}));
    // A delta is the table index of the row's level minus the reading: level 85 has index 180, and
    // its reading here is 0.
    EXPECT_EQ(tc.deltaPoints[5][3], 180 - 0);
    EXPECT_EQ(tc.deltaPoints[0][0], 0 - 15);
    // Rows 1 to 4 all have level 10, so their order is not pinned down; the expectation uses
    // whichever reading ended up there.
    EXPECT_EQ(tc.deltaPoints[1][1], 65 - tc.adPoints[1][1]);
}

TEST_F(CalTables, RssiTempTableInterpolatesDownColumnsThenAcrossRows) {
    TableParms t;
    TransceiverParms r;
    TempCompData& tc = r.tempComp;
    tc.tableId = 8888;
    tc.tempC = {-60, -60, -60, 195, 195, 195};  // bins 0 and 15
    // Sixteen readings make a bin, so 48 * i falls in bin 3 * i. The captures on the hot side are
    // 30 higher, which spreads to 2 per temperature bin over the 15 steps.
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 6; ++j) {
            tc.adPoints[i][j] = static_cast<int16_t>(48 * i + j);  // bins 0, 3, 6, 9, 12, 15
            tc.deltaPoints[i][j] = static_cast<int16_t>(i + (j >= 3 ? 30 : 0));
        }
    }
    BuildRssiTempTable(t, r);
    // Each row from the one just filled: 0.5 and 1.5 steps land on even neighbours.
    const int column[16] = {0, 0, 0, 1, 1, 2, 2, 2, 2, 3, 3, 4, 4, 4, 4, 5};
    for (int a = 0; a < 16; ++a)
        for (int tb = 0; tb < 16; ++tb)
            EXPECT_EQ(t.RssiTempTable[a][tb], column[a] + 2 * tb) << a << "," << tb;
    EXPECT_EQ(t.RssiTempTableID, 8888);
    // The finished table goes to the record as well as to the calibration tables, so the two stay
    // equal.
    EXPECT_EQ(tc.rssiTempTable, t.RssiTempTable);
    EXPECT_EQ(tc.tempC[0], -60);  // the record keeps its temperatures in degrees
}

TEST_F(CalTables, RssiTempTableLimitsAndAveragesAndSkipsOutsideBins) {
    TableParms t;
    TransceiverParms r;
    TempCompData& tc = r.tempComp;
    tc.tempC = {0, 1, 2, 3, 4, 5};  // one bin: every capture of a row averages into one cell
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            tc.adPoints[i][j] = static_cast<int16_t>(i < 3 ? 20 : 300);  // rows 3..5 skipped
    // Captures that share a cell are averaged before the limit applies, so 150 and 130 give 140.
    // The -1000 belongs to rows whose reading of 300 is outside the table; it would pull the
    // result down if they were not skipped.
    for (int j = 0; j < 6; ++j) {
        tc.deltaPoints[0][j] = static_cast<int16_t>(j % 2 ? 130 : 150);  // mean 140
        tc.deltaPoints[1][j] = 140;
        tc.deltaPoints[2][j] = 140;
        tc.deltaPoints[3][j] = -1000;
    }
    BuildRssiTempTable(t, r);
    // Bins without captures are filled from the ones that have them, so the limited value 127
    // reaches all 256 cells.
    for (int a = 0; a < 16; ++a)
        for (int tb = 0; tb < 16; ++tb) EXPECT_EQ(t.RssiTempTable[a][tb], 127);
    for (int j = 0; j < 6; ++j) tc.deltaPoints[0][j] = tc.deltaPoints[1][j] = tc.deltaPoints[2][j] = -140;
    BuildRssiTempTable(t, r);
    // The mean of -140 is limited to -128 and kept as an unsigned byte, 256 - 128 = 128.
    EXPECT_EQ(t.RssiTempTable[5][5], 128);  // the byte of -128
    // Copies an empty table back, showing that the record's earlier table is replaced and not
    // merged.
    RssiTempTableToTestRecord(r, TableParms{});
    EXPECT_EQ(r.tempComp.rssiTempTable, Grid16{});
}

TEST_F(CalTables, StartUpDerivesTheDefaultTemperatureCompensation) {
    InitRadioTables();
    const TempCompData& tc = defaultRadioSpecs.tempComp;
    // The RSSI table built from the same points puts each level at its reading, so the deltas
    // undo the drift of the default grid.
    EXPECT_EQ(tc.deltaPoints[0], (std::array<int16_t, 6>{6, 4, 2, 0, -1, -2}));
    EXPECT_EQ(tc.deltaPoints[4], (std::array<int16_t, 6>{12, 8, 4, 0, -2, -4}));
    EXPECT_NE(tc.rssiTempTable, Grid16{});
    EXPECT_EQ(workingRadioSpecs.tempComp, tc);
}

TEST(CalTableChecks, ClearListAndComplete) {
    TableParms full;
    // The smallest changes each check can notice: exactly three tables present, three non-zero
    // IDs, and a single non-zero entry in the temperature and power tables.
    full.NumTablesPresent = 3;
    full.RssiTableID = full.RssiTempTableID = full.PwrTableID = 9000;
    full.RssiTable.fill(100);
    full.RssiTempTable[3][4] = 1;
    full.PwrTable[7] = 5;
    EXPECT_TRUE(CalTablesComplete(full));

    TableParms t = full;
    // A number that names no table leaves the record untouched, while 1 clears the RSSI
    // temperature table together with its ID.
    ClearCalTable(t, 7);
    EXPECT_EQ(t, full);
    ClearCalTable(t, 1);
    EXPECT_EQ(t.RssiTempTableID, 0);
    EXPECT_EQ(t.RssiTempTable, Grid16{});
    EXPECT_EQ(t.RssiTable, full.RssiTable);
    EXPECT_FALSE(CalTablesComplete(t));

    std::string text = "x";
    EXPECT_FALSE(ListTableChanges(full, full, text));
    EXPECT_EQ(text, "x");
    t = full;
    t.RssiTableID = 1;
    t.PwrTable[9] = 1;
    EXPECT_TRUE(ListTableChanges(full, t, text));
    // The power table differs too, but a differing ID is reported alone. Only once the IDs agree
    // again does the PwrTable line appear, appended to the earlier text.
    EXPECT_EQ(text, "xTable:RssiTableID\r\n");
    t.RssiTableID = full.RssiTableID;
    EXPECT_TRUE(ListTableChanges(full, t, text));
    EXPECT_EQ(text, "xTable:RssiTableID\r\nTable:PwrTable\r\n");

    struct Case {
        const char* what;
        void (*change)(TableParms&);
        bool complete;
    };
    // A table counts as filled when at least one entry is above zero: entry 0 alone is enough, a
    // lone -1 is not.
    const Case cases[] = {
        {"four tables", [](TableParms& x) { x.NumTablesPresent = 4; }, false},
        {"no tables", [](TableParms& x) { x.NumTablesPresent = 0; }, false},
        {"no power ID", [](TableParms& x) { x.PwrTableID = 0; }, false},
        {"empty RSSI", [](TableParms& x) { x.RssiTable.fill(0); }, false},
        {"RSSI entry 0 only", [](TableParms& x) { x.RssiTable.fill(0), x.RssiTable[0] = 130; }, true},
        {"empty power", [](TableParms& x) { x.PwrTable.fill(0); }, false},
        {"negative entries only", [](TableParms& x) { x.PwrTable.fill(0), x.PwrTable[5] = -1; }, false},
    };
    for (const Case& c : cases) {
        TableParms x = full;
        c.change(x);
        EXPECT_EQ(CalTablesComplete(x), c.complete) << c.what;
    }
}

}  // namespace
