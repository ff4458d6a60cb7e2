// A modem on a slow line: its longer replies take several seconds to cross at 1200 baud, far more
// than one reply time-out. The line and the response timer run on the test's clock: it moves on
// only once nothing more can happen at the present moment, to whichever comes first of the next
// bytes crossing the line and the time-out, so the run costs no waiting and no turn of a busy
// machine comes between a byte and the time-out it should have held up.
#include <cmath>
#include <limits>

#include "platform/clock.h"
#include "transfer_fixture.h"

namespace tgx::test {

// The modem's replies whole in one frame each, or cut into frames of 16 characters.
class SlowLineTest : public TransferTest, public ::testing::WithParamInterface<size_t> {
  protected:
    void SetUp() override {
        TransferTest::SetUp();
        platform::SetMonotonicSource([this] { return now; });
        modem.paceBaud = modem.baud = 1200;
        modem.maxFrameData = GetParam();
        portPrimary().dmpBaudRate = 1200;
        portPrimary().OverrideDmpSettings();
    }
    void TearDown() override {
        TransferTest::TearDown();
        platform::SetMonotonicSource({});
    }
    // The response timer fires once its interval has passed since it was last started, whatever is
    // still on its way. The number of time-outs.
    int runOnTheClock(double limitSeconds) {
        int timeouts = 0;
        int starts = -1;
        double startedAt = now;
        const double end = now + limitSeconds;
        while (rdwr.running() && now < end) {
            // Everything due at this moment: the bytes that have crossed, and what they start.
            const int delivered = modem.deliverDue();
            QCoreApplication::processEvents();
            if (host.timerStarts != starts) {
                starts = host.timerStarts;
                startedAt = now;
            }
            if (delivered > 0 || modem.nextArrival() <= now) continue;
            const double due = host.timerRunning ? startedAt + host.intervalMs / 1000.0
                                                 : std::numeric_limits<double>::infinity();
            const double next = std::min(modem.nextArrival(), due);
            if (std::isinf(next)) break;  // nothing on its way, no time-out: the run is stuck
            now = std::max(now, next);
            if (host.timerRunning && now >= due) {
                ++timeouts;
                rdwr.onResponseTimeout();
                startedAt = now;
            }
        }
        return timeouts;
    }

    double now = 1000.0;  // monotonic seconds
};

TEST_P(SlowLineTest, AReplyStillArrivingIsWaitedForNotSentAgain) {
    startRdWr(ParmsRdWrMode::Read);
    runOnTheClock(120);
    EXPECT_FALSE(rdwr.running());
    EXPECT_TRUE(rdwr.readSucceeded) << boxTexts();
    EXPECT_EQ(boxTexts(), "");
    // Every request went out once: no resend crossed a reply on its way.
    std::vector<std::string> sorted = modem.commands;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(std::adjacent_find(sorted.begin(), sorted.end()), sorted.end())
        << ::testing::PrintToString(modem.commands);
    EXPECT_EQ(workingParms.CwidInfo, ModemRecord().CwidInfo);
    EXPECT_EQ(workingParms.Device1Parms, ModemRecord().Device1Parms);
}

INSTANTIATE_TEST_SUITE_P(FrameSizes, SlowLineTest, ::testing::Values(size_t{0}, size_t{16}),
                         [](const ::testing::TestParamInfo<size_t>& info) {
                             return info.param == 0 ? std::string("WholeFrames")
                                                    : "FramesOf" + std::to_string(info.param);
                         });

}  // namespace tgx::test
