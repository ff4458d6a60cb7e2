// A box shown from inside a send of a window's own while its reply is due, over a TCP link whose
// modem goes away: Read Parameters' resend finds the connection gone and tries again; the
// acknowledgement the port sends for Memory Read's run, of a message that came as the link went,
// tries it as well. The port shows the refusal in a box that the user leaves open. Whatever runs
// while that box is open (the window's response timer above all) must not end the request or free
// the window underneath the send that is still waiting for the box. Read Parameters runs on the fake
// socket and on a real loopback connection; Memory Read on the fake socket, which hands up the
// modem's last message after its close.
#include <QHostAddress>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include "deck/radiotables.h"
#include "link/dmpframe.h"
#include "platform/modal.h"
#include "shell/shell_fixture.h"
#include "transfer/formmemread.h"
#include "transfer/formparmsrdwr.h"
#include "transfer_fixture.h"
#include "windowclock.h"

namespace tgx::test {
namespace {

enum class Net { Fake, Loopback };

// The windows that send, each with the send of its own that meets the dead link.
enum class Sender { ParmsReadWrite, MemoryRead };

struct BoxCase {
    Sender sender;
    Net net;
};

std::string CaseName(const ::testing::TestParamInfo<BoxCase>& info) {
    return std::string(info.param.sender == Sender::ParmsReadWrite ? "ParmsReadWrite" : "MemoryRead") +
           (info.param.net == Net::Fake ? "FakeSocket" : "Loopback");
}

class BoxInSendTest : public ShellTest, public ::testing::WithParamInterface<BoxCase> {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        InitRadioTables();
        if (net() == Net::Loopback) {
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
            if (net() == Net::Fake) {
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
        port.tcpRemotePort = net() == Net::Loopback ? server.serverPort() : 23;
        port.tcpUseIpPort = true;
        port.RestoreTcpUseIpPort();
        workingParms = currentParms = ModemRecord();
    }
    void TearDown() override {
        SetMessageBoxHandler({});
        main.reset();
        ReleaseCommPorts();
        workingParms = currentParms = RadioParms{};
        engineeringFlag = false;
        ShellTest::TearDown();
    }

    Net net() const { return GetParam().net; }
    formParmsRdWr* window() {
        auto* w = static_cast<ParmsRdWrWindow*>(main->windows().get(WindowId::formParmsRdWr));
        return w ? w->window() : nullptr;
    }
    formMemRead* memRead() {
        auto* w = static_cast<MemReadWindow*>(main->windows().get(WindowId::formMemRead));
        return w ? w->window() : nullptr;
    }
    size_t sent() const {
        return GetParam().net == Net::Fake ? fake->writes.size() : static_cast<size_t>(received);
    }
    // The modem's end goes away: the connection closes and nothing listens any more.
    void killModem() {
        if (net() == Net::Fake) {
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

TEST_P(BoxInSendTest, ABoxLeftOpenInsideASendNeitherEndsTheRequestNorFreesTheWindow) {
    const bool rdwr = GetParam().sender == Sender::ParmsReadWrite;
    // The window and its response timer, whichever window it is.
    QPointer<QWidget> window;
    QPointer<QTimer> timer;
    bool heldOne = false;
    // The first box is the one shown from inside the send; the user reads it for a while. Every
    // other box is answered at once.
    SetMessageBoxHandler([&](const MsgBoxRequest& request) {
        shown.push_back(request.text);
        if (heldOne || !window) return DefaultAnswer(request);
        heldOne = true;
        // The box stays open until the window's timer has come due several times (kept short so
        // that they come quickly), or has stopped and can come due no more.
        int due = 0;
        const QMetaObject::Connection counting = QObject::connect(timer, &QTimer::timeout, [&] { ++due; });
        EXPECT_TRUE(runEventsUntil([&] {
            if (!window || !timer || !timer->isActive()) return true;
            if (timer->interval() > 5) timer->start(5);
            return due >= 5;
        }));
        QObject::disconnect(counting);
        EXPECT_TRUE(ModalLoopOpen());
        return DefaultAnswer(request);
    });
    // Until the test brings the box about, the window's own timer waits.
    HeldTimers heldTimer{[](const QObject* t) {
        return ResponseTimerOf<formParmsRdWr>(t) || ResponseTimerOf<formMemRead>(t);
    }};

    if (rdwr) {
        main->RunCommand("Read");
        window = this->window();
        ASSERT_TRUE(window && this->window()->loaded());
        timer = this->window()->timerResponse;
    } else {
        engineeringFlag = true;
        main->RunCommand("menuEngReadMem");
        window = memRead();
        ASSERT_TRUE(window && memRead()->loaded());
        timer = memRead()->timerResponse;
        memRead()->buttonRead->click();
    }
    ASSERT_TRUE(runEventsUntil([&] { return sent() > 0; }, 5000)) << "the request went out";
    const size_t firstSend = sent();
    killModem();
    ASSERT_TRUE(runEventsUntil([&] { return !portPrimary().GetTcpConnected(); }));

    // The send that meets the dead link shows the box. From here the window's timer runs by itself
    // again: what it does while the box is open is the test.
    ASSERT_TRUE(timer->isActive()) << "the reply is due";
    heldTimer.release();
    if (rdwr) {
        // The response timer ends its wait: the resend meets the dead link.
        this->window()->timerResponse_Timer();
    } else {
        // The modem's last words, not the read's reply, came as the link went: the port
        // acknowledges them for the read that holds the line.
        fake->playData(MessDmp("001:Bye", 1, kTextOpcode, 0));
    }
    ASSERT_TRUE(heldOne) << "the send showed no box";

    ASSERT_TRUE(window) << "the window was freed under the send";
    if (rdwr) {
        EXPECT_TRUE(this->window()->loaded()) << "the request was ended while its send was still waiting";
        EXPECT_EQ(this->window()->logic.state(), TransferState::Banner) << "still at the banner request";
    } else {
        EXPECT_TRUE(memRead()->loaded());
        EXPECT_EQ(memRead()->logic.requestState(), MemReadLogic::AwaitAck)
            << "the read was ended while the send was still waiting";
    }
    EXPECT_EQ(shown.size(), 1u) << shown.back();
    EXPECT_TRUE(timer->isActive()) << "the reply's wait goes on once the send returned";
    if (rdwr) {
        EXPECT_GE(timer->interval(), kResponseTimeoutMs);
    }
    EXPECT_EQ(sent(), firstSend) << "nothing reached the modem after it went away";

    // The request goes on from there and ends as it would have, with its own message. Its time-outs
    // come at once, but from the window's own timer: a window closed outside any event, from the
    // test's own call, would wait for a main loop the test never runs to be freed.
    const std::string failure = rdwr ? "Unit not responding" : "Unable to Complete Reading of Memory!";
    ASSERT_TRUE(runEventsUntil([&] {
        if (timer && timer->isActive() && timer->interval() > 1) timer->start(1);
        return rdwr ? !window || !this->window()->loaded() : shown.size() > 1;
    }));
    ASSERT_FALSE(shown.empty());
    EXPECT_NE(shown.back().find(failure), std::string::npos) << shown.back();
    if (rdwr) {
        EXPECT_TRUE(runEventsUntil([&] { return !window; }))
            << "a closed window is freed once nothing runs on it";
    }
}

INSTANTIATE_TEST_SUITE_P(Windows, BoxInSendTest,
                         ::testing::Values(BoxCase{Sender::ParmsReadWrite, Net::Fake},
                                           BoxCase{Sender::ParmsReadWrite, Net::Loopback},
                                           BoxCase{Sender::MemoryRead, Net::Fake}),
                         CaseName);

}  // namespace
}  // namespace tgx::test
