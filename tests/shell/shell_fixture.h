// A main window started in a scratch program folder with fake port controls, scripted message
// boxes and file dialogs, and tool windows that record what the shell asks of them. The scratch
// folder is also the current folder and holds the remote-control service, so that nothing the
// program writes (the settings file under its bare name in production mode, above all) lands
// outside it.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "benchtest/formtestleds.h"
#include "core/modes.h"
#include "link/classcomm.h"
#include "platform/dde.h"
#include "platform/filedialog.h"
#include "platform/help.h"
#include "platform/ini.h"
#include "platform/msgbox.h"
#include "platform/progdir.h"
#include "platform/serial.h"
#include "platform/socket.h"
#include "ptylink.h"
#include "shell/formabout.h"
#include "shell/mdimain.h"
#include "shell/menus.h"
#include "shell/toolwindows.h"
#include "testsupport.h"

namespace tgx::test {

// What the client area's scroll bars reach, in the client area's own place: an arrangement puts
// windows past its end where their least sizes do not fit it.
inline QRect ScrollReach(const QMdiArea* mdi) {
    const QScrollBar* across = mdi->horizontalScrollBar();
    const QScrollBar* down = mdi->verticalScrollBar();
    const QRect client = mdi->viewport()->rect();
    return {
        QPoint(across->minimum() - across->value(), down->minimum() - down->value()),
        client.bottomRight() + QPoint(across->maximum() - across->value(), down->maximum() - down->value())};
}

// A field-mode menu item whose window is taken away, as if no folder had built it; an empty
// factory (SetToolWindowFactoryForTests, as ShellTest's TearDown gives every window) puts it back.
inline const MenuEntry& UnbuiltItem() {
    const MenuEntry& e = *FindMenuEntry("menuEditVersion");
    SetToolWindowUnbuiltForTests(e.needs);
    return e;
}

// A stand-in tool window; the log is shared by all of a test's windows.
class FakeToolWindow : public ToolWindow {
  public:
    FakeToolWindow(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    bool loaded() const override { return isLoaded; }
    void show(const WindowOptions& options) override {
        log_.push_back("show " + name_);
        lastOptions = options;
        mode = options.parmMode;
        isLoaded = true;
        ++shows;
    }
    void focus() override { log_.push_back("focus " + name_); }
    void unload() override {
        log_.push_back("unload " + name_);
        isLoaded = refuseUnload;
    }
    bool busy() const override { return isBusy; }
    ParmsRdWrMode parmMode() const override { return mode; }
    std::string caption() const override { return "Parms Read/Write"; }
    void RestoreFormParameters(const std::string&, const std::string& section) override {
        log_.push_back("restore " + section);
    }
    void SaveFormParameters(const std::string&, const std::string& section) override {
        log_.push_back("save " + section);
    }
    bool SaveChanges() override {
        log_.push_back("commit " + name_);
        return commitResult;
    }
    void UpdateChanges() override { log_.push_back("refresh " + name_); }
    void RegisterForParms(ParmsReceiver* r) override { receiver = r; }

    bool isLoaded = false, isBusy = false, refuseUnload = false, commitResult = true;
    ParmsRdWrMode mode = ParmsRdWrMode::None;
    int shows = 0;
    WindowOptions lastOptions;
    ParmsReceiver* receiver = nullptr;

  private:
    std::string name_;
    std::vector<std::string>& log_;
};

// The main window's port controls for a test: the serial controls given (a fake where none is) and
// every socket a fake.
inline PortControls TestPortControls(std::unique_ptr<platform::SerialPort> commPrimary = nullptr,
                                     std::unique_ptr<platform::SerialPort> commSecondary = nullptr) {
    PortControls c;
    c.commPrimary = commPrimary ? std::move(commPrimary) : std::make_unique<platform::FakeSerialPort>();
    c.commSecondary = commSecondary ? std::move(commSecondary) : std::make_unique<platform::FakeSerialPort>();
    c.tcpPrimary = std::make_unique<platform::FakeSocket>();
    c.tcpSecondary = std::make_unique<platform::FakeSocket>();
    c.udpPrimary = std::make_unique<platform::FakeSocket>();
    c.udpSecondary = std::make_unique<platform::FakeSocket>();
    c.icmpPrimary = std::make_unique<platform::FakeSocket>();
    c.icmpSecondary = std::make_unique<platform::FakeSocket>();
    return c;
}

// A new control whose address stays in `at` once the main window owns it.
template <typename Control>
std::unique_ptr<Control> Tracked(Control*& at) {
    auto control = std::make_unique<Control>();
    at = control.get();
    return control;
}

// A serial control on a pseudo-terminal's far end.
inline std::unique_ptr<platform::SerialPort> PtyControl(const std::string& device) {
    auto control = std::make_unique<platform::TermiosSerialPort>();
    control->setDeviceOverride(device);
    return control;
}

class ShellTest : public ::testing::Test {
  protected:
    void SetUp() override {
        platform::SetProgramFolderForTests(dir.root());
        platform::SetDdeFolderForTests(dir.path("dde"));
        ASSERT_TRUE(inDir.entered()) << dir.root();
        SetHelpOpenerForTests([this](const std::string& url) {
            helpUrls.push_back(url);
            return true;
        });
        ResetHelpForTests();
    }
    void TearDown() override {
        main.reset();
        for (int i = 0; i < kWindowCount; ++i) SetToolWindowFactoryForTests(static_cast<WindowId>(i), {});
        SetHelpOpenerForTests({});
        platform::SetDdeFolderForTests("");
        platform::SetProgramFolderForTests("");
        engineeringFlag = productionFlag = debugFlag = false;
    }

    // Puts a recording window in place of a table entry; returns it once the main window exists.
    void fakeWindow(WindowId id) {
        SetToolWindowFactoryForTests(id, [this, id](ShellHost&) {
            auto w = std::make_unique<FakeToolWindow>(ToolWindowInfo(id).name, log);
            fakes[static_cast<int>(id)] = w.get();
            return w;
        });
    }
    FakeToolWindow* fake(WindowId id) { return fakes[static_cast<int>(id)]; }

    // `adjust` may put other controls in place of the fakes before the ports take them; it is given
    // the settings file the main window reads.
    using ControlsAdjuster = std::function<void(PortControls&, const std::string& settingsFile)>;
    void start(const std::string& commandLine = "", ControlsAdjuster adjust = {}) {
        main = std::make_unique<MDIMain>(commandLine, [this, adjust](const std::string& settingsFile) {
            PortControls c = TestPortControls(Tracked(serialPrimary));
            if (adjust) adjust(c, settingsFile);
            return c;
        });
    }
    // The main window shown, its primary port on COM1, which the settings file maps to `device` (a
    // link the test points at a pseudo-terminal, as a user's port), opened as at start-up.
    void startOnCom1(const std::string& device) {
        start("", [device](PortControls& c, const std::string& settingsFile) {
            ASSERT_TRUE(ini::WriteProfileString(settingsFile, "Serial Devices", "COM1", device));
            c.commPrimary = std::make_unique<platform::TermiosSerialPort>(settingsFile);
        });
        main->show();
        portPrimary().ForceCommPortOpen(PortTxMode::Dmp, 9600, 8, 1, "n");  // as the program does at start-up
    }
    std::string ini() const { return dir.path("talvoragx.ini"); }
    // The main window shown and activated with its splash gone, as at the user's first click.
    void showPastSplash() {
        main->show();
        main->Form_Activate();
        if (QPointer<formAboutMorl> splash = main->splash()) {
            splash->close();
            EXPECT_TRUE(runEventsUntil([&] { return splash.isNull(); }));
        }
    }

    // Every tool window unloaded and gone: windows free themselves with a deferred delete, which only
    // an event loop's turn delivers; left standing, they would crowd the next window's place.
    void unloadAllWindows() {
        for (int i = 0; i < kWindowCount; ++i)
            if (ToolWindow* w = main->windows().get(static_cast<WindowId>(i)); w && w->loaded()) w->unload();
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    // The LED test's window while it is loaded.
    formTestLEDs* leds() {
        auto* entry = dynamic_cast<TestLedsWindow*>(main->windows().get(WindowId::formTestLEDs));
        return entry && entry->loaded() ? entry->window() : nullptr;
    }
    // Another run holds the primary line: the LED test's sweep, started from its own window, has
    // taken it.
    void holdTheLineWithTheLedSweep() {
        main->RunCommand("menuTestLEDs");
        ASSERT_TRUE(leds());
        leds()->buttonLedStart->click();
        ASSERT_TRUE(runEventsUntil([&] { return portPrimary().LineOwner() == leds(); }, kEndToEndLimitMs))
            << BoxTexts(boxes);
    }
    // What stands in the client area as a window that reads the modem as it opens is opened: nothing,
    // a terminal maximised over the area (the window opened next must take the front from it), or
    // another run's hold on the line (its read is refused until the sweep stops).
    enum class OpeningScene { Bare, OverAMaximisedTerminal, UnderTheLedSweepsHold };
    void setTheScene(OpeningScene scene) {
        if (scene == OpeningScene::OverAMaximisedTerminal) {
            main->RunCommand("menuUtilsTextPrimary");
            QMdiSubWindow* terminal = main->mdiArea()->activeSubWindow();
            ASSERT_TRUE(terminal);
            terminal->showMaximized();
        }
        if (scene == OpeningScene::UnderTheLedSweepsHold) holdTheLineWithTheLedSweep();
    }

    ScratchDir dir;
    InFolder inDir{dir.root()};
    ScriptedMessageBoxes boxes;
    ScriptedFileDialogs dialogs;
    std::vector<std::string> helpUrls;
    std::vector<std::string> log;
    std::array<FakeToolWindow*, kWindowCount> fakes{};
    platform::FakeSerialPort* serialPrimary = nullptr;
    std::unique_ptr<MDIMain> main;
};

}  // namespace tgx::test
