// The production test file: round trips, the wide-band flags, and files written elsewhere.
#include "core/testfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "core/freqtext.h"
#include "deck/deck_fixture.h"
#include "deck/radiotables.h"
#include "platform/ini.h"
#include "testsupport.h"
#include "util/bytes.h"

using namespace tgx;
using test::readFile;
using test::writeFile;

namespace {

// Carries production test records to an INI-style text file and back, and pins what saving and
// loading do to them. fullRecord supplies a filled record, load writes hand-made text and reads it
// in, and SaveTestFile and LoadTestFile do the work under test on one path in the fixture's
// directory. Loading changes an existing record in place, so the tests compare what was replaced
// with what had to stay. When the file is replaced or removed by other means than a save, the
// profile cache is cleared before the next access.
class TestFile : public test::FreshDeckTables {
  protected:
    // dir belongs to the base class, which is constructed before this member, so its path can be
    // used here.
    std::string file = dir.path("unit.tst");

    void SetUp() override {
        test::FreshDeckTables::SetUp();
        InitRadioTables();
    }

    // The cache is cleared after the write so that a second load in one test reads the new text. A
    // failed ASSERT_TRUE leaves only this helper; the calling test runs on.
    void load(const std::string& text, TransceiverParms& record) {
        writeFile(file, text);
        ini::ClearProfileCache();
        ASSERT_TRUE(LoadTestFile(record, file));
    }

    // Every stored member with a value of its own; the grid's levels already those of the points.
    static TransceiverParms fullRecord() {
        // Copies whatever the global holds at the time of the call, so two calls give equal
        // records only while nothing changes it.
        TransceiverParms r = defaultRadioSpecs;
        r.radioType = 3;
        r.radioRange = 5;
        r.sa7026Synth = true;
        // 25 and 12.5 kHz together form one of the two sets a load can give. Another mixture would
        // not come back equal.
        r.bw25kAvail = r.bw12p5kAvail = true;
        r.altDevSet = 41;
        r.altGainSet = -42;
        r.rxOffset = 15;
        r.txOffset = 16;
        r.frontEndDacAdj = {1, 2, 3};
        r.modDacAdj = {4, 5, 6};
        r.powerDacAdj = {7, 8, 9};
        r.fcAdjust = FcAdjustBlock{{10, 11, 12}, {13, 14, 15}, {16, 17, 18}, {19, 20, 21}};
        r.rxGain = 120;
        r.txDev = 97;
        r.rssiCal = -3;
        r.powerCal = 190;
        r.freqWarp = -12;
        r.rxGainVpp = 2.35f;
        // The file holds this as a magnitude: 130 - 22 = 108.
        r.rssiThreshold = 22;
        r.powerCalPoints = PowerCalPoints{{0.5f, 1.25f, 2.0f, 4.75f, 6.3f}, {50, 60, 70, 80, 90}};
        r.rssiCalPoints = RssiCalPoints{{12, 22, 32, 42, 62, 72}, {80, 100, 120, 140, 170, 190}};
        r.tempComp.tableId = 9000;
        // A load fills these levels from the calibration points, so they have to be equal here for
        // the round trip to compare equal.
        r.tempComp.rssiLevel = r.rssiCalPoints.rssiLevel;
        r.tempComp.tempC = {-40, -20, 0, 20, 40, 60};
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j) {
                // Row and column can be read off the number: row 5 holds 150 to 155, so swapped
                // indexes would show up.
                r.tempComp.adPoints[i][j] = static_cast<int16_t>(100 + 10 * i + j);
                r.tempComp.deltaPoints[i][j] = static_cast<int16_t>(j - i * 3);
            }
        // The values fall from 255 to 0 across 16 rows of 16. Entry [2][1] is k = 33 and holds
        // 222; row 15 runs from 0F down to 00.
        for (int k = 0; k < 256; ++k)
            r.tempComp.rssiTempTable[k / 16][k % 16] = static_cast<int16_t>(255 - k);
        r.RadioSpecs[RadioSpecIndex(4, 9, 2)].txFrequency = 174456250;
        return r;
    }
};

TEST_F(TestFile, SaveLoadSaveChangesNothing) {
    const TransceiverParms written = fullRecord();
    SaveTestFile(file, written);
    const std::string first = readFile(file);

    TransceiverParms back;  // a different record: its CN and FC values stay its own
    back.RadioSpecs[0].rxCn = 5;
    ASSERT_TRUE(LoadTestFile(back, file));
    TransceiverParms expected = written;
    for (int i = 0; i < kRadioSpecCount; ++i) {
        // Only the two frequencies travel in the file. The other six numbers must stay those of
        // the receiving record, which are 0 apart from the marker 5 restored below.
        RadioSpecPoint& p = expected.RadioSpecs[i];
        p = RadioSpecPoint{p.rxFrequency, 0, 0, 0, p.txFrequency, 0, 0, 0};
    }
    expected.RadioSpecs[0].rxCn = 5;
    EXPECT_EQ(back, expected);

    SaveTestFile(file, back);
    EXPECT_EQ(readFile(file), first);
    // Strings that span several lines also pin the order of the keys. The two blanks in "Low  Rx
    // Frequency" are part of the key.
    for (const char* line :
         {"[Transceiver Parameters]\r\nRadio Type=3\r\nRadio Range=5\r\nSA7026 Synthesizer=True\r\nRx "
          "Offset=15\r\n"
          "Tx Offset=16\r\nQ657 Wide Band=1\r\n",
          "Rx Gain Vpp=2.35\r\n", "RSSI Threshold=108\r\n", "Power Point 1=1.25\r\nA/D Point 1=60\r\n",
          "A/D Point 5=150,151,152,153,154,155\r\nDelta Point 0=0,1,2,3,4,5\r\n",
          "Row0F=0F,0E,0D,0C,0B,0A,09,08", "[Q647 Range 9]\r\nLow  Rx Frequency=",
          "High Tx Frequency=174.456250\r\n", "[Tx FC 5 Adj]\r\nLow=19\r\n"})
        EXPECT_NE(first.find(line), std::string::npos) << line;
}

// The bytes of a new file, pinned: a key's name, its place, its number format in either decimal
// separator, and the wide-band keys written for the wide-band decks only.
TEST_F(TestFile, SavesTheBytesOfTheKeptFiles) {
    struct Case {
        const char* golden;
        int32_t deckType;
        const char* separator;
    } cases[] = {
        {"wideband.tst", 3, "."},
        {"narrowband.tst", 0, ","},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        TransceiverParms record = fullRecord();
        record.radioType = c.deckType;
        // A global, so it is set for each case before the save.
        decimalSeparator = c.separator;
        // A save leaves keys in place that it does not write. Without the removal, the wide-band
        // keys of the first case would stay in the narrow-band file.
        std::remove(file.c_str());
        ini::ClearProfileCache();
        ASSERT_TRUE(SaveTestFile(file, record));
        EXPECT_EQ(readFile(file), readFile(std::string(TGX_CORE_GOLDEN_DIR "/") + c.golden));
    }
}

TEST_F(TestFile, WideBandFlagsComeBackAsOneOfTwoSets) {
    // In all four cases the written key follows bw6p25k: 0 when it is set, 1 when it is not. With
    // no flag set, the key is therefore 1 and the record comes back with 25 and 12.5 kHz.
    struct Case {
        bool bw25k, bw12p5k, bw6p25k;
        const char* written;
        bool back25k, back6p25k;
    } cases[] = {
        {true, true, false, "Q657 Wide Band=1", true, false},
        {false, true, true, "Q657 Wide Band=0", false, true},
        {true, false, true, "Q657 Wide Band=0", false, true},
        {false, false, false, "Q657 Wide Band=1", true, false},
    };
    for (const Case& c : cases) {
        TransceiverParms r = fullRecord();
        r.bw25kAvail = c.bw25k;
        r.bw12p5kAvail = c.bw12p5k;
        r.bw6p25kAvail = c.bw6p25k;
        SaveTestFile(file, r);
        EXPECT_NE(readFile(file).find(c.written), std::string::npos) << c.written;
        TransceiverParms back;
        ASSERT_TRUE(LoadTestFile(back, file));
        EXPECT_EQ(back.bw25kAvail, c.back25k);
        // 12.5 kHz belongs to both sets, so it comes back true even where it was saved as false.
        EXPECT_TRUE(back.bw12p5kAvail);
        EXPECT_EQ(back.bw6p25kAvail, c.back6p25k);
    }
}

TEST_F(TestFile, WideBandKeysOnlyCountForWideBandDecks) {
    TransceiverParms r = fullRecord();
    load("[Transceiver Parameters]\r\nRadio Type=3\r\n", r);  // no wide-band key: 12.5 and 6.25 kHz
    // fullRecord had this flag set, so the load has cleared it.
    EXPECT_FALSE(r.bw25kAvail);
    EXPECT_TRUE(r.bw12p5kAvail && r.bw6p25kAvail);

    r.radioType = 4;
    load("[Transceiver Parameters]\r\nRadio Type=0\r\nQ657 Wide Band=1\r\nQ657 Alt Dev Set=5\r\n", r);
    // With type 0 in the file the Q657 keys do not count: all three flags end up false, and
    // altDevSet keeps 41 although the file says 5.
    EXPECT_FALSE(r.bw25kAvail || r.bw12p5kAvail || r.bw6p25kAvail);
    EXPECT_EQ(r.altDevSet, 41);
}

// Beyond the codes a deck type and range are reduced to them; a negative one names no deck.
TEST_F(TestFile, DeckTypeAndRangeAreReducedToTheirCodes) {
    TransceiverParms r;
    // Both results are remainders: 7 by 5 leaves 2, and 13 by 10 leaves 3. The last load shows
    // that 4 and 9 pass unchanged.
    load("[Transceiver Parameters]\r\nRadio Type=7\r\nRadio Range=13\r\n", r);
    EXPECT_EQ(r.radioType, 2);
    EXPECT_EQ(r.radioRange, 3);
    // Values other than the 2 and 3 just loaded, so the checks show that the negative numbers were
    // skipped.
    r.radioType = 1;
    r.radioRange = 6;
    load("[Transceiver Parameters]\r\nRadio Type=-1\r\nRadio Range=-3\r\n", r);
    EXPECT_EQ(r.radioType, 1);
    EXPECT_EQ(r.radioRange, 6);
    load("[Transceiver Parameters]\r\nRadio Type=4\r\nRadio Range=9\r\n", r);
    EXPECT_EQ(r.radioType, 4);
    EXPECT_EQ(r.radioRange, 9);
}

TEST_F(TestFile, AFileWrittenElsewhereReadsAsItHoldsIt) {
    TransceiverParms r = fullRecord();
    // The text differs from what a save writes: a lower-case section name, a signed threshold, a
    // decimal comma, blanks inside a row, rows with too few entries and a frequency with five
    // decimals.
    load(
        "[tune adjusts]\r\nRSSI Threshold=-110\r\nRx Gain Vpp=2,5\r\n"
        "[RSSI Calibration]\r\nRSSI Point 0=15\r\n"
        "[RSSI Temp Comp]\r\nRSSI Point 0=99\r\nA/D Point 2=1,2\r\nDelta Point 3=7, -8 ,9,10,11,12\r\n"
        "[RSSI Temp Table]\r\nRow02=AB\r\n"
        "[Q620 Range 6]\r\nLow  Rx Frequency=154.45625\r\n",
        r);
    // The sign is dropped before the conversion: 130 - 110 = 20.
    EXPECT_EQ(r.rssiThreshold, 20);
    EXPECT_EQ(r.rxGainVpp, 2.5f);
    EXPECT_EQ(r.rssiCalPoints.rssiLevel[0], 15);
    EXPECT_EQ(r.tempComp.rssiLevel[0], 15);  // the grid takes the calibration levels, not its own key
    // A short row replaces just the entries it brings. The others keep 100 + 10 * 2 + j, which is
    // 122 to 125.
    EXPECT_EQ(r.tempComp.adPoints[2], (std::array<int16_t, 6>{1, 2, 122, 123, 124, 125}));
    EXPECT_EQ(r.tempComp.deltaPoints[3], (std::array<int16_t, 6>{7, -8, 9, 10, 11, 12}));
    EXPECT_EQ(r.tempComp.rssiTempTable[2][0], 0xAB);
    // Column 1 is not in the row, so it keeps the value for k = 2 * 16 + 1 = 33.
    EXPECT_EQ(r.tempComp.rssiTempTable[2][1], 255 - 33);
    EXPECT_EQ(r.RadioSpecs[RadioSpecIndex(1, 6, 0)].rxFrequency, 154456250);
    EXPECT_EQ(r.RadioSpecs[RadioSpecIndex(1, 6, 0)].rxCn, 96);  // CN and FC are not in the file
}

// Each kind of value that cannot be read keeps its field and is named with what the field kept.
TEST_F(TestFile, ValuesThatCannotBeReadKeepTheirFieldsAndAreNamed) {
    const TransceiverParms was = fullRecord();
    // kept is the former value written as the file would write it; for delta row 3 that is j - 9,
    // from -9 to -4. A readable number can still be refused: 1e99 is beyond the range of a float,
    // and a deck type of -9 names no deck.
    const struct {
        const char* section;
        const char* key;
        const char* text;
        std::string kept;
    } cases[] = {
        {"Tune Adjusts", "Rx Gain", "abc", "120"},
        {"Tune Adjusts", "Rx Gain", "40000", "120"},
        {"Tune Adjusts", "Rx Gain Vpp", "x", "2.35"},
        {"Power Tuning", "Power Point 4", "1e99", "6.3"},
        {"Transceiver Parameters", "Radio Type", "-9", "3"},
        {"Transceiver Parameters", "Radio Range", "ten", "5"},
        {"Transceiver Parameters", "SA7026 Synthesizer", "yes", "True"},
        {"Q657 Range 5", "Mid  Tx Frequency", "4S0",
         FormatFreqHz(was.RadioSpecs[RadioSpecIndex(3, 5, 1)].txFrequency)},
        // A row is taken whole or not at all: one entry it cannot read, or more entries than it has.
        {"RSSI Temp Comp", "Delta Point 3", "7,x,9", "-9,-8,-7,-6,-5,-4"},
        {"RSSI Temp Comp", "A/D Point 0", "1,2,3,4,5,6,7", "100,101,102,103,104,105"},
        {"RSSI Temp Comp", "A/D Point 1", "1,,3", "110,111,112,113,114,115"},
        {"RSSI Temp Table", "Row02", "AB,XY", JoinHexArray(was.tempComp.rssiTempTable[2], 16, 0)},
    };
    // A load changes more than the keys it finds (the wide-band flags): the record a file without the
    // value gives is the one to compare with.
    const std::string other = "[RSSI Calibration]\r\nRSSI Point 0=12\r\n";
    writeFile(file, other);
    TransceiverParms without = was;
    ASSERT_TRUE(LoadTestFile(without, file).unread.empty());
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.key) + "=" + c.text);
        writeFile(file, other + "[" + c.section + "]\r\n" + c.key + "=" + c.text + "\r\n");
        ini::ClearProfileCache();
        // Each case starts from a new copy, so that nothing a load changed carries over to the
        // next.
        TransceiverParms r = was;
        // A refused value does not make the load fail: the result still tests true, and the list
        // holds exactly one entry for the bad key.
        const FileLoadResult result = LoadTestFile(r, file);
        ASSERT_TRUE(result);
        EXPECT_EQ(result.unread, (std::vector<UnreadValue>{{c.section, c.key, c.text, c.kept}}));
        EXPECT_EQ(r, without);
    }
}

TEST_F(TestFile, MissingFileLeavesTheRecord) {
    TransceiverParms r = fullRecord();
    // The load has to fail before it touches the record. Even the wide-band flags, which a load
    // resets when their key is absent, must stay.
    EXPECT_FALSE(LoadTestFile(r, dir.path("none.tst")));
    EXPECT_FALSE(LoadTestFile(r, ""));
    EXPECT_EQ(r, fullRecord());
}

TEST_F(TestFile, SavingKeepsWhatItDoesNotWrite) {
    TransceiverParms r = fullRecord();
    SaveTestFile(file, r);
    // Type 0 writes no Q657 keys, and the second save updates the existing file instead of
    // replacing it, so the wide-band line of the first save remains beside the new radio type.
    r.radioType = 0;
    SaveTestFile(file, r);
    const std::string text = readFile(file);
    EXPECT_NE(text.find("Q657 Wide Band=1"), std::string::npos);  // from the earlier wide-band save
    EXPECT_NE(text.find("Radio Type=0"), std::string::npos);
}

}  // namespace
