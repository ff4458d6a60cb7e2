// The calibration windows through the main window against the simulated modem: however the power
// table window closes while keyed, the transmitter is turned off on the way out; the temperature
// window's Cancel is its own, which asks before points taken are lost.
#include <QMdiSubWindow>

#include "core/modes.h"
#include "simmodem/testmode.h"
#include "transfer/query_fixture.h"
#include "tuning/formprogpwr.h"
#include "tuning/formtempcomp.h"

namespace tgx::test {

class CalibrationWindowTest : public QueryTest {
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
    template <typename Entry>
    auto* form(WindowId id) {
        auto* entry = static_cast<Entry*>(tool(id));
        return entry ? entry->window() : nullptr;
    }
    TestModeCommands& testMode() { return *modem.group<TestModeCommands>(); }
};

class PowerWindowTest : public CalibrationWindowTest {
  protected:
    formProgPwr* window() { return form<ProgPwrWindow>(WindowId::formProgPwr); }
};

TEST_F(PowerWindowTest, ClosingWhileKeyedTurnsTheTransmitterOff) {
    struct Case {
        const char* name;
        std::function<void()> close;
    } cases[] = {
        {"Cancel", [&] { window()->buttonCancel->click(); }},
        {"close box", [&] { window()->parentWidget()->close(); }},
        // As the production window does before it opens the window afresh.
        {"unloaded by another window", [&] { tool(WindowId::formProgPwr)->unload(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(ShowAfresh(*main, WindowId::formProgPwr, CalibrationOptions(0, 0)));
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

TEST_F(CalibrationWindowTest, TempCompCancelWithPointsTakenAsksFirst) {
    ASSERT_TRUE(main->showOrFocus(WindowId::formTempComp, WindowOptions{}));
    formTempComp* w = form<TempCompWindow>(WindowId::formTempComp);
    ASSERT_TRUE(w && w->loaded());
    settle();  // the modem's parameters are read first
    boxes.clear();
    w->buttonSkip->click();
    boxes.queueAnswer(MsgResult::No);
    w->buttonCancel->click();
    EXPECT_EQ(boxTexts(), std::string(kCancelTempCompQuestion) + "|");
    EXPECT_TRUE(w->loaded());
    boxes.queueAnswer(MsgResult::Yes);
    w->buttonCancel->click();
    settle();
    EXPECT_FALSE(tool(WindowId::formTempComp)->loaded());
}

}  // namespace tgx::test
