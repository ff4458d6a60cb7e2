// The connect-wait dialog: what ends its wait, what does not, and which port it works on.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QTimer>

#include "link/formsocketdialog.h"
#include "port_fixture.h"
#include "testsupport.h"

namespace tgx::test {
namespace {

// Checks how a blocking connect wait ends, with a fake socket in place of the network. ConnectTcp
// returns only when the wait is over, so a test that must act during the wait queues a step
// through whileWaiting first and makes the call afterwards. The step then clicks Cancel or plays
// socket events, and the test compares the result, the elapsed time and the recorded boxes. The
// routing test at the end queues nothing: it calls Show for UDP and looks at which of the two
// global ports did the work.
class ConnectWaitTest : public PortTest {
  protected:
    platform::FakeSocket tcp;

    void SetUp() override {
        PortTest::SetUp();
        port->InitTcpCtrl(&tcp);
    }
    void TearDown() override {
        // The interval is static and outlives a test, so a shortened one would carry over into the
        // next.
        formSocketDialog::setPassIntervalMs(formSocketDialog::kPassMs);
        // The port belongs to the base fixture, which is destroyed after this class's members;
        // without the reset it would outlive `tcp`, which it was given.
        port.reset();
    }
    // Runs `step` on the dialog once it is up and waiting.
    void whileWaiting(int afterMs, std::function<void(formSocketDialog&)> step) {
        // `step` is captured by value because whileWaiting returns before the timer fires. What
        // the step itself captures by reference stays valid, as the test is still blocked in
        // ConnectTcp.
        QTimer::singleShot(afterMs, [step] {
            if (auto* d = formSocketDialog::current()) step(*d);
        });
    }
};

TEST_F(ConnectWaitTest, CancelEndsTheWaitAndTheOpenerReportsTheFailure) {
    std::string label;
    bool wasLoaded = false;
    whileWaiting(30, [&](formSocketDialog& d) {
        label = d.labelText();
        wasLoaded = formSocketDialog::loaded();
        d.buttonCancel->click();
    });
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(port->ConnectTcp("127.0.0.1", 4001, 0, true, true));
    // Two ends only are possible: the cancel, or the wait's limit of many seconds.
    EXPECT_LT(t.elapsed(), formSocketDialog::kWaitPasses * formSocketDialog::kPassMs / 2)
        << "the wait ran to its limit";
    EXPECT_EQ(label, "Connecting to Host (Remote)\r\nAddress: 127.0.0.1\r\nPort: 4001");
    EXPECT_TRUE(wasLoaded);
    EXPECT_FALSE(formSocketDialog::loaded());
    ASSERT_EQ(boxes.shown().size(), 1u);
    // The whole text is compared: after a cancel the verdict stands without a socket error number.
    EXPECT_EQ(boxes.shown()[0].text, "Unable to Connect to the Remote Host!");
    // The dialog left the port's TCP lists again.
    EXPECT_EQ(port->listCount(classComm::TcpData), 0);
    EXPECT_EQ(port->listCount(classComm::TcpConnectList), 0);
}

TEST_F(ConnectWaitTest, AHostNameLongerThanTheWindowIsShortenedToFit) {
    const std::string host(5000, 'h');
    QStringList shown;
    int width = 0;
    QString font;
    whileWaiting(30, [&](formSocketDialog& d) {
        shown = d.labelDialog->text().split(QLatin1Char('\n'));
        width = d.labelDialog->width();
        const QFontMetrics metrics(d.labelDialog->font());
        // Measured inside the step, while the dialog and its label still exist.
        for (const QString& line : shown) EXPECT_LE(metrics.horizontalAdvance(line), width) << line.size();
        d.buttonCancel->click();
    });
    EXPECT_FALSE(port->ConnectTcp(host, 4001, 0, true, false));
    ASSERT_EQ(shown.size(), 3);
    EXPECT_TRUE(shown[1].startsWith("Address: hhh"));
    // The full line would have 5009 characters: 9 for "Address: " and 5000 for the host.
    EXPECT_LT(shown[1].size(), 200);
    EXPECT_EQ(shown[2], "Port: 4001");
}

TEST_F(ConnectWaitTest, OtherErrorsAndADisconnectDoNotEndTheWait) {
    bool stillWaiting = false;
    whileWaiting(20, [&](formSocketDialog&) {
        tcp.playError(platform::kSocketErrorHostNotFound, "not the connect error");
        tcp.playClose();
    });
    // This step runs only if a dialog is still up at 300 ms, so the flag proves that the events
    // played at 20 ms did not end the wait. The connect then ends it with success.
    whileWaiting(300, [&](formSocketDialog&) {
        stillWaiting = true;
        tcp.playConnect();
    });
    EXPECT_TRUE(port->ConnectTcp("127.0.0.1", 4001, 0, true, false));
    EXPECT_TRUE(stillWaiting);
}

TEST_F(ConnectWaitTest, TheWaitEndsAtItsPassLimit) {
    formSocketDialog::setPassIntervalMs(1);
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(port->ConnectTcp("127.0.0.1", 4001, 0, true, false));
    // At 1 ms a pass the limit is about kWaitPasses milliseconds; 50 ms are allowed for timer
    // rounding.
    EXPECT_GE(t.elapsed(), formSocketDialog::kWaitPasses * 1 - 50);
    EXPECT_LT(t.elapsed(), 20000);
    EXPECT_EQ(std::count(tcp.calls.begin(), tcp.calls.end(), "connect"), 1);
}

TEST_F(ConnectWaitTest, AConnectThatCannotStartEndsAtOnce) {
    tcp.connectResult = platform::kSocketErrorAccess;
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(port->ConnectTcp("127.0.0.1", 4001, 99, true, false));
    // Two ends only are possible: the error, or the wait's limit of many seconds.
    EXPECT_LT(t.elapsed(), formSocketDialog::kWaitPasses * formSocketDialog::kPassMs / 2)
        << "the wait ran to its limit";
}

TEST(ConnectWaitRouting, InterfaceIdOneIsTheSecondaryAnythingElseThePrimary) {
    ScriptedMessageBoxes boxes;
    const struct {
        int16_t id;
        bool secondary;
    } cases[] = {{0, false}, {1, true}, {7, false}, {-1, false}};
    for (const auto& c : cases) {
        platform::FakeSocket primaryUdp, secondaryUdp;
        portPrimary().InitUdpCtrl(&primaryUdp);
        portSecondary().InitUdpCtrl(&secondaryUdp);
        portPrimary().SetUdpRemotePort(1001);
        portSecondary().SetUdpRemotePort(1002);
        // Setting up uses the same fakes, so their records are emptied to leave only what Show
        // causes.
        primaryUdp.calls.clear();
        secondaryUdp.calls.clear();
        formSocketDialog::Show(formSocketDialog::kSocketUdp, false, c.id, false, "x", nullptr);
        const auto& worked = c.secondary ? secondaryUdp.calls : primaryUdp.calls;
        const auto& idle = c.secondary ? primaryUdp.calls : secondaryUdp.calls;
        EXPECT_EQ(std::count(worked.begin(), worked.end(), c.secondary ? "remote 1002" : "remote 1001"), 1)
            << c.id;
        EXPECT_TRUE(idle.empty()) << c.id;
        // The global ports must let go of the two sockets before these leave scope at the end of
        // the pass.
        ReleaseCommPorts();
    }
}

}  // namespace
}  // namespace tgx::test
