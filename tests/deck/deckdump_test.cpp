// The radio deck dump parser: completeness of the lines, the header and channel decoding, and a
// dump built from real synthesizer images.
#include "deck/deckdump.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

#include "deck/deck_fixture.h"
#include "deck/radiotables.h"
#include "deck/synth.h"
#include "util/bytes.h"

using namespace tgx;

namespace {

using Block = std::array<int16_t, kDeckBlockBytes>;

class DeckDump : public test::FreshDeckTables {
  protected:
    void SetUp() override {
        test::FreshDeckTables::SetUp();
        InitRadioTables();
        header[0] = 20;  // Q610, full channel
        header[1] = 0x11;
        header[2] = 0x94;
        header[5] = 5;  // range 5
        header[6] = 200;
        header[7] = 33;
        for (int i = 8; i <= 16; ++i) header[i] = static_cast<int16_t>(i * 3);
        header[17] = 110;
        header[18] = 250;
        for (int i = 19; i <= 30; ++i) header[i] = static_cast<int16_t>(i + 100);
        header[31] = 5;
        header[32] = 77;
        header[33] = 88;
        for (int c = 0; c < 16; ++c) channels[c] = channelBlock(low() + 25000 + c * 1000000, c);
    }

    static int32_t low() { return workingRadioSpecs.RadioSpecs[RadioSpecIndex(0, 5, 0)].rxFrequency; }

    static Block channelBlock(int32_t frequency, int c) {
        Block b{};
        FreqToSynth(std::span<int16_t>(b.data(), kSynthBytes), 0, frequency, 0, 5, false, false, {}, -1);
        FreqToSynth(std::span<int16_t>(b.data() + 15, kSynthBytes), 0, frequency, 0, 5, true, false, {}, -1);
        b[13] = static_cast<int16_t>(10 + c);
        b[14] = 20;
        for (int i = 28; i <= 31; ++i) b[i] = static_cast<int16_t>(i + c);
        b[32] = 100;
        b[33] = 60;
        b[34] = 0;  // replaced by the deviation setting
        b[35] = 70;
        return b;
    }

    static std::string line(const char* key, const Block& b, const char* separator = "") {
        std::string text = key;
        for (int16_t v : b) text += ByteToHex(v) + separator;
        return text + "\r";
    }

    std::string dump(int channelLines, const char* separator = "") const {
        std::string text = "001:Radio Deck  0\r" + line("000:", header);
        for (int c = 1; c <= channelLines; ++c) {
            char key[16];
            std::snprintf(key, sizeof key, "%03d:", c);
            text += line(key, channels[c - 1], separator);
        }
        return text;
    }

    Block header{};
    std::array<Block, 16> channels{};
};

}  // namespace

TEST_F(DeckDump, DecodesHeaderAndChannel) {
    RadioInfo radio;
    radio.channels[1].rxFrequency = 4242;
    int16_t lines = -1;
    ASSERT_EQ(ParseRadioDeck(lines, radio, dump(1), 0, 40, false), "");
    EXPECT_EQ(lines, 1);
    EXPECT_EQ(radio.radioType, 0);
    EXPECT_EQ(radio.channelBandwidth, 0);
    EXPECT_EQ(radio.radioRange, 5);
    EXPECT_EQ(radio.lowestFrequency, 0x1194);
    EXPECT_EQ(radio.rssiCal, -56);
    EXPECT_EQ(radio.powerCal, 33);
    EXPECT_EQ(radio.frontEndAdj, (Triple{24, 27, 30}));
    EXPECT_EQ(radio.powerAdj, (Triple{42, 45, 48}));
    EXPECT_EQ(radio.rssiThreshold, 20);
    EXPECT_EQ(radio.specialChanFreqWarp, -6);
    EXPECT_EQ(radio.fcAdjust.RxMod8, (Triple{119, 120, 121}));
    EXPECT_EQ(radio.fcAdjust.TxMod5, (Triple{128, 129, 130}));
    EXPECT_TRUE(radio.q6x7Bw25kAvailable);
    EXPECT_FALSE(radio.q6x7Bw12p5kAvailable);
    EXPECT_TRUE(radio.q6x7Bw6p25kAvailable);
    EXPECT_EQ(radio.q657AltDevSet, 77);
    const ChannelParms& ch = radio.channels[0];
    EXPECT_EQ(ch.rxFrequency, low() + 25000);
    EXPECT_EQ(ch.txFrequency, low() + 25000);
    EXPECT_EQ(ch.frontEndSet, 10);
    EXPECT_EQ(ch.modulationSet, 28);
    EXPECT_EQ(ch.powerMeter, 31);
    EXPECT_EQ(ch.frequencyWarp, -28);
    EXPECT_EQ(ch.deviationAdjust, 60);
    EXPECT_EQ(ch.rxGainAdjust, 70);
    EXPECT_FALSE(radio.sa7026Synth);
    EXPECT_EQ(radio.channels[1].rxFrequency, 4242);  // one channel only
}

TEST_F(DeckDump, SixteenChannelsWithSeparatorsAndPendingSplits) {
    channels[3] = Block{};  // decodes to 0 Hz: becomes a copy of channel 0
    const std::string text = dump(16, " ");
    RadioInfo whole;
    int16_t lines = 0;
    ASSERT_EQ(ParseRadioDeck(lines, whole, text, 0, 40, true), "");
    EXPECT_EQ(lines, 16);
    for (int c = 0; c < 16; ++c) {
        if (c == 3) continue;
        EXPECT_EQ(whole.channels[c].rxFrequency, low() + 25000 + c * 1000000) << c;
        EXPECT_EQ(whole.channels[c].frontEndSet, 10 + c) << c;
    }
    EXPECT_EQ(whole.channels[3], whole.channels[0]);
    // Blanks between the bytes must decode as the plain dump does.
    RadioInfo plain;
    channels[3] = Block{};
    ASSERT_EQ(ParseRadioDeck(lines, plain, dump(16), 0, 40, true), "");
    EXPECT_EQ(plain, whole);
    for (size_t i = 1; i + 1 < text.size(); i += 7) {
        RadioInfo r;
        std::string pending = ParseRadioDeck(lines, r, text.substr(0, i), 0, 40, true);
        if (!pending.empty()) {  // only the last line's trailing separator and CR may be missing
            EXPECT_EQ(r, RadioInfo{});
            EXPECT_EQ(ParseRadioDeck(lines, r, pending + text.substr(i), 0, 40, true), "");
        }
        EXPECT_EQ(r, whole) << "split at " << i;
    }
}

TEST_F(DeckDump, IncompleteDumps) {
    RadioInfo radio;
    int16_t lines = -1;
    std::string text = dump(15);
    EXPECT_EQ(ParseRadioDeck(lines, radio, text, 0, 40, true), text);
    EXPECT_EQ(lines, 15);
    EXPECT_EQ(radio, RadioInfo{});
    // 79 characters of header data are not a line.
    lines = -1;
    text = "001:Radio Deck 0\r000:" + std::string(79, '1') + "\r001:" + std::string(80, '1') + "\r";
    EXPECT_EQ(ParseRadioDeck(lines, radio, text, 0, 40, false), text);
    EXPECT_EQ(lines, -1);
    // The image is never smaller than two blocks, so a larger minimum keeps it pending.
    EXPECT_EQ(ParseRadioDeck(lines, radio, dump(1), 0, 81, false), dump(1));
    EXPECT_EQ(ParseRadioDeck(lines, radio, "001:Radio Deck  1\r", 0, 40, false), "001:Radio Deck  1\r");
}

TEST_F(DeckDump, LastLineWithoutCrAndRepeatedDump) {
    std::string text = dump(1);
    text.pop_back();
    RadioInfo radio;
    int16_t lines = 0;
    EXPECT_EQ(ParseRadioDeck(lines, radio, text, 0, 40, false), "");
    // A repeated request after an incomplete dump: the second dump is read whole, however many
    // lines the first left in front of it.
    const std::string first = dump(0);
    header[7] = 99;
    RadioInfo again;
    EXPECT_EQ(ParseRadioDeck(lines, again, first + first + dump(1), 0, 40, false), "");
    EXPECT_EQ(again.powerCal, 99);
}

TEST_F(DeckDump, SpecialFrequencyWarpAndSa7026) {
    specialFreqs[0] = SpecialFreq{};
    specialFreqs[0].deckType = 0;
    specialFreqs[0].range = 5;
    specialFreqs[0].bandwidth = 0;
    specialFreqs[0].frequency = low() + 25000;
    header[18] = 256 - 100;  // special warp -100
    channels[0][32] = 255;
    RadioInfo radio;
    int16_t lines = 0;
    ASSERT_EQ(ParseRadioDeck(lines, radio, dump(1), 0, 40, false), "");
    EXPECT_EQ(radio.channels[0].frequencyWarp, 127);
    channels[0][27] |= 8;  // the transmit block marks an SA7026 deck
    ASSERT_EQ(ParseRadioDeck(lines, radio, dump(1), 0, 40, false), "");
    EXPECT_TRUE(radio.sa7026Synth);
}

TEST_F(DeckDump, ADumpCutAnywhereReadsAsTheWholeOne) {
    for (const char* separator : {"", " ", ","}) {
        const std::string text = dump(16, separator) + "\n";
        RadioInfo whole;
        int16_t lines = 0;
        ASSERT_EQ(ParseRadioDeck(lines, whole, text, 0, 40, true), "");
        // From the first character on: an empty pending text has nothing to hold back, so it comes
        // back empty and only the caller can tell that no reply arrived.
        for (size_t i = 1; i <= text.size(); ++i) {
            RadioInfo r;
            lines = 0;
            const std::string pending = ParseRadioDeck(lines, r, text.substr(0, i), 0, 40, true);
            if (pending.empty()) {
                // Only a dump whose last line has all its bytes may be taken before the rest.
                EXPECT_EQ(r, whole) << "separator '" << separator << "' cut at " << i;
                continue;
            }
            EXPECT_EQ(r, RadioInfo{}) << "cut at " << i;
            EXPECT_EQ(ParseRadioDeck(lines, r, pending + text.substr(i), 0, 40, true), "") << "cut at " << i;
            EXPECT_EQ(r, whole) << "separator '" << separator << "' cut at " << i;
            EXPECT_EQ(lines, 16);
        }
    }
}

TEST_F(DeckDump, ALineOfMoreThanOneBlock) {
    std::string text = dump(1);
    // The channel line carries four bytes more than its block.
    const size_t end = text.size() - 1;
    text.insert(end, "DEADBEEF");
    RadioInfo radio;
    int16_t lines = 0;
    const std::string pending = ParseRadioDeck(lines, radio, text, 0, 40, false);
    EXPECT_EQ(pending, "");
    RadioInfo plain;
    ASSERT_EQ(ParseRadioDeck(lines, plain, dump(1), 0, 40, false), "");
    EXPECT_EQ(radio, plain);
}
