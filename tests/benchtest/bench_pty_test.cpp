// The bench engine's main road through the termios layer, on a real pseudo-terminal pair with the
// simulated modem on its master side: test mode, a keyed power reading, and the station reset.
#include "benchengine_fixture.h"
#include "ptylink.h"
#include "transfer/pty_transfer_fixture.h"

namespace tgx::test {

class BenchPtyTest : public OnAPseudoTerminal<BenchEngineTest> {
  protected:
    void prepareModem() override { ptyModem.prefer("testmode"); }
    int runPty() {
        return ptyModem.run(
            [this] { return engine.protocol.requestInFlight() || engine.protocol.resetInProgress(); },
            [this] { return host.timerRunning; }, [this] { engine.onTimeout(); });
    }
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
