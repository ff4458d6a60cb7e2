// Values interpolated between tune points (DAC, CN, FC), the FC mode, the FC captions and the
// channel step.
#include <gtest/gtest.h>

#include "deck/deck_fixture.h"
#include "deck/radiotables.h"
#include "deck/synth.h"

using namespace tgx;

namespace {

// Checks the value worked out for a frequency on, between or beyond a range's three tune points,
// and how the FC mode, captions and channel step follow from the frequency. SetUp builds the
// global working plan, and most tests then overwrite points in it through point and setFrequencies
// before calling a routine. The DAC routine gets its three values as an argument, while CN comes
// from the plan and FC from the adjust block or the plan, so those tests fill them first. Expected
// results are plain arithmetic on round numbers, with halves going to the even neighbour.
class TunePoints : public test::FreshDeckTables {
  protected:
    void SetUp() override {
        test::FreshDeckTables::SetUp();
        InitRadioTables();
    }
    // Returns a reference into the global plan, so an assignment through it changes what the
    // interpolation routines read.
    static RadioSpecPoint& point(int32_t deckType, int32_t range, int p) {
        return workingRadioSpecs.RadioSpecs[RadioSpecIndex(deckType, range, p)];
    }
    // Same receive and transmit frequencies at the three points.
    static void setFrequencies(int32_t deckType, int32_t range, int32_t f0, int32_t f1, int32_t f2) {
        // Just the two frequencies change; CN and FC keep what InitRadioTables gave them until a
        // test sets them.
        const int32_t f[3] = {f0, f1, f2};
        for (int p = 0; p < 3; ++p)
            point(deckType, range, p).rxFrequency = point(deckType, range, p).txFrequency = f[p];
    }
};

TEST_F(TunePoints, DacFollowsTheSegmentsAndStopsOneSpanBeyond) {
    setFrequencies(0, 5, 450000000, 460000000, 470000000);
    const Triple dac{100, 120, 130};
    struct Case {
        int32_t f;
        int16_t value;
    };
    // The slope is 2 per MHz below 460 MHz and 1 per MHz above, so 455 MHz gives 100 + 5 x 2 =
    // 110. Beyond the outer points the line runs on for the width of one segment and then holds:
    // 480 MHz gives 130 + 10 = 140, as does 500 MHz, and 430 MHz stops at 100 - 20 = 80 instead of
    // 60.
    const Case cases[] = {
        {450000000, 100}, {460000000, 120}, {470000000, 130}, {455000000, 110}, {465000000, 125},
        {480000000, 140}, {500000000, 140}, {430000000, 80},  {100000000, 80},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(InterpolateDac(c.f, 0, 5, false, dac), c.value) << c.f;
        EXPECT_EQ(InterpolateDac(c.f, 0, 5, true, dac), c.value) << c.f;
    }
    EXPECT_EQ(InterpolateDac(480000000, 0, 5, false, Triple{250, 250, 255}), 255);  // 260 is clamped
    EXPECT_EQ(InterpolateDac(430000000, 0, 5, false, Triple{2, 10, 10}), 0);        // -6 is clamped
}

TEST_F(TunePoints, DacOfEqualPointsIsTheMeanHalfToEven) {
    // The upper segment has no width to divide by, so the mean of its two values is taken: 100.5
    // goes to 100 and 101.5 to 102. The second check sits exactly on 460 MHz and gets the mean,
    // not 101, so the middle point counts as part of the upper segment.
    setFrequencies(0, 5, 450000000, 460000000, 460000000);
    EXPECT_EQ(InterpolateDac(465000000, 0, 5, false, Triple{0, 100, 101}), 100);
    EXPECT_EQ(InterpolateDac(460000000, 0, 5, false, Triple{0, 101, 102}), 102);
}

TEST_F(TunePoints, DacOverWideSpansDoesNotOverflow) {
    // 255 steps over 40 MHz: the product is far beyond 32 bits.
    setFrequencies(2, 5, 890000000, 900000000, 940000000);
    EXPECT_EQ(InterpolateDac(920000000, 2, 5, false, Triple{0, 0, 255}), 128);  // 127.5, half to even
    EXPECT_EQ(InterpolateDac(910000000, 2, 5, true, Triple{0, 255, 0}), 191);   // 191.25
}

TEST_F(TunePoints, DacOutsideThePlanStaysInRange) {
    // Both calls give 25, the mean of 20 and 30, just as when the upper two points coincide.
    EXPECT_EQ(InterpolateDac(450000000, 9, 0, false, Triple{10, 20, 30}), 25);
    EXPECT_EQ(InterpolateDac(450000000, 0, 12, false, Triple{10, 20, 30}), 25);
}

TEST_F(TunePoints, CnOfTheSA7025) {
    setFrequencies(0, 5, 450000000, 460000000, 470000000);
    const int16_t cn[3] = {100, 120, 130};
    for (int p = 0; p < 3; ++p) {
        point(0, 5, p).txCn = cn[p];
        // Receive values sit one above the transmit ones, so reading the wrong side would show:
        // 455 MHz gives 110 for transmit and 111 for receive.
        point(0, 5, p).rxCn = static_cast<int16_t>(cn[p] + 1);
    }
    EXPECT_EQ(InterpolateSA7025Cn(455000000, 0, 5, true), 110);
    EXPECT_EQ(InterpolateSA7025Cn(465000000, 0, 5, true), 125);
    EXPECT_EQ(InterpolateSA7025Cn(500000000, 0, 5, true), 140);
    EXPECT_EQ(InterpolateSA7025Cn(430000000, 0, 5, true), 80);
    EXPECT_EQ(InterpolateSA7025Cn(455000000, 0, 5, false), 111);
    setFrequencies(0, 5, 450000000, 450000000, 470000000);
    // The low and middle points now coincide at 450 MHz. 440 MHz lies below them, so the lower
    // segment counts and gives the mean of 101 and 104.
    point(0, 5, 0).txCn = 101;
    point(0, 5, 1).txCn = 104;
    EXPECT_EQ(InterpolateSA7025Cn(440000000, 0, 5, true), 102);  // 102.5, half to even
}

TEST_F(TunePoints, FcOfTheSA7026UsesAdjustsOnlyWhenBothEndsAreSet) {
    setFrequencies(0, 5, 450000000, 460000000, 470000000);
    for (int p = 0; p < 3; ++p) point(0, 5, p).rxFc8 = static_cast<int16_t>(50 + 10 * p);
    FcAdjustBlock fc{};
    // A zero marks a point that has no adjusted value. The segment from low to middle therefore
    // falls back to the plan at both ends, although the middle value 120 is set.
    fc.RxMod8 = {0, 120, 140};
    // 454 950 000 receives on a synthesizer frequency that is a multiple of 50 kHz: FC 8.
    ASSERT_EQ(GetFcMode(455000000, 0, 5, false), 8);
    EXPECT_EQ(InterpolateSA7026Fc(455000000, 0, 5, false, fc), 55);  // from the plan: 50..60
    // With both ends set the adjust block wins over the plan: (110 + 120) / 2 = 115, and 465 MHz
    // takes the upper pair, (120 + 140) / 2 = 130.
    fc.RxMod8[0] = 110;
    EXPECT_EQ(InterpolateSA7026Fc(455000000, 0, 5, false, fc), 115);
    EXPECT_EQ(InterpolateSA7026Fc(465000000, 0, 5, false, fc), 130);
    // FC 5 frequencies take the FC 5 triples.
    fc.RxMod5 = {10, 20, 30};
    // With the receive offset of 52 950 000 added this is 507 955 000, a multiple of 5 kHz but not
    // of 6.25 kHz.
    ASSERT_EQ(GetFcMode(455005000, 0, 5, false), 5);
    EXPECT_EQ(InterpolateSA7026Fc(455005000, 0, 5, false, fc), 15);
}

TEST_F(TunePoints, FcModeByDeckRasterAndSpecialFrequency) {
    struct Case {
        int32_t f, deckType, range;
        bool isTx;
        int16_t mode;
    };
    // On deck type 0 a frequency on neither raster, such as 450 001 000, falls back to 8. On deck
    // type 1 the range picks the raster: 150 007 500 = 20 001 x 7 500 gives 5 in range 4 yet 8 in
    // range 9, and 150 004 000 = 37 501 x 4 000 gives 5 in range 6. The special frequency 154 456
    // 250 gives 5 for transmit in range 6, but 8 for receive or in range 5.
    const Case cases[] = {
        {450000000, 0, 5, false, 8},  // 502 950 000: a multiple of 50 kHz, 6.25 kHz tested first
        {450005000, 0, 5, false, 5}, {450010000, 0, 5, true, 5},  {450002500, 0, 5, true, 8},
        {450001000, 0, 5, true, 8},  {900005000, 2, 5, true, 5},  {150007500, 1, 4, true, 5},
        {150006250, 1, 4, true, 8},  {150007500, 1, 9, true, 8},  {150030000, 1, 6, true, 8},
        {150004000, 1, 6, true, 5},  {150000000, 1, 6, false, 8},  // 171 450 000 is a 2.5 kHz multiple
        {450005000, 3, 3, true, 8},  {150004000, 4, 4, false, 8}, {154456250, 1, 6, true, 5},
        {154456250, 1, 6, false, 8}, {154456250, 1, 5, true, 8},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GetFcMode(c.f, c.deckType, c.range, c.isTx), c.mode)
            << c.f << " " << c.deckType << "/" << c.range;
}

TEST_F(TunePoints, FcCaptionsAndValues) {
    TuneParms tune;
    tune.RadioType = 0;
    tune.RadioRange = 5;
    tune.TxFreq = 450005000;  // FC 5
    tune.RxFreq = 450000000;  // FC 8
    tune.fcAdjust.TxMod5 = {31, 32, 33};
    tune.fcAdjust.RxMod8 = {41, 42, 43};
    std::string caption = "unchanged";

    tune.Sa7026Synth = false;
    // The 7s are stale values that must be replaced by -1 without the SA7026, while the modes are
    // still worked out from the frequencies.
    tune.TxFcSet = tune.RxFcSet = 7;
    SetFcCaptions(tune, &caption, true, true, 1);
    EXPECT_EQ(caption, "Rx CN Ad&j");
    EXPECT_EQ(tune.TxFcSet, -1);
    EXPECT_EQ(tune.RxFcSet, -1);
    EXPECT_EQ(tune.TxFcMode, 5);
    EXPECT_EQ(tune.RxFcMode, 8);
    tune.TxSelected = true;
    SetFcCaptions(tune, &caption, false, false, 0);
    EXPECT_EQ(caption, "Tx CN Ad&j");

    tune.Sa7026Synth = true;
    // Point 2 picks the third entry of the triple that fits each side's mode: TxMod5 gives 33 and
    // RxMod8 gives 43.
    SetFcCaptions(tune, &caption, true, true, 2);
    EXPECT_EQ(caption, "Tx FC 5 Ad&j");
    EXPECT_EQ(tune.TxFcSet, 33);
    EXPECT_EQ(tune.RxFcSet, 43);
    tune.TxSelected = false;
    SetFcCaptions(tune, &caption, true, true, 3);  // no such point: values stay
    EXPECT_EQ(caption, "Rx FC 8 Ad&j");
    EXPECT_EQ(tune.TxFcSet, 33);
    // A null caption skips the text, yet the values are still updated. With the last flag false
    // they are interpolated at the tune frequencies instead of being read from a point.
    SetFcCaptions(tune, nullptr, true, false, 0);
    EXPECT_EQ(tune.TxFcSet, InterpolateSA7026Fc(tune.TxFreq, 0, 5, true, tune.fcAdjust));
    EXPECT_EQ(tune.RxFcSet, InterpolateSA7026Fc(tune.RxFreq, 0, 5, false, tune.fcAdjust));
}

TEST_F(TunePoints, ChannelStep) {
    struct Case {
        int32_t deckType, range;
        bool txSelected, engineering;
        int32_t f;
        int16_t modeIn, modeOut;
        int32_t result;
    };
    // Outside engineering mode the FC 8 rows end on a step above the input, even if the input is
    // on a step itself: 450 000 000 gives 450 006 250. The FC 5 rows return the input, as 173 004
    // 000 = 43 251 x 4 000.
    const Case cases[] = {
        {0, 5, false, false, 450000000, -1, 8, 450006250},
        {1, 6, true, false, 173000000, -1, 8, 173002500},
        {1, 6, true, false, 173004000, -1, 5, 173004000},
        {1, 4, true, false, 150007500, -1, 5, 150007500},  // 4000 x 37 500 + 7500
        {1, 9, true, false, 150007500, 5, 5, 150007500},   // given 5: step 7500
        {4, 4, true, false, 150000000, 5, 8, 150006250},
        {3, 3, false, false, 406000000, -1, 8, 406006250},  // the Q610's offset for the search
        // A Q690 synthesizer frequency at the 5 kHz step: 36 000 multiples of 25 kHz.
        {2, 5, true, false, 900005000, -1, 5, 900005000},
        {0, 5, true, false, 450002500, -1, 8, 450006250},
        {0, 5, true, true, 450002500, -1, 8, 450002500},
        // A mode of 0 or below is none: the routine chooses, as for -1, rather than divide by it.
        {1, 6, true, false, 173004000, 0, 5, 173004000},
        {0, 5, false, false, 450003000, -7, 8, 450006250},
    };
    for (const Case& c : cases) {
        TuneParms tune;
        tune.RadioType = c.deckType;
        tune.RadioRange = c.range;
        tune.TxSelected = c.txSelected;
        // The mode is both input and output, hence the copy: on deck type 4 a given 5 comes back
        // as 8.
        int16_t mode = c.modeIn;
        const int32_t result = GetChannelStep(tune, c.f, mode, c.engineering);
        EXPECT_EQ(mode, c.modeOut) << c.f;
        EXPECT_EQ(result, c.result) << c.deckType << "/" << c.range << " " << c.f;
    }
}

}  // namespace
