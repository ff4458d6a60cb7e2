// The socket control over real loopback sockets, and its port conversion.
#include "platform/socket.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUdpSocket>

#include "testsupport.h"

namespace tgx::platform {
namespace {

using test::runEventsUntil;

TEST(SocketPorts, ControlFormRoundTrips) {
    // The control form is the port's 16 bits read as a signed number. Up to 32767 the two are
    // equal; above that the control value is the port less 65536, so 47802 becomes -17734 and
    // 65535 becomes -1. The cases sit on both sides of that switch.
    const struct {
        int32_t port;
        int16_t control;
    } cases[] = {{0, 0}, {23, 23}, {32767, 32767}, {32768, -32768}, {47802, -17734}, {65535, -1}};
    for (const auto& c : cases) {
        // Each direction is held against the table, because a mere round trip would also pass for
        // two conversions that are wrong in matching ways.
        EXPECT_EQ(ToControlPort(c.port), c.control) << c.port;
        EXPECT_EQ(FromControlPort(c.control), c.port) << c.port;
    }
}

TEST(SocketAddresses, MappedIpv4MatchesPlainButLoopbacksDiffer) {
    EXPECT_TRUE(SameHostAddress("127.0.0.1", "::ffff:127.0.0.1"));
    EXPECT_FALSE(SameHostAddress("127.0.0.1", "::1"));
    // A name is not resolved, so it matches no address, not even the one it usually stands for.
    EXPECT_FALSE(SameHostAddress("localhost", "127.0.0.1"));
    EXPECT_FALSE(IsHostAddress("localhost"));
}

// Keeps the callbacks of a socket as text in the order they came, so that a test can wait for an
// entry with has() or check which came first. onAccept and onRead are left alone; a test sets
// those itself.
struct Events {
    std::vector<std::string> log;
    void bind(Socket& s) {
        s.onConnect = [this] { log.push_back("connect"); };
        s.onClose = [this] { log.push_back("close"); };
        // Only the code goes into the log. The wording is checked through lastError() where it
        // matters.
        s.onError = [this](int code, const std::string&) { log.push_back("error " + std::to_string(code)); };
    }
    bool has(const std::string& what) const { return std::find(log.begin(), log.end(), what) != log.end(); }
};

// Listening on port 0 makes the system choose an unused port. The probe closes as it goes out of
// scope, so on return nobody listens there: a test may listen on the port itself or count on a
// connection to it being refused. 0 means failure, which callers must check.
quint16 freeTcpPort() {
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0)) return 0;
    return probe.serverPort();
}

// A window may close on what its socket tells it, destroying the socket inside the callback: the
// socket touches nothing of itself afterwards (the sanitizers' build reads freed memory otherwise).
TEST(NetSocketTcpLoopback, TheOwnerMayDestroyTheSocketInsideItsCallbacks) {
    const quint16 port = freeTcpPort();
    ASSERT_NE(port, 0);
    // Each round destroys the listener at another moment: as its connection opens, or as its first
    // bytes are to be read.
    for (const std::string when : {"connect", "read"}) {
        SCOPED_TRACE(when);
        auto listener = std::make_unique<NetSocket>();
        bool ended = false;
        listener->onAccept = [&](int id, const std::string&) { listener->accept(id); };
        auto end = [&] {
            listener.reset();
            ended = true;
        };
        if (when == "connect")
            listener->onConnect = end;
        else
            listener->onRead = end;
        // The port has to be set before listen(), which binds it.
        listener->setLocalPort(ToControlPort(port));
        ASSERT_EQ(listener->listen(), 0) << listener->lastError();
        NetSocket client;
        client.setHostName("127.0.0.1");
        client.setRemotePort(ToControlPort(port));
        // connect() only starts the attempt, and its outcome comes from the event loop, so the
        // client's onConnect can still be set after the call.
        ASSERT_EQ(client.connect(), 0);
        // Bytes waiting as the connection is taken are read straight after its onConnect.
        client.onConnect = [&] { EXPECT_EQ(client.write("0123456789"), 10); };
        ASSERT_TRUE(runEventsUntil([&] { return ended; }));
        // The turns of the event loop the socket had posted for itself run, touching nothing freed.
        bool turned = false;
        // The timer is a marker queued behind what the socket had posted. Without this wait the
        // round would end before a late call could touch the destroyed listener.
        QTimer::singleShot(0, [&] { turned = true; });
        ASSERT_TRUE(runEventsUntil([&] { return turned; }));
    }
}

TEST(NetSocketTcpLoopback, ConnectTransferAndPeerClose) {
    const quint16 port = freeTcpPort();
    ASSERT_NE(port, 0);

    NetSocket listener, client;
    Events le, ce;
    le.bind(listener);
    ce.bind(client);
    std::string atListener, atClient;
    std::string peerSeen;
    // The listener does not hand out a second socket: after accept(id) the same object carries the
    // connection, which is why the test later reads, writes and disconnects on it.
    listener.onAccept = [&](int id, const std::string& peer) {
        peerSeen = peer;
        listener.accept(id);
    };
    listener.onRead = [&] { atListener += listener.read(20480); };
    // Ten bytes read three at a time need at least four events, 3+3+3+1 if they arrive together.
    // An event raised just once for each arrival could leave bytes unread, and the wait for ten
    // would fail.
    client.onRead = [&] { atClient += client.read(3); };  // short reads: the event repeats
    listener.setLocalPort(ToControlPort(port));
    ASSERT_EQ(listener.listen(), 0) << listener.lastError();

    client.setHostName("127.0.0.1");
    client.setRemotePort(ToControlPort(port));
    ASSERT_EQ(client.connect(), 0);
    // The two ends learn of the connection on turns of their own, so both are waited for before
    // either is used.
    ASSERT_TRUE(runEventsUntil([&] { return ce.has("connect") && le.has("connect"); }));
    EXPECT_EQ(peerSeen, "127.0.0.1");
    EXPECT_TRUE(client.isConnected());
    // peerPort() is in control form, and a port picked by the system is often above 32767, where
    // the raw value would be negative.
    EXPECT_EQ(FromControlPort(client.peerPort()), port);

    // The length is given because the text holds a zero byte, at which a string made from the bare
    // literal would end. The zero, the 0xff and the line end must all pass unchanged.
    const std::string bytes("A\0\xff\r\n", 5);
    EXPECT_EQ(client.write(bytes), 5);
    // TCP keeps no message borders, so the test waits for the total and not for one read.
    ASSERT_TRUE(runEventsUntil([&] { return atListener.size() == 5; }));
    EXPECT_EQ(atListener, bytes);
    EXPECT_EQ(listener.write("0123456789"), 10);
    ASSERT_TRUE(runEventsUntil([&] { return atClient.size() == 10; }));
    EXPECT_EQ(atClient, "0123456789");

    listener.disconnect();
    ASSERT_TRUE(runEventsUntil([&] { return ce.has("close"); }));
    EXPECT_FALSE(client.isConnected());
}

// What was written just before the socket closes (a program's last commands as it quits) still
// reaches the peer.
TEST(NetSocketTcpLoopback, WhatWasWrittenJustBeforeTheCloseStillArrives) {
    // A plain Qt server is the far side, so that only the client's way of closing is put to the
    // test.
    QTcpServer server;
    ASSERT_TRUE(server.listen(QHostAddress::LocalHost, 0));
    NetSocket client;
    Events ce;
    ce.bind(client);
    client.setHostName("127.0.0.1");
    client.setRemotePort(ToControlPort(server.serverPort()));
    ASSERT_EQ(client.connect(), 0);
    // The client's connect event does not mean that the server has taken its side yet, and
    // nextPendingConnection() gives null until it has.
    ASSERT_TRUE(runEventsUntil([&] { return ce.has("connect") && server.hasPendingConnections(); }));
    QTcpSocket* peer = server.nextPendingConnection();
    ASSERT_NE(peer, nullptr);

    // 7 bytes for TXOFF and its line end, 14 for STATIONRESET and its own.
    EXPECT_EQ(client.write("TXOFF\r\nSTATIONRESET\r\n"), 21);
    // The event loop does not run between the write and this call, so the bytes may still be in
    // the socket's own buffer. A disconnect that dropped the buffer would lose them.
    client.disconnect();
    std::string received;
    bool closed = false;
    QObject::connect(peer, &QTcpSocket::disconnected, [&] { closed = true; });
    // The condition also collects: it reads at every check, before it looks at closed.
    ASSERT_TRUE(runEventsUntil([&] {
        received += peer->readAll().toStdString();
        return closed;
    }));
    // Takes what may still be buffered in peer after its disconnect.
    received += peer->readAll().toStdString();
    EXPECT_EQ(received, "TXOFF\r\nSTATIONRESET\r\n");
}

TEST(NetSocketTcpLoopback, RefusedConnectReportsConnectFailed) {
    // The probe that found the port is closed again, so nothing listens there and the loopback
    // refuses at once.
    const quint16 port = freeTcpPort();
    ASSERT_NE(port, 0);

    NetSocket client;
    Events ce;
    ce.bind(client);
    client.setHostName("127.0.0.1");
    client.setRemotePort(ToControlPort(port));
    ASSERT_EQ(client.connect(), 0);  // the failure is an event, never the call
    EXPECT_TRUE(ce.log.empty());
    ASSERT_TRUE(runEventsUntil([&] { return !ce.log.empty(); }));
    // The error has to be the first event, with no connect or close logged before it.
    EXPECT_EQ(ce.log.front(), "error " + std::to_string(kSocketErrorConnectFailed));
    // What happened, to which host and port, and what to check.
    EXPECT_EQ(client.lastError(), "Connecting to 127.0.0.1:" + std::to_string(port) +
                                      " failed: Connection refused.\r\nCheck the remote host and port, and "
                                      "that the device there is on and takes connections.");
    EXPECT_FALSE(client.isConnected());
}

TEST(NetSocketTcpLoopback, RefusedIncomingConnectionIsClosed) {
    const quint16 port = freeTcpPort();
    ASSERT_NE(port, 0);
    NetSocket listener;
    listener.onAccept = [&](int id, const std::string&) { listener.refuse(id); };
    listener.setLocalPort(ToControlPort(port));
    ASSERT_EQ(listener.listen(), 0);

    QTcpSocket peer;
    bool closed = false;
    QObject::connect(&peer, &QTcpSocket::disconnected, [&] { closed = true; });
    // The system completes the connection before the listener's owner is asked, so the peer does
    // get connected, and a refusal reaches it as a disconnect, not as a failed connect.
    peer.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(runEventsUntil([&] { return closed; }));
    EXPECT_FALSE(listener.isConnected());
}

TEST(NetSocketTcpLoopback, BusyLocalPortFailsListenWithReason) {
    QTcpServer holder;
    // Held on every interface, the port clashes whichever local address the socket binds.
    ASSERT_TRUE(holder.listen(QHostAddress::Any, 0));
    NetSocket s;
    s.setLocalPort(ToControlPort(holder.serverPort()));
    // Unlike a failed connect, a failed bind is known at once, so it is the return value and not
    // an event.
    EXPECT_EQ(s.listen(), kSocketErrorAddressInUse);
    EXPECT_FALSE(s.lastError().empty());
    const std::string said = "Local port " + std::to_string(holder.serverPort()) + " could not be bound: ";
    // rfind from position 0 can match only at the very start, so this checks the prefix. The
    // reason after it is left open.
    EXPECT_EQ(s.lastError().rfind(said, 0), 0u) << s.lastError();
}

TEST(NetSocketUdpLoopback, BusyLocalPortFailsOpenSayingThePortCouldNotBeBound) {
    QUdpSocket holder;
    // DontShareAddress keeps others from binding the same port, so the open below is sure to
    // clash.
    ASSERT_TRUE(holder.bind(QHostAddress::Any, 0, QAbstractSocket::DontShareAddress));
    NetSocket s;
    s.setSocketType(kSocketTypeDatagram);
    s.setLocalPort(ToControlPort(holder.localPort()));
    EXPECT_EQ(s.openDatagram(), kSocketErrorAddressInUse);
    const std::string said = "Local port " + std::to_string(holder.localPort()) + " could not be bound: ";
    EXPECT_EQ(s.lastError().rfind(said, 0), 0u) << s.lastError();
}

TEST(NetSocketUdpLoopback, DatagramBothWaysWithPeer) {
    QUdpSocket peer;
    ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
    NetSocket s;
    s.setSocketType(kSocketTypeDatagram);
    std::vector<std::string> got;
    // One entry for each event, so that the borders between datagrams stay visible.
    s.onRead = [&] { got.push_back(s.read(20480)); };
    // No local port is set, so the system picks one. The peer learns it as fromPort from the first
    // datagram and answers there.
    ASSERT_EQ(s.openDatagram(), 0) << s.lastError();
    s.setHostName("127.0.0.1");
    s.setRemotePort(ToControlPort(peer.localPort()));
    EXPECT_EQ(s.write(std::string("\x01\x00\x02", 3)), 3);
    ASSERT_TRUE(runEventsUntil([&] { return peer.hasPendingDatagrams(); }));
    // The buffer gets the exact size of the waiting datagram, as readDatagram() drops whatever
    // does not fit.
    QByteArray dg(static_cast<int>(peer.pendingDatagramSize()), 0);
    QHostAddress from;
    quint16 fromPort = 0;
    peer.readDatagram(dg.data(), dg.size(), &from, &fromPort);
    EXPECT_EQ(dg, QByteArray("\x01\x00\x02", 3));

    // Two datagrams sent at once arrive as two reads.
    peer.writeDatagram("one", QHostAddress::LocalHost, fromPort);
    peer.writeDatagram("two", QHostAddress::LocalHost, fromPort);
    // Were the two joined into "onetwo", got would stay at one entry and the wait would fail.
    ASSERT_TRUE(runEventsUntil([&] { return got.size() == 2; }));
    EXPECT_EQ(got[0], "one");
    EXPECT_EQ(got[1], "two");
    EXPECT_EQ(s.peerAddress(), "127.0.0.1");
    EXPECT_EQ(FromControlPort(s.peerPort()), peer.localPort());
}

// A datagram the system refuses fails its write with the system's reason and raises no error event
// meanwhile (the owner reopens the socket on one); the socket goes on sending.
TEST(NetSocketUdpLoopback, ARefusedDatagramFailsItsWriteAloneAndTheSocketGoesOn) {
    QUdpSocket peer;
    ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
    NetSocket s;
    s.setSocketType(kSocketTypeDatagram);
    int errors = 0;
    s.onError = [&](int, const std::string&) {
        ++errors;
        EXPECT_EQ(s.openDatagram(), 0);  // as the port's channel answers an error
    };
    ASSERT_EQ(s.openDatagram(), 0) << s.lastError();
    s.setHostName("127.0.0.1");
    s.setRemotePort(ToControlPort(peer.localPort()));
    // An IPv4 packet holds 65535 bytes at most. Less 20 for its header and 8 for UDP's, 65507 are
    // left for data, so 70000 cannot go.
    EXPECT_EQ(s.write(std::string(70000, 'x')), -1);  // above the largest datagram IPv4 carries
    EXPECT_NE(s.lastError().find("too large"), std::string::npos) << s.lastError();
    EXPECT_EQ(errors, 0);
    // Sent without opening the socket again, which shows that the refusal cost one datagram and
    // not the socket.
    EXPECT_EQ(s.write("after"), 5);
    ASSERT_TRUE(runEventsUntil([&] { return peer.hasPendingDatagrams(); }));
    EXPECT_EQ(peer.receiveDatagram().data(), QByteArray("after"));
    // Counted once more now that the event loop has run, since an error raised late would have
    // escaped the check right after the write.
    EXPECT_EQ(errors, 0);
}

// Refused both kinds of ICMP socket for want of rights, the open says how to grant one of them; other
// failures say only what went wrong.
TEST(NetSocketIcmp, AnOpenRefusedForWantOfRightsSaysHowToGrantThem) {
    const std::string grant =
        "\r\nAllow ping sockets, sudo sysctl -w net.ipv4.ping_group_range=\"0 2147483647\", or give the "
        "program "
        "raw sockets, sudo setcap cap_net_raw=+ep /opt/tgx/talvoragx.";
    const std::string neither = "Neither a raw nor a ping socket is allowed: ";
    // EACCES and EPERM both mean missing rights and get the advice, with the program's path put
    // into the setcap command.
    EXPECT_EQ(IcmpOpenError(EACCES, "/opt/tgx/talvoragx"), neither + "Permission denied" + grant);
    EXPECT_EQ(IcmpOpenError(EPERM, "/opt/tgx/talvoragx"), neither + "Operation not permitted" + grant);
    // Running out of file descriptors is not cured by any right, so the advice is left out.
    EXPECT_EQ(IcmpOpenError(EMFILE, "/opt/tgx/talvoragx"), neither + "Too many open files");
}

TEST(NetSocketIcmp, EchoToLoopbackComesBackWithIpv4Header) {
    NetSocket s;
    s.setSocketType(kSocketTypeRaw);
    s.setProtocol(kProtocolIcmp);
    std::vector<std::string> packets;
    s.onRead = [&] { packets.push_back(s.read(20480)); };
    if (s.openDatagram() != 0) GTEST_SKIP() << "no raw or ping socket here: " << s.lastError();
    s.setHostName("127.0.0.1");

    // Echo request, identifier 0x1234, sequence 7, payload "tgx"; checksum over the whole message.
    std::vector<uint8_t> m = {8, 0, 0, 0, 0x12, 0x34, 0, 7, 't', 'g', 'x'};
    uint32_t sum = 0;
    // Adds the message up as 16-bit words, high byte first. The length is 11, so the last byte is
    // paired with a zero and counts as 0x7800. The sum is 0x106A2; folding the carry back gives
    // 0x06A3, and its complement 0xF95C goes into the message.
    for (size_t i = 0; i < m.size(); i += 2) sum += (m[i] << 8) | (i + 1 < m.size() ? m[i + 1] : 0);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    m[2] = static_cast<uint8_t>(~sum >> 8);
    m[3] = static_cast<uint8_t>(~sum & 0xFF);
    ASSERT_EQ(s.write(std::string(m.begin(), m.end())), static_cast<int>(m.size())) << s.lastError();

    auto replyIndex = [&]() -> int {
        // A raw socket on the loopback can see the request as well, so the reply is picked by its
        // type, 0, at offset 20 behind the IP header. The size check comes first so that this byte
        // exists.
        for (size_t i = 0; i < packets.size(); ++i)
            if (packets[i].size() > 21 && packets[i][20] == 0) return static_cast<int>(i);
        return -1;
    };
    ASSERT_TRUE(runEventsUntil([&] { return replyIndex() >= 0; }, 3000));
    const std::string& p = packets[static_cast<size_t>(replyIndex())];
    ASSERT_EQ(p.size(), 20u + m.size());
    // Version 4 and a header of five 32-bit words, that is 20 bytes. The fixed offsets below rest
    // on it.
    EXPECT_EQ(static_cast<uint8_t>(p[0]), 0x45);
    EXPECT_EQ(static_cast<uint8_t>(p[9]), 1);  // protocol ICMP
    // The ICMP message starts at 20, so its identifier is at 24 and 25, its sequence number at 26
    // and 27 and its payload from 28. On Linux a ping socket delivers no IP header and uses an
    // identifier of its own, yet the owner must see the same packet from either kind.
    EXPECT_EQ(static_cast<uint8_t>(p[24]), 0x12);
    EXPECT_EQ(static_cast<uint8_t>(p[25]), 0x34);
    EXPECT_EQ(static_cast<uint8_t>(p[27]), 7);
    EXPECT_EQ(p.substr(28), "tgx");
    EXPECT_EQ(s.peerAddress(), "127.0.0.1");
}

}  // namespace
}  // namespace tgx::platform
