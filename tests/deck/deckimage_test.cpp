// Tune record conversions, the deck image blocks and the calibration table record.
#include <gtest/gtest.h>

#include <vector>

#include "core/caltable.h"
#include "deck/caltables.h"
#include "deck/deck_fixture.h"
#include "deck/deckimage.h"
#include "deck/synth.h"
#include "deck/tuneconv.h"
#include "util/crc32.h"

using namespace tgx;

namespace {

// Starts each test from freshly reset deck tables and one known Q610 record. The base SetUp has to
// run before InitRadioTables, because the tables are global and a previous test may have changed
// them.
class DeckImage : public test::FreshDeckTables {
  protected:
    RadioParms parms;
    void SetUp() override {
        test::FreshDeckTables::SetUp();
        InitRadioTables();
        // Q610 range 5: 450, 460, 470 MHz.
        RadioInfo& r = parms.RadioInfo;
        r.radioType = 0;
        r.radioRange = 5;
        r.frontEndAdj = {100, 120, 130};
        r.modAdj = {10, 20, 30};
        r.powerAdj = {200, 200, 200};
        r.specialChanFreqWarp = 0;
        // Channel i sits at 450 + i MHz, and most settings are a base value plus i. A copied value
        // therefore shows its source: a gain of 40 came from channel 0, while channel 5 would have
        // given 45.
        for (int i = 0; i < kChannelCount; ++i) {
            ChannelParms& c = r.channels[i];
            c.rxFrequency = c.txFrequency = 450000000 + i * 1000000;
            // 255 is full scale for the user power, so a power DAC of 200 comes through unscaled
            // until a test lowers this value.
            c.userPowerSet = 255;
            c.rxGainSet = static_cast<int16_t>(40 + i);
            c.powerMeter = static_cast<int16_t>(50 + i);
            c.frequencyWarp = static_cast<int16_t>(i);
            c.deviationSet = static_cast<int16_t>(60 + i);
            c.deviationAdjust = static_cast<int16_t>(70 + i);
            c.rxGainAdjust = static_cast<int16_t>(80 + i);
        }
    }
};

// Frequencies and user power come from the channel asked for, the remaining settings from channel
// 0. At 455 MHz, halfway between the 450 and 460 MHz points, the front end is (100 + 120) / 2 =
// 110 and the modulation (10 + 20) / 2 = 15.
TEST_F(DeckImage, ParmsToTuneTakesTheChannelsFrequenciesAndChannelZerosSettings) {
    parms.RadioInfo.channels[5].userPowerSet = 128;
    parms.RadioInfo.q6x7Bw25kAvailable = true;
    TuneParms tune;
    // Set beforehand so that the false expected below proves the conversion resets it.
    tune.TxSelected = true;
    ParmsToTune(tune, parms, 5);
    EXPECT_FALSE(tune.TxSelected);
    EXPECT_EQ(tune.RxFreq, 455000000);
    EXPECT_EQ(tune.TxFreq, 455000000);
    EXPECT_EQ(tune.FrontSet, 110);
    EXPECT_EQ(tune.ModSet, 15);
    EXPECT_EQ(tune.UserPwrSet, 128);
    EXPECT_EQ(tune.PwrSet, 100);  // 128 / 255 x 200 = 100.39
    EXPECT_EQ(tune.GainSet, 40);
    EXPECT_EQ(tune.PwrMeter, 50);
    EXPECT_EQ(tune.FreqWarpAdj, 0);
    EXPECT_EQ(tune.DevSet, 60);
    EXPECT_EQ(tune.DevAdj, 70);
    EXPECT_EQ(tune.GainAdj, 80);
    EXPECT_FALSE(tune.bwInfoQ65725kAvail);  // only the wide-band decks carry the flags
    EXPECT_EQ(tune.RxFcSet, InterpolateSA7026Fc(455000000, 0, 5, false, parms.RadioInfo.fcAdjust));

    parms.RadioInfo.channels[5].userPowerSet = 0;
    ParmsToTune(tune, parms, 5);
    EXPECT_EQ(tune.PwrSet, 0);
}

// The result is channel 0's warp minus the record's special warp, limited to -128..127: 10 - 4 =
// 6, and 200 becomes 127. When a frequency is in the special list, that entry's warp is added too.
// If Rx and Tx match different entries the Rx one counts, giving 10 - 53 = -43 in the last case.
TEST_F(DeckImage, FrequencyWarpWithSpecialFrequencies) {
    struct Case {
        int16_t warp, special;
        int32_t rx, tx;
        int16_t result;
    };
    // Entry 0 (154 456 250) carries warp -53, entry 1 (154 463 750) -31.
    const Case cases[] = {
        {200, 0, 155000000, 155000000, 127},    {-300, 0, 155000000, 155000000, -128},
        {10, 4, 155000000, 155000000, 6},       {10, 0, 155000000, 154463750, 10 - 31},
        {10, 0, 154456250, 154463750, 10 - 53},
    };
    parms.RadioInfo.radioType = 1;
    parms.RadioInfo.radioRange = 6;
    parms.RadioInfo.channelBandwidth = 2;
    for (const Case& c : cases) {
        // The warp is set on channel 0 although channel 3 is converted, since the conversion reads
        // it from there.
        parms.RadioInfo.channels[0].frequencyWarp = c.warp;
        parms.RadioInfo.specialChanFreqWarp = c.special;
        parms.RadioInfo.channels[3].rxFrequency = c.rx;
        parms.RadioInfo.channels[3].txFrequency = c.tx;
        TuneParms tune;
        ParmsToTune(tune, parms, 3);
        EXPECT_EQ(tune.FreqWarpAdj, c.result) << c.warp << " " << c.rx << " " << c.tx;
    }
}

// Adjustments and shared settings go from the tune record to the whole channel list, while set
// values that depend on frequency are worked out again from each channel's own frequency.
TEST_F(DeckImage, TuneToParmsRecomputesEveryChannel) {
    TuneParms tune;
    ParmsToTune(tune, parms, 0);
    tune.FrontAdj = {50, 60, 70};
    tune.GainSet = 99;
    tune.FreqWarpAdj = -7;
    tune.RxFreq = 1;  // not written back
    parms.RadioInfo.channels[9].userPowerSet = 128;
    // Changed after the tune record was filled, so finding 33 afterwards shows that TuneToParms
    // does not write this field. The channels' warp of exactly -7 shows it is not mixed in either.
    parms.RadioInfo.specialChanFreqWarp = 33;
    TuneToParms(parms, tune);
    EXPECT_EQ(parms.RadioInfo.frontEndAdj, (Triple{50, 60, 70}));
    EXPECT_EQ(parms.RadioInfo.specialChanFreqWarp, 33);
    for (int i = 0; i < kChannelCount; ++i) {
        const ChannelParms& c = parms.RadioInfo.channels[i];
        EXPECT_EQ(c.rxFrequency, 450000000 + i * 1000000);
        EXPECT_EQ(c.frontEndSet, InterpolateDac(c.rxFrequency, 0, 5, false, Triple{50, 60, 70}));
        EXPECT_EQ(c.rxGainSet, 99);
        EXPECT_EQ(c.frequencyWarp, -7);
        EXPECT_EQ(c.deviationAdjust, 70);
    }
    // Power is scaled by the channel's own user setting: 128 / 255 x 200 = 100.39, cut to 100.
    EXPECT_EQ(parms.RadioInfo.channels[9].powerSet, 100);
    EXPECT_EQ(parms.RadioInfo.channels[10].frontEndSet, 60);
    // Channel 15 is at 465 MHz, halfway between the 460 and 470 MHz points: (60 + 70) / 2 = 65.
    EXPECT_EQ(parms.RadioInfo.channels[15].frontEndSet, 65);
    EXPECT_EQ(parms.RadioInfo.channels[5].frontEndSet, 55);
}

TEST_F(DeckImage, SetTuneFrequencyAndTestRecord) {
    TuneParms tune;
    ParmsToTune(tune, parms, 0);
    tune.UserPwrSet = 3;
    tune.PwrMeter = 9;
    // The last argument picks the calibration point, and the DAC values are taken straight from
    // it. Interpolating at 461 MHz would have given a modulation of 21, not 20. User power and the
    // power meter go back to 255 and 0.
    SetTuneFrequency(tune, 460000000, 461000000, 1);
    EXPECT_EQ(tune.FrontSet, 120);
    EXPECT_EQ(tune.ModSet, 20);
    EXPECT_EQ(tune.PwrSet, 200);
    EXPECT_EQ(tune.UserPwrSet, 255);
    EXPECT_EQ(tune.PwrMeter, 0);
    EXPECT_EQ(tune.DevSet, tune.DevAdj);
    SetTuneFrequency(tune, 1, 2, 3);
    EXPECT_EQ(tune.FrontSet, 120);  // no such point: the DAC values stay
    EXPECT_EQ(tune.RxFreq, 1);

    parms.RadioInfo.radioType = 3;
    parms.RadioInfo.q6x7Bw25kAvailable = parms.RadioInfo.q6x7Bw12p5kAvailable = true;
    parms.TableParms.RssiTempTable[2][3] = 77;
    TransceiverParms test;
    // Not part of the radio record, so it must survive the conversion.
    test.rxGainVpp = 1.5f;
    ParmsToTestRecord(test, parms);
    EXPECT_TRUE(test.bw25kAvail);
    EXPECT_TRUE(test.bw12p5kAvail);
    EXPECT_FALSE(test.bw6p25kAvail);
    EXPECT_EQ(test.rxGain, 80);
    EXPECT_EQ(test.tempComp.rssiTempTable[2][3], 77);
    EXPECT_EQ(test.rxGainVpp, 1.5f);
    // The record's flags are still true here. Only the radio type changed, and that alone must
    // clear a flag left in the test record by the previous call.
    parms.RadioInfo.radioType = 0;
    ParmsToTestRecord(test, parms);
    EXPECT_FALSE(test.bw25kAvail);
}

TEST_F(DeckImage, HeaderBlock) {
    TuneParms tune;
    ParmsToTune(tune, parms, 0);
    tune.RssiCalAdj = -3;
    tune.PwrCalAdj = 7;
    tune.SpecialChanFreqWarp = -2;
    tune.RssiThresh = 20;
    tune.fcAdjust.TxMod5 = {1, 2, 3};
    tune.AltDevSet = 11;
    tune.AltGainSet = 12;
    // The header holds the range ends in units of 100 kHz, high byte first. 450 962 500 / 100 000
    // is cut to 4509 = 0x119D, and the 470 MHz end gives 4700 = 0x125C.
    workingRadioSpecs.RadioSpecs[RadioSpecIndex(0, 5, 0)].rxFrequency = 450962500;
    std::vector<int16_t> b(129, 0);
    EXPECT_EQ(BuildDeckHeader(b, tune), 40);
    const std::vector<int16_t> head(b.begin(), b.begin() + 40);
    // Negative values are stored as bytes modulo 256: -3 becomes 253 and -2 becomes 254.
    const std::vector<int16_t> expected = {20,  0x11, 0x9D, 0x12, 0x5C, 5,  253, 7, 100, 120, 130, 10, 20, 30,
                                           200, 200,  200,  110,  254,  0,  0,   0, 0,   0,   0,   0,  0,  0,
                                           1,   2,    3,    0,    11,   12, 0,   0, 0,   0,   0,   0};
    EXPECT_EQ(head, expected);

    tune.RadioType = 3;
    tune.RadioRange = 3;
    tune.bwInfoQ65725kAvail = tune.bwInfoQ65712p5kAvail = true;
    BuildDeckHeader(b, tune);
    // The two bandwidth flags share this word as its two lowest bits, so both together give 3.
    EXPECT_EQ(b[31], 3);
    EXPECT_EQ(b[0], 220);
    EXPECT_EQ(b[5], 20);
    // The header needs 40 words. With one fewer the builder returns 0 and writes nothing, not even
    // the part that would fit.
    std::vector<int16_t> tiny(39, 0);
    EXPECT_EQ(BuildDeckHeader(tiny, tune), 0);
    EXPECT_EQ(tiny, std::vector<int16_t>(39, 0));
}

// The Rx synthesizer words start at 0 and the Tx words at 15, 13 each, with the DAC values behind
// each set. Decoding both sets back to 452 MHz checks them without listing raw words.
TEST_F(DeckImage, SynthesizerBlock) {
    TuneParms tune;
    ParmsToTune(tune, parms, 2);
    tune.UserPwrSet = 100;
    tune.PwrSet = 90;
    // The warp is stored with an offset of 128, so -128..127 maps onto 0..255.
    for (const auto& [warp, byte] : {std::pair{-128, 0}, std::pair{0, 128}, std::pair{127, 255}}) {
        tune.FreqWarpAdj = static_cast<int16_t>(warp);
        std::vector<int16_t> b(129, 0);
        EXPECT_EQ(BuildDeckSynth(b, tune, true, false), 40);
        EXPECT_EQ(b[32], byte);
        EXPECT_EQ(b[29], 100);
        EXPECT_EQ(b[30], 90);
        EXPECT_EQ(SynthToFreq(ConstByteSpan(b).subspan(0, 13), 0, 5, false), 452000000);
        EXPECT_EQ(SynthToFreq(ConstByteSpan(b).subspan(15, 13), 0, 5, false), 452000000);
        EXPECT_EQ(b[13], tune.FrontSet);
        EXPECT_EQ(b[14], tune.GainSet);
        EXPECT_EQ(b[28], tune.ModSet);
        EXPECT_EQ(b[35], tune.GainAdj);
        for (int i = 36; i < 129; ++i) EXPECT_EQ(b[i], 0) << i;
    }
    std::vector<int16_t> b(129, 0);
    // The last argument replaces the user power word with 255 but leaves the power DAC word as it
    // was.
    BuildDeckSynth(b, tune, true, true);
    EXPECT_EQ(b[29], 255);
    EXPECT_EQ(b[30], 90);

    // A Q647 half channel sets the bandwidth bit (word 6 bit 2) in both word sets.
    tune.RadioType = 4;
    tune.RadioRange = 4;
    for (int32_t bw : {0, 1, 2}) {
        tune.ChanBW = bw;
        BuildDeckSynth(b, tune, true, false);
        EXPECT_EQ((b[6] >> 2) & 1, bw == 1 ? 1 : 0);
        EXPECT_EQ((b[15 + 6] >> 2) & 1, bw == 1 ? 1 : 0);
    }
}

class TableRecord : public ::testing::Test {
  protected:
    // The checksum code works from this lookup table, so it is built before a record is encoded or
    // checked.
    void SetUp() override { BuildCrc32Table(0xEDB88320u); }
    static RadioParms sample() {
        RadioParms p;
        TableParms& t = p.TableParms;
        t.NumTablesPresent = 3;
        // Too large for the two bytes an ID gets in the record, to show what is lost on the way.
        t.RssiTableID = 70000;
        t.RssiTempTableID = 8000;
        t.PwrTableID = 300;
        for (int i = 0; i < 256; ++i) {
            t.RssiTable[i] = static_cast<int16_t>(130 - i / 3);
            // Because 7 is odd, the 256 entries take 256 different byte values, so a shifted or
            // swapped entry cannot go unnoticed.
            t.RssiTempTable[i / 16][i % 16] = static_cast<int16_t>((i * 7) & 255);
            t.PwrTable[i] = static_cast<int16_t>(i / 4);
        }
        return p;
    }
};

TEST_F(TableRecord, EncodeThenApplyReproducesTheTables) {
    const RadioParms p = sample();
    std::vector<int16_t> bytes(800, -1);
    // 7 bytes of count and IDs, three tables of 256 and a 4-byte CRC make 779.
    EXPECT_EQ(EncodeTableRecord(bytes, p), 779);
    EXPECT_EQ(bytes[1] * 256 + bytes[2], 4464);  // the low 16 bits of 70000
    // The temperature table starts at 7 + 256 = 263, so byte 300 is its entry 37, row 2 column 5.
    EXPECT_EQ(bytes[300], p.TableParms.RssiTempTable[2][5]);
    for (int i = 779; i < 800; ++i) EXPECT_EQ(bytes[i], -1);
    const uint32_t crc = UpdateCrc32(bytes, 775, RecordCrcStart(), 0);
    EXPECT_EQ(static_cast<uint32_t>(bytes[775] << 24 | bytes[776] << 16 | bytes[777] << 8 | bytes[778]), crc);

    RadioParms read;
    ApplyTableList(read, bytes);
    RadioParms expected = p;
    expected.TableParms.RssiTableID = 4464;
    expected.TableParms.tablesValid = true;
    expected.TableParms.tablesCrc = crc;
    EXPECT_EQ(read.TableParms, expected.TableParms);

    RadioParms zeros;
    EncodeTableRecord(bytes, zeros);
    ApplyTableList(read, bytes);
    EXPECT_TRUE(read.TableParms.tablesValid);
}

TEST_F(TableRecord, AnyChangedByteClearsTheTables) {
    std::vector<int16_t> good(800, 0);
    EncodeTableRecord(good, sample());
    // These positions cover the count, the IDs, both ends of the power table, the last temperature
    // entry and the CRC itself.
    for (int at : {0, 1, 6, 7, 300, 518, 519, 774, 775, 778}) {
        std::vector<int16_t> bytes = good;
        bytes[at] ^= 0x10;
        RadioParms read = sample();
        read.TableParms.tablesValid = true;
        ApplyTableList(read, bytes);
        const TableParms& t = read.TableParms;
        EXPECT_FALSE(t.tablesValid) << at;
        EXPECT_EQ(t.NumTablesPresent, 0);
        EXPECT_EQ(t.RssiTableID + t.RssiTempTableID + t.PwrTableID, 0);
        EXPECT_EQ(t.RssiTable, (std::array<int16_t, 256>{}));
        EXPECT_EQ(t.RssiTempTable, Grid16{});
        EXPECT_EQ(t.PwrTable, (std::array<int16_t, 256>{}));
        // A refused record still reports the CRC it carried. Doubles are used because a top byte
        // of 128 or more would overflow an int.
        EXPECT_EQ(t.tablesCrc,
                  bytes[775] * 16777216.0 + bytes[776] * 65536.0 + bytes[777] * 256.0 + bytes[778]);
    }
    // 700 entries cannot hold the 779-byte record, so the tables are cleared as for a bad CRC.
    RadioParms read = sample();
    ApplyTableList(read, std::vector<int16_t>(good.begin(), good.begin() + 700));
    EXPECT_FALSE(read.TableParms.tablesValid);
    EXPECT_EQ(read.TableParms.PwrTableID, 0);
}

}  // namespace
