// Synthesizer bytes of every deck kind from the worked rows, round trips on each deck's channel
// raster and the bit mirroring.
#include "deck/synth.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "deck/deck_fixture.h"
#include "deck/radiotables.h"

using namespace tgx;

namespace {

// Checks the conversion from a frequency to the 13 synthesizer bytes and back. FreqToSynth fills
// the words, SetSynthBits mirrors them into an image whose fields can be read in order, and
// SynthToFreq must recover the frequency from the words. Expected bytes are written as hex text,
// which hexBytes parses, so a text has to hold 13 values. Most tests run on a fixture that loads
// the global plan first, because CN and interpolated FC values come from it.
SynthBytes hexBytes(const char* text) {
    SynthBytes out{};
    std::istringstream in(text);
    for (int i = 0; i < kSynthBytes; ++i) {
        int v = 0;
        in >> std::hex >> v;
        out[i] = static_cast<int16_t>(v);
    }
    return out;
}

// Plans loaded and every CN at 90, so that the CN byte of the rows below is fixed.
class Synthesizers : public test::FreshDeckTables {
  protected:
    void SetUp() override {
        test::FreshDeckTables::SetUp();
        InitRadioTables();
        // Has to follow InitRadioTables, which builds the plan being changed. 90 is the 5A seen in
        // image byte 5 of the SA7025 rows.
        for (RadioSpecPoint& p : workingRadioSpecs.RadioSpecs) p.rxCn = p.txCn = 90;
    }
};

// Both texts describe the same bytes: image byte i is words byte 12 - i with its bits reversed. In
// the first SA7025 row the last word, 80, becomes the first image byte, 01.
struct Row {
    int32_t deckType, range;
    bool isTx;
    int32_t frequency;
    const char* image;
    const char* words;
};

void expectRows(const std::vector<Row>& rows, bool sa7026) {
    for (const Row& r : rows) {
        SCOPED_TRACE(::testing::Message()
                     << r.deckType << "/" << r.range << (r.isTx ? " tx " : " rx ") << r.frequency);
        SynthBytes words{};
        FreqToSynth(words, 0, r.frequency, r.deckType, r.range, r.isTx, sa7026, FcAdjustBlock{}, 90);
        EXPECT_EQ(words, hexBytes(r.words));
        SynthBytes image{};
        SetSynthBits(image, words, kSynthBytes);
        EXPECT_EQ(image, hexBytes(r.image));
        // The side is not passed in, so it has to be found in the words. In the rows the lowest
        // bit of image byte 0 is 1 for transmit and 0 for receive.
        EXPECT_EQ(SynthToFreq(words, r.deckType, r.range, sa7026), r.frequency);
    }
}

TEST_F(Synthesizers, SA7025WorkedRows) {
    expectRows(
        {
            {0, 0, true, 450000000, "01 00 85 40 80 5A 02 90 00 80 A1 5E 22",
             "44 7A 85 01 00 09 40 5A 01 02 A1 00 80"},
            {0, 0, false, 450012500, "00 20 97 03 80 5A 02 90 00 80 A1 5E 22",
             "44 7A 85 01 00 09 40 5A 01 C0 E9 04 00"},
            {1, 4, true, 150007500, "01 10 38 30 80 5A 02 92 48 80 A1 8C 24",
             "24 31 85 01 12 49 40 5A 01 0C 1C 08 80"},
            {1, 0, true, 150002500, "09 10 6E 04 80 5A 02 94 47 80 A3 6B 26",
             "64 D6 C5 01 E2 29 40 5A 01 20 76 08 90"},
            {2, 0, false, 928012500, "02 20 FD 33 80 5A 02 91 B5 00 A1 5E 26",
             "64 7A 85 00 AD 89 40 5A 01 CC BF 04 40"},
            {1, 6, false, 154456250, "08 20 77 77 80 5A 02 98 89 80 A3 69 2E",
             "74 96 C5 01 91 19 40 5A 01 EE EE 04 10"},
        },
        false);
}

// In the second row image bytes 2 and 3, 9D 2C, are 40 236 = 4 x 10 059, and byte 1, 08, is 4 x 2.
// The divider 10 059 plus a fraction of 2/8, at 50 kHz, gives 502 962 500; less the receive offset
// of 52 950 000 this is 450 012 500.
TEST_F(Synthesizers, SA7026WorkedRows) {
    expectRows(
        {
            {0, 0, true, 450000000, "11 00 8C A0 55 EA 5A 80 00 00 C0 00 00",
             "00 00 03 00 00 01 5A 57 AA 05 31 00 88"},
            {0, 0, false, 450012500, "10 08 9D 2C 55 EA 5A 80 00 00 C0 00 00",
             "00 00 03 00 00 01 5A 57 AA 34 B9 10 08"},
            {1, 4, true, 150007500, "11 24 3E 80 58 C3 5A 82 48 00 C0 00 00",
             "00 00 03 00 12 41 5A C3 1A 01 7C 24 88"},
            {1, 0, true, 150003125, "19 04 5D C0 6B C3 5A 83 6C 00 C0 00 00",
             "00 00 03 00 36 C1 5A C3 D6 03 BA 20 98"},
            {2, 0, false, 928012500, "12 09 06 8C 55 EB 5A 86 D4 00 C0 00 00",
             "00 00 03 00 2B 61 5A D7 AA 31 60 90 48"},
            {1, 6, false, 154456250, "18 08 89 1C 76 93 5A 88 89 01 C0 00 00",
             "00 00 03 80 91 11 5A C9 6E 38 91 10 18"},
        },
        true);
}

TEST_F(Synthesizers, WideBandWorkedRowsIgnoreTheSA7026Flag) {
    struct WideRow {
        int32_t frequency;
        bool isTx;
        int16_t half;
        const char *image, *words;
    };
    const WideRow rows[] = {
        {450012500, true, 1, "11 29 55 02 46 B4 B0 80 00 00 C0 00 00",
         "00 00 03 00 00 01 0D 2D 62 40 AA 94 88"},
        {450012500, false, 0, "10 29 55 02 46 B4 90 80 00 00 C0 00 00",
         "00 00 03 00 00 01 09 2D 62 40 AA 94 08"},
        {403000000, true, 0, "11 12 B0 02 46 01 50 80 00 00 C0 00 00",
         "00 00 03 00 00 01 0A 80 62 40 0D 48 88"},
    };
    for (const WideRow& r : rows) {
        for (int32_t deckType : {3, 4}) {
            for (bool sa7026 : {false, true}) {
                SynthBytes words{};
                // One set of bytes must hold for both deck types and both flag values. The FC
                // value 77 would be 4D, which appears in no row, so it has no effect here.
                FreqToSynth(words, r.half, r.frequency, deckType, 5, r.isTx, sa7026, FcAdjustBlock{}, 77);
                EXPECT_EQ(words, hexBytes(r.words)) << r.frequency;
                SynthBytes image{};
                SetSynthBits(image, words, kSynthBytes);
                EXPECT_EQ(image, hexBytes(r.image));
                EXPECT_EQ(SynthToFreq(words, deckType, 5, sa7026), r.frequency);
            }
        }
    }
}

TEST_F(Synthesizers, OffRasterFrequenciesAreLoweredOntoIt) {
    struct Case {
        int32_t deckType, range;
        bool sa7026, engineering;
        int32_t frequency, readBack;
    };
    // The rows all transmit, so no receive offset enters. 150 003 125 lies above 150 000 000 on
    // the 4 kHz step and 150 002 500 on the 2.5 kHz step, and the higher of the two is used.
    const Case cases[] = {
        {1, 0, false, false, 150001000, 150000000},
        {1, 0, false, false, 150003125, 150002500},  // no 3.125 kHz step on the SA7025
        {1, 0, true, false, 150003125, 150003125},
        {0, 0, false, false, 450002500, 450000000},
        {0, 0, false, true, 450002500, 450002500},  // engineering mode adds the 2.5 kHz step
        {2, 5, false, false, 900002500, 900000000},
    };
    for (const Case& c : cases) {
        SynthBytes words{};
        FreqToSynth(words, 0, c.frequency, c.deckType, c.range, true, c.sa7026, FcAdjustBlock{}, 0,
                    c.engineering);
        EXPECT_EQ(SynthToFreq(words, c.deckType, c.range, c.sa7026), c.readBack) << c.frequency;
    }
}

TEST_F(Synthesizers, EngineeringStepsOnTheQ690RoundTheAuxiliaryDivider) {
    SynthBytes words{}, image{};
    // 900 002 500 is 45 000 1/8 times 20 kHz, so it comes back exactly. The reference count
    // follows from 875 x 20 kHz = 17.5 MHz. The auxiliary count is 437 (1B5) at 50 kHz in the
    // worked Q690 row, which is 21.85 MHz, or 1092.5 x 20 kHz.
    FreqToSynthSA7025(words, 900002500, 2, 5, true, true);
    SetSynthBits(image, words, kSynthBytes);
    EXPECT_EQ((image[10] & 15) * 256 + image[11], 875);  // NR at 20 kHz comparison
    EXPECT_EQ((image[7] & 15) * 256 + image[8], 1092);   // 1092.5, half to even
    EXPECT_EQ(SynthToFreqSA7025(words, 2, 5), 900002500);
}

TEST_F(Synthesizers, MainDividerSplitsIntoCounts) {
    // Transmit frequencies of deck type 0 at a 50 kHz comparison frequency: N = f / 50000.
    struct Case {
        int32_t n;
        int count64, count65, count72;
    };
    // The counts satisfy N = 64 x (count64 + 2) + 65 x count65 + 72 x (count72 + 1). For 9027 that
    // is 64 x 129 + 65 x 3 + 72 x 8 = 8256 + 195 + 576.
    for (const Case& c : {Case{9000, 133, 0, 4}, Case{10059, 151, 3, 0}, Case{9027, 127, 3, 7}}) {
        SynthBytes words{}, image{};
        FreqToSynthSA7025(words, c.n * 50000, 0, 5, true, false);
        SetSynthBits(image, words, kSynthBytes);
        // Counts of 12 bits sit in the low half of one byte and the whole of the next.
        EXPECT_EQ((image[1] & 15) * 256 + image[2], c.count64) << c.n;
        EXPECT_EQ(image[3] & 15, c.count65) << c.n;
        EXPECT_EQ(image[3] >> 4, c.count72) << c.n;
        EXPECT_EQ(SynthToFreqSA7025(words, 0, 5), c.n * 50000);
    }
}

TEST_F(Synthesizers, SA7025WordsWithAnotherPrescalerUseTheTwoCountFormula) {
    SynthBytes image = hexBytes("01 00 85 40 80 5A 02 90 00 80 A1 5E 22");
    image[6] = 1;  // prescaler 1: N = 64 x (133 + 2) + 65 x 0x40
    SynthBytes words{};
    // The image is turned back into words by the same call, since the mirroring is its own
    // inverse. In this form image byte 3 is one count, 64, and not two 4-bit counts, so N = 8640 +
    // 4160 = 12 800.
    SetSynthBits(words, image, kSynthBytes);
    EXPECT_EQ(SynthToFreqSA7025(words, 0, 0), (64 * 135 + 65 * 0x40) * 50000);
}

TEST_F(Synthesizers, WordsWithoutAReferenceDividerGiveFrequencyZero) {
    // A reference count of zero leaves no comparison frequency to compute. The side bit is also
    // zero, meaning receive, so the exact 0 shows that no receive offset is taken off either.
    const SynthBytes zeros{};
    for (bool sa7026 : {false, true})
        for (int32_t deckType : {0, 1, 2}) EXPECT_EQ(SynthToFreq(zeros, deckType, 5, sa7026), 0);
}

TEST_F(Synthesizers, FcValueByteIsGivenOrInterpolatedAndNeverChangesTheFrequency) {
    FcAdjustBlock fc{};
    SynthBytes words{}, image{};
    // Zero is a valid given value, and 0x1FF shows that just the low eight bits are stored, as
    // 255.
    for (int16_t value : {int16_t{0}, int16_t{200}, int16_t{0x1FF}}) {
        FreqToSynthSA7026(words, 450000000, 0, 5, true, fc, value, false);
        SetSynthBits(image, words, kSynthBytes);
        EXPECT_EQ(image[6], value & 255);
        EXPECT_EQ(SynthToFreqSA7026(words, 0, 5), 450000000);
    }
    // A value of -1 asks for interpolation. The adjust block is all zero, so the values come from
    // the plan.
    FreqToSynthSA7026(words, 450000000, 0, 5, true, fc, -1, false);
    SetSynthBits(image, words, kSynthBytes);
    EXPECT_EQ(image[6], InterpolateSA7026Fc(450000000, 0, 5, true, fc));
}

// Every deck and offered range, both synthesizers and sides: frequencies whose synthesizer
// frequency is a multiple of one of the deck's steps come back exactly.
TEST_F(Synthesizers, ChannelRasterRoundTripsOnEveryDeckAndRange) {
    int checked = 0;
    for (int32_t deckType = 0; deckType < kDeckTypeCount; ++deckType) {
        for (int32_t range = 0; range < kRangeCount; ++range) {
            if (!rangeAvailable[deckType][range]) continue;
            // Each deck is tried on steps it can reach: deck type 1 adds 7.5 kHz in ranges 4 and 5
            // and switches to finer steps in its other ranges except 9, while types 3 and 4 go
            // down to single Hz.
            std::vector<int32_t> steps = {6250, 10000, 5000};
            if (deckType == 1 && (range == 4 || range == 5)) steps.push_back(7500);
            if (deckType == 1 && range != 4 && range != 5 && range != 9) steps = {2500, 4000, 3125};
            if (deckType >= 3) steps = {1250, 1};
            for (bool sa7026 : {false, true}) {
                for (bool isTx : {false, true}) {
                    const int32_t offset = isTx ? 0 : RxOffset(deckType);
                    for (int p = 0; p < kTunePointCount; ++p) {
                        const RadioSpecPoint& point =
                            workingRadioSpecs.RadioSpecs[RadioSpecIndex(deckType, range, p)];
                        const int32_t base = isTx ? point.txFrequency : point.rxFrequency;
                        for (int32_t step : steps) {
                            if (step == 3125 && !sa7026) continue;
                            // The raster applies to the synthesizer frequency, so the offset is
                            // added before rounding down and taken off again afterwards. For a
                            // receive base of 150 000 000 on deck type 1, 171 450 000 goes down to
                            // 171 448 000 at the 4 kHz step, and the first frequency tried is 149
                            // 998 000.
                            const int64_t lo = (int64_t{base} + offset) / step * step;
                            for (int k = 0; k < 20; ++k) {
                                const int32_t f = static_cast<int32_t>(lo + int64_t{k} * step - offset);
                                SynthBytes words{};
                                FreqToSynth(words, 0, f, deckType, range, isTx, sa7026, FcAdjustBlock{}, -1);
                                ASSERT_EQ(SynthToFreq(words, deckType, range, sa7026), f)
                                    << deckType << "/" << range << (sa7026 ? " SA7026" : " SA7025")
                                    << (isTx ? " tx" : " rx") << " step " << step;
                                ++checked;
                            }
                        }
                    }
                }
            }
        }
    }
    // Guards against a run in which rangeAvailable is empty and the loops pass without a single
    // check.
    EXPECT_GT(checked, 1000);
}

TEST(SynthBits, MirrorsBytesAndBitsAndIsItsOwnInverse) {
    SynthBytes source{}, target{}, back{};
    source[0] = 1;
    SetSynthBits(target, source, kSynthBytes);
    SynthBytes expected{};
    expected[12] = 128;
    EXPECT_EQ(target, expected);
    source[0] = 0x1FF;  // only the low eight bits count
    SetSynthBits(target, source, kSynthBytes);
    EXPECT_EQ(target[12], 0xFF);
    // The pattern gives 13 different bytes, so a swapped pair would show.
    for (int i = 0; i < kSynthBytes; ++i) source[i] = static_cast<int16_t>((i * 37 + 11) & 255);
    SetSynthBits(target, source, kSynthBytes);
    SetSynthBits(back, target, kSynthBytes);
    EXPECT_EQ(back, source);
    const SynthBytes before = target;
    // A count of zero must leave the target as it was.
    SetSynthBits(target, source, 0);
    EXPECT_EQ(target, before);
}

}  // namespace
