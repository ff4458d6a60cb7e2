// A modem on a slow line: its longer replies take several seconds to cross at 1200 baud, far more
// than one reply time-out, and the time-outs here run on the clock, as the window's timer does.
#include <QElapsedTimer>

#include "transfer_fixture.h"

namespace tgx::test {

class SlowLineTest : public TransferTest {
  protected:
    void SetUp() override {
        TransferTest::SetUp();
        modem.paceBaud = modem.baud = 1200;
        portPrimary().dmpBaudRate = 1200;
        portPrimary().OverrideDmpSettings();
    }
    // The response timer fires once its interval has passed since it was last started, whatever is
    // still on its way. The number of time-outs.
    int runOnTheClock(int limitMs) {
        int timeouts = 0;
        int starts = -1;
        QElapsedTimer sinceStart, guard;
        guard.start();
        while (rdwr.running() && guard.elapsed() < limitMs) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (host.timerStarts != starts) {
                starts = host.timerStarts;
                sinceStart.start();
            }
            if (host.timerRunning && sinceStart.elapsed() >= host.intervalMs) {
                ++timeouts;
                rdwr.onResponseTimeout();
                sinceStart.start();
            }
        }
        return timeouts;
    }
};

TEST_F(SlowLineTest, AReplyStillArrivingIsWaitedForNotSentAgain) {
    startRdWr(ParmsRdWrMode::Read);
    runOnTheClock(120000);
    EXPECT_FALSE(rdwr.running());
    EXPECT_TRUE(rdwr.readSucceeded) << boxTexts();
    EXPECT_EQ(boxTexts(), "");
    // Every request went out once: no resend crossed a reply on its way.
    std::vector<std::string> sorted = modem.commands;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end()) << ::testing::PrintToString(modem.commands);
    EXPECT_EQ(workingParms.CwidInfo, ModemRecord().CwidInfo);
    EXPECT_EQ(workingParms.Device1Parms, ModemRecord().Device1Parms);
}

}  // namespace tgx::test
