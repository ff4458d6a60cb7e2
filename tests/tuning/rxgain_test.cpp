// The receive-gain adjust on the simulated modem: the gain moved until the peak is on goal, then
// saved into every channel and programmed; three clamps end the run without saving.
#include "calibration_fixture.h"

namespace tgx::test {

// Drives RxGainLogic by hand against a fake window. SetUp routes the modem's messages to the logic
// and opens it on a record with gain 100 in every channel and a goal of 2.0 V. A test then presses
// OK, polls at a chosen peak voltage, and checks the gain, the boxes and what the host was asked
// to program. The parameter globals outlive a test, so TearDown resets them.
class RxGainTest : public SimModemTest {
  protected:
    void SetUp() override {
        SimModemTest::SetUp();
        forwarder.to = [this](const DmpMessage& m) { logic.onMessage(m); };
        testParms = TransceiverParms{};
        testParms.rxGainVpp = 2.0f;
        currentParms = SimModem::DefaultRecord();
        for (auto& ch : currentParms.RadioInfo.channels) ch.rxGainAdjust = 100;
        logic.load();
        logic.activate();
        logic.updateParms(true);
        runLogic();
    }
    void TearDown() override {
        testParms = TransceiverParms{};
        currentParms = RadioParms{};
        SimModemTest::TearDown();
    }
    void runLogic() {
        run([this] { return logic.protocol.requestInFlight(); }, [this] { return host.timerRunning; },
            [this] { logic.onTimeout(); });
    }
    // Four polls make one full set of readings, after which the logic judges the peak; each is
    // answered before the next goes out.
    void poll(float volts, int times = 4) {
        testMode().peakVolts = volts;
        for (int i = 0; i < times; ++i) {
            logic.onPoll();
            runLogic();
        }
    }

    FakeRxGainHost host;
    RxGainLogic logic{host, portPrimary()};
};

TEST_F(RxGainTest, GainMovesToTheGoalAndIsSavedIntoEveryChannel) {
    ASSERT_FALSE(modem.commands.empty());
    EXPECT_EQ(commandWords().front(), "TJDECK00SET 00:");
    EXPECT_EQ(logic.gainAdj, 100);
    poll(1.0f);  // before OK: shown, not collected
    EXPECT_FLOAT_EQ(host.peak, 1.0f);
    logic.buttonOk();
    EXPECT_FALSE(host.fieldsEnabled);
    poll(1.5f);
    EXPECT_EQ(logic.gainAdj, 132);               // 64 x 0.5 up
    EXPECT_EQ(logic.tuneRecord().GainAdj, 132);  // sent with the retune
    EXPECT_EQ(commandWords().back(), "TJDECK00SET 01:");
    // Queued ahead because the question comes up inside the poll that completes the set.
    boxes.queueAnswer(MsgResult::Ok);
    poll(2.0f);
    EXPECT_EQ(boxTexts(), std::string(kSaveRxGainQuestion) + "|");
    ASSERT_EQ(host.programs, 1);
    for (const auto& ch : host.programmed.RadioInfo.channels) EXPECT_EQ(ch.rxGainAdjust, 132);
    EXPECT_TRUE(host.closed);
}

TEST_F(RxGainTest, CancelAtTheQuestionSavesNothing) {
    logic.buttonOk();
    boxes.queueAnswer(MsgResult::Cancel);
    poll(2.0f);
    EXPECT_EQ(host.programs, 0);
    EXPECT_TRUE(host.closed);
}

TEST_F(RxGainTest, ThirdClampEndsTheRunWithoutSaving) {
    // At 0.5 V the step would be 64 x 1.5 = 96, so 250 would become 346 and is held at 255.
    logic.gainAdj = 250;
    logic.buttonOk();
    poll(0.5f);
    EXPECT_EQ(logic.gainAdj, 255);
    poll(0.5f);
    EXPECT_FALSE(host.closed);
    poll(0.5f);
    EXPECT_EQ(boxTexts(), std::string(kNoRxGainSolutionText) + "|");
    EXPECT_EQ(host.programs, 0);
    EXPECT_TRUE(host.closed);
}

}  // namespace tgx::test
