// Reading a modem through the real port object: request order, progress, the stored results, and
// every way a read can fail.
#include "transfer_fixture.h"

#include "core/parmlists.h"
#include "link/dmpframe.h"

namespace tgx::test {

TEST_F(TransferTest, ReadParametersFillsDocumentAndNamesItUpload) {
    readModem(ParmsRdWrMode::Read);
    EXPECT_TRUE(host.closed);
    EXPECT_TRUE(rdwr.readSucceeded);
    EXPECT_EQ(boxTexts(), "");
    const std::vector<std::string> expected = {
        "", "GETRev", "LIST", "CWID", "DECK00NOVPARD", "DEV00NOVPARD", "DEV01NOVPARD", "DEV02NOVPARD"};
    EXPECT_EQ(modem.commands, expected);
    EXPECT_EQ(workingParms, currentParms);
    EXPECT_EQ(workingParms.VersionInfo.comment, "Pump 4");
    EXPECT_EQ(workingParms.VersionInfo.boardRev, 3);
    EXPECT_EQ(workingParms.CwidInfo, (CwidInfo{5, "KX1ABC"}));
    EXPECT_FALSE(workingParms.TableParms.tablesValid);
    EXPECT_EQ(dataFileName, "/tmp/doc/upload.dat");
    // 16 channels, board revision and CWID: 6 + 15 + 2 steps; the last jump is straight to 100.
    ASSERT_GE(host.percents.size(), 2u);
    EXPECT_EQ(host.percents.back(), 100);
    EXPECT_EQ(host.percents[host.percents.size() - 2], ProgressPercent(22, 23));
}

TEST_F(TransferTest, ReadAllFetchesTwentyFiveTableBlocks) {
    readModem(ParmsRdWrMode::ReadAll);
    const auto gets = commandsStartingWith("DECK00NOVTABLEGET ");
    ASSERT_EQ(gets.size(), 25u);
    EXPECT_EQ(gets.front(), "DECK00NOVTABLEGET 0000");
    EXPECT_EQ(gets.back(), "DECK00NOVTABLEGET 0300");
    EXPECT_TRUE(workingParms.TableParms.tablesValid);
    EXPECT_EQ(workingParms.TableParms.RssiTableID, 101);
    EXPECT_EQ(host.percent, 100);
}

TEST_F(TransferTest, RepliesSplitIntoSmallFramesAreCollected) {
    modem.maxFrameData = 7;
    readModem(ParmsRdWrMode::Read);
    EXPECT_TRUE(rdwr.readSucceeded);
    EXPECT_EQ(host.testNumber, 0);  // no resend was needed
}

// While the port knows no unit for the modem anyone's banner may answer, but a piece of another
// unit's joins nothing of the modem's: the record takes the modem's Short ID and words alone.
TEST_F(TransferTest, APieceOfAnotherUnitsBannerIsNoPartOfTheModems) {
    const auto modemHears = fake.responder;
    const std::string bannerAsk = MessDmp("", 0, kTextOpcode, 0);
    bool pieceSent = false;
    fake.responder = [&, modemHears](std::string_view written) {
        std::string before;
        if (!pieceSent && written == bannerAsk) {
            pieceSent = true;
            before = MessDmp("002:VANTORELL v2.2", 2, kTextOpcode, 0);
        }
        return before + modemHears(written);
    };
    portPrimary().NoteModemUnit(-1);
    readModem(ParmsRdWrMode::Read);
    ASSERT_TRUE(pieceSent);
    EXPECT_TRUE(rdwr.readSucceeded) << boxTexts();
    EXPECT_EQ(portPrimary().ModemUnit(), 1);
    EXPECT_EQ(workingParms.VersionInfo.shortId, 1);
    EXPECT_EQ(workingParms.VersionInfo.modemType, "Talvora-GX");
    EXPECT_EQ(workingParms.VersionInfo.comment, "Pump 4");
}

TEST_F(TransferTest, OlderModemIsNotAskedBoardRevisionOrCwid) {
    modem.live.minor = 3;  // 2.03: no GETRev, no CWID, one channel
    readModem(ParmsRdWrMode::Read);
    const std::vector<std::string> expected = {
        "", "LIST", "DECK00NOVPARD", "DEV00NOVPARD", "DEV01NOVPARD", "DEV02NOVPARD"};
    EXPECT_EQ(modem.commands, expected);
    EXPECT_EQ(workingParms.VersionInfo.boardRev, 0);
    EXPECT_EQ(workingParms.CwidInfo, (CwidInfo{0, ""}));
}

TEST_F(TransferTest, RefusedModemTypeEndsWithMismatch) {
    modem.live.modelWord = "Talvora-K";
    const RadioParms before = workingParms;
    readModem(ParmsRdWrMode::Read);
    EXPECT_TRUE(host.closed);
    EXPECT_TRUE(rdwr.modemTypeMismatch);
    EXPECT_FALSE(rdwr.readSucceeded);
    EXPECT_EQ(boxTexts(), "Invalid Modem Type!!!|");
    EXPECT_EQ(modem.commands.size(), 1u);
    EXPECT_EQ(workingParms, before);
}

TEST_F(TransferTest, NoDsrSendsNothing) {
    fake.dsrLine = false;
    portPrimary().timerCtrl_Timer();
    startRdWr(ParmsRdWrMode::Read);
    EXPECT_EQ(boxTexts(), "Make sure Modem is Connected to Serial Cable and Power is Applied!|");
    EXPECT_FALSE(rdwr.running());
    EXPECT_FALSE(host.closed);
    EXPECT_TRUE(modem.commands.empty());
}

// Each fault ends in the step's message within its resends; a silent banner also tries the other
// two DMP rates, four sends each, and the counter shows the nine resends.
TEST_F(TransferTest, FaultModesEndInTheStepMessage) {
    struct Case {
        SimModem::Fault fault;
        const char* fromCommand;  // the fault starts with this request (nullptr: at once)
        const char* message;
        size_t sends;
    };
    const Case cases[] = {
        {SimModem::Fault::Silent, nullptr, "Unit not responding with Version!|", 12},
        {SimModem::Fault::Garbage, nullptr, "Unit not responding with Version!|", 12},
        {SimModem::Fault::ShortFrame, nullptr, "Unit not responding with Version!|", 12},
        {SimModem::Fault::Silent, "CWID", "Unit not responding with CWID Info!|", 4},
        {SimModem::Fault::ShortFrame, "DEV01NOVPARD", "Unit not responding with Device 1!|", 4},
    };
    modem.checkBaud = false;  // hears every rate, so that all banner requests are counted
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.fault));
        boxes.clear();
        modem.commands.clear();
        modem.fault = SimModem::Fault::None;
        portPrimary().SetDmpBaudRate(9600);
        portPrimary().RegisterForDmpData(&forwarder, false);
        if (c.fromCommand) {
            modem.faultFromCommand = c.fromCommand;
            modem.faultFrom = c.fault;
        } else {
            modem.fault = c.fault;
        }
        startRdWr(ParmsRdWrMode::Read);
        runRdWr();
        EXPECT_EQ(boxTexts(), c.message);
        EXPECT_TRUE(host.closed);
        EXPECT_FALSE(rdwr.readSucceeded);
        const std::string last = modem.commands.back();
        size_t sends = 0;
        for (const auto& cmd : modem.commands) sends += cmd == last;
        EXPECT_EQ(sends, c.sends);
        if (c.sends == 12) {
            EXPECT_EQ(host.testNumber, 9);
        }
    }
}

TEST_F(TransferTest, DroppedOrLateReplyIsRecoveredByOneResend) {
    modem.fault = SimModem::Fault::DropOne;
    readModem(ParmsRdWrMode::Read);
    EXPECT_TRUE(rdwr.readSucceeded);
    EXPECT_EQ(host.testNumber, 1);

    modem.fault = SimModem::Fault::Late;
    modem.lateMs = 20;
    readModem(ParmsRdWrMode::Read);
    EXPECT_TRUE(rdwr.readSucceeded);
    EXPECT_EQ(boxTexts(), "");
}

TEST_F(TransferTest, BaudSearchFindsModemAtAnotherRate) {
    modem.baud = 19200;
    readModem(ParmsRdWrMode::Read);
    EXPECT_TRUE(rdwr.readSucceeded);
    EXPECT_EQ(portPrimary().dmpBaudRate, 19200);
}

// The board revision is taken only from a revision reply: a repeated banner arriving while "GETRev"
// is awaited is passed over, and a firmware without a revision (its answer no number) reads as -1.
TEST_F(TransferTest, BoardRevisionComesOnlyFromARevisionReply) {
    readModem(ParmsRdWrMode::Read);
    const RadioParms clean = workingParms;
    ASSERT_EQ(clean.VersionInfo.boardRev, 3);

    workingParms = currentParms = RadioParms{};
    modem.fault = SimModem::Fault::Repeat;
    readModem(ParmsRdWrMode::Read);
    EXPECT_TRUE(rdwr.readSucceeded) << boxTexts();
    EXPECT_EQ(workingParms.VersionInfo.boardRev, 3);
    EXPECT_EQ(workingParms, clean);

    modem.fault = SimModem::Fault::None;
    modem.live.boardRev = -1;  // the firmware answers "GETRev" with an error text
    modem.commands.clear();
    workingParms = currentParms = RadioParms{};
    readModem(ParmsRdWrMode::Read);
    EXPECT_TRUE(rdwr.readSucceeded) << boxTexts();
    EXPECT_EQ(boxTexts(), "");
    EXPECT_EQ(commandsStartingWith("GETRev").size(), 1u);
    EXPECT_EQ(workingParms.VersionInfo.boardRev, -1);
    RadioParms withoutRevision = clean;
    withoutRevision.VersionInfo.boardRev = -1;
    EXPECT_EQ(workingParms, withoutRevision);
}

}  // namespace tgx::test
