// A window that works in test mode whose modem restarts and then answers nothing: the window reads
// the modem first, the read fails in one box, and neither the polls that follow nor the read's window
// handing the front back as it closes ask it again, each in a box of its own; only the person asks it
// again (a key, or bringing the window forward). End to end through the termios layer, on a
// pseudo-terminal with the simulated modem.
#include <QMdiArea>
#include <QMdiSubWindow>

#include "benchtest/prodtest_lostline_fixture.h"
#include "windowclock.h"

namespace tgx::test {

namespace {

constexpr char kNotRespondingText[] = "Unit not responding with Version!|";

}  // namespace

// How the person asks again: true, a key (F5); false, bringing the window forward.
class SilentModemTest : public ProdTestLostLineTest, public testing::WithParamInterface<bool> {};

TEST_P(SilentModemTest, ThePollAsksAFailedReadOnceInOneBox) {
    formProdTest* prod = openProductionTest();
    ASSERT_TRUE(prod) << boxTexts();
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
    ASSERT_EQ(form, prod);
    const TimerTicks own([form](const QObject* t) { return t->parent() == form; });
    ASSERT_TRUE(runEventsUntil([&] { return own.count() >= 10; }, kEndToEndLimitMs));
    EXPECT_EQ(modem->commands.size(), asked) << "the failed read asked again, or a modem not read polled: "
                                             << testing::PrintToString(modem->commands);
    EXPECT_EQ(boxTexts(), kNotRespondingText);

    // The person asks: the read goes again, and the modem, answering now, is read.
    modem->fault = SimModem::Fault::None;
    boxes.clear();
    if (GetParam()) {
        prod->Form_KeyDown(kKeyF5, 0);
    } else {
        QMdiSubWindow* sub = main->mdiArea()->activeSubWindow();
        main->mdiArea()->setActiveSubWindow(nullptr);
        main->mdiArea()->setActiveSubWindow(sub);
    }
    ASSERT_TRUE(
        runEventsUntil([&] { return testMode().testMode && quiet(prod->engine.protocol); }, kEndToEndLimitMs))
        << boxTexts() << testing::PrintToString(modem->commands);
    EXPECT_LT(heardAt("DEV02NOVPARD"), modem->commands.size()) << "the modem was read";
    EXPECT_EQ(boxTexts(), "");
}

INSTANTIATE_TEST_SUITE_P(PersonAsks, SilentModemTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& p) {
                             return p.param ? "ByKey" : "BroughtForward";
                         });

}  // namespace tgx::test
