// A dialog holds back the time of every window whose run holds nothing, whatever the dialog: a
// message box, About, a file dialog, the connection dialog; and so does another window in front.
// Each window, in front, has its time running; while it is covered its timers act on nothing (the
// link, packet and ping tests' blocks, the offline diagnostics' RSSI poll, a request's time-outs,
// the emulator's online packets, the array test's arrays), and once it is uncovered its time runs
// again.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <tuple>

#include "benchtest/formtstarray.h"
#include "deck/radiotables.h"
#include "diagnostics/formdiagtst.h"
#include "diagnostics/formoffline.h"
#include "link/formsocketdialog.h"
#include "linktests/formlinktst.h"
#include "linktests/formpackettst.h"
#include "linktests/formpingtest.h"
#include "platform/filedialog.h"
#include "shell/formabout.h"
#include "shell/shell_fixture.h"
#include "simmodem.h"
#include "terminals/formcomstats.h"
#include "transfer/formlistrequest.h"
#include "transfer/transfer_fixture.h"

namespace tgx::test {

enum class TimedWindow { OfflinePoll, LinkTest, PacketTest, PingTest, ListRequest, Emulator, ArrayTest };
enum class Cover { MessageBox, About, FileDialog, ConnectionDialog, AnotherWindow };

class DialogHoldsTimeTest : public ShellTest,
                            public ::testing::WithParamInterface<std::tuple<TimedWindow, Cover>> {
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
    void TearDown() override {
        modemPtr.reset();
        main.reset();
        ReleaseCommPorts();
        ShellTest::TearDown();
    }
    // Opens the window by its menu command and lets it come to rest in front (`atRest`); the window,
    // or null.
    template <typename Entry>
    auto* opened(const char* command, WindowId id, const std::function<bool(Entry&)>& atRest = {}) {
        main->RunCommand(command);
        auto* entry = dynamic_cast<Entry*>(main->windows().get(id));
        auto* f = entry && entry->loaded() ? entry->window() : nullptr;
        if (f && atRest && !runEventsUntil([&] { return atRest(*entry); })) f = nullptr;
        return f;
    }
    // Whether the window's time runs, asked of the window.
    template <typename Entry>
    std::function<bool()> timeOf(const char* command, WindowId id,
                                 const std::function<bool(Entry&)>& atRest = {}) {
        auto* f = opened<Entry>(command, id, atRest);
        if (!f) return {};
        return [f] { return f->timeRuns(); };
    }
    // The emulator's online test, started in front with a packet a second: whether a tick of its time
    // sends a packet.
    std::function<bool()> emulatorTick() {
        formDiagTst* w = opened<DiagTstWindow>("menuEngDiagTest", WindowId::formDiagTst);
        if (!w) return {};
        w->optionOnlineStr->setChecked(true);
        w->comboPacketDelay->setCurrentIndex(8);
        w->buttonStart->click();
        if (w->emulator.emuState != EmuTest::Online) return {};
        return [w] {
            const QString before = w->labelPacketsTxed->text();
            w->emulator.emuOnlineTick(0);
            return w->labelPacketsTxed->text() != before;
        };
    }
    // An array run without limit, started in front with the longest delay: once its array has left,
    // whether a tick of its hold timer hands the port the next.
    std::function<bool()> arrayTick() {
        formTstArray* w = opened<TstArrayWindow>("menuUtilsArrayTest", WindowId::formTstArray);
        if (!w) return {};
        w->comboArrayType->setCurrentIndex(BinaryPattern);
        w->textNbrOfPackets->setText("0");
        w->scrollPacketDelay->setValue(w->scrollPacketDelay->maximum());
        w->buttonStart->click();
        return [w] {
            // Until the array before has left there is nothing to hand over, covered or not: a run
            // that never gets there has shown nothing of its time, and fails the test.
            if (!runEventsUntil([w] { return w->logic.running() && w->logic.packetsOnLine() == 0; })) {
                ADD_FAILURE() << "the array run never had its line free";
                return true;
            }
            w->logic.holdTick();
            return w->logic.packetsOnLine() != 0;
        };
    }
    // How the window's time is seen to run, or null.
    std::function<bool()> openInFront(TimedWindow w) {
        switch (w) {
            case TimedWindow::OfflinePoll:
                return timeOf<OfflineWindow>(
                    "menuUtilsOffLineDiags", WindowId::formOffLine,
                    [](OfflineWindow& e) { return e.window()->logic.requestState() == kOffIdle; });
            case TimedWindow::LinkTest:
                return timeOf<LinkWindow>("menuUtilsLinkTst", WindowId::formLinkTst, [](LinkWindow& e) {
                    return e.logic().testState == LinkState::Idle;
                });
            case TimedWindow::PacketTest:
                return timeOf<PacketWindow>("menuUtilsPacketTest", WindowId::formPacketTst);
            case TimedWindow::PingTest:
                return timeOf<PingWindow>("menuUtilsPingTest", WindowId::formPingTest);
            case TimedWindow::ListRequest:
                return timeOf<ListRequestWindow>("menuEditListInfo", WindowId::formListRequest);
            case TimedWindow::Emulator:
                return emulatorTick();
            case TimedWindow::ArrayTest:
                return arrayTick();
        }
        return {};
    }

    // Covers the window and calls `inside` while it is covered; then it is uncovered.
    void whileCovered(Cover c, const std::function<void()>& inside) {
        switch (c) {
            case Cover::MessageBox:
                boxes.onShow = [&](const MsgBoxRequest&) { inside(); };
                MsgBox("Something to read.");
                boxes.onShow = nullptr;
                break;
            case Cover::About: {
                QPointer<formAboutMorl> about = formAboutMorl::Open(main.get(), false);
                ASSERT_TRUE(about);
                inside();
                about->buttonOk->click();
                ASSERT_TRUE(runEventsUntil([&] { return about.isNull(); }));
            } break;
            case Cover::FileDialog: {
                SetFileDialogHandler([&](const FileDialogRequest&) {
                    inside();
                    return std::string();
                });
                FileDialogRequest request;
                request.title = "Open";
                ShowFileDialog(request);
                SetFileDialogHandler(nullptr);
            } break;
            case Cover::ConnectionDialog: {
                bool ran = false;
                QTimer::singleShot(0, [&] {
                    if (auto* dialog = formSocketDialog::current()) {
                        ran = true;
                        inside();
                        dialog->buttonCancel->click();
                    }
                });
                formSocketDialog::Show(formSocketDialog::kSocketTcp, false, 0, false, "x", nullptr);
                EXPECT_TRUE(ran) << "the connection dialog never came up";
            } break;
            case Cover::AnotherWindow: {
                main->RunCommand("menuUtilsPortStats");
                ToolWindow* stats = main->windows().get(WindowId::formComStats);
                ASSERT_TRUE(stats && stats->loaded());
                ASSERT_TRUE(runEventsUntil([&] {
                    const QMdiSubWindow* front = main->mdiArea()->activeSubWindow();
                    return front && front->widget() &&
                           front->widget()->windowTitle() == formComStats::kCaption;
                }));
                inside();
                stats->unload();
            } break;
        }
    }

    std::unique_ptr<SimModem> modemPtr = std::make_unique<SimModem>();
    SimModem& modem = *modemPtr;
};

TEST_P(DialogHoldsTimeTest, AWindowsTimeWaitsWhileItIsCoveredAndRunsAfter) {
    const auto [window, cover] = GetParam();
    const std::function<bool()> timeRuns = openInFront(window);
    ASSERT_TRUE(timeRuns) << BoxTexts(boxes);
    ASSERT_TRUE(timeRuns()) << "in front, its time runs";
    bool heldBack = false;
    ASSERT_NO_FATAL_FAILURE(whileCovered(cover, [&] { heldBack = !timeRuns(); }));
    EXPECT_TRUE(heldBack) << "its time ran while it was covered";
    EXPECT_TRUE(runEventsUntil(timeRuns)) << "its time stood still after";
}

std::string DialogHoldsTimeName(const ::testing::TestParamInfo<std::tuple<TimedWindow, Cover>>& info) {
    static const char* const windows[] = {"OfflinePoll", "LinkTest", "PacketTest", "PingTest",
                                          "ListRequest", "Emulator", "ArrayTest"};
    static const char* const covers[] = {"UnderMessageBox", "UnderAbout", "UnderFileDialog",
                                         "UnderConnectionDialog", "BehindAnotherWindow"};
    return std::string(windows[static_cast<int>(std::get<0>(info.param))]) +
           covers[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(Windows, DialogHoldsTimeTest,
                         ::testing::Combine(::testing::Values(TimedWindow::OfflinePoll, TimedWindow::LinkTest,
                                                              TimedWindow::PacketTest, TimedWindow::PingTest,
                                                              TimedWindow::ListRequest, TimedWindow::Emulator,
                                                              TimedWindow::ArrayTest),
                                            ::testing::Values(Cover::MessageBox, Cover::About,
                                                              Cover::FileDialog, Cover::ConnectionDialog,
                                                              Cover::AnotherWindow)),
                         DialogHoldsTimeName);

}  // namespace tgx::test
