// The built-in parameter record of each deck model and range.
#include "core/defaults.h"

#include <gtest/gtest.h>

#include "deck/deck_fixture.h"
#include "deck/radiotables.h"

using namespace tgx;

namespace {

// The base SetUp runs first and the radio tables are initialised after it, before each test. A
// test can therefore edit workingRadioSpecs ahead of its build without leaning on what an earlier
// test left there.
class DefaultRecord : public test::FreshDeckTables {
  protected:
    void SetUp() override {
        test::FreshDeckTables::SetUp();
        InitRadioTables();
    }

    // Deck type and range are inputs that BuildDefaultParameters reads from the record itself, so
    // they must be set before the call. Passing true asks for the whole record; false, used
    // further down, leaves the version and radio parts as they are.
    static RadioParms defaultsFor(int32_t deckType, int32_t range) {
        RadioParms parms;
        parms.RadioInfo.radioType = deckType;
        parms.RadioInfo.radioRange = range;
        BuildDefaultParameters(parms, true);
        return parms;
    }
};

TEST_F(DefaultRecord, EveryDeckModelAndRangeTakesItsPlan) {
    for (int t = 0; t < kDeckTypeCount; ++t)
        for (int r = 0; r < kRangeCount; ++r) {
            // Not each deck type has each range; pairs the plan does not offer are skipped here,
            // and types or ranges beyond the tables have their own test below.
            if (!rangeAvailable[t][r]) continue;
            SCOPED_TRACE(RangeName(static_cast<int16_t>(t), static_cast<int16_t>(r)));
            const RadioParms parms = defaultsFor(t, r);
            const RadioInfo& radio = parms.RadioInfo;
            // Tune points run from low to high within a range: point 0 supplies the lowest
            // frequency and point 2 the highest, both from the receive side.
            const auto point = [&](int p) { return workingRadioSpecs.RadioSpecs[RadioSpecIndex(t, r, p)]; };
            EXPECT_EQ(radio.radioType, t);
            EXPECT_EQ(radio.radioRange, r);
            EXPECT_EQ(radio.lowestFrequency, point(0).rxFrequency);
            EXPECT_EQ(radio.highestFrequency, point(2).rxFrequency);
            for (int p = 0; p < kTunePointCount; ++p) {
                EXPECT_EQ(radio.fcAdjust.RxMod8[p], point(p).rxFc8);
                EXPECT_EQ(radio.fcAdjust.RxMod5[p], point(p).rxFc5);
                EXPECT_EQ(radio.fcAdjust.TxMod8[p], point(p).txFc8);
                EXPECT_EQ(radio.fcAdjust.TxMod5[p], point(p).txFc5);
            }
            // Channel 0 lies 25000 above tune point 0 and channel 15 another 15000000 higher. With
            // a range that starts at 450000000 that makes 450025000 and 465025000. Receive and
            // transmit each start from their own frequency of point 0.
            EXPECT_EQ(radio.channels[0].rxFrequency, point(0).rxFrequency + 25000);
            EXPECT_EQ(radio.channels[15].txFrequency, point(0).txFrequency + 25000 + 15000000);
            // Deck types 3 and 4 offer the 12.5k selection and have it switched on. The lower
            // types get no selection flag at all, although channelBandwidth is 1 for both groups.
            const bool wideBand = t >= 3;
            EXPECT_EQ(radio.q6x7Bw12p5kAvailable, wideBand);
            EXPECT_EQ(parms.Device0Parms.bwSelect12p5k, wideBand);
            EXPECT_FALSE(parms.Device0Parms.bwSelect25k || parms.Device0Parms.bwSelect6p25k);
            EXPECT_EQ(radio.channelBandwidth, 1);
        }
}

TEST_F(DefaultRecord, ChannelsTakeTheLowDacValuesAndTheWorkingCalibration) {
    // The working specs must be changed before the build, which takes the calibration from them at
    // that moment. Three different front-end values also show that their order is kept.
    workingRadioSpecs.freqWarp = -7;
    workingRadioSpecs.rssiThreshold = 25;
    workingRadioSpecs.frontEndDacAdj = {11, 12, 13};
    const RadioParms parms = defaultsFor(0, 5);
    const RadioInfo& radio = parms.RadioInfo;
    EXPECT_EQ(radio.frontEndAdj, (Triple{11, 12, 13}));
    EXPECT_EQ(radio.modAdj, (Triple{92, 71, 62}));
    EXPECT_EQ(radio.powerCal, 200);
    EXPECT_EQ(radio.rssiThreshold, 25);
    // Each channel takes the first, low value of the triples: 11 of {11, 12, 13} and 92 of {92,
    // 71, 62}. Its powerSet is 160 and does not follow the powerCal of 200.
    for (const ChannelParms& c : radio.channels) {
        EXPECT_EQ(c.frontEndSet, 11);
        EXPECT_EQ(c.modulationSet, 92);
        EXPECT_EQ(c.powerSet, 160);
        EXPECT_EQ(c.frequencyWarp, -7);
        EXPECT_EQ(c.rxGainSet, 128);
        EXPECT_EQ(c.rxGainAdjust, 128);
        EXPECT_EQ(c.deviationSet, 96);
        EXPECT_EQ(c.deviationAdjust, 96);
        EXPECT_EQ(c.userPowerSet, 255);
    }
}

TEST_F(DefaultRecord, IdentityDevicesAndTablesOfANewModem) {
    RadioParms parms;
    parms.RadioInfo.radioType = 0;
    parms.RadioInfo.radioRange = 5;
    // The list, CWID and table parts are filled with leftovers first. A full build has to wipe
    // them, which the comparisons with newly constructed structs confirm without naming each
    // field.
    parms.ListInfo.packetsSent = 99;
    parms.ListInfo.subBandMaskFound = true;
    parms.CwidInfo.string = "CALL";
    parms.TableParms.tablesValid = true;
    parms.TableParms.RssiTable[5] = 9;
    BuildDefaultParameters(parms, true);
    EXPECT_EQ(parms.ListInfo, ListInfo{});
    EXPECT_EQ(parms.CwidInfo, CwidInfo{});
    const VersionInfo& v = parms.VersionInfo;
    EXPECT_EQ(v.modemType, "Talvora-GX");
    EXPECT_EQ(v.modemTypeCode, 2);
    EXPECT_EQ(v.firmwareVersion, 212.0);
    EXPECT_EQ(v.comment, "Comment.");
    EXPECT_EQ(v.shortId, 1);
    const Device0Parms& d0 = parms.Device0Parms;
    EXPECT_EQ(d0.maxTxRetries, 15);
    EXPECT_EQ(d0.csmaTimerRange, 31);
    EXPECT_EQ(d0.numberOfBuffers, 175);
    EXPECT_EQ(d0.channelSelectVoltageValue, 25);
    EXPECT_TRUE(d0.scrambler);
    EXPECT_TRUE(d0.txDiagnostics);
    EXPECT_FALSE(d0.txOnly);
    const PortParms& p1 = parms.Device1Parms.port;
    const PortParms& p2 = parms.Device2Parms.port;
    // The two ports do not share one set of defaults: the forward timer is 15 on the first and 5
    // on the second, and dmpMode is on for the second alone. Code that fills both in one loop has
    // to keep these differences.
    EXPECT_EQ(p1.dataForwardTimer, 15);
    EXPECT_EQ(p2.dataForwardTimer, 5);
    EXPECT_EQ(p1.destinationStationAddress, 255);
    EXPECT_EQ(p2.destinationDeviceNumber, 2);
    EXPECT_FALSE(p1.dmpMode);
    EXPECT_TRUE(p2.dmpMode);
    EXPECT_TRUE(p2.identifyPacketSource);
    EXPECT_EQ(p1.inputXonCharacter, 17);
    EXPECT_EQ(p2.outputXoffCharacter, 19);
    EXPECT_TRUE(parms.Device1Parms.doxMode);
    EXPECT_TRUE(parms.Device2Parms.longHeaderMode);
    EXPECT_FALSE(parms.Device2Parms.nvxMode);
    EXPECT_EQ(parms.TableParms, TableParms{});
}

TEST_F(DefaultRecord, PartialDefaultsKeepIdentityRadioAndOriginAddress) {
    // Starting from a complete default record, the test changes fields of both kinds: some that a
    // partial build must keep and some that it must put back, such as maxTxRetries from 3 to 15
    // and dteBaudRate from 9 to 14.
    RadioParms parms = defaultsFor(3, 5);
    parms.VersionInfo.comment = "unit 7";
    parms.RadioInfo.channels[4].rxFrequency = 441000000;
    parms.RadioInfo.channelBandwidth = 2;
    parms.Device0Parms.originAddress = 42;
    parms.Device0Parms.maxTxRetries = 3;
    parms.Device1Parms.port.dteBaudRate = 9;
    BuildDefaultParameters(parms, false);
    EXPECT_EQ(parms.VersionInfo.comment, "unit 7");
    EXPECT_EQ(parms.RadioInfo.channels[4].rxFrequency, 441000000);
    // The origin address is the exception within the device 0 part: its neighbours return to their
    // defaults while 42 stays.
    EXPECT_EQ(parms.Device0Parms.originAddress, 42);
    EXPECT_EQ(parms.Device0Parms.maxTxRetries, 15);
    EXPECT_EQ(parms.Device1Parms.port.dteBaudRate, 14);
    EXPECT_TRUE(parms.Device0Parms.bwSelect6p25k);  // follows the kept bandwidth
    EXPECT_FALSE(parms.Device0Parms.bwSelect12p5k);
}

TEST_F(DefaultRecord, ADeckOutsideThePlanKeepsWhatCannotBeLookedUp) {
    // The three pairs leave the tables by deck type, by range, and by both with negative numbers,
    // so the lookup needs a lower bound check as well as an upper one.
    for (auto [type, range] : {std::pair{7, 0}, std::pair{0, 12}, std::pair{-1, -3}}) {
        RadioParms parms;
        parms.RadioInfo.radioType = type;
        parms.RadioInfo.radioRange = range;
        // Recognisable values that no lookup would yield; finding them unchanged shows that the
        // limits and the Fc values are left alone when there is no spec to read.
        parms.RadioInfo.lowestFrequency = 1;
        parms.RadioInfo.highestFrequency = 2;
        parms.RadioInfo.fcAdjust.TxMod5 = {3, 4, 5};
        BuildDefaultParameters(parms, true);
        EXPECT_EQ(parms.RadioInfo.lowestFrequency, 1);
        EXPECT_EQ(parms.RadioInfo.highestFrequency, 2);
        EXPECT_EQ(parms.RadioInfo.fcAdjust.TxMod5, (Triple{3, 4, 5}));
        EXPECT_EQ(parms.RadioInfo.channels[0].rxFrequency, 450025000);  // Q610 range 5
        // The unknown deck type stays in the record even though the channels were laid out by
        // another deck's plan, and the device defaults are still filled in.
        EXPECT_EQ(parms.RadioInfo.radioType, type);
        EXPECT_EQ(parms.Device0Parms.packetLength, 32);
    }
}

}  // namespace
