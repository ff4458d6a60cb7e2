// The bench engine's main road through the termios layer, on a real pseudo-terminal pair with the
// simulated modem on its master side: test mode, a keyed power reading, and the station reset.
#include "benchengine_fixture.h"

namespace tgx::test {

class BenchPtyTest : public BenchEngineTest {
  protected:
    void SetUp() override {
        BenchEngineTest::SetUp();
        if (!ptyModem.openPty()) GTEST_SKIP() << "no pseudo-terminal available";
        ptyModem.prefer("testmode");
        portPrimary().DeRegisterForAll(&forwarder);
        termios.setDeviceOverride(ptyModem.ptySlaveName());
        portPrimary().InitCommCtrl(&termios, 0, 1, nullptr);
        portPrimary().RegisterForDmpData(&forwarder, false);
        portPrimary().OverrideDmpSettings();
        ASSERT_TRUE(portPrimary().GetCommPortOpen()) << termios.lastError();
    }
    void TearDown() override {
        portPrimary().DeRegisterForAll(&forwarder);
        portPrimary().InitCommCtrl(&fake, 0, 1, nullptr);
        BenchEngineTest::TearDown();
    }
    // Bytes cross the kernel: a time-out is due only once the line has been still for a while.
    int runPty() {
        int timeouts = 0;
        uint64_t moved = 0;
        QElapsedTimer still, guard;
        still.start();
        guard.start();
        auto running = [&] { return engine.protocol.requestInFlight() || engine.protocol.resetInProgress(); };
        while (running() && guard.elapsed() < 15000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            const uint64_t now = ptyModem.bytesIn + ptyModem.bytesOut;
            if (now != moved || ptyModem.pendingReplies() > 0) {
                moved = now;
                still.restart();
            } else if (host.timerRunning && still.elapsed() > 400) {
                ++timeouts;
                engine.onTimeout();
                still.restart();
            }
        }
        return timeouts;
    }

    platform::TermiosSerialPort termios;
    SimModem ptyModem;
};

TEST_F(BenchPtyTest, TestModeAReadingAndTheEndOverAPseudoTerminal) {
    engine.load();
    engine.activate();
    engine.updateParms(true);
    EXPECT_EQ(runPty(), 0);
    auto* group = ptyModem.group<TestModeCommands>();
    EXPECT_TRUE(group->testMode);
    EXPECT_EQ(group->pairs, (std::vector<std::string>{"019:000", "031:000"}));
    EXPECT_FALSE(group->testSynth.empty());

    engine.sendTxOn();
    EXPECT_EQ(runPty(), 0);
    EXPECT_TRUE(group->keyed);
    engine.diagToggle = true;
    engine.onPoll();
    EXPECT_EQ(runPty(), 0);
    EXPECT_EQ(host.level, "5.0 W");

    engine.sendStationReset();
    EXPECT_EQ(runPty(), 0);
    EXPECT_EQ(ptyModem.resets, 1);
    EXPECT_TRUE(host.closed);
    EXPECT_EQ(boxTexts(), "");
}

}  // namespace tgx::test
