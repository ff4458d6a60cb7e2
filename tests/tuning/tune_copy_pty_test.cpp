// The tuning window's programming runs, each opened right after a question that is a real box
// answered as a person answers it: the defaults over-written at Start and the results saved at
// "Tuning Complete!" are programmed by the Parms Read/Write window without anyone clicking it, and
// at the run's end the packet test comes up in front. End to end through the termios layer, on a
// real pseudo-terminal pair with the simulated modem on its master side.
#include <QCheckBox>
#include <QPushButton>

#include "core/modes.h"
#include "editors/formdacvals.h"
#include "shell/shell_pty_fixture.h"
#include "simmodem/testmode.h"
#include "tuning/formtune.h"
#include "tuning/tunefinish.h"
#include "windowclock.h"

namespace tgx::test {

class TuneCopyPtyTest : public ShellPtyTest {
  public:
    void SetUp() override {
        ShellPtyTest::SetUp();
        if (IsSkipped()) return;
        modem.prefer("testmode");
        workingParms = ModemRecord();
        productionFlag = true;
        main->ApplyMenuGating();
    }
    // The run is waiting for the operator's OK.
    bool readyForOk(formTune* w) {
        return w->buttonOk->isEnabled() && w->logic.protocol.idle() && modem.pendingReplies() == 0;
    }
};

TEST_F(TuneCopyPtyTest, TheDefaultsAndTheResultsAreProgrammedWithoutAClick) {
    main->RunCommand("menuTestTune");
    formTune* w = form<TuneWindow>(WindowId::formTune);
    ASSERT_TRUE(w && w->loaded());
    // The receive gain, then the RSSI verification on the programmed modem.
    for (size_t i = 0; i < w->checkTests.size(); ++i) w->checkTests[i]->setChecked(i == 12 || i == 14);
    ToolWindow* copy = tool(WindowId::formParmsRdWr);
    ASSERT_TRUE(programActive());
    ClickedBoxes boxes;
    // Each run resets the modem once, and the count says so exactly: the time-outs of the copy and
    // of the tuning window are held, so that a starved process resends no reset the modem would
    // hear twice.
    const HeldTimers heldTimeOuts{[](const QObject* timer) {
        return ResponseTimerOf<formParmsRdWr>(timer) || ResponseTimerOf<formTune>(timer);
    }};

    w->buttonStart->click();  // over-write with the defaults: Yes
    ASSERT_TRUE(waitFor([&] { return copy->loaded(); })) << boxes.texts() << seen();
    ASSERT_EQ(modem.resets, 0);
    ASSERT_TRUE(waitFor([&] { return modem.resets > 0 && !copy->loaded(); }))
        << boxes.texts() << " in front: " << front() << seen();
    EXPECT_EQ(modem.resets, 1) << seen();
    EXPECT_EQ(boxes.texts(), std::string(kOverwriteWithDefaultsQuestion) + "|");

    // Read back; the DAC values window comes up on the run's first hook-up screen.
    ToolWindow* dac = tool(WindowId::formDacVals);
    ASSERT_TRUE(waitFor([&] { return dac->loaded(); }))
        << boxes.texts() << " in front: " << front() << seen();
    dynamic_cast<formDacVals*>(dac)->buttonOkClick();
    ASSERT_TRUE(waitFor([&] { return readyForOk(w) && modem.group<TestModeCommands>()->testMode; }))
        << seen();
    w->buttonOk->click();  // the receiver hook-up
    ASSERT_TRUE(waitFor([&] { return readyForOk(w); })) << seen();
    w->buttonOk->click();  // the gain set: "Tuning Complete!", Yes
    ASSERT_TRUE(waitFor([&] { return copy->loaded(); })) << boxes.texts() << seen();
    ASSERT_TRUE(waitFor([&] { return modem.resets > 1 && !copy->loaded(); }))
        << boxes.texts() << " in front: " << front() << seen();
    EXPECT_EQ(modem.resets, 2) << seen();
    EXPECT_EQ(boxes.texts(),
              std::string(kOverwriteWithDefaultsQuestion) + "|" + kTuningCompleteQuestion + "|");

    // The verification on the programmed modem, in test mode again; its end resets the modem, and
    // the packet test comes up in front.
    ASSERT_TRUE(waitFor([&] { return readyForOk(w) && modem.group<TestModeCommands>()->testMode; }))
        << " in front: " << front() << seen();
    EXPECT_EQ(modem.resets, 2) << seen();
    w->buttonOk->click();  // the verification hook-up
    for (int level = 0; level < 3; ++level) {
        ASSERT_TRUE(waitFor([&] { return readyForOk(w); })) << level << seen();
        w->buttonOk->click();
    }
    ToolWindow* packet = tool(WindowId::formPacketTst);
    ASSERT_TRUE(waitFor([&] { return modem.resets > 2 && packet->loaded(); }))
        << " in front: " << front() << seen();
    // The run at rest, with all the modem sent after its reset taken: nothing is left that could
    // take the front back.
    ASSERT_TRUE(waitFor([&] { return w->logic.protocol.idle() && modem.pendingReplies() == 0; })) << seen();
    ASSERT_TRUE(settle(modem));
    EXPECT_EQ(front(), packet->caption());
    EXPECT_EQ(modem.resets, 3) << seen();
    EXPECT_EQ(boxes.texts(),
              std::string(kOverwriteWithDefaultsQuestion) + "|" + kTuningCompleteQuestion + "|");
}

}  // namespace tgx::test
