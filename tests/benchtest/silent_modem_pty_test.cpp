// A window that works in test mode whose modem restarts and then answers nothing: the window reads
// the modem first, the read fails in one box, and neither the polls that follow nor the read's window
// handing the front back as it closes ask it again, each in a box of its own; only the person asks it
// again (a key, or bringing the window forward). End to end through the termios layer, on a
// pseudo-terminal with the simulated modem.
#include "benchtest/prodtest_lostline_fixture.h"

namespace tgx::test {

// How the person asks again: true, a key (F5); false, bringing the window forward.
class SilentModemTest : public ProdTestLostLineTest, public testing::WithParamInterface<bool> {};

TEST_P(SilentModemTest, ThePollAsksAFailedReadOnceInOneBox) {
    formProdTest* prod = openProductionTest();
    ASSERT_TRUE(prod) << boxTexts();
    ASSERT_NO_FATAL_FAILURE(silentRestartIsToldOnce(prod));

    // The person asks: the read goes again, and the modem, answering now, is read.
    if (GetParam())
        prod->Form_KeyDown(kKeyF5, 0);
    else
        bringForwardAgain();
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
