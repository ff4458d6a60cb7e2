// Programming a modem: read, edit, program, read again; the write groups, the reset, and the
// refusals that keep a modem untouched.
#include "transfer_fixture.h"

#include <sstream>

#include "core/datafile.h"
#include "core/features.h"
#include "core/modes.h"
#include "core/replies.h"
#include "core/writeplans.h"
#include "deck/caltables.h"
#include "link/dmpframe.h"
#include "testsupport.h"

namespace tgx::test {

namespace {

int changedRegisters(const SimModem::Memory& a, const SimModem::Memory& b) {
    int n = 0;
    for (int d = 0; d < 3; ++d)
        for (const auto& [reg, value] : a.registers[d]) {
            const auto it = b.registers[d].find(reg);
            n += it == b.registers[d].end() || it->second != value;
        }
    return n;
}

}  // namespace

TEST_F(TransferTest, ReadEditProgramReadRoundTripsRegisterByRegister) {
    readModem(ParmsRdWrMode::Read);
    ASSERT_TRUE(rdwr.readSucceeded);
    const SimModem::Memory before = modem.saved;
    workingParms.Device0Parms.txTimeout = static_cast<int16_t>(workingParms.Device0Parms.txTimeout + 2);
    const RadioParms edited = workingParms;
    modem.commands.clear();

    startRdWr(ParmsRdWrMode::Copy);
    runRdWr();
    EXPECT_EQ(boxTexts(), "");
    EXPECT_TRUE(rdwr.programmingDone);
    EXPECT_EQ(commandsStartingWith("DEV00NOVSET ").size(), 2u);  // the changed register and 255
    EXPECT_TRUE(commandsStartingWith("COMMENT:").empty());
    EXPECT_TRUE(commandsStartingWith("DECK00NOVSET").empty());
    EXPECT_EQ(modem.commands.back(), "XSTATIONRESET 00");
    EXPECT_EQ(modem.resets, 1);
    EXPECT_EQ(changedRegisters(before, modem.saved), 1);
    EXPECT_EQ(modem.saved.deckHeader, before.deckHeader);

    workingParms = RadioParms{};
    readModem(ParmsRdWrMode::Read);
    EXPECT_EQ(workingParms.Device0Parms, edited.Device0Parms);
    EXPECT_EQ(workingParms.Device1Parms, edited.Device1Parms);
    EXPECT_EQ(workingParms.Device2Parms, edited.Device2Parms);
}

TEST_F(TransferTest, CopyAllWritesDeckAndTablesInOrderWithTheirSaves) {
    readModem(ParmsRdWrMode::ReadAll);
    workingParms.RadioInfo.channels[3].rxFrequency += 12500;
    workingParms.TableParms.RssiTable[7] = 99;
    workingParms.TableParms.tablesValid = true;
    modem.commands.clear();
    startRdWr(ParmsRdWrMode::CopyAll);
    runRdWr();
    EXPECT_EQ(boxTexts(), "");
    const auto deck = commandsStartingWith("DECK00NOVSET ");
    ASSERT_EQ(deck.size(), 17u);
    EXPECT_EQ(deck[0].substr(0, 16), "DECK00NOVSET 00:");
    EXPECT_EQ(deck[16].substr(0, 16), "DECK00NOVSET 10:");
    EXPECT_EQ(commandsStartingWith("DECK00NOVTABLESET ").size(), 25u);
    std::vector<std::string> saves;
    for (const auto& c : modem.commands)
        if (c.find("SAVE") != std::string::npos) saves.push_back(c);
    EXPECT_EQ(saves, (std::vector<std::string>{"DECK00NOVSAVE", "DECK00NOVTABLESAVE", "NOVSAVE"}));
    EXPECT_EQ(modem.saved.tableBytes[1 + 6 + 7], 99);  // count, three 2-byte IDs, then the RSSI table
}

// A modem whose temperature compensation was never calibrated has an empty RSSI temperature table.
// Tables that are only incomplete are written as they are, without a word and without progress
// steps of their own: by the copy of all parameters, the restore after a flash and the production
// write that a calibration programs through.
TEST_F(TransferTest, IncompleteTablesAreWrittenAsTheyAre) {
    for (ParmsRdWrMode mode :
         {ParmsRdWrMode::CopyAll, ParmsRdWrMode::CopyAllUnattended, ParmsRdWrMode::WriteCurrentProduction}) {
        SCOPED_TRACE(static_cast<int>(mode));
        RadioParms record = ModemRecord();
        record.TableParms.RssiTempTableID = 0;
        record.TableParms.RssiTempTable = Grid16{};
        modem.loadRecord(record);
        readModem(ParmsRdWrMode::ReadAll);
        ASSERT_TRUE(workingParms.TableParms.tablesValid);
        ASSERT_FALSE(CalTablesComplete(workingParms.TableParms));
        workingParms.TableParms.PwrTable[9] = 77;  // a new power table, as a calibration leaves it
        currentParms = workingParms;
        boxes.clear();
        modem.commands.clear();
        startRdWr(mode);
        runRdWr();
        EXPECT_EQ(boxTexts(), "");
        EXPECT_EQ(commandsStartingWith("DECK00NOVTABLESET ").size(), 25u);
        EXPECT_EQ(modem.saved.tableBytes[1 + 6 + 256 + 256 + 9], 77);  // the power table follows the two
        EXPECT_LT(rdwr.stepTotal(), kTableBlockCount);
        EXPECT_TRUE(rdwr.programmingDone);
    }
}

// Tables that failed their check are not written: a copy of all parameters says so, the restore
// after a flash, which runs without boxes, leaves them out without a word.
TEST_F(TransferTest, TablesThatFailedTheirCheckAreNotWritten) {
    for (ParmsRdWrMode mode : {ParmsRdWrMode::CopyAll, ParmsRdWrMode::CopyAllUnattended}) {
        SCOPED_TRACE(static_cast<int>(mode));
        readModem(ParmsRdWrMode::ReadAll);
        ASSERT_TRUE(CalTablesComplete(workingParms.TableParms));
        workingParms.TableParms.tablesValid = false;
        workingParms.TableParms.RssiTable[7] = 99;
        boxes.clear();
        modem.commands.clear();
        startRdWr(mode);
        runRdWr();
        EXPECT_TRUE(commandsStartingWith("DECK00NOVTABLESET").empty());
        EXPECT_EQ(boxTexts(), mode == ParmsRdWrMode::CopyAll
                                  ? "The calibration tables are not valid.\nThey are not written.|"
                                  : "");
        EXPECT_NE(modem.saved.tableBytes[1 + 6 + 7], 99);
        EXPECT_TRUE(rdwr.programmingDone);
    }
}

// A production copy writes the tables it read from this modem in the same operation, whatever the
// document's: the words go back as they came, also where they fail their check.
TEST_F(TransferTest, ProductionCopyWritesTheTablesItReadFromTheModem) {
    struct Case {
        const char* name;
        bool documentTablesGood;
        bool modemTablesGood;
        size_t blocksWritten;
    };
    for (const Case& c : {Case{"document without tables", false, true, 25},
                          Case{"modem tables that fail their check", true, false, 25}}) {
        SCOPED_TRACE(c.name);
        modem.loadRecord(ModemRecord());
        readModem(ParmsRdWrMode::ReadAll);
        ASSERT_TRUE(workingParms.TableParms.tablesValid);
        if (!c.documentTablesGood) workingParms.TableParms = TableParms{};
        if (!c.modemTablesGood)
            modem.live.tableBytes[20] = static_cast<int16_t>(modem.live.tableBytes[20] ^ 1);
        const SimModem::Memory before = modem.live;
        boxes.clear();
        modem.commands.clear();
        startRdWr(ParmsRdWrMode::CopyProduction);
        runRdWr();
        EXPECT_EQ(commandsStartingWith("DECK00NOVTABLESET ").size(), c.blocksWritten);
        EXPECT_EQ(boxTexts(), "");
        EXPECT_EQ(modem.live.tableBytes, before.tableBytes) << "the words go back as they were read";
        EXPECT_TRUE(rdwr.programmingDone);
    }
}

// Only nine characters of the CWID go out; the check compares what was sent, and so does the next
// copy's change check: a modem that holds those nine is sent nothing and not reset again.
TEST_F(TransferTest, LongCwidIsConfirmedByItsFirstNineCharacters) {
    readModem(ParmsRdWrMode::Read);
    workingParms.CwidInfo = {7, "KX1ABCDEFGHIJ"};
    startRdWr(ParmsRdWrMode::Copy);
    runRdWr();
    EXPECT_EQ(boxTexts(), "");
    EXPECT_EQ(commandsStartingWith("CWID ").back(), "CWID 7,\"KX1ABCDEF\"");
    EXPECT_EQ(modem.saved.cwidText, "KX1ABCDEF");
    EXPECT_TRUE(rdwr.programmingDone);
    EXPECT_EQ(modem.resets, 1);

    modem.commands.clear();
    startRdWr(ParmsRdWrMode::Copy);
    runRdWr();
    EXPECT_EQ(boxTexts(), "");
    EXPECT_EQ(modem.commands.size(), 8u) << "only the read went out";
    EXPECT_EQ(modem.resets, 1);
    EXPECT_TRUE(rdwr.programmingDone);
}

TEST_F(TransferTest, TextsWithControlCharactersAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* comment;
        const char* cwid;
        const char* message;
    };
    const Case cases[] = {
        {"Pump\r4", "KX1ABC", "The Comment must not contain control characters.\nNothing was programmed.|"},
        {"Pump 4", "KX\"1",
         "The CWID must not contain control characters or double quotes.\nNothing was programmed.|"},
        {"Pump 4", "KX\x07",
         "The CWID must not contain control characters or double quotes.\nNothing was programmed.|"},
        {"Pump\r4", "KX\"1",
         "The Comment must not contain control characters.\nThe CWID must not contain control characters or "
         "double quotes.\nNothing was programmed.|"},
    };
    for (const Case& c : cases) {
        readModem(ParmsRdWrMode::Read);
        boxes.clear();
        workingParms.VersionInfo.comment = c.comment;
        workingParms.CwidInfo.string = c.cwid;
        modem.commands.clear();
        startRdWr(ParmsRdWrMode::Copy);
        runRdWr();
        EXPECT_EQ(boxTexts(), c.message);
        EXPECT_TRUE(host.closed);
        EXPECT_FALSE(rdwr.programmingDone);
        EXPECT_EQ(modem.commands.size(), 8u) << "only the read went out";
    }
}

TEST_F(TransferTest, UnchangedDocumentWritesNothingAndSkipsTheReset) {
    readModem(ParmsRdWrMode::Read);
    modem.commands.clear();
    startRdWr(ParmsRdWrMode::Copy);
    runRdWr();
    EXPECT_EQ(modem.commands.size(), 8u);
    EXPECT_EQ(modem.resets, 0);
    EXPECT_TRUE(rdwr.programmingDone);
}

// An empty CWID text goes to the modem as a blank: a modem whose text is empty gets the blank from
// the document read from it, in either mode, and a text the document empties is cleared with one.
TEST_F(TransferTest, AnEmptyCwidGoesToTheModemAsABlank) {
    for (const ParmsRdWrMode mode : {ParmsRdWrMode::Copy, ParmsRdWrMode::Program}) {
        SCOPED_TRACE(static_cast<int>(mode));
        modem.live.cwidText = modem.saved.cwidText = "";
        readModem(ParmsRdWrMode::Read);
        ASSERT_EQ(workingParms.CwidInfo, (CwidInfo{5, ""}));
        host.shortId = workingParms.Device0Parms.originAddress;
        host.comment = workingParms.VersionInfo.comment;
        host.master = workingParms.Device0Parms.masterMode;
        modem.commands.clear();
        startRdWr(mode);
        runRdWr();
        EXPECT_EQ(boxTexts(), "");
        EXPECT_EQ(commandsStartingWith("CWID "), (std::vector<std::string>{"CWID 5,\" \""}));
        EXPECT_EQ(modem.saved.cwidText, " ");
    }

    modem.live.cwidText = modem.saved.cwidText = "KX1ABC";
    readModem(ParmsRdWrMode::Read);
    workingParms.CwidInfo.string.clear();
    modem.commands.clear();
    startRdWr(ParmsRdWrMode::Copy);
    runRdWr();
    EXPECT_EQ(boxTexts(), "");
    EXPECT_EQ(commandsStartingWith("CWID "), (std::vector<std::string>{"CWID 5,\" \""}));
    EXPECT_EQ(modem.saved.cwidText, " ");
}

// A modem an earlier run left half-written owes the saves of what that run wrote: its working values
// already hold the writes, so an unchanged document still sends those saves, each in its place, then
// the reset; the modem owes nothing after that, and the next unchanged copy sends nothing again.
TEST_F(TransferTest, SavesAModemStillOwesGoOutWhenNothingDiffers) {
    readModem(ParmsRdWrMode::Read);
    const double serial = workingParms.VersionInfo.serialNumber;
    portPrimary().SetOwedSaves(serial, kOwesCommentSave | kOwesDeckSave | kOwesTableSave | kOwesParmSave);
    modem.commands.clear();
    startRdWr(ParmsRdWrMode::Copy);
    runRdWr();
    EXPECT_EQ(boxTexts(), "");
    const std::vector<std::string> written(modem.commands.begin() + 8, modem.commands.end());
    EXPECT_EQ(written, (std::vector<std::string>{"DEV00SAVE", "DECK00NOVSAVE", "DECK00NOVTABLESAVE",
                                                 "NOVSAVE", "XSTATIONRESET 00"}));
    EXPECT_TRUE(rdwr.programmingDone);
    EXPECT_EQ(portPrimary().OwedSaves(serial), 0);

    modem.commands.clear();
    startRdWr(ParmsRdWrMode::Copy);
    runRdWr();
    EXPECT_EQ(modem.commands.size(), 8u);
}

// Modems whose banner gives no serial number cannot be told apart: what a write cut short on one of
// them left unsaved, every such modem owes. The next copy to one sends those saves though nothing
// differs, and says why; then nothing is owed, and the next unchanged copy sends nothing again.
TEST_F(TransferTest, AModemWithoutASerialNumberOwesWhatAWriteCutShortOnAnyLeft) {
    modem.bannerSerial = false;
    readModem(ParmsRdWrMode::Read);
    ASSERT_TRUE(rdwr.readSucceeded);
    workingParms.Device1Parms.port.dataForwardTimer =
        static_cast<int16_t>(workingParms.Device1Parms.port.dataForwardTimer + 1);
    modem.faultFromCommand = "NOVSAVE";
    modem.faultFrom = SimModem::Fault::Silent;
    startRdWr(ParmsRdWrMode::Copy);
    runRdWr();
    EXPECT_EQ(boxTexts(), "Unit not responding to Parameter Save!\n" + std::string(kHalfWrittenText) + "|");
    EXPECT_EQ(portPrimary().OwedSaves(kFactorySerialNumber), kOwesParmSave);
    ASSERT_NE(modem.saved, modem.live) << "the write went in, unsaved";

    modem.fault = modem.faultFrom = SimModem::Fault::None;
    modem.faultFromCommand.clear();
    boxes.clear();
    modem.commands.clear();
    startRdWr(ParmsRdWrMode::Copy);
    runRdWr();
    EXPECT_EQ(boxTexts(), std::string(kSavesOfAModemWithoutIdentityText) + "|");
    const std::vector<std::string> written(modem.commands.begin() + 8, modem.commands.end());
    EXPECT_EQ(written, (std::vector<std::string>{"NOVSAVE", "XSTATIONRESET 00"}));
    EXPECT_EQ(modem.saved, modem.live);
    EXPECT_TRUE(rdwr.programmingDone);
    EXPECT_EQ(portPrimary().OwedSaves(kFactorySerialNumber), 0);

    boxes.clear();
    modem.commands.clear();
    startRdWr(ParmsRdWrMode::Copy);
    runRdWr();
    EXPECT_EQ(boxTexts(), "");
    EXPECT_EQ(modem.commands.size(), 8u) << "only the read went out";
}

// Another unit's words on the line while a write to the modem on the line (unit 0) waits: its
// "002:Ok" is not the modem's confirmation. The modem, deaf to the save, is asked for it four times
// and the run fails as a half-written one; the modem's own confirmations, from its own unit, carried
// every write before it.
TEST_F(TransferTest, AnotherUnitsOkConfirmsNoWriteToTheModemOnTheLine) {
    readModem(ParmsRdWrMode::Read);
    ASSERT_TRUE(rdwr.readSucceeded) << boxTexts();
    ASSERT_EQ(modem.unitId, 1);
    workingParms.Device0Parms.txTimeout = static_cast<int16_t>(workingParms.Device0Parms.txTimeout + 1);
    const auto modemHears = fake.responder;
    const std::string otherUnitsOk = MessDmp("002:Ok\r", 2, kTextOpcode, 0);
    int saves = 0;
    fake.responder = [&, modemHears](std::string_view written) {
        if (written.find("\x02NOVSAVE") == std::string_view::npos) return modemHears(written);
        ++saves;
        return otherUnitsOk;
    };
    modem.commands.clear();
    startRdWr(ParmsRdWrMode::Copy);
    runRdWr();
    EXPECT_EQ(boxTexts(), "Unit not responding to Parameter Save!\n" + std::string(kHalfWrittenText) + "|");
    EXPECT_FALSE(rdwr.programmingDone);
    EXPECT_EQ(saves, 4);
    EXPECT_EQ(modem.resets, 0);
    EXPECT_EQ(commandsStartingWith("DEV00NOVSET ").size(), 2u) << "the modem confirmed its own writes";
}

// A modem whose record programs its setup port to another rate than the one it listens at: the reset
// goes first at the rate the modem listens at, and the port follows it to the new rate on its
// acknowledgement. Unanswered there, the modem may have taken it and lost its acknowledgement on the
// line (it now listens at the new rate, and answers there), or the reset itself was lost (it still
// listens at the old one): the resends go at the new rate and the old in turn. The run ends as a
// success where the modem reset, with at most one send at a rate the modem did not listen at.
// A copy's reset, after a read of the modem listening at `rate` that changes one value: the setup
// port's rate the modem holds (device 2, register 11; code 15 is 19200 baud, the record's own 9600)
// is the one the copy keeps and the modem restarts at, saved and not yet taken by a reset.
class ResetTest : public TransferTest {
  protected:
    void readAt(int rate, bool programs19200) {
        modem.loadRecord(ModemRecord());
        ASSERT_NE(modem.saved.registers[2].at(11), 15) << "the record programs 9600 baud";
        if (programs19200) modem.live.registers[2][11] = modem.saved.registers[2][11] = 15;
        modem.baud = rate;
        portPrimary().dmpBaudRate = rate;
        portPrimary().FollowDmpBaudRate();  // the port's cycle starts there
        portPrimary().OverrideDmpSettings();
        boxes.clear();
        readModem(ParmsRdWrMode::Read);
        ASSERT_TRUE(rdwr.readSucceeded) << boxTexts();
        workingParms.Device0Parms.txTimeout = static_cast<int16_t>(workingParms.Device0Parms.txTimeout + 1);
        fake.sent.clear();
        modem.resets = 0;
    }
    std::vector<int> resetRates() const {
        std::vector<int> rates;
        for (const auto& sent : fake.sent)
            if (sent.bytes.find("STATIONRESET") != std::string::npos) rates.push_back(sent.baud);
        return rates;
    }
};

TEST_F(ResetTest, TheResetGoesAtTheRateTheModemListensAt) {
    enum class Lost { Nothing, Reset, Ack };
    int resetsToLose = 0;
    const auto modemHears = fake.responder;
    fake.responder = [&, modemHears](std::string_view written) {
        if (resetsToLose > 0 && written.find("STATIONRESET") != std::string_view::npos) {
            --resetsToLose;
            return std::string();
        }
        return modemHears(written);
    };
    struct Case {
        int oldRate, newRate;
        Lost lost;
        std::vector<int> resetRates;  // old, new: the rates the resets went at, in turn
        int resets;                   // the resets the modem took
        bool garbled;                 // one send went where the modem did not listen
    };
    const Case cases[] = {
        {1200, 9600, Lost::Nothing, {0}, 1, false}, {1200, 9600, Lost::Reset, {0, 1, 0}, 1, true},
        {1200, 9600, Lost::Ack, {0, 1}, 2, false},  {19200, 9600, Lost::Reset, {0, 1, 0}, 1, true},
        {19200, 9600, Lost::Ack, {0, 1}, 2, false}, {9600, 19200, Lost::Reset, {0, 1, 0}, 1, true},
        {9600, 19200, Lost::Ack, {0, 1}, 2, false},
    };
    for (const Case& c : cases) {
        const char* lost[] = {"nothing", "the reset", "its acknowledgement"};
        SCOPED_TRACE(std::to_string(c.oldRate) + " to " + std::to_string(c.newRate) + ", " +
                     lost[static_cast<int>(c.lost)] + " lost on the line");
        ASSERT_NO_FATAL_FAILURE(readAt(c.oldRate, c.newRate == 19200));
        modem.garbledBytes = 0;
        resetsToLose = c.lost == Lost::Reset ? 1 : 0;
        if (c.lost == Lost::Ack) {
            modem.faultFrom = SimModem::Fault::DropOne;
            modem.faultWhen = [](const std::string& command) {
                return command.find("STATIONRESET") != std::string::npos;
            };
        }
        startRdWr(ParmsRdWrMode::Copy);
        runRdWr();
        modem.faultWhen = nullptr;
        EXPECT_EQ(boxTexts(), "");
        EXPECT_TRUE(rdwr.programmingDone);
        std::vector<int> expected;
        const size_t resetBytes = MessDmp("XSTATIONRESET 00", 0, kTextOpcode, 0).size();
        for (const int which : c.resetRates) expected.push_back(which ? c.newRate : c.oldRate);
        EXPECT_EQ(resetRates(), expected);
        EXPECT_EQ(modem.resets, c.resets);
        if (c.garbled) {
            EXPECT_GT(modem.garbledBytes, 0u);
            EXPECT_LE(modem.garbledBytes, resetBytes) << "one send where the modem did not listen";
        } else {
            EXPECT_EQ(modem.garbledBytes, 0u);
        }
        EXPECT_EQ(modem.baud, c.newRate) << "the modem restarted at the rate programmed";
        EXPECT_EQ(portPrimary().dmpBaudRate, c.newRate);
        EXPECT_EQ(fake.settings().baud, c.newRate);
    }
}

// A modem silent to the first resets it hears, at the rate it listens at all along (it never took
// one): with the copy programming another setup-port rate, the resends go in turn at that rate and
// the old, four at each, before the search goes on to the third rate; without a change four go at
// the modem's rate first. The modem is reached whenever fewer than four of its own are lost; else the
// reset fails after four sends at each of the port's three rates, the port back at the old one.
TEST_F(ResetTest, AResetGetsFourSendsAtEachRateTheModemMayListenAt) {
    int resetsToLose = 0;
    const auto modemHears = fake.responder;
    fake.responder = [&, modemHears](std::string_view written) {
        if (resetsToLose > 0 && written.find("STATIONRESET") != std::string_view::npos &&
            fake.settings().baud == modem.baud) {
            --resetsToLose;
            return std::string();
        }
        return modemHears(written);
    };
    constexpr int kAll = 99;
    struct Case {
        int newRate;  // the modem listens at 19200 all along
        int lost;
        std::vector<int> resetRates;
        bool reached;
    };
    const std::vector<int> changeFails = {19200, 9600, 19200, 9600,  19200, 9600,
                                          19200, 9600, 38400, 38400, 38400, 38400};
    const std::vector<int> sameFails = {19200, 19200, 19200, 19200, 9600,  9600,
                                        9600,  9600,  38400, 38400, 38400, 38400};
    const Case cases[] = {
        {9600, 1, {19200, 9600, 19200}, true},
        {9600, 3, {19200, 9600, 19200, 9600, 19200, 9600, 19200}, true},
        {9600, 4, changeFails, false},
        {9600, kAll, changeFails, false},
        {19200, 1, {19200, 19200}, true},
        {19200, 3, {19200, 19200, 19200, 19200}, true},
        {19200, 4, sameFails, false},
        {19200, kAll, sameFails, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.newRate == 19200 ? "no rate change" : "19200 to 9600") + ", " +
                     (c.lost == kAll ? std::string("all") : std::to_string(c.lost)) + " lost");
        ASSERT_NO_FATAL_FAILURE(readAt(19200, c.newRate == 19200));
        resetsToLose = c.lost;
        startRdWr(ParmsRdWrMode::Copy);
        runRdWr();
        resetsToLose = 0;
        EXPECT_EQ(resetRates(), c.resetRates);
        EXPECT_EQ(modem.resets, c.reached ? 1 : 0);
        EXPECT_EQ(rdwr.programmingDone, c.reached);
        EXPECT_EQ(boxTexts(), c.reached ? "" : "Unit not responding to Talvora Reset!|");
        EXPECT_EQ(portPrimary().dmpBaudRate, c.reached ? c.newRate : 19200);
    }
}

// The modem restarts as a channel block reaches it (its power dipped): the run ends at once saying so,
// with no resend into its power-up. Another unit's restart there is no word of the modem's: the block
// lost with it is sent again and the copy ends done.
TEST_F(TransferTest, AModemThatRestartsUnderTheWritesEndsTheRunSayingSo) {
    const auto modemHears = fake.responder;
    double restartFrom = 1;
    bool restarted = false;
    fake.responder = [&, modemHears](std::string_view written) {
        if (restarted || written.find("DECK00NOVSET 01") == std::string_view::npos)
            return modemHears(written);
        restarted = true;
        if (restartFrom == modem.unitId) modem.restartFromSaved();
        return MessDmp("", restartFrom, kRestartOpcode, 0);
    };
    for (const double unit : {1.0, 2.0}) {
        SCOPED_TRACE(unit == 1 ? "the modem's restart" : "unit 2's restart");
        modem.loadRecord(ModemRecord());
        boxes.clear();
        readModem(ParmsRdWrMode::Read);
        ASSERT_TRUE(rdwr.readSucceeded) << boxTexts();
        workingParms.RadioInfo.channels[0].txFrequency += 25000;
        modem.commands.clear();
        restartFrom = unit;
        restarted = false;
        startRdWr(ParmsRdWrMode::Copy);
        runRdWr();
        ASSERT_TRUE(restarted);
        if (unit == 1) {
            EXPECT_EQ(
                boxTexts(),
                "The modem restarted during Program Frequency.\nIt holds only what it had saved: Program it "
                "Again.|");
            EXPECT_FALSE(rdwr.programmingDone);
            EXPECT_TRUE(commandsStartingWith("DECK00NOVSET 01").empty()) << "sent again into its power-up";
            EXPECT_TRUE(commandsStartingWith("NOVSAVE").empty());
        } else {
            EXPECT_EQ(boxTexts(), "");
            EXPECT_TRUE(rdwr.programmingDone);
            EXPECT_EQ(commandsStartingWith("DECK00NOVSET 01").size(), 1u) << "the lost block went again";
        }
    }
}

TEST_F(TransferTest, ModeOneResetEndsSilentlyWithoutProgrammingDone) {
    startRdWr(ParmsRdWrMode::TalvoraReset);
    runRdWr();
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"STATIONRESET"}));
    EXPECT_TRUE(host.closed);
    EXPECT_FALSE(rdwr.programmingDone);
    EXPECT_EQ(boxTexts(), "");
}

TEST_F(TransferTest, ResetPromptCancelledLeavesModemAlone) {
    boxes.queueAnswer(MsgResult::Cancel);
    rdwr.parmMode = ParmsRdWrMode::TalvoraReset;
    rdwr.ok();
    EXPECT_EQ(boxes.shown().at(0).title, "Talvora Reset");
    EXPECT_EQ(modem.resets, 0);
    EXPECT_TRUE(host.closed);
}

TEST_F(TransferTest, ModemThatNeverRestartsFailsAfterElevenIntervals) {
    modem.answerReset = false;
    startRdWr(ParmsRdWrMode::TalvoraReset);
    const int timeouts = runRdWr();
    EXPECT_EQ(timeouts, 11);
    EXPECT_EQ(boxTexts(), "Unit not responding to Talvora Reset!|");
}

TEST_F(TransferTest, FactoryDefaultsRestoresAndResets) {
    modem.live.comment = modem.saved.comment = "changed";
    startRdWr(ParmsRdWrMode::FactoryDefaults);
    runRdWr();
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"FACTORYDEFAULTS", "STATIONRESET"}));
    EXPECT_EQ(modem.live.comment, "Pump 4");
    EXPECT_TRUE(rdwr.programmingDone);
}

// Program stays open for the next modem: its Short ID moves on only once this modem keeps the one it
// was given. A run that fails before or at its save leaves the field as it was; one that completes
// advances it by one, from the top of the range the modem's firmware takes back to 0.
TEST_F(TransferTest, ProgramAdvancesTheShortIdOnlyOnceTheModemKeepsIt) {
    const int top = SupportsExtendedShortId(ModemRecord().VersionInfo) ? 1023 : 255;
    struct Case {
        const char* name;
        int id;
        const char* silentFrom;  // the first request the modem answers no more
        int after;
    };
    const Case cases[] = {
        {"completed", 5, nullptr, 6},
        {"failed before its save", 5, "DEV00NOVSET ", 5},
        {"failed at its save", 5, "NOVSAVE", 5},
        {"completed at the top of the range", top, nullptr, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        modem.loadRecord(ModemRecord());
        modem.fault = SimModem::Fault::None;
        readModem(ParmsRdWrMode::Read);
        ASSERT_TRUE(rdwr.readSucceeded) << boxTexts();
        boxes.clear();
        if (c.silentFrom) {
            modem.faultFrom = SimModem::Fault::Silent;
            modem.faultWhen = [from = std::string(c.silentFrom)](const std::string& command) {
                return command.rfind(from, 0) == 0;
            };
        }
        host.shortId = c.id;
        startRdWr(ParmsRdWrMode::Program);
        runRdWr();
        EXPECT_EQ(host.shortId, c.after) << boxTexts();
        modem.faultWhen = nullptr;
    }
}

TEST_F(TransferTest, FailedWriteReportsTheStepAfterFourSends) {
    readModem(ParmsRdWrMode::Read);
    workingParms.Device1Parms.port.dataForwardTimer =
        static_cast<int16_t>(workingParms.Device1Parms.port.dataForwardTimer + 1);
    modem.faultFrom = SimModem::Fault::Silent;
    ParmList list;
    RadioParms modemRecord = workingParms;
    modemRecord.Device1Parms.port.dataForwardTimer =
        static_cast<int16_t>(modemRecord.Device1Parms.port.dataForwardTimer - 1);
    BuildDev1ChangeList(list, workingParms, modemRecord);
    modem.faultFromCommand =
        "DEV01NOVSET " + ParmNumberText(list[0].parmNumber) + ":" + ParmNumberText(list[0].parmValue);
    startRdWr(ParmsRdWrMode::Copy);
    runRdWr();
    // The modem may have taken the pair without a word: the failure is a failed write.
    EXPECT_EQ(boxTexts(), "Unit not responding to Program Dev1!\n" + std::string(kHalfWrittenText) + "|");
    EXPECT_EQ(commandsStartingWith("DEV01NOVSET ").size(), 4u);
    EXPECT_EQ(commandsStartingWith("NOVSAVE").size(), 0u);
}

// A data file whose device values the modem cannot hold (every number key of the three device
// sections set to -5) loads as it stands; programming it is refused before anything is sent, naming
// every such field in one box, so that no register is left holding a value nobody chose.
TEST_F(TransferTest, DeviceValuesTheModemCannotHoldAreRefusedBeforeAnythingIsSent) {
    readModem(ParmsRdWrMode::Read);
    ScratchDir dir;
    const std::string file = dir.path("hostile.dat");
    ASSERT_TRUE(SaveDataFile(file, workingParms));
    std::string text, section, line;
    std::istringstream written(readFile(file));
    while (std::getline(written, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind('[', 0) == 0) section = line;
        const size_t eq = line.find('=');
        const std::string value = eq == std::string::npos ? "" : line.substr(eq + 1);
        if (section.rfind("[Device ", 0) == 0 && !value.empty() &&
            value.find_first_not_of("0123456789") == std::string::npos)
            line = line.substr(0, eq + 1) + "-5";
        text += line + "\r\n";
    }
    writeFile(file, text);
    ASSERT_TRUE(LoadDataFile(workingParms, file));
    ASSERT_EQ(workingParms.Device0Parms.txTimeout, -5);
    const SimModem::Memory before = modem.saved;
    modem.commands.clear();
    startRdWr(ParmsRdWrMode::Copy);
    runRdWr();
    ASSERT_EQ(boxes.shown().size(), 1u) << boxTexts();
    const std::string& told = boxes.shown()[0].text;
    EXPECT_EQ(told.rfind("Device 0 \"Extended Tx Turn-On\" is -5; the modem holds 0 to 245 there.\n", 0), 0u)
        << told;
    for (const char* line : {"Device 0 \"Tx Timeout\" is -5; the modem holds 0 to 255 there.\n",
                             "Device 1 \"Data Forward Timer\" is -5; the modem holds 0 to 255 there.\n",
                             "Device 1 \"Data Bits\" is -5; the modem holds 0 to 3 there.\n"})
        EXPECT_NE(told.find(line), std::string::npos) << line;
    EXPECT_TRUE(told.ends_with("\nNothing was programmed.")) << told;
    EXPECT_EQ(modem.commands.size(), 8u) << "only the read went out";
    EXPECT_EQ(modem.saved, before);
    EXPECT_EQ(modem.live, before);
    EXPECT_TRUE(host.closed);
    EXPECT_FALSE(rdwr.programmingDone);
}

// A modem that refuses a command says so in its own words: the run ends at once with them, instead
// of sending it again until the modem reads as silent.
TEST_F(TransferTest, ACommandTheModemRefusesIsToldAsARefusalWithItsWords) {
    readModem(ParmsRdWrMode::Read);
    ASSERT_NE(workingParms.Device1Parms.port.dataForwardTimer, 9);
    workingParms.Device1Parms.port.dataForwardTimer = 9;
    modem.refused.insert("DEV01NOVSET 004:009");
    modem.commands.clear();
    startRdWr(ParmsRdWrMode::Copy);
    runRdWr();
    EXPECT_EQ(boxTexts(), "The modem refused Program Dev1:\nInvalid Data|");
    EXPECT_EQ(boxes.shown().at(0).title, "Error");
    EXPECT_EQ(commandsStartingWith("DEV01NOVSET ").size(), 1u);
    EXPECT_TRUE(commandsStartingWith("NOVSAVE").empty());
    EXPECT_FALSE(rdwr.programmingDone);
    EXPECT_TRUE(host.closed);
}

// A record whose deck type has no deck image (here through a production-mode copy that was told to
// go on past the misfit) is refused before anything is written.
TEST_F(TransferTest, DeckWithoutAPlanIsRefusedBeforeAnythingIsWritten) {
    readModem(ParmsRdWrMode::Read);
    currentParms = workingParms;
    currentParms.RadioInfo.radioType = 7;
    productionFlag = true;
    boxes.queueAnswer(MsgResult::Ok);  // "Radio Type Settings are NOT Compatible." ... Proceed?
    modem.commands.clear();
    const SimModem::Memory before = modem.saved;
    startRdWr(ParmsRdWrMode::CopyCurrentProduction);
    runRdWr();
    productionFlag = false;
    ASSERT_EQ(boxes.shown().size(), 2u) << boxTexts();
    EXPECT_NE(boxes.shown()[0].text.find("Radio Type Settings are NOT Compatible."), std::string::npos);
    EXPECT_EQ(boxes.shown()[1].text,
              "The Radio Type and Range have no frequency plan; the deck cannot be programmed.\nNothing was "
              "programmed.");
    EXPECT_EQ(modem.commands.size(), 8u) << "only the read went out";
    EXPECT_EQ(modem.saved, before);
    EXPECT_TRUE(host.closed);
    EXPECT_FALSE(rdwr.programmingDone);
}

// A modem whose deck image another tool built (its interpolated values rounded otherwise): the deck
// is written whole, but every block the programmed record leaves as it is goes back as it was read.
TEST_F(TransferTest, DeckBlocksGoBackAsTheModemHoldsThem) {
    struct Case {
        const char* name;
        ParmsRdWrMode mode;
        int editedChannel;  // -1: no edit
    };
    for (const Case& c : {Case{"copy production, no edit", ParmsRdWrMode::CopyCurrentProduction, -1},
                          Case{"copy with channel 3 moved", ParmsRdWrMode::Copy, 3}}) {
        SCOPED_TRACE(c.name);
        modem.loadRecord(ModemRecord(), SimModem::DeckSource::Elsewhere);
        const SimModem::Memory before = modem.saved;
        readModem(ParmsRdWrMode::Read);
        ASSERT_TRUE(rdwr.readSucceeded);
        for (int ch = 0; ch < kChannelCount; ++ch)
            ASSERT_EQ(workingParms.RadioInfo.channels[ch].rxFrequency,
                      ModemRecord().RadioInfo.channels[ch].rxFrequency);
        if (c.editedChannel >= 0) workingParms.RadioInfo.channels[c.editedChannel].rxFrequency += 12500;
        modem.commands.clear();
        startRdWr(c.mode);
        runRdWr();
        EXPECT_EQ(boxTexts(), "");
        ASSERT_EQ(commandsStartingWith("DECK00NOVSET ").size(), 17u);
        EXPECT_EQ(modem.saved.deckHeader, before.deckHeader);
        for (int ch = 0; ch < kChannelCount; ++ch)
            EXPECT_EQ(modem.saved.channelBlocks[ch] != before.channelBlocks[ch], ch == c.editedChannel)
                << "channel " << ch + 1;
    }
}

// The program's own image is a fixed point: programmed again after a read, every block goes out
// byte for byte as the modem holds it, and a copy without an edit writes no deck at all. A channel on
// a special frequency (whose warp programming derives) included.
TEST_F(TransferTest, OwnDeckImageIsStableAcrossReadAndProgram) {
    RadioParms special = ModemRecord();
    special.RadioInfo.radioType = 1;
    special.RadioInfo.radioRange = 6;
    special.RadioInfo.channelBandwidth = 2;
    for (int ch = 0; ch < kChannelCount; ++ch) {
        ChannelParms& channel = special.RadioInfo.channels[ch];
        channel.rxFrequency = channel.txFrequency = 154450000 + 6250 * ch;
    }
    special.RadioInfo.channels[0].rxFrequency = special.RadioInfo.channels[0].txFrequency = 154456250;
    special.RadioInfo.channels[3].rxFrequency = special.RadioInfo.channels[3].txFrequency = 154478750;
    // The modem holds what programming this record leaves in it.
    PrepareParmsForProgramming(special);
    for (const RadioParms& record : {ModemRecord(), special}) {
        SCOPED_TRACE(record.RadioInfo.radioType);
        modem.loadRecord(record);
        const SimModem::Memory held = modem.saved;
        readModem(ParmsRdWrMode::Read);
        modem.commands.clear();
        startRdWr(ParmsRdWrMode::Copy);
        runRdWr();
        EXPECT_TRUE(commandsStartingWith("DECK00NOVSET").empty()) << "nothing changed, no deck is written";

        std::vector<std::string> firstDeck;
        for (int round = 0; round < 2; ++round) {
            readModem(ParmsRdWrMode::Read);
            modem.commands.clear();
            startRdWr(ParmsRdWrMode::CopyCurrentProduction);
            runRdWr();
            EXPECT_EQ(boxTexts(), "");
            const auto deck = commandsStartingWith("DECK00NOVSET ");
            ASSERT_EQ(deck.size(), 17u);
            if (round == 0) firstDeck = deck;
            EXPECT_EQ(deck, firstDeck);
            EXPECT_EQ(modem.saved.deckHeader, held.deckHeader);
            EXPECT_EQ(modem.saved.channelBlocks, held.channelBlocks);
        }
    }
}

}  // namespace tgx::test

namespace tgx::test {

// Program Parameters loses its line after the modem saved what it wrote but before the reset took:
// under the reset's question, as the reset command goes out, or once the modem acknowledged it. The
// port tells the loss, and the run ends told at the step the loss cut off, wherever it fell, in words
// for the lost line (never as the unit's silence, and never on the port's box alone). The modem keeps
// the Short ID it saved, so the next modem is offered the next one in every case alike.
enum class LostAt { UnderTheQuestion, AsTheResetGoesOut, AfterItsAcknowledgement };

class LineLostBeforeTheResetTest : public TransferTest, public ::testing::WithParamInterface<LostAt> {
  protected:
    void lose() {
        if (!fake.isOpen()) return;
        fake.failOpen = true;
        fake.hangUp();
    }
    std::vector<MsgBoxRequest> shown;
};

TEST_P(LineLostBeforeTheResetTest, TheRunEndsToldAtTheStepTheLossCut) {
    readModem(ParmsRdWrMode::Read);
    ASSERT_TRUE(rdwr.readSucceeded);
    host.shortId = 9;
    host.comment = "Pump 9";
    const auto toModem = fake.responder;
    fake.responder = [this, toModem](std::string_view written) {
        std::string reply = toModem(written);
        if (GetParam() == LostAt::AsTheResetGoesOut && !modem.commands.empty() &&
            modem.commands.back() == "XSTATIONRESET 00")
            lose();
        return reply;
    };
    SetMessageBoxHandler([this](const MsgBoxRequest& box) {
        shown.push_back(box);
        if (box.title == "Talvora Reset" && GetParam() == LostAt::UnderTheQuestion) {
            lose();
            EXPECT_TRUE(runEventsUntil([&] { return shown.size() > 1; }));
        }
        return DefaultAnswer(box);
    });
    host.closed = false;
    rdwr.reset();
    rdwr.parmMode = ParmsRdWrMode::Program;
    rdwr.autoReset = false;
    forwarder.to = [this](const DmpMessage& m) {
        rdwr.RxDmpData(m);
        if (GetParam() == LostAt::AfterItsAcknowledgement && rdwr.state() == TransferState::RestartWait)
            lose();
    };
    rdwr.ok();
    runRdWr();

    const char* message = GetParam() == LostAt::AfterItsAcknowledgement
                              ? "The line to the modem was lost as it restarted from its reset."
                          : GetParam() == LostAt::AsTheResetGoesOut
                              ? "The line to the modem was lost during Talvora Reset.\nThe modem keeps what "
                                "it saved, and may not "
                                "have been reset: apply a Talvora Reset."
                              : "The line to the modem was lost before Talvora Reset.\nThe modem keeps what "
                                "it saved, and was not "
                                "reset: apply a Talvora Reset.";
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].title, "Talvora Reset");
    EXPECT_EQ(shown[1].text.rfind("Lost Com Port 1\r\n", 0), 0u) << shown[1].text;
    // The Short ID field moves on: the box names the one the modem now holds.
    EXPECT_EQ(shown[2].text, std::string(message) + "\nThe modem now holds Short ID 9.");
    EXPECT_EQ(shown[2].title, "Error");
    EXPECT_EQ(modem.saved.comment, "Pump 9");
    EXPECT_FALSE(rdwr.running());
    EXPECT_FALSE(rdwr.programmingDone);
    EXPECT_FALSE(host.closed);
    EXPECT_EQ(host.shortId, 10);
}

std::string LostAtName(const ::testing::TestParamInfo<LostAt>& info) {
    static const char* const names[] = {"UnderTheQuestion", "AsTheResetGoesOut", "AfterItsAcknowledgement"};
    return names[static_cast<int>(info.param)];
}

INSTANTIATE_TEST_SUITE_P(, LineLostBeforeTheResetTest,
                         ::testing::Values(LostAt::UnderTheQuestion, LostAt::AsTheResetGoesOut,
                                           LostAt::AfterItsAcknowledgement),
                         LostAtName);

}  // namespace tgx::test
