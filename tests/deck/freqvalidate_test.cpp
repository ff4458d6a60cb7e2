// Channel frequency validation: each pass with its message and code, and the silent corrections.
#include "deck/freqvalidate.h"

#include <gtest/gtest.h>

#include "deck/deck_fixture.h"
#include "deck/radiotables.h"
#include "platform/msgbox.h"

using namespace tgx;

namespace {

// Runs the validator on a record that is valid to begin with, so that each test breaks just the
// rule it is about. The plan limits live in the global working specs, the frequencies in parms,
// and the scripted boxes stand in for the user.
class Validation : public test::FreshDeckTables {
  protected:
    // Records each box shown and gives the queued answers in order, so a test must queue its
    // answers before it runs the validator.
    ScriptedMessageBoxes boxes;
    RadioParms parms;
    bool engineering = false;

    void SetUp() override {
        test::FreshDeckTables::SetUp();
        // Message texts are compared literally, so the separator must not depend on the machine's
        // locale.
        decimalSeparator = ".";
        InitRadioTables();
        // A modem with sixteen channels, Q610 range 5 from 450 to 470 MHz, every channel on 455 MHz.
        parms.VersionInfo.modemTypeCode = 2;
        // The lowest firmware here that has sixteen channels checked; with 220 only channel 1 is
        // looked at.
        parms.VersionInfo.firmwareVersion = 221;
        deck(0, 5, 0);
        setPlan(0, 5, 450000000, 470000000);
        for (ChannelParms& c : parms.RadioInfo.channels) c.rxFrequency = c.txFrequency = 455000000;
    }
    void deck(int32_t type, int32_t range, int32_t bandwidth) {
        parms.RadioInfo.radioType = type;
        parms.RadioInfo.radioRange = range;
        parms.RadioInfo.channelBandwidth = bandwidth;
    }
    // Sets the low, middle and high points of a range for Rx and Tx alike. The sum low + high must
    // fit in 32 bits; the largest used here is 1 800 005 000.
    static void setPlan(int32_t type, int32_t range, int32_t low, int32_t high) {
        for (int p = 0; p < 3; ++p) {
            RadioSpecPoint& point = workingRadioSpecs.RadioSpecs[RadioSpecIndex(type, range, p)];
            point.rxFrequency = point.txFrequency = p == 0 ? low : p == 2 ? high : (low + high) / 2;
        }
    }
    // Counts from 1, as the messages do, while the array counts from 0.
    ChannelParms& channel(int n) { return parms.RadioInfo.channels[n - 1]; }
    // Runs with messages and checks that the record came back unchanged.
    int16_t withMessages() {
        const RadioParms before = parms;
        // The result is -1 for a valid record. Otherwise it is the channel index from 0 for a Tx
        // fault, with 16 added for an Rx fault, so channel 3 gives 2 or 18. A wrong bandwidth
        // gives 255.
        const int16_t result = ValidateFrequencies(parms, true, engineering);
        EXPECT_EQ(parms, before);
        return result;
    }
};

TEST_F(Validation, ValidRecordShowsNothing) {
    EXPECT_EQ(withMessages(), -1);
    EXPECT_EQ(ValidateFrequencies(parms, false, engineering), -1);
    EXPECT_TRUE(boxes.shown().empty());
}

// Both faults sit beyond channel 1 and go unseen with firmware 220. With 221 the Rx of channel 2
// is reported as 16 + 1 = 17.
TEST_F(Validation, OnlyChannelOneWithoutTheSixteenChannelFeature) {
    channel(2).rxFrequency = 1000;
    channel(3).txFrequency = 455000001;
    parms.VersionInfo.firmwareVersion = 220;
    EXPECT_EQ(withMessages(), -1);
    parms.VersionInfo.firmwareVersion = 221;
    EXPECT_EQ(withMessages(), 17);
}

// This pass goes through the channels before it stops, hence two boxes but the code of the first.
// Channels from 5 on stay at 455 MHz, far above the 430 MHz plan, yet give no box: a hit here ends
// the run before the range check.
TEST_F(Validation, RestrictedBandGivesABoxPerChannelAndNamesTheFirst) {
    deck(0, 0, 0);
    setPlan(0, 0, 400000000, 430000000);
    channel(1).rxFrequency = 406050000;
    channel(2).rxFrequency = 406000000;  // the band's ends belong to it
    channel(3).rxFrequency = 406100001;
    EXPECT_EQ(withMessages(), 16);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(
        boxes.shown()[0].text,
        "Rx Frequency (406.050000 MHz) is in a Restricted Frequency Band (406.000000 - 406.100000 MHz).");
    EXPECT_EQ(boxes.shown()[0].title, "Invalid Frequency!");
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Critical);

    deck(0, 5, 0);
    setPlan(0, 5, 400000000, 470000000);
    for (int n = 1; n <= 3; ++n) channel(n).rxFrequency = 455000000;
    channel(4).txFrequency = 406100000;
    boxes.clear();
    EXPECT_EQ(withMessages(), 3);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text.substr(0, 16), "Tx Frequency (40");
}

TEST_F(Validation, SilentlyMovesOutOfTheRestrictedBandOnTheSideInRange) {
    struct Case {
        int32_t low, high, moved;
    };
    // The upward move is taken if 406.15 MHz is at most 120 kHz outside the plan: 406 270 000 -
    // 120 000 is exactly 406 150 000, and one hertz more sends the channel down instead.
    const Case cases[] = {
        {406270000, 420000000, 406150000},  // up to 406.15 MHz lies within 120 kHz of the range
        {380000000, 406030000, 406150000},
        {380000000, 406029999, 405950000},  // otherwise down to 405.95 MHz
        {406270001, 420000000, 405950000},
    };
    for (const Case& c : cases) {
        setPlan(0, 5, c.low, c.high);
        // Keeps the other channels inside each plan, so that only channel 1 needs correcting.
        for (ChannelParms& ch : parms.RadioInfo.channels) ch.rxFrequency = ch.txFrequency = c.low + 1250000;
        channel(1).rxFrequency = 406050000;
        ValidateFrequencies(parms, false, engineering);
        EXPECT_EQ(channel(1).rxFrequency, c.moved) << c.low << ".." << c.high;
    }
    EXPECT_TRUE(boxes.shown().empty());
}

// Up to 120 kHz outside the plan passes, up to 1.2 MHz asks the user, and anything further is
// refused. Answering No gives the same code as a refusal.
TEST_F(Validation, WorkingRangeLimits) {
    struct Case {
        int32_t rx, tx;
        int16_t result;
        size_t boxes;
    };
    const Case cases[] = {
        {450000000 - 120000, 455000000, -1, 0},   // exactly 120 kHz below passes
        {450000000 - 1200000, 455000000, 18, 1},  // exactly 1.2 MHz below asks (answered No)
        {450000000 - 1200005, 455000000, 18, 1},  // further is refused outright
        {470000000 + 1200005, 455000000, 18, 1}, {455000000, 470000000 + 125000, 2, 1},
    };
    for (const Case& c : cases) {
        boxes.clear();
        boxes.queueAnswer(MsgResult::No);
        channel(3).rxFrequency = c.rx;
        channel(3).txFrequency = c.tx;
        EXPECT_EQ(withMessages(), c.result) << c.rx << " " << c.tx;
        EXPECT_EQ(boxes.shown().size(), c.boxes);
    }
    channel(3).rxFrequency = channel(3).txFrequency = 455000000;
    channel(3).txFrequency = 450001000;
    // Puts the Tx 1 499 000 Hz below the plan, past the 1.2 MHz that could be overridden, so the
    // box is a plain error and not a question.
    setPlan(0, 5, 451500000, 470000000);
    boxes.clear();
    EXPECT_EQ(withMessages(), 2);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text,
              "Tx Frequency (450.001000 MHz) for Channel 3 is out of Working Range (too LOW)!");
    EXPECT_EQ(boxes.shown()[0].title, "Frequency Out Of Range!");
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Critical);
}

// Both channels are 200 kHz outside. Yes accepts channel 2 and the check moves on; No on channel 3
// ends it with 16 + 2 = 18.
TEST_F(Validation, OverrideQuestionGoesOnWithTheNextChannel) {
    channel(2).rxFrequency = 449800000;
    channel(3).rxFrequency = 470200000;
    boxes.queueAnswer(MsgResult::Yes);
    boxes.queueAnswer(MsgResult::No);
    EXPECT_EQ(withMessages(), 18);
    ASSERT_EQ(boxes.shown().size(), 2u);
    EXPECT_EQ(boxes.shown()[0].text,
              "Rx Frequency (449.800000 MHz) for Channel 2 is too LOW for the Range Selected.\r\nDo you want "
              "to Override?");
    EXPECT_EQ(boxes.shown()[0].buttons, MsgButtons::YesNo);
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::None);
    EXPECT_EQ(boxes.shown()[1].text,
              "Rx Frequency (470.200000 MHz) for Channel 3 is too HIGH for the Range Selected.\r\nDo you "
              "want to Override?");
}

TEST_F(Validation, Q610Range0ReceivesOver16MHz) {
    deck(0, 0, 0);
    setPlan(0, 0, 406000000, 440000000);
    for (ChannelParms& c : parms.RadioInfo.channels) c.rxFrequency = c.txFrequency = 410000000;
    // The receive window runs 16 MHz up from the low point, to 422 MHz, although the plan reaches
    // 440. With the 120 kHz margin 422.12 MHz still passes, and 10 kHz more brings up the
    // question.
    channel(1).rxFrequency = 406000000 + 16000000 + 120000;
    EXPECT_EQ(withMessages(), -1);
    channel(1).rxFrequency += 10000;
    boxes.queueAnswer(MsgResult::No);
    EXPECT_EQ(withMessages(), 16);
    // High band: the 16 MHz end below the High point.
    parms.RadioInfo.highBand = true;
    // The window now starts at 440 - 16 = 424 MHz, so 410 MHz would be too low for receiving. The
    // Tx frequencies stay at 410, as the window does not limit them.
    for (ChannelParms& c : parms.RadioInfo.channels) c.rxFrequency = 430000000;
    channel(1).rxFrequency = 440000000 - 16000000 - 120000;
    EXPECT_EQ(withMessages(), -1);
}

// Without messages, one out-of-range frequency is corrected per run, to 1.2 MHz below the low
// point: 450 - 1.2 = 448.8 MHz. The 0 tells the caller that something changed, and the validator
// has to be called again to reach the later faults.
TEST_F(Validation, SilentRangeCorrectionEndsTheRun) {
    channel(2).rxFrequency = 300000000;
    channel(3).rxFrequency = 200000000;
    channel(4).txFrequency = 455000001;  // off the raster, left for the next run
    EXPECT_EQ(ValidateFrequencies(parms, false, engineering), 0);
    EXPECT_EQ(channel(2).rxFrequency, 448800000);
    EXPECT_EQ(channel(3).rxFrequency, 200000000);
    EXPECT_EQ(channel(4).txFrequency, 455000001);
    EXPECT_EQ(ValidateFrequencies(parms, false, engineering), 0);
    EXPECT_EQ(channel(3).rxFrequency, 448800000);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(Validation, SpecialFrequencies) {
    deck(1, 6, 2);
    setPlan(1, 6, 150000000, 175000000);
    for (ChannelParms& c : parms.RadioInfo.channels) c.rxFrequency = c.txFrequency = 160000000;
    channel(1).rxFrequency = channel(1).txFrequency = 154456250;
    EXPECT_EQ(withMessages(), -1);         // special: no raster check
    parms.RadioInfo.channelBandwidth = 1;  // no longer special; 175 906 250 is a 3.125 kHz multiple
    EXPECT_EQ(withMessages(), -1);
    // One hertz off the listed frequency, which also takes it off the three rasters named in the
    // message.
    channel(1).txFrequency = 154456251;
    EXPECT_EQ(withMessages(), 0);
    EXPECT_EQ(boxes.shown().back().text,
              "Tx Frequency (154.456251 MHz) is NOT on a 2.50, 3.125, or 4.00 kHZ Channel Spacing.");

    // A pair of which at least one frequency is special, with the code and text shown to the user
    // and the pair that the silent run leaves behind.
    struct Pair {
        int32_t rx, tx;
        int16_t result;
        const char* text;
        int32_t silentRx, silentTx;
    };
    const Pair pairs[] = {
        {154456250, 154463750, 1,
         "The Rx Frequency (154.456250 MHz) and Tx Frequency (154.463750 MHz) are both Special (Splinter) "
         "Frequencies and are NOT the same.",
         154456250, 154456250},
        {154456250, 160000000, 1,
         "The Rx Frequency (154.456250 MHz) is a Special (Splinter) Frequency and Tx Frequency (160.000000 "
         "MHz) is NOT.",
         154456250, 154456250},
        {160000000, 173396250, 17,
         "The Tx Frequency (173.396250 MHz) is a Special (Splinter) Frequency and Rx Frequency (160.000000 "
         "MHz) is NOT.",
         173396250, 173396250},
    };
    parms.RadioInfo.channelBandwidth = 2;
    // Makes channel 1 a valid special pair again, so that channel 2 is the only fault.
    channel(1).txFrequency = 154456250;
    for (const Pair& p : pairs) {
        channel(2).rxFrequency = p.rx;
        channel(2).txFrequency = p.tx;
        boxes.clear();
        EXPECT_EQ(withMessages(), p.result);
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].title, "Invalid Frequency Pair!");
        EXPECT_EQ(boxes.shown()[0].text,
                  std::string(p.text) +
                      "\r\nIf you want to use one of the Special Frequencies, both the Rx "
                      "and Tx Frequencies must be the same");
        // Works on a copy so that the correction does not carry over. The special frequency is
        // copied to the other side, and the Rx one wins if both are special. Unlike a range
        // correction, this one still returns -1.
        RadioParms copy = parms;
        EXPECT_EQ(ValidateFrequencies(copy, false, engineering), -1);
        EXPECT_EQ(copy.RadioInfo.channels[1].rxFrequency, p.silentRx);
        EXPECT_EQ(copy.RadioInfo.channels[1].txFrequency, p.silentTx);
    }
}

// At this frequency the channels pass only with bandwidth 2. With messages the user gets 255,
// which names no channel; silently the bandwidth is switched to 2 and the run counts as valid.
TEST_F(Validation, ListedFrequencyOfTheQ647NeedsTheQuarterBandwidth) {
    deck(4, 4, 0);
    setPlan(4, 4, 136000000, 174000000);
    for (ChannelParms& c : parms.RadioInfo.channels) c.rxFrequency = c.txFrequency = 160000000;
    channel(5).rxFrequency = channel(5).txFrequency = 173237500;
    EXPECT_EQ(withMessages(), 255);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].title, "Invalid Channel Bandwidth!");
    EXPECT_EQ(
        boxes.shown()[0].text,
        "One of the Frequencies is a Special (Splinter) Frequency that is only valid in 6.25kHz Channel "
        "Bandwidth Mode.\r\nIf you want to use one of the Special Frequencies, the Channel Bandwidth must be "
        "set to 6.25kHz");
    EXPECT_EQ(ValidateFrequencies(parms, false, engineering), -1);
    EXPECT_EQ(parms.RadioInfo.channelBandwidth, 2);
}

TEST_F(Validation, ChannelRaster) {
    struct Case {
        int32_t type, range, rx, tx;
        bool engineering;
        int16_t result;
        const char* text;
    };
    // The allowed steps depend on deck type and range. 455 002 500 is 91 000.5 steps of 5 kHz and
    // fails, but passes in engineering mode. Type 1 also allows 7.5 kHz steps in range 4, though
    // range 9 does not list them. Type 3 uses 1.25 kHz, so 625 Hz is half a step off.
    const Case cases[] = {
        {0, 5, 455005000, 455010000, false, -1, ""},
        {0, 5, 455002500, 455000000, false, 16,
         "Rx Frequency (455.002500 MHz) is NOT on a 6.25, 10.00 or 5.00 kHz Channel Spacing."},
        {0, 5, 455002500, 455000000, true, -1, ""},
        {1, 4, 150007500, 150001000, false, 0,
         "Tx Frequency (150.001000 MHz) is NOT on a 6.25, 10.00, 7.50 or 5.00 kHz Channel Spacing."},
        {1, 9, 150001000, 150000000, false, 16,
         "Rx Frequency (150.001000 MHz) is NOT on a 6.25, 10.00 or 5.00 kHz Channel Spacing."},
        {3, 3, 450000625, 450000000, false, 16,
         "Rx Frequency (450.000625 MHz) is NOT on a 1.25 kHz Channel Spacing."},
        {3, 3, 450000625, 450000001, true, -1, ""},
        {2, 5, 900002500, 900005000, false, 16,
         "Rx Frequency (900.002500 MHz) is NOT on a 6.25, 10.00 or 5.00 kHz Channel Spacing."},
    };
    for (const Case& c : cases) {
        engineering = c.engineering;
        deck(c.type, c.range, 0);
        // Centres the plan on the Rx frequency so that the range check cannot be what fails.
        setPlan(c.type, c.range, c.rx - 5000000, c.rx + 5000000);
        for (ChannelParms& ch : parms.RadioInfo.channels) ch.rxFrequency = ch.txFrequency = c.rx;
        channel(1).rxFrequency = c.rx;
        channel(1).txFrequency = c.tx;
        boxes.clear();
        EXPECT_EQ(withMessages(), c.result) << c.text;
        if (c.result == -1) {
            EXPECT_TRUE(boxes.shown().empty());
        } else {
            // When the Rx is off the raster, all channels share the fault, yet one box appears:
            // this pass stops at the first bad frequency.
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.shown()[0].text, c.text);
            EXPECT_EQ(boxes.shown()[0].title, "Invalid Frequency!");
        }
    }
}

TEST_F(Validation, SilentRasterMovesDownOntoTheSynthesizerRaster) {
    deck(1, 4, 0);
    setPlan(1, 4, 140000000, 160000000);
    for (ChannelParms& c : parms.RadioInfo.channels) c.rxFrequency = c.txFrequency = 150000000;
    channel(1).rxFrequency = 150001000;  // 171 451 000 falls to 171 450 000
    channel(1).txFrequency = 150008000;
    // Rx and Tx are both corrected in this one run, which again returns 0 to report a change.
    EXPECT_EQ(ValidateFrequencies(parms, false, engineering), 0);
    EXPECT_EQ(channel(1).rxFrequency, 150000000);
    // Moves down by 500 Hz to the nearest step below, 20 001 x 7500 Hz.
    EXPECT_EQ(channel(1).txFrequency, 150007500);
}

}  // namespace
