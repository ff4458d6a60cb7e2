// The default DAC values editor without widgets: which word each field edits, the round trip
// through the fields, the reload when another window committed values, the defaults from the test
// record, and the fields a wide-band tuning run leaves editable.
#include "editors/dacvals_logic.h"

#include <gtest/gtest.h>

using namespace tgx;

namespace {

int WordIndex(int field) {
    DacDefaults d;
    const auto* base = reinterpret_cast<const int16_t*>(&d);
    return static_cast<int>(&DacWord(d, field) - base);
}

// Every word a value of its own: word w holds 100 + w, the two signed ones negative.
DacDefaults Distinct() {
    DacDefaults d;
    for (int f = 0; f < kDacFieldCount; ++f) DacWord(d, f) = static_cast<int16_t>(100 + WordIndex(f));
    d.rssiCalAdj = -7;
    d.freqWarpAdj = -99;
    return d;
}

TEST(DacValues, EachFieldEditsItsWordOfTheRecord) {
    // Grid rows Power, Modulation, Front-End, Rx FC 8, Rx FC 5, Tx FC 8, Tx FC 5: their first words.
    const std::array<int, kDacRowCount> rowWord{8, 5, 2, 11, 14, 17, 20};
    for (int row = 0; row < kDacRowCount; ++row)
        for (int p = 0; p < kTunePointCount; ++p)
            EXPECT_EQ(WordIndex(DacGridField(static_cast<DacRow>(row), p)),
                      rowWord[static_cast<std::size_t>(row)] + p)
                << row << "/" << p;
    EXPECT_EQ(WordIndex(kDacGainAdj), 23);
    EXPECT_EQ(WordIndex(kDacDevAdj), 24);
    EXPECT_EQ(WordIndex(kDacRssiCalAdj), 0);
    EXPECT_EQ(WordIndex(kDacPwrCalAdj), 1);
    EXPECT_EQ(WordIndex(kDacFreqWarpAdj), 25);
}

TEST(DacValues, RecordThroughTheFieldsAndBack) {
    DacValsEditor e;
    const DacDefaults record = Distinct();
    e.Load(record, false, false);
    EXPECT_EQ(e.fields[kDacRssiCalAdj].text, "-7");
    EXPECT_EQ(e.fields[DacGridField(DacRow::Power, 2)].text, "110");
    EXPECT_EQ(e.Ok(), record);

    e.fields[DacGridField(DacRow::TxFc5, 1)].setTextByCode("300");  // held to the field's 255
    e.fields[kDacFreqWarpAdj].setTextByCode("-5");
    const DacDefaults edited = e.Ok();
    EXPECT_EQ(edited.fcAdjust.TxMod5[1], 255);
    EXPECT_EQ(edited.freqWarpAdj, -5);
}

TEST(DacValues, ActivationReloadsOnlyWhatAnotherWindowChanged) {
    DacValsEditor e;
    DacDefaults global = Distinct();
    e.Load(global, true, false);
    e.fields[kDacGainAdj].text = "9";  // typed, not saved

    EXPECT_FALSE(e.Activate(global));  // nothing new: the typing stays
    EXPECT_EQ(e.fields[kDacGainAdj].text, "9");

    global.powerDac[0] = 42;  // the production test window's F2 wrote other values
    EXPECT_TRUE(e.Activate(global));
    EXPECT_EQ(e.fields[kDacGainAdj].text, QString::number(global.rxGainAdj));
    EXPECT_EQ(e.fields[DacGridField(DacRow::Power, 0)].text, "42");
    EXPECT_EQ(e.Ok(), global);
}

TEST(DacValues, DefaultTakesTheTestRecordAndWideBandStartsPowerAt75) {
    TransceiverParms test;
    test.frontEndDacAdj = {1, 2, 3};
    test.modDacAdj = {4, 5, 6};
    test.powerDacAdj = {7, 8, 9};
    test.fcAdjust.RxMod8 = {10, 11, 12};
    test.fcAdjust.TxMod5 = {20, 21, 22};
    test.rxGain = 30;
    test.txDev = 31;
    test.rssiCal = -32;
    test.powerCal = 33;
    test.freqWarp = -34;

    for (bool wideBand : {false, true}) {
        DacValsEditor e;
        e.Load(Distinct(), true, wideBand);
        e.fields[kDacDevAdj].text = "200";  // lost to Default
        e.Default(test, wideBand);
        const DacDefaults d = e.Ok();
        EXPECT_EQ(d.powerDac, (wideBand ? Triple{75, 75, 75} : Triple{7, 8, 9}));
        EXPECT_EQ(d.frontEndDac, (Triple{1, 2, 3}));
        EXPECT_EQ(d.modulationDac, (Triple{4, 5, 6}));
        EXPECT_EQ(d.fcAdjust, test.fcAdjust);
        EXPECT_EQ(d.rxGainAdj, 30);
        EXPECT_EQ(d.txDeviationAdj, 31);
        EXPECT_EQ(d.rssiCalAdj, -32);
        EXPECT_EQ(d.powerCalAdj, 33);
        EXPECT_EQ(d.freqWarpAdj, -34);
    }
}

TEST(DacValues, WideBandLeavesOnlyThePowerRowAndTheSingleFieldsEditable) {
    DacValsEditor e;
    e.Load({}, false, true);
    for (int i = 0; i < kDacFieldCount; ++i) {
        const bool editable = i >= kDacGainAdj || i / kTunePointCount == static_cast<int>(DacRow::Power);
        EXPECT_EQ(e.fields[static_cast<std::size_t>(i)].enabled, editable) << i;
    }
    EXPECT_FALSE(e.buttonDefaultVisible);
    e.Load({}, true, false);
    for (const edit::NumField& f : e.fields) EXPECT_TRUE(f.enabled);
    EXPECT_TRUE(e.buttonDefaultVisible);
}

}  // namespace
