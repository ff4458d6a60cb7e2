// The program's main window with the simulated modem on a real pseudo-terminal behind its primary
// serial port: the end-to-end windows tests drive it as an operator does, through the termios layer.
#pragma once

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "deck/radiotables.h"
#include "shell_fixture.h"
#include "simmodem.h"
#include "transfer/transfer_fixture.h"

namespace tgx::test {

class ShellPtyTest : public ShellTest {
  public:
    using ShellTest::boxes;

    void SetUp() override {
        ShellTest::SetUp();
        InitRadioTables();
        if (!modem.openPty()) GTEST_SKIP() << "no pseudo-terminal available";
        modem.loadRecord(ModemRecord());
        main = std::make_unique<MDIMain>(
            "", [this](const std::string&) { return TestPortControls(primaryControl()); });
        showPastSplash();
    }
    void TearDown() override {
        main.reset();
        ReleaseCommPorts();
        workingParms = currentParms = RadioParms{};
        testParms = TransceiverParms{};
        productionFlag = engineeringFlag = false;
        ShellTest::TearDown();
    }

    // The primary port's control, on the modem's terminal.
    virtual std::unique_ptr<platform::SerialPort> primaryControl() {
        auto primary = std::make_unique<platform::TermiosSerialPort>();
        primary->setDeviceOverride(modem.ptySlaveName());
        return primary;
    }
    ToolWindow* tool(WindowId id) { return main->windows().get(id); }
    template <typename Entry>
    auto* form(WindowId id) {
        auto* entry = static_cast<Entry*>(tool(id));
        return entry ? entry->window() : nullptr;
    }
    // The caption of the window in front.
    std::string front() const {
        const QMdiSubWindow* sub = main->mdiArea()->activeSubWindow();
        return sub ? sub->windowTitle().toStdString() : "none";
    }
    // The program's window is the active one, as it is for the operator working in it.
    ::testing::AssertionResult programActive() {
        main->activateWindow();
        if (waitFor([&] { return QApplication::activeWindow() == main.get(); }))
            return ::testing::AssertionSuccess();
        QWidget* active = QApplication::activeWindow();
        return ::testing::AssertionFailure()
               << "the program's window never became active: "
               << (active ? active->metaObject()->className() : "none") << " is";
    }
    // Bytes cross the kernel, so each wait is generous for a loaded machine; it ends as soon as it
    // holds.
    bool waitFor(const std::function<bool()>& done, int limitMs = 20000) {
        return runEventsUntil(done, limitMs);
    }
    // The last commands the modem heard.
    std::string seen() const {
        std::string all;
        const size_t n = modem.commands.size();
        for (size_t i = n > 30 ? n - 30 : 0; i < n; ++i) all += " " + CommandWord(modem.commands[i]);
        return all;
    }

    SimModem modem;
};

}  // namespace tgx::test
