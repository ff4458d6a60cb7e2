// Import of the older setup export: a fixture file with every section, and the conversions and
// defaults that matter.
#include "core/importtvr.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "deck/deck_fixture.h"
#include "deck/radiotables.h"
#include "deck/synth.h"
#include "testsupport.h"

using namespace tgx;

namespace {

// Writes setup exports as text into a scratch file, imports them and compares the resulting record
// field by field. The base SetUp runs first, then the radio tables are filled, because one
// expected value is looked up in them. Tests pass their text through write() and then call the
// import on the same path. Fields set beforehand show what an import replaces and what it leaves
// alone.
class ImportTvr : public test::FreshDeckTables {
  protected:
    std::string file = dir.path("site.tvr");

    void SetUp() override {
        test::FreshDeckTables::SetUp();
        InitRadioTables();
    }

    void write(const std::string& text) {
        test::writeFile(file, text);
        // The same path is written several times in one test, so cached content must be dropped or
        // the next import could see the earlier text.
        ini::ClearProfileCache();
    }

    // Builds one table section of 16 rows keyed by the index of their first entry: DATA 000, DATA
    // 016 up to DATA 240. Each value equals its own index, so a misplaced entry shows at once. A
    // row carries 17 values, the last being the first index of the next row. With skipSecondRow
    // the DATA 016 line is left out.
    static std::string tableSection(const char* name, int id, bool skipSecondRow) {
        std::string s = std::string("[") + name + "]\r\nTable ID=" + std::to_string(id) + "\r\n";
        for (int r = 0; r < 16; ++r) {
            if (skipSecondRow && r == 1) continue;
            char key[16];
            std::snprintf(key, sizeof key, "DATA %03d=", r * 16);
            s += key;
            for (int c = 0; c < 17; ++c) s += std::to_string(r * 16 + c) + (c < 16 ? "," : "");
            s += "\r\n";
        }
        return s;
    }

    // The RSSI table lacks its second row and the power table has ID 0, so one import covers both
    // a gap in a table and an ID that keeps the tables from counting as valid.
    std::string fixture() const {
        return "[Default Section]\r\n"
               "Dev 0 Original Address=300\r\n"
               "PRODUCT=Talvora-GX 400\r\n"
               "MAJOR VERSION=2\r\n"
               "MINOR VERSION=21.03 Beta\r\n"
               "ELECTRONIC SERIAL NUMBER=ABCD\r\n"
               "COMMENT=North tank\r\n"
               "Deck 0 Chan00 Radio Range Code=21\r\n"
               "Deck 0 Chan00 Rssi Meter Factor=-3\r\n"
               "Deck 0 Chan00 Power Meter Factor=40\r\n"
               "Deck 0 Chan00 Front End Tuning Low=11\r\n"
               "Deck 0 Chan00 Flatness Tuning Mid=22\r\n"
               "Deck 0 Chan00 Power Normalization High=33\r\n"
               "Deck 0 Chan00 CS=-110\r\n"
               "Deck 0 Chan00 Receive Frequency=445.0125\r\n"
               "Deck 0 Chan00 Rx Gain=70\r\n"
               "Deck 0 Chan00 Transmit Frequency=450.025\r\n"
               "Deck 0 Chan00 Tx Frequency Adjust=120\r\n"
               "Deck 0 Chan00 Tx Modulation=60\r\n"
               "Dev 0 Turnon Delay=30\r\n"
               "Dev 0 Tx inhibit=144\r\n"
               "Dev 0 Network Baud Rate=5\r\n"
               "Dev 0 Station Mode=16\r\n"
               "Dev 0 Tx/Rx and Compatibility Modes=129\r\n"
               "Dev 1 Word/Stop/Parity=49\r\n"
               "Dev 1 Aux. Data Forward=13\r\n"
               "Dev 1 DCD Control=130\r\n"
               "Dev 1 Reserved=32\r\n"
               "[VANTORELL SETUP2]\r\n"
               "Deck 0 Radio Type Code=Q657-20K\r\n"
               "Deck 0 Chan00 Lowest Frequency=440\r\n" +
               tableSection("RSSI TABLE", 7000, true) + tableSection("RSSI COMPENSATION TABLE", 7001, false) +
               tableSection("POWER TABLE", 0, false);
    }
};

}  // namespace

TEST_F(ImportTvr, FullExport) {
    RadioParms r;
    // These four values mark the record before the import: the delay flag, the CWID text and the
    // RSSI entry must survive, while the board revision must go back to 0.
    r.Device0Parms.disablePreCsmaDelay = true;
    r.CwidInfo.string = "keep";
    r.VersionInfo.boardRev = 4;
    r.TableParms.RssiTable[17] = -9;
    write(fixture());
    ASSERT_TRUE(ImportSetupFile(r, file));
    const VersionInfo& v = r.VersionInfo;
    EXPECT_EQ(v.shortId, 300);
    EXPECT_EQ(v.modemTypeCode, 2);
    // "21.03 Beta" is split into minor 21, revision 3 and the rest with its leading blank. The
    // combined number is major * 100 plus the minor text: 2 * 100 + 21.03 = 221.03.
    EXPECT_EQ(v.firmwareMinorVersion, 21);
    EXPECT_EQ(v.firmwareRevision, 3);
    EXPECT_TRUE(v.firmwareRevisionFound);
    EXPECT_DOUBLE_EQ(v.firmwareVersion, 221.03);
    EXPECT_EQ(v.firmwareVersionString, " Beta");
    // The letters stand for hex digits, A = 1 to D = 4, so ABCD reads as 0x1234.
    EXPECT_EQ(v.serialNumber, 0x1234);
    EXPECT_EQ(v.comment, "North tank");
    EXPECT_EQ(v.boardRev, 0);
    const RadioInfo& radio = r.RadioInfo;
    // Q657-20K yields both fields: Q657 gives deck type 3 and the 20K ending gives bandwidth 2.
    EXPECT_EQ(radio.radioType, 3);
    EXPECT_EQ(radio.channelBandwidth, 2);
    EXPECT_EQ(radio.radioRange, 5);
    EXPECT_EQ(radio.lowestFrequency, 440000000);
    EXPECT_EQ(radio.rssiCal, -3);
    EXPECT_EQ(radio.frontEndAdj[0], 11);
    EXPECT_EQ(radio.modAdj[1], 22);
    EXPECT_EQ(radio.powerAdj[2], 33);
    // The fixture has no line for this value; it must come from the working specs for deck type 3,
    // range 5 and bandwidth 2, so those three have to be settled first.
    EXPECT_EQ(radio.fcAdjust.TxMod5[1], workingRadioSpecs.RadioSpecs[RadioSpecIndex(3, 5, 1)].txFc5);
    EXPECT_EQ(radio.rssiThreshold, 20);
    // The file describes Chan00 only, yet its settings go to each channel of the record.
    // Frequencies turn from megahertz into hertz, and the adjust value 120 becomes -8, which is
    // 120 - 128.
    for (const ChannelParms& c : radio.channels) {
        EXPECT_EQ(c.rxFrequency, 445012500);
        EXPECT_EQ(c.txFrequency, 450025000);
        EXPECT_EQ(c.frequencyWarp, -8);
        EXPECT_EQ(c.deviationAdjust, 60);
        EXPECT_EQ(c.rxGainAdjust, 70);
    }
    const Device0Parms& d0 = r.Device0Parms;
    EXPECT_EQ(d0.originAddress, 300);
    // One number can carry several flags: 144 is 128 + 16 and turns on both of these, as 129 = 128
    // + 1 does for the two compatibility flags below.
    EXPECT_TRUE(d0.txInhibit && d0.txSenseActiveLow);
    EXPECT_TRUE(d0.bwSelect6p25k);
    EXPECT_FALSE(d0.bwSelect25k || d0.bwSelect12p5k);
    EXPECT_TRUE(d0.csmaMode);
    EXPECT_FALSE(d0.masterMode || d0.csmaModeForAcks);
    EXPECT_TRUE(d0.talvoraGCompatibility && d0.invertData);
    // The file's single delay of 30 is shared between two fields, 10 here and 20 in the extended
    // one.
    EXPECT_EQ(d0.txTurnOn, 10);
    EXPECT_EQ(d0.extendedTxTurnOn, 20);
    EXPECT_EQ(d0.channelSelectVoltageValue, 25);
    EXPECT_TRUE(d0.disablePreCsmaDelay);
    const PortParms& p = r.Device1Parms.port;
    // 49 is 0x31: the high digit 3 matches the data bits, and the low digit 1 leaves parity 1 and
    // stop 0.
    EXPECT_EQ(p.parityBits, 1);
    EXPECT_EQ(p.stopBits, 0);
    EXPECT_EQ(p.dataBits, 3);
    EXPECT_EQ(p.txForwardCharacter1, 13);
    EXPECT_EQ(p.txForwardCharacter2, 13);
    EXPECT_TRUE(p.dcdSwitched);
    EXPECT_TRUE(r.Device1Parms.doxMode);
    EXPECT_EQ(r.CwidInfo.string, "keep");
    const TableParms& t = r.TableParms;
    // The count includes the power table although its ID is 0; only tablesValid reacts to that ID.
    EXPECT_EQ(t.NumTablesPresent, 3);
    EXPECT_EQ(t.RssiTableID, 7000);
    EXPECT_EQ(t.RssiTable[15], 15);  // the 17th value of a row is ignored
    EXPECT_EQ(t.RssiTable[16], 0);   // a missing row keeps the table's own values
    EXPECT_EQ(t.RssiTable[17], -9);
    EXPECT_EQ(t.RssiTable[32], 32);
    // Row 2, column 5 holds 2 * 16 + 5 = 37.
    EXPECT_EQ(t.RssiTempTable[2][5], 37);
    EXPECT_EQ(t.PwrTable[255], 255);
    EXPECT_FALSE(t.tablesValid);  // the power table's ID is 0
}

TEST_F(ImportTvr, TypeCodesAndAbsentKeys) {
    struct Case {
        const char* text;
        int32_t deckType, bandwidth;
    };
    // Without a width ending Q647 gives bandwidth 0 but q610 gives 1, so no single fallback fits
    // both. The lower-case q must be accepted as well.
    for (const Case& c :
         {Case{"Q690-12K", 2, 1}, Case{"Q647", 4, 0}, Case{"q610", 0, 1}, Case{"Q657-12K", 3, 1}}) {
        RadioParms r;
        write(std::string("[VANTORELL SETUP2]\r\nDeck 0 Radio Type Code=") + c.text + "\r\n");
        ASSERT_TRUE(ImportSetupFile(r, file));
        EXPECT_EQ(r.RadioInfo.radioType, c.deckType) << c.text;
        EXPECT_EQ(r.RadioInfo.channelBandwidth, c.bandwidth) << c.text;
    }
    // Nothing but a section: deck type, bandwidth, range and threshold stay; the rows stay too.
    RadioParms r;
    r.RadioInfo.radioType = 1;
    r.RadioInfo.channelBandwidth = 2;
    r.RadioInfo.radioRange = 6;
    r.RadioInfo.rssiThreshold = 33;
    r.TableParms.PwrTable[3] = 8;
    r.Device0Parms.txOnly = true;
    write("[Default Section]\r\nCOMMENT=x\r\n");
    ASSERT_TRUE(ImportSetupFile(r, file));
    EXPECT_EQ(r.RadioInfo.radioType, 1);
    EXPECT_EQ(r.RadioInfo.channelBandwidth, 2);
    EXPECT_EQ(r.RadioInfo.radioRange, 6);
    EXPECT_EQ(r.RadioInfo.rssiThreshold, 33);
    EXPECT_EQ(r.TableParms.PwrTable[3], 8);
    EXPECT_TRUE(r.Device0Parms.txOnly);
    EXPECT_FALSE(r.Device0Parms.bwSelect6p25k);

    // The record still holds threshold 33 from above, so 20 proves that the key was used. CS=110
    // gives the same result as -110 in the full export.
    write("[Default Section]\r\nMINOR VERSION=21.03\r\nDeck 0 Chan00 CS=110\r\n");
    ASSERT_TRUE(ImportSetupFile(r, file));
    EXPECT_EQ(r.VersionInfo.firmwareVersionString, "");
    EXPECT_EQ(r.RadioInfo.rssiThreshold, 20);
}

TEST_F(ImportTvr, MissingFileChangesNothing) {
    RadioParms r;
    r.VersionInfo.comment = "same";
    // Comparing with a full copy also catches changes in fields that the test does not name.
    const RadioParms before = r;
    EXPECT_FALSE(ImportSetupFile(r, dir.path("absent.tvr")));
    EXPECT_FALSE(ImportSetupFile(r, ""));
    EXPECT_EQ(r, before);
}
