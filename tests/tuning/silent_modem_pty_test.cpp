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
#include "windowclock.h"

namespace tgx::test {

namespace {

constexpr char kNotRespondingText[] = "Unit not responding with Version!|";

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
class TuneSilentModemTest : public TestModeLostLineTest, public testing::WithParamInterface<bool> {};

TEST_P(TuneSilentModemTest, ThePollAsksAFailedReadOnceInOneBox) {
    productionFlag = true;
    formTune* w = openByMenu<TuneWindow>("menuTestTune", WindowId::formTune);
    ASSERT_TRUE(w);
    auto idle = [&] { return w->logic.protocol.idle() && modem->pendingReplies() == 0; };
    boxes.queueAnswer(MsgResult::No);
    w->buttonStart->click();
    ASSERT_TRUE(
        runEventsUntil([&] { return tool(WindowId::formDacVals) && tool(WindowId::formDacVals)->loaded(); },
                       kEndToEndLimitMs))
        << boxTexts();
    dynamic_cast<formDacVals*>(tool(WindowId::formDacVals))->buttonOkClick();
    ASSERT_TRUE(runEventsUntil([&] { return testMode().testMode && w->buttonOk->isEnabled() && idle(); },
                               kEndToEndLimitMs))
        << boxTexts();
    // On to the first step that keys the modem.
    for (int i = 0; i < 4 && !testMode().keyed; ++i) {
        w->buttonOk->click();
        ASSERT_TRUE(runEventsUntil(idle, 20000));
    }
    ASSERT_TRUE(testMode().keyed) << "step " << StepNumber(w->logic.tuneStep);
    const TuneStep keyedStep = w->logic.tuneStep;

    modem->fault = SimModem::Fault::Silent;
    ASSERT_NO_FATAL_FAILURE(restartModem());
    ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, kEndToEndLimitMs))
        << "the read never ended: " << testing::PrintToString(modem->commands);
    EXPECT_EQ(boxTexts(), kNotRespondingText);
    ASSERT_TRUE(
        runEventsUntil([&] { return !tool(WindowId::formParmsGetCurrent)->loaded(); }, kEndToEndLimitMs));
    const size_t asked = modem->commands.size();

    // The window's own time runs on in front: its polls and time-outs.
    QWidget* form = main->mdiArea()->activeSubWindow()->widget();
    ASSERT_EQ(form, w);
    const TimerTicks own([form](const QObject* t) { return t->parent() == form; });
    ASSERT_TRUE(runEventsUntil([&] { return own.count() >= 10; }, kEndToEndLimitMs));
    // A read asked meanwhile is seen to its end, and its box.
    ASSERT_TRUE(
        runEventsUntil([&] { return !tool(WindowId::formParmsGetCurrent)->loaded(); }, kEndToEndLimitMs));
    EXPECT_EQ(modem->commands.size(), asked)
        << "the failed read asked again: " << testing::PrintToString(modem->commands);
    EXPECT_EQ(boxTexts(), kNotRespondingText);

    // The person asks (OK at the step's hook-up, where the restart took the run back to, or bringing
    // the window forward): the read goes again, and the modem, answering now, is read and entered in
    // test mode again; OK keys the step again.
    modem->fault = SimModem::Fault::None;
    boxes.clear();
    if (GetParam()) {
        w->buttonOk->click();
    } else {
        QMdiSubWindow* sub = main->mdiArea()->activeSubWindow();
        main->mdiArea()->setActiveSubWindow(nullptr);
        main->mdiArea()->setActiveSubWindow(sub);
    }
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

    modem->fault = SimModem::Fault::Silent;
    ASSERT_NO_FATAL_FAILURE(restartModem());
    ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, kEndToEndLimitMs))
        << "the read never ended: " << testing::PrintToString(modem->commands);
    EXPECT_EQ(boxTexts(), kNotRespondingText);
    ASSERT_TRUE(
        runEventsUntil([&] { return !tool(WindowId::formParmsGetCurrent)->loaded(); }, kEndToEndLimitMs));
    const size_t asked = modem->commands.size();

    QWidget* form = main->mdiArea()->activeSubWindow()->widget();
    const TimerTicks own([form](const QObject* t) { return t->parent() == form; });
    ASSERT_TRUE(runEventsUntil([&] { return own.count() >= 10; }, kEndToEndLimitMs));
    ASSERT_TRUE(
        runEventsUntil([&] { return !tool(WindowId::formParmsGetCurrent)->loaded(); }, kEndToEndLimitMs));
    EXPECT_EQ(modem->commands.size(), asked)
        << "the failed read asked again: " << testing::PrintToString(modem->commands);
    EXPECT_EQ(boxTexts(), kNotRespondingText);

    // The person brings the window forward: the modem, answering now, is read and entered in test
    // mode again.
    modem->fault = SimModem::Fault::None;
    boxes.clear();
    QMdiSubWindow* sub = main->mdiArea()->activeSubWindow();
    main->mdiArea()->setActiveSubWindow(nullptr);
    main->mdiArea()->setActiveSubWindow(sub);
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
