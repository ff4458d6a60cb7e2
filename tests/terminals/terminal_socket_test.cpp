// The TCP and UDP terminals: on fake sockets their activation and the destination of a UDP
// terminal; on real sockets a TCP terminal against a loopback server and a UDP terminal against a
// loopback peer.
#include <QAccessible>
#include <QCheckBox>
#include <QHostAddress>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>

#include "controls/numfield/spinval.h"
#include "core/inifile.h"
#include "platform/ini.h"
#include "terminals/formhextext.h"
#include "terminals_fixture.h"
#include "windowbase/displaysink.h"

namespace tgx::test {

class SocketTerminalTest : public PortToolTest {
  protected:
    formHexText* open(WindowId id, const char* menu) {
        main->RunCommand(menu);
        auto* entry = dynamic_cast<TerminalWindow*>(main->windows().get(id));
        EXPECT_TRUE(entry && entry->loaded());
        return entry ? entry->window() : nullptr;
    }
    static std::string rx(formHexText* w) {
        w->rxSink()->flush();
        return w->textRxedData->toPlainText().toLatin1().toStdString();
    }
    static int count(const std::vector<std::string>& calls, const std::string& call) {
        return static_cast<int>(std::count(calls.begin(), calls.end(), call));
    }
};

TEST_F(SocketTerminalTest, ActivatingAConnectedTcpTerminalKeepsItsConnection) {
    tcpPrimary->connectAnswer = platform::FakeSocket::ConnectAnswer::Connect;
    formHexText* w = open(WindowId::terminalTextTcp, "menuUtilsTextTcp");
    ASSERT_TRUE(w);
    w->textRemotePort->setText("4001");
    w->buttonTcpUdp->click();
    ASSERT_TRUE(runEventsUntil([&] { return portPrimary().GetTcpConnected(); }, 3000));
    EXPECT_EQ(w->buttonTcpUdp->text().toStdString(), "Disc&onnect");
    // The nine characters after a connect to a port other than 23 are dropped.
    tcpPrimary->playData("12345", "127.0.0.1", 4001);
    tcpPrimary->playData("6789ABCDEF", "127.0.0.1", 4001);
    EXPECT_EQ(rx(w), "[127.0.0.1] - \nABCDEF");
    ASSERT_TRUE(runEventsUntil([&] { return !w->timerTcpDelay->isActive(); }, 3000));

    const int connects = count(tcpPrimary->calls, "connect");
    w->Form_Activate();
    w->Form_Activate();
    EXPECT_EQ(count(tcpPrimary->calls, "connect"), connects);
    EXPECT_TRUE(portPrimary().GetTcpConnected());
    EXPECT_EQ(w->buttonTcpUdp->text().toStdString(), "Disc&onnect");
    EXPECT_EQ(w->textRemotePort->Text().toStdString(), "4001");
    // The connection goes on as it was: no new connect delay, no new peer header.
    tcpPrimary->playData("more", "127.0.0.1", 4001);
    EXPECT_EQ(rx(w), "[127.0.0.1] - \nABCDEFmore");
}

// The first nine characters after a Connect to a port other than 23 are dropped, those a peer sends
// as it takes the connection, while the Connect still waits, among them; towards port 23 none.
TEST_F(SocketTerminalTest, TheConnectDelayCountsAGreetingThatComesWhileTheConnectWaits) {
    struct Row {
        int remotePort;
        const char* greeting;  // sent as the peer takes the connection
        const char* after;     // sent once the Connect is done
        const char* shown;
    };
    const Row rows[] = {{4001, "BANNER", "0123456789", "3456789"},
                        {4001, "", "0123456789", "9"},
                        {23, "BANNER", "0123456789", "BANNER0123456789"}};
    // The peer greets as the port tells of the connection, inside the Connect's wait.
    struct Greeter : QObject, CommCallbacks {
        platform::FakeSocket* socket = nullptr;
        std::string greeting;
        int16_t port = 0;
        void TcpConnect(bool connected) override {
            if (connected && !greeting.empty()) socket->playData(greeting, "127.0.0.1", port);
        }
    } peer;
    peer.socket = tcpPrimary;
    formHexText* w = open(WindowId::terminalTextTcp, "menuUtilsTextTcp");
    ASSERT_TRUE(w);
    portPrimary().RegisterForTcpConnect(&peer, false, false);
    tcpPrimary->connectAnswer = platform::FakeSocket::ConnectAnswer::Connect;
    for (const Row& r : rows) {
        SCOPED_TRACE(std::to_string(r.remotePort) + " " + r.greeting);
        if (portPrimary().GetTcpConnected()) w->buttonTcpUdp->click();  // Disconnect
        w->buttonClearRx_Click();
        w->textRemotePort->setText(QString::number(r.remotePort));
        peer.greeting = r.greeting;
        peer.port = static_cast<int16_t>(r.remotePort);
        w->buttonTcpUdp->click();  // Connect
        ASSERT_TRUE(portPrimary().GetTcpConnected());
        tcpPrimary->playData(r.after, "127.0.0.1", peer.port);
        EXPECT_EQ(rx(w), std::string("[127.0.0.1] - \n") + r.shown);
    }
    portPrimary().DeRegisterForAllTcp(&peer, false);
}

// A line the connection did not take is not listed as sent, whether the socket fails the write or
// takes none of it; the same line goes out and is listed once the socket takes it.
TEST_F(SocketTerminalTest, ALineTheConnectionDidNotTakeIsNotListedAsSent) {
    tcpPrimary->connectAnswer = platform::FakeSocket::ConnectAnswer::Connect;
    formHexText* w = open(WindowId::terminalTextTcp, "menuUtilsTextTcp");
    ASSERT_TRUE(w);
    w->textRemotePort->setText("4001");
    w->buttonTcpUdp->click();
    ASSERT_TRUE(runEventsUntil([&] { return portPrimary().GetTcpConnected(); }, 3000));
    auto listed = [&] {
        w->txSink()->flush();
        return w->textTxedData->toPlainText().toStdString();
    };
    w->textTxData->setText("hello");
    tcpPrimary->failWrites = true;
    w->buttonSend->click();
    EXPECT_EQ(listed(), "");
    tcpPrimary->failWrites = false;
    tcpPrimary->writeCapacity = 0;
    w->buttonSend->click();
    EXPECT_EQ(listed(), "");
    EXPECT_TRUE(tcpPrimary->writes.empty() || tcpPrimary->writes.back().empty());

    tcpPrimary->writeCapacity = -1;
    w->buttonSend->click();
    ASSERT_FALSE(tcpPrimary->writes.empty());
    EXPECT_EQ(tcpPrimary->writes.back(), "hello\r\n");
    EXPECT_EQ(listed(), "hello");
}

// While a peer's connection runs, the fields show its end of it; Disconnect goes back to the ports
// the user set: the channel listens on them again and the settings keep them.
TEST_F(SocketTerminalTest, DisconnectListensAgainOnThePortsTheUserSet) {
    formHexText* w = open(WindowId::terminalTextTcp, "menuUtilsTextTcp");
    ASSERT_TRUE(w);
    w->textLocalPort->setText("4000");
    w->textRemotePort->setText("4001");
    w->ReopenIpChannel();
    tcpPrimary->peerPortValue = 30123;
    tcpPrimary->playIncoming(1, "127.0.0.1");
    ASSERT_TRUE(runEventsUntil([&] { return w->buttonTcpUdp->text() == "Disc&onnect"; }, 3000));
    EXPECT_EQ(w->textRemotePort->NumVal(), 30123);
    EXPECT_TRUE(w->textRemotePort->Locked());

    tcpPrimary->calls.clear();
    w->buttonTcpUdp->click();
    EXPECT_EQ(w->buttonTcpUdp->text().toStdString(), "C&onnect");
    EXPECT_EQ(count(tcpPrimary->calls, "listen"), 1);
    EXPECT_EQ(count(tcpPrimary->calls, "remote 4001"), 1);
    EXPECT_EQ(count(tcpPrimary->calls, "remote 30123"), 0);
    EXPECT_EQ(w->textLocalPort->NumVal(), 4000);
    EXPECT_EQ(w->textRemotePort->NumVal(), 4001);
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
    auto* entry = dynamic_cast<TerminalWindow*>(main->windows().get(WindowId::terminalTextTcp));
    entry->SaveFormParameters(ini(), "TCP Socket Text Window");
    EXPECT_EQ(ReadIniValue(ini(), "TCP Socket Text Window", "Local Port", ""), "4000");
    EXPECT_EQ(ReadIniValue(ini(), "TCP Socket Text Window", "Remote Port", ""), "4001");
}

// A line a UDP terminal could not send, the socket refusing the datagram or the channel closed under
// it, is told with the reason and not listed as sent; once the channel takes it, it goes and is listed.
TEST_F(SocketTerminalTest, ALineTheUdpChannelDidNotSendIsToldAndNotListed) {
    formHexText* w = open(WindowId::terminalTextUdp, "menuUtilsTextUdp");
    ASSERT_TRUE(w);
    const struct {
        const char* what;
        std::function<void()> fail, mend;
        const char* why;
    } cases[] = {
        {"refused", [&] { udpPrimary->failWrites = true; }, [&] { udpPrimary->failWrites = false; },
         "write failed in the fake"},
        {"closed", [&] { udpPrimary->playClose(); }, [&] { w->ReopenIpChannel(); }, "Socket not open"},
    };
    w->textRemotePort->setText("5001");
    w->buttonTcpUdp->click();
    ASSERT_TRUE(portPrimary().GetUdpOpened());
    auto listed = [&] {
        w->txSink()->flush();
        return w->textTxedData->toPlainText().toStdString();
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w->txSink()->clear();
        boxes.clear();
        udpPrimary->writes.clear();
        w->textTxData->setText(QString("hello ") + c.what);
        c.fail();
        w->buttonSend->click();
        EXPECT_EQ(listed(), "");
        EXPECT_TRUE(udpPrimary->writes.empty());
        EXPECT_EQ(test::BoxTexts(boxes),
                  std::string("Could Not Send Data to the Remote Host!\r\n") + c.why + "|");
        for (const MsgBoxRequest& box : boxes.shown()) EXPECT_EQ(box.title, "Socket Error");

        c.mend();
        w->buttonSend->click();
        EXPECT_EQ(udpPrimary->writes, std::vector<std::string>{std::string("hello ") + c.what + "\r\n"});
        EXPECT_EQ(listed(), std::string("hello ") + c.what);
    }
}

TEST_F(SocketTerminalTest, UdpTerminalSendsToItsHostUnlessToldToFollowTheSender) {
    formHexText* w = open(WindowId::terminalTextUdp, "menuUtilsTextUdp");
    ASSERT_TRUE(w);
    w->textRemoteHost->setText("127.0.0.1");
    w->textRemotePort->setText("5001");
    w->buttonTcpUdp->click();
    EXPECT_EQ(portPrimary().GetUdpRemotePort(), 5001);
    EXPECT_NE(w->windowTitle().toStdString().find("-> 127.0.0.1:5001"), std::string::npos)
        << w->windowTitle().toStdString();
    udpPrimary->playData("hi", "127.0.0.2", 6000);
    EXPECT_EQ(rx(w), "[127.0.0.2] - \nhi");
    EXPECT_EQ(portPrimary().GetUdpRemotePort(), 5001);  // still where it was told to send
    EXPECT_NE(w->windowTitle().toStdString().find("-> 127.0.0.1:5001"), std::string::npos);
    w->checkReplyToSender->setChecked(true);
    udpPrimary->playData("again", "127.0.0.2", 6000);
    EXPECT_EQ(portPrimary().GetUdpRemotePort(), 6000);
    EXPECT_NE(w->windowTitle().toStdString().find("-> 127.0.0.2:6000"), std::string::npos)
        << w->windowTitle().toStdString();
    // The first sender's header starts the pane; another's starts a line of its own.
    udpPrimary->playData("third", "127.0.0.3", 6000);
    EXPECT_EQ(rx(w), "[127.0.0.2] - \nhiagain\n[127.0.0.3] - \nthird");
}

// A terminal whose local port cannot be had (one below 1024 without the privilege): its opening
// opens the channel on the port's own target and then on its fields, and each opening of the window
// shows one box, with the socket's reason.
TEST_F(SocketTerminalTest, ATerminalThatCannotTakeItsLocalPortSaysWhyOnce) {
    struct Case {
        WindowId id;
        const char* menu;
        platform::FakeSocket* socket;
        const char* call;
        const char* reason;
    };
    tcpPrimary->listenResult = platform::kSocketErrorAccess;
    udpPrimary->openResult = platform::kSocketErrorAccess;
    const Case cases[] = {
        {WindowId::terminalTextTcp, "menuUtilsTextTcp", tcpPrimary, "listen", "listen refused by the fake"},
        {WindowId::terminalHexUdp, "menuUtilsHexUdp", udpPrimary, "open", "open refused by the fake"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.menu);
        for (int opening = 0; opening < 2; ++opening) {
            boxes.clear();
            c.socket->calls.clear();
            formHexText* w = open(c.id, c.menu);
            ASSERT_TRUE(w);
            EXPECT_GE(count(c.socket->calls, c.call), 2);
            ASSERT_EQ(boxes.shown().size(), 1u);
            EXPECT_EQ(boxes.shown()[0].text,
                      std::string("Unable to Connect to the Remote Host!\r\n") + c.reason);
            EXPECT_EQ(boxes.shown()[0].title, "Socket Error");
            main->windows().get(c.id)->unload();
        }
    }
}

class LoopbackTerminalTest : public SocketTerminalTest {
  protected:
    bool realSockets() const override { return true; }
};

// A TCP terminal whose local port another program holds listens nowhere, and its caption says so
// rather than show an empty address; once it has the port, the caption shows where it listens. The
// panes carry their captions' names for screen readers.
TEST_F(LoopbackTerminalTest, TheCaptionSaysWhetherTheLocalPortIsBound) {
    QTcpServer holder;
    ASSERT_TRUE(holder.listen(QHostAddress::Any));
    const int port = holder.serverPort();
    const std::string settings = dir.path("terminal.ini");
    ASSERT_TRUE(ini::WriteProfileString(settings, "TCP Terminal", "Local Port", std::to_string(port)));
    main->windows().get(WindowId::terminalTextTcp)->RestoreFormParameters(settings, "TCP Terminal");
    formHexText* w = open(WindowId::terminalTextTcp, "menuUtilsTextTcp");
    ASSERT_TRUE(w);
    EXPECT_EQ(w->windowTitle().toStdString(),
              "TCP ASCII Terminal : port " + std::to_string(port) + " not bound -> 127.0.0.1:23");
    for (auto [pane, name] : {std::pair{static_cast<QWidget*>(w->textRxedData), "Rx Data"},
                              std::pair{static_cast<QWidget*>(w->textTxedData), "Tx Data"}}) {
        QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(pane);
        ASSERT_NE(accessible, nullptr);
        EXPECT_TRUE(accessible->text(QAccessible::Name).startsWith(name))
            << accessible->text(QAccessible::Name).toStdString();
    }

    main->windows().get(WindowId::terminalTextTcp)->unload();
    holder.close();
    w = open(WindowId::terminalTextTcp, "menuUtilsTextTcp");
    ASSERT_TRUE(w);
    ASSERT_FALSE(portPrimary().GetTcpLocalAddr().empty()) << "the port was not had the second time";
    EXPECT_EQ(w->windowTitle().toStdString(), "TCP ASCII Terminal : " + portPrimary().GetTcpLocalAddr() +
                                                  ":" + std::to_string(port) + " -> 127.0.0.1:23");
}

// A connection made from local port 0 runs on a port the system picked, which the window shows while
// it runs.
TEST_F(LoopbackTerminalTest, TcpTerminalAgainstALoopbackServer) {
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost));
    QTcpSocket* peer = nullptr;
    QObject::connect(&server, &QTcpServer::newConnection, [&] { peer = server.nextPendingConnection(); });
    formHexText* w = open(WindowId::terminalTextTcp, "menuUtilsTextTcp");
    ASSERT_TRUE(w);
    w->textRemoteHost->setText("127.0.0.1");
    w->textRemotePort->setText(QString::number(server.serverPort()));
    w->textLocalPort->setText("0");
    w->buttonTcpUdp->click();
    ASSERT_TRUE(runEventsUntil([&] { return peer && portPrimary().GetTcpConnected(); }, 5000))
        << boxes.shown().size();
    // The window shows the connection's own end: its address and the port the system gave it.
    EXPECT_EQ(w->textLocalAddr->text(), "127.0.0.1");
    EXPECT_EQ(w->textLocalPort->NumVal(), peer->peerPort());
    EXPECT_TRUE(w->windowTitle().endsWith(
        QString(" : 127.0.0.1:%1 -> 127.0.0.1:%2").arg(peer->peerPort()).arg(server.serverPort())))
        << w->windowTitle().toStdString();
    w->textTxData->setText("hello");
    w->buttonSend->click();
    QByteArray got;
    ASSERT_TRUE(runEventsUntil(
        [&] {
            got += peer->readAll();
            return got == "hello\r\n";
        },
        3000))
        << got.toStdString();
    // The first nine characters after a connect to a port other than 23 are dropped.
    peer->write("123456789answer");
    ASSERT_TRUE(runEventsUntil([&] { return rx(w).find("answer") != std::string::npos; }, 3000)) << rx(w);
    EXPECT_EQ(rx(w).find("123"), std::string::npos);

    // Disconnect listens again on the local port the user set, not on the one the connection ran
    // on, with no box, and keeps it as the setting.
    boxes.clear();
    w->buttonTcpUdp->click();
    EXPECT_FALSE(portPrimary().GetTcpConnected());
    EXPECT_TRUE(boxes.shown().empty()) << boxes.shown()[0].text;
    EXPECT_EQ(w->textLocalPort->NumVal(), 0);
    auto* entry = dynamic_cast<TerminalWindow*>(main->windows().get(WindowId::terminalTextTcp));
    EXPECT_EQ(entry->fields().localPort, 0);
    EXPECT_EQ(entry->fields().remotePort, server.serverPort());
}

TEST_F(LoopbackTerminalTest, UdpTerminalAgainstALoopbackPeer) {
    QUdpSocket peer;
    ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
    quint16 freePort = 0;
    {
        QUdpSocket probe;
        ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
        freePort = probe.localPort();
    }
    formHexText* w = open(WindowId::terminalHexUdp, "menuUtilsHexUdp");
    ASSERT_TRUE(w);
    w->textRemoteHost->setText("127.0.0.1");
    w->textRemotePort->setText(QString::number(peer.localPort()));
    w->textLocalPort->setText(QString::number(freePort));
    w->buttonTcpUdp->click();
    ASSERT_TRUE(portPrimary().GetUdpOpened());
    w->textTxData->setText("01 02 FF ");
    w->buttonSend->click();
    QByteArray got;
    ASSERT_TRUE(runEventsUntil(
        [&] {
            while (peer.hasPendingDatagrams()) {
                QByteArray d(static_cast<int>(peer.pendingDatagramSize()), 0);
                peer.readDatagram(d.data(), d.size());
                got += d;
            }
            return got.size() >= 3;
        },
        3000));
    EXPECT_EQ(got, QByteArray("\x01\x02\xff", 3));
    peer.writeDatagram("AB", QHostAddress::LocalHost, freePort);
    ASSERT_TRUE(runEventsUntil([&] { return rx(w).find("41 42 ") != std::string::npos; }, 3000)) << rx(w);
}

}  // namespace tgx::test
