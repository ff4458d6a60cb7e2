// The offline diagnostics window through the termios layer when its serial device goes away and
// comes back: the simulated modem on a pseudo-terminal that the settings file's COM mapping reaches
// through a link. The device vanishes while the window's level reading is in flight; once it is back
// the window polls again by itself and Get Diags reads the unit.
#include <QPushButton>

#include "deck/radiotables.h"
#include "diagnostics/formoffline.h"
#include "offline_fixture.h"
#include "ptylink.h"
#include "shell/shell_fixture.h"
#include "windowclock.h"

namespace tgx::test {

namespace {

void PrepareModem(SimModem& m) {
    m.loadRecord(OfflineModemRecord());
    m.prefer("diagnostics");
    m.group<SimDiagnostics>()->on = true;
}

}  // namespace

class OfflineLostPortPtyTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        InitRadioTables();
        if (!modem.plugIn(PrepareModem)) GTEST_SKIP() << "no pseudo-terminal available";
        startOnCom1(modem.link());
        currentParms = RadioParms{};
    }
    void TearDown() override {
        main.reset();
        ReleaseCommPorts();
        modem.pullOut();
        currentParms = RadioParms{};
        ShellTest::TearDown();
    }
    formOffLine* window() {
        auto* w = dynamic_cast<OfflineWindow*>(main->windows().get(WindowId::formOffLine));
        return w && w->window() && w->window()->loaded() ? w->window() : nullptr;
    }
    bool idle() { return window() && window()->logic.requestState() == kOffIdle; }
    int count(const std::string& command) {
        return static_cast<int>(std::count(modem->commands.begin(), modem->commands.end(), command));
    }
    std::string boxTexts() const {
        std::string all;
        for (const auto& b : boxes.shown()) all += b.text + "|";
        return all;
    }

    PluggableModem modem{dir.path("modem")};
};

TEST_F(OfflineLostPortPtyTest, PollingAndGetDiagsComeBackWithTheDevice) {
    ASSERT_TRUE(portPrimary().GetCommPortOpen()) << boxTexts();
    main->RunCommand("menuUtilsOffLineDiags");
    ASSERT_TRUE(window());
    ASSERT_TRUE(runEventsUntil([&] { return idle() && window()->logic.parmsRequested(); }, 10000))
        << boxTexts();
    window()->buttonDiagsRead->click();
    ASSERT_TRUE(runEventsUntil([&] { return idle() && count("DIAG") == 1; }, 10000)) << boxTexts();

    // The device goes while a level reading is on its way to the modem, its answer not yet come.
    modem->fault = SimModem::Fault::Silent;
    ASSERT_TRUE(runEventsUntil([&] { return window()->logic.requestState() == kOffLevelRssi; }, 5000));
    modem.pullOut();
    ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, 5000));
    EXPECT_EQ(boxTexts().rfind("Lost Com Port 1\r\n", 0), 0u) << boxTexts();
    // While it is away the window's requests end at once: it is idle between its ticks.
    ASSERT_TRUE(runEventsUntil([&] { return !portPrimary().GetCommPortOpen(); }, 3000));
    // The reading that was on its way ends; from then on every poll's request ends as it starts.
    ASSERT_TRUE(runEventsUntil([&] { return idle(); })) << window()->logic.requestState();
    const TimerTicks polls([&](const QObject* t) { return window() && t == window()->timerDiagnostics; });
    bool alwaysIdle = true;
    ASSERT_TRUE(runEventsUntil([&] {
        alwaysIdle = alwaysIdle && idle();
        return polls.count() >= 2;
    })) << "the level poll stopped while the device was away";
    EXPECT_TRUE(alwaysIdle) << window()->logic.requestState();

    // Back: the port opens again by itself, the level readings go on, and Get Diags reads the unit.
    ASSERT_TRUE(modem.plugIn(PrepareModem));
    ASSERT_TRUE(runEventsUntil([&] { return portPrimary().GetCommPortOpen(); }, 10000)) << boxTexts();
    EXPECT_TRUE(runEventsUntil([&] { return count("GETRSSI") >= 1; }, 5000))
        << "the level poll did not resume";
    ASSERT_TRUE(runEventsUntil([&] { return idle(); }, 5000));
    window()->buttonDiagsRead->click();
    EXPECT_TRUE(runEventsUntil([&] { return count("DIAG") == 1 && idle(); }, 5000))
        << "Get Diags sent nothing";
    EXPECT_EQ(boxes.shown().size(), 1u) << boxTexts();
}

}  // namespace tgx::test
