// A box shown from inside a send: Read Parameters on a TCP link whose modem goes away. The resend
// finds the connection gone, tries again, and the port shows the refusal in a box that the user
// leaves open. Whatever runs while that box is open (the window's response timer above all) must
// not end the request or free the window underneath the send that is still waiting for the box.
// Run on the fake socket and on a real loopback connection.
#include <QHostAddress>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "deck/radiotables.h"
#include "platform/modal.h"
#include "shell/shell_fixture.h"
#include "transfer/formparmsrdwr.h"
#include "transfer_fixture.h"
#include "windowclock.h"

namespace tgx::test {
namespace {

enum class Net { Fake, Loopback };

const char* NetName(const ::testing::TestParamInfo<Net>& info) {
    return info.param == Net::Fake ? "FakeSocket" : "Loopback";
}

class BoxInSendTest : public ShellTest, public ::testing::WithParamInterface<Net> {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        InitRadioTables();
        if (GetParam() == Net::Loopback) {
            ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
            QObject::connect(&server, &QTcpServer::newConnection, [this] {
                while (QTcpSocket* s = server.nextPendingConnection()) {
                    peers.push_back(s);
                    QObject::connect(s, &QTcpSocket::readyRead,
                                     [this, s] { received += s->readAll().size(); });
                }
            });
        }
        start("", [this](PortControls& c, const std::string&) {
            if (GetParam() == Net::Fake) {
                auto tcp = std::make_unique<platform::FakeSocket>();
                tcp->connectAnswer = platform::FakeSocket::ConnectAnswer::Connect;
                fake = tcp.get();
                c.tcpPrimary = std::move(tcp);
            } else {
                c.tcpPrimary = std::make_unique<platform::NetSocket>();
            }
        });
        main->show();
        classComm& port = portPrimary();
        port.tcpRemoteHost = "127.0.0.1";
        port.tcpRemotePort = GetParam() == Net::Loopback ? server.serverPort() : 23;
        port.tcpUseIpPort = true;
        port.RestoreTcpUseIpPort();
        workingParms = currentParms = ModemRecord();
    }
    void TearDown() override {
        SetMessageBoxHandler({});
        main.reset();
        ReleaseCommPorts();
        workingParms = currentParms = RadioParms{};
        ShellTest::TearDown();
    }

    formParmsRdWr* window() {
        auto* w = static_cast<ParmsRdWrWindow*>(main->windows().get(WindowId::formParmsRdWr));
        return w ? w->window() : nullptr;
    }
    size_t sent() const {
        return GetParam() == Net::Fake ? fake->writes.size() : static_cast<size_t>(received);
    }
    // The modem's end goes away: the connection closes and nothing listens any more.
    void killModem() {
        if (GetParam() == Net::Fake) {
            fake->connectAnswer = platform::FakeSocket::ConnectAnswer::Error;
            fake->playClose();
            return;
        }
        server.close();
        for (QTcpSocket* s : peers) s->abort();
    }

    QTcpServer server;
    std::vector<QTcpSocket*> peers;
    qint64 received = 0;
    platform::FakeSocket* fake = nullptr;
    std::vector<std::string> shown;
};

TEST_P(BoxInSendTest, ABoxLeftOpenInsideAResendNeitherEndsTheRequestNorFreesTheWindow) {
    // The first box is the one shown from inside the resend; the user reads it for a while. Every
    // other box is answered at once.
    QPointer<formParmsRdWr> rdwr;
    bool heldOne = false;
    SetMessageBoxHandler([&](const MsgBoxRequest& request) {
        shown.push_back(request.text);
        if (heldOne || !rdwr) return DefaultAnswer(request);
        heldOne = true;
        // The box stays open until the window's timer has come due several times (kept short so
        // that they come quickly), or has stopped and can come due no more.
        int due = 0;
        const QMetaObject::Connection counting =
            QObject::connect(rdwr->timerResponse, &QTimer::timeout, [&] { ++due; });
        EXPECT_TRUE(runEventsUntil([&] {
            if (!rdwr || !rdwr->timerResponse->isActive()) return true;
            if (rdwr->timerResponse->interval() > 5) rdwr->timerResponse->start(5);
            return due >= 5;
        }));
        QObject::disconnect(counting);
        EXPECT_TRUE(ModalLoopOpen());
        return DefaultAnswer(request);
    });
    // Until the test fires the time-out that meets the dead link, the window's own timer waits.
    HeldTimers heldTimer{ResponseTimerOf<formParmsRdWr>};

    main->RunCommand("Read");
    rdwr = window();
    ASSERT_TRUE(rdwr && rdwr->loaded());
    ASSERT_TRUE(runEventsUntil([&] { return sent() > 0; }, 5000)) << "the banner request went out";
    const size_t firstSend = sent();
    killModem();
    ASSERT_TRUE(runEventsUntil([&] { return !portPrimary().GetTcpConnected(); }));

    // The response timer ends its wait: the resend meets the dead link and shows the box. From here
    // the window's timer runs by itself again: what it does while the box is open is the test.
    ASSERT_TRUE(rdwr->timerResponse->isActive());
    heldTimer.release();
    rdwr->timerResponse_Timer();
    ASSERT_TRUE(heldOne) << "the resend showed no box";

    ASSERT_TRUE(rdwr) << "the window was freed under the send";
    EXPECT_TRUE(rdwr->loaded()) << "the request was ended while its send was still waiting";
    EXPECT_EQ(rdwr->logic.state(), TransferState::Banner) << "still at the banner request";
    EXPECT_EQ(shown.size(), 1u) << shown.back();
    EXPECT_TRUE(rdwr->timerResponse->isActive()) << "the reply's wait starts once the send returned";
    EXPECT_GE(rdwr->timerResponse->interval(), kResponseTimeoutMs);
    EXPECT_EQ(sent(), firstSend) << "nothing reached the modem after it went away";

    // The request goes on from there and ends as it would have, with its own message. Its time-outs
    // come at once, but from the window's own timer: a window closed outside any event, from the
    // test's own call, would wait for a main loop the test never runs to be freed.
    ASSERT_TRUE(runEventsUntil([&] {
        if (rdwr && rdwr->timerResponse->isActive() && rdwr->timerResponse->interval() > 1)
            rdwr->timerResponse->start(1);
        return !rdwr || !rdwr->loaded();
    }));
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.back().find("Unit not responding"), std::string::npos) << shown.back();
    EXPECT_TRUE(runEventsUntil([&] { return !rdwr; })) << "a closed window is freed once nothing runs on it";
}

INSTANTIATE_TEST_SUITE_P(Links, BoxInSendTest, ::testing::Values(Net::Fake, Net::Loopback), NetName);

}  // namespace
}  // namespace tgx::test
