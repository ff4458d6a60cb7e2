// The copy and program modes beyond plain copying: the Program mode's fields and Short ID, the unit-type
// prompt, and what the other program and copy modes take from where and always write.
#include <set>

#include "transfer_fixture.h"

namespace tgx::test {

// The Program mode stays open after programming and offers the next Short ID, wrapped at the modem's
// limit. A modem that answers from the Short ID as soon as it is written confirms the rest of the run's
// writes from the new ID: each goes out once, and the run completes as with a modem that takes the ID
// only when it restarts.
TEST_F(TransferTest, ProgramModeAdvancesTheShortIdWithinTheModemsRange) {
    struct Case {
        int16_t minor;  // 2.21 takes IDs up to 1023, 2.09 up to 254
        int shortId;
        int next;
        bool newIdAtOnce;
    };
    const Case cases[] = {{21, 1023, 0, false},
                          {21, 41, 42, false},
                          {9, 254, 255, false},
                          {21, 41, 42, true},
                          {9, 254, 255, true}};
    for (const Case c : cases) {
        SCOPED_TRACE(std::to_string(c.shortId) + (c.newIdAtOnce ? ", new ID at once" : ""));
        modem.loadRecord(ModemRecord());
        // Another modem on the line, as a lost line or DSR falling tells the port: it knows no unit.
        portPrimary().NoteModemUnit(-1);
        modem.live.minor = modem.saved.minor = c.minor;
        modem.newIdAtOnce = c.newIdAtOnce;
        readModem(ParmsRdWrMode::Read);
        ASSERT_TRUE(rdwr.readSucceeded);
        const int16_t oldId = modem.unitId;
        ASSERT_NE(oldId, c.shortId);
        host.shortId = c.shortId;
        host.comment = "Unit " + std::to_string(c.shortId);
        modem.commands.clear();
        int idFrom = 0;  // the unit that answers the writes after the Short ID's
        modem.faultWhen = [&](const std::string&) {
            if (modem.unitId != oldId && idFrom == 0) idFrom = modem.unitId;
            return false;
        };
        startRdWr(ParmsRdWrMode::Program);
        runRdWr();
        modem.faultWhen = nullptr;
        EXPECT_EQ(boxTexts(), "");
        EXPECT_FALSE(host.closed);
        EXPECT_FALSE(rdwr.running());
        EXPECT_EQ(modem.saved.comment, host.comment);
        EXPECT_EQ(host.shortId, c.next);
        EXPECT_EQ(idFrom, c.newIdAtOnce ? c.shortId : 0) << "the writes were answered from the new ID";
        const std::set<std::string> once(modem.commands.begin(), modem.commands.end());
        EXPECT_EQ(once.size(), modem.commands.size()) << "no write went twice";
        readModem(ParmsRdWrMode::Read);
        EXPECT_EQ(workingParms.Device0Parms.originAddress, c.shortId);
    }
}

TEST_F(TransferTest, ProgramModeRefusesABadShortIdBeforeWritingAndStaysOpen) {
    struct Case {
        int16_t minor;
        int shortId;
        const char* message;
    };
    const Case cases[] = {
        {21, 255, "An ID of 255 is an Invalid Short ID!|"},
        {21, 0, "An ID of 0 is an Invalid Short ID!|"},
        {9, 300, "An ID of 300 is too Large of a Short ID!|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shortId);
        modem.live.minor = modem.saved.minor = c.minor;
        readModem(ParmsRdWrMode::Read);
        boxes.clear();
        modem.commands.clear();
        host.shortId = c.shortId;
        host.comment = "changed";
        startRdWr(ParmsRdWrMode::Program);
        runRdWr();
        EXPECT_EQ(boxTexts(), c.message);
        EXPECT_FALSE(host.closed);
        EXPECT_FALSE(rdwr.running());
        EXPECT_FALSE(host.timerRunning);
        EXPECT_TRUE(commandsStartingWith("COMMENT:").empty());
        EXPECT_TRUE(commandsStartingWith("DEV0").size() == 3u) << "the three dumps only";
    }
}

TEST_F(TransferTest, UnitTypeChangeAsksFirstAndCancelWritesNothing) {
    readModem(ParmsRdWrMode::Read);
    workingParms.Device0Parms.masterMode = !workingParms.Device0Parms.masterMode;
    const std::string prompt =
        "You are changing the Unit Type (Master/Remote Status)!\nDo you want to Proceed?";

    boxes.queueAnswer(MsgResult::Cancel);
    modem.commands.clear();
    startRdWr(ParmsRdWrMode::Copy);
    runRdWr();
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, prompt);
    EXPECT_EQ(boxes.shown()[0].title, "Programming Alert!");
    EXPECT_TRUE(host.closed);
    EXPECT_FALSE(rdwr.programmingDone);
    EXPECT_EQ(modem.commands.size(), 8u) << "only the read went out";

    boxes.clear();
    boxes.queueAnswer(MsgResult::Ok);
    startRdWr(ParmsRdWrMode::Copy);
    runRdWr();
    EXPECT_EQ(boxTexts(), prompt + "|");
    EXPECT_TRUE(rdwr.programmingDone);
    const bool wanted = workingParms.Device0Parms.masterMode;
    readModem(ParmsRdWrMode::Read);
    EXPECT_EQ(workingParms.Device0Parms.masterMode, wanted);
}

// Where each mode takes the Short ID and comment from, and what it always writes.
TEST_F(TransferTest, ModesTakeTheirSourcesAndAlwaysWriteWhatTheyMust) {
    struct Case {
        ParmsRdWrMode mode;
        size_t commentWrites;
        size_t deckBlocks;
        size_t tableBlocks;
        int16_t originAfter;
    };
    const Case cases[] = {
        {ParmsRdWrMode::ProgramKeepingId, 0, 0, 0, 1},  // the modem keeps its identity: its ID and comment
        {ParmsRdWrMode::CopyNvx, 1, 0, 0, 77},          // the NVX Short ID and the document's comment
        {ParmsRdWrMode::ProgramNvx, 0, 0, 0, 77},       // the NVX Short ID; the modem keeps its comment
        {ParmsRdWrMode::CopyCurrentProduction, 0, 17, 0, 1},    // the deck image always, from currentParms
        {ParmsRdWrMode::WriteCurrentProduction, 0, 17, 25, 1},  // and the tables with it
        {ParmsRdWrMode::WriteDefaults, 0, 17, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        readModem(ParmsRdWrMode::ReadAll);
        ASSERT_TRUE(rdwr.readSucceeded);
        const std::string modemComment = workingParms.VersionInfo.comment;
        if (c.mode <= ParmsRdWrMode::ProgramNvx) {
            workingParms.VersionInfo.comment = "document";
            workingParms.Device0Parms.originAddress = 55;
        }
        rdwr.nvxShortID = 77;
        modem.commands.clear();
        startRdWr(c.mode);
        runRdWr();
        EXPECT_EQ(boxTexts(), "");
        EXPECT_TRUE(rdwr.programmingDone);
        EXPECT_EQ(commandsStartingWith("COMMENT:").size(), c.commentWrites);
        EXPECT_EQ(commandsStartingWith("DECK00NOVSET ").size(), c.deckBlocks);
        EXPECT_EQ(commandsStartingWith("DECK00NOVTABLESET ").size(), c.tableBlocks);
        readModem(ParmsRdWrMode::Read);
        EXPECT_EQ(workingParms.Device0Parms.originAddress, c.originAfter);
        EXPECT_EQ(workingParms.VersionInfo.comment, c.commentWrites ? "document" : modemComment);
        modem.live = modem.saved = modem.factory;
    }
}

}  // namespace tgx::test
