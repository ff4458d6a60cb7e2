// The adjust arithmetic of the bench windows: the key table with its wrap, the typed value with its
// clamp, and which value each option changes.
#include <gtest/gtest.h>

#include <limits>

#include "benchtest/benchadjust.h"

namespace tgx::test {

// Tables and direct calls check the adjust functions without a window or a modem. A key and its
// shift state give an optional step, which moves a stored value and wraps at the ends of the
// option's range, while a typed number is clamped to that range instead. The last test checks
// where the values live: EngAdjustValue gives a reference into the tune record, ProdAdjustValue a
// pointer that may be null.
TEST(AdjustKeys, StepsWrapAndOnlyPlainOrCtrlKeysAct) {
    struct Case {
        int key, shift;
        AdjustOption option;
        int16_t before, after;
    };
    // A plain key steps by 1 and Ctrl (shift 2) by 10, around 256 values: Power 250 + 10 = 260
    // becomes 4, and FreqWarp -125 - 10 = -135 becomes 121.
    const Case cases[] = {
        {kKeyPageDown, 0, AdjustOption::Power, 0, 255},
        {kKeyPageUp, 2, AdjustOption::Power, 250, 4},
        {kKeyPageUp, 0, AdjustOption::RssiCal, 127, -128},
        {kKeyPageDown, 2, AdjustOption::FreqWarp, -125, 121},
        {kKeyPageDown, 0, AdjustOption::FreqWarp, -128, 127},
        {kKeyPageUp, 2, AdjustOption::RssiCal, 120, -126},
        {kKeyPageUp, 0, AdjustOption::CnFc, 255, 0},
    };
    for (const Case& c : cases) {
        const auto step = AdjustKeyStep(c.key, c.shift);
        // The step is dereferenced below, so an empty one has to end the test here.
        ASSERT_TRUE(step);
        EXPECT_EQ(SteppedSetting(c.option, c.before, *step), c.after)
            << c.key << " " << c.shift << " " << c.before;
    }
    for (int shift : {1, 4, 3, 6, 7}) {
        EXPECT_FALSE(AdjustKeyStep(kKeyPageUp, shift)) << shift;
        EXPECT_FALSE(AdjustKeyStep(kKeyPageDown, shift)) << shift;
    }
    EXPECT_FALSE(AdjustKeyStep(kKeyF5, 0));
    // Bits above the shift keys (the remote commands' 256) count as no modifier.
    EXPECT_EQ(AdjustKeyStep(kKeyPageUp, 256), 1);
}

TEST(AdjustKeys, TypedValuesAreRoundedAndClamped) {
    struct Case {
        AdjustOption option;
        double typed;
        int16_t stored;
    };
    // Halves go to the even neighbour, 2.5 to 2 and 3.5 to 4. NaN compares false with every limit,
    // yet must still give a defined value, 0.
    const Case cases[] = {
        {AdjustOption::Power, 300, 255},
        {AdjustOption::Power, -5, 0},
        {AdjustOption::RssiCal, 200, 127},
        {AdjustOption::FreqWarp, -129, -128},
        {AdjustOption::Power, 2.5, 2},
        {AdjustOption::Power, 3.5, 4},
        // Far beyond 16 bits: clamped, never wrapped.
        {AdjustOption::Power, 65536 + 7, 255},
        {AdjustOption::RssiCal, -1e12, -128},
        {AdjustOption::Deviation, std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ClampedSetting(c.option, c.typed), c.stored) << c.typed;
}

TEST(AdjustKeys, EachOptionChangesItsValue) {
    TuneParms t;
    EngAdjustValue(t, AdjustOption::Power) = 1;
    EngAdjustValue(t, AdjustOption::FreqWarp) = 2;
    EngAdjustValue(t, AdjustOption::CnFc) = 3;
    // CnFc has two targets: the call that set RxFcSet to 3 now reaches TxFcSet, and the 3 must
    // survive.
    t.TxSelected = true;
    EngAdjustValue(t, AdjustOption::CnFc) = 4;
    EXPECT_EQ(t.PwrSet, 1);
    EXPECT_EQ(t.FreqWarpAdj, 2);
    EXPECT_EQ(t.RxFcSet, 3);
    EXPECT_EQ(t.TxFcSet, 4);
    EXPECT_TRUE(AdjustSendFor(AdjustOption::Power).retune);
    EXPECT_TRUE(AdjustSendFor(AdjustOption::CnFc).retune);
    EXPECT_EQ(AdjustSendFor(AdjustOption::RssiCal).command, AdjustCommand::RssiCal);

    // The production window: per-point values, the wide-band alternatives, nothing at a blank point.
    TuneParms p;
    *ProdAdjustValue(p, AdjustOption::Power, 2, false) = 9;
    EXPECT_EQ(p.PwrAdj[2], 9);
    // Null means there is nothing to adjust at that point, so a caller has to check before
    // writing.
    EXPECT_EQ(ProdAdjustValue(p, AdjustOption::FrontEnd, 3, false), nullptr);
    EXPECT_EQ(ProdAdjustValue(p, AdjustOption::CnFc, -1, false), nullptr);
    EXPECT_EQ(ProdAdjustValue(p, AdjustOption::Deviation, 1, true), &p.AltDevSet);
    EXPECT_EQ(ProdAdjustValue(p, AdjustOption::RxGain, 1, false), &p.GainAdj);
    p.TxSelected = true;
    p.TxFcMode = 5;
    // Comparing addresses proves which field is chosen; equal values could not.
    EXPECT_EQ(ProdAdjustValue(p, AdjustOption::CnFc, 0, false), &p.fcAdjust.TxMod5[0]);
}

}  // namespace tgx::test
