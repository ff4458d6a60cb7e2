// The runs of the three link-test windows go on wherever their window stands: behind another window,
// minimised, or under the Port Settings window, opened and cancelled. Each run is left unbounded, so
// it only ends when it is stopped: it must count on while away and go on once its window is back in
// front, its activation ending nothing.
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QtTest/QTest>
#include <tuple>

#include "controls/numfield/spinval.h"
#include "core/diagidlist.h"
#include "deck/radiotables.h"
#include "link/portswap.h"
#include "linktests/formlinktst.h"
#include "linktests/formpackettst.h"
#include "linktests/formpingtest.h"
#include "shell/shell_fixture.h"
#include "simmodem.h"
#include "simmodem/linktest.h"
#include "terminals/formportsettings.h"
#include "transfer/transfer_fixture.h"

namespace tgx::test {

namespace {

// An ICMP channel whose host answers every echo request as it is written.
struct EchoingIcmp : platform::FakeSocket {
    int write(std::string_view bytes) override {
        const int n = FakeSocket::write(bytes);
        if (bytes.size() < 8) return n;
        std::string reply(20, '\0');
        reply[0] = 0x45;
        reply += std::string(4, '\0');  // type 0, code, checksum
        reply += bytes.substr(4, 4);    // identifier and sequence number
        reply += std::string(16, 'x');
        QTimer::singleShot(0, [alive = alive, this, reply] {
            if (*alive) playData(reply);
        });
        return n;
    }
    std::shared_ptr<bool> alive = std::make_shared<bool>(true);
    ~EchoingIcmp() override { *alive = false; }
};

}  // namespace

enum class RunWindow { LinkTest, PacketTest, PingTest };
enum class Away { Behind, Minimised, UnderPortSettingsCancelled };

// A link-test window on the shell, its modem or cable on the primary port, and a run started in it.
class RunWindowTest : public ShellTest {
  protected:
    virtual RunWindow kind() const = 0;
    void SetUp() override {
        ShellTest::SetUp();
        InitRadioTables();
        start("", [this](PortControls& c, const std::string&) { c.icmpPrimary = Tracked(icmp); });
        main->show();
        switch (kind()) {
            case RunWindow::LinkTest:
                diagIdList = DiagIdList{};
                diagIdList.entries[0].id = 34;
                diagIdList.diagIdCount = 1;
                modem.loadRecord(ModemRecord());
                modem.remoteUnits = {34};
                modem.attach(*serialPrimary);
                break;
            case RunWindow::PacketTest:
                // A Y-cable: each packet comes back to the port as the remote end's.
                serialPrimary->responder = [](std::string_view w) { return std::string(w); };
                break;
            case RunWindow::PingTest:
                break;
        }
    }
    void TearDown() override {
        modemPtr.reset();
        main.reset();
        ReleaseCommPorts();
        diagIdList = DiagIdList{};
        ShellTest::TearDown();
    }

    // Opens the window and starts a run with no end of its own; the window, or nullptr.
    QWidget* startRun() {
        switch (kind()) {
            case RunWindow::LinkTest: {
                main->RunCommand("menuUtilsLinkTst");
                auto* entry = dynamic_cast<LinkWindow*>(main->windows().get(WindowId::formLinkTst));
                link = entry ? entry->window() : nullptr;
                if (!link || !runEventsUntil([&] {
                        return entry->logic().testState == LinkState::Idle && link->buttonStart->isEnabled();
                    }))
                    return nullptr;
                link->textNbrOfBlocks->setNumVal(0);
                link->buttonStart->click();
                return link;
            }
            case RunWindow::PacketTest: {
                main->RunCommand("menuUtilsPacketTest");
                auto* entry = dynamic_cast<PacketWindow*>(main->windows().get(WindowId::formPacketTst));
                packet = entry ? entry->window() : nullptr;
                if (!packet) return nullptr;
                packet->optionHostRemote1Port->setChecked(true);
                packet->textNbrOfPackets->setNumVal(0);
                packet->buttonStart->click();
                return packet;
            }
            case RunWindow::PingTest: {
                main->RunCommand("menuUtilsPingTest");
                auto* entry = dynamic_cast<PingWindow*>(main->windows().get(WindowId::formPingTest));
                ping = entry ? entry->window() : nullptr;
                if (!ping) return nullptr;
                ping->textRemoteAddr->setText("127.0.0.1");
                ping->textNbrOfBlocks->setNumVal(0);
                ping->buttonStart->click();
                return ping;
            }
        }
        return nullptr;
    }
    // The run's answered blocks or packets.
    double answered() const {
        switch (kind()) {
            case RunWindow::LinkTest:
                return dynamic_cast<LinkWindow*>(main->windows().get(WindowId::formLinkTst))
                    ->logic()
                    .blocksRxed;
            case RunWindow::PacketTest:
                return packet->engine.currentStats.hostRx;
            case RunWindow::PingTest:
                return ping->logic.stats.blocksReceived;
        }
        return 0;
    }
    bool running() const {
        switch (kind()) {
            case RunWindow::LinkTest:
                return link->portRunUnderWay() && link->buttonPause->isEnabled();
            case RunWindow::PacketTest:
                return packet->portRunUnderWay() && packet->buttonPause->isEnabled();
            case RunWindow::PingTest:
                return ping->logic.testState == PingState::ReplyAwaited && ping->buttonStop->isEnabled();
        }
        return false;
    }
    QPushButton* stopButton() const {
        switch (kind()) {
            case RunWindow::LinkTest:
                return link->buttonPause;
            case RunWindow::PacketTest:
                return packet->buttonPause;
            case RunWindow::PingTest:
                return ping->buttonStop;
        }
        return nullptr;
    }
    QPushButton* startButton() const {
        switch (kind()) {
            case RunWindow::LinkTest:
                return link->buttonStart;
            case RunWindow::PacketTest:
                return packet->buttonStart;
            case RunWindow::PingTest:
                return ping->buttonStart;
        }
        return nullptr;
    }
    // Waits until the run has answered `more` blocks beyond those it had.
    bool countsOn(int more) {
        const double from = answered();
        return runEventsUntil([&] { return answered() >= from + more; });
    }
    QMdiSubWindow* front() const { return main->mdiArea()->activeSubWindow(); }

    std::unique_ptr<SimModem> modemPtr = std::make_unique<SimModem>();
    SimModem& modem = *modemPtr;
    EchoingIcmp* icmp = nullptr;
    formLinkTst* link = nullptr;
    formPacketTst* packet = nullptr;
    formPingTest* ping = nullptr;
};

class RunAwayTest : public RunWindowTest, public ::testing::WithParamInterface<std::tuple<RunWindow, Away>> {
  protected:
    RunWindow kind() const override { return std::get<0>(GetParam()); }
    Away away() const { return std::get<1>(GetParam()); }
};

TEST_P(RunAwayTest, TheRunGoesOnWhereverItsWindowStandsAndComingBackEndsNothing) {
    QWidget* w = startRun();
    ASSERT_NE(w, nullptr) << BoxTexts(boxes);
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_NE(sub, nullptr);
    ASSERT_TRUE(countsOn(1)) << BoxTexts(boxes);

    // The window goes away.
    formPortSettings* settings = nullptr;
    if (away() == Away::UnderPortSettingsCancelled) {
        main->RunCommand("menuUtilsPort");
        auto* entry = dynamic_cast<PortSettingsWindow*>(main->windows().get(WindowId::formPortSettings));
        settings = entry ? entry->window() : nullptr;
        ASSERT_NE(settings, nullptr);
    } else {
        main->RunCommand("menuUtilsPortStats");
        ASSERT_TRUE(main->windows().get(WindowId::formComStats)->loaded());
        QMdiSubWindow* other = front();
        if (away() == Away::Minimised) {
            sub->showMinimized();
            main->mdiArea()->setActiveSubWindow(other);
        }
    }
    ASSERT_NE(front(), sub);
    ASSERT_TRUE(running());
    EXPECT_TRUE(countsOn(3)) << "the run stood still away from the front";

    // It comes back, and its activation ends nothing.
    if (settings) {
        settings->buttonCancel->click();
    } else {
        if (away() == Away::Minimised) sub->showNormal();
        main->mdiArea()->setActiveSubWindow(sub);
    }
    ASSERT_TRUE(runEventsUntil([&] { return front() == sub; }));
    EXPECT_TRUE(running()) << "coming back to the front ended the run";
    EXPECT_TRUE(countsOn(2)) << "the run stood still after coming back";

    stopButton()->click();
    EXPECT_TRUE(runEventsUntil([&] { return startButton()->isEnabled() && !running(); }));
    EXPECT_EQ(BoxTexts(boxes), "");
}

std::string RunAwayName(const ::testing::TestParamInfo<std::tuple<RunWindow, Away>>& info) {
    static const char* const windows[] = {"LinkTest", "PacketTest", "PingTest"};
    static const char* const places[] = {"Behind", "Minimised", "UnderPortSettingsCancelled"};
    return std::string(windows[static_cast<int>(std::get<0>(info.param))]) +
           places[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    Windows, RunAwayTest,
    ::testing::Combine(::testing::Values(RunWindow::LinkTest, RunWindow::PacketTest, RunWindow::PingTest),
                       ::testing::Values(Away::Behind, Away::Minimised, Away::UnderPortSettingsCancelled)),
    RunAwayName);

// The link and packet tests take their hold on the line at Start, before anything of the run is shown
// or sent: under another run's hold the Start is refused in one box naming the holder, with nothing
// sent and the window as it was, whether the window was in front or the click brought it there; a
// run's hold is given back on every road out (the run stopped, its window closed mid-run, its line
// lost), after which another window's take succeeds.
enum class HoldRoad {
    StartUnderAnothersHold,
    StartInInactiveWindowUnderAnothersHold,
    RunStopped,
    WindowClosedMidRun,
    LineLost,
};

class RunHoldTest : public RunWindowTest,
                    public ::testing::WithParamInterface<std::tuple<RunWindow, HoldRoad>> {
  protected:
    RunWindow kind() const override { return std::get<0>(GetParam()); }
    HoldRoad road() const { return std::get<1>(GetParam()); }
    WindowId id() const {
        return kind() == RunWindow::LinkTest ? WindowId::formLinkTst : WindowId::formPacketTst;
    }
    // Another window that takes the primary line for a run of its own.
    void openOther() {
        main->RunCommand("menuUtilsPortStats");
        ToolWindow* stats = main->windows().get(WindowId::formComStats);
        ASSERT_TRUE(stats->loaded());
        otherCaption = stats->caption();
        other = front()->widget();
    }
    LineHold otherTakes() { return portPrimary().TakeHold(other, false); }
    // What the window shows and keeps of its last run: the packets counted, the link test's next block.
    std::string shownOfRun() const {
        if (kind() == RunWindow::PacketTest)
            return packet->labelHostPacketsTxed->text().toStdString() + "/" +
                   packet->labelHostPacketsRxed->text().toStdString();
        return link->labelBlocksTxed->text().toStdString() + " next block " +
               std::to_string(dynamic_cast<LinkWindow*>(main->windows().get(WindowId::formLinkTst))
                                  ->logic()
                                  .patternOffset);
    }

    QWidget* other = nullptr;
    std::string otherCaption;
};

TEST_P(RunHoldTest, StartTakesTheLineAndItsRunGivesItBackOnEveryRoadOut) {
    if (road() == HoldRoad::StartUnderAnothersHold ||
        road() == HoldRoad::StartInInactiveWindowUnderAnothersHold) {
        // The window opened and idle, its Start pressed under another run's hold.
        QWidget* w = startRun();
        ASSERT_NE(w, nullptr) << BoxTexts(boxes);
        ASSERT_TRUE(countsOn(1)) << BoxTexts(boxes);
        stopButton()->click();
        ASSERT_TRUE(runEventsUntil([&] { return startButton()->isEnabled() && !running(); }));
        if (kind() == RunWindow::PacketTest) {
            // The last packet's echo is counted while the window is in front.
            ASSERT_TRUE(runEventsUntil([&] {
                return packet->labelHostPacketsRxed->text() == packet->labelHostPacketsTxed->text();
            }));
        }
        ASSERT_EQ(portPrimary().LineOwner(), nullptr) << "the run ended holds nothing";
        ASSERT_NO_FATAL_FAILURE(openOther());
        const LineHold held = otherTakes();
        ASSERT_TRUE(held.held());
        const bool inFront = road() == HoldRoad::StartUnderAnothersHold;
        if (inFront) {
            main->windows().get(id())->focus();
            ASSERT_TRUE(runEventsUntil([&] { return front() == w->parentWidget(); }));
        }
        ASSERT_EQ(front() == w->parentWidget(), inFront);
        boxes.clear();
        const size_t writes = serialPrimary->writes.size();
        const std::string before = shownOfRun();
        if (inFront) {
            startButton()->click();
        } else {
            // The person's click on Start in the window behind, the program's window active as they
            // work in it: its press brings the window forward (an activation, told by no box), its
            // release is the press.
            main->activateWindow();
            ASSERT_TRUE(runEventsUntil([&] { return main->isActiveWindow(); }));
            if (kind() == RunWindow::LinkTest) {
                // The modem restarted while the window stood behind (as after a flash): its activation
                // reads the settings again, and the Start would wait for them.
                modem.sendFrame('r', "");
                auto* entry = dynamic_cast<LinkWindow*>(main->windows().get(id()));
                ASSERT_TRUE(runEventsUntil([&] { return !entry->logic().settingsFetched; }));
            }
            bool cameForward = false;
            const QMetaObject::Connection watch = QObject::connect(
                main->mdiArea(), &QMdiArea::subWindowActivated,
                [&](QMdiSubWindow* sub) { cameForward = cameForward || sub == w->parentWidget(); });
            QTest::mouseClick(startButton(), Qt::LeftButton);
            QObject::disconnect(watch);
            EXPECT_TRUE(cameForward) << "the click did not bring the window forward";
        }
        EXPECT_EQ(BoxTexts(boxes), RunRefusalText(otherCaption) + "|") << "one box naming the holder";
        EXPECT_EQ(serialPrimary->writes.size(), writes) << "nothing of the refused run was sent";
        EXPECT_EQ(shownOfRun(), before) << "the refused Start changed the window's run";
        EXPECT_TRUE(startButton()->isEnabled()) << "the window shows no run";
        EXPECT_FALSE(stopButton()->isEnabled());
        EXPECT_FALSE(running());
        EXPECT_EQ(portPrimary().LineOwner(), other) << "the holder keeps the line";
        if (kind() == RunWindow::LinkTest) {
            auto* entry = dynamic_cast<LinkWindow*>(main->windows().get(id()));
            EXPECT_FALSE(entry->logic().startPending) << "the refused Start waits to begin";
        }
        return;
    }
    QWidget* w = startRun();
    ASSERT_NE(w, nullptr) << BoxTexts(boxes);
    ASSERT_TRUE(countsOn(1)) << BoxTexts(boxes);
    ASSERT_EQ(portPrimary().LineOwner(), w) << "the run holds the line";
    ASSERT_NO_FATAL_FAILURE(openOther());
    EXPECT_FALSE(otherTakes().held()) << "refused while the run goes on";
    boxes.clear();
    if (road() == HoldRoad::RunStopped) {
        main->windows().get(id())->focus();
        stopButton()->click();
        ASSERT_TRUE(runEventsUntil([&] { return startButton()->isEnabled() && !running(); }));
    } else if (road() == HoldRoad::LineLost) {
        // The cable is pulled under the run: its next block finds the device gone.
        serialPrimary->vanish();
        ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); })) << "the loss was never told";
    } else {
        main->windows().get(id())->unload();
        ASSERT_FALSE(main->windows().get(id())->loaded());
    }
    EXPECT_TRUE(runEventsUntil([&] { return portPrimary().LineOwner() == nullptr; }))
        << "the hold was never given back";
    EXPECT_TRUE(otherTakes().held()) << "another window's take is refused after the run";
    if (road() == HoldRoad::LineLost) {
        // The run ended with its line, and its window says so: nothing of it goes on.
        EXPECT_TRUE(runEventsUntil([&] { return startButton()->isEnabled() && !running(); }))
            << "the window shows its run going on";
        EXPECT_EQ(BoxTexts(boxes).rfind("Lost Com Port 1", 0), 0u) << BoxTexts(boxes);
        return;
    }
    EXPECT_EQ(BoxTexts(boxes), "");
}

std::string RunHoldName(const ::testing::TestParamInfo<std::tuple<RunWindow, HoldRoad>>& info) {
    static const char* const roads[] = {"StartUnderAnothersHold", "StartInInactiveWindowUnderAnothersHold",
                                        "RunStopped", "WindowClosedMidRun", "LineLost"};
    return std::string(std::get<0>(info.param) == RunWindow::LinkTest ? "LinkTest" : "PacketTest") +
           roads[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(
    Windows, RunHoldTest,
    ::testing::Combine(::testing::Values(RunWindow::LinkTest, RunWindow::PacketTest),
                       ::testing::Values(HoldRoad::StartUnderAnothersHold,
                                         HoldRoad::StartInInactiveWindowUnderAnothersHold,
                                         HoldRoad::RunStopped, HoldRoad::WindowClosedMidRun,
                                         HoldRoad::LineLost)),
    RunHoldName);

// The link test's buttons and fields are drawn from its run on every road: a Start pressed while the
// window still reads the modem's settings waits for them, and the run it then begins shows as one
// (Pause live; Start, Save, the count and the delay locked), so that Pause stops it; the window shows
// the test idle again once its last block is answered.
class LinkControlsTest : public RunWindowTest {
  protected:
    RunWindow kind() const override { return RunWindow::LinkTest; }
    std::string shown() const {
        return std::string(link->buttonStart->isEnabled() ? "Start " : "") +
               (link->buttonPause->isEnabled() ? "Pause " : "") +
               (link->buttonSave->isEnabled() ? "Save " : "") +
               (link->textNbrOfBlocks->isEnabled() ? "Blocks " : "") +
               (link->scrollBlockDelay->isEnabled() ? "Delay" : "");
    }
};

TEST_F(LinkControlsTest, AStartThatWaitedForTheSettingsShowsItsRun) {
    main->RunCommand("menuUtilsLinkTst");
    auto* entry = dynamic_cast<LinkWindow*>(main->windows().get(WindowId::formLinkTst));
    ASSERT_TRUE(entry && entry->window());
    link = entry->window();
    ASSERT_EQ(entry->logic().testState, LinkState::FetchingSettings);
    link->textNbrOfBlocks->setNumVal(0);
    link->buttonStart->click();
    ASSERT_TRUE(entry->logic().startPending) << "the Start did not wait for the settings";
    ASSERT_TRUE(countsOn(2)) << BoxTexts(boxes);
    EXPECT_EQ(shown(), "Pause ") << "the run goes while its window shows none";

    link->buttonPause->click();
    ASSERT_TRUE(runEventsUntil([&] { return entry->logic().testState == LinkState::Idle; }));
    EXPECT_EQ(shown(), "Start Save Blocks Delay");
    const size_t writes = serialPrimary->writes.size();
    QCoreApplication::processEvents();
    EXPECT_EQ(serialPrimary->writes.size(), writes) << "a block went out after Pause";
    EXPECT_EQ(BoxTexts(boxes), "");
}

}  // namespace tgx::test
