// The tuning run whose modem restarts and then answers nothing: the run reads the modem on the line
// before it goes on, the read fails in one box, and neither the polls that follow nor the read's
// window handing the front back as it closes ask it again, each in a box of its own; the person
// bringing the window forward asks again, and the modem, answering by then, is read and the run goes
// on. End to end through the termios layer, on a pseudo-terminal with the simulated modem.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include "core/modes.h"
#include "editors/formdacvals.h"
#include "testmode/lostline_fixture.h"
#include "tuning/calibration_windows.h"
#include "tuning/formtune.h"
#include "tuning/tune_lostline_fixture.h"

namespace tgx::test {

// How the person asks again: true, OK; false, bringing the window forward.
class TuneSilentModemTest : public TuneLostLineTest, public testing::WithParamInterface<bool> {};

TEST_P(TuneSilentModemTest, ThePollAsksAFailedReadOnceInOneBox) {
    ASSERT_NO_FATAL_FAILURE(tuneToTheFirstKeyedStep());
    formTune* w = tune;
    const TuneStep keyedStep = w->logic.tuneStep;
    ASSERT_NO_FATAL_FAILURE(silentRestartIsToldOnce(w));

    // The person asks (OK at the step's hook-up, where the restart took the run back to, or bringing
    // the window forward): the read goes again, and the modem, answering now, is read and entered in
    // test mode again; OK keys the step again.
    if (GetParam())
        w->buttonOk->click();
    else
        bringForwardAgain();
    ASSERT_TRUE(runEventsUntil(
        [&] { return testMode().testMode && testMode().keyed == GetParam() && idle(); }, kEndToEndLimitMs))
        << boxTexts() << testing::PrintToString(modem->commands);
    EXPECT_LT(heardAt("DEV02NOVPARD"), heardAt("ONTP")) << testing::PrintToString(modem->commands);
    EXPECT_EQ(w->logic.tuneStep, GetParam() ? keyedStep : static_cast<TuneStep>(StepNumber(keyedStep) - 1));
    EXPECT_EQ(boxTexts(), "");
}

INSTANTIATE_TEST_SUITE_P(PersonAsks, TuneSilentModemTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) {
                             return p.param ? "ByOk" : "BroughtForward";
                         });

}  // namespace tgx::test

namespace tgx::test {

class CalibrationSilentModemTest : public TestModeLostLineTest,
                                   public testing::WithParamInterface<CalibrationWindow> {
  protected:
    void SetUp() override {
        TestModeLostLineTest::SetUp();
        engineeringFlag = true;
    }
};

TEST_P(CalibrationSilentModemTest, ThePollAsksAFailedReadOnceInOneBox) {
    const CalibrationWindow& c = GetParam();
    testMode().testMode = true;  // as the production window left it
    ASSERT_TRUE(main->showOrFocus(c.id, WindowOptions{}));
    TestModeProtocol* protocol = c.view(tool(c.id)).protocol;
    ASSERT_TRUE(protocol);
    auto idle = [&] { return protocol->idle() && modem->pendingReplies() == 0; };
    ASSERT_TRUE(runEventsUntil([&] { return !testMode().testHeader.empty() && idle(); }, kEndToEndLimitMs))
        << boxTexts();

    ASSERT_NO_FATAL_FAILURE(silentRestartIsToldOnce());

    // The person brings the window forward: the modem, answering now, is read and entered in test
    // mode again.
    bringForwardAgain();
    ASSERT_TRUE(runEventsUntil(
        [&] { return testMode().testMode && heardAt("ONTP") < modem->commands.size() && idle(); },
        kEndToEndLimitMs))
        << boxTexts() << testing::PrintToString(modem->commands);
    EXPECT_LT(heardAt("DEV02NOVPARD"), heardAt("ONTP")) << testing::PrintToString(modem->commands);
    EXPECT_EQ(boxTexts(), "");
}

INSTANTIATE_TEST_SUITE_P(, CalibrationSilentModemTest, testing::ValuesIn(kCalibrationWindows),
                         [](const testing::TestParamInfo<CalibrationWindow>& p) { return p.param.name; });

}  // namespace tgx::test
