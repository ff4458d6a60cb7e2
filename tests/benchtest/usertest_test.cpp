// The user test's request cycle against the simulated modem: channel switch and store, the
// transmitter keyed and released, the polls and their displays, the end of test, the queue of
// actions, the restart and DSR rules, and the transmitter turned off on every way out.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <functional>

#include "bench_fixture.h"
#include "benchtest/usertest_logic.h"

namespace tgx::test {

struct FakeUserHost : FakeTimerHost<UserTestHost> {
    int fetches = 0;
    bool closed = false;
    int channel = 0;
    int mode = 1;
    bool peak = false, dbm = false;
    std::string level;
    int16_t percent = -1;
    std::vector<bool> displays;  // each level display reset: transmitting or not
    DiagValues diag;
    int diagShown = 0;
    int channelShown = -1;
    int noRecordShown = 0;

    void closeWindow() override { closed = true; }
    void fetchCurrentParms() override { ++fetches; }
    int selectedChannel() const override { return channel; }
    int transmitMode() const override { return mode; }
    bool peakAndRevPwr() const override { return peak; }
    bool dbmPwr() const override { return dbm; }
    void showChannel(int index, const RadioParms&, bool) override { channelShown = index; }
    void resetLevelDisplay(bool transmitting) override { displays.push_back(transmitting); }
    void showLevel(const std::string& reading, int16_t p) override {
        level = reading;
        percent = p;
    }
    void showDiagValues(const DiagValues& values) override {
        diag = values;
        ++diagShown;
    }
    void showNoRecord() override { ++noRecordShown; }
};

class UserTest : public BenchTest {
  protected:
    void SetUp() override {
        BenchTest::SetUp();
        forwarder.to = [this](const DmpMessage& m) { logic.RxDmpData(m); };
        portPrimary().RegisterForDsrChange(&dsrForwarder, false);
        dsrForwarder.dsr = [this](bool on) { logic.RxDsrChange(on); };
        currentParms.VersionInfo.firmwareVersion = 221.03;  // as the fetch reads it: sixteen channels
        currentParms.Device0Parms.selectedChannelIndex = 7;
        logic.load();
        EXPECT_EQ(host.noRecordShown, 1) << "opened, the window knows no modem";
        logic.activate();
        EXPECT_EQ(host.fetches, 1);
        portPrimary().ModemSessionsOnLine().read(currentParms);  // as the fetch reads the modem
        EXPECT_TRUE(logic.UpdateParms(true));
        EXPECT_EQ(host.channelShown, 7);
        host.channel = 7;
        logic.activate();  // selects the modem's channel again
        run();
        EXPECT_EQ(modem.commands, (std::vector<std::string>{"DEV00SET 221:007"}));
        modem.commands.clear();
    }
    PortForwarder dsrForwarder;
    // Runs the event loop while a request is out; a quiet modem gets the time-out.
    int run(int maxTimeouts = 100) {
        int timeouts = 0;
        QElapsedTimer guard;
        guard.start();
        while (logic.requestInFlight() && guard.elapsed() < kEventLimitMs) {
            waitForEvents();
            if (modem.pendingReplies() > 0) continue;
            QCoreApplication::processEvents(QEventLoop::AllEvents);
            if (modem.pendingReplies() > 0 || !logic.requestInFlight()) continue;
            if (host.timerRunning) {
                if (++timeouts > maxTimeouts) break;
                logic.onResponseTimeout();
            }
        }
        return timeouts;
    }
    // A message of the modem on the line, from its own unit (1).
    static DmpMessage opcode(int op, std::string data = "") {
        DmpMessage m;
        m.unitAddress = 1;
        m.opCode = op;
        m.data = std::move(data);
        return m;
    }

    FakeUserHost host;
    int16_t lastPortNumber = 0;
    UserTestLogic logic{host, portPrimary(), lastPortNumber};
};

TEST_F(UserTest, TransmitterOnReadsRawPowerThenOff) {
    host.mode = 3;
    logic.transmitOn();
    EXPECT_EQ(run(), 0);
    logic.transmitOff();
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"TXON 3", "GETRawFWPOWER", "TXOFF"}));
    EXPECT_EQ(host.displays, (std::vector<bool>{true, false}));
    EXPECT_FALSE(logic.txKeyed);
}

TEST_F(UserTest, UnansweredTxOnIsSentFourTimesThenDroppedSilently) {
    modem.fault = SimModem::Fault::Silent;
    logic.transmitOn();
    EXPECT_EQ(run(), 4);
    EXPECT_EQ(modem.commands, std::vector<std::string>(4, "TXON 1"));
    EXPECT_EQ(host.testNumber, 3);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_EQ(logic.requestState(), UserTestState::Idle);
}

// Polls alternate diagnostics and a level reading; each reading goes to its display.
TEST_F(UserTest, PollsAlternateDiagnosticsAndLevels) {
    struct Step {
        bool keyed, peak, dbm;
        const char* command;
        const char* level;
    };
    const Step steps[] = {
        {false, false, false, "GETRSSI", "-85 dBm"}, {false, true, false, "GETPEAK", "1.2 V"},
        {true, false, false, "GETFWPOWER", "2.5 W"}, {true, false, true, "GETFWPOWER", "34.0 dBm"},
        {true, true, false, "GETRVPOWER", "0.3 W"},
    };
    for (const Step& s : steps) {
        if (s.keyed && !logic.txKeyed) {
            logic.transmitOn();
            run();
        }
        host.peak = s.peak;
        host.dbm = s.dbm;
        modem.commands.clear();
        logic.poll();  // diagnostics
        run();
        logic.poll();  // the level
        run();
        ASSERT_EQ(modem.commands.size(), 2u);
        EXPECT_EQ(modem.commands[0], "DIAG");
        EXPECT_EQ(modem.commands[1], s.command);
        EXPECT_EQ(host.level, s.level) << s.command;
    }
    EXPECT_EQ(host.diag.unitId, 1);
    EXPECT_EQ(host.diag.supply, 138);
    EXPECT_EQ(host.diag.fwdPower, 25);
}

TEST_F(UserTest, ReadingInPiecesWaitsAndAZeroRssiNeverCompletes) {
    modem.fault = SimModem::Fault::Silent;
    logic.pollLevelNext = true;
    logic.poll();
    ASSERT_EQ(logic.requestState(), UserTestState::PollingRssi);
    logic.RxDmpData(opcode('s', "001:RSSI: -9"));
    EXPECT_EQ(logic.requestState(), UserTestState::PollingRssi);
    logic.RxDmpData(opcode('s', "7 Dbm"));
    EXPECT_EQ(host.level, "-97 dBm");
    EXPECT_EQ(logic.requestState(), UserTestState::Idle);

    host.level.clear();
    logic.poll();  // DIAG
    logic.onResponseTimeout();
    logic.poll();
    logic.RxDmpData(opcode('s', "001:RSSI: 0 Dbm"));
    EXPECT_EQ(logic.requestState(), UserTestState::PollingRssi);
    logic.onResponseTimeout();  // given up at the first time-out, no message
    EXPECT_EQ(logic.requestState(), UserTestState::Idle);
    EXPECT_EQ(host.level, "");
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(UserTest, StoringTheChannelSavesAndResetsTheModem) {
    host.channel = 2;
    logic.saveSelectedChannel();
    EXPECT_EQ(run(), 0) << boxTexts();
    EXPECT_EQ(modem.commands,
              (std::vector<std::string>{"DEV00NOVSET 221:002", "NOVSAVE", "XSTATIONRESET 00"}));
    EXPECT_EQ(modem.saved.registers[0][221], 2);
    EXPECT_EQ(logic.requestState(), UserTestState::Idle);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(UserTest, EachStoreStepReportsItsFailure) {
    struct Case {
        const char* silentFrom;
        const char* message;
    };
    for (const Case& c : {Case{"DEV00NOVSET 221:007", "Unit not responding to Program Selected Channel!"},
                          Case{"NOVSAVE", "Unit not responding to Save Selected Channel!"},
                          Case{"XSTATIONRESET 00", "Unit Not Responding with Reset ACK!"}}) {
        modem.fault = SimModem::Fault::None;
        modem.faultFromCommand = c.silentFrom;
        modem.faultFrom = SimModem::Fault::Silent;
        boxes.clear();
        logic.saveSelectedChannel();
        EXPECT_EQ(run(), 4) << c.silentFrom;
        EXPECT_EQ(boxTexts(), std::string(c.message) + "|");
        EXPECT_EQ(logic.requestState(), UserTestState::Idle);
    }
    modem.fault = SimModem::Fault::None;
    modem.answerReset = false;
    boxes.clear();
    logic.saveSelectedChannel();
    EXPECT_EQ(run(), 5);
    EXPECT_EQ(boxTexts(), "Unit Not Responding with Reset Restart!|");
}

// Actions during a request wait their turn: end of test first, then select, store, on, off.
TEST_F(UserTest, ActionsDuringARequestRunInTheirOrder) {
    logic.poll();
    logic.transmitOff();
    logic.transmitOn();
    logic.selectChannel();
    EXPECT_TRUE(logic.pendingTxOff && logic.pendingTxOn && logic.pendingSelect);
    for (int i = 0; i < 5; ++i) run();
    EXPECT_EQ(modem.commands,
              (std::vector<std::string>{"DIAG", "DEV00SET 221:007", "TXON 1", "GETRawFWPOWER", "TXOFF"}));
}

TEST_F(UserTest, EndOfTestWaitsForTheRequestThenResetsAndCloses) {
    logic.selectChannel();
    logic.endTest();
    EXPECT_TRUE(logic.pendingEnd);
    EXPECT_FALSE(host.closed);
    run();
    run();
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"DEV00SET 221:007", "XSTATIONRESET 00"}));
    EXPECT_TRUE(host.closed);
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(UserTest, EndOfTestClosesAnywayWhenTheModemDoesNotAnswer) {
    modem.fault = SimModem::Fault::Silent;
    logic.endTest();
    EXPECT_EQ(run(), 4);
    EXPECT_EQ(boxTexts(), "Unit Not Responding to End Test!|");
    EXPECT_TRUE(host.closed);
}

// Keyed, a window closed any other way than by its end of test turns the transmitter off first.
TEST_F(UserTest, UnloadWhileKeyedTurnsTheTransmitterOff) {
    logic.transmitOn();
    run();
    modem.commands.clear();
    logic.unkeyBeforeClosing();
    settle(modem);
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"TXOFF"}));
    EXPECT_FALSE(logic.txKeyed);
    // Not keyed: nothing goes.
    modem.commands.clear();
    logic.unkeyBeforeClosing();
    settle(modem);
    EXPECT_TRUE(modem.commands.empty());
}

// The program quits under the window: a transmitter that may be keyed (keyed, a TXON on its way, or
// released by a TXOFF still waiting behind a request) is turned off with "TXOFF", sent once, at once
// and never waited for, and nothing else goes: no reset, whether the modem was keyed, keyed and
// released, or never keyed; a reset already out needs nothing more.
TEST_F(UserTest, QuittingEndsTheTestWithoutWaiting) {
    struct Case {
        const char* name;
        std::function<void()> scene;
        std::vector<std::string> sent;
    };
    const Case cases[] = {
        {"keyed, a poll in flight",
         [&] {
             logic.transmitOn();
             run();
             logic.poll();
         },
         {"TXOFF"}},
        {"keyed, released while a poll is in flight",
         [&] {
             logic.transmitOn();
             run();
             logic.poll();
             logic.transmitOff();
         },
         {"TXOFF"}},
        {"a TXON on its way", [&] { logic.transmitOn(); }, {"TXOFF"}},
        {"never keyed", [] {}, {}},
        {"keyed and released",
         [&] {
             logic.transmitOn();
             run();
             logic.transmitOff();
             run();
         },
         {}},
        {"keyed, then the channel stored with its reset",
         [&] {
             logic.transmitOn();
             run();
             logic.transmitOff();
             run();
             logic.saveSelectedChannel();
             run();
         },
         {}},
        {"end of test resetting", [&] { logic.endTest(); }, {}},
        {"fetching, keyed",
         [&] {
             logic.transmitOn();
             run();
             logic.requestCurrentParms();
         },
         {"TXOFF"}},
        {"fetching, keyed and released",
         [&] {
             logic.transmitOn();
             run();
             logic.requestCurrentParms();
             logic.transmitOff();
         },
         {"TXOFF"}},
        {"fetching", [&] { logic.requestCurrentParms(); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        logic.load();
        logic.activate();
        portPrimary().ModemSessionsOnLine().read(currentParms);  // as the fetch reads the modem
        ASSERT_TRUE(logic.UpdateParms(true));
        logic.activate();
        run();
        c.scene();
        modem.commands.clear();
        logic.endTestOnQuit();
        EXPECT_FALSE(logic.requestInFlight());
        EXPECT_FALSE(host.timerRunning) << "nothing is waited for";
        EXPECT_FALSE(logic.txKeyed);
        settle(modem);
        EXPECT_EQ(modem.commands, c.sent);
        logic.unkeyBeforeClosing();  // the unload that follows
        settle(modem);
        EXPECT_EQ(modem.commands, c.sent) << "nothing sent twice";
    }
    EXPECT_EQ(boxTexts(), "");
}

// A TXOFF pressed behind a poll never went out when the line was lost: quitting sends nothing on the
// closed port and adds no box to the one that told the loss.
TEST_F(UserTest, QuittingAfterALostLineSendsNothingAndTellsNothing) {
    logic.transmitOn();
    run();
    logic.poll();
    logic.transmitOff();
    fake.vanish();
    run();
    ASSERT_FALSE(portPrimary().GetCommPortOpen());
    boxes.clear();
    logic.endTestOnQuit();
    logic.unkeyBeforeClosing();
    EXPECT_EQ(boxTexts(), "");
}

// The window shows the transmitter on once the modem took the key, and no key acts on a modem the
// window has not read: with the modem off (DSR low) F5 sends nothing and shows nothing keyed, neither
// then nor once the modem is back and read again; a window whose read of the modem never came keys
// nothing, and its Close resets nothing.
TEST_F(UserTest, NoKeyActsOnAModemTheWindowHasNotRead) {
    host.displays.clear();
    logic.transmitOn();
    EXPECT_TRUE(host.displays.empty()) << "shown keyed before the modem took the key";
    run();
    EXPECT_EQ(host.displays, std::vector<bool>{true});
    logic.transmitOff();
    run();
    modem.commands.clear();
    host.displays.clear();

    fake.dsrLine = false;
    portPrimary().timerCtrl_Timer();
    ASSERT_EQ(logic.requestState(), UserTestState::ModemOff);
    logic.transmitOn();
    logic.transmitOff();
    logic.transmitOn();
    EXPECT_TRUE(host.displays.empty());
    EXPECT_FALSE(logic.txKeyed);
    fake.dsrLine = true;
    portPrimary().timerCtrl_Timer();
    logic.RxDmpData(opcode(kRestartOpcode));
    ASSERT_EQ(logic.requestState(), UserTestState::FetchingParms);
    portPrimary().ModemSessionsOnLine().read(currentParms);  // as the fetch reads the modem
    ASSERT_TRUE(logic.UpdateParms(true));
    logic.activate();
    run();
    logic.runPendingRequests();
    run();
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"DEV00SET 221:007"}));
    EXPECT_TRUE(host.displays.empty());

    // Opened afresh, its read ends without a record.
    logic.load();
    logic.activate();
    EXPECT_FALSE(logic.UpdateParms(false));
    EXPECT_FALSE(logic.hasRecord());
    modem.commands.clear();
    host.displays.clear();
    logic.transmitOn();
    run();
    logic.transmitOff();
    run();
    logic.endTest();
    run();
    EXPECT_TRUE(host.closed);
    EXPECT_TRUE(modem.commands.empty()) << testing::PrintToString(modem.commands);
    EXPECT_TRUE(host.displays.empty());
    EXPECT_EQ(boxTexts(), "");
}

TEST_F(UserTest, RestartRereadsInFrontAndMarksTheNextActivationElsewhere) {
    modem.fault = SimModem::Fault::Silent;
    logic.poll();
    logic.RxDmpData(opcode(kRestartOpcode));
    EXPECT_EQ(logic.requestState(), UserTestState::FetchingParms);
    EXPECT_EQ(host.fetches, 2);
    host.active = false;
    logic.RxDmpData(opcode(kRestartOpcode));
    EXPECT_FALSE(logic.parmsRequested);
}

TEST_F(UserTest, DsrLostStopsAndBackRereadsAfterSixIntervals) {
    logic.poll();
    fake.dsrLine = false;
    portPrimary().timerCtrl_Timer();
    EXPECT_EQ(logic.requestState(), UserTestState::ModemOff);
    EXPECT_FALSE(host.timerRunning);
    logic.endTest();  // closes at once, no reset
    EXPECT_TRUE(host.closed);
    host.closed = false;
    fake.dsrLine = true;
    portPrimary().timerCtrl_Timer();
    EXPECT_EQ(logic.requestState(), UserTestState::ModemPoweredUp);
    for (int i = 0; i < 5; ++i) logic.onResponseTimeout();
    EXPECT_EQ(host.fetches, 1);
    logic.onResponseTimeout();
    EXPECT_EQ(host.fetches, 2);
    settle(modem);
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"DIAG"}));
}

// A keyed user test whose modem restarted, lost its power or its line is keyed no more: it shows the
// receiver again and nothing of the modem that left, and nothing keys the modem (perhaps another one)
// until F5.
enum class KeyingLoss { Restart, PowerLost, LineLost };

class UserKeyingLostTest : public UserTest, public ::testing::WithParamInterface<KeyingLoss> {};

TEST_P(UserKeyingLostTest, TheWindowShowsTheModemUnkeyedAndKeysOnlyAtF5) {
    logic.transmitOn();
    run();
    ASSERT_TRUE(logic.txKeyed);
    host.displays.clear();
    modem.commands.clear();
    switch (GetParam()) {
        case KeyingLoss::Restart:
            logic.RxDmpData(opcode(kRestartOpcode));
            break;
        case KeyingLoss::PowerLost:
            fake.dsrLine = false;
            portPrimary().timerCtrl_Timer();
            break;
        case KeyingLoss::LineLost:
            fake.vanish();
            logic.poll();
            run();
            break;
    }
    EXPECT_FALSE(logic.txKeyed);
    EXPECT_EQ(host.displays, std::vector<bool>{false}) << "the level display shows the receiver";
    EXPECT_EQ(host.noRecordShown, 2) << "the modem that left is shown no more (once as the window opened)";
    EXPECT_FALSE(logic.sixteenChannels) << "its channel list is off";
    logic.runPendingRequests();
    run();
    for (const std::string& c : modem.commands) EXPECT_NE(c.rfind("TXON", 0), 0u) << c;
}

INSTANTIATE_TEST_SUITE_P(Losses, UserKeyingLostTest,
                         ::testing::Values(KeyingLoss::Restart, KeyingLoss::PowerLost, KeyingLoss::LineLost),
                         [](const auto& info) {
                             return std::string(info.param == KeyingLoss::Restart     ? "Restart"
                                                : info.param == KeyingLoss::PowerLost ? "PowerLost"
                                                                                      : "LineLost");
                         });

TEST_F(UserTest, ActivationWithoutDsrTellsAndCloses) {
    fake.dsrLine = false;
    portPrimary().timerCtrl_Timer();
    logic.activate();
    EXPECT_EQ(boxTexts(), "Make sure Modem is Connected to Serial Cable and Power is Applied!|");
    EXPECT_TRUE(host.closed);
}

}  // namespace tgx::test
