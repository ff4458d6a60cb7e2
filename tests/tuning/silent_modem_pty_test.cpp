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
#include "tuning/formprogpwr.h"
#include "tuning/formprogrssi.h"
#include "tuning/formrxgain.h"
#include "tuning/formtempcomp.h"
#include "tuning/formtune.h"
#include "tuning/tune_lostline_fixture.h"

namespace tgx::test {

namespace {

template <typename Entry>
TestModeProtocol* ProtocolOf(ToolWindow* tool) {
    auto* entry = static_cast<Entry*>(tool);
    return entry && entry->window() ? &entry->window()->logic.protocol : nullptr;
}

struct Calibration {
    const char* name;
    WindowId id;
    TestModeProtocol* (*protocol)(ToolWindow*);
};
inline void PrintTo(const Calibration& c, std::ostream* os) {
    *os << c.name;
}

const Calibration kCalibrations[] = {
    {"Power", WindowId::formProgPwr, &ProtocolOf<ProgPwrWindow>},
    {"Rssi", WindowId::formProgRssi, &ProtocolOf<ProgRssiWindow>},
    {"RxGain", WindowId::formRxGain, &ProtocolOf<RxGainWindow>},
    {"TempComp", WindowId::formTempComp, &ProtocolOf<TempCompWindow>},
};

}  // namespace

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
                                   public testing::WithParamInterface<Calibration> {
  protected:
    void SetUp() override {
        TestModeLostLineTest::SetUp();
        engineeringFlag = true;
    }
};

TEST_P(CalibrationSilentModemTest, ThePollAsksAFailedReadOnceInOneBox) {
    const Calibration& c = GetParam();
    testMode().testMode = true;  // as the production window left it
    ASSERT_TRUE(main->showOrFocus(c.id, WindowOptions{}));
    TestModeProtocol* protocol = c.protocol(tool(c.id));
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

INSTANTIATE_TEST_SUITE_P(, CalibrationSilentModemTest, testing::ValuesIn(kCalibrations),
                         [](const testing::TestParamInfo<Calibration>& p) { return p.param.name; });

}  // namespace tgx::test
