// The short ID and comment sequences against the simulated modem: the requests and their order, the
// queue of presses, each time-out, the comment's check, the modem restarting on its own, DSR lost
// and back, and the NVX link's shorter reset.
#include <algorithm>
#include <functional>
#include <optional>

#include "identity_fixture.h"

namespace tgx::test {

class CommentIdTest : public IdentityTest {
  protected:
    void SetUp() override {
        IdentityTest::SetUp();
        open(logic);
    }
    static DmpMessage restart() {
        DmpMessage m;
        m.opCode = kRestartOpcode;
        return m;
    }
    ProgCommentIdLogic logic{host, portPrimary(), lastPortNumber};
};

TEST_F(CommentIdTest, ShortIdIsSetSavedAndTheModemResetUntilReady) {
    ASSERT_TRUE(logic.ReadFields(7.4, "Pump 4"));
    logic.ProgramShortId();
    EXPECT_EQ(run(logic), 0) << boxTexts();
    // The banner first: its serial number is the one a write cut short leaves the save owed under.
    EXPECT_EQ(modem.commands,
              (std::vector<std::string>{"", "DEV00NOVSET 160:007", "DEV00NOVSAVE", "XSTATIONRESET 00"}));
    EXPECT_EQ(logic.requestState(), IdState::Idle);
    EXPECT_EQ(modem.unitId, 7);  // restarted from what it saved
    EXPECT_EQ(host.progress, (std::vector<std::string>{"Programming Short ID\r\n...Please Wait...",
                                                       "Saving Short ID\r\n...Please Wait...",
                                                       "Resetting Modem\r\n...Please Wait...", ""}));
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(logic.idParms.VersionInfo.shortId, 7);
}

// A modem may answer from the Short ID it was given as soon as it took it: the ID's "Ok", its save and
// the reset come from the new ID, and are the modem's answers.
TEST_F(CommentIdTest, AModemAnsweringFromItsNewShortIdAtOnceIsAnswered) {
    modem.newIdAtOnce = true;
    ASSERT_TRUE(logic.ReadFields(7, "Pump 4"));
    logic.ProgramShortId();
    EXPECT_EQ(run(logic), 0) << boxTexts();
    EXPECT_EQ(modem.commands,
              (std::vector<std::string>{"", "DEV00NOVSET 160:007", "DEV00NOVSAVE", "XSTATIONRESET 00"}));
    EXPECT_EQ(boxTexts(), "");
    EXPECT_EQ(modem.resets, 1);
    EXPECT_EQ(logic.requestState(), IdState::Idle);
}

TEST_F(CommentIdTest, CommentIsSentAsStoredThenSaved) {
    for (const std::string& comment : {std::string("Tank 9 \xE9"), std::string()}) {
        modem.commands.clear();
        ASSERT_TRUE(logic.ReadFields(1, comment));
        logic.ProgramComment();
        EXPECT_EQ(run(logic), 0) << boxTexts();
        EXPECT_EQ(modem.commands,
                  (std::vector<std::string>{"", "COMMENT:" + comment, "DEV00SAVE", "XSTATIONRESET 00"}));
        EXPECT_EQ(modem.saved.comment, comment);
    }
}

// Older firmware resets with STATIONRESET and is given longer to restart; its short IDs stop at 254.
TEST_F(CommentIdTest, OlderFirmwareResetsPlainlyAndKeepsShortIdsBelow255) {
    modem.live.minor = modem.saved.minor = 2;
    logic.idParms.VersionInfo.firmwareVersion = 202;
    EXPECT_FALSE(logic.ReadFields(300, "x"));
    EXPECT_EQ(boxTexts(), "An ID of 300 is too Large of a Short ID!|");
    ASSERT_TRUE(logic.ReadFields(12, "x"));
    logic.ProgramShortId();
    EXPECT_EQ(run(logic), 0);
    EXPECT_EQ(modem.commands.back(), "STATIONRESET");
    EXPECT_EQ(logic.restartWaitLimit(), kResetRestartWaits);
}

TEST_F(CommentIdTest, ExtendedShortIdGoesWholeAsParameter160) {
    ASSERT_TRUE(logic.ReadFields(300, "x"));
    logic.ProgramShortId();
    run(logic);
    ASSERT_EQ(modem.commands.size(), 4u);
    EXPECT_EQ(modem.commands[1], "DEV00NOVSET 160:300");
    EXPECT_EQ(modem.unitId, 300);
    // 255 is refused even where 1023 is the limit, and stops a comment press as well.
    boxes.clear();
    modem.commands.clear();
    EXPECT_FALSE(logic.ReadFields(255, "fine"));
    EXPECT_EQ(boxTexts(), "An ID of 255 is an Invalid Short ID!|");
    EXPECT_TRUE(modem.commands.empty());
}

TEST_F(CommentIdTest, CommentWithControlCharactersIsRefusedBeforeSending) {
    const std::string bad[] = {"Tank\r9", std::string("Tank\0", 5) + "X", "a\nSTATIONRESET", "\x7F"};
    for (const std::string& comment : bad) {
        boxes.clear();
        ASSERT_TRUE(logic.ReadFields(1, comment));
        logic.ProgramComment();
        EXPECT_EQ(logic.requestState(), IdState::Idle);
        ASSERT_EQ(boxes.shown().size(), 1u) << comment;
        EXPECT_EQ(boxes.shown()[0].title, "Programming Alert!");
    }
    settle(modem);
    EXPECT_TRUE(modem.commands.empty());
    // However long, printable characters are a comment, and it goes whole.
    const std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
    ASSERT_TRUE(logic.ReadFields(1, thirty));
    logic.ProgramComment();
    run(logic);
    ASSERT_GE(modem.commands.size(), 2u) << boxTexts();
    EXPECT_EQ(modem.commands[1], "COMMENT:" + thirty);
    EXPECT_EQ(modem.saved.comment, thirty);
}

// A modem silent from the press on, its banner never answered: told in the words of the press's own
// command, the banner's read being the press's first step.
TEST_F(CommentIdTest, ASilentModemIsToldInThePressesOwnWords) {
    modem.fault = SimModem::Fault::Silent;
    const struct {
        const char* press;
        void (ProgCommentIdLogic::*program)();
        const char* told;
    } cases[] = {
        {"Program Short ID", &ProgCommentIdLogic::ProgramShortId, "Unit not responding to Program ID!"},
        {"Program Comment", &ProgCommentIdLogic::ProgramComment, "Unit not responding to Program Comment!"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.press);
        boxes.clear();
        ASSERT_TRUE(logic.ReadFields(9, "x"));
        (logic.*c.program)();
        run(logic);
        EXPECT_EQ(boxTexts(), std::string(c.told) + "|");
        EXPECT_EQ(logic.requestState(), IdState::Idle);
    }
}

TEST_F(CommentIdTest, QueuedCommentIsCheckedAgainWhenItsTurnComes) {
    ASSERT_TRUE(logic.ReadFields(9, "good"));
    logic.ProgramShortId();
    logic.ProgramComment();
    EXPECT_TRUE(logic.commentPending);
    // The document's comment arrives meanwhile (the editor refreshes the window).
    logic.idParms.VersionInfo.comment = "two\r\nlines";
    run(logic);
    settle(modem);
    EXPECT_EQ(std::count_if(modem.commands.begin(), modem.commands.end(),
                            [](const std::string& c) { return c.rfind("COMMENT:", 0) == 0; }),
              0);
    EXPECT_EQ(boxTexts(), "The Comment must not contain control characters.|");
    EXPECT_EQ(logic.requestState(), IdState::Idle);
}

TEST_F(CommentIdTest, PressesDuringARequestRunInTurnShortIdFirst) {
    ASSERT_TRUE(logic.ReadFields(9, "next"));
    logic.ProgramComment();
    logic.ProgramShortId();  // during the comment: queued
    logic.ProgramComment();  // queued too, once
    EXPECT_TRUE(logic.shortIdPending && logic.commentPending);
    run(logic);
    run(logic);
    run(logic);
    EXPECT_EQ(modem.commands,
              (std::vector<std::string>{"", "COMMENT:next", "DEV00SAVE", "XSTATIONRESET 00", "",
                                        "DEV00NOVSET 160:009", "DEV00NOVSAVE", "XSTATIONRESET 00", "",
                                        "COMMENT:next", "DEV00SAVE", "XSTATIONRESET 00"}));
}

TEST_F(CommentIdTest, PressWhileFetchingOrAwayFromTheFrontIsDropped) {
    logic.FetchCurrentParms();
    ASSERT_TRUE(logic.ReadFields(9, "x"));
    logic.ProgramShortId();
    EXPECT_FALSE(logic.shortIdPending);
    ASSERT_TRUE(logic.UpdateParms(true));
    logic.ProgramComment();  // ParmsReceived
    EXPECT_FALSE(logic.commentPending);
    logic.activate();
    ASSERT_EQ(logic.requestState(), IdState::Idle);
    host.active = false;
    ASSERT_TRUE(logic.ReadFields(9, "x"));
    logic.ProgramShortId();
    settle(modem);
    EXPECT_TRUE(modem.commands.empty());
    EXPECT_EQ(logic.requestState(), IdState::Idle);
}

// Each step sent four times, then its own message and Idle; every resend counts on the status bar.
TEST_F(CommentIdTest, EachStepGivesUpAfterFourSends) {
    struct Case {
        std::string silentFrom;
        bool comment;
        std::string message;
        int owed;  // the saves the port keeps for the modem afterwards
    };
    // Up to the save the modem may hold the write, answer or none: a failed write says so.
    const std::string halfWritten = "\n" + std::string(kHalfWrittenText);
    const Case cases[] = {
        {"DEV00NOVSET 160:009", false, "Unit not responding to Program ID!" + halfWritten, kOwesParmSave},
        {"DEV00NOVSAVE", false, "Unit not responding to Save ID!" + halfWritten, kOwesParmSave},
        {"COMMENT:x", true, "Unit not responding to Program Comment!" + halfWritten, kOwesCommentSave},
        {"DEV00SAVE", true, "Unit not responding to Save Comment!" + halfWritten, kOwesCommentSave},
        {"XSTATIONRESET 00", true, "Unit not responding to Talvora Reset!", 0},
    };
    const double serial = currentParms.VersionInfo.serialNumber;
    for (const Case& c : cases) {
        modem.fault = SimModem::Fault::None;
        modem.faultFromCommand = c.silentFrom;
        modem.faultFrom = SimModem::Fault::Silent;
        modem.commands.clear();
        boxes.clear();
        host.testNumber = 0;
        portPrimary().SetOwedSaves(serial, 0);
        ASSERT_TRUE(logic.ReadFields(9, "x"));
        c.comment ? logic.ProgramComment() : logic.ProgramShortId();
        EXPECT_EQ(run(logic), 4) << c.silentFrom;
        EXPECT_EQ(std::count(modem.commands.begin(), modem.commands.end(), c.silentFrom), 4) << c.silentFrom;
        ASSERT_EQ(boxes.shown().size(), 1u) << c.silentFrom;
        EXPECT_EQ(boxes.shown()[0].text, c.message);
        EXPECT_EQ(boxes.shown()[0].title, "Error");
        EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Critical);
        EXPECT_EQ(host.testNumber, 3);
        EXPECT_EQ(logic.requestState(), IdState::Idle);
        EXPECT_EQ(portPrimary().OwedSaves(serial), c.owed);
    }
}

// A write cut short leaves the modem it went to owing its save, under the serial number that modem's
// banner gave as the press began. A modem whose banner gives no serial, or the factory's placeholder,
// is told apart from no other such modem: every one of them owes it, under the placeholder.
TEST_F(CommentIdTest, ACutWriteIsOwedByTheModemItWentTo) {
    const double read = logic.idParms.VersionInfo.serialNumber;
    ASSERT_EQ(read, modem.live.serialNumber);
    const struct {
        const char* what;
        std::function<void()> setUp;
        std::optional<double> owing;  // the serial the save is owed under
    } cases[] = {
        {"the modem gives its own serial", [] {}, read},
        {"the modem's banner gives no serial",
         [&] {
             modem.bannerSerial = false;
             logic.idParms.VersionInfo.serialNumber = 0;  // as its read gave it
             logic.idParms.VersionInfo.serialNumberFound = false;
         },
         kFactorySerialNumber},
        {"the modem has the factory's serial",
         [&] {
             modem.bannerSerial = true;
             modem.live.serialNumber = modem.saved.serialNumber = 0;
             logic.idParms.VersionInfo.serialNumber = 0;
             logic.idParms.VersionInfo.serialNumberFound = true;
         },
         kFactorySerialNumber},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        for (const double serial : {0.0, read}) portPrimary().SetOwedSaves(serial, 0);
        c.setUp();
        modem.fault = SimModem::Fault::None;
        modem.faultFromCommand = "COMMENT:x";
        modem.faultFrom = SimModem::Fault::Silent;
        ASSERT_TRUE(logic.ReadFields(9, "x"));
        logic.ProgramComment();
        run(logic);
        EXPECT_EQ(boxTexts(),
                  "Unit not responding to Program Comment!\n" + std::string(kHalfWrittenText) + "|");
        boxes.clear();
        for (const double serial : {0.0, read})
            EXPECT_EQ(portPrimary().OwedSaves(serial), c.owing == serial ? kOwesCommentSave : 0) << serial;
    }
}

TEST_F(CommentIdTest, NoRestartOrNoReadyAnswerEndsWithProgramComplete) {
    modem.answerReset = false;  // acknowledges, never restarts
    ASSERT_TRUE(logic.ReadFields(9, "x"));
    logic.ProgramShortId();
    EXPECT_EQ(run(logic), kXResetRestartWaits + 1);
    EXPECT_EQ(boxTexts(), "Unit not responding to Program Complete!|");
    EXPECT_EQ(host.testNumber, 0);  // waits are no resends
    EXPECT_EQ(logic.requestState(), IdState::Idle);

    // The restart comes, the enquiry does not. The restart is handed in while the modem stays
    // silent: a modem that restarts sends its enquiry right behind the restart message, and both
    // can arrive in the same turn of the event loop as the acknowledgement.
    boxes.clear();
    logic.ProgramShortId();
    runEventsUntil([&] { return logic.requestState() == IdState::AwaitingRestart; });
    ASSERT_EQ(logic.requestState(), IdState::AwaitingRestart);
    fake.receive(MessDmp("", 9, kRestartOpcode, 0));  // as the Short ID it saved
    EXPECT_EQ(logic.requestState(), IdState::AwaitingReady);
    for (int i = 0; i < kReadyWaits; ++i) logic.onResponseTimeout();
    EXPECT_EQ(logic.requestState(), IdState::AwaitingReady);
    logic.onResponseTimeout();
    EXPECT_EQ(boxTexts(), "Unit not responding to Program Complete!|");
    EXPECT_EQ(logic.requestState(), IdState::Idle);
}

TEST_F(CommentIdTest, RestartNobodyAskedForAbandonsTheRequestAndFetchesInFront) {
    ASSERT_TRUE(logic.ReadFields(9, "x"));
    modem.fault = SimModem::Fault::Silent;
    logic.ProgramShortId();
    logic.RxDmpData(restart());
    EXPECT_EQ(logic.requestState(), IdState::FetchingParms);
    EXPECT_EQ(host.fetches, 2);
    EXPECT_FALSE(host.timerRunning);

    // Away from the front it only marks the next activation to fetch.
    ASSERT_TRUE(logic.UpdateParms(true));
    logic.activate();
    host.active = false;
    logic.RxDmpData(restart());
    EXPECT_FALSE(logic.parmsFetched());
    EXPECT_EQ(host.fetches, 2);
    host.active = true;
    logic.activate();
    EXPECT_EQ(host.fetches, 3);
}

// Another unit's restart is no word of the modem's: the press under way goes on, and nothing is
// fetched.
TEST_F(CommentIdTest, AnotherUnitsRestartChangesNothing) {
    ASSERT_TRUE(logic.ReadFields(9, "x"));
    modem.fault = SimModem::Fault::Silent;
    portPrimary().NoteModemUnit(1);
    logic.ProgramShortId();
    ASSERT_EQ(logic.requestState(), IdState::ReadingBanner);
    DmpMessage unit2 = restart();
    unit2.unitAddress = 2;
    logic.RxDmpData(unit2);
    EXPECT_EQ(logic.requestState(), IdState::ReadingBanner);
    EXPECT_EQ(host.fetches, 1);
}

TEST_F(CommentIdTest, DsrLostStopsSilentlyAndBackFetchesAtRestartOrAfterSixIntervals) {
    ASSERT_TRUE(logic.ReadFields(9, "x"));
    logic.ProgramComment();
    run(logic);
    ASSERT_EQ(logic.requestState(), IdState::Idle);  // the whole road ran; now one that waits
    modem.fault = SimModem::Fault::Silent;
    logic.ProgramComment();
    fake.dsrLine = false;
    portPrimary().timerCtrl_Timer();  // the port's line tick
    ASSERT_EQ(logic.requestState(), IdState::ModemOff);
    EXPECT_FALSE(host.timerRunning);
    EXPECT_TRUE(boxes.shown().empty());

    fake.dsrLine = true;
    portPrimary().timerCtrl_Timer();
    ASSERT_EQ(logic.requestState(), IdState::ModemPoweredUp);
    EXPECT_TRUE(host.timerRunning);
    for (int i = 0; i < kPowerUpWaits; ++i) logic.onResponseTimeout();
    EXPECT_EQ(host.fetches, 1);
    logic.onResponseTimeout();
    EXPECT_EQ(host.fetches, 2);
    EXPECT_EQ(logic.requestState(), IdState::FetchingParms);
    EXPECT_TRUE(logic.UpdateParms(true));  // the fetch of a powered-up modem is taken

    // Powered up again, the restart message starts the fetch at once.
    logic.RxDsrChange(true);
    logic.RxDmpData(restart());
    EXPECT_EQ(host.fetches, 3);
    EXPECT_TRUE(boxes.shown().empty());
}

// A line closed by its failure was told by the port where it failed: an activation (the closing of
// that very box among them) tries it no more and says nothing, and the window stays, idle, for its
// buttons to try it. The first activation that finds the line open again fetches.
TEST_F(CommentIdTest, ActivationOnALineThatIsGoneTellsNothingAndStays) {
    // The modem restarted behind another window: the next activation would fetch.
    host.active = false;
    logic.RxDmpData(restart());
    host.active = true;
    fake.failOpen = true;
    fake.hangUp();
    ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }));
    boxes.clear();
    const int opens = fake.openCount;
    for (int i = 0; i < 2; ++i) logic.activate();
    EXPECT_EQ(boxTexts(), "");
    EXPECT_EQ(fake.openCount, opens);
    EXPECT_FALSE(host.closed);
    EXPECT_EQ(logic.requestState(), IdState::Idle);
    EXPECT_EQ(host.fetches, 1);

    fake.failOpen = false;
    ASSERT_TRUE(portPrimary().OpenCommPort(true));
    logic.activate();
    EXPECT_EQ(host.fetches, 2);
    EXPECT_EQ(boxTexts(), "");
}

TEST_F(CommentIdTest, ActivationWithoutDsrTellsAndCloses) {
    fake.dsrLine = false;
    portPrimary().timerCtrl_Timer();
    logic.activate();
    EXPECT_EQ(boxTexts(), std::string(kNoDsrText) + "|");
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::None);
    EXPECT_TRUE(host.closed);
    EXPECT_EQ(logic.requestState(), IdState::Idle);
}

TEST_F(CommentIdTest, AnotherPortNumberFetchesAgainAtActivation) {
    logic.activate();
    EXPECT_EQ(host.fetches, 1);
    portPrimary().portNumber = static_cast<int16_t>(portPrimary().portNumber + 1);
    logic.activate();
    EXPECT_EQ(host.fetches, 2);
    EXPECT_EQ(lastPortNumber, portPrimary().portNumber);
}

TEST_F(CommentIdTest, FetchWithoutParametersLeavesTheFields) {
    logic.FetchCurrentParms();
    logic.idParms.VersionInfo.comment = "mine";
    currentParms.VersionInfo.comment = "modem";
    EXPECT_FALSE(logic.UpdateParms(false));
    EXPECT_EQ(logic.requestState(), IdState::Idle);
    EXPECT_EQ(logic.idParms.VersionInfo.comment, "mine");
}

class CommentIdNvxTest : public CommentIdTest {
  protected:
    void SetUp() override {
        IdentityTest::SetUp();
        modem.nvx = true;
        socket.modem = &modem;
        socket.connectAnswer = platform::FakeSocket::ConnectAnswer::Connect;
        portPrimary().DeRegisterForAll(&forwarder);
        portPrimary().InitTcpCtrl(&socket);
        modem.attach(socket);
        portPrimary().tcpRemoteHost = "127.0.0.1";
        portPrimary().tcpUseNvxPort = true;
        portPrimary().RestoreTcpUseNvxPort();
        portPrimary().RegisterForDmpData(&forwarder, false);
        portPrimary().OverrideDmpSettings();
        ASSERT_TRUE(portPrimary().GetWorkingTcpUseNvxPort());
        open(logic);
    }
    void TearDown() override {
        portPrimary().DeRegisterForAll(&forwarder);
        portPrimary().tcpUseNvxPort = false;
        portPrimary().RestoreTcpUseNvxPort();
        portPrimary().InitTcpCtrl(nullptr);
        CommentIdTest::TearDown();
    }
    struct ModemSocket : platform::FakeSocket {
        SimModem* modem = nullptr;
        int write(std::string_view bytes) override {
            const int n = FakeSocket::write(bytes);
            if (modem && n > 0) modem->receiveFromHost(bytes.substr(0, static_cast<size_t>(n)));
            return n;
        }
    } socket;
};

TEST_F(CommentIdNvxTest, ResetEndsAt250OkOrSilentlyAtTheFirstTimeout) {
    ASSERT_TRUE(logic.ReadFields(9, "x"));
    logic.ProgramComment();
    EXPECT_EQ(run(logic), 0);
    EXPECT_EQ(modem.commands,
              (std::vector<std::string>{"TVR_BANNER", "COMMENT:x", "DEV00SAVE", "STATIONRESET"}));
    EXPECT_EQ(modem.saved.comment, "x");

    modem.faultFromCommand = "STATIONRESET";
    modem.faultFrom = SimModem::Fault::Silent;
    logic.ProgramShortId();
    EXPECT_EQ(run(logic), 1);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(logic.requestState(), IdState::Idle);
}

}  // namespace tgx::test
