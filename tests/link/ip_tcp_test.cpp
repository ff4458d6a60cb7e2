// The TCP channel: the port over loopback TCP (plain and NVX), the listening open with its peer
// check, sending, and the error and close events.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <memory>

#include "link/formsocketdialog.h"
#include "port_fixture.h"
#include "testsupport.h"

namespace tgx::test {
namespace {

struct IpWindow : RecordingWindow {
    void RxTcpData(std::string& s, std::string peer, int port) override {
        note("Tcp:" + s + "@" + peer + ":" + std::to_string(port));
    }
    void TcpConnect(bool c) override { note(c ? "Connect" : "Disconnect"); }
    void TcpLastError(int& code, std::string&) override { note("TcpError:" + std::to_string(code)); }
    bool saw(const std::string& what) const { return std::find(log.begin(), log.end(), what) != log.end(); }
};

quint16 freeTcpPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    return probe.serverPort();
}

// A modem on loopback: takes connections, keeps what it receives, answers with `reply`.
struct LoopbackModem {
    QTcpServer server;
    std::vector<QTcpSocket*> peers;
    std::string received;
    std::function<std::string(const std::string&)> reply;

    bool listen(quint16 port = 0) {
        if (!server.listen(QHostAddress::LocalHost, port)) return false;
        QObject::connect(&server, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server.nextPendingConnection()) {
                peers.push_back(s);
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] {
                    const QByteArray d = s->readAll();
                    const std::string got(d.constData(), static_cast<size_t>(d.size()));
                    received += got;
                    if (reply) {
                        const std::string r = reply(got);
                        s->write(r.data(), static_cast<qint64>(r.size()));
                    }
                });
            }
        });
        return true;
    }
    quint16 port() const { return server.serverPort(); }
};

class TcpLoopbackTest : public PortTest {
  protected:
    platform::NetSocket tcp;
    LoopbackModem modem;
    IpWindow window;

    void SetUp() override {
        PortTest::SetUp();
        port->InitTcpCtrl(&tcp);
    }
    void TearDown() override { port.reset(); }
};

TEST_F(TcpLoopbackTest, PortRunsOverTcpBothWaysAndReconnectsAfterPeerClose) {
    ASSERT_TRUE(modem.listen());
    modem.reply = [](const std::string&) { return std::string("OK\r\n"); };
    port->tcpRemoteHost = "127.0.0.1";
    port->tcpRemotePort = modem.port();
    port->tcpUseIpPort = true;
    port->RestoreTcpUseIpPort();
    ASSERT_TRUE(port->GetWorkingTcpUseIpPort());

    port->RegisterForRawData(&window);  // opens the port: a connect through the dialog
    port->RegisterForTcpConnect(&window, false, false);
    port->RegisterForTcpData(&window, false, false);
    ASSERT_TRUE(port->GetCommPortOpen());
    EXPECT_TRUE(port->GetTcpWasConnected());

    EXPECT_EQ(port->SendString("LIST\r", PortTxMode::BufferedNoHandshake), 5);
    EXPECT_EQ(port->GetTxBytes(), 5);
    ASSERT_TRUE(runEventsUntil([&] { return window.saw("Raw:OK\r\n"); }));
    EXPECT_EQ(modem.received, "LIST\r");
    EXPECT_EQ(port->GetRxBytes(), 4);
    // The same chunk reaches the TCP data windows with the peer's address and port.
    EXPECT_TRUE(window.saw("Tcp:OK\r\n@127.0.0.1:" + std::to_string(platform::ToControlPort(modem.port()))));

    modem.peers.back()->disconnectFromHost();
    ASSERT_TRUE(runEventsUntil([&] { return window.saw("Disconnect"); }));
    EXPECT_FALSE(port->GetCommPortOpen());

    // The next send connects again on its own.
    EXPECT_EQ(port->SendString("AGAIN\r", PortTxMode::BufferedNoHandshake), 6);
    ASSERT_TRUE(runEventsUntil([&] { return modem.received == "LIST\rAGAIN\r"; }));
    EXPECT_EQ(modem.peers.size(), 2u);
    EXPECT_TRUE(boxes.shown().empty()) << shownTexts();
}

TEST_F(TcpLoopbackTest, NvxModeUsesPort6666AndHandsTextLinesUp) {
    // The NVX port is the protocol's: where another test holds it for a moment, this one waits.
    ASSERT_TRUE(runEventsUntil([&] { return modem.listen(6666); }, kFixedPortWaitMs))
        << "port 6666 stays taken";
    modem.reply = [](const std::string& got) {
        return got == "ATI\r" ? std::string("TGX modem 2.1\r\nOK\r\n") : std::string("ERROR\r\n");
    };
    port->tcpRemoteHost = "127.0.0.1";
    port->tcpRemotePort = 23;  // NVX mode ignores it
    port->tcpUseNvxPort = true;
    port->RestoreTcpUseNvxPort();
    port->RegisterForRxCrLf(&window);
    ASSERT_TRUE(port->GetCommPortOpen()) << shownTexts();
    EXPECT_EQ(port->GetWorkingTcpRemotePort(), 6666);

    port->SendString("ATI\r", PortTxMode::BufferedNoHandshake);
    ASSERT_TRUE(runEventsUntil([&] { return window.log.size() >= 2; }));
    EXPECT_EQ(window.log[0], "Line:TGX modem 2.1\r\n");
    EXPECT_EQ(window.log[1], "Line:OK\r\n");
}

TEST_F(TcpLoopbackTest, RefusedConnectEndsTheWaitWithItsErrorAndStaysClosed) {
    const quint16 closedPort = freeTcpPort();
    ASSERT_NE(closedPort, 0);
    port->RegisterForTcpData(&window, false, false);
    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_FALSE(port->ConnectTcp("127.0.0.1", closedPort, 0, true, true));
    EXPECT_LT(elapsed.elapsed(), 5000);  // the error ended the wait, not the 50 s limit
    EXPECT_TRUE(window.saw("TcpError:" + std::to_string(platform::kSocketErrorConnectFailed)));

    // One failure, one box: the opener's verdict with the socket's reason.
    ASSERT_EQ(boxes.shown().size(), 1u) << shownTexts();
    EXPECT_EQ(boxes.shown()[0].text.rfind("Unable to Connect to the Remote Host!\r\n24053 - ", 0), 0u)
        << shownTexts();
    EXPECT_EQ(boxes.shown()[0].title, "Socket Error");
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::None);
    // Not put back to listening behind the user's back.
    EXPECT_FALSE(port->GetTcpListening());
    EXPECT_FALSE(port->GetTcpConnected());
}

// A port set to a TCP modem that refuses: opening at start-up, the windows' opens and their
// resends tell the refusal once; once a connection was made, a new refusal is told again.
TEST_F(TcpLoopbackTest, ARefusedModemIsToldOnceHoweverOftenThePortTriesAgain) {
    const quint16 modemPort = freeTcpPort();
    ASSERT_NE(modemPort, 0);
    port->tcpRemoteHost = "127.0.0.1";
    port->tcpRemotePort = modemPort;
    port->tcpUseIpPort = true;
    port->RestoreTcpUseIpPort();
    port->ForceCommPortOpen(PortTxMode::BufferedNoHandshake, 9600, 8, 1, "n");
    ASSERT_EQ(boxes.shown().size(), 1u) << shownTexts();
    // The socket's error number and text, which names the modem tried and what to check.
    EXPECT_EQ(boxes.shown()[0].text, "24053 - Connecting to 127.0.0.1:" + std::to_string(modemPort) +
                                         " failed: Connection refused.\r\nCheck the remote host and port, "
                                         "and that the device there is on and takes connections.");
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::Exclamation);
    port->RegisterForDmpData(&window);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(port->SendString("GETRev\r", PortTxMode::BufferedNoHandshake), 0);
    EXPECT_EQ(boxes.shown().size(), 1u) << shownTexts();
    EXPECT_FALSE(port->GetCommPortOpen());

    ASSERT_TRUE(modem.listen(modemPort));
    EXPECT_EQ(port->SendString("GETRev\r", PortTxMode::BufferedNoHandshake), 7);
    ASSERT_TRUE(runEventsUntil([&] { return modem.received == "GETRev\r"; }));
    modem.server.close();
    modem.peers.back()->abort();
    ASSERT_TRUE(runEventsUntil([&] { return !port->GetCommPortOpen(); }));
    port->SendString("GETRev\r", PortTxMode::BufferedNoHandshake);
    port->SendString("GETRev\r", PortTxMode::BufferedNoHandshake);
    EXPECT_EQ(boxes.shown().size(), 2u) << shownTexts();
}

TEST_F(TcpLoopbackTest, ListeningOpenTakesOnlyTheConfiguredHost) {
    const quint16 localPort = freeTcpPort();
    ASSERT_NE(localPort, 0);
    port->tcpRemoteHost = "127.0.0.1";
    port->tcpLocalPort = localPort;
    ASSERT_TRUE(port->RegisterForTcpConnect(&window, false, true));
    ASSERT_TRUE(port->GetTcpListening()) << shownTexts();
    port->RegisterForTcpData(&window, false, false);

    // A peer from another loopback address is turned away and the socket keeps listening.
    QTcpSocket stranger;
    bool strangerDropped = false;
    QObject::connect(&stranger, &QTcpSocket::disconnected, [&] { strangerDropped = true; });
    QObject::connect(&stranger, &QTcpSocket::errorOccurred, [&] { strangerDropped = true; });
    stranger.connectToHost(QHostAddress::LocalHostIPv6, localPort);
    if (runEventsUntil(
            [&] { return strangerDropped || stranger.state() == QAbstractSocket::ConnectedState; }) &&
        stranger.state() == QAbstractSocket::ConnectedState) {
        EXPECT_TRUE(runEventsUntil([&] { return strangerDropped; }));
    }
    EXPECT_FALSE(window.saw("Connect"));
    EXPECT_TRUE(port->GetTcpListening());

    QTcpSocket modemSide;
    modemSide.connectToHost(QHostAddress::LocalHost, localPort);
    ASSERT_TRUE(runEventsUntil([&] { return window.saw("Connect"); }));
    EXPECT_TRUE(port->GetTcpConnected());
    EXPECT_FALSE(port->GetTcpListening());
    modemSide.write("hi");
    ASSERT_TRUE(runEventsUntil([&] { return window.log.size() >= 2; }));
    EXPECT_EQ(window.log[1].rfind("Tcp:hi@127.0.0.1:", 0), 0u);
    // Not running as the port's transport, the data goes to the TCP windows only.
    EXPECT_EQ(std::count_if(window.log.begin(), window.log.end(),
                            [](const std::string& s) { return s.rfind("Raw:", 0) == 0; }),
              0);
}

// The channel on the fake control, for what a real peer cannot be made to do on cue.
class TcpFakeTest : public PortTest {
  protected:
    platform::FakeSocket tcp;
    IpWindow window;

    void SetUp() override {
        PortTest::SetUp();
        port->InitTcpCtrl(&tcp);
        tcp.connectAnswer = platform::FakeSocket::ConnectAnswer::Connect;
    }
    void TearDown() override { port.reset(); }
    void connectAsPort() {
        port->tcpUseIpPort = true;
        port->tcpRemotePort = 4001;
        port->RestoreTcpUseIpPort();
        ASSERT_TRUE(port->OpenCommPort(true));
        ASSERT_TRUE(port->GetCommPortOpen());
    }
    int count(const std::string& call) const {
        return static_cast<int>(std::count(tcp.calls.begin(), tcp.calls.end(), call));
    }
};

TEST_F(TcpFakeTest, SendStrTcpContinuesPartialWritesAndCountsWhatWasTaken) {
    connectAsPort();
    port->RegisterForTxComplete(&window);

    tcp.writeChunk = 3;  // a long text goes in parts, all of it, past any 16-bit count
    const std::string big(70000, 'x');
    EXPECT_EQ(port->SendString(big, PortTxMode::BufferedNoHandshake), 70000);
    std::string joined;
    for (const auto& w : tcp.writes) joined += w;
    EXPECT_EQ(joined, big);
    EXPECT_EQ(port->GetTxBytes(), 70000);
    ticks(1);
    EXPECT_EQ(window.log, std::vector<std::string>{"TxComplete"});

    // A socket that takes only part of it: the count, the counter and TxComplete follow that part.
    window.log.clear();
    tcp.writeChunk = -1;
    tcp.writeCapacity = 4;
    EXPECT_EQ(port->SendString("ABCDEFGH", PortTxMode::BufferedNoHandshake), 4);
    EXPECT_EQ(port->GetTxBytes(), 70004);
    tcp.writeCapacity = 0;
    EXPECT_EQ(port->SendString("IJ", PortTxMode::BufferedNoHandshake), 0);
    ticks(1);
    EXPECT_EQ(window.log, std::vector<std::string>{"TxComplete"});  // owed for the 4 bytes only
    ticks(1);
    EXPECT_EQ(window.log.size(), 1u);
}

TEST_F(TcpFakeTest, EmptyTextSendsACrAndChangesTheCallersText) {
    connectAsPort();
    std::string text;
    EXPECT_EQ(port->SendStrTcp(text, 0), 1);
    EXPECT_EQ(text, "\r");
    EXPECT_EQ(tcp.writes.back(), "\r");
}

TEST_F(TcpFakeTest, SendWithoutConnectionConnectsOnDemandOrSendsNothing) {
    port->tcpUseIpPort = true;
    port->RestoreTcpUseIpPort();
    tcp.connectAnswer = platform::FakeSocket::ConnectAnswer::Error;
    std::string text = "X";
    EXPECT_EQ(port->SendStrTcp(text, 1), 0);
    EXPECT_TRUE(tcp.writes.empty());
    EXPECT_EQ(count("connect"), 1);

    tcp.connectAnswer = platform::FakeSocket::ConnectAnswer::Connect;
    EXPECT_EQ(port->SendStrTcp(text, 1), 1);
    EXPECT_EQ(tcp.writes, std::vector<std::string>{"X"});
}

// A socket error is shown before the windows hear of it; the socket then listens again at once,
// or says why it cannot.
TEST_F(TcpFakeTest, ErrorEventShowsFirstTellsWindowsAndListensAgain) {
    for (const bool listens : {true, false}) {
        SCOPED_TRACE(listens);
        boxes.clear();
        window.log.clear();
        connectAsPort();
        port->RegisterForTcpData(&window, false, false);
        window.onCall = [&](const std::string&) { EXPECT_EQ(boxes.shown().size(), 1u); };
        tcp.calls.clear();
        tcp.listenResult = listens ? 0 : 1;
        tcp.playError(platform::kSocketErrorReset, "Connection reset by peer");
        ASSERT_EQ(boxes.shown().size(), listens ? 1u : 2u);
        EXPECT_EQ(boxes.shown()[0].text, "24054 - Connection reset by peer");
        EXPECT_EQ(boxes.shown()[0].title, "TalvoraGX");
        EXPECT_EQ(window.log, std::vector<std::string>{"TcpError:24054"});
        EXPECT_FALSE(port->GetCommPortOpen());
        EXPECT_EQ(count("listen"), 1);
        EXPECT_EQ(port->GetTcpListening(), listens);
        if (!listens) {
            EXPECT_EQ(boxes.shown()[1].text,
                      "Could Not Open Socket for Listening!\r\nlisten refused by the fake");
            EXPECT_EQ(boxes.shown()[1].title, "Socket Error");
        }
        window.onCall = nullptr;
        port->DeRegisterForAllTcp(&window, false);
    }
}

// A connect that fails with an error ends the listen its error event started with its reset.
TEST_F(TcpFakeTest, FailedConnectLeavesNothingListening) {
    tcp.connectAnswer = platform::FakeSocket::ConnectAnswer::Error;
    EXPECT_FALSE(port->ConnectTcp("127.0.0.1", 4001, 0, true, false));
    EXPECT_EQ(count("listen"), 1);
    EXPECT_FALSE(port->GetTcpListening());
    // So a listening open on that target listens afresh rather than taking the closed socket as open.
    EXPECT_TRUE(port->OpenTcp("127.0.0.1", 4001, 0, true));
    EXPECT_EQ(count("listen"), 2);
}

// A connect the socket refuses before it begins (a local port not bound, the network module
// missing) says why in the connect's one box, as a connect that failed on the wire does.
TEST_F(TcpFakeTest, AConnectRefusedBeforeItBeganSaysWhyInItsOneBox) {
    tcp.connectResult = platform::kSocketErrorOther;
    for (const bool showErrors : {true, false}) {
        SCOPED_TRACE(showErrors);
        boxes.clear();
        // Another host each time: a refusal already told for a target is not told again.
        const std::string host = showErrors ? "127.0.0.1" : "127.0.0.2";
        EXPECT_FALSE(port->ConnectTcp(host, 4001, 0, true, showErrors));
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text,
                  std::string(showErrors ? "Unable to Connect to the Remote Host!\r\n" : "") +
                      "24000 - connect refused by the fake");
        EXPECT_FALSE(port->GetTcpConnected());
    }
}

TEST_F(TcpFakeTest, SameTargetNeedsNoNewConnectButAListenResetsFirst) {
    EXPECT_TRUE(port->ConnectTcp("127.0.0.1", 4001, 0, true, true));
    EXPECT_TRUE(port->ConnectTcp("127.0.0.1", 4001, 0, true, true));
    EXPECT_EQ(count("connect"), 1);

    // A listening open while connected resets the connection first.
    const int resets = count("disconnect");
    EXPECT_TRUE(port->OpenTcp("127.0.0.1", 4001, 0, true));
    EXPECT_EQ(count("disconnect"), resets + 1);
    EXPECT_FALSE(port->GetTcpConnected());
    EXPECT_TRUE(port->GetTcpListening());
    // And a connect while listening does the same.
    EXPECT_TRUE(port->ConnectTcp("127.0.0.1", 4001, 0, true, true));
    EXPECT_EQ(count("disconnect"), resets + 2);
    EXPECT_FALSE(port->GetTcpListening());

    // In NVX mode the requested remote port does not count.
    port->SetWorkingTcpUseNvxPort(true);
    port->SetTcpRemotePort(6666);
    const int connects = count("connect");
    EXPECT_TRUE(port->ConnectTcp("127.0.0.1", 1234, 0, true, true));
    EXPECT_EQ(count("connect"), connects);
}

TEST_F(TcpFakeTest, IncomingConnectionAcceptedOnlyFromTheTargetHost) {
    ASSERT_TRUE(port->OpenTcp("10.0.0.5", 23, 2300, true));
    tcp.playIncoming(1, "10.0.0.9");
    tcp.playIncoming(2, "::ffff:10.0.0.5");
    EXPECT_EQ(count("refuse 1"), 1);
    EXPECT_EQ(count("accept 2"), 1);
    port->RegisterForTcpConnect(&window, false, false);
    ASSERT_TRUE(runEventsUntil([&] { return window.saw("Connect"); }));
    EXPECT_TRUE(port->GetTcpConnected());
}

TEST_F(TcpFakeTest, LeavingNvxModeRestoresTheConfiguredRemotePort) {
    port->tcpRemoteHost = "127.0.0.1";
    port->tcpRemotePort = 4001;
    port->tcpUseIpPort = true;
    port->RestoreTcpUseIpPort();
    port->OpenCommPort(true);
    ASSERT_TRUE(port->GetCommPortOpen());

    // A diagnostics window runs the port in NVX mode for a while...
    port->OverrideTcpUseNvxPort("127.0.0.1", 6666, 23, true, true);
    EXPECT_EQ(port->GetWorkingTcpRemotePort(), 6666);
    EXPECT_TRUE(port->GetCommPortOpen());
    // ...and the settings come back in the usual order.
    port->RestoreTcpUseIpPort();
    port->RestoreTcpUseNvxPort();
    EXPECT_FALSE(port->GetWorkingTcpUseNvxPort());
    EXPECT_EQ(port->GetWorkingTcpRemotePort(), 4001);
    EXPECT_EQ(port->GetTcpRemotePort(), 4001);
    EXPECT_TRUE(port->GetCommPortOpen());
    // Restored once, a second restore changes nothing.
    const size_t calls = tcp.calls.size();
    port->RestoreTcpUseNvxPort();
    EXPECT_EQ(tcp.calls.size(), calls);
}

TEST_F(TcpFakeTest, OverrideOpensAClosedPortAndRestoreReopensOnlyAnOpenOne) {
    port->OverrideTcpUseIpPort("127.0.0.1", 4002, 0, true, false);
    EXPECT_TRUE(port->GetCommPortOpen());
    port->RestoreTcpUseIpPort();  // configured flag off: reopened, on the serial line
    EXPECT_FALSE(port->GetWorkingTcpUseIpPort());
    EXPECT_TRUE(fake.isOpen());
    port->CloseCommPort();

    port->tcpUseIpPort = true;
    port->RestoreTcpUseIpPort();  // the port was closed: stays closed
    EXPECT_TRUE(port->GetWorkingTcpUseIpPort());
    EXPECT_FALSE(port->GetCommPortOpen());
}

TEST_F(TcpFakeTest, DeRegisterDisconnectsOnlyWhenAskedAndNoWindowIsLeft) {
    IpWindow other;
    ASSERT_TRUE(port->ConnectTcp("127.0.0.1", 4001, 0, true, false));
    EXPECT_TRUE(port->RegisterForTcpData(&window, false, false));
    EXPECT_TRUE(port->RegisterForTcpData(&window, false, false));
    EXPECT_EQ(port->listCount(classComm::TcpData), 1);
    port->RegisterForTcpConnect(&other, false, false);

    port->DeRegisterForAllTcp(&window, true);
    EXPECT_TRUE(port->GetTcpConnected());  // `other` is still there
    port->DeRegisterForAllTcp(&other, false);
    EXPECT_TRUE(port->GetTcpConnected());
    EXPECT_FALSE(port->DeRegisterForTcpData(&other, true));
    EXPECT_FALSE(port->GetTcpConnected());
}

TEST_F(TcpFakeTest, PeerPortIsSignedForWindowsAndUnsignedFromTheGetter) {
    port->RegisterForTcpData(&window, false, false);
    tcp.playData("x", "127.0.0.1", platform::ToControlPort(47802));
    EXPECT_EQ(window.log, std::vector<std::string>{"Tcp:x@127.0.0.1:-17734"});
    EXPECT_EQ(port->GetTcpPeerPort(), 47802);
}

}  // namespace
}  // namespace tgx::test
