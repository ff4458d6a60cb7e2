// The user data file: round trips, files written by the original program, older layouts, and
// the keys a save must not leave behind.
#include "core/datafile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "core/defaults.h"
#include "core/freqtext.h"
#include "core/inifile.h"
#include "deck/deck_fixture.h"
#include "deck/radiotables.h"
#include "platform/ini.h"
#include "testsupport.h"
#include "util/bytes.h"

using namespace tgx;
using test::readFile;
using test::writeFile;

namespace {

// Builds a radio record with recognisable values, writes it to an INI-style data file, reads it
// back and compares records or bytes. SaveDataFile takes a record to the file, LoadDataFile lays a
// file over a record that already holds values, and fullRecord supplies that record, so a field
// the file leaves alone shows its own number afterwards. Other tests write the file by hand to pin
// how older layouts and unreadable values are taken. The tests share the path in file, the global
// decimalSeparator and the ini layer's profile cache, which is cleared where a loop rewrites the
// file directly.
class DataFile : public test::FreshDeckTables {
  protected:
    std::string file = dir.path("unit.dat");

    // GoogleTest runs this before each test body. The override replaces the base version, so that
    // one has to be called by hand, and first: the base prepares the tables that InitRadioTables
    // then works on.
    void SetUp() override {
        test::FreshDeckTables::SetUp();
        InitRadioTables();
    }

    // A record in which every stored field has a value of its own, and the derived ones agree.
    static RadioParms fullRecord(int32_t deckType = 3) {
        RadioParms p;
        // Deck type and range go in before BuildDefaultParameters so that it can work from them,
        // and the numbered values follow it. Called later, it could put defaults over the values
        // the tests look for.
        p.RadioInfo.radioType = deckType;
        p.RadioInfo.radioRange = 5;
        BuildDefaultParameters(p, true);
        VersionInfo& v = p.VersionInfo;
        v.shortId = 77;
        v.modemType = "Talvora-K";
        v.modemTypeCode = 3;
        v.firmwareMajorVersion = 3;
        v.firmwareMinorVersion = 4;
        v.firmwareRevision = 5;
        v.firmwareRevisionFound = true;
        // Computed from the three parts just set, because a load derives it the same way. Setting
        // it before them, or changing a part afterwards, would make the whole-record comparison
        // fail.
        v.firmwareVersion = FirmwareVersionOf(v);
        // The comma, quotes and equals sign test that a line is split at its first equals sign
        // only and that inner quotes stay. The semicolon in the comment below does the same for a
        // character that starts a comment line in INI files.
        v.firmwareVersionString = "build 17, \"beta\" = ok";
        // The largest unsigned 32-bit number, held in a double. The file spells a serial in
        // letters, one per hex digit: P stands for 0 and A to O for 1 to 15. FFFFFFFF is therefore
        // written OOOOOOOO, and ABP reads as hex 120, which is 288.
        v.serialNumber = 4294967295.0;
        v.comment = "Pump station; tank 2";
        v.boardRev = 6;
        // ListInfo
        p.ListInfo.shortId = 301;
        // Numbers rise by field across the list and device blocks, and some are negative so that a
        // lost sign shows too. WritesTheLayoutOthersRead depends on this order: a new field needs
        // a number between those of its neighbours, or the later ones must be renumbered.
        p.ListInfo.majorVersion = 302;
        p.ListInfo.minorVersion = -303;
        p.ListInfo.packetsSent = 304;
        p.ListInfo.packetsAccepted = 305;
        p.ListInfo.retriesSent = -306;
        p.ListInfo.noAcknowledges = 307;
        p.ListInfo.unitStatus = 308;
        // The six flags from here stand for 309 to 314, which the count skips, so the running time
        // goes on at 315. Neighbouring flags alternate, so two swapped neighbours do not go
        // unnoticed.
        p.ListInfo.romChecksumError = true;
        p.ListInfo.ramChecksumError = false;
        p.ListInfo.novRamCrcError = true;
        p.ListInfo.txFuseError = false;
        p.ListInfo.txSwrError = true;
        p.ListInfo.novRamBatteryError = false;
        // A quarter is exact in binary, so the value survives the trip through text and still
        // compares equal. The order check reads only its whole part, 315.
        p.ListInfo.runningTime = 315.25;
        p.ListInfo.maxTries = 316;
        p.ListInfo.stationMode = 317;
        p.ListInfo.txTurnOn = -318;
        p.ListInfo.txMultiplier = 319;
        p.ListInfo.txTurnOff = 320;
        p.ListInfo.parmsVer = -321;
        p.ListInfo.radioVer = 322;
        p.ListInfo.diagsVer = 323;
        p.ListInfo.buffersFree = -324;
        p.ListInfo.buffersFreeDelta = 325;
        p.ListInfo.buffersFreeDeltaFound = false;
        p.ListInfo.buffersTotal = -327;
        p.ListInfo.subBandMask = 328;
        p.ListInfo.subBandMaskFound = true;
        // Device0
        p.Device0Parms.maxTxRetries = 331;
        p.Device0Parms.minTxRetries = 332;
        p.Device0Parms.loopBack = -333;
        p.Device0Parms.txTurnOn = 334;
        p.Device0Parms.extendedTxTurnOn = 335;
        p.Device0Parms.txTurnOff = -336;
        p.Device0Parms.txTurnOnResolution = 337;
        p.Device0Parms.txInhibit = false;
        p.Device0Parms.txSenseActiveLow = true;
        p.Device0Parms.fastPeakDetectTime = 340;
        p.Device0Parms.netBaudRate = 341;
        p.Device0Parms.turnOnDebounce = -342;
        p.Device0Parms.scrambler = true;
        p.Device0Parms.inverter = false;
        p.Device0Parms.sendScrambledFlags = true;
        p.Device0Parms.ackWaitTimerMin = 346;
        p.Device0Parms.ackWaitTimerRange = 347;
        p.Device0Parms.csmaTimerMin = -348;
        p.Device0Parms.csmaTimerRange = 349;
        p.Device0Parms.errorAlertDuration = 350;
        p.Device0Parms.txTimeout = -351;
        p.Device0Parms.beaconInterval = 352;
        p.Device0Parms.csmaMode = true;
        p.Device0Parms.csmaModeForAcks = false;
        p.Device0Parms.csmaDiscardMode = true;
        p.Device0Parms.masterMode = false;
        p.Device0Parms.disablePreCsmaDelay = true;
        p.Device0Parms.fullDuplex = false;
        p.Device0Parms.txDiagnostics = true;
        p.Device0Parms.selectiveDataDelivery = false;
        p.Device0Parms.maxQueueLength = 361;
        p.Device0Parms.minQueueLength = 362;
        p.Device0Parms.minFreeQueueLength = -363;
        p.Device0Parms.originAddress = 364;
        p.Device0Parms.switchMode = 365;
        p.Device0Parms.broadcastRxAddress = -366;
        p.Device0Parms.packetLength = 367;
        p.Device0Parms.numberOfBuffers = 368;
        p.Device0Parms.temperatureCheckTimer = -369;
        p.Device0Parms.suspendPeriod = 370;
        p.Device0Parms.sleepCount1 = 371;
        p.Device0Parms.sleepCount2 = -372;
        p.Device0Parms.sleepCount3 = 373;
        p.Device0Parms.wakeupCount = 374;
        p.Device0Parms.activityTimeout = -375;
        p.Device0Parms.rtsCtsDelay = 376;
        p.Device0Parms.talvoraGCompatibility = true;
        p.Device0Parms.rxOnly = false;
        p.Device0Parms.txOnly = true;
        p.Device0Parms.invertData = false;
        p.Device0Parms.diagnosticsPort = -381;
        p.Device0Parms.externalIo = 382;
        p.Device0Parms.txControlledFanValue = 383;
        p.Device0Parms.selectedChannelIndex = -384;
        p.Device0Parms.channelSelectVoltageValue = 385;
        p.Device0Parms.channelScanTimeValue = 386;
        // Port1
        p.Device1Parms.port.echoInput = false;
        p.Device1Parms.port.echoCommand = true;
        p.Device1Parms.port.echoEscapeCharacter = false;
        p.Device1Parms.port.crForwardControl = true;
        p.Device1Parms.port.dataForwardTimer = 392;
        p.Device1Parms.port.txXonXoffFlowControl = true;
        p.Device1Parms.port.txBreakCharacter = false;
        p.Device1Parms.port.enterCommandModeWithBreakCharacter = true;
        p.Device1Parms.port.discardRxData = false;
        p.Device1Parms.port.dteBaudRate = 397;
        p.Device1Parms.port.rxXonXoffFlowControl = false;
        p.Device1Parms.port.rxLfInsert = true;
        p.Device1Parms.port.txLfInsert = false;
        p.Device1Parms.port.echoLf = true;
        p.Device1Parms.port.backSpaceCharacter = -402;
        p.Device1Parms.port.lineDeleteCharacter = 403;
        p.Device1Parms.port.parityBits = 404;
        p.Device1Parms.port.stopBits = -405;
        p.Device1Parms.port.dataBits = 406;
        p.Device1Parms.port.txForwardCharacter1 = 407;
        p.Device1Parms.port.txForwardCharacter2 = -408;
        p.Device1Parms.port.suspendOutput = true;
        p.Device1Parms.port.rxCurrentDestinationOnly = false;
        p.Device1Parms.port.identifyPacketSource = true;
        p.Device1Parms.port.dmpMode = false;
        p.Device1Parms.port.narRequired = true;
        p.Device1Parms.port.breakDuration = -414;
        p.Device1Parms.port.inputFlowControlWait = 415;
        p.Device1Parms.port.inputXoffCharacter = 416;
        p.Device1Parms.port.inputXonCharacter = -417;
        p.Device1Parms.port.outputXoffCharacter = 418;
        p.Device1Parms.port.outputXonCharacter = 419;
        p.Device1Parms.port.destinationStationAddress = -420;
        p.Device1Parms.port.destinationDeviceNumber = 421;
        p.Device1Parms.port.dcdSwitched = false;
        p.Device1Parms.port.deferredDataDelivery = -423;
        p.Device1Parms.port.dataForwardLength = 424;
        // Port2
        p.Device2Parms.port.echoInput = false;
        // Port 2 has the same fields as port 1 but goes on counting, so a value taken from the
        // wrong port is visible: the data forward timer is 392 there and 430 here.
        p.Device2Parms.port.echoCommand = true;
        p.Device2Parms.port.echoEscapeCharacter = false;
        p.Device2Parms.port.crForwardControl = true;
        p.Device2Parms.port.dataForwardTimer = 430;
        p.Device2Parms.port.txXonXoffFlowControl = true;
        p.Device2Parms.port.txBreakCharacter = false;
        p.Device2Parms.port.enterCommandModeWithBreakCharacter = true;
        p.Device2Parms.port.discardRxData = false;
        p.Device2Parms.port.dteBaudRate = -435;
        p.Device2Parms.port.rxXonXoffFlowControl = false;
        p.Device2Parms.port.rxLfInsert = true;
        p.Device2Parms.port.txLfInsert = false;
        p.Device2Parms.port.echoLf = true;
        p.Device2Parms.port.backSpaceCharacter = 440;
        p.Device2Parms.port.lineDeleteCharacter = -441;
        p.Device2Parms.port.parityBits = 442;
        p.Device2Parms.port.stopBits = 443;
        p.Device2Parms.port.dataBits = -444;
        p.Device2Parms.port.txForwardCharacter1 = 445;
        p.Device2Parms.port.txForwardCharacter2 = 446;
        p.Device2Parms.port.suspendOutput = true;
        p.Device2Parms.port.rxCurrentDestinationOnly = false;
        p.Device2Parms.port.identifyPacketSource = true;
        p.Device2Parms.port.dmpMode = false;
        p.Device2Parms.port.narRequired = true;
        p.Device2Parms.port.breakDuration = 452;
        p.Device2Parms.port.inputFlowControlWait = -453;
        p.Device2Parms.port.inputXoffCharacter = 454;
        p.Device2Parms.port.inputXonCharacter = 455;
        p.Device2Parms.port.outputXoffCharacter = -456;
        p.Device2Parms.port.outputXonCharacter = 457;
        p.Device2Parms.port.destinationStationAddress = 458;
        p.Device2Parms.port.destinationDeviceNumber = -459;
        p.Device2Parms.port.dcdSwitched = false;
        p.Device2Parms.port.deferredDataDelivery = 461;
        p.Device2Parms.port.dataForwardLength = -462;

        p.CwidInfo.interval = 30;
        p.CwidInfo.string = "VE3XYZ";
        RadioInfo& r = p.RadioInfo;
        r.channelBandwidth = 2;
        r.highBand = true;
        r.sa7026Synth = true;
        // The round trip compares the whole record with one loaded into a fresh RadioParms, so
        // fields that the file cannot carry must hold here what they hold there.
        r.lowestFrequency = r.highestFrequency = 0;  // not in the file
        r.rssiCal = -4;
        r.powerCal = 210;
        r.frontEndAdj = {1, 2, 3};
        r.modAdj = {4, 5, 6};
        r.powerAdj = {7, 8, 9};
        // The file holds 130 minus this value, so 25 is written as 105. Reading reverses it and
        // ignores the sign in the file: both 110 and -110 give 20.
        r.rssiThreshold = 25;
        r.specialChanFreqWarp = -53;
        // Twelve different numbers, so each of the four adjustment triples can be told from the
        // others in the file. The fourth starts at 19, which the layout test expects as Low under
        // [Tx FC 5 Adj].
        r.fcAdjust = FcAdjustBlock{{10, 11, 12}, {13, 14, 15}, {16, 17, 18}, {19, 20, 21}};
        r.q6x7Bw25kAvailable = true;
        r.q6x7Bw12p5kAvailable = false;
        r.q6x7Bw6p25kAvailable = true;
        r.q657AltDevSet = 88;
        r.q657AltGainSet = -9;
        // Each channel gets numbers shifted by its index, so a channel read from the wrong section
        // differs. Receive frequencies climb while transmit frequencies fall, which shows a swap
        // of the two: index 3 has 443043750 and 445075000 Hz. The initialiser is positional, so it
        // follows the order in which ChannelParms declares its fields.
        for (int i = 0; i < kChannelCount; ++i) {
            ChannelParms& c = r.channels[i];
            const auto n = static_cast<int16_t>(i);
            c = ChannelParms{
                440006250 + i * 1012500,       445093750 - i * 6250,          static_cast<int16_t>(100 + n),
                static_cast<int16_t>(110 + n), static_cast<int16_t>(120 + n), static_cast<int16_t>(130 + n),
                static_cast<int16_t>(140 + n), static_cast<int16_t>(150 + n), static_cast<int16_t>(-60 + n),
                static_cast<int16_t>(90 + n),  static_cast<int16_t>(80 + n),  static_cast<int16_t>(70 + n)};
        }
        // Sets the bwSelect flags from deck type and channel bandwidth, so it must come after
        // both. The flags are not written to the file. A load works them out again, and the
        // comparison holds only if the record did the same.
        SetBandwidthSelection(p);
        TableParms& t = p.TableParms;
        t.NumTablesPresent = 3;
        t.PwrTableID = 8800;
        t.RssiTableID = 8801;
        t.RssiTempTableID = 8802;
        // Entries stay within 0 to 255 because a row holds two hex digits per entry. One table
        // rises, one falls and the third steps by 7 modulo 256, so they cannot be mistaken for
        // each other: i = 37 puts 259 & 255 = 3 into RssiTempTable[2][5]. The first two tables are
        // flat, the third is 16 rows of 16.
        for (int i = 0; i < 256; ++i) {
            t.PwrTable[i] = static_cast<int16_t>(i);
            t.RssiTable[i] = static_cast<int16_t>(255 - i);
            t.RssiTempTable[i / 16][i % 16] = static_cast<int16_t>(i * 7 & 255);
        }
        // This flag decides whether a save writes the table sections. The narrow-band golden file
        // is made with it off.
        t.tablesValid = true;
        return p;
    }
};

TEST_F(DataFile, SaveLoadSaveChangesNothing) {
    for (int32_t deckType : {3, 0}) {
        SCOPED_TRACE(deckType);
        const RadioParms written = fullRecord(deckType);
        SaveDataFile(file, written);
        const std::string first = readFile(file);
        RadioParms back;
        ASSERT_TRUE(LoadDataFile(back, file));
        RadioParms expected = written;
        if (deckType != 3) {  // the wide-band keys are written for deck types 3 and 4 only
            expected.RadioInfo.q6x7Bw25kAvailable = expected.RadioInfo.q6x7Bw6p25kAvailable = false;
            expected.RadioInfo.q6x7Bw12p5kAvailable = false;
            expected.RadioInfo.q657AltDevSet = expected.RadioInfo.q657AltGainSet = 0;
        }
        // Compares the whole record, so a field added to RadioParms but not to both the save and
        // the load fails here once fullRecord gives it a value other than its default.
        EXPECT_EQ(back, expected);
        // Saving over the existing file takes a different path from creating one, since a save
        // updates the keys already there. The bytes must not change, which also rules out keys
        // added twice.
        SaveDataFile(file, back);
        EXPECT_EQ(readFile(file), first);
        const std::string other = dir.path("other.dat");
        SaveDataFile(other, back);
        if (deckType == 3) {
            EXPECT_EQ(readFile(other), first);
        }
        // The next pass saves a narrow-band deck to the same path. A save into an existing file
        // keeps content it does not write, so the wide-band pass must not leave its file behind.
        std::remove(file.c_str());
        std::remove(other.c_str());
    }
}

// A record that an earlier read filled says its serial came from a modem; the file opened over it
// names a serial no modem said, whatever the record held before.
TEST_F(DataFile, AFileLoadedOverAReadIsNoBannerRead) {
    SaveDataFile(file, fullRecord(3));
    RadioParms record = fullRecord(3);
    // Set by hand to stand for an earlier modem read. Fields that the file does not mention
    // normally keep their value, so the load has to clear this one on purpose.
    record.VersionInfo.serialNumberFound = true;
    ASSERT_TRUE(LoadDataFile(record, file));
    EXPECT_FALSE(record.VersionInfo.serialNumberFound);
}

// The bytes of a new file, pinned: a key's name, its place, its number format in either decimal
// separator, and the keys written only for some records (the wide-band keys, the tables) show here
// even where a changed file would still read back the same.
TEST_F(DataFile, SavesTheBytesOfTheKeptFiles) {
    struct Case {
        const char* golden;
        int32_t deckType;
        bool tables;
        const char* separator;
    } cases[] = {
        {"wideband.dat", 3, true, "."},
        {"narrowband_no_tables.dat", 0, false, ","},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        RadioParms parms = fullRecord(c.deckType);
        parms.TableParms.tablesValid = c.tables;
        // A global that the writer uses when it formats fractions, so it must be set before the
        // save. With a comma the first receive frequency is written 440,006250.
        decimalSeparator = c.separator;
        // The golden bytes are those of a new file, so the one from the previous case has to go
        // first. Clearing the cache as well keeps the ini layer from working with the content of
        // the deleted file.
        std::remove(file.c_str());
        ini::ClearProfileCache();
        ASSERT_TRUE(SaveDataFile(file, parms));
        EXPECT_EQ(readFile(file), readFile(std::string(TGX_CORE_GOLDEN_DIR "/") + c.golden));
    }
}

// A comment or CWID text with blanks at its ends or in quotes reads back as it was saved, the
// next save included: the file holds it in quotes, which the read removes.
TEST_F(DataFile, TextsWithBlankEndsOrQuotesComeBackAsSaved) {
    // The texts cover a value that is nothing but a blank, blanks at both ends, and text that
    // already has quotes. In the last case the save must add an outer pair of its own, because the
    // read strips one pair: without it, \"quoted\" would come back bare. Single quotes are tried
    // as well as double ones.
    for (const std::string text : {"\t", "  two blanks  ", "\"quoted\"", "'single'"}) {
        SCOPED_TRACE(text);
        RadioParms written = fullRecord();
        written.VersionInfo.comment = text;
        written.CwidInfo.string = text;
        SaveDataFile(file, written);
        RadioParms back;
        ASSERT_TRUE(LoadDataFile(back, file));
        EXPECT_EQ(back.VersionInfo.comment, text);
        EXPECT_EQ(back.CwidInfo.string, text);
        // A second round catches quotes that pile up or wear away by one pair with every save,
        // which a single round trip can miss.
        SaveDataFile(file, back);
        RadioParms again;
        ASSERT_TRUE(LoadDataFile(again, file));
        EXPECT_EQ(again.VersionInfo.comment, text);
        EXPECT_EQ(again.CwidInfo.string, text);
    }
}

TEST_F(DataFile, WritesTheLayoutOthersRead) {
    SaveDataFile(file, fullRecord());
    const std::string text = readFile(file);
    // rfind with position 0 can match only at the very start, so this checks that the file begins
    // with the deck type list followed by the version section, without searching the rest.
    EXPECT_EQ(
        text.rfind(
            "[Radio Types]\r\nQ610=0\r\nQ620=1\r\nQ690=2\r\nQ657=3\r\nQ647=4\r\n[Version Parameters]\r\n"
            "Short ID=77\r\nModem Type=Talvora-K\r\n",
            0),
        0u);
    // Several of these strings run over more than one line on purpose: they fix which key follows
    // which and which section follows which, not just that a key exists. Sections number channels
    // from 01, so index 0 is [Channel 01] and index 15 is [Channel 16].
    for (const char* line :
         {"Serial Number=OOOOOOOO\r\n", "Running Time=315.25\r\n", "RSSI Threshold=105\r\n",
          "Q657 Alt Gain Set=-9\r\n", "[Front-End Adj]\r\nLow=1\r\nMid=2\r\nHigh=3\r\n",
          "[Tx FC 5 Adj]\r\nLow=19\r\n",
          "[Channel 01]\r\nRx Frequency=440.006250\r\nFront-End Set=100\r\nRx-Gain Set=110\r\nTx "
          "Frequency=445.093750\r\n",
          "[Channel 16]\r\n", "Tx-Only=",
          "[Tables]\r\nNumber of Tables=3\r\n[Power Table]\r\nTable ID=8800\r\n"
          "Row00=00,01,02,03,04,05,06,07,08,09,0A,0B,0C,0D,0E,0F\r\n",
          "Row0F=0F,0E,0D,0C,0B,0A,09,08,07,06,05,04,03,02,01,00\r\n[RSSI Temp Table]\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // fullRecord numbers these fields in record order, so any key read into or written from the wrong
    // field shows as a number out of sequence.
    for (const char* section :
         {"[List Parameters]", "[Device 0 Parameters]", "[Device 1 Parameters]", "[Device 2 Parameters]"}) {
        size_t pos = text.find(section);
        ASSERT_NE(pos, std::string::npos);
        // The section ends at the next line that opens with a bracket. For the last section of a
        // file this is npos, and the loop below still stops, because a failed search for an equals
        // sign also gives npos, which is not less than itself.
        const size_t end = text.find("\r\n[", pos + 1);
        int last = 0;
        while ((pos = text.find('=', pos)) < end) {
            // The sign is dropped, so -324 counts as 324 between its neighbours, and atoi stops at
            // the decimal point of 315.25. True and False give 0 and fall below 300, so flags are
            // passed over.
            const int value = std::abs(std::atoi(text.c_str() + pos + 1));
            if (value >= 300) {
                EXPECT_GT(value, last) << section << " at " << text.substr(pos - 30, 40);
                last = value;
            }
            ++pos;
        }
        // Guards against an empty pass: if no numbered value was found in the section, last is
        // still 0 and the test fails.
        EXPECT_GT(last, 300) << section;
    }
    // The file has these two in the opposite order to the one in which fullRecord sets them. Both
    // are flags, which the number check skips, so their order is pinned separately.
    EXPECT_LT(text.find("Tx-Only="), text.find("Rx-Only="));
    EXPECT_EQ(text.find("bwSelect"), std::string::npos);
}

TEST_F(DataFile, MissingFileOrNameLeavesTheRecord) {
    RadioParms parms = fullRecord();
    const RadioParms before = parms;
    // Three ways for a load to find no data file: a path with nothing there, an empty name, and a
    // directory in place of a file. Each must return false before it touches the record.
    EXPECT_FALSE(LoadDataFile(parms, dir.path("none.dat")));
    EXPECT_FALSE(LoadDataFile(parms, ""));
    EXPECT_FALSE(LoadDataFile(parms, dir.root()));
    EXPECT_EQ(parms, before);
}

TEST_F(DataFile, AFileOfTheOriginalProgramLoads) {
    // CRLF, keys and sections in other letter case, a comma separator, an older layout.
    writeFile(
        file,
        "[VERSION PARAMETERS]\r\nshort id=12\r\nmodem type=talvora-g\r\nFirmware Major Version=2\r\n"
        "FIRMWARE MINOR VERSION=10\r\nFirmware Revision=3\r\nSerial Number=\r\nComment=Field unit\r\n"
        "[list parameters]\r\nRunning Time=12,5\r\nROM Checksum Error=1\r\nRAM Checksum Error=false\r\n"
        "[Radio Parameters]\r\nFull Channel=False\r\nRadio Type=2\r\nRadio Range=4\r\nRSSI Threshold=-100\r\n"
        "High Band=TRUE\r\n"
        "[mod adj]\r\nLow  =50\r\nmid=51\r\nHigh =52,6\r\n"
        "[Channel 03]\r\nRx Frequency=928,0125\r\nTx Frequency=940.5\r\nDeviation Set=77\r\n"
        "Deviation Adjust=0\r\nRx-Gain Set=120\r\n"
        "[Device 0 Parameters]\r\nFan Control=True\r\nRx TP=True\r\nmaster mode=True\r\nPacket "
        "Length=64\r\n");
    // Starting from the full record rather than an empty one shows both effects of a load: keys in
    // the file replace values, and fields without a key keep their numbers.
    RadioParms parms = fullRecord();
    parms.RadioInfo.channels[2].rxGainAdjust = 0;  // absent key, present value 0: the set value stands in
    ASSERT_TRUE(LoadDataFile(parms, file));
    const VersionInfo& v = parms.VersionInfo;
    EXPECT_EQ(v.shortId, 12);
    EXPECT_EQ(v.modemType, "talvora-g");
    EXPECT_EQ(v.modemTypeCode, 2);  // the name compares exactly
    // Major, minor and revision combine as 2 * 100 + 10 + 3 / 100. The file holds only the three
    // parts, so the load must recompute this in place of the record's earlier value.
    EXPECT_EQ(v.firmwareVersion, 210.03);
    // A key that is present but empty counts as a serial of 0. It does not keep the record's
    // earlier number, as a missing key would.
    EXPECT_EQ(v.serialNumber, 0.0);
    EXPECT_EQ(v.comment, "Field unit");
    EXPECT_EQ(parms.ListInfo.runningTime, 12.5);
    EXPECT_TRUE(parms.ListInfo.romChecksumError);
    EXPECT_FALSE(parms.ListInfo.ramChecksumError);
    const RadioInfo& r = parms.RadioInfo;
    // The file has no Channel Bandwidth key, so the older Full Channel key decides: False means
    // code 1. The record held 2 before.
    EXPECT_EQ(r.channelBandwidth, 1);
    EXPECT_EQ(r.radioType, 2);
    EXPECT_EQ(r.radioRange, 4);
    EXPECT_EQ(r.rssiThreshold, 30);
    EXPECT_TRUE(r.highBand);
    // Blanks between a key and its equals sign are ignored, and 52,6 is rounded to 53 for an
    // integer field.
    EXPECT_EQ(r.modAdj, (Triple{50, 51, 53}));
    EXPECT_TRUE(r.q6x7Bw25kAvailable);  // not read for a narrow-band deck: kept
    const ChannelParms& c = r.channels[2];
    // Frequencies are in MHz in the file and in whole Hz in the record. The comma and the point
    // are both taken as the separator within one file, whatever decimalSeparator says.
    EXPECT_EQ(c.rxFrequency, 928012500);
    EXPECT_EQ(c.txFrequency, 940500000);
    // An adjust value of 0 is replaced by its set value, here 77. The same happens to the gain
    // below, where the 0 comes from the record and the 120 from the file.
    EXPECT_EQ(c.deviationAdjust, 77);
    EXPECT_EQ(c.rxGainAdjust, 120);
    EXPECT_EQ(r.channels[3], fullRecord().RadioInfo.channels[3]);
    const Device0Parms& d0 = parms.Device0Parms;
    // Without an External IO key the code is put together from the older yes/no keys. Fan Control
    // and Rx TP together give 11. Antenna Switch alone gives 4 in ValuesReadAsTheFileHoldsThem.
    EXPECT_EQ(d0.externalIo, 11);
    EXPECT_TRUE(d0.masterMode);
    EXPECT_EQ(d0.packetLength, 64);
    // The record came in as deck type 3 with a selection made. The file changes the type to 2, so
    // the load must clear the old flags and not only set new ones.
    EXPECT_FALSE(d0.bwSelect25k || d0.bwSelect12p5k || d0.bwSelect6p25k);  // deck type 2 now
    EXPECT_EQ(parms.TableParms.PwrTableID, 8800);  // no table sections: the record keeps its own
    EXPECT_TRUE(parms.TableParms.tablesValid);
}

TEST_F(DataFile, BandwidthFromTheOlderFullChannelKey) {
    // Channel Bandwidth wins whenever it is present. Otherwise Full Channel gives 0 for True and 1
    // for False, and with neither key any code but 0 becomes 1. An unreadable Channel Bandwidth
    // still counts as present, so in the last case the record keeps its 2 and does not drop to 1.
    struct Case {
        const char* keys;
        int32_t before, after;
    } cases[] = {
        {"Full Channel=False\r\n", 0, 1},
        {"Full Channel=True\r\n", 2, 0},
        {"", 2, 1},  // neither key: a code other than 0 becomes half
        {"", 0, 0},
        {"Channel Bandwidth=2\r\nFull Channel=True\r\n", 0, 2},
        {"Channel Bandwidth=x\r\n", 2, 2},
    };
    for (const Case& c : cases) {
        // A key of the section other than the two, so that a file without either is still a data file.
        writeFile(file, std::string("[Radio Parameters]\r\nSpecial Chan Freq Warp=0\r\n") + c.keys);
        // writeFile changes the file without going through the ini layer, so without this the load
        // could answer from the sections of the previous case.
        ini::ClearProfileCache();
        RadioParms parms;
        parms.RadioInfo.channelBandwidth = c.before;
        ASSERT_TRUE(LoadDataFile(parms, file));
        EXPECT_EQ(parms.RadioInfo.channelBandwidth, c.after) << c.keys << " over " << c.before;
    }
}

TEST_F(DataFile, SingleChannelLayoutGivesEveryChannelTheSameValues) {
    // An Rx Frequency key under [Radio Parameters] marks the old layout by being there, not by its
    // value: 0 must spread to the channels just as 450 MHz does. [Channel 05] is then ignored.
    for (const char* rx : {"450.000000", "0"}) {
        writeFile(file, std::string("[Radio Parameters]\r\nRx Frequency=") + rx +
                            "\r\nTx Frequency=455\r\nPower Set=99\r\nRx-Gain Adjust=0\r\nRx-Gain Set=5\r\n"
                            "[Channel 05]\r\nRx Frequency=460.000000\r\nPower Set=1\r\n");
        ini::ClearProfileCache();
        RadioParms parms = fullRecord();
        ASSERT_TRUE(LoadDataFile(parms, file));
        // Fields missing from the file come from the first channel for all the others too. The
        // front-end set value becomes 100 everywhere, even in the last channel, which held 115.
        ChannelParms expected = fullRecord().RadioInfo.channels[0];
        expected.rxFrequency = std::string(rx) == "0" ? 0 : 450000000;
        expected.txFrequency = 455000000;
        expected.powerSet = 99;
        expected.rxGainSet = 5;
        expected.rxGainAdjust = 5;
        for (const ChannelParms& c : parms.RadioInfo.channels) EXPECT_EQ(c, expected) << rx;
    }
}

TEST_F(DataFile, SavingOverTheSingleChannelLayoutDropsItsKeys) {
    writeFile(
        file,
        "; unit 4\r\n[Radio Parameters]\r\nRx Frequency=450.000000\r\nTx Frequency=455\r\nPower Set=99\r\n"
        "Site=North\r\n");
    RadioParms parms = fullRecord();
    SaveDataFile(file, parms);
    RadioParms back;
    ASSERT_TRUE(LoadDataFile(back, file));
    // If the old Rx Frequency key survived the save, the next load would take the file for the
    // single-channel layout again and overwrite the separate channels with one set of values.
    EXPECT_EQ(back.RadioInfo.channels, parms.RadioInfo.channels);
    const std::string text = readFile(file);
    // The comment line, the section header and the unknown Site key keep their place at the top,
    // so the keys the save adds to this section come after them.
    EXPECT_EQ(text.rfind("; unit 4\r\n[Radio Parameters]\r\nSite=North\r\n", 0),
              0u);  // everything else stays
    EXPECT_EQ(text.find("Power Set=99"), std::string::npos);
}

// The writer removes no section: a record without valid tables saved over a file that holds some
// leaves them, and the next read takes the tables and their IDs from them.
TEST_F(DataFile, SavingRecordWithoutValidTablesKeepsTheFilesTables) {
    const RadioParms withTables = fullRecord();
    SaveDataFile(file, withTables);
    // Takes everything from the tables header to the end of the file, so the search below requires
    // the table sections to survive byte for byte and in one piece.
    const std::string tables = readFile(file).substr(readFile(file).find("[Tables]"));
    RadioParms noTables = fullRecord();
    // A default TableParms has no valid tables and none of the IDs, so what the last load returns
    // can only have come from the file.
    noTables.TableParms = TableParms{};
    SaveDataFile(file, noTables);
    const std::string text = readFile(file);
    EXPECT_NE(text.find(tables), std::string::npos);
    RadioParms back;
    ASSERT_TRUE(LoadDataFile(back, file));
    EXPECT_TRUE(back.TableParms.tablesValid);
    EXPECT_EQ(back.TableParms.PwrTableID, withTables.TableParms.PwrTableID);
    EXPECT_EQ(back.TableParms.RssiTempTable, withTables.TableParms.RssiTempTable);
}

// A deck type and range beyond the codes are reduced to them, as earlier versions' files have it; a
// negative one names no deck and leaves the field.
TEST_F(DataFile, DeckTypeAndRangeAreReducedToTheirCodes) {
    // Types are reduced modulo 5 and ranges modulo 10: 7 gives 2, 13 gives 3, 12 gives 2 and 29
    // gives 9. A fraction is rounded first, so 2.6 is type 3. Negative numbers and text leave the
    // preset 1 and 6.
    struct Case {
        const char* type;
        const char* range;
        int32_t deckType, rangeIndex;
    } cases[] = {{"7", "12", 2, 2}, {"13", "29", 3, 9}, {"-1", "-7", 1, 6},
                 {"4", "9", 4, 9},  {"0", "0", 0, 0},   {"2.6", "x", 3, 6}};
    for (const Case& c : cases) {
        writeFile(file, std::string("[Radio Parameters]\r\nRadio Type=") + c.type +
                            "\r\nRadio Range=" + c.range + "\r\n");
        ini::ClearProfileCache();
        RadioParms parms;
        parms.RadioInfo.radioType = 1;
        parms.RadioInfo.radioRange = 6;
        ASSERT_TRUE(LoadDataFile(parms, file));
        EXPECT_EQ(parms.RadioInfo.radioType, c.deckType) << c.type;
        EXPECT_EQ(parms.RadioInfo.radioRange, c.rangeIndex) << c.range;
    }
}

// A value that cannot be read leaves its field as the record had it, and the load names the key,
// its text and what the field kept, in the order read: Save As and Program would pass it on.
TEST_F(DataFile, ValuesThatCannotBeReadKeepTheirFieldsAndAreNamed) {
    // The same file without the values that cannot be read gives what the record must become; an
    // absent bandwidth or external IO would be taken from the older layout's keys, so there they
    // are the record's own.
    const std::string bandwidth = std::to_string(fullRecord().RadioInfo.channelBandwidth);
    const std::string externalIo = std::to_string(fullRecord().Device0Parms.externalIo);
    // Builds both versions of the file from one template, so they cannot drift apart. The inner
    // lambda returns its line for the unreadable version and nothing for the other.
    const auto text = [&](bool unreadable) {
        const auto bad = [&](const char* line) {
            return unreadable ? std::string(line) + "\r\n" : std::string();
        };
        return "[Version Parameters]\r\nComment=read\r\n" + bad("Short ID=12x") + "[Radio Parameters]\r\n" +
               (unreadable ? "Channel Bandwidth=wide\r\n" : "Channel Bandwidth=" + bandwidth + "\r\n") +
               bad("High Band=maybe") + bad("Radio Type=-7") + "[Channel 01]\r\n" + bad("Rx Frequency=abc") +
               "Tx Frequency=451.5\r\n[Device 0 Parameters]\r\n" + bad("Activity Timeout=xyz") +
               bad("Tx Turn-On=abc") +
               (unreadable ? "External IO=all\r\n" : "External IO=" + externalIo + "\r\n") +
               "[Device 1 Parameters]\r\n" + bad("Data Forward Timer=99999999999999999999");
    };
    writeFile(file, text(false));
    RadioParms expected = fullRecord();
    // Besides giving the expected record, this shows that the readable lines alone cause no
    // complaint, so the names reported later belong to the bad lines.
    ASSERT_TRUE(LoadDataFile(expected, file).unread.empty());
    writeFile(file, text(true));
    ini::ClearProfileCache();
    RadioParms parms = fullRecord();
    const FileLoadResult result = LoadDataFile(parms, file);
    ASSERT_TRUE(result);
    EXPECT_EQ(parms, expected);
    const RadioParms& was = expected;
    // The order is that in which the loader asks for keys, not that of the file: Activity Timeout
    // stands before Tx Turn-On in the text but is reported after it. Radio Type -7 is a proper
    // number and is listed all the same, because it names no deck. The last value is too large for
    // the field's integer type.
    const std::vector<UnreadValue> unread = {
        {"Version Parameters", "Short ID", "12x", std::to_string(was.VersionInfo.shortId)},
        {"Radio Parameters", "Channel Bandwidth", "wide", std::to_string(was.RadioInfo.channelBandwidth)},
        {"Radio Parameters", "High Band", "maybe", was.RadioInfo.highBand ? "True" : "False"},
        {"Radio Parameters", "Radio Type", "-7", "3"},
        {"Channel 01", "Rx Frequency", "abc", FormatFreqHz(was.RadioInfo.channels[0].rxFrequency)},
        {"Device 0 Parameters", "Tx Turn-On", "abc", std::to_string(was.Device0Parms.txTurnOn)},
        {"Device 0 Parameters", "Activity Timeout", "xyz", std::to_string(was.Device0Parms.activityTimeout)},
        {"Device 0 Parameters", "External IO", "all", externalIo},
        {"Device 1 Parameters", "Data Forward Timer", "99999999999999999999",
         std::to_string(was.Device1Parms.port.dataForwardTimer)},
    };
    EXPECT_EQ(result.unread, unread);
    // A file whose every value reads names none.
    ASSERT_TRUE(SaveDataFile(file, parms));
    EXPECT_TRUE(LoadDataFile(parms, file).unread.empty());
    EXPECT_EQ(parms, expected);
}

// A table row is a list of byte values in hex, at most as many as the row has: one that is not
// keeps the whole row as the record had it and is named, rather than some of its entries taken
// and the others read as zeros. A row of fewer entries changes just those.
TEST_F(DataFile, TableRowsThatCannotBeReadKeepTheRowAndAreNamed) {
    // Row01 covers entries 16 to 31, which fullRecord fills with 255 minus the index. The text
    // reported as kept therefore runs from EF down to E0.
    const RadioParms was = fullRecord();
    const std::string kept =
        JoinHexArray(std::span<const int16_t>(was.TableParms.RssiTable).subspan(16, 16), 16, 0);
    const std::string full = "00,01,02,03,04,05,06,07,08,09,0A,0B,0C,0D,0E,0F";
    const std::string unreadable[] = {
        "AA,XY,CC",    // no hex digits
        "AA,1G",       // one of two
        "AA,123",      // three digits
        "0x1F",        // a C-style prefix
        "AA,,CC",      // an empty entry
        "AA,BB,",      // a comma at the end
        "-1,02",       // a sign
        full + ",10",  // seventeen entries
        "AA;BB;CC",    // another separator
        "AA, BB",      // a blank inside
    };
    for (const std::string& row : unreadable) {
        SCOPED_TRACE(row);
        writeFile(file, "[RSSI Table]\r\nRow01=" + row + "\r\nRow02=" + full + "\r\n");
        ini::ClearProfileCache();
        RadioParms parms = was;
        const FileLoadResult result = LoadDataFile(parms, file);
        ASSERT_TRUE(result);
        EXPECT_EQ(result.unread, (std::vector<UnreadValue>{{"RSSI Table", "Row01", row, kept}}));
        // Covers row 0, which the file does not mention, and row 1, whose first entry is valid in
        // several cases. An AA left at index 16 would mean the row was stored before all of it had
        // been checked.
        EXPECT_TRUE(std::equal(parms.TableParms.RssiTable.begin(), parms.TableParms.RssiTable.begin() + 32,
                               was.TableParms.RssiTable.begin()));
        EXPECT_EQ(parms.TableParms.RssiTable[32 + 10], 0x0A) << "the next row is read";
    }
    // Rows as a person may type them: lower case, one digit, a short row, blanks at the ends.
    writeFile(file, "[RSSI Table]\r\nRow00=" + full + "\r\nRow01= aa,b,0C \r\n");
    ini::ClearProfileCache();
    RadioParms parms = was;
    const FileLoadResult result = LoadDataFile(parms, file);
    ASSERT_TRUE(result);
    EXPECT_TRUE(result.unread.empty());
    const auto& rssi = parms.TableParms.RssiTable;
    for (int i = 0; i < 16; ++i) EXPECT_EQ(rssi[i], i);
    EXPECT_EQ(rssi[16], 0xAA);
    EXPECT_EQ(rssi[17], 0x0B);
    EXPECT_EQ(rssi[18], 0x0C);
    // The typed row has three entries, so the fourth keeps the record's 255 - 19 = 236. It is not
    // set to zero.
    EXPECT_EQ(rssi[19], was.TableParms.RssiTable[19]);
}

TEST_F(DataFile, ValuesReadAsTheFileHoldsThem) {
    // Each case puts a single line into a file of its own and loads it over the full record.
    // Unknown modem names give code 2. Power Cal 40000 is above the signed 16-bit limit of 32767
    // and leaves the record's 210, while 2.5 rounds to the even neighbour 2. A flag that reads
    // maybe stays true, and a table ID of 0 makes the tables invalid.
    struct Case {
        const char* section;
        const char* line;
        void (*check)(const RadioParms&);
    } cases[] = {
        {"Version Parameters", "Modem Type=Talvora-K",
         [](const RadioParms& p) { EXPECT_EQ(p.VersionInfo.modemTypeCode, 3); }},
        {"Version Parameters", "Modem Type=Talvora-NVX",
         [](const RadioParms& p) { EXPECT_EQ(p.VersionInfo.modemTypeCode, 4); }},
        {"Version Parameters", "Modem Type=Other",
         [](const RadioParms& p) { EXPECT_EQ(p.VersionInfo.modemTypeCode, 2); }},
        {"Version Parameters", "Serial Number=P",
         [](const RadioParms& p) { EXPECT_EQ(p.VersionInfo.serialNumber, 0.0); }},
        {"Version Parameters", "Serial Number=ABP",
         [](const RadioParms& p) { EXPECT_EQ(p.VersionInfo.serialNumber, 288.0); }},
        {"Radio Parameters", "RSSI Threshold=110",
         [](const RadioParms& p) { EXPECT_EQ(p.RadioInfo.rssiThreshold, 20); }},
        {"Radio Parameters", "RSSI Threshold=-110",
         [](const RadioParms& p) { EXPECT_EQ(p.RadioInfo.rssiThreshold, 20); }},
        {"Radio Parameters", "Power Cal=40000",
         [](const RadioParms& p) { EXPECT_EQ(p.RadioInfo.powerCal, 210); }},
        {"Radio Parameters", "Power Cal=2.5",
         [](const RadioParms& p) { EXPECT_EQ(p.RadioInfo.powerCal, 2); }},
        {"Radio Parameters", "SA7026 Synth=0",
         [](const RadioParms& p) { EXPECT_FALSE(p.RadioInfo.sa7026Synth); }},
        {"Radio Parameters", "SA7026 Synth=maybe",
         [](const RadioParms& p) { EXPECT_TRUE(p.RadioInfo.sa7026Synth); }},
        {"Channel 16", "Tx Frequency=154.45625",
         [](const RadioParms& p) { EXPECT_EQ(p.RadioInfo.channels[15].txFrequency, 154456250); }},
        {"Device 0 Parameters", "External IO=6",
         [](const RadioParms& p) { EXPECT_EQ(p.Device0Parms.externalIo, 6); }},
        {"Device 0 Parameters", "Antenna Switch=True",
         [](const RadioParms& p) { EXPECT_EQ(p.Device0Parms.externalIo, 4); }},
        {"RSSI Table", "Row01=AA,bb,C",
         [](const RadioParms& p) {
             EXPECT_EQ(p.TableParms.RssiTable[16], 0xAA);
             EXPECT_EQ(p.TableParms.RssiTable[17], 0xBB);
             EXPECT_EQ(p.TableParms.RssiTable[18], 0x0C);
             EXPECT_EQ(p.TableParms.RssiTable[19], 255 - 19);  // the row's other entries stay
         }},
        {"RSSI Temp Table", "Table ID=0",
         [](const RadioParms& p) { EXPECT_FALSE(p.TableParms.tablesValid); }},
    };
    for (const Case& c : cases) {
        writeFile(file, std::string("[") + c.section + "]\r\n" + c.line + "\r\n");
        ini::ClearProfileCache();
        RadioParms parms = fullRecord();
        ASSERT_TRUE(LoadDataFile(parms, file));
        SCOPED_TRACE(c.line);
        c.check(parms);
    }
}

TEST_F(DataFile, BandwidthSelectionFollowsTheDeckAndBandwidth) {
    RadioParms parms = fullRecord(3);
    // Changed after fullRecord has set the selection for bandwidth 2, so the flags in this record
    // no longer match. The loaded record must follow the bandwidth in the file, which shows that
    // the flags are worked out on loading.
    parms.RadioInfo.channelBandwidth = 1;
    SaveDataFile(file, parms);
    RadioParms back;
    ASSERT_TRUE(LoadDataFile(back, file));
    EXPECT_TRUE(back.Device0Parms.bwSelect12p5k);
    EXPECT_FALSE(back.Device0Parms.bwSelect25k || back.Device0Parms.bwSelect6p25k);
    ASSERT_TRUE(WriteIniValue(file, "Radio Parameters", "Radio Type", 0));
    // Loads over the record from the first load, in which the 12.5k flag is set. Deck type 0 has
    // no selection, so all three flags must end up false.
    ASSERT_TRUE(LoadDataFile(back, file));
    EXPECT_FALSE(back.Device0Parms.bwSelect25k || back.Device0Parms.bwSelect12p5k ||
                 back.Device0Parms.bwSelect6p25k);
}

TEST_F(DataFile, DefaultsWrittenOutGiveANewModemsFile) {
    RadioParms parms;
    parms.RadioInfo.radioRange = 5;
    BuildDefaultParameters(parms, true);
    decimalSeparator = ",";
    SaveDataFile(file, parms);
    const std::string text = readFile(file);
    for (const char* line :
         {"Comment=Comment.\r\n", "Modem Type=Talvora-GX\r\n", "Firmware Major Version=2\r\n",
          "Firmware Minor Version=12\r\n", "Rx Frequency=450,025000\r\n"})
        EXPECT_NE(text.find(line), std::string::npos) << line;
    // With no valid tables the save writes neither a table section nor a Table ID key, so even the
    // bare word must be missing. The wide-band keys are missing because the deck type is not 3 or
    // 4.
    EXPECT_EQ(text.find("Table"), std::string::npos);
    EXPECT_EQ(text.find("Q6x7"), std::string::npos);
    // The file was written with commas and is now read with the point as separator. Channels that
    // still match show that a data file can move between the two settings.
    decimalSeparator = ".";
    RadioParms back;
    ASSERT_TRUE(LoadDataFile(back, file));
    EXPECT_EQ(back.RadioInfo.channels, parms.RadioInfo.channels);
    EXPECT_FALSE(back.TableParms.tablesValid);
    EXPECT_EQ(back.TableParms.NumTablesPresent, 3);
}

}  // namespace
