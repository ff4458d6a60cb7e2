// A real packet test between the two port objects through the termios layer: each port on its own
// pseudo-terminal, the two joined by a relay that copies what one side writes to the other.
#include <fcntl.h>
#include <unistd.h>

#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSocketNotifier>
#include <cstdlib>

#include "controls/numfield/spinval.h"
#include "linktests/formpackettst.h"
#include "shell/shell_fixture.h"

namespace tgx::test {

namespace {

// One pseudo-terminal: the port opens its slave, the relay works on its master.
struct Pty {
    int master = -1;
    std::string slave;
    bool open() {
        master = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return false;
        const char* name = ::ptsname(master);
        if (!name) return false;
        slave = name;
        return true;
    }
    ~Pty() {
        if (master >= 0) ::close(master);
    }
};

}  // namespace

class PacketPtyTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        if (!a.open() || !b.open()) GTEST_SKIP() << "no pseudo-terminal available";
        main = std::make_unique<MDIMain>("", [this](const std::string&) {
            PortControls c;
            auto primary = std::make_unique<platform::TermiosSerialPort>();
            primary->setDeviceOverride(a.slave);
            c.commPrimary = std::move(primary);
            auto secondary = std::make_unique<platform::TermiosSerialPort>();
            secondary->setDeviceOverride(b.slave);
            c.commSecondary = std::move(secondary);
            c.tcpPrimary = std::make_unique<platform::FakeSocket>();
            c.tcpSecondary = std::make_unique<platform::FakeSocket>();
            c.udpPrimary = std::make_unique<platform::FakeSocket>();
            c.udpSecondary = std::make_unique<platform::FakeSocket>();
            c.icmpPrimary = std::make_unique<platform::FakeSocket>();
            c.icmpSecondary = std::make_unique<platform::FakeSocket>();
            return c;
        });
        main->show();
        relay(a, b, aToB);
        relay(b, a, bToA);
    }
    void TearDown() override {
        notifiers.clear();
        main.reset();
        ReleaseCommPorts();
        ShellTest::TearDown();
    }
    void relay(Pty& from, Pty& to, size_t& moved) {
        auto n = std::make_unique<QSocketNotifier>(from.master, QSocketNotifier::Read);
        QObject::connect(n.get(), &QSocketNotifier::activated, [&from, &to, &moved] {
            char buffer[4096];
            for (;;) {
                const ssize_t got = ::read(from.master, buffer, sizeof buffer);
                if (got <= 0) break;
                moved += static_cast<size_t>(got);
                for (ssize_t off = 0; off < got;) {
                    const ssize_t put = ::write(to.master, buffer + off, static_cast<size_t>(got - off));
                    if (put <= 0) break;
                    off += put;
                }
            }
        });
        notifiers.push_back(std::move(n));
    }
    formPacketTst* open() {
        main->action("menuUtilsPacketTest")->trigger();
        auto* e = dynamic_cast<PacketWindow*>(main->windows().get(WindowId::formPacketTst));
        return e ? e->window() : nullptr;
    }
    void runBothWays(int dataBits) {
        portPrimary().dataBits = portSecondary().dataBits = static_cast<int16_t>(dataBits);
        formPacketTst* w = open();
        ASSERT_NE(w, nullptr);
        ASSERT_TRUE(portPrimary().GetCommPortOpen()) << (boxes.shown().empty() ? "" : boxes.shown()[0].text);
        w->Form_Activate();
        w->optionHostRemote2Ports->setChecked(true);
        w->textNbrOfPackets->setNumVal(30);
        w->comboNumDataBytes->setCurrentIndex(4);  // 64
        w->comboNumDataBytes_Click();
        w->buttonStart->click();
        ASSERT_TRUE(portSecondary().GetCommPortOpen());
        ASSERT_TRUE(runEventsUntil([w] { return w->buttonStart->isEnabled() && w->engine.idle(); }, 20000));
        for (QLabel* l : {w->labelHostPacketsTxed, w->labelRemotePacketsRxed, w->labelRemotePacketsTxed,
                          w->labelHostPacketsRxed})
            EXPECT_EQ(l->text().toStdString(), "30") << dataBits;
        EXPECT_EQ(w->engine.hostOpcode, dataBits == 8 ? 201 : 73);
        EXPECT_GE(aToB, 30u * 64u);
        EXPECT_GE(bToA, 30u * 64u);
        EXPECT_TRUE(boxes.shown().empty());
    }

    Pty a, b;
    size_t aToB = 0, bToA = 0;
    std::vector<std::unique_ptr<QSocketNotifier>> notifiers;
};

TEST_F(PacketPtyTest, ThirtyPacketsEachWayAtEightBits) {
    runBothWays(8);
}

// A pseudo-terminal keeps 8 data bits whatever it is told, so 7 bits run on the fake pair only.

}  // namespace tgx::test
