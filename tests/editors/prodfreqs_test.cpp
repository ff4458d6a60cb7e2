// The production test record editor without widgets: the record through the controls and back,
// the test frequencies filed under the deck type and range they were shown for, the offsets, the
// tune columns, UpdateChanges and the frames of each tab.
#include "editors/prodfreqs_logic.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "deck/deck_fixture.h"
#include "deck/radiotables.h"

using namespace tgx;

namespace {

// GoogleTest builds a new fixture object for each test, so nothing typed or chosen in one test
// reaches the editor of the next. The helpers go through typeInto and chooseItem, so the editor's
// own reactions to input run as they do in use.
class ProdFreqs : public test::FreshDeckTables {
  protected:
    ProdFreqsEditor e;

    void SetUp() override {
        test::FreshDeckTables::SetUp();
        // The separator is a global that the expected texts depend on: "150.012500" is compared as
        // written, with a point.
        decimalSeparator = ".";
        InitRadioTables();
    }

    // Record may be const or not, and the returned reference follows it, so one helper serves both
    // to plant values and to check saved ones. The reference points into r and must not outlive
    // it.
    template <typename Record>
    static auto& entry(Record& r, int type, int range, int point) {
        return r.RadioSpecs[static_cast<std::size_t>(RadioSpecIndex(type, range, point))];
    }
    // A record whose every shown member has a value of its own that the controls hold exactly.
    static TransceiverParms distinctRecord() {
        // With distinct values, a control wired to the wrong member shows up as a mismatch when
        // the whole record is compared.
        TransceiverParms r = defaultRadioSpecs;
        r.radioType = 1;
        r.radioRange = 6;
        r.sa7026Synth = true;
        r.rxOffset = 3;
        r.txOffset = 16;
        // Group g holds 10g+1 to 10g+3, so a value names its own place: group 2 is 21, 22, 23, and
        // its middle value is the "22" looked for after Load.
        for (int g = 0; g < kTuneGroupCount; ++g)
            TuneGroupTriple(r, g) = {static_cast<int16_t>(10 * g + 1), static_cast<int16_t>(10 * g + 2),
                                     static_cast<int16_t>(10 * g + 3)};
        r.rxGain = 201;
        r.txDev = 202;
        r.rssiCal = -103;
        r.powerCal = 204;
        r.freqWarp = -105;
        r.rxGainVpp = 2.5f;
        r.rssiThreshold = 17;
        r.powerCalPoints.powerW = {1.2f, 2.0f, 3.0f, 4.0f, 5.5f};
        r.powerCalPoints.powerAd = {11, 22, 33, 44, 55};
        r.rssiCalPoints.rssiLevel = {5, 15, 25, 35, 45, 55};
        r.rssiCalPoints.rssiAd = {66, 77, 88, 99, 111, 122};
        // The same levels are given to both tables, so the round trip says nothing about a record
        // in which the two lists differ.
        r.tempComp.rssiLevel = r.rssiCalPoints.rssiLevel;
        r.tempComp.tempC = {-40, -10, 20, 45, 70, 85};
        r.tempComp.adPoints[0][0] = 133;
        r.tempComp.tableId = 7777;  // not shown: carried along
        r.altGainSet = -42;
        entry(r, 1, 6, 0).rxFrequency = 150012500;
        entry(r, 1, 6, 2).txFrequency = 173987500;
        return r;
    }
    QString text(PfField f) { return e.field(f).text; }
    void type(PfField f, const char* t) { e.typeInto(f, QString::fromLatin1(t)); }
    // Chooses the item of that data, as the user does.
    void choose(PfList l, int32_t data) {
        // FAIL() returns from the function it stands in, which is why this helper is void and the
        // successful path leaves by return. The items are not touched after chooseItem, which may
        // refill lists.
        const auto& items = e.list(l).items;
        for (std::size_t i = 0; i < items.size(); ++i)
            if (items[i].second == data) return e.chooseItem(l, static_cast<int>(i));
        FAIL() << "no item " << data;
    }
};

TEST_F(ProdFreqs, RecordThroughTheControlsAndBackIsUnchanged) {
    const TransceiverParms record = distinctRecord();
    e.Load(record);
    // data() is the value behind the selected item, not its position, so the checks hold whatever
    // order the list has.
    EXPECT_EQ(e.list(PfList::RadioType).data(), 1);
    EXPECT_EQ(e.list(PfList::RadioRange).data(), 6);
    EXPECT_EQ(text(PfField::RxFreq0), "150.012500");
    EXPECT_EQ(text(PfField::TxFreq2), "173.987500");
    // At the slider's first position the three columns show groups 0, 1 and 2, so column 2, row 1
    // is the middle value of "Front".
    EXPECT_EQ(e.labelDefaultTune, (std::array<std::string, 3>{"Pwr", "Mod", "Front"}));
    EXPECT_EQ(text(TuneField(2, 1)), "22");
    EXPECT_EQ(text(PfField::RssiCalAdj), "-103");
    EXPECT_EQ(text(PfField::RxGainVpp), "2.5");
    EXPECT_TRUE(e.sa7026Selected);
    EXPECT_EQ(e.SaveChanges(), record);

    // And the controls' values go where they belong.
    type(PfField::RxFreq1, "151.5");
    type(TuneField(0, 2), "250");
    type(PfField::FreqWarpAdj, "-7");
    type(PfField::RxGainVpp, "4.2");
    e.chooseSynth(false);
    // The list offers offsets in Hz while the record stores the position in the offset table:
    // -225000 is saved as 5.
    choose(PfList::RxOffset, -225000);
    const TransceiverParms& saved = e.SaveChanges();
    EXPECT_EQ(saved.RadioSpecs[static_cast<std::size_t>(RadioSpecIndex(1, 6, 1))].rxFrequency, 151500000);
    EXPECT_EQ(saved.powerDacAdj[2], 250);
    EXPECT_EQ(saved.freqWarp, -7);
    EXPECT_FLOAT_EQ(saved.rxGainVpp, 4.2f);
    EXPECT_FALSE(saved.sa7026Synth);
    EXPECT_EQ(saved.rxOffset, 5);
}

TEST_F(ProdFreqs, EachRangeKeepsItsOwnEditedFrequencies) {
    TransceiverParms r = defaultRadioSpecs;
    r.radioType = 0;
    r.radioRange = 2;
    e.Load(r);
    type(PfField::RxFreq0, "460.125");
    choose(PfList::RadioRange, 3);
    // The new range shows its own frequency, not the 460.125 just typed. That value was filed
    // under range 2 when the range changed, and it comes back when range 2 is chosen again.
    EXPECT_EQ(e.field(PfField::RxFreq0).numVal(), entry(r, 0, 3, 0).rxFrequency);
    type(PfField::TxFreq2, "470.5");
    choose(PfList::RadioRange, 2);
    EXPECT_EQ(text(PfField::RxFreq0), "460.125000");
    const TransceiverParms& saved = e.SaveChanges();
    EXPECT_EQ(entry(saved, 0, 2, 0).rxFrequency, 460125000);
    EXPECT_EQ(entry(saved, 0, 3, 2).txFrequency, 470500000);
    EXPECT_EQ(saved.radioRange, 2);
}

TEST_F(ProdFreqs, AnotherDeckTypeKeepsTheRangeOrTakesTheNextOne) {
    struct Case {
        int fromType, fromRange, toType, expectRange;
    };
    // Type 1 lacks range 8 and moves up to 9; type 2 has nothing at or above 9 and falls back to
    // its last range, 5; type 3 starts at 3, so 0 moves up to it; type 1 has 5 and keeps it.
    for (const Case c : {Case{0, 8, 1, 9}, Case{1, 9, 2, 5}, Case{0, 0, 3, 3}, Case{0, 5, 1, 5}}) {
        TransceiverParms r = defaultRadioSpecs;
        r.radioType = c.fromType;
        r.radioRange = c.fromRange;
        // Planted in the entry the editor is expected to land on, so that the text "123.456000"
        // proves the rows were refilled from there.
        entry(r, c.toType, c.expectRange, 1).txFrequency = 123456000;
        ProdFreqsEditor ed;
        ed.Load(r);
        ed.typeInto(PfField::RxFreq2, "199");  // filed under the entry it was shown for
        const auto& types = ed.list(PfList::RadioType);
        ed.chooseItem(PfList::RadioType, c.toType);
        // chooseItem takes a position and toType is a type code. The case means something just as
        // long as the two agree, so a difference ends the test here.
        ASSERT_EQ(types.data(), c.toType);
        EXPECT_EQ(ed.list(PfList::RadioRange).data(), c.expectRange) << c.fromType << "/" << c.fromRange;
        EXPECT_EQ(ed.field(PfField::TxFreq1).text, "123.456000");
        const TransceiverParms& saved = ed.SaveChanges();
        EXPECT_EQ(saved.RadioSpecs[static_cast<std::size_t>(RadioSpecIndex(c.fromType, c.fromRange, 2))]
                      .rxFrequency,
                  199000000);
        EXPECT_EQ(saved.radioType, c.toType);
        EXPECT_EQ(saved.radioRange, c.expectRange);
    }
}

// A record's range the deck type does not offer: the list shows the deck's nearest range, but the
// rows came from the record's own entry and go back there, not over the range the list names.
TEST_F(ProdFreqs, RowsOfARangeTheDeckLacksGoBackUnderTheirOwnEntry) {
    TransceiverParms r = defaultRadioSpecs;
    r.radioType = 0;  // UHF: ranges 0..8
    r.radioRange = 9;
    // Ranges 9 and 8 get different frequencies, so a row read from or filed under the wrong one of
    // them is visible.
    entry(r, 0, 9, 0).rxFrequency = 401000000;
    entry(r, 0, 8, 0).rxFrequency = 488000000;
    e.Load(r);
    EXPECT_EQ(e.list(PfList::RadioRange).data(), 8);
    EXPECT_EQ(text(PfField::RxFreq0), "401.000000");
    TransceiverParms saved = e.SaveChanges();
    EXPECT_EQ(entry(saved, 0, 8, 0).rxFrequency, 488000000);
    EXPECT_EQ(entry(saved, 0, 9, 0).rxFrequency, 401000000);

    type(PfField::RxFreq0, "402");
    e.selectTab(1);  // reads the controls and shows the record again, now range 8
    saved = e.SaveChanges();
    EXPECT_EQ(entry(saved, 0, 9, 0).rxFrequency, 402000000);
    EXPECT_EQ(entry(saved, 0, 8, 0).rxFrequency, 488000000);
    // The list named range 8 when the record was shown again, so the rows have moved from entry 9
    // to entry 8. The next range change files 488 MHz under 8 and leaves the 402 MHz in entry 9
    // alone.
    EXPECT_EQ(text(PfField::RxFreq0), "488.000000");
    choose(PfList::RadioRange, 7);  // the rows now belong to range 8
    saved = e.SaveChanges();
    EXPECT_EQ(entry(saved, 0, 8, 0).rxFrequency, 488000000);
    EXPECT_EQ(entry(saved, 0, 9, 0).rxFrequency, 402000000);
}

// A deck type outside the list: its rows show no entry, and none of their values is filed.
TEST_F(ProdFreqs, RowsOfNoDeckTypeAreFiledNowhere) {
    TransceiverParms r = defaultRadioSpecs;
    r.radioType = 7;
    r.radioRange = 4;
    e.Load(r);
    EXPECT_EQ(e.list(PfList::RadioType).data(), 4);  // the last deck type
    EXPECT_EQ(text(PfField::RxFreq0), "100.000000");
    const TransceiverParms& saved = e.SaveChanges();
    // The whole table is compared, since the 100 MHz in the rows must not land in some other
    // type's entry either.
    EXPECT_EQ(saved.RadioSpecs, r.RadioSpecs);
}

TEST_F(ProdFreqs, OffsetListAndIndicesOutsideIt) {
    const auto& items = OffsetItems();
    ASSERT_EQ(items.size(), 17u);
    EXPECT_EQ(items[0], (std::pair<std::string, int32_t>{"0 kHz", 0}));
    EXPECT_EQ(items[1], (std::pair<std::string, int32_t>{"-75 kHz", -75000}));
    EXPECT_EQ(items[4], (std::pair<std::string, int32_t>{"+150 kHz", 150000}));
    EXPECT_EQ(items[16], (std::pair<std::string, int32_t>{"+600 kHz", 600000}));

    TransceiverParms r = defaultRadioSpecs;
    // The table has positions 0 to 16, so 17 is the first one past its end and -1 lies below it.
    // Both are shown as "0 kHz" and saved as 0.
    r.rxOffset = 17;
    r.txOffset = -1;
    e.Load(r);
    EXPECT_EQ(e.list(PfList::RxOffset).index, 0);
    TransceiverParms saved = e.SaveChanges();
    EXPECT_EQ(saved.rxOffset, 0);
    EXPECT_EQ(saved.txOffset, 0);

    // This choice is position 4. After UpdateChanges brings in the unusable 200, the result must
    // be 0, which shows that the list was reset and did not keep the 4.
    choose(PfList::TxOffset, 150000);
    r.rxOffset = 1;
    r.txOffset = 200;  // a file read meanwhile: the earlier choice is not kept
    e.UpdateChanges(r);
    saved = e.SaveChanges();
    EXPECT_EQ(saved.rxOffset, 1);
    EXPECT_EQ(saved.txOffset, 0);
    choose(PfList::TxOffset, 150000);
    EXPECT_EQ(e.SaveChanges().txOffset, 4);
}

TEST_F(ProdFreqs, TuneSliderFilesTheColumnsUnderTheGroupsTheyShowed) {
    e.Load(defaultRadioSpecs);
    type(TuneField(2, 0), "11");  // "Front"
    type(TuneField(2, 2), "13");
    // The slider position is the group in the first column: 4 shows groups 4, 5 and 6. The columns
    // have to be filed before they are relabelled, or the "Front" values would end up in "TxFC5".
    e.moveSlider(PfSlider::TuneParms, 4);
    EXPECT_EQ(e.labelDefaultTune, (std::array<std::string, 3>{"RxFC5", "TxFC8", "TxFC5"}));
    EXPECT_EQ(text(TuneField(0, 0)), QString::number(defaultRadioSpecs.fcAdjust.RxMod5[0]));
    type(TuneField(2, 1), "99");  // "TxFC5"
    e.moveSlider(PfSlider::TuneParms, 2);
    const TransceiverParms& saved = e.SaveChanges();
    // The middle value was not typed, so it keeps its default beside the edited 11 and 13.
    EXPECT_EQ(saved.frontEndDacAdj, (Triple{11, defaultRadioSpecs.frontEndDacAdj[1], 13}));
    EXPECT_EQ(saved.fcAdjust.TxMod5[1], 99);
    EXPECT_EQ(e.labelDefaultTune, (std::array<std::string, 3>{"Front", "RxFC8", "RxFC5"}));
}

TEST_F(ProdFreqs, UpdateChangesShowsTheNewRecordAndDropsTheShownRows) {
    TransceiverParms first = defaultRadioSpecs;
    first.radioType = 0;
    first.radioRange = 5;
    e.Load(first);
    e.selectTab(2);
    choose(PfList::PwrPoint, 3);
    type(PfField::RxFreq0, "455");
    type(PfField::GainAdj, "77");

    TransceiverParms loaded = distinctRecord();
    // Same type and range as the first record, so the rows stand for the same entry. If
    // UpdateChanges filed them first, the typed 455 would replace 451.25.
    loaded.radioType = 0;
    loaded.radioRange = 5;
    entry(loaded, 0, 5, 0).rxFrequency = 451250000;
    e.UpdateChanges(loaded);
    EXPECT_EQ(text(PfField::RxFreq0), "451.250000");
    EXPECT_EQ(e.tab, 2);
    EXPECT_EQ(e.list(PfList::PwrPoint).index, 3);
    TransceiverParms expect = loaded;
    // Point 3 is the one on the power slider, so its value comes back rounded to a slider step.
    // The expectation runs the same conversion, and the other points must return exactly.
    expect.powerCalPoints.powerW[3] = SliderToPower(PowerToSlider(loaded.powerCalPoints.powerW[3]));
    EXPECT_EQ(e.SaveChanges(), expect);
}

TEST_F(ProdFreqs, TabChangeNormalisesAndEnablesThatTabsFrames) {
    e.Load(defaultRadioSpecs);
    using F = PfFrame;
    // Indexed by tab. The loop below goes through all frames, so it also catches a frame of
    // another tab that stays enabled.
    const std::array<std::vector<F>, 3> enabled{
        std::vector<F>{F::FrequencySettings}, std::vector<F>{F::AdvancedSettings, F::PwrSettings},
        std::vector<F>{F::RssiThreshold, F::RssiCal, F::RssiTempComp}};
    type(PfField::RxFreq1, "450.0125");
    // Starts on tab 0 and returns to it, so that its frames are seen being enabled again after the
    // other tabs had them off.
    for (int tab : {0, 1, 2, 0}) {
        e.selectTab(tab);
        for (int f = 0; f < static_cast<int>(F::Count); ++f) {
            const auto& on = enabled[static_cast<std::size_t>(tab)];
            EXPECT_EQ(e.frameEnabled[static_cast<std::size_t>(f)],
                      std::find(on.begin(), on.end(), static_cast<F>(f)) != on.end())
                << tab << "/" << f;
        }
    }
    EXPECT_EQ(text(PfField::RxFreq1), "450.012500");
    // Looks at the working record without calling SaveChanges: the tab change alone has read the
    // typed frequency into it.
    EXPECT_EQ(e.editTestParms
                  .RadioSpecs[static_cast<std::size_t>(
                      RadioSpecIndex(defaultRadioSpecs.radioType, defaultRadioSpecs.radioRange, 1))]
                  .rxFrequency,
              450012500);
}

}  // namespace
