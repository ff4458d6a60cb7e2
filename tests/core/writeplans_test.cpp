// Write plans: change lists on records that differ in one field at a time, and the completion of
// the record to program.
#include "core/writeplans.h"

#include <gtest/gtest.h>

#include <functional>

#include "deck/deck_fixture.h"

using namespace tgx;

namespace {

// Returns a record that differs from a default one only in type and firmware. Both builders under
// test choose registers by firmware, so tests pass a lower version such as 203 or 209 to reach the
// other branch.
RadioParms modem(int32_t type = 2, double firmware = 221) {
    RadioParms r;
    r.VersionInfo.modemTypeCode = type;
    r.VersionInfo.firmwareVersion = firmware;
    return r;
}

// One edit applied to a fresh modem() record. The expected pairs are register and value, without
// the closing {255, 0}, which the loop appends. That way the size of expected is also the count
// the builder must return.
struct Change {
    const char* what;
    std::function<void(RadioParms&)> edit;
    ParmList expected;
};

}  // namespace

TEST(WritePlans, EqualRecordsChangeNothing) {
    const RadioParms r = modem();
    // The stale {1, 1} shows that the builder replaces what the caller's list held instead of
    // adding to it.
    ParmList list{{1, 1}};
    EXPECT_EQ(BuildDev0ChangeList(list, r, r), 0);
    // Even an empty change list carries the {255, 0} end marker, and the returned count leaves the
    // marker out: 0 changes, one entry.
    EXPECT_EQ(list, (ParmList{{255, 0}}));
    EXPECT_EQ(BuildDev1ChangeList(list, r, r), 0);
    EXPECT_EQ(list, (ParmList{{255, 0}}));
    EXPECT_EQ(BuildDev2ChangeList(list, r, r), 0);
}

TEST(WritePlans, Dev0OneFieldAtATime) {
    // A register is listed because a field differs, not because its value is non-zero, hence pairs
    // such as {15, 0}. One field may touch several registers: changing the type from 2 to 4 lists
    // 15, 209 and 217. An origin address is split into bytes, so 300 = 1 * 256 + 44 gives 1 in
    // register 159 and 44 in register 160.
    const Change changes[] = {
        {"origin, extended",
         [](RadioParms& r) { r.Device0Parms.originAddress = 300; },
         {{159, 1}, {160, 44}}},
        {"origin, narrow",
         [](RadioParms& r) {
             r.Device0Parms.originAddress = 300;
             // At firmware 209 the high byte in register 159 is not written, so only 300 - 256 =
             // 44 goes out. At the default 221 the same address needs both pairs.
             r.VersionInfo.firmwareVersion = 209;
         },
         {{160, 44}}},
        {"modem type",
         [](RadioParms& r) { r.VersionInfo.modemTypeCode = 4; },
         {{15, 128}, {209, 0}, {217, 0}}},
        {"extended turn-on", [](RadioParms& r) { r.Device0Parms.extendedTxTurnOn = 20; }, {{10, 20}}},
        {"bandwidth", [](RadioParms& r) { r.RadioInfo.channelBandwidth = 1; }, {{15, 0}}},
        {"csma on old firmware",
         [](RadioParms& r) {
             // With all three flags set the register value is 0, yet the pair must still be
             // listed, because the flags differ from the old record.
             r.VersionInfo.firmwareVersion = 203;
             r.Device0Parms.csmaMode = r.Device0Parms.csmaModeForAcks = r.Device0Parms.csmaDiscardMode = true;
         },
         {{130, 0}}},
        {"tx only", [](RadioParms& r) { r.Device0Parms.txOnly = true; }, {{217, 2}}},
        {"tx only on a G",
         [](RadioParms& r) {
             // The record compared against stays type 2, so the type differs here as well as
             // txOnly. Register 15 is listed, and 217, which carries txOnly for type 2 in the case
             // above, is not.
             r.VersionInfo.modemTypeCode = 1;
             r.Device0Parms.txOnly = true;
         },
         {{15, 0}}},
        {"fan", [](RadioParms& r) { r.Device0Parms.txControlledFanValue = 9; }, {{220, 9}}},
        {"fan, old firmware",
         [](RadioParms& r) {
             // Register 220 is not offered at firmware 203, so the differing fan value yields just
             // the end marker.
             r.VersionInfo.firmwareVersion = 203;
             r.Device0Parms.txControlledFanValue = 9;
         },
         {}},
        {"channel scan", [](RadioParms& r) { r.Device0Parms.channelScanTimeValue = 4; }, {{223, 4}}},
        {"pre-CSMA delay has no register",
         [](RadioParms& r) { r.Device0Parms.disablePreCsmaDelay = true; },
         {}},
        {"selection flag", [](RadioParms& r) { r.Device0Parms.bwSelect6p25k = true; }, {{13, 4}}},
    };
    for (const Change& c : changes) {
        const RadioParms old = modem();
        RadioParms n = old;
        c.edit(n);
        // The old record keeps its firmware, so only the field edited differs where it matters.
        RadioParms base = old;
        base.VersionInfo.firmwareVersion = n.VersionInfo.firmwareVersion;
        if (n.VersionInfo.modemTypeCode == 1) base.VersionInfo.modemTypeCode = 2;
        ParmList list;
        ParmList expected = c.expected;
        expected.push_back({255, 0});
        // The count is compared with the list before the marker was added, so a builder that
        // counted the marker would fail in every case, the empty ones included.
        EXPECT_EQ(BuildDev0ChangeList(list, n, base), static_cast<int16_t>(c.expected.size())) << c.what;
        EXPECT_EQ(list, expected) << c.what;
    }
}

// Each edit runs through both builders, so a case also proves that a change to one port device
// does not leak into the other device's list.
TEST(WritePlans, PortDevicesOneFieldAtATime) {
    struct PortChange {
        const char* what;
        std::function<void(RadioParms&)> edit;
        ParmList dev1, dev2;
    };
    // Stop bits of 4 differ from the old record but add no bits to the packed value, so register
    // 120 is listed with 0. The doxMode flag reaches two registers, 175 and 250, and both pairs
    // are expected in that order.
    const PortChange changes[] = {
        {"escape", [](RadioParms& r) { r.Device1Parms.escapeCharacter = 43; }, {{1, 43}}, {}},
        {"stop bits beyond the mask",
         [](RadioParms& r) { r.Device1Parms.port.stopBits = 4; },
         {{120, 0}},
         {}},
        {"dox", [](RadioParms& r) { r.Device1Parms.doxMode = true; }, {{175, 1}, {250, 32}}, {}},
        {"dcd, device 2", [](RadioParms& r) { r.Device2Parms.port.dcdSwitched = true; }, {}, {{175, 130}}},
        {"nvx", [](RadioParms& r) { r.Device2Parms.nvxMode = true; }, {}, {{250, 1}}},
        {"deferred", [](RadioParms& r) { r.Device1Parms.port.deferredDataDelivery = 1; }, {{177, 1}}, {}},
    };
    for (const PortChange& c : changes) {
        const RadioParms old = modem();
        RadioParms n = old;
        c.edit(n);
        // One list serves both calls, so anything the device 1 builder leaves behind would show up
        // in the device 2 comparison.
        ParmList list;
        ParmList dev1 = c.dev1, dev2 = c.dev2;
        dev1.push_back({255, 0});
        dev2.push_back({255, 0});
        EXPECT_EQ(BuildDev1ChangeList(list, n, old), static_cast<int16_t>(c.dev1.size())) << c.what;
        EXPECT_EQ(list, dev1) << c.what;
        EXPECT_EQ(BuildDev2ChangeList(list, n, old), static_cast<int16_t>(c.dev2.size())) << c.what;
        EXPECT_EQ(list, dev2) << c.what;
    }
    // Both records are at firmware 203 here. The deferred delivery change that gives {177, 1} at
    // 221 must then give no pair at all.
    RadioParms older = modem(2, 203);
    RadioParms n = older;
    n.Device1Parms.port.deferredDataDelivery = 1;
    ParmList list;
    EXPECT_EQ(BuildDev1ChangeList(list, n, older), 0);
}

TEST(WritePlans, TestModeList) {
    RadioParms r = modem();
    r.Device0Parms.sendScrambledFlags = true;
    r.Device0Parms.txTimeout = 30;
    // Starts with an entry so that the keep call can be seen to empty the list even though it has
    // nothing to put in.
    ParmList list{{7, 7}};
    const bool keep = true, change = false;
    // Keeping the settings returns -1, empties the list and leaves the record alone, as the
    // unchanged timeout of 30 shows.
    EXPECT_EQ(BuildTestModeDevList(list, r, keep), -1);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(r.Device0Parms.txTimeout, 30);
    // The result matches the index of the last pair, not the number of pairs: 1 for two entries,
    // and -1 above for none. This differs from the change list builders, which return a count.
    EXPECT_EQ(BuildTestModeDevList(list, r, change), 1);
    // No {255, 0} marker closes this list, so it must be walked by its size or by the returned
    // index.
    EXPECT_EQ(list, (ParmList{{19, 0}, {31, 0}}));
    // The call also edits the record it was given, so the record agrees with the zeros just
    // listed.
    EXPECT_FALSE(r.Device0Parms.sendScrambledFlags);
    EXPECT_EQ(r.Device0Parms.txTimeout, 0);
    // The lambda is called on the spot to build a record whose only edit is bandwidth code 2, the
    // quarter channel.
    EXPECT_TRUE(IsQuarterBandwidth([] {
        RadioParms q;
        q.RadioInfo.channelBandwidth = 2;
        return q;
    }()));
}

// Preparation looks up frequencies in the program-wide specialFreqs table, so each test needs the
// fixture's reset to start with it empty.
class PrepareForProgramming : public test::FreshDeckTables {};

// The adjust fields are inputs and the set fields are outputs, scaled by factors that depend on
// type, bandwidth, compatibility and speed, then rounded half to even and limited to 0..255.
TEST_F(PrepareForProgramming, ScalesAdjustsByModeAndSpeed) {
    struct Case {
        int32_t type, bandwidth;
        bool compat;
        int16_t net, dev, gain;
        int16_t devSet, gainSet, netAfter;
        int32_t typeAfter;
    };
    // In the first row 100 * 2/3 gives 67 and 100 * 1.5 gives 150, and type 1 becomes 2. With
    // compatibility at speed 7 the factors are 3/4 and 2: 6 gives 4.5 and so 4, while 200 gives
    // 400 and so 255. For type 1 at speed 3, 30 * 4/3 is 40 and 70 * 5/7 is 50. The last row has
    // no factor, only the limits: -5 becomes 0 and 300 becomes 255.
    const Case cases[] = {
        {1, 2, true, 3, 100, 100, 67, 150, 3, 2},    // quarter: 2/3 and 1.5
        {2, 2, false, 7, 100, 100, 100, 100, 1, 2},  // quarter, other speed: settings as adjusted
        {4, 2, false, 3, 30, 30, 20, 45, 3, 4},
        {2, 0, true, 7, 6, 200, 4, 255, 7, 2},  // 4.5 to even, 400 clamped
        {2, 0, true, 7, 10, 1, 8, 2, 7, 2},     // 7.5 to even
        {2, 0, false, 7, 10, 1, 10, 1, 7, 2},
        {1, 0, false, 3, 30, 70, 40, 50, 3, 1},  // 4/3 and 5/7
        {1, 0, false, 4, -5, 300, 0, 255, 4, 1},
    };
    for (const Case& c : cases) {
        RadioParms r = modem(c.type, 100);
        r.RadioInfo.channelBandwidth = c.bandwidth;
        r.Device0Parms.talvoraGCompatibility = c.compat;
        r.Device0Parms.netBaudRate = c.net;
        r.RadioInfo.channels[0].deviationAdjust = c.dev;
        r.RadioInfo.channels[0].rxGainAdjust = c.gain;
        PrepareParmsForProgramming(r);
        SCOPED_TRACE(testing::Message() << c.type << " " << c.bandwidth << " " << c.net << " " << c.dev);
        EXPECT_EQ(r.RadioInfo.channels[0].deviationSet, c.devSet);
        EXPECT_EQ(r.RadioInfo.channels[0].rxGainSet, c.gainSet);
        EXPECT_EQ(r.Device0Parms.netBaudRate, c.netAfter);
        EXPECT_EQ(r.VersionInfo.modemTypeCode, c.typeAfter);
        // Quarter bandwidth switches compatibility off. The first row is the one that proves it,
        // since it starts with the flag set.
        if (c.bandwidth == 2) {
            EXPECT_FALSE(r.Device0Parms.talvoraGCompatibility);
        }
    }
}

TEST_F(PrepareForProgramming, DerivedDeviceValuesAndWarp) {
    RadioParms r = modem(2, 221);
    r.RadioInfo.channelBandwidth = 2;
    r.Device0Parms.netBaudRate = 7;
    r.Device1Parms.port.dteBaudRate = 9;
    r.VersionInfo.boardRev = 2;
    // The entry sits at index 1, so the lookup has to search the table, and its bandwidth is the
    // record's own 2.
    specialFreqs[1].deckType = 0;
    specialFreqs[1].range = 0;
    specialFreqs[1].bandwidth = 2;
    specialFreqs[1].frequency = 451000000;
    specialFreqs[1].freqWarp = 20;
    r.RadioInfo.channels[0].txFrequency = 451000000;
    r.RadioInfo.channels[0].frequencyWarp = 120;
    // Channel 5 matches through its receive frequency and channel 0 through its transmit
    // frequency, so a match on either one applies the warp.
    r.RadioInfo.channels[5].rxFrequency = 451000000;
    r.RadioInfo.channels[5].frequencyWarp = -3;
    PrepareParmsForProgramming(r);
    EXPECT_EQ(r.Device0Parms.netBaudRate, 1);
    EXPECT_EQ(r.Device0Parms.txTurnOn, 45);
    EXPECT_EQ(r.Device0Parms.txTurnOff, 12);
    EXPECT_EQ(r.Device0Parms.fastPeakDetectTime, 6);
    EXPECT_TRUE(r.Device0Parms.sendScrambledFlags);
    EXPECT_EQ(r.RadioInfo.specialChanFreqWarp, 20);
    // The table's warp is added to the channel's own and limited to a signed byte: 120 + 20 = 140
    // becomes 127, while -3 + 20 gives 17 for channel 5. Channel 6 has no matching frequency and
    // stays at 0.
    EXPECT_EQ(r.RadioInfo.channels[0].frequencyWarp, 127);
    EXPECT_EQ(r.RadioInfo.channels[5].frequencyWarp, 17);
    EXPECT_EQ(r.RadioInfo.channels[6].frequencyWarp, 0);

    RadioParms q620 = modem(2, 204);  // one channel only
    q620.RadioInfo.radioType = 1;
    q620.RadioInfo.channels[1].deviationAdjust = 50;
    PrepareParmsForProgramming(q620);
    EXPECT_FALSE(q620.Device0Parms.sendScrambledFlags);
    EXPECT_EQ(q620.Device0Parms.fastPeakDetectTime, 4);
    // Below the sixteen-channel firmware only channel 0 is prepared, so the adjust of 50 on
    // channel 1 never reaches its setting.
    EXPECT_EQ(q620.RadioInfo.channels[1].deviationSet, 0);
}

TEST_F(PrepareForProgramming, WideBandDecksUseTheAlternateSettings) {
    RadioParms r = modem(2, 100);
    r.RadioInfo.radioType = 3;
    r.RadioInfo.q657AltDevSet = 90;
    r.RadioInfo.q657AltGainSet = 80;
    r.RadioInfo.channels[0].deviationAdjust = 10;
    PrepareParmsForProgramming(r);
    EXPECT_EQ(r.RadioInfo.channels[0].deviationSet, 90);
    EXPECT_EQ(r.RadioInfo.channels[0].rxGainSet, 80);
    // The second run on the same record shows that bandwidth 1 uses the channel's adjust again,
    // and that the setting is computed afresh, not from the 90 left by the first run.
    r.RadioInfo.channelBandwidth = 1;
    PrepareParmsForProgramming(r);
    EXPECT_EQ(r.RadioInfo.channels[0].deviationSet, 10);
}
