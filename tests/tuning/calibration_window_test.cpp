// The power table window through the main window against the simulated modem: however it closes
// while keyed, the transmitter is turned off on the way out.
#include <QMdiSubWindow>

#include "core/modes.h"
#include "simmodem/testmode.h"
#include "transfer/query_fixture.h"
#include "tuning/formprogpwr.h"

namespace tgx::test {

class PowerWindowTest : public QueryTest {
  protected:
    void SetUp() override {
        QueryTest::SetUp();
        productionFlag = true;
        modem.prefer("testmode");
    }
    void TearDown() override {
        productionFlag = false;
        testParms = TransceiverParms{};
        QueryTest::TearDown();
    }
    formProgPwr* window() {
        auto* entry = static_cast<ProgPwrWindow*>(tool(WindowId::formProgPwr));
        return entry ? entry->window() : nullptr;
    }
    TestModeCommands& testMode() { return *modem.group<TestModeCommands>(); }
};

TEST_F(PowerWindowTest, ClosingWhileKeyedTurnsTheTransmitterOff) {
    struct Case {
        const char* name;
        std::function<void()> close;
    } cases[] = {
        {"close box", [&] { window()->parentWidget()->close(); }},
        // As the production window does before it opens the window afresh.
        {"unloaded by another window", [&] { tool(WindowId::formProgPwr)->unload(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(OpenProgPwr(*main, 0, 0));
        formProgPwr* w = window();
        ASSERT_TRUE(w && w->loaded());
        ASSERT_TRUE(runEventsUntil(
            [&] {
                return !modem.commands.empty() && modem.commands.back().rfind("TJDECK00SET 01:", 0) == 0 &&
                       w->logic.protocol.idle();
            },
            8000))
            << boxTexts();
        settle();
        w->logic.buttonOk();  // keys the transmitter for the first point
        ASSERT_TRUE(runEventsUntil([&] { return testMode().keyed && w->logic.protocol.idle(); }, 5000));
        settle();
        modem.commands.clear();
        c.close();
        settle();
        EXPECT_FALSE(window() && window()->loaded());
        EXPECT_EQ(modem.commands, std::vector<std::string>{"TXOFF"});
        EXPECT_FALSE(testMode().keyed);
        EXPECT_EQ(modem.resets, 0) << "the production run it works in goes on";
    }
    EXPECT_EQ(boxTexts(), "");
}

}  // namespace tgx::test
