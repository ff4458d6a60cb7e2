// Start-up radio tables, the deck-type selector, tuning file names and the plan file.
#include "deck/radiotables.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/radiospecfile.h"
#include "deck/deck_fixture.h"
#include "platform/clock.h"
#include "testsupport.h"

using namespace tgx;
using test::readFile;
using test::writeFile;

namespace {

// Checks how start-up fills the default and working radio records, how the plan file is written
// and read back, and how the deck-type selector and the names are formed. InitRadioTables builds
// the defaults, calls the temperature deriver, and then arrives at a working record that equals
// the defaults except where radspecs.cfg overrides a value. The tests share these records with the
// code under test as global state, along with the decimal separator and the availability flags.
// Tests that need a plan file at start-up must therefore write it before they call
// InitRadioTables.
class RadioTables : public test::FreshDeckTables {
  protected:
    // The date source is global, so it is reset here; otherwise a fixed date would carry over into
    // later tests.
    void TearDown() override {
        platform::SetTodaySource(nullptr);
        test::FreshDeckTables::TearDown();
    }
};

TEST_F(RadioTables, StartUpBuildsTheCalibrationDefaults) {
    platform::SetTodaySource([] { return platform::Date{2024, 3, 1}; });
    InitRadioTables();
    const TransceiverParms& d = defaultRadioSpecs;
    EXPECT_EQ(d.radioType, 0);
    EXPECT_EQ(d.radioRange, 5);
    EXPECT_EQ(d.frontEndDacAdj, (Triple{94, 140, 180}));
    EXPECT_EQ(d.modDacAdj, (Triple{92, 71, 62}));
    EXPECT_EQ(d.powerDacAdj, (Triple{160, 166, 176}));
    EXPECT_EQ(d.powerCal, 200);
    EXPECT_EQ(d.rssiThreshold, 20);
    EXPECT_EQ(d.rxGainVpp, 2.0f);
    EXPECT_EQ(d.powerCalPoints.powerAd, (std::array<int16_t, 5>{55, 66, 73, 79, 83}));
    EXPECT_EQ(d.rssiCalPoints.rssiAd, (std::array<int16_t, 6>{87, 105, 124, 141, 176, 197}));
    // The FC adjust block takes the points of the record's own deck and range (Q610 range 5).
    EXPECT_EQ(d.fcAdjust.RxMod8, (Triple{75, 76, 78}));
    EXPECT_EQ(d.fcAdjust.RxMod5, (Triple{120, 122, 123}));
    EXPECT_EQ(d.fcAdjust.TxMod8, (Triple{75, 76, 77}));
    EXPECT_EQ(d.fcAdjust.TxMod5, (Triple{120, 120, 121}));
    EXPECT_FALSE(d.bw25kAvail || d.bw12p5kAvail || d.bw6p25kAvail);
    EXPECT_EQ(tunePowerLevels, (std::array<int16_t, 6>{40, 75, 100, 125, 140, 0}));
    EXPECT_EQ(tunePowerLevelsQ657, (std::array<int16_t, 6>{25, 39, 51, 61, 70, 0}));
    EXPECT_EQ(restrictedBands[0], (RestrictedBand{406000000, 406100000, 50000}));
    EXPECT_EQ(specialFreqs[4],
              (SpecialFreq{1, 6, 2, 173203750, 2180, 2, -4, 8620, 3, 871, 5, 9688, 1, 871, 5}));
}

TEST_F(RadioTables, TheTemperatureGridDriftsWithEachLevel) {
    // Fixing the date keeps the clock out of the result. The table id of 30 matches the days from
    // 1 to 31 January.
    platform::SetTodaySource([] { return platform::Date{2000, 1, 31}; });
    InitRadioTables();
    const TempCompData& tc = defaultRadioSpecs.tempComp;
    EXPECT_EQ(tc.tableId, 30);
    EXPECT_EQ(tc.rssiLevel, defaultRadioSpecs.rssiCalPoints.rssiLevel);
    EXPECT_EQ(tc.tempC, (std::array<int16_t, 6>{-30, -10, 10, 30, 50, 70}));
    // Rows follow the RSSI levels and columns the temperatures. The 30 degree column equals the
    // rssiAd calibration points 87, 105, 124, 141, 176 and 197. From there a row falls by a fixed
    // amount per colder column and rises by a smaller one per warmer column: the fourth row goes
    // 141 - 3 x 3 = 132 at -30 degrees and 141 + 2 x 1 = 143 at 70.
    const Grid6 expected = {{{81, 83, 85, 87, 88, 89},
                             {99, 101, 103, 105, 106, 107},
                             {118, 120, 122, 124, 125, 126},
                             {132, 135, 138, 141, 142, 143},
                             {164, 168, 172, 176, 178, 180},
                             {185, 189, 193, 197, 199, 201}}};
    EXPECT_EQ(tc.adPoints, expected);
}

TEST_F(RadioTables, TheCalibrationModuleDerivesTheRestOfTheGridBeforeThePlansLoad) {
    bool called = false;
    SetTempCompDeriver([&](TransceiverParms& specs) {
        called = true;
        EXPECT_EQ(&specs, &defaultRadioSpecs);
        EXPECT_EQ(specs.tempComp.adPoints[0][0], 81);   // the grid is in place
        EXPECT_EQ(specs.RadioSpecs[0].rxFrequency, 0);  // the plans are not yet
        // A marker written into the defaults. Finding it in the working record afterwards shows
        // that the deriver runs before the defaults are copied there.
        specs.tempComp.rssiTempTable[1][2] = 0xFE;
    });
    InitRadioTables();
    EXPECT_TRUE(called);
    EXPECT_EQ(workingRadioSpecs.tempComp.rssiTempTable[1][2], 0xFE);
}

TEST_F(RadioTables, WithoutAPlanFileTheWorkingPlanIsTheBuiltInOne) {
    InitRadioTables();
    EXPECT_EQ(workingRadioSpecs, defaultRadioSpecs);
    TransceiverParms copy;
    GetWorkingRadioSpecs(copy);
    EXPECT_EQ(copy, workingRadioSpecs);
}

TEST_F(RadioTables, APlanFileOverlaysOnlyWhatItHolds) {
    writeFile(dir.path("radspecs.cfg"), "[Q620 Range 6]\r\nMid  Rx Frequency=162.5\r\n");
    InitRadioTables();
    // Starting from the defaults and changing one field makes the comparison cover the whole
    // record, so a stray change elsewhere would fail too. The file gives MHz, so 162.5 becomes 162
    // 500 000, and the defaults keep 162 000 000.
    TransceiverParms expected = defaultRadioSpecs;
    expected.RadioSpecs[81].rxFrequency = 162500000;
    EXPECT_EQ(workingRadioSpecs, expected);
    EXPECT_EQ(defaultRadioSpecs.RadioSpecs[81].rxFrequency, 162000000);
}

TEST_F(RadioTables, PlanFileRoundTripsEveryPoint) {
    InitRadioTables();
    // Values of every field, distinct per point, including ones the built-in plan leaves at zero.
    TransceiverParms specs = workingRadioSpecs;
    // The frequencies need single-Hz precision, which six decimals of a MHz value just hold: point
    // 1 is written as 100.012345. Negative numbers and -32768, the lowest 16-bit value, have to
    // survive as well.
    for (int i = 0; i < kRadioSpecCount; ++i) {
        RadioSpecPoint& p = specs.RadioSpecs[i];
        p = RadioSpecPoint{100000000 + i * 12345,       static_cast<int16_t>(i),
                           static_cast<int16_t>(-i),    7,
                           200000000 + i * 6250,        255,
                           static_cast<int16_t>(i + 1), -32768};
    }
    const std::string file = dir.path("plan.cfg");
    SaveRadioSpecs(file, specs);
    const std::string saved = readFile(file);
    // A fresh record, so that equal points can come from nowhere but the file. Saving it again
    // must then give the same bytes.
    TransceiverParms back;
    ASSERT_TRUE(LoadRadioSpecs(back, file));
    EXPECT_EQ(back.RadioSpecs, specs.RadioSpecs);
    SaveRadioSpecs(file, back);
    EXPECT_EQ(readFile(file), saved);
}

TEST_F(RadioTables, PlanFileHoldsFiftySectionsOfTwentyFourKeys) {
    InitRadioTables();
    SaveRadioSpecs();
    const std::string text = readFile(RadioSpecsFileName());
    size_t sections = 0, keys = 0;
    // Looks at the line after each newline: it is a section if it starts with a bracket, and a key
    // if an equals sign comes before the next newline. After the last newline both searches return
    // npos, so nothing is counted. The first line follows no newline and is checked after the
    // loop.
    for (size_t pos = 0; (pos = text.find('\n', pos)) != std::string::npos; ++pos) {
        if (text.compare(pos + 1, 1, "[") == 0) ++sections;
        if (text.find('=', pos + 1) < text.find('\n', pos + 1)) ++keys;
    }
    if (text.rfind("[", 0) == 0) ++sections;
    EXPECT_EQ(sections, 50u);
    // Three points with eight fields make 24 keys per section. Sections exist even for ranges a
    // deck does not offer, such as Q657 range 0 with its zero frequencies.
    EXPECT_EQ(keys, 50u * 24u);
    EXPECT_EQ(text.rfind("[Q610 Range 0]\r\nLow  Rx Frequency=406.000000\r\nLow  Tx Frequency=406.000000\r\n"
                         "Low  Rx CN=96\r\n",
                         0),
              0u);
    EXPECT_NE(text.find("[Q657 Range 0]\r\nLow  Rx Frequency=0.000000\r\n"), std::string::npos);
    EXPECT_NE(text.find("High Tx FC 5=121\r\n[Q610 Range 6]"), std::string::npos);
}

TEST_F(RadioTables, PlanFileReadsUnderEitherSeparator) {
    decimalSeparator = ",";
    InitRadioTables();
    SaveRadioSpecs();
    EXPECT_NE(readFile(RadioSpecsFileName()).find("Low  Rx Frequency=406,000000"), std::string::npos);
    const TransceiverParms written = workingRadioSpecs;
    decimalSeparator = ".";
    // Emptied so that the values compared below must come from the file, which was written with a
    // comma and is read while the separator is a point.
    workingRadioSpecs = TransceiverParms{};
    ASSERT_TRUE(LoadRadioSpecs());
    EXPECT_EQ(workingRadioSpecs.RadioSpecs, written.RadioSpecs);
}

TEST_F(RadioTables, PlanFileValuesThatDoNotFitAreDropped) {
    writeFile(
        dir.path("plan.cfg"),
        "[Q610 Range 0]\nLow  Rx CN=70000\nLow  Tx CN=abc\nLow  Rx FC 8=12.5\nLow  Tx Frequency=3000\n");
    TransceiverParms specs;
    // Distinct start values show which fields were left alone. 70000 exceeds the 16-bit limit of
    // 32767, abc is no number, and 3000 MHz is 3 000 000 000 Hz, above the 32-bit limit of 2 147
    // 483 647, so fields 2, 6 and 5 stay.
    specs.RadioSpecs[0] = RadioSpecPoint{1, 2, 3, 4, 5, 6, 7, 8};
    ASSERT_TRUE(LoadRadioSpecs(specs, dir.path("plan.cfg")));
    EXPECT_EQ(specs.RadioSpecs[0], (RadioSpecPoint{1, 2, 12, 4, 5, 6, 7, 8}));  // 12.5 rounds to even
    EXPECT_FALSE(LoadRadioSpecs(specs, dir.path("missing.cfg")));
}

// A list that records every selection set on it.
class FakeList final : public ComboList {
  public:
    std::vector<std::pair<std::string, int32_t>> items;
    int selected = -1;
    int currentIndex() const override { return selected; }
    // An index at or past the end clears the selection.
    void setCurrentIndex(int index) override { selected = index < count() ? index : -1; }
    int count() const override { return static_cast<int>(items.size()); }
    int32_t itemData(int index) const override { return items.at(static_cast<size_t>(index)).second; }
    void clear() override {
        items.clear();
        selected = -1;
    }
    void insertItem(int position, const std::string& text, int32_t data) override {
        items.insert(items.begin() + position, {text, data});
    }
};

TEST_F(RadioTables, DeckTypeSelectorListsAvailableTypesAndKeepsTheChoice) {
    FakeList list;
    FillRadioTypeCombo(list);  // before start-up: nothing to list, nothing selected
    EXPECT_EQ(list.count(), 0);
    EXPECT_EQ(list.selected, -1);

    InitRadioTables();
    FillRadioTypeCombo(list);
    const std::vector<std::pair<std::string, int32_t>> all = {
        {"UHF", 0}, {"VHF", 1}, {"900 MHz", 2}, {"UHF-DB", 3}, {"VHF-DB", 4}};
    EXPECT_EQ(list.items, all);
    EXPECT_EQ(list.selected, 0);  // no selection before: the first item

    list.selected = 3;
    FillRadioTypeCombo(list);
    EXPECT_EQ(list.selected, 3);

    deckTypeAvailable[3] = false;
    FillRadioTypeCombo(list);
    // The list now holds types 0, 1, 2 and 4, so index 3 stands for type 4. Hence the data is
    // compared and not the index.
    EXPECT_EQ(list.itemData(list.selected), 4);  // the next higher type
    deckTypeAvailable[4] = false;
    list.selected = 3;  // VHF-DB is gone, UHF-DB too: the highest left
    FillRadioTypeCombo(list);
    EXPECT_EQ(list.itemData(list.selected), 2);
}

// The digits after the dash are range, spacing and band. Spacing 2 is written as 0, 1 as 1, and 0
// or the unknown 5 as 3; test files carry an x there, so spacings 1 and 2 share a name. The part
// number is K201 plus the deck type, with K201 itself for the unknown type 7.
TEST(TuneFileNames, NameThePartRangeSpacingAndBand) {
    EXPECT_EQ(TuneDataFileName("", 1, 5, 2, 0), "K202-500.dat");
    EXPECT_EQ(TuneTestFileName("", 1, 5, 2, 0), "K202-5x0.tst");
    EXPECT_EQ(TuneDataFileName("", 0, 0, 0, 1), "K201-031.dat");
    EXPECT_EQ(TuneDataFileName("/units/", 4, 9, 1, 0), "/units/K205-910.dat");
    EXPECT_EQ(TuneDataFileName("", 7, 3, 5, 0), "K201-330.dat");
    EXPECT_EQ(TuneTestFileName("", 3, 5, 1, 0), "K204-5x0.tst");
}

TEST(RecordNames, RangeAndPointNames) {
    EXPECT_EQ(RangeName(3, 5), "Q657 Range 5");
    // The range number is not checked, whereas a deck type outside 0 to 4 gives the fallback name.
    EXPECT_EQ(RangeName(0, 12), "Q610 Range 12");
    EXPECT_EQ(RangeName(5, 0), "UnKnown");
    EXPECT_EQ(RangeName(-1, 0), "UnKnown");
    EXPECT_EQ(TunePointName(0), "Low  ");
    EXPECT_EQ(TunePointName(2), "High ");
    EXPECT_EQ(TunePointName(3), "UnKnown");
    // Both results fit point x 50 + range x 5 + deck type: 50 + 30 + 1 = 81 and 100 + 45 + 4 =
    // 149, the last of 150 points.
    EXPECT_EQ(RadioSpecIndex(1, 6, 1), 81);
    EXPECT_EQ(RadioSpecIndex(4, 9, 2), 149);
}

}  // namespace
