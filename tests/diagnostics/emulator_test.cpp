// The modem emulator's command interpreter: every command of both tables with its reply bytes,
// each reply read back through the program's own decoder and, where the program reads that reply,
// through the program's own parser.
#include "diagnostics/emulator.h"

#include <array>

#include "core/devicelists.h"
#include "core/modes.h"
#include "core/parmlists.h"
#include "core/replies.h"
#include "core/tuneparms.h"
#include "deck/deckdump.h"
#include "deck/radiotables.h"
#include "diagnostics/diagreplies.h"
#include "diagnostics/onlinediag.h"
#include "emulator_fixture.h"
#include "userlocale.h"

namespace tgx::test {

namespace {

// One row of the exact-match table: a command sent whole, and the full text and opcode its answer
// must have. The test appends the closing CR itself, so a row that included one would fail.
struct Exact {
    const char* command;
    const char* data;  // the reply's data, without the frame's closing CR
    int opcode;
};

// Range values of the fixture: RSSI 85, remote RSSI 90, temperature 25, supply 13.8 V, peak 1.2 V,
// EXT1 12.5 V, EXT2 1.0 V, forward power 4.5 W, reverse power 0.2 W.
const Exact kExact[] = {
    {"GETRev", "001:3", 's'},
    {"CWID", "001:CWID is  005,\"KX1ABC\",K", 's'},
    {"GETRawRSSI", "001:Raw_RSSI: 55", 's'},
    {"GETRawTEMP", "001:Raw_Temperature: 19", 's'},
    {"GETRawFWPOWER", "001:Raw_Forward Power: 2D", 's'},
    {"GETRSSI", "001:RSSI: -085 Dbm", 's'},
    {"GETFWPOWER", "001:Forward Power: 4.5 Watts", 's'},
    {"GETRVPOWER", "001:Reverse Power: 0.2 Watts", 's'},
    {"LOCKSTATE", "001:Lock state: 255", 's'},
    {"GETPEAK", "001:Peak: 01.2 Volts", 's'},
    {"GETHEARDSYNC W", "001:0000", 's'},
    {"SPECTRUM", "001:Ok", 's'},
    {"DIAG",
     "001:Unit ID=001,FPWR=04.5,RPWR=00.2,RSSI=-085,Remote RSSI=-090,TEMP=+025,SWB+=13.8,PEAK=01.2,"
     "EXT1=12.5,EXT2=01.0,Good=000,Total=000",
     's'},
};

// Every entry is sent in turn to the same emulator with no reset between them, so none may leave
// it in a state where a later one goes unanswered. FACTORYDEFAULTS, for one, is followed by the
// whole of the second group.
const char* const kOkCommands[] = {
    "DEV00SAVE", "DEV00NOVSAVE", "DEV01NOVSAVE", "DECK00NOVSAVE", "DECK00NOVTABLESAVE", "NOVSAVE",
    "ADJUSTFLAT", "MODSET", "GAINRXSET", "CSSET", "ADJUSTFRONT", "ADJTXFREQ", "VCORXSET", "VCOTXSET",
    "FRACRXSET", "FRACTXSET", "TXOFF", "EXT1S", "EXT1C", "EXT2S", "EXT2C", "ONTP", "INITHEARDSYNC",
    "FACTORYDEFAULTS",
    // Table B: pieces found anywhere in the text.
    "COMMENT:Pump 5", "DEV00NOVSET 012:003", "DEV01NOVSET 004:001", "DECK00NOVSET 00:0102",
    "DECK00NOVSET 03:AA", "DECK00NOVTABLESET 0020FFFF", "DEV00SET 001:002", "XTXON 5", "TXON 3",
    "TJDECK00SET 00:01", "TJDECK00SET 01:02", "DECK00SET 00:11", "DECK00SET 01:22", "ChannelRX 450000000",
    "ChannelTX 450000000", "INITTALVORA 1"};

}  // namespace

// Raw replies give the range value in hex where the plain ones give it in decimal: 85 is sent as
// 55, 25 as 19, and a forward power of 45 tenths of a watt as 2D.
TEST_F(EmulatorTest, ExactCommandsReplyWithTheirTexts) {
    for (const Exact& e : kExact) {
        SCOPED_TRACE(e.command);
        // A measurement steps its range once it has answered, and the raw and plain forms share
        // one range. Without this reset GETRawRSSI would take 85 and GETRSSI, further down the
        // table, would answer -086.
        emu.emuResetGenerator();
        command(e.command);
        EXPECT_EQ(reply(), std::string(e.data) + "\r");
        EXPECT_EQ(lastOpcode, e.opcode);
        EXPECT_EQ(lastUnit, 1);  // the frame names the master ID
    }
}

TEST_F(EmulatorTest, OkCommandsOfBothTablesAnswerOk) {
    for (const char* c : kOkCommands) {
        SCOPED_TRACE(c);
        command(c);
        EXPECT_EQ(reply(), "001:Ok\r");
        EXPECT_EQ(lastOpcode, 's');
    }
}

// No reset happens inside this test, so each expected number depends on the commands before it.
// Adding, removing or moving a command shifts the values expected further down.
TEST_F(EmulatorTest, MeasurementRepliesAreReadByTheProgramsParsers) {
    command("GETRSSI");
    EXPECT_EQ(ParseRssiReply(reply()), -85);
    command("GETRSSI");  // the range has stepped
    EXPECT_EQ(ParseRssiReply(reply()), -86);
    command("GETRSSI");  // and wrapped at its end
    EXPECT_EQ(ParseRssiReply(reply()), -85);
    // The raw form reads the same range: the third GETRSSI took 85 and stepped it, so 86 is next,
    // sent in hex as 56.
    command("GETRawRSSI");
    EXPECT_EQ(ParseRawRssiReply(reply()), 86);
    command("GETRawTEMP");
    EXPECT_EQ(ParseRawTempReply(reply()), 25);
    command("GETRawFWPOWER");
    EXPECT_EQ(ParseRawPowerReply(reply()), 45);
    command("GETFWPOWER");
    EXPECT_FLOAT_EQ(ParsePowerReply(reply()), 4.6f);  // GETRawFWPOWER stepped the same range
    command("GETRVPOWER");
    EXPECT_FLOAT_EQ(ParsePowerReply(reply()), 0.2f);
    command("GETPEAK");
    EXPECT_FLOAT_EQ(ParsePeakReply(reply()), 1.2f);

    DiagValues v;
    // DIAG takes each range where the commands above left it. RSSI has wrapped from 86 to 85 and
    // forward power from 46 to 45, temperature has gone from 25 to 26 and reverse power from 2 to
    // 3. Supply, EXT1 and EXT2 have not been asked for yet and stand at their starts.
    command("DIAG");
    ASSERT_TRUE(ParseDiagUnitReply(v, reply()));
    EXPECT_EQ(v.unitId, 1);
    EXPECT_EQ(v.rssi, -85);
    EXPECT_EQ(v.remoteRssi, -90);
    EXPECT_EQ(v.temperature, 26);
    EXPECT_EQ(v.supply, 138);
    EXPECT_EQ(v.ext1, 125);
    EXPECT_EQ(v.ext2, 10);
    EXPECT_EQ(v.fwdPower, 45);
    EXPECT_EQ(v.revPower, 3);
    EXPECT_EQ(v.goodCount, 0);
    // DIAG answers in two messages, and the second goes only when the port reports the first as
    // sent. It is taken here so that the next reply read is that of the second DIAG.
    emu.TxComplete();  // the blank second message
    EXPECT_EQ(reply(), " \r");
    command("DIAG");  // every range and both counters stepped
    ASSERT_TRUE(ParseDiagUnitReply(v, reply()));
    EXPECT_EQ(v.rssi, -86);
    EXPECT_EQ(v.supply, 139);
    EXPECT_EQ(v.goodCount, 1);
    EXPECT_EQ(v.totalCount, 1);
}

TEST_F(EmulatorTest, IdentityRepliesAreReadByTheProgramsParsers) {
    // An empty message with opcode 's' asks for the version banner; with opcode 't' the same empty
    // message gets no answer, as CommandsAreExactAndCaseSensitive checks.
    command("", 0, 's');
    const std::string banner = reply();
    EXPECT_EQ(banner, "001:VANTORELL v2.21.03 Talvora-GX ABCD \"Pump 4\"\r");
    VersionInfo version;
    ASSERT_EQ(ParseVersionReply(version, banner), "");
    EXPECT_EQ(version.shortId, 1);
    EXPECT_EQ(version.modemTypeCode, 2);
    EXPECT_EQ(version.firmwareRevision, 3);
    // The banner carries the serial number as letters: ABCD reads back as hex 1234.
    EXPECT_EQ(version.serialNumber, 0x1234);
    EXPECT_EQ(version.comment, "Pump 4");

    // The reply is parsed into the record the banner has already filled, adding the board revision
    // to it.
    command("GETRev");
    ASSERT_EQ(ParseKeyedValueReply(version, reply()), "");
    EXPECT_EQ(version.boardRev, 3);

    command("LIST");
    const std::string list = reply();
    EXPECT_EQ(
        list,
        "001: V2.04 P=1A2B A=0102 R=0003 N=0004 US=00 RT=12345678 MT=05 SM=01 T1=10 X02 T2=20 PM=0A RM=0B "
        "DM=0C BF=0040+0002/0080 SB=000F\r\r");
    ListInfo parsed;
    ASSERT_EQ(ParseListInfoReply(parsed, list), "");
    // The unit's own list is what should come back, except for two fields. The ID is the one the
    // reply is headed with, and the running time is converted by the parser: RT=12345678 is
    // 305419896 thirds, or 101806632 seconds.
    ListInfo expected = emu.emuUnit.ListInfo;
    expected.shortId = 1;
    expected.runningTime = 0x12345678 / 3.0;  // the modem counts thirds of a second
    EXPECT_EQ(parsed, expected);

    command("CWID");
    CwidInfo cwid;
    ASSERT_EQ(ParseCwidReply(cwid, reply()), "");
    EXPECT_EQ(cwid, (CwidInfo{5, "KX1ABC"}));

    // Each dump must open with the device's title line and go straight on to a line headed 001. It
    // is then parsed and compared with the list the program builds from the same unit, so a
    // parameter lost or altered on the way shows up as a difference.
    for (int device : {0, 1}) {
        command(device == 0 ? "DEV00NOVPARD" : "DEV01NOVPARD");
        const std::string dump = reply();
        EXPECT_EQ(dump.rfind(device == 0 ? "001:Device  0\r001:" : "001:Device  1\r001:", 0), 0u) << dump;
        ParmList read, built;
        ASSERT_EQ(ParseDeviceDump(read, dump, static_cast<int16_t>(device), 0), "");
        if (device == 0)
            BuildDev0List(built, emu.emuUnit);
        else
            BuildDev1List(built, emu.emuUnit);
        EXPECT_EQ(read, built);
    }
}

// The deck dump is too long a story for one message: the emulator keeps the second part pending
// until TxComplete tells it that the first has left. The count of pending replies goes from 1 to 0
// as that happens.
TEST_F(EmulatorTest, DeckDumpSendsItsSecondPartAfterTheFirstHasGone) {
    command("DECK00NOVPARD", 7);
    const std::string first = reply();
    EXPECT_EQ(first.rfind("007:Radio Deck  0\r000:", 0), 0u);
    EXPECT_EQ(emu.pendingDeckReplies(), 1);
    emu.TxComplete();
    const std::string second = reply();
    EXPECT_EQ(second.rfind("001:", 0), 0u);  // fixed, whatever the address
    EXPECT_EQ(emu.pendingDeckReplies(), 0);
    // One more completion must send nothing, which shows that the dump ends with its second part.
    emu.TxComplete();
    EXPECT_TRUE(replies().empty());

    int16_t lines = 0;
    RadioInfo radio;
    // The parser gets both parts joined in the order sent, and the frequencies must survive the
    // split. The heading 001 of the second part therefore has to be acceptable in the middle of
    // the text.
    EXPECT_EQ(ParseRadioDeck(lines, radio, first + second, 0, 40, false), "");
    EXPECT_EQ(radio.channels[0].rxFrequency, emu.emuUnit.RadioInfo.channels[0].rxFrequency);
    EXPECT_EQ(radio.channels[0].txFrequency, emu.emuUnit.RadioInfo.channels[0].txFrequency);
}

// The address in the command is hex: 0020 is byte 32. The 64 hex digits of the reply are 32 bytes,
// so the parser must write indexes 32 to 63 and no others.
TEST_F(EmulatorTest, TableReplyIsTakenByTheProgramsTableParser) {
    command("DECK00NOVTABLEGET 0020");
    const std::string table = reply();
    EXPECT_EQ(table, "001:Radio Deck 0 Table\r0020:" + std::string(64, '0') + "\r");
    std::array<int16_t, 800> bytes;
    // Filled with a value the reply does not contain, so that the checks at 31 and 64 can tell an
    // untouched byte from a written zero.
    bytes.fill(7);
    EXPECT_EQ(ParseDeckTableReply(bytes, table, 1), "");
    EXPECT_EQ(bytes[31], 7);
    EXPECT_EQ(bytes[32], 0);
    EXPECT_EQ(bytes[63], 0);
    EXPECT_EQ(bytes[64], 7);
}

// The emulator keeps its place in the samples, in the memory byte and in the lock state between
// commands, so each reply here depends on the one before it.
TEST_F(EmulatorTest, SampleRepliesCarryOnFromReplyToReply) {
    command("GETHEARDSYNC 0010");
    EXPECT_EQ(reply().substr(0, 24), "001:03E8 046A 04E9 055F ");
    command("GETHEARDSYNC 0010");
    const std::string second = reply();
    EXPECT_EQ(second.substr(0, 9), "001:04E9 ");  // the 17th sample
    // The heading 001: is 4 characters, each of the 16 samples is four hex digits and a space, and
    // the CR closes the text: 85 characters.
    EXPECT_EQ(second.size(), 4 + 16 * 5 + 1u);
    // Set so that the end of the samples falls inside one reply. Sample 1528 comes first and 1535
    // eighth, at offset 4 + 7 * 5 = 39, and the ninth must be sample 0 again, 03E8.
    emu.heardSyncSample = 1528;
    command("GETHEARDSYNC 0010");
    EXPECT_EQ(reply().substr(4 + 7 * 5, 10), "01A9 03E8 ");  // 1535, then 0

    command("GETSPECTRUM 0000");
    const std::string spectrum = reply();
    EXPECT_EQ(spectrum.substr(0, 16), "001:5A 57 54 51 ");
    // 32 values of two hex digits and a space each, between the heading and the CR: 101
    // characters.
    EXPECT_EQ(spectrum.size(), 4 + 32 * 3 + 1u);

    command("MEM 1A2B");
    int32_t address = 0;
    // The parser returns the byte read and hands back the address through its first argument. The
    // value steps once per reply, not per byte: this reply gives 0, and all sixteen bytes of the
    // next give 01.
    EXPECT_EQ(ParseMemReadReply(address, reply()), 0);
    EXPECT_EQ(address, 0x1A2B);
    command("MEM 0004");
    const std::string mem = reply();
    EXPECT_EQ(mem, "001:0004 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01 01\r");
    // Starts the memory byte at its top value, so that the next two replies show 255 and then the
    // wrap to 0.
    emu.memByte = 255;
    command("MEM 0004");
    EXPECT_EQ(ParseMemReadReply(address, reply()), 255);
    command("MEM 0004");
    EXPECT_EQ(ParseMemReadReply(address, reply()), 0);

    command("LOCKSTATE");
    EXPECT_EQ(reply(), "001:Lock state: 255\r");
    command("LOCKSTATE");
    EXPECT_EQ(reply(), "001:Lock state: 000\r");
}

// Out of debug mode the word stays at 0000 however often it is asked for. In debug mode it steps
// after the reply, so the first answer is still 0000 and the second is 0001.
TEST_F(EmulatorTest, HeardSyncWordAdvancesOnlyInDebugMode) {
    for (int i = 0; i < 2; ++i) {
        command("GETHEARDSYNC W");
        EXPECT_EQ(reply(), "001:0000\r");
    }
    debugFlag = true;
    command("GETHEARDSYNC W");
    EXPECT_EQ(reply(), "001:0000\r");
    command("GETHEARDSYNC W");
    EXPECT_EQ(reply(), "001:0001\r");
    debugFlag = false;
}

// A plain CWID command with arguments is answered with the identity the unit already has. Only
// text in the form of the reply itself, heading included, replaces it, and the answer then shows
// the new one.
TEST_F(EmulatorTest, CwidSetChangesTheUnitOnlyInTheReplyForm) {
    command("CWID 9,\"OTHER\"");
    EXPECT_EQ(reply(), "001:CWID is  005,\"KX1ABC\",K\r");
    command("001:CWID is  007,\"AB1CD\",K");
    EXPECT_EQ(reply(), "001:CWID is  007,\"AB1CD\",K\r");
}

// One command brings two exchanges, each opened by its own acknowledgement: the online packet
// first, then the list.
TEST_F(EmulatorTest, ListxSendsAnOnlinePacketForTheAskedUnitThenTheList) {
    command("LISTX 7", 7);
    const auto all = replies();
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all[0].opCode, kAck);
    EXPECT_EQ(all[1].opCode, 'g');
    EXPECT_EQ(all[1].unitAddress, 7);
    OnlineDiagRecord record;
    ASSERT_TRUE(DecodeDiagPacket(record, all[1].data, kDefaultAlarmLimits, 0));
    // The frame is addressed to the asked unit, 7, but the ID inside the packet comes from the
    // remote ID range, which stands at 5.
    EXPECT_EQ(record.unitId, 5);
    // Online packets carry a range value v as the level v - 130 dBm.
    EXPECT_EQ(record.localRssi, -45);
    EXPECT_EQ(record.remoteRssi, -40);
    EXPECT_EQ(all[2].opCode, kAck);
    EXPECT_EQ(all[3].data.rfind("007: V2.04 P=", 0), 0u);
}

// Address 0 and the master ID 1 are both answered as 001, and an address in the remote range 5 to
// 9 under its own number. The frame around the reply names the master ID even then.
TEST_F(EmulatorTest, AddressCheckAnswersMasterAndRemoteRangeOnly) {
    command("GETRev", 0);
    EXPECT_EQ(reply(), "001:3\r");
    command("GETRev", 1);
    EXPECT_EQ(reply(), "001:3\r");
    command("GETRev", 9);
    EXPECT_EQ(reply(), "009:3\r");
    EXPECT_EQ(lastUnit, 1);
    for (double other : {2.0, 4.0, 10.0, 1023.0}) {
        command("GETRev", other);
        command("GETRSSI", other);
        command("STATIONRESET", other);
        EXPECT_TRUE(replies().empty()) << other;  // not even the acknowledgement
    }
    command("GETRSSI", 1);  // the unanswered GETRSSI did not step the range
    EXPECT_EQ(reply(), "001:RSSI: -085 Dbm\r");
    // The output boxes follow an EXT command whoever it was for.
    command("EXT1S", 3);
    command("EXT2S", 3);
    EXPECT_TRUE(replies().empty());
    EXPECT_TRUE(link.box[1]);
    EXPECT_TRUE(link.box[2]);
    command("EXT2C", 1);
    EXPECT_EQ(reply(), "001:Ok\r");
    EXPECT_FALSE(link.box[2]);
}

// The opcode depends on the address: 'a' when a remote unit is asked, 's' for the master ID or
// address 0.
TEST_F(EmulatorTest, SpectrumOkToARemoteUnitHasItsOwnOpcode) {
    command("SPECTRUM", 6);
    EXPECT_EQ(reply(), "006:Ok\r");
    EXPECT_EQ(lastOpcode, 'a');
    command("SPECTRUM", 1);
    // The text is not checked here, but the reply has to be taken before lastOpcode is looked at.
    reply();
    EXPECT_EQ(lastOpcode, 's');
    command("SPECTRUM", 0);
    reply();
    EXPECT_EQ(lastOpcode, 's');
}

// Only the text before the first CR is compared, and it must match to the letter: a trailing space
// or a change of case leaves the command unanswered.
TEST_F(EmulatorTest, CommandsAreExactAndCaseSensitive) {
    command("GETRev\rmore text");
    EXPECT_EQ(reply(), "001:3\r");
    for (const char* c : {"GETREV", "GETRev ", "getrev", "LIST ", "BOGUS"}) {
        command(c);
        EXPECT_TRUE(replies().empty()) << c;
    }
    command("", 0, 't');  // an empty message other than "s"
    // The opcode is checked as well as the text: LIST inside an acknowledgement is not taken as a
    // command.
    command("LIST", 0, kAck);
    EXPECT_TRUE(replies().empty());
}

// Three frames must go out in this order: the acknowledgement, an empty 'r' message, and the
// enquiry.
TEST_F(EmulatorTest, ResetRepliesRestartThenEnquiry) {
    for (const char* c : {"STATIONRESET", "XSTATIONRESET 00", "XSTATIONRESET 80"}) {
        command(c);
        const auto all = replies();
        ASSERT_EQ(all.size(), 3u) << c;
        EXPECT_EQ(all[0].opCode, kAck);
        EXPECT_EQ(all[1].opCode, 'r');
        EXPECT_EQ(all[1].data, "");
        EXPECT_EQ(all[2].opCode, kEnq);
    }
}

// The stopped and the paused case are checked together, by one look for replies after both
// commands. The last part shows that the online test refuses DIAG but still answers GETRev.
TEST_F(EmulatorTest, NothingAnswersWhileStoppedOrPaused) {
    emu.emuState = EmuTest::Stopped;
    command("GETRev");
    emu.emuState = EmuTest::Offline;
    link.pause = true;
    command("GETRev");
    EXPECT_TRUE(replies().empty());
    link.pause = false;
    emu.emuState = EmuTest::Online;
    command("DIAG");  // answered only in the offline test
    EXPECT_TRUE(replies().empty());
    command("GETRev");
    EXPECT_EQ(reply(), "001:3\r");
}

TEST_F(EmulatorTest, NumbersUseThePointUnderACommaLocale) {
    UserLocale comma(",");
    command("GETFWPOWER");
    EXPECT_EQ(reply(), "001:Forward Power: 4.5 Watts\r");
    command("GETPEAK");
    EXPECT_EQ(reply(), "001:Peak: 01.2 Volts\r");
    command("DIAG");
    const std::string diag = reply();
    EXPECT_NE(diag.find("FPWR=04.6,RPWR=00.2,"), std::string::npos) << diag;
    EXPECT_NE(diag.find("SWB+=13.8,PEAK=01.2,EXT1=12.5,EXT2=01.0,"), std::string::npos) << diag;
    // DIAG has stepped every range once, so the line shows the second values: ID 6, 26 degrees and
    // 13.9 V. The commas here separate fields, so a decimal comma would break the line for its
    // reader.
    EXPECT_EQ(emu.onlineTextLine().substr(0, 15), "0006,+026,13.9,");
}

// With a limit of 2 the third reply still goes out, and sending it is what finds the limit reached
// and stops the test. Six frames are three acknowledgements and three replies, while the count
// shown stays at 2.
TEST_F(EmulatorTest, CountLimitStopsAfterTheTransmissionThatFindsItReached) {
    emu.packetsToSend = 2;
    for (int i = 0; i < 3; ++i) command("GETRev");
    EXPECT_EQ(replies().size(), 6u);  // three replies went out
    EXPECT_EQ(link.shown, 2);
    EXPECT_EQ(link.stops, 1);
    EXPECT_EQ(emu.emuState, EmuTest::Stopped);
}

// A box is on when its EXT line is set as an output (16 for EXT1, 32 for EXT2), is not used for
// channel select, and reads no more than 10 tenths of a volt. With both outputs set, EXT1 at 10
// gives on and at 11 gives off.
TEST_F(EmulatorTest, DiagSetsTheOutputBoxesFromTheUnitsExternalIo) {
    struct Case {
        int16_t io, ext1, ext2;
        bool box1, box2;
    };
    const Case cases[] = {
        {16 | 32, 10, 10, true, true},     // both outputs, grounded
        {16 | 32, 11, 125, false, false},  // both outputs, open
        {0, 0, 0, false, false},           // inputs
        {16 | 64, 0, 0, false, false},     // EXT1 channel select
        {32 | 128, 0, 0, false, false},    // EXT2 channel select
        {32, 125, 0, false, true},
    };
    for (const Case& c : cases) {
        emu.emuUnit.Device0Parms.externalIo = c.io;
        // A range with all its values equal stays put when stepped, so DIAG reads exactly the
        // voltage of the case.
        emu.ranges[kExt1Range] = {c.ext1, c.ext1, c.ext1};
        emu.ranges[kExt2Range] = {c.ext2, c.ext2, c.ext2};
        // Both boxes start opposite to what is expected of box 1, so that box passes only if DIAG
        // really writes it.
        link.box[1] = link.box[2] = !c.box1;
        command("DIAG");
        reply();
        EXPECT_EQ(link.box[1], c.box1) << c.io << " " << c.ext1;
        EXPECT_EQ(link.box[2], c.box2) << c.io << " " << c.ext2;
        // Sends and takes the blank second message, so that the next case starts with nothing left
        // over from this one.
        emu.TxComplete();
        reply();
    }
}

TEST_F(EmulatorTest, RangesStepAndWrapSeparately) {
    emu.ranges[kPeakRange] = {20, 10, 20};  // an end below the start always gives the start
    emu.emuResetGenerator();
    for (int i = 0; i < 17; ++i) emu.emuAdvanceValues();
    EXPECT_EQ(emu.ranges[kRemoteIdRange].current, 7);  // 5..9: 17 steps
    EXPECT_EQ(emu.ranges[kRemoteRssiRange].current, 90);
    EXPECT_EQ(emu.ranges[kPeakRange].current, 20);
    // Both counters run from 0 to 15 and start again, so 17 steps leave them at 1.
    EXPECT_EQ(emu.goodCounter(), 1);
    EXPECT_EQ(emu.totalCounter(), 1);
    // A new master ID reaches the unit's record through the reset, which copies it to the short ID
    // and the origin address while it puts ranges and counters back to their starts.
    emu.masterId = 12;
    emu.emuResetGenerator();
    EXPECT_EQ(emu.ranges[kRemoteIdRange].current, 5);
    EXPECT_EQ(emu.goodCounter(), 0);
    EXPECT_EQ(emu.emuUnit.VersionInfo.shortId, 12);
    EXPECT_EQ(emu.emuUnit.Device0Parms.originAddress, 12);
    EXPECT_EQ(link.shown, 0);
}

// The same state is sent once as a text line and once as a packet, and both must decode to the
// same record.
TEST_F(EmulatorTest, OnlinePacketsCarryTheRangesAsTheDiagnosticsDecodersReadThem) {
    emu.ranges[kRemoteIdRange] = {5, 5, 5};
    emu.ranges[kTempRange] = {25, 25, 25};
    emu.ranges[kSupplyRange] = {138, 138, 138};
    emu.ranges[kRemoteRssiRange] = {40, 40, 40};
    emu.ranges[kRssiRange] = {45, 45, 45};
    emu.ranges[kFwdPowerRange] = {45, 45, 45};
    emu.ranges[kRevPowerRange] = {2, 2, 2};
    // The ranges set above are fixed, so these steps move only the two counters, to 12 each.
    for (int i = 0; i < 12; ++i) emu.emuAdvanceValues();
    EXPECT_EQ(emu.onlineTextLine(), "0005,+025,13.8,-090,-085,04.5,0,012,012\r");
    const std::string packet = emu.onlineDmpBytes();
    // The bytes in order: ID 5 in two bytes, temperature 25, supply 138, remote level 130 - 40 =
    // 90, local level 130 - 45 = 85, forward power 45, and the two counters of 12 sharing the last
    // byte as CC.
    EXPECT_EQ(packet, std::string("\x00\x05\x19\x8A\x5A\x55\x2D\xCC", 8));
    OnlineDiagRecord fromLine, fromPacket;
    ASSERT_TRUE(DecodeDiagLine(fromLine, emu.onlineTextLine(), kDefaultAlarmLimits, 0));
    ASSERT_TRUE(DecodeDiagPacket(fromPacket, packet, kDefaultAlarmLimits, 0));
    EXPECT_EQ(fromLine, fromPacket);

    // The temperature travels as one signed byte, so 200 stands for 200 - 256 = -56, while the
    // byte in the packet is still 200.
    emu.ranges[kTempRange] = {200, 200, 200};  // -56 degrees
    // Reverse power is not sent as a value. At 2 tenths of a watt the line has 0 in its place; at
    // 3 it has 64, and the packet adds the same 64 to the forward power byte.
    emu.ranges[kRevPowerRange] = {3, 3, 3};
    EXPECT_EQ(emu.onlineTextLine().substr(0, 10), "0005,-056,");
    EXPECT_EQ(emu.onlineTextLine().substr(30, 2), "64");
    EXPECT_EQ(static_cast<uint8_t>(emu.onlineDmpBytes()[2]), 200);
    EXPECT_EQ(static_cast<uint8_t>(emu.onlineDmpBytes()[6]), 45 + 64);
    emu.ranges[kRssiRange] = {200, 200, 200};  // beyond the raw scale: the weakest level
    EXPECT_EQ(emu.onlineDmpBytes()[5], 0);
}

TEST_F(EmulatorTest, BackToBackOnlineTestStopsAtItsCount) {
    emu.emuState = EmuTest::Online;
    emu.packetsToSend = 10;
    emu.emuResetGenerator();
    emu.emuOnlineTick(0);
    // Each completed transmission sends the next packet. The bound of 20 ends the loop even if the
    // emulator never stops, and the count of writes then fails the test.
    for (int i = 0; i < 20 && emu.emuState != EmuTest::Stopped; ++i) emu.TxComplete();
    // The limit works as it does for replies: the eleventh packet goes out and finds the 10
    // reached.
    EXPECT_EQ(fake.writes.size(), 11u);
    EXPECT_EQ(link.shown, 10);
    EXPECT_EQ(fake.writes[0], "0005,+025,13.8,-040,-045,04.5,0,000,000\r");  // text, unframed
    EXPECT_EQ(fake.writes[1].substr(0, 5), "0006,");

    // An inactive window holds the packet back and retries on its timer.
    emu.emuState = EmuTest::Online;
    emu.packetsToSend = 0;
    link.active = false;
    emu.emuOnlineTick(0);
    EXPECT_EQ(fake.writes.size(), 11u);
    EXPECT_TRUE(link.activeTimer);
    link.active = true;
    emu.onlineDmp = true;
    emu.emuOnlineTick(0);
    EXPECT_FALSE(link.activeTimer);
    const auto all = replies();
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(all.back().opCode, 'g');
    // The test's own packets are addressed to 0, unlike the one LISTX sends, which carries the
    // address asked for.
    EXPECT_EQ(all.back().unitAddress, 0);
}

// The same fixture moved to the secondary port. The port object and the link's answer to which
// port it is must change together, since the emulator picks the restart's sub-address by port.
class SecondaryEmulatorTest : public EmulatorTest {
  protected:
    void SetUp() override {
        EmulatorTest::SetUp();
        link.secondary = true;
    }
    classComm& port() override { return portSecondary(); }
};

TEST_F(EmulatorTest, PrimaryPortRepliesAllCarrySubAddressZero) {
    command("GETRev");
    reply();
    EXPECT_EQ(lastSub, 0);
    command("STATIONRESET");
    const auto all = replies();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].subAddress, 0);
}

// Only the restart differs from the primary port: it carries no sub-address, seen here as -1,
// while an ordinary reply still carries 0.
TEST_F(SecondaryEmulatorTest, SecondaryPortRestartCarriesNoSubAddress) {
    command("GETRev");
    reply();
    EXPECT_EQ(lastSub, 0);
    command("STATIONRESET");
    const auto all = replies();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[1].opCode, 'r');
    EXPECT_EQ(all[1].subAddress, -1);
}

}  // namespace tgx::test
