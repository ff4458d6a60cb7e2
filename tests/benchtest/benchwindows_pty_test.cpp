// The user test cycle and the LED command through the termios layer, on a real pseudo-terminal pair
// with the simulated modem on its master side.
#include "bench_fixture.h"
#include "benchtest/ledtest_logic.h"
#include "benchtest/usertest_logic.h"
#include "ptylink.h"
#include "transfer/pty_transfer_fixture.h"

namespace tgx::test {

namespace {

// Each test builds a window's logic on a small host, routes the modem's messages to it through the
// forwarder and drives it as the window would. Requests and answers cross a real pseudo-terminal,
// so every step waits for the logic to finish before the next begins. The results are read in two
// places: the command list on the modem's side and, for the user test, the last values the host
// was given to show.
struct PtyUserHost : FakeTimerHost<UserTestHost> {
    bool closed = false;
    std::string level;
    DiagValues diag;
    void closeWindow() override { closed = true; }
    void fetchCurrentParms() override {}
    int selectedChannel() const override { return 4; }
    int transmitMode() const override { return 4; }
    bool peakAndRevPwr() const override { return false; }
    bool dbmPwr() const override { return false; }
    void showChannel(int, const RadioParms&, bool) override {}
    void resetLevelDisplay(bool) override {}
    void showLevel(const std::string& reading, int16_t) override { level = reading; }
    void showDiagValues(const DiagValues& values) override { diag = values; }
    void showNoRecord() override {}
};

struct PtyLedHost : FakeTimerHost<LedTestHost> {
    void closeWindow() override {}
    void showColours() override {}
    void stopSweep() override {}
};

}  // namespace

class BenchWindowsPtyTest : public OnAPseudoTerminal<BenchTest> {
  protected:
    void prepareModem() override {
        OnAPseudoTerminal::prepareModem();
        // The base sets the modem up first; the preference is then applied to it.
        ptyModem.prefer("userbench");
    }
    // Until `done`; bytes cross the kernel, so nothing is timed out here.
    bool waitFor(const std::function<bool()>& done) { return runEventsUntil(done, kEndToEndLimitMs); }
};

TEST_F(BenchWindowsPtyTest, UserTestCycle) {
    PtyUserHost host;
    int16_t lastPortNumber = 0;
    UserTestLogic logic(host, portPrimary(), lastPortNumber);
    // Answers come in through this hook, so it has to be in place before the first wait.
    forwarder.to = [&](const DmpMessage& m) { logic.RxDmpData(m); };
    currentParms.VersionInfo.firmwareVersion = 221.03;
    logic.load();
    logic.activate();
    portPrimary().ModemSessionsOnLine().read(currentParms);  // as the fetch reads the modem
    ASSERT_TRUE(logic.UpdateParms(true));
    logic.activate();  // the channel selected again
    auto idle = [&] { return logic.requestState() == UserTestState::Idle; };
    // Starting the next step with a request still open would mix the two exchanges, so each wait
    // must succeed before the test goes on.
    ASSERT_TRUE(waitFor(idle));
    logic.transmitOn();
    ASSERT_TRUE(waitFor(idle));
    logic.poll();
    ASSERT_TRUE(waitFor(idle));
    logic.poll();
    ASSERT_TRUE(waitFor(idle));
    logic.endTest();
    // The cycle ends with the window closing, so this waits for the close and not for the idle
    // state.
    ASSERT_TRUE(waitFor([&] { return host.closed; })) << boxTexts();
    // The whole list is compared in order, so a command sent twice fails as surely as a missing
    // one. The 4 in TXON is the host's transmitMode.
    EXPECT_EQ(ptyModem.commands, (std::vector<std::string>{"DEV00SET 221:004", "TXON 4", "GETRawFWPOWER",
                                                           "DIAG", "GETFWPOWER", "XSTATIONRESET 00"}));
    // The host answers false to dbmPwr, so the level is shown in watts.
    EXPECT_EQ(host.level, "2.5 W");
    EXPECT_EQ(host.diag.fwdPower, 25);
    EXPECT_EQ(boxTexts(), "");
}

TEST_F(BenchWindowsPtyTest, LedCommand) {
    PtyLedHost host;
    int cycleStep = 0;
    LedTestLogic logic(host, portPrimary(), cycleStep);
    forwarder.to = [&](const DmpMessage& m) { logic.RxDmpData(m); };
    logic.setAll(LedRed);
    ASSERT_TRUE(waitFor([&] { return !logic.busy(); }));
    logic.setPair(3, LedYellow);
    ASSERT_TRUE(waitFor([&] { return !logic.busy(); }));
    // The second command carries the first one's state along: read as hex, 55 is 01 01 01 01 and
    // 57 is 01 01 01 11, so only the last two bits change and the other pairs stay as setAll left
    // them.
    EXPECT_EQ(ptyModem.commands, (std::vector<std::string>{"LED 55", "LED 57"}));
}

}  // namespace tgx::test
