// The request protocol against the simulated modem: the chains, the pending-flag order, each state's
// reply and time-out, and the station reset handshake on serial and NVX links.
#include "testmode_fixture.h"
#include "testsupport.h"

namespace tgx::test {

TEST_F(ProtocolTest, EntersTestModeAndReloadsTheDeckOnAScratchRegisterList) {
    protocol.windowParms.Device0Parms.txTimeout = 45;
    protocol.windowParms.Device0Parms.sendScrambledFlags = true;
    const RadioParms before = protocol.windowParms;
    protocol.sendDevSet();
    EXPECT_EQ(runProtocol(), 0);
    const std::vector<std::string> expected = {"DEV00SET 019:000", "DEV00SET 031:000", "ONTP", "TXOFF",
                                               "TJDECK00SET 00:",  "TJDECK00SET 01:"};
    EXPECT_EQ(commandWords(), expected);
    EXPECT_TRUE(protocol.idle());
    EXPECT_TRUE(testMode().testMode);
    EXPECT_EQ(protocol.windowParms, before);
    EXPECT_EQ(boxTexts(), "");
}

// Asked for while a reading runs: the flags are served in the window's order, a retune first (which
// keys again as the transmitter is on), and of two adjusts only the last one's command goes out.
TEST_F(ProtocolTest, PendingRequestsAreServedInTheFixedOrder) {
    protocol.requestReading(Reading::Rssi);
    protocol.sendParameterBlock(AdjustCommand::RssiCal);
    protocol.sendTxOn();
    protocol.sendParameterBlock(AdjustCommand::FreqWarp);
    protocol.retuneChannel();
    EXPECT_TRUE(protocol.pending(Pending::Retune));
    EXPECT_TRUE(protocol.pending(Pending::ParameterBlock));
    EXPECT_TRUE(protocol.pending(Pending::TxOn));
    EXPECT_EQ(runProtocol(), 0);
    const std::vector<std::string> expected = {"GETRSSI",         "TXOFF",    "TJDECK00SET 00:",
                                               "TJDECK00SET 01:", "TXON 1",   "GETRawFWPOWER",
                                               "DECK00SET 01:",   "ADJTXFREQ"};
    EXPECT_EQ(commandWords(), expected);
    ASSERT_EQ(events.readings.size(), 1u);
    EXPECT_EQ(events.readings[0], -90);
    EXPECT_TRUE(testMode().keyed);
}

// A reading split over several messages is taken once the whole text is there, and no resend was
// needed for it.
TEST_F(ProtocolTest, AReadingInPiecesIsCollected) {
    modem.maxFrameData = 5;
    protocol.requestReading(Reading::FwPower);
    EXPECT_EQ(runProtocol(), 0);
    ASSERT_EQ(events.readings.size(), 1u);
    EXPECT_FLOAT_EQ(events.readings[0], 5.0f);
}

// The second reading of a pair whose reply is still arriving at its time-out is waited for: the pair
// does not start over, and the reply is taken as the reading it answers.
TEST_F(ProtocolTest, APairedReadingStillArrivingAtItsTimeOutIsTaken) {
    TestModeProtocolOptions options;
    options.pairedReading = Reading::RawRssi;
    options.pairStart = Reading::RawTemp;
    TestModeProtocol paired(host, portPrimary(), events, options);
    paired.windowParms = protocol.windowParms;
    paired.recordTaken();
    paired.parmsArrived = true;
    forwarder.to = [&](const DmpMessage& m) { paired.onMessage(m); };
    testMode().rawRssi = 0x5A;
    modem.holdWhen = [](const std::string& command) { return command == "GETRawRSSI"; };
    paired.requestReading(Reading::RawRssi, true);
    ASSERT_TRUE(settle(modem));
    const size_t replyBytes = modem.heldBytes().size();
    ASSERT_GT(replyBytes, 4u);
    modem.releaseHeld(replyBytes / 2);
    ASSERT_TRUE(settle(modem));

    paired.onTimeout();
    EXPECT_EQ(commandWords(), std::vector<std::string>{"GETRawRSSI"}) << "nothing goes out over the reply";
    EXPECT_EQ(paired.state(), TestModeState::Reading);
    modem.releaseHeld();
    ASSERT_TRUE(settle(modem));
    EXPECT_EQ(events.readings, std::vector<float>{0x5A});
    EXPECT_TRUE(paired.idle());
}

TEST_F(ProtocolTest, DeckRequestsAreDroppedBeforeTheRunAndAwayFromTheFront) {
    protocol.setState(TestModeState::Fetching);
    protocol.retuneChannel();
    protocol.sendParameterBlock(AdjustCommand::ModFlatness);
    protocol.setState(TestModeState::Fetched);
    protocol.retuneChannel();
    EXPECT_FALSE(protocol.pending(Pending::Retune));
    EXPECT_FALSE(protocol.pending(Pending::ParameterBlock));
    protocol.setState(TestModeState::Idle);
    host.active = false;
    protocol.retuneChannel();
    protocol.requestReading(Reading::Diag);
    EXPECT_TRUE(protocol.idle());
    protocol.parmsArrived = false;
    host.active = true;
    protocol.retuneChannel();
    protocol.sendDevSet();
    EXPECT_TRUE(protocol.idle());
    EXPECT_TRUE(modem.commands.empty());
    EXPECT_EQ(events.refreshes, 0);
}

// Each command sent at most four times; the test parameters and "ONTP" say so, the others end
// silently and the pending requests follow.
TEST_F(ProtocolTest, EachStateGivesUpAfterTheFourthSend) {
    struct Case {
        const char* silent;
        std::function<void(TestModeProtocol&)> start;
        const char* counted;
        size_t sends;
        const char* box;
    };
    const Case cases[] = {
        {"DEV00SET ", [](TestModeProtocol& p) { p.sendDevSet(); }, "DEV00SET 019:000", 4,
         "Unit Not Responding to Setting Test Parameters!|"},
        {"ONTP", [](TestModeProtocol& p) { p.sendDevSet(); }, "ONTP", 4,
         "Unit Not Responding to ONTP Command!|"},
        {"TJDECK00SET 01:", [](TestModeProtocol& p) { p.retuneChannel(); }, "TJDECK00SET 01:", 4, ""},
        {"ADJUSTFRONT", [](TestModeProtocol& p) { p.sendParameterBlock(AdjustCommand::FrontEnd); },
         "ADJUSTFRONT", 4, ""},
        {"TXOFF", [](TestModeProtocol& p) { p.sendTxOff(); }, "TXOFF", 4, ""},
        // The power reading after keying repeats the keying.
        {"GETRawFWPOWER", [](TestModeProtocol& p) { p.sendTxOn(); }, "TXON 1", 4, ""},
        // A poll's reading is not repeated.
        {"GETRSSI", [](TestModeProtocol& p) { p.requestReading(Reading::Rssi); }, "GETRSSI", 1, ""},
        {"GETRawRSSI", [](TestModeProtocol& p) { p.requestReading(Reading::RawRssi, true); }, "GETRawRSSI", 4,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.silent);
        modem.commands.clear();
        boxes.clear();
        protocol.stop();
        testMode().silentCommand = c.silent;
        c.start(protocol);
        protocol.requestReading(Reading::Diag);  // waits behind it
        runProtocol();
        size_t sends = 0;
        for (const auto& w : commandWords()) sends += w == c.counted;
        EXPECT_EQ(sends, c.sends);
        EXPECT_EQ(boxTexts(), c.box);
        EXPECT_EQ(modem.commands.back(), "DIAG")
            << testing::PrintToString(commandWords()) << (int)protocol.state();
        EXPECT_TRUE(protocol.idle());
    }
}

// A deck image the tune record cannot give (a deck type without a plan) is refused by its sender:
// the retune ends at once with the refusal's message, waiting out no time-out for a reply that
// cannot come, and the request behind it follows.
TEST_F(ProtocolTest, AnUnbuildableDeckEndsTheRetuneAtOnceWithItsMessage) {
    protocol.tuneRecord.RadioType = 7;
    protocol.retuneChannel();
    protocol.requestReading(Reading::Diag);
    EXPECT_EQ(runProtocol(), 0);
    EXPECT_EQ(boxTexts(), "The command could not be built from the parameters; nothing was sent.|");
    for (const std::string& word : commandWords()) EXPECT_EQ(word.find("TJDECK00SET"), std::string::npos);
    EXPECT_EQ(modem.commands.back(), "DIAG") << testing::PrintToString(commandWords());
}

// A reply without ":Ok" is no answer: the command goes again at the time-out.
TEST_F(ProtocolTest, AReplyWithoutOkIsResent) {
    testMode().refusedCommand = "TXOFF";
    protocol.sendTxOff();
    EXPECT_EQ(runProtocol(), 4);
    EXPECT_EQ(commandsStartingWith("TXOFF").size(), 4u);
    EXPECT_EQ(host.testNumber, 3);
}

// The deck reload shares one allowance of resends between its three commands: a resend of "TXOFF"
// leaves two for the synthesizer block.
TEST_F(ProtocolTest, TheDeckReloadSharesOneResendAllowance) {
    modem.fault = SimModem::Fault::DropOne;
    testMode().silentCommand = "TJDECK00SET 01:";
    protocol.retuneChannel();
    EXPECT_EQ(runProtocol(), 4);
    const std::vector<std::string> expected = {
        "TXOFF", "TXOFF", "TJDECK00SET 00:", "TJDECK00SET 01:", "TJDECK00SET 01:", "TJDECK00SET 01:"};
    EXPECT_EQ(commandWords(), expected);
    EXPECT_TRUE(protocol.idle());
}

TEST_F(ProtocolTest, SerialResetHandshake) {
    struct Case {
        int16_t minor;
        bool restarts;
        const char* command;
        int timeouts;
        const char* box;
    };
    const Case cases[] = {
        {21, true, "XSTATIONRESET 00", 0, ""},
        {2, true, "STATIONRESET", 0, ""},
        // No restart: five ticks after the extended reset, eleven after the plain one.
        {21, false, "XSTATIONRESET 00", 5, "Unit Not Responding to End Test!|"},
        {2, false, "STATIONRESET", 11, "Unit Not Responding to End Test!|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + (c.restarts ? "" : " silent"));
        modem.commands.clear();
        boxes.clear();
        events.ended = false;
        modem.answerReset = c.restarts;
        readModem();  // the modem that restarted on the case before is read again
        protocol.windowParms.VersionInfo.modemTypeCode = 2;
        protocol.windowParms.VersionInfo.firmwareMajorVersion = 2;
        protocol.windowParms.VersionInfo.firmwareMinorVersion = c.minor;
        protocol.windowParms.VersionInfo.firmwareVersion =
            FirmwareVersionOf(protocol.windowParms.VersionInfo);
        protocol.sendStationReset();
        EXPECT_EQ(runProtocol(), c.timeouts);
        EXPECT_EQ(modem.commands, std::vector<std::string>{c.command});
        EXPECT_TRUE(events.ended);
        EXPECT_EQ(boxTexts(), c.box);
    }
}

TEST_F(ProtocolTest, AResetWithoutAnyAnswerIsResentThenReported) {
    modem.fault = SimModem::Fault::Silent;
    protocol.sendStationReset();
    EXPECT_EQ(runProtocol(), 4);
    EXPECT_EQ(modem.commands.size(), 4u);
    EXPECT_EQ(boxTexts(), "Unit Not Responding to End Test!|");
    EXPECT_TRUE(events.ended);
}

// The acknowledgement was lost but the modem restarted: that is the reset's progress, and its
// enquiry ends it.
TEST_F(ProtocolTest, ARestartDuringAResetIsTheResetsProgress) {
    modem.fault = SimModem::Fault::Silent;
    protocol.sendStationReset();
    DmpMessage restart;
    restart.opCode = kRestartOpcode;
    protocol.onMessage(restart);
    EXPECT_EQ(protocol.state(), TestModeState::ResetEnq);
    EXPECT_EQ(events.restarts, 0);
    DmpMessage enq;
    enq.opCode = kEnq;
    protocol.onMessage(enq);
    EXPECT_TRUE(events.ended);
    EXPECT_EQ(boxTexts(), "");
    // Outside a reset a restart is the window's to handle.
    events.ended = false;
    protocol.onMessage(restart);
    EXPECT_EQ(events.restarts, 1);
    EXPECT_FALSE(events.ended);
}

// The modem restarts while a poll's reply is awaited: the window is told once, the reply still on its
// way is no reading, and nothing more is read until the modem has been read again and test mode
// entered again; then the polls go on.
TEST_F(ProtocolTest, ARestartWhileAReadingIsAwaitedStopsThePollsUntilTestModeIsEnteredAgain) {
    protocol.sendDevSet();
    runProtocol();
    ASSERT_FALSE(protocol.modemLeft());
    modem.holdWhen = [](const std::string& command) { return command == "DIAG"; };
    protocol.requestReading(Reading::Diag);
    ASSERT_TRUE(settle(modem));
    ASSERT_EQ(protocol.state(), TestModeState::Reading);
    modem.restartFromSaved();
    modem.sendFrame('r', "");
    ASSERT_TRUE(settle(modem));
    EXPECT_EQ(events.restarts, 1);
    EXPECT_TRUE(protocol.modemLeft());
    EXPECT_TRUE(protocol.recordStale()) << "the record was read before the modem left";
    modem.holdWhen = nullptr;
    modem.releaseHeld();
    ASSERT_TRUE(settle(modem));
    modem.commands.clear();
    for (Reading r : {Reading::Diag, Reading::Rssi, Reading::FwPower}) {
        protocol.requestReading(r);
        runProtocol();
    }
    EXPECT_EQ(modem.commands, std::vector<std::string>{}) << "nothing polled out of test mode";
    EXPECT_TRUE(events.readings.empty());
    readModem();
    protocol.sendDevSet();
    runProtocol();
    EXPECT_FALSE(protocol.modemLeft());
    protocol.requestReading(Reading::Rssi);
    runProtocol();
    EXPECT_EQ(modem.commands.back(), "GETRSSI");
    EXPECT_EQ(events.restarts, 1);
}

// A reset asked for during a request follows it; without a run going on it ends at once.
TEST_F(ProtocolTest, AResetWaitsForTheRequestInFlight) {
    protocol.requestReading(Reading::Diag);
    protocol.sendStationReset();
    EXPECT_TRUE(protocol.pending(Pending::Reset));
    EXPECT_EQ(runProtocol(), 0);
    EXPECT_EQ(commandWords(), (std::vector<std::string>{"DIAG", "XSTATIONRESET 00"}));
    EXPECT_TRUE(events.ended);
    events.ended = false;
    modem.commands.clear();
    protocol.setState(TestModeState::Fetched);
    protocol.sendStationReset();
    EXPECT_TRUE(events.ended);
    EXPECT_TRUE(modem.commands.empty());
}

class NvxProtocolTest : public ProtocolTest {
  protected:
    void SetUp() override {
        ProtocolTest::SetUp();
        useNvx();
        // The port opened on another link: the modem there is read before anything goes to it.
        readModem();
        protocol.takeModemAsItIs();
        forwarder.to = [this](const DmpMessage& m) { protocol.onMessage(m); };
    }
};

TEST_F(NvxProtocolTest, TestModeGoesOutAsPlainLines) {
    protocol.sendDevSet();
    EXPECT_EQ(runProtocol(), 0);
    ASSERT_GE(tcp.writes.size(), 3u);
    EXPECT_EQ(tcp.writes[0], "DEV00SET 019:000\r\n");
    EXPECT_EQ(tcp.writes[2], "ONTP\r\n");
    EXPECT_TRUE(protocol.idle());
}

// On NVX only "250 OK" says the reset was taken; without it the reset is resent, then reported,
// never taken as done silently.
TEST_F(NvxProtocolTest, AResetWithout250OkIsResentAndReported) {
    protocol.sendStationReset();
    EXPECT_EQ(runProtocol(), 0);
    EXPECT_EQ(tcp.writes, std::vector<std::string>{"STATIONRESET\r\n"});
    EXPECT_TRUE(events.ended);
    EXPECT_EQ(boxTexts(), "");

    events.ended = false;
    nvx.clearWrites();
    modem.fault = SimModem::Fault::Silent;
    protocol.sendStationReset();
    EXPECT_EQ(runProtocol(), 4);
    EXPECT_EQ(tcp.writes.size(), 4u);
    EXPECT_EQ(boxTexts(), "Unit Not Responding to End Test!|");
    EXPECT_TRUE(events.ended);
}

}  // namespace tgx::test

namespace tgx::test {

// The program quits under the window: a test under way ends with "TXOFF" and the station reset at
// once, whatever was in flight or waiting is dropped and nothing is waited for; a window that told
// the modem nothing of a test, or whose test a reset or restart has ended, sends nothing.
TEST_F(ProtocolTest, QuittingEndsATestUnderWayWithoutWaiting) {
    struct Case {
        const char* name;
        std::function<void()> scene;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"keying in flight", [&] { protocol.sendTxOn(); }, {"TXOFF", "XSTATIONRESET 00"}},
        {"test mode being entered", [&] { protocol.sendDevSet(); }, {"TXOFF", "XSTATIONRESET 00"}},
        {"keyed, a reset waiting",
         [&] {
             protocol.sendTxOn();
             runProtocol();
             protocol.requestReading(Reading::Diag);
             protocol.sendStationReset();
         },
         {"TXOFF", "XSTATIONRESET 00"}},
        {"only readings", [&] { protocol.requestReading(Reading::Diag); }, {}},
        {"reset done",
         [&] {
             protocol.sendTxOn();
             runProtocol();
             protocol.sendStationReset();
             runProtocol();
         },
         {}},
        {"modem restarted on its own",
         [&] {
             protocol.sendTxOn();
             runProtocol();
             modem.restartFromSaved();
             modem.sendFrame('r', "");
             runEventsUntil([&] { return modem.pendingReplies() == 0; });
             QCoreApplication::processEvents();
         },
         {}},
        // The run takes the modem as it is after the restart, its record still the one read before.
        {"modem restarted between its read and test mode",
         [&] {
             modem.restartFromSaved();
             modem.sendFrame('r', "");
             runEventsUntil([&] { return modem.pendingReplies() == 0; });
             QCoreApplication::processEvents();
             protocol.takeModemAsItIs();
             protocol.sendTxOn();
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case a window freshly loaded on the modem the last case's reset restarted: it takes
        // the modem as it is and has read it.
        protocol.takeModemAsItIs();
        readModem();
        c.scene();
        protocol.requestReading(Reading::Rssi);
        const size_t before = modem.commands.size();
        const int resets = modem.resets;
        EXPECT_EQ(protocol.leaveOnQuit(), !c.sent.empty());
        EXPECT_TRUE(protocol.idle());
        for (int p = 0; p < kPendingKinds; ++p) EXPECT_FALSE(protocol.pending(static_cast<Pending>(p))) << p;
        EXPECT_FALSE(host.timerRunning) << "nothing is waited for";
        // The modem's answers (its restart after the reset) arrive before the next case begins.
        runEventsUntil([&] { return modem.pendingReplies() == 0; });
        QCoreApplication::processEvents();
        EXPECT_EQ(std::vector<std::string>(modem.commands.begin() + static_cast<std::ptrdiff_t>(before),
                                           modem.commands.end()),
                  c.sent);
        EXPECT_EQ(modem.resets, resets + (c.sent.empty() ? 0 : 1));
        EXPECT_FALSE(testMode().keyed);
        EXPECT_FALSE(protocol.leaveOnQuit()) << "sent once";
    }
    EXPECT_EQ(boxTexts(), "");
}

TEST_F(NvxProtocolTest, QuittingEndsATestWithPlainLines) {
    protocol.sendTxOn();
    EXPECT_EQ(runProtocol(), 0);
    tcp.writes.clear();
    EXPECT_TRUE(protocol.leaveOnQuit());
    EXPECT_EQ(tcp.writes, (std::vector<std::string>{"TXOFF\r\n", "STATIONRESET\r\n"}));
}

}  // namespace tgx::test
