// The offline diagnostics request cycle against the simulated modem and its remote units: polls of
// one unit and of the list, unit information, the faults of remote units, keying, level readings,
// external outputs and the end of the test.
#include <algorithm>
#include <optional>

#include "core/modes.h"
#include "diagnostics/diagconv.h"
#include "offline_fixture.h"
#include "platform/clock.h"
#include "testsupport.h"

namespace tgx::test {

namespace {

DiagValues Expected(int unit) {
    DiagValues v;
    v.unitId = unit;
    v.fwdPower = 45;
    v.revPower = 2;
    v.rssi = -85;
    v.remoteRssi = -90;
    v.temperature = 25;
    v.supply = 138;
    v.peak = 12;
    v.ext1 = 4;
    v.ext2 = 120;
    v.goodCount = 12;
    v.totalCount = 15;
    return v;
}

}  // namespace

TEST_F(OfflineTest, LocalPollShowsTheModemsReadings) {
    start();
    logic.startDiagsPoll(true);
    EXPECT_TRUE(host.busy);
    run();
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.back().diag, Expected(1));
    EXPECT_EQ(logic.records()[0].diag, Expected(1));
    EXPECT_EQ(commandsOf("DIAG").size(), 1u);
    EXPECT_FALSE(host.busy);
    EXPECT_EQ(logic.pollMode(), 0);
}

// In engineering mode with the debug flag Get Diags polls the unit again and again, and the display
// keeps the last readings between the polls; Stop ends it at the next step.
TEST_F(OfflineTest, EngineeringDebugModePollsWithoutEndUntilStopped) {
    start();
    struct Modes {
        Modes() { engineeringFlag = debugFlag = true; }
        ~Modes() { engineeringFlag = debugFlag = false; }
    } modes;
    host.cleared = 0;
    logic.startDiagsPoll(true);
    EXPECT_TRUE(runEventsUntil([&] { return commandsOf("DIAG").size() >= 3; }, 5000));
    EXPECT_GE(host.shown.size(), 2u);
    EXPECT_EQ(host.cleared, 1);  // only the Get Diags itself
    EXPECT_EQ(logic.records()[0].diag, Expected(1));
    logic.stopPoll();
    run();
    EXPECT_EQ(logic.pollMode(), 0);
    EXPECT_FALSE(host.busy);
    const size_t polled = commandsOf("DIAG").size();
    runEventsFor(200);
    EXPECT_EQ(commandsOf("DIAG").size(), polled);
}

// A reply cut into small frames is collected until it parses.
TEST_F(OfflineTest, SplitReplyIsParsedOnceWhole) {
    start();
    modem.maxFrameData = 17;
    logic.startDiagsPoll(true);
    run();
    EXPECT_EQ(logic.records()[0].diag, Expected(1));
}

TEST_F(OfflineTest, ListPollReadsEachUnitOnceItsInformationIsIn) {
    start();
    selectRemote(1, true);
    host.progresses.clear();
    logic.startDiagsPoll(true);
    run();
    EXPECT_EQ(host.progresses, (std::vector<int>{25, 50, 75, 100, 100, 0}));
    EXPECT_EQ(host.selected, 1);  // the selection of the start
    for (int i : {1, 2, 3})
        EXPECT_EQ(logic.records()[static_cast<size_t>(i)].diag,
                  Expected(logic.remoteIds()[static_cast<size_t>(i - 1)]));
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"DIAG", "", "DEV00NOVPARD", "DIAG", "",
                                                        "DEV00NOVPARD", "DIAG", "", "DEV00NOVPARD", "DIAG"}));
    modem.commands.clear();
    logic.startDiagsPoll(true);
    run();
    EXPECT_EQ(modem.commands, (std::vector<std::string>(4, "DIAG")));
}

// A poll of the list, run to its end or stopped, leaves the list on the unit it showed at the start,
// and the readings shown are that unit's, as when the person picks it: not the last unit polled, nor
// the local modem the poll began with.
TEST_F(OfflineTest, AfterAListPollTheReadingsAreOfTheUnitTheListShows) {
    start();
    selectRemote(0, true);
    for (const bool stopped : {false, true}) {
        SCOPED_TRACE(stopped ? "stopped after the local modem" : "run to its end");
        host.shown.clear();
        logic.startDiagsPoll(true);
        if (stopped) logic.stopPoll();
        run();
        EXPECT_EQ(logic.pollMode(), 0);
        EXPECT_EQ(host.selected, 0);
        ASSERT_FALSE(host.shown.empty());
        EXPECT_EQ(host.shown.back().diag.unitId, 7);
        EXPECT_EQ(host.shown.back(), logic.records()[1]);
    }
}

// A whole DIAG reply that names another unit still answers the DIAG: it fills the record of the unit
// asked, with the ID it names, and the poll ends on it rather than at the time-outs.
TEST_F(OfflineTest, AnswerOfAnotherUnitFillsTheRecordOfTheUnitAsked) {
    start();
    diag().unit(7).answerAs = 9;
    diag().unit(9).temperature = 60;
    selectRemote(0);
    logic.startDiagsPoll(true);
    EXPECT_EQ(run(), 0);
    const OfflineUnitRecord& asked = logic.records()[1];
    EXPECT_EQ(asked.diag.unitId, 9);
    EXPECT_EQ(asked.diag.temperature, 60);
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.back().diag.temperature, 60);
    EXPECT_EQ(commandsOf("DIAG").size(), 1u);
    EXPECT_EQ(logic.requestState(), kOffIdle);
}

TEST_F(OfflineTest, RemoteDeviceDumpStaysOutOfTheLocalSettings) {
    start();
    // The remote units answer with other settings than the local modem's.
    modem.live.registers[0][31] = 90;
    modem.live.registers[0][219] = 16;
    selectRemote(0);
    logic.startDiagsPoll(true);
    run();
    EXPECT_TRUE(logic.records()[1].configKnown);
    EXPECT_EQ(logic.records()[1].txTimeout, 90);
    EXPECT_EQ(logic.records()[1].ioConfig, 16);
    EXPECT_EQ(logic.offlineParms().Device0Parms.txTimeout, 45);
    EXPECT_EQ(logic.offlineParms().Device0Parms.externalIo, 48);
    // A rebuild of the list takes the local modem's values again.
    SetDiagIdList({7, 9});
    logic.refreshRemoteIdList();
    EXPECT_EQ(logic.records()[0].txTimeout, 45);
    EXPECT_EQ(logic.records()[0].ioConfig, 48);
}

TEST_F(OfflineTest, InvalidCommandIsResentUncountedAndThenGivenUp) {
    start();
    logic.startDiagsPoll(true);  // unit information of 7 first
    selectRemote(0);
    run();
    diag().unit(7).invalidCommand = 1000;
    modem.commands.clear();
    host.testNumber = 0;
    logic.startDiagsPoll(true);
    run(10);
    EXPECT_EQ(logic.requestState(), kOffIdle);
    EXPECT_EQ(commandsOf("DIAG").size(), 4u);
    EXPECT_EQ(host.testNumber, 0) << "resent without counting";
    EXPECT_EQ(logic.records()[1].diag.fwdPower, 0);
}

TEST_F(OfflineTest, InvalidCommandOnceIsAnsweredByANewDiag) {
    start();
    diag().unit(1).invalidCommand = 1;
    logic.startDiagsPoll(true);
    run();
    EXPECT_EQ(commandsOf("DIAG").size(), 2u);
    EXPECT_EQ(logic.records()[0].diag, Expected(1));
}

// The local modem takes the message for the radio; the unit never answers: the window waits the
// local modem's radio retries (Max Tx Retries 2 + 1 ticks) without resending, then gives up.
TEST_F(OfflineTest, SilentRemoteIsWaitedForWithoutResending) {
    start();
    selectRemote(0);
    logic.startDiagsPoll(true);
    run();
    diag().unit(7).silent = true;
    modem.commands.clear();
    const int timeouts = run(0);  // nothing yet
    EXPECT_EQ(timeouts, 0);
    logic.startDiagsPoll(true);
    EXPECT_EQ(run(), 4);
    EXPECT_EQ(commandsOf("DIAG").size(), 1u);
    EXPECT_EQ(logic.remoteWaitTicks(), 3);
}

// The local modem never answers, or only acknowledges: each time-out starts the request over, three
// times, and the window ends idle without a word. Only the resends of an unacknowledged request
// advance the main window's resend counter.
TEST_F(OfflineTest, LocalModemWithoutAnAnswerIsAskedAgainThreeTimes) {
    struct Case {
        const char* name;
        bool ext1;
        const char* command;
        OfflineState sent, acknowledged;
    };
    const Case cases[] = {
        {"the poll", false, "DIAG", kOffDiagAck, kOffDiagReply},
        {"an output", true, "EXT1S", kOffExt1Ack, kOffExt1Reply},
    };
    DmpMessage ack;
    ack.opCode = 6;
    start();
    modem.fault = SimModem::Fault::Silent;
    for (const Case& c : cases) {
        for (bool acked : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (acked ? ", acknowledged" : ""));
            modem.commands.clear();
            host.testNumber = 0;
            if (c.ext1) {
                logic.ext1On = true;
                logic.ext1Clicked();
            } else {
                logic.startDiagsPoll(true);
            }
            for (int timeouts = 0; timeouts < 4; ++timeouts) {
                ASSERT_EQ(logic.requestState(), c.sent);
                ASSERT_TRUE(host.timerRunning);
                if (acked) {
                    logic.rxDmpData(ack);
                    ASSERT_EQ(logic.requestState(), c.acknowledged);
                }
                logic.responseTimeout();
            }
            settle(modem);
            EXPECT_EQ(modem.commands, std::vector<std::string>(4, c.command));
            EXPECT_EQ(host.testNumber, acked ? 0 : 3);
            EXPECT_EQ(logic.requestState(), kOffIdle);
            EXPECT_FALSE(host.timerRunning);
            EXPECT_FALSE(host.busy);
        }
    }
    EXPECT_EQ(boxTexts(), "");
}

// A poll whose reply is still arriving when its time-out comes is waited for, not started over: a
// poll of the list stays on its unit. The waits run on the test's clock.
TEST_F(OfflineTest, APollWhoseReplyIsStillArrivingIsNotStartedOver) {
    double now = 100.0;
    platform::SetMonotonicSource([&] { return now; });
    struct RealClockAfter {
        ~RealClockAfter() { platform::SetMonotonicSource({}); }
    } realClockAfter;
    start();
    modem.fault = SimModem::Fault::Silent;
    for (const bool list : {false, true}) {
        SCOPED_TRACE(list ? "the list" : "the local modem");
        if (list) selectRemote(1, true);
        modem.commands.clear();
        host.testNumber = 0;
        logic.startDiagsPoll(true);
        settle(modem);
        const std::vector<int> progresses = host.progresses;
        fake.receive(
            "\x01"
            "A.0s\x02"
            "001:");  // the head of the reply's frame
        logic.responseTimeout();
        settle(modem);
        EXPECT_EQ(modem.commands, std::vector<std::string>{"DIAG"});
        EXPECT_EQ(logic.requestState(), kOffDiagAck);
        EXPECT_EQ(host.progresses, progresses);
        EXPECT_TRUE(host.timerRunning);
        now += 1.0;  // nothing more of the frame comes
        logic.responseTimeout();
        settle(modem);
        EXPECT_EQ(modem.commands, std::vector<std::string>(2, "DIAG")) << "a quiet wait starts it over";
        EXPECT_EQ(host.testNumber, 1);
        while (logic.requestState() != kOffIdle) logic.responseTimeout();
    }
}

TEST_F(OfflineTest, UnitWithoutInformationIsSkippedWithOneMessage) {
    modem.remoteUnits = {7, 12};  // 9 hears nothing
    start();
    selectRemote(0, true);
    logic.startDiagsPoll(true);
    run(40);
    EXPECT_EQ(boxTexts(), "Unit not responding with Device 0!|");
    EXPECT_EQ(logic.requestState(), kOffIdle);
    EXPECT_EQ(logic.pollMode(), 0);
    EXPECT_EQ(logic.records()[3].diag, Expected(12));  // the poll went on past unit 9
    EXPECT_FALSE(logic.records()[2].configKnown);
}

TEST_F(OfflineTest, StopEndsAListPollAtItsNextStep) {
    start();
    selectRemote(2, true);
    logic.startDiagsPoll(true);
    logic.stopPoll();
    run();
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"DIAG"}));
    EXPECT_EQ(host.selected, 2);
    EXPECT_EQ(host.progress, 0);
    EXPECT_EQ(logic.pollMode(), 0);
}

// A device that goes away during a list poll, after this many requests went out: the local DIAG,
// a remote unit's version, a remote unit's DIAG. The port tells it once, and the poll ends at its
// next step instead of running on over the dead line to the end of the list.
class OfflineLostDeviceTest : public OfflineTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(OfflineLostDeviceTest, TheListPollEndsWithTheOneMessage) {
    // The cable goes as the request reaches the modem; its answer is lost with it.
    auto toModem = fake.responder;
    fake.responder = [&, toModem](std::string_view written) {
        std::string reply = toModem(written);
        if (modem.commands.size() == GetParam() && fake.isOpen()) fake.hangUp();
        return reply;
    };
    start();
    selectRemote(1, true);
    logic.startDiagsPoll(true);
    run();
    ASSERT_EQ(boxes.shown().size(), 1u) << boxTexts();
    EXPECT_EQ(boxes.shown()[0].text.rfind("Lost Com Port 1\r\n", 0), 0u) << boxTexts();
    EXPECT_EQ(logic.pollMode(), 0);
    EXPECT_EQ(logic.requestState(), kOffIdle);
    EXPECT_FALSE(host.busy);
    EXPECT_FALSE(host.timerRunning);
    EXPECT_EQ(host.selected, 1);  // the selection of the start
    EXPECT_EQ(modem.commands.size(), GetParam());
}

INSTANTIATE_TEST_SUITE_P(, OfflineLostDeviceTest, ::testing::Values(1u, 2u, 4u));

// Get Diags after the device went away: while it is still away the port says why, in the one box of
// the press, and nothing is polled; once it is back the next Get Diags opens the line and reads the
// modem on it first (the one that left may be another), and the one after reads the unit.
TEST_F(OfflineTest, GetDiagsTriesALostDeviceOnceMore) {
    start();
    fake.hangUp();
    ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, 1000));
    fake.failOpen = true;
    logic.getDiags();
    EXPECT_EQ(boxTexts(),
              "Lost Com Port 1\r\ndevice disconnected|Could Not Open Com Port 1\r\nPort not available|");
    EXPECT_EQ(logic.pollMode(), 0);
    EXPECT_TRUE(modem.commands.empty());

    fake.failOpen = false;
    logic.getDiags();
    EXPECT_EQ(host.fetches, 2) << "the modem on the line is read first";
    EXPECT_EQ(logic.pollMode(), 0);
    portPrimary().ModemSessionsOnLine().read(currentParms);
    logic.updateParms(true);
    logic.getDiags();
    run();
    EXPECT_EQ(boxes.shown().size(), 2u) << boxTexts();
    EXPECT_EQ(modem.commands, std::vector<std::string>{"DIAG"});
    EXPECT_EQ(logic.records()[0].diag, Expected(1));
}

TEST_F(OfflineTest, RequestsAskedWhileBusyWaitTheirTurn) {
    start();
    logic.startDiagsPoll(true);
    logic.keyTransmitter();
    logic.startDiagsPoll(true);  // pending
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"DIAG"}));
    run();
    // The DIAG asked meanwhile goes before the keying.
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"DIAG", "DIAG", "TXON 1", "GETRawFWPOWER"}));
}

TEST_F(OfflineTest, LocalKeyingReadsThePowerAndClosingUnkeysFirst) {
    start();
    logic.keyTransmitter();
    EXPECT_TRUE(logic.txDisplayOn());
    EXPECT_EQ(host.txDisplayMs, 45000);
    run();
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"TXON 1", "GETRawFWPOWER"}));
    EXPECT_TRUE(diag().unit(1).keyed);
    logic.unloading();
    settle(modem);
    EXPECT_EQ(modem.commands.back(), "TXOFF");
    EXPECT_FALSE(diag().unit(1).keyed);
}

TEST_F(OfflineTest, UnkeyedTransmitterIsNotUnkeyedAgainAtClose) {
    start();
    logic.keyTransmitter();
    run();
    logic.unkeyTransmitter();
    run();
    modem.commands.clear();
    logic.unloading();
    settle(modem);
    EXPECT_TRUE(modem.commands.empty());
}

// The keying given up went out four times: the modem may yet take one and key, and the status says
// so; the keying's run has ended all the same, and holds the line no more.
TEST_F(OfflineTest, KeyingGivenUpIsShownAsFailed) {
    start();
    diag().keyingSilent = true;
    logic.keyTransmitter();
    run();
    EXPECT_EQ(commandsOf("TXON 1").size(), 4u);
    EXPECT_EQ(host.xcvr, kTxMayBeKeyedText);
    EXPECT_FALSE(logic.keyedUnit().has_value());
    EXPECT_FALSE(logic.txDisplayOn());
    EXPECT_EQ(host.txDisplayMs, 0);
}

TEST_F(OfflineTest, RemoteKeyingNeedsTheUnitsTxTimeout) {
    start();
    selectRemote(0);
    logic.keyTransmitter();
    EXPECT_EQ(boxTexts(),
              "You need to Get Diagnostics from Remote Modem 7 first,\r\nto determine if the Tx Timeout is "
              "Disabled.|");
    EXPECT_TRUE(modem.commands.empty());
    modem.live.registers[0][31] = 0;
    logic.startDiagsPoll(true);
    run();
    logic.keyTransmitter();
    if (!logic.records()[1].autoUnkey) {
        EXPECT_NE(
            boxTexts().find("Remote Modem 7 has Tx Timeout Disabled!\r\nThe Remote Modem will not unkey"),
            std::string::npos);
        EXPECT_EQ(commandsOf("TXON 1").size(), 0u);
    }
    modem.live.registers[0][31] = 90;
    logic.startDiagsPoll(true);  // the information stays as it was read
    run();
    EXPECT_EQ(logic.records()[1].txTimeout, 0);
}

TEST_F(OfflineTest, RemoteKeyingEndsWithTheAcknowledgementAndTheDisplayWithItsTimeout) {
    modem.live.registers[0][31] = 90;
    currentParms.Device0Parms.txTimeout = 45;
    start();
    selectRemote(0);
    logic.startDiagsPoll(true);
    run();
    ASSERT_EQ(logic.records()[1].txTimeout, 90);
    logic.keyTransmitter();
    EXPECT_EQ(host.xcvr, "Tx'ing");
    EXPECT_EQ(host.txDisplayMs, 45000);
    run();
    EXPECT_EQ(logic.requestState(), kOffIdle);
    EXPECT_EQ(diag().keyings, (std::vector<std::string>{"7:TXON 1"}));
    logic.txDisplayTick();  // the extra tick of the first half
    EXPECT_EQ(host.xcvr, "Tx'ing");
    logic.txDisplayTick();
    EXPECT_EQ(host.xcvr, "Rx'ing");
    EXPECT_FALSE(logic.keyedUnit());
}

TEST_F(OfflineTest, LongTxTimeoutKeepsItsLength) {
    currentParms.Device0Parms.txTimeout = static_cast<int16_t>(40000);  // the register's 16 bits
    start();
    EXPECT_EQ(logic.records()[0].txTimeout, 40000);
    logic.keyTransmitter();
    EXPECT_EQ(host.txDisplayMs, 20000000);
}

TEST(TxDisplayTimerTest, HalvesLongTimeoutsAndCoversAutoUnkey) {
    struct Case {
        int32_t seconds;
        bool autoUnkey;
        int64_t ms;
        int extra;
    };
    for (const Case& c : {Case{45, false, 45000, 0}, Case{60, false, 60000, 0}, Case{61, false, 30000, 1},
                          Case{63, false, 32000, 1}, Case{90, false, 45000, 1}, Case{0, false, 0, 0},
                          Case{0, true, 30000, 0}, Case{65535, false, 32768000, 1}}) {
        const TxDisplayTiming t = TxDisplayTimer(c.seconds, c.autoUnkey);
        EXPECT_EQ(t.intervalMs, c.ms) << c.seconds;
        EXPECT_EQ(t.extraTicks, c.extra) << c.seconds;
    }
}

TEST_F(OfflineTest, LevelReadingsFollowTheDisplayForm) {
    start();
    logic.diagnosticsTick();
    run();
    EXPECT_EQ(host.levelReading, "-85 dBm");
    EXPECT_EQ(host.levelPercent, 56);
    logic.peakAndRevPwr = true;
    logic.diagnosticsTick();
    run();
    EXPECT_EQ(host.levelReading, "1.2 V");
    EXPECT_EQ(host.levelPercent, 24);
    logic.peakAndRevPwr = false;
    diag().unit(1).fwdPower = 50;
    logic.keyTransmitter();
    run();
    logic.dbmPwr = true;
    logic.diagnosticsTick();
    run();
    EXPECT_EQ(host.levelReading, "37.0 dBm");
    EXPECT_EQ(host.levelPercent, 79);
    EXPECT_EQ(modem.commands,
              (std::vector<std::string>{"GETRSSI", "GETPEAK", "TXON 1", "GETRawFWPOWER", "GETFWPOWER"}));
}

TEST_F(OfflineTest, LevelReadingWaitsForAnyOtherRequest) {
    start();
    logic.startDiagsPoll(true);
    logic.diagnosticsTick();
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"DIAG"}));
}

TEST_F(OfflineTest, FirstOutputSwitchesTheSecondAndPollsTheUnit) {
    start();
    logic.ext1On = true;
    logic.ext1Clicked();
    run();
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"EXT1S", "EXT2C", "DIAG"}));
    EXPECT_EQ(diag().unit(1).ext1, 0);
    EXPECT_TRUE(IsAnalogInputGrounded(logic.records()[0].diag.ext1));
}

TEST_F(OfflineTest, NotAnOutputClearsTheUnitsFlag) {
    start();
    diag().unit(1).outputs = 32;
    logic.ext1Clicked();
    run();
    EXPECT_EQ(logic.records()[0].ioConfig & kExt1IsOutput, 0);
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"EXT1C", "EXT2C", "DIAG"}));
    modem.commands.clear();
    logic.ext1Clicked();  // no longer an output: nothing is sent
    EXPECT_TRUE(modem.commands.empty());
}

TEST_F(OfflineTest, ClosingAfterANormalStartClosesAtOnce) {
    start();
    logic.endTestAndClose();
    EXPECT_TRUE(host.closed);
    EXPECT_TRUE(modem.commands.empty());
}

// Closing a window whose settings read failed, so that it never set the test up: the modem it never
// read is sent nothing, not even the station reset, whether or not another run holds the line, and the
// window closes at once.
class OfflineCloseBeforeSetUpTest : public OfflineTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OfflineCloseBeforeSetUpTest, AModemNeverReadIsSentNoReset) {
    const bool underAnotherRun = GetParam();
    logic.load();
    ASSERT_TRUE(logic.activate());
    logic.updateParms(false);  // the settings read failed: no set-up
    const QObject otherRun;
    std::optional<LineHold> hold;
    if (underAnotherRun) {
        hold.emplace(portPrimary().TakeHold(&otherRun, false));
        ASSERT_EQ(portPrimary().LineOwner(), &otherRun);
    }
    logic.endTestAndClose();
    EXPECT_TRUE(host.closed);
    run();
    EXPECT_EQ(modem.resets, 0);
    EXPECT_TRUE(modem.commands.empty()) << ::testing::PrintToString(modem.commands);
    EXPECT_EQ(boxTexts(), "");
}

INSTANTIATE_TEST_SUITE_P(Close, OfflineCloseBeforeSetUpTest, ::testing::Bool(), [](const auto& info) {
    return std::string(info.param ? "UnderAnotherRun" : "LineFree");
});

TEST_F(OfflineTest, RestartMessageReadsTheSettingsAgain) {
    start();
    modem.group<SimDiagnostics>()->sendOnlinePacket("");  // a "g" frame is ignored
    modem.sendFrame('r', "");
    settle(modem);
    EXPECT_EQ(host.fetches, 2);
    EXPECT_EQ(logic.requestState(), kOffReadingSettings);
}

TEST_F(OfflineTest, RemoteListLeavesOutTheLocalIdAndInvalidIds) {
    SetDiagIdList({7, 1, 0, 255, 9, 7, 1024, 12});
    start();
    EXPECT_EQ(logic.remoteIds(), (std::vector<int16_t>{7, 9, 12}));
    EXPECT_EQ(logic.records().size(), 4u);
    EXPECT_EQ(logic.records()[2].ioConfig, 48);
}

TEST(OfflineDisplayTest, EmptyRecordShowsDashesAndOutputsFollowTheirFlags) {
    OfflineUnitRecord r;
    r.diag.unitId = 5;
    EXPECT_TRUE(OfflineUnitDisplay(r, false).empty);
    EXPECT_EQ(OfflineUnitDisplay(r, true).fwdPower, "---- dBm");
    r.diag = Expected(5);
    r.ioConfig = kExt1IsOutput;
    r.txTimeout = 45;
    const OfflineUnitTexts t = OfflineUnitDisplay(r, false);
    EXPECT_EQ(t.unitId, "5");
    EXPECT_EQ(t.rssi, "-85 dBm");
    EXPECT_EQ(t.temperature, "25 C");
    EXPECT_EQ(t.txTimeout, "45 S");
    EXPECT_EQ(t.ext1, "ON (Grounded)");
    EXPECT_TRUE(t.ext1Checked && t.ext1Enabled);
    EXPECT_FALSE(t.ext2Enabled || t.ext2Checked);
    EXPECT_EQ(OfflineUnitDisplay(r, true).fwdPower, "36.5 dBm");
}

}  // namespace tgx::test
