// The online diagnostics rows and their ring: the cells of a record, the scroll and slotted displays,
// the ID filter and the rebuild.
#include <gtest/gtest.h>

#include "diagnostics/diagformat.h"
#include "diagnostics/online_logic.h"
#include "offline_fixture.h"

namespace tgx::test {

namespace {

// Supply and forward power are in tenths, so 138 shows as "13.8" and 45 as "4.5"; 12 good of 15
// gives 80 %. The alarm bits keep the record's default, and a test overwrites just the fields it
// is about.
OnlineDiagRecord Record(int unit, int16_t temperature = 25) {
    OnlineDiagRecord r;
    r.unitId = unit;
    r.temperature = temperature;
    r.supply = 138;
    r.remoteRssi = -85;
    r.localRssi = -90;
    r.fwdPower = 45;
    r.goodCount = 12;
    r.totalCount = 15;
    r.timeStamp = ToDiagDateTime({2024, 3, 7, 14, 5, 9});
    return r;
}

}  // namespace

TEST(OnlineRowCells, TildeMarksOnlyRssiWithoutValue) {
    // A temperature of -1 sits beside a missing local RSSI, so the row must tell the two apart by
    // column.
    OnlineDiagRecord r = Record(5, -1);
    r.localRssi = kNoRssi;
    const OnlineCells c = OnlineRowCells(r, false, 0);
    EXPECT_EQ(c[0], "5");
    EXPECT_EQ(c[1], "-1");  // -1 degrees is a temperature
    EXPECT_EQ(c[3], "13.8");
    EXPECT_EQ(c[5], "~");
    EXPECT_EQ(c[10], "-85");
    EXPECT_EQ(c[7], "4.5");
    EXPECT_EQ(c[12], "80 %");
    EXPECT_EQ(c[13], FormatDiagTimeStamp(r.timeStamp));
    EXPECT_EQ(c[14], "");
    r.remoteRssi = kNoRssi;
    r.localRssi = -90;
    EXPECT_EQ(OnlineRowCells(r, false, 0)[10], "~");
    EXPECT_EQ(OnlineRowCells(r, false, 0)[5], "-90");
}

TEST(OnlineRowCells, SignsQualityMarksAndReversePower) {
    struct Case {
        int16_t temperature, good, total;
        uint16_t bits;
        const char *temp, *quality, *tempMark, *battMark, *rev, *remoteMark;
    };
    // Marks are "<" for a low alarm, ">" for a high one and "-" for none. Quality is good out of
    // total, 3 of 4 giving 75 %, and 0 of 0 reads as 100 %. Reverse power reads "Bad" for its own
    // bit and also for kAlarmReserved alone.
    for (const Case& k :
         {Case{25, 12, 15, 0, "+25", "80 %", "-", "-", "Good", "-"},
          Case{0, 3, 4, kAlarmLowTemperature | kAlarmHighBattery, "0", "75 %", "<", ">", "Good", "-"},
          Case{-7, 0, 0, kAlarmReversePower | kAlarmHighRemoteRssi, "-7", "100 %", "-", "-", "Bad", ">"},
          Case{170, 1, 1, kAlarmReserved, "+170", "100 %", "-", "-", "Bad", "-"}}) {
        OnlineDiagRecord r = Record(9, k.temperature);
        r.goodCount = k.good;
        r.totalCount = k.total;
        r.alarmBits = k.bits;
        // The number 41 reaches cell 14 because the flag is true; with false that cell stays
        // empty.
        const OnlineCells c = OnlineRowCells(r, true, 41);
        EXPECT_EQ(c[1], k.temp);
        EXPECT_EQ(c[12], k.quality);
        EXPECT_EQ(c[2], k.tempMark);
        EXPECT_EQ(c[4], k.battMark);
        EXPECT_EQ(c[9], k.rev);
        EXPECT_EQ(c[11], k.remoteMark);
        EXPECT_EQ(c[14], "41");
    }
}

TEST(OnlineStoreTest, ScrollKeepsTheNewestRowsAndTheRingTheNewestRecords) {
    OnlineStore s;
    for (int i = 0; i < 17; ++i) s.store(Record(i + 1));
    EXPECT_EQ(s.rowsInUse(), 17);
    EXPECT_EQ(s.gridRows(), 17);
    s.store(Record(18));
    EXPECT_EQ(s.gridRows(), 18);
    // Record number i carries unit i % 1000 + 1. After 4100 records the last, number 4099, is unit
    // 100, and the oldest kept is number 4, unit 5: 4096 remain.
    for (int i = 18; i < 4100; ++i) s.store(Record(i % 1000 + 1));
    EXPECT_EQ(s.rowsInUse(), kOnlineMaxRows);
    EXPECT_EQ(s.recordCount(), kOnlineRingSize);
    EXPECT_EQ(s.rows().back()[0], std::to_string(4099 % 1000 + 1));
    EXPECT_EQ(s.rows().front()[0], std::to_string(4 + 1));  // records 0..3 left at the top
    EXPECT_EQ(s.record(0).unitId, 5);
}

TEST(OnlineStoreTest, SlottedKeepsOneRowPerUnitAndRebuildsFromTheRing) {
    OnlineStore s;
    s.slotted = true;
    s.store(Record(5, 10));
    s.store(Record(9));
    s.store(Record(5, 30));
    ASSERT_EQ(s.rowsInUse(), 2);
    EXPECT_EQ(s.rows()[0][0], "5");
    EXPECT_EQ(s.rows()[0][1], "+30");
    EXPECT_EQ(s.rows()[1][0], "9");
    // The changed flag is followed by redisplay(), which builds the rows anew from the ring. The
    // ring still holds the 10-degree record whose row was overwritten, so three rows come back.
    s.slotted = false;
    s.redisplay();
    EXPECT_EQ(s.rowsInUse(), 3);
    EXPECT_EQ(s.rows()[0][1], "+10");
    s.clear();
    EXPECT_EQ(s.rowsInUse(), 0);
    EXPECT_EQ(s.recordCount(), 0);
}

TEST(OnlineStoreTest, FilterByComboAndListShowsRejectedRecordsLater) {
    SetDiagIdList({5, 7});
    OnlineStore s;
    s.filter = OnlineFilter::SelectedId;
    s.comboText = "";  // an empty list: every record shows
    EXPECT_TRUE(s.store(Record(3)));
    s.comboText = "7";
    // A false return means the record gets no row for now; it still goes into the ring.
    EXPECT_FALSE(s.store(Record(5)));
    EXPECT_TRUE(s.store(Record(7)));
    s.filter = OnlineFilter::IdList;
    s.comboText = "9";  // the combo's unit shows though not listed
    EXPECT_TRUE(s.store(Record(9)));
    EXPECT_TRUE(s.store(Record(5)));
    EXPECT_FALSE(s.store(Record(11)));
    s.filter = OnlineFilter::Off;
    s.redisplay();
    // Six records were stored, two of them rejected at the time, and without a filter each has its
    // row.
    EXPECT_EQ(s.rowsInUse(), 6);
    // The ID list is a global, so it is emptied for the tests that follow.
    diagIdList = DiagIdList{};
}

}  // namespace tgx::test
