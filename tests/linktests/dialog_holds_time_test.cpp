// A dialog holds back the time of every window whose run holds nothing, whatever the dialog: a
// message box, About, a file dialog, the connection dialog. Each window, idle in front, has its time
// running; while the dialog is open its timers act on nothing (the link, packet and ping tests'
// blocks, the offline diagnostics' RSSI poll, a request's time-outs), and once the dialog has closed
// its time runs again.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <tuple>

#include "deck/radiotables.h"
#include "diagnostics/formoffline.h"
#include "link/formsocketdialog.h"
#include "linktests/formlinktst.h"
#include "linktests/formpackettst.h"
#include "linktests/formpingtest.h"
#include "platform/filedialog.h"
#include "shell/formabout.h"
#include "shell/shell_fixture.h"
#include "simmodem.h"
#include "transfer/formlistrequest.h"
#include "transfer/transfer_fixture.h"

namespace tgx::test {

// DialogHoldsTimeName uses the values of both enums as indexes into its name tables, so a new
// entry or a changed order must be made there as well, and in the switches and the suite's value
// lists.
enum class TimedWindow { OfflinePoll, LinkTest, PacketTest, PingTest, ListRequest };
enum class Dialog { MessageBox, About, FileDialog, ConnectionDialog };

class DialogHoldsTimeTest : public ShellTest,
                            public ::testing::WithParamInterface<std::tuple<TimedWindow, Dialog>> {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        InitRadioTables();
        start("", [](PortControls&, const std::string&) {});
        main->show();
        modem.prefer("diagnostics");
        modem.loadRecord(ModemRecord());
        modem.attach(*serialPrimary);
    }
    // The modem goes first, while the window and the ports it was attached to still exist; the
    // base class, set up first, is torn down last. After the reset the `modem` reference is
    // dangling and must not be used.
    void TearDown() override {
        modemPtr.reset();
        main.reset();
        ReleaseCommPorts();
        ShellTest::TearDown();
    }
    // Opens the window by its menu command and lets it come to rest in front (`atRest`); how its time
    // runs, or null.
    template <typename Entry>
    std::function<bool()> opened(const char* command, WindowId id,
                                 const std::function<bool(Entry&)>& atRest = {}) {
        main->RunCommand(command);
        // The cast gives null when there is no entry under this id or it has another type, and the
        // line below tests for that before the window is asked for.
        auto* entry = dynamic_cast<Entry*>(main->windows().get(id));
        auto* f = entry && entry->loaded() ? entry->window() : nullptr;
        // Without `atRest` the window is taken as it is right after the command. An empty function
        // reports failure, either because no window was loaded or because it did not come to rest
        // while events ran.
        if (!f || (atRest && !runEventsUntil([&] { return atRest(*entry); }))) return {};
        // The returned function keeps a bare pointer to the window, so it may be called only while
        // that window exists.
        return [f] { return f->timeRuns(); };
    }
    std::function<bool()> openIdle(TimedWindow w) {
        switch (w) {
            case TimedWindow::OfflinePoll:
                // This window and the link test have a state of their own to settle into, so they
                // are waited for; the other three are used as soon as they are open.
                return opened<OfflineWindow>(
                    "menuUtilsOffLineDiags", WindowId::formOffLine,
                    [](OfflineWindow& e) { return e.window()->logic.requestState() == kOffIdle; });
            case TimedWindow::LinkTest:
                return opened<LinkWindow>("menuUtilsLinkTst", WindowId::formLinkTst, [](LinkWindow& e) {
                    return e.logic().testState == LinkState::Idle;
                });
            case TimedWindow::PacketTest:
                return opened<PacketWindow>("menuUtilsPacketTest", WindowId::formPacketTst);
            case TimedWindow::PingTest:
                return opened<PingWindow>("menuUtilsPingTest", WindowId::formPingTest);
            case TimedWindow::ListRequest:
                return opened<ListRequestWindow>("menuEditListInfo", WindowId::formListRequest);
        }
        return {};
    }

    // Opens the dialog and calls `inside` while it is open; then the dialog closes.
    void whileOpen(Dialog d, const std::function<void()>& inside) {
        switch (d) {
            case Dialog::MessageBox:
                // MsgBox shows the request to this hook, so `inside` runs during the call. The
                // hook is cleared afterwards because it refers to this function's argument.
                boxes.onShow = [&](const MsgBoxRequest&) { inside(); };
                MsgBox("Something to read.");
                boxes.onShow = nullptr;
                break;
            case Dialog::About: {
                // Open returns while the dialog is still up, so `inside` can be called directly.
                // The QPointer turns null once the dialog object is deleted, and events must run
                // for that after the click.
                QPointer<formAboutMorl> about = formAboutMorl::Open(main.get(), false);
                ASSERT_TRUE(about);
                inside();
                about->buttonOk->click();
                ASSERT_TRUE(runEventsUntil([&] { return about.isNull(); }));
            } break;
            case Dialog::FileDialog: {
                // The handler stands in for the dialog: the time in which it runs is the time the
                // dialog counts as open. It is removed again because it holds a reference to
                // `inside`.
                SetFileDialogHandler([&](const FileDialogRequest&) {
                    inside();
                    return std::string();
                });
                FileDialogRequest request;
                request.title = "Open";
                ShowFileDialog(request);
                SetFileDialogHandler(nullptr);
            } break;
            case Dialog::ConnectionDialog: {
                bool ran = false;
                // Show does not return until the dialog is closed, so the check is queued
                // beforehand and runs from the event loop while the dialog is up. The click on
                // Cancel then lets Show return.
                QTimer::singleShot(0, [&] {
                    if (auto* dialog = formSocketDialog::current()) {
                        ran = true;
                        inside();
                        dialog->buttonCancel->click();
                    }
                });
                formSocketDialog::Show(formSocketDialog::kSocketTcp, false, 0, false, "x", nullptr);
                // If the timer found no dialog, `inside` was not called; this tells that apart
                // from a window whose time kept running.
                EXPECT_TRUE(ran) << "the connection dialog never came up";
            } break;
        }
    }

    std::unique_ptr<SimModem> modemPtr = std::make_unique<SimModem>();
    // Bound to the object above, so it must stay declared after `modemPtr`: members are
    // initialised in the order of their declaration.
    SimModem& modem = *modemPtr;
};

TEST_P(DialogHoldsTimeTest, AnIdleWindowsTimeWaitsWhileTheDialogIsOpenAndRunsAfter) {
    const auto [window, dialog] = GetParam();
    const std::function<bool()> timeRuns = openIdle(window);
    // An empty function tests as false here; calling it on the next line would throw.
    ASSERT_TRUE(timeRuns) << BoxTexts(boxes);
    ASSERT_TRUE(timeRuns()) << "idle in front, its time runs";
    // Starts as false, so the test also fails when `whileOpen` never calls the function it is
    // given.
    bool heldBack = false;
    // A fatal assertion inside `whileOpen` only leaves that function; this wrapper makes it end
    // the test too.
    ASSERT_NO_FATAL_FAILURE(whileOpen(dialog, [&] { heldBack = !timeRuns(); }));
    EXPECT_TRUE(heldBack) << "its time ran under the dialog";
    // Asked repeatedly while events run, since the window's time may start again only some events
    // after the dialog has closed.
    EXPECT_TRUE(runEventsUntil(timeRuns)) << "its time stood still after the dialog";
}

// Test names may hold only letters, digits and underscores and must differ, so both parts are
// joined into one word, as in PingTestUnderAbout.
std::string DialogHoldsTimeName(const ::testing::TestParamInfo<std::tuple<TimedWindow, Dialog>>& info) {
    static const char* const windows[] = {"OfflinePoll", "LinkTest", "PacketTest", "PingTest", "ListRequest"};
    static const char* const dialogs[] = {"MessageBox", "About", "FileDialog", "ConnectionDialog"};
    return std::string(windows[static_cast<int>(std::get<0>(info.param))]) + "Under" +
           dialogs[static_cast<int>(std::get<1>(info.param))];
}

// Five windows by four dialogs give 20 tests.
INSTANTIATE_TEST_SUITE_P(Windows, DialogHoldsTimeTest,
                         ::testing::Combine(::testing::Values(TimedWindow::OfflinePoll, TimedWindow::LinkTest,
                                                              TimedWindow::PacketTest, TimedWindow::PingTest,
                                                              TimedWindow::ListRequest),
                                            ::testing::Values(Dialog::MessageBox, Dialog::About,
                                                              Dialog::FileDialog, Dialog::ConnectionDialog)),
                         DialogHoldsTimeName);

}  // namespace tgx::test
