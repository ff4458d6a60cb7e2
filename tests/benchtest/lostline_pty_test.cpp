// The bench windows when the modem's line goes away and comes back with a modem that restarted: the
// port says so once; an array test run ends with the window ready to start again, and the
// engineering test enters test mode again before it keys. End to end through the termios layer: the
// program's main window on COM1, which the settings file maps to a link to a pseudo-terminal with
// the simulated modem on its master side.
#include <QPushButton>
#include <algorithm>

#include "benchtest/benchadjust.h"
#include "benchtest/formengtest.h"
#include "benchtest/formtstarray.h"
#include "controls/numfield/spinval.h"
#include "core/modes.h"
#include "ptylink.h"
#include "shell/shell_fixture.h"
#include "simmodem/testmode.h"
#include "transfer/transfer_fixture.h"

namespace tgx::test {

class BenchLostLineTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (!plugIn()) GTEST_SKIP() << "no pseudo-terminal available";
        writeFile(ini(), "[Serial Devices]\r\nCOM1=" + modem.link() + "\r\n");
        start("", [this](PortControls& c, const std::string& settingsFile) {
            c.commPrimary = std::make_unique<platform::TermiosSerialPort>(settingsFile);
            serialPrimary = nullptr;
        });
        main->show();
        portPrimary().ForceCommPortOpen(8, 9600, 8, 1, "n");  // as the program does at start-up
    }
    void TearDown() override {
        main.reset();
        ReleaseCommPorts();
        engineeringFlag = false;
        workingParms = currentParms = RadioParms{};
        ShellTest::TearDown();
    }
    // A new modem, just powered up, on a new terminal behind the link.
    bool plugIn() {
        return modem.plugIn([](SimModem& m) {
            m.loadRecord(ModemRecord());
            m.prefer("testmode");
        });
    }
    // The cable is pulled: the port says so once.
    void pullOut() {
        boxes.clear();
        modem.pullOut();
        ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, 5000));
        EXPECT_EQ(boxTexts().rfind("Lost Com Port 1\r\n", 0), 0u) << boxTexts();
    }
    // The modem is back and the port has its line again.
    void plugInAgain() {
        ASSERT_TRUE(plugIn());
        ASSERT_TRUE(runEventsUntil([&] { return portPrimary().GetCommPortOpen(); }, 5000))
            << "the line is back";
        boxes.clear();
    }
    std::string boxTexts() const { return BoxTexts(boxes); }
    TestModeCommands& testMode() { return *modem->group<TestModeCommands>(); }

    PluggableModem modem{dir.path("modem")};
};

TEST_F(BenchLostLineTest, AnArrayRunEndsWithItsLineAndStartRunsAgainOnceTheModemIsBack) {
    main->RunCommand("menuUtilsArrayTest");
    auto* entry = dynamic_cast<TstArrayWindow*>(main->windows().get(WindowId::formTstArray));
    ASSERT_TRUE(entry && entry->window());
    formTstArray* w = entry->window();
    w->textNbrOfPackets->setNumVal(0);  // no limit
    w->buttonStart->click();
    ASSERT_TRUE(runEventsUntil([&] { return w->logic.packetsSent >= 3; }, kEndToEndLimitMs)) << boxTexts();

    ASSERT_NO_FATAL_FAILURE(pullOut());
    EXPECT_TRUE(runEventsUntil([&] { return !w->logic.running(); }, 5000)) << "the run ends with its line";
    EXPECT_TRUE(w->buttonStart->isEnabled());
    EXPECT_FALSE(w->buttonStop->isEnabled());

    ASSERT_NO_FATAL_FAILURE(plugInAgain());
    w->buttonStart->click();
    ASSERT_TRUE(w->logic.running());
    ASSERT_LT(w->logic.packetsSent, 3) << "a new run, counted from 0";
    EXPECT_TRUE(runEventsUntil([&] { return w->logic.packetsSent >= 3; }, kEndToEndLimitMs)) << boxTexts();
    EXPECT_EQ(boxTexts(), "");
}

// The modem that comes back after a lost line has restarted, out of test mode and unkeyed. The
// engineering test enters test mode again (the pairs, "ONTP" and the deck) before it polls or keys
// on: keyed when the line went, it keys the modem again once in test mode, as after the modem's own
// restart message; F5 pressed while the line is away keys it once test mode is entered again.
TEST_F(BenchLostLineTest, TheEngineeringTestEntersTestModeAgainBeforeItKeys) {
    engineeringFlag = true;
    main->ApplyMenuGating();
    main->RunCommand("menuEngTest");
    auto* entry = dynamic_cast<EngTestWindow*>(main->windows().get(WindowId::formEngTest));
    ASSERT_TRUE(entry && entry->window());
    formEngTest* w = entry->window();
    auto idle = [&] { return w->engine.protocol.idle() && modem->pendingReplies() == 0; };
    ASSERT_TRUE(runEventsUntil([&] { return testMode().testMode && idle(); }, kEndToEndLimitMs))
        << boxTexts();
    struct Case {
        const char* name;
        bool keyedWhenLost;  // else F5 is pressed while the line is away
    } cases[] = {{"keyed when the line went", true}, {"F5 while the line is away", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(w->Form_KeyDown(c.keyedWhenLost ? kKeyF5 : kKeyF6, 0));
        ASSERT_TRUE(runEventsUntil([&] { return testMode().keyed == c.keyedWhenLost && idle(); }, 20000));
        ASSERT_NO_FATAL_FAILURE(pullOut());
        if (!c.keyedWhenLost) {
            ASSERT_TRUE(w->Form_KeyDown(kKeyF5, 0));
        }
        ASSERT_NO_FATAL_FAILURE(plugInAgain());
        ASSERT_FALSE(testMode().testMode);
        EXPECT_TRUE(runEventsUntil([&] { return testMode().testMode && testMode().keyed && idle(); }, 20000))
            << testing::PrintToString(modem->commands);
        const auto& heard = modem->commands;
        const auto ontp = std::find(heard.begin(), heard.end(), "ONTP");
        const auto txon = std::find_if(heard.begin(), heard.end(),
                                       [](const std::string& s) { return s.rfind("TXON", 0) == 0; });
        EXPECT_LT(ontp - heard.begin(), txon - heard.begin()) << "keyed only in test mode";
        EXPECT_EQ(boxTexts(), "");
    }
}

}  // namespace tgx::test
