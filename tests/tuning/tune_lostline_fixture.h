// Tune Radio on a pseudo-terminal with the simulated modem, for the tests of a modem that leaves the
// line or restarts under a tuning run.
#pragma once

#include <QPushButton>

#include "editors/formdacvals.h"
#include "testmode/lostline_fixture.h"
#include "tuning/formtune.h"

namespace tgx::test {

class TuneLostLineTest : public TestModeLostLineTest {
  protected:
    // Tune Radio opened by its menu, its run begun on the modem's own parameters (the DAC values
    // window confirmed, test mode on) and taken on to its first step that keys the modem.
    void tuneToTheFirstKeyedStep() {
        productionFlag = true;
        tune = openByMenu<TuneWindow>("menuTestTune", WindowId::formTune);
        ASSERT_TRUE(tune);
        boxes.queueAnswer(MsgResult::No);
        tune->buttonStart->click();
        ASSERT_TRUE(runEventsUntil(
            [&] { return tool(WindowId::formDacVals) && tool(WindowId::formDacVals)->loaded(); },
            kEndToEndLimitMs))
            << boxTexts();
        dynamic_cast<formDacVals*>(tool(WindowId::formDacVals))->buttonOkClick();
        ASSERT_TRUE(runEventsUntil(
            [&] { return testMode().testMode && tune->buttonOk->isEnabled() && idle(); }, kEndToEndLimitMs))
            << boxTexts();
        for (int i = 0; i < 4 && !testMode().keyed; ++i) {
            tune->buttonOk->click();
            ASSERT_TRUE(runEventsUntil([&] { return idle(); }, 20000));
        }
        ASSERT_TRUE(testMode().keyed) << "step " << StepNumber(tune->logic.tuneStep);
    }
    // Nothing in flight: the run's protocol idle and the modem owing no reply.
    bool idle() { return tune->logic.protocol.idle() && modem->pendingReplies() == 0; }

    formTune* tune = nullptr;
};

}  // namespace tgx::test
