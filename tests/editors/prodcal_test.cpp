// The calibration points of the production test record editor without widgets: powers on their
// slider's tenths, the RSSI calibration slider writing both level tables, the temperature grid, the
// value labels and the level copy on commit.
#include <gtest/gtest.h>

#include "deck/deck_fixture.h"
#include "deck/radiotables.h"
#include "editors/prodfreqs_logic.h"

using namespace tgx;

namespace {

// Runs the editor logic without widgets: a test changes r, hands it to Load, drives the editor by
// sliders, lists and typed text, and reads the result from editTestParms or from what SaveChanges
// returns.
class ProdCal : public test::FreshDeckTables {
  protected:
    ProdFreqsEditor e;
    TransceiverParms r;

    // The separators are pinned because the checks compare whole texts such as "2.5 W" and "-127
    // dBm". The record is copied last, once the base fixture and InitRadioTables have run, and
    // changes to r stay out of defaultRadioSpecs.
    void SetUp() override {
        test::FreshDeckTables::SetUp();
        decimalSeparator = ".";
        negativeSign = "-";
        InitRadioTables();
        r = defaultRadioSpecs;
    }
    void TearDown() override {
        negativeSign = "-";
        test::FreshDeckTables::TearDown();
    }
    int value(PfSlider s) { return e.slider(s).value; }
};

TEST_F(ProdCal, PowerPointsLiveOnTheSlidersTenths) {
    struct Case {
        float stored;
        int slider;
        const char* label;
        float writtenBack;
    };
    // A stored power is shown in whole tenths within 0 to 75: 1.23 W becomes position 12 and goes
    // back as 1.2 W, 9 W stops at 7.5 W, and a negative power stops at zero.
    for (const Case c :
         {Case{2.5f, 25, "2.5 W", 2.5f}, Case{1.23f, 12, "1.2 W", 1.2f}, Case{9.0f, 75, "7.5 W", 7.5f},
          Case{-1.0f, 0, "0.0 W", 0.0f}, Case{0.0f, 0, "0.0 W", 0.0f}}) {
        r.powerCalPoints.powerW[1] = c.stored;
        // Point 0 carries the same value because Load shows that point; the write-back is checked
        // on point 1.
        r.powerCalPoints.powerW[0] = c.stored;
        ProdFreqsEditor ed;
        ed.Load(r);  // point 0 shown at once, its label too
        EXPECT_EQ(ed.slider(PfSlider::PwrW).value, c.slider) << c.stored;
        EXPECT_EQ(ed.labelPwrValue, c.label) << c.stored;
        ed.chooseItem(PfList::PwrPoint, 1);
        ed.chooseItem(PfList::PwrPoint, 2);  // point 1 left: written back as shown
        EXPECT_FLOAT_EQ(ed.editTestParms.powerCalPoints.powerW[1], c.writtenBack) << c.stored;
    }
}

TEST_F(ProdCal, MovedPowerReachesTheRecordWhenItsPointIsLeftOrCommitted) {
    r.powerCalPoints.powerW = {2.5f, 1.0f, 0, 0, 0};
    r.powerCalPoints.powerAd = {10, 20, 30, 40, 50};
    e.Load(r);
    e.moveSlider(PfSlider::PwrW, 26);
    EXPECT_EQ(e.labelPwrValue, "2.6 W");
    EXPECT_FLOAT_EQ(e.editTestParms.powerCalPoints.powerW[0], 2.5f);  // not until the point is left
    // The A/D text belongs to the same point as the power, so choosing point 1 must file both 2.6
    // W and 99 under point 0.
    e.typeInto(PfField::PwrCalA2D, "99");
    e.chooseItem(PfList::PwrPoint, 1);
    EXPECT_EQ(e.labelPwrValue, "1.0 W");
    EXPECT_EQ(e.field(PfField::PwrCalA2D).text, "20");
    e.chooseItem(PfList::PwrPoint, 0);
    EXPECT_EQ(e.labelPwrValue, "2.6 W");
    // Point 0 is still on show at the commit, so SaveChanges has to take the slider itself. The
    // exact compare wants position 31 to give the same float as 3.1f.
    e.moveSlider(PfSlider::PwrW, 31);
    const TransceiverParms& saved = e.SaveChanges();
    EXPECT_EQ(saved.powerCalPoints.powerW[0], 3.1f);
    EXPECT_EQ(saved.powerCalPoints.powerAd[0], 99);
}

TEST_F(ProdCal, RssiSliderSetsBothLevelTablesAtOnce) {
    // The two tables differ so that a label tells which one it came from. A label is the level
    // minus 130: level 3 gives -127 dBm, level 30 gives -100 dBm.
    r.rssiCalPoints.rssiLevel = {10, 20, 30, 35, 50, 60};
    r.tempComp.rssiLevel = {1, 2, 3, 4, 5, 6};
    e.Load(r);
    e.selectTab(2);
    e.chooseItem(PfList::RssiTempCompPoint, 2);
    EXPECT_EQ(e.labelRssiTempCompDbmValue, "-127 dBm");  // the grid's own level of point 2
    e.chooseItem(PfList::RssiCalPoint, 3);
    EXPECT_EQ(value(PfSlider::RssiDbmValue), 35);
    e.moveSlider(PfSlider::RssiDbmValue, 40);
    EXPECT_EQ(e.labelRssiCalDbmValue, "-90 dBm");
    EXPECT_EQ(e.editTestParms.rssiCalPoints.rssiLevel[3], 40);
    EXPECT_EQ(e.editTestParms.tempComp.rssiLevel[3], 40);
    // The grid point on show takes its calibration level with any move of the slider.
    EXPECT_EQ(e.labelRssiTempCompDbmValue, "-100 dBm");
    EXPECT_EQ(e.editTestParms.tempComp.rssiLevel[2], 30);

    r.rssiCalPoints.rssiLevel[3] = 120;  // beyond the slider: shown and then stored at its end
    ProdFreqsEditor ed;
    ed.Load(r);
    ed.chooseItem(PfList::RssiCalPoint, 3);
    EXPECT_EQ(ed.slider(PfSlider::RssiDbmValue).value, 90);
    EXPECT_EQ(ed.SaveChanges().rssiCalPoints.rssiLevel[3], 90);
}

TEST_F(ProdCal, CommitCopiesTheCalibrationLevelsIntoTheGrid) {
    r.rssiCalPoints.rssiLevel = {10, 20, 30, 40, 50, 60};
    r.tempComp.rssiLevel = {9, 9, 9, 9, 9, 9};
    e.Load(r);
    const TransceiverParms& saved = e.SaveChanges();
    // Equality alone would also hold if the grid overwrote the calibration levels; the next check
    // against r settles the direction of the copy.
    EXPECT_EQ(saved.tempComp.rssiLevel, saved.rssiCalPoints.rssiLevel);
    EXPECT_EQ(saved.rssiCalPoints.rssiLevel, r.rssiCalPoints.rssiLevel);
}

TEST_F(ProdCal, GridReadingIsFiledUnderItsRssiAndTemperaturePoint) {
    r.tempComp.tempC = {-30, 0, 25, 50, 75, 100};
    e.Load(r);
    e.chooseItem(PfList::RssiTempCompPoint, 1);
    e.chooseItem(PfList::RssiTempPoint, 4);
    EXPECT_EQ(e.field(PfField::RssiTemp).text, "75");
    e.typeInto(PfField::RssiTempCompA2D, "201");
    e.typeInto(PfField::RssiTemp, "-12");
    // Leaving temperature point 4 files the reading under the pair of points and the temperature
    // under point 4 alone; coming back must show both.
    e.chooseItem(PfList::RssiTempPoint, 0);
    EXPECT_EQ(e.field(PfField::RssiTemp).text, "-30");
    e.chooseItem(PfList::RssiTempPoint, 4);
    EXPECT_EQ(e.field(PfField::RssiTempCompA2D).text, "201");
    EXPECT_EQ(e.field(PfField::RssiTemp).text, "-12");
    e.chooseItem(PfList::RssiTempCompPoint, 5);  // the reading goes with its RSSI point too
    EXPECT_EQ(e.field(PfField::RssiTempCompA2D).text, QString::number(r.tempComp.adPoints[5][4]));
    const TransceiverParms& saved = e.SaveChanges();
    EXPECT_EQ(saved.tempComp.adPoints[1][4], 201);  // position 1 + 6 x 4 of the grid
    EXPECT_EQ(saved.tempComp.tempC[4], -12);
    EXPECT_EQ(saved.tempComp.deltaPoints, r.tempComp.deltaPoints);
    EXPECT_EQ(saved.tempComp.rssiTempTable, r.tempComp.rssiTempTable);
}

TEST_F(ProdCal, ThresholdAndItsLabel) {
    // Both ends and the middle: the move goes to 90 - level, so 0 and 90 swap, while 45 moves to
    // where it already stands and must still read -85 dBm.
    for (int16_t level : {0, 90, 45}) {
        r.rssiThreshold = level;
        ProdFreqsEditor ed;
        ed.Load(r);
        EXPECT_EQ(ed.labelRssiThresholdDbmValue, std::to_string(level - 130) + " dBm");
        ed.moveSlider(PfSlider::RssiThreshold, 90 - level);
        EXPECT_EQ(ed.labelRssiThresholdDbmValue, std::to_string(90 - level - 130) + " dBm");
        EXPECT_EQ(ed.SaveChanges().rssiThreshold, 90 - level);
    }
}

}  // namespace
