// The windows that work in the modem's test mode when the modem's line goes away and comes back with
// a modem that restarted, or when the modem restarts by itself and says so. End to end through the
// termios layer: the program's main window on COM1, which the settings file maps to a link to a
// pseudo-terminal with the simulated modem on its master side; pulling the modem out takes the
// terminal away, plugging it in gives a new one, just powered up, out of test mode.
#pragma once

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ptylink.h"
#include "shell/shell_fixture.h"
#include "simmodem/testmode.h"
#include "terminals/formportsettings.h"
#include "transfer/transfer_fixture.h"
#include "windowclock.h"

namespace tgx::test {

// The modem holds `record`, as programmed with it; a record without a serial number is a modem fresh
// from the factory, whose banner gives the serial number 0.
inline void LoadModem(SimModem& m, const RadioParms& record) {
    m.loadRecord(record);
    if (record.VersionInfo.serialNumber == 0)
        m.live.serialNumber = m.saved.serialNumber = m.factory.serialNumber = 0;
}

// How the modem leaves test mode under a window; PortSettings: the device behind COM1 now leads to
// another modem (or the same, just powered up), and Port Settings' OK closes the line and opens it
// again, with no word from the modem.
enum class Leaving { LostLine, Restart, PortSettings };
inline const char* NameOf(Leaving how) {
    switch (how) {
        case Leaving::LostLine:
            return "AfterALostLine";
        case Leaving::Restart:
            return "AfterARestart";
        case Leaving::PortSettings:
            return "AfterPortSettings";
    }
    return "";
}

class TestModeLostLineTest : public ShellTest {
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
        portPrimary().ForceCommPortOpen(PortTxMode::Dmp, 9600, 8, 1, "n");  // as the program does at start-up
    }
    void TearDown() override {
        main.reset();
        ReleaseCommPorts();
        engineeringFlag = productionFlag = false;
        workingParms = currentParms = RadioParms{};
        ShellTest::TearDown();
    }
    // A new modem, just powered up, on a new terminal behind the link (by default the one that was
    // there before).
    bool plugIn(const RadioParms& record = ModemRecord()) {
        return modem.plugIn([&](SimModem& m) {
            LoadModem(m, record);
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
    void plugInAgain(const RadioParms& record = ModemRecord()) {
        ASSERT_TRUE(plugIn(record));
        ASSERT_TRUE(runEventsUntil([&] { return portPrimary().GetCommPortOpen(); }, kEndToEndLimitMs))
            << "the line is back";
        boxes.clear();
    }
    // The modem restarts by itself on the same line, out of test mode and unkeyed, and its restart
    // message has reached the program; what it hears is counted from here (a window in front may be
    // in test mode again by the time this returns).
    // `record`: what the modem holds after its restart, if another record than before.
    void restartModem(const RadioParms* record = nullptr) {
        boxes.clear();
        modem->commands.clear();
        const double before = portPrimary().GetRxBytes();
        if (record) LoadModem(*modem.operator->(), *record);
        modem->restartFromSaved();
        ASSERT_FALSE(testMode().testMode);
        modem->sendFrame('r', "");
        // The short frame goes out in one write and is taken in one read.
        ASSERT_TRUE(runEventsUntil(
            [&] { return modem->pendingReplies() == 0 && portPrimary().GetRxBytes() > before; }, 5000));
    }
    // Utilities > Port Settings > OK over a modem that changed in silence behind the line; the dialog
    // closes and the window that was in front before comes forward again.
    void portSettingsOk(const RadioParms* record) {
        boxes.clear();
        modem->commands.clear();
        if (record) LoadModem(*modem.operator->(), *record);
        modem->restartFromSaved();
        ASSERT_FALSE(testMode().testMode);
        main->RunCommand("menuUtilsPort");
        auto* entry = dynamic_cast<PortSettingsWindow*>(tool(WindowId::formPortSettings));
        ASSERT_TRUE(entry && entry->window() && entry->window()->loaded());
        entry->window()->buttonOk->click();
        ASSERT_TRUE(portPrimary().GetCommPortOpen()) << boxTexts();
    }
    // `record`: the modem on the line afterwards holds another record than before.
    void leaveTestMode(Leaving how, const RadioParms* record = nullptr) {
        if (how == Leaving::Restart) {
            ASSERT_NO_FATAL_FAILURE(restartModem(record));
            return;
        }
        if (how == Leaving::PortSettings) {
            ASSERT_NO_FATAL_FAILURE(portSettingsOk(record));
            return;
        }
        ASSERT_NO_FATAL_FAILURE(pullOut());
        ASSERT_NO_FATAL_FAILURE(plugInAgain(record ? *record : ModemRecord()));
        ASSERT_FALSE(testMode().testMode);
    }
    std::string boxTexts() const { return BoxTexts(boxes); }
    ToolWindow* tool(WindowId id) { return main->windows().get(id); }
    // The window that the menu command opens (with the mode flags as the test set them), or nullptr.
    template <typename Entry>
    auto* openByMenu(const char* command, WindowId id) {
        main->ApplyMenuGating();
        main->RunCommand(command);
        auto* entry = dynamic_cast<Entry*>(tool(id));
        return entry ? entry->window() : nullptr;
    }
    TestModeCommands& testMode() { return *modem->group<TestModeCommands>(); }
    // Where the first command starting with `prefix` stands among those the new modem heard (their
    // number when none does).
    size_t heardAt(const std::string& prefix) {
        const auto& heard = modem->commands;
        return static_cast<size_t>(
            std::find_if(heard.begin(), heard.end(),
                         [&](const std::string& s) { return s.rfind(prefix, 0) == 0; }) -
            heard.begin());
    }

    // The modem restarts and then answers nothing: the read of the window in front (`front`, where
    // given) fails in one box, and while the window's own timers tick ten times, its polls and
    // time-outs, nothing more is asked of the modem and no box more is shown. The modem answers again
    // afterwards, and no box stands.
    void silentRestartIsToldOnce(const QWidget* front = nullptr) {
        modem->fault = SimModem::Fault::Silent;
        ASSERT_NO_FATAL_FAILURE(restartModem());
        ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, kEndToEndLimitMs))
            << "the read never ended: " << testing::PrintToString(modem->commands);
        EXPECT_EQ(boxTexts(), kSilentModemText);
        auto readEnded = [&] { return !tool(WindowId::formParmsGetCurrent)->loaded(); };
        ASSERT_TRUE(runEventsUntil(readEnded, kEndToEndLimitMs));
        const size_t asked = modem->commands.size();
        const QWidget* form = main->mdiArea()->activeSubWindow()->widget();
        if (front) {
            ASSERT_EQ(form, front);
        }
        const TimerTicks own([form](const QObject* t) { return t->parent() == form; });
        ASSERT_TRUE(runEventsUntil([&] { return own.count() >= 10; }, kEndToEndLimitMs));
        // A read asked meanwhile is seen to its end, and its box.
        ASSERT_TRUE(runEventsUntil(readEnded, kEndToEndLimitMs));
        EXPECT_EQ(modem->commands.size(), asked)
            << "the failed read asked again, or a modem not read was polled: "
            << testing::PrintToString(modem->commands);
        EXPECT_EQ(boxTexts(), kSilentModemText);
        modem->fault = SimModem::Fault::None;
        boxes.clear();
    }
    static constexpr char kSilentModemText[] = "Unit not responding with Version!|";
    // The person brings the window in front forward again, as a click on it after another would.
    void bringForwardAgain() {
        QMdiSubWindow* sub = main->mdiArea()->activeSubWindow();
        main->mdiArea()->setActiveSubWindow(nullptr);
        main->mdiArea()->setActiveSubWindow(sub);
    }

    PluggableModem modem{dir.path("modem")};
};

}  // namespace tgx::test
