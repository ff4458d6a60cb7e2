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
#include <tuple>

#include "controls/numfield/spinval.h"
#include "core/diagidlist.h"
#include "deck/radiotables.h"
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

class RunAwayTest : public ShellTest, public ::testing::WithParamInterface<std::tuple<RunWindow, Away>> {
  protected:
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
    RunWindow kind() const { return std::get<0>(GetParam()); }
    Away away() const { return std::get<1>(GetParam()); }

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

}  // namespace tgx::test
