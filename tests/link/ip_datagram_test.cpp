// The UDP and ICMP channels: loopback datagrams, the use-UDP mode, failures and re-opens, and one
// real echo to 127.0.0.1 where the machine allows ICMP sockets.
#include <gtest/gtest.h>

#include <QHostAddress>
#include <QUdpSocket>

#include "link/requestengine.h"
#include "port_fixture.h"
#include "testsupport.h"

namespace tgx::test {
namespace {

// Writes callbacks as log lines, so that a test can compare their order and arguments as plain
// text.
struct DatagramWindow : RecordingWindow {
    std::vector<std::string> packets;
    void RxUdpData(std::string& s, std::string peer, int port) override {
        note("Udp:" + s + "@" + peer + ":" + std::to_string(port));
    }
    void UdpLastError(int& code, std::string&) override { note("UdpError:" + std::to_string(code)); }
    void RxIcmpData(std::string& s, std::string peer, int port) override {
        // ICMP data is binary, so its bytes are kept here and the log line carries only the
        // sender.
        packets.push_back(s);
        note("Icmp@" + peer + ":" + std::to_string(port));
    }
    void IcmpLastError(int& code, std::string&) override { note("IcmpError:" + std::to_string(code)); }
};

// Runs the UDP channel over a real socket on the loopback address, with `peer` playing the remote
// host. Events have to be pumped before either side sees a datagram.
class UdpLoopbackTest : public PortTest {
  protected:
    platform::NetSocket udp;
    QUdpSocket peer;
    DatagramWindow window;
    quint16 localPort = 0;

    void SetUp() override {
        PortTest::SetUp();
        port->InitUdpCtrl(&udp);
        ASSERT_TRUE(peer.bind(QHostAddress::LocalHost, 0));
        QUdpSocket probe;
        // Binding to port 0 lets the system pick a free port. The probe must be closed again
        // before the channel can bind the same number.
        ASSERT_TRUE(probe.bind(QHostAddress::LocalHost, 0));
        localPort = probe.localPort();
        probe.close();
        port->udpRemoteHost = "127.0.0.1";
        port->udpRemotePort = peer.localPort();
        port->udpLocalPort = localPort;
    }
    // The port belongs to the base fixture and would outlive the socket and the window it was
    // given by address, so it is dropped while both still exist.
    void TearDown() override { port.reset(); }
    // When nothing arrives in time the result is a marker text, so the caller's comparison fails
    // readably instead of hanging.
    std::string nextAtPeer() {
        if (!runEventsUntil([&] { return peer.hasPendingDatagrams(); })) return "<nothing>";
        // Sized from the waiting datagram, because readDatagram discards whatever does not fit the
        // buffer.
        QByteArray d(static_cast<int>(peer.pendingDatagramSize()), 0);
        peer.readDatagram(d.data(), d.size());
        return std::string(d.constData(), static_cast<size_t>(d.size()));
    }
};

TEST_F(UdpLoopbackTest, WindowsExchangeDatagramsWithSignedPeerPorts) {
    ASSERT_TRUE(port->RegisterForUdpData(&window, false, true));
    ASSERT_TRUE(port->GetUdpOpened()) << shownTexts();
    EXPECT_EQ(port->GetUdpLocalPort(), localPort);

    port->SendBufUdp({0x41, 0x00, 0xFF}, 3);
    // The explicit length 3 is needed: without it the string would end at the zero byte.
    EXPECT_EQ(nextAtPeer(), std::string("A\0\xff", 3));
    peer.writeDatagram("pong", QHostAddress::LocalHost, localPort);
    ASSERT_TRUE(runEventsUntil([&] { return !window.log.empty(); }));
    // The window gets the peer's port as a signed 16-bit number, while GetUdpPeerPort gives it
    // unsigned: port 50000 would be logged as -15536.
    EXPECT_EQ(window.log[0],
              "Udp:pong@127.0.0.1:" + std::to_string(platform::ToControlPort(peer.localPort())));
    EXPECT_EQ(port->GetUdpPeerPort(), peer.localPort());

    // Too long for the 16-bit send length: nothing goes out.
    port->SendStrUdp(std::string(32768, 'x'), 32768);
    // Serves as a marker. It is the next datagram the peer sees, which shows that the 32768-byte
    // one, a byte over the signed 16-bit limit of 32767, was not sent.
    port->SendStrUdp("after", 5);
    EXPECT_EQ(nextAtPeer(), "after");
}

TEST_F(UdpLoopbackTest, UseUdpModeSendsThePortsTrafficButReceivesOnlyForUdpWindows) {
    port->udpUseIpPort = true;
    port->RestoreUdpUseIpPort();
    port->RegisterForRawData(&window);  // opens the port: over UDP
    ASSERT_TRUE(port->GetCommPortOpen()) << shownTexts();
    // `fake` is the serial line, which stays closed while the port's traffic goes over UDP.
    EXPECT_FALSE(fake.isOpen());

    EXPECT_EQ(port->SendString("ATZ\r", PortTxMode::BufferedNoHandshake), 0);
    EXPECT_EQ(nextAtPeer(), "ATZ\r");
    // The reply reaches the windows that take UDP data, and by then it has passed the others by.
    DatagramWindow udpWindow;
    ASSERT_TRUE(port->RegisterForUdpData(&udpWindow, false, true));
    peer.writeDatagram("OK\r\n", QHostAddress::LocalHost, localPort);
    ASSERT_TRUE(runEventsUntil([&] { return !udpWindow.log.empty(); }));
    // rfind with position 0 tests for a prefix; the peer's port after the address differs from run
    // to run.
    EXPECT_EQ(udpWindow.log[0].rfind("Udp:OK\r\n@", 0), 0u) << udpWindow.log[0];
    EXPECT_TRUE(window.log.empty());  // never the receive dispatch
    EXPECT_EQ(port->GetRxBytes(), 0);
    // This window is a local and ends before TearDown drops the port, so it has to be deregistered
    // here.
    port->DeRegisterForUdpData(&udpWindow, false);
}

// Puts fake sockets behind both channels: they record calls and writes, and play errors or data on
// demand, so no network is involved.
class DatagramFakeTest : public PortTest {
  protected:
    platform::FakeSocket udp, icmp;
    DatagramWindow window;

    void SetUp() override {
        PortTest::SetUp();
        port->InitUdpCtrl(&udp);
        port->InitIcmpCtrl(&icmp);
    }
    void TearDown() override { port.reset(); }
    static int count(const platform::FakeSocket& s, const std::string& call) {
        return static_cast<int>(std::count(s.calls.begin(), s.calls.end(), call));
    }
};

TEST_F(DatagramFakeTest, FailedOpenIsReportedAndLeavesTheChannelClosed) {
    udp.openResult = platform::kSocketErrorAccess;  // e.g. a local port below 1024 without the privilege
    // 23 is the local port and 5000 the remote one. The second line of the message is the socket's
    // own error text.
    EXPECT_FALSE(port->OpenUdp("127.0.0.1", 5000, 23));
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Unable to Connect to the Remote Host!\r\nopen refused by the fake");
    EXPECT_EQ(boxes.shown()[0].title, "Socket Error");
    EXPECT_EQ(boxes.shown()[0].icon, MsgIcon::None);
    port->SendStrUdp("x", 1);
    EXPECT_TRUE(udp.writes.empty());
}

TEST_F(DatagramFakeTest, ErrorEventReportsTellsWindowsAndReopensOrSaysWhy) {
    ASSERT_TRUE(port->RegisterForUdpData(&window, false, true));
    udp.playError(24099, "odd");
    EXPECT_EQ(window.log, std::vector<std::string>{"UdpError:24099"});
    // One open came from the registration, the other from the error handler, which opens the
    // channel again by itself.
    EXPECT_EQ(count(udp, "open"), 2);
    EXPECT_TRUE(port->GetUdpOpened());
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "24099 - odd");

    udp.openResult = platform::kSocketErrorAddressInUse;
    udp.playError(24099, "odd");
    EXPECT_FALSE(port->GetUdpOpened());
    // The second error adds two boxes to the first one: the error itself and then the reason the
    // channel could not be opened again.
    ASSERT_EQ(boxes.shown().size(), 3u);
    EXPECT_EQ(boxes.shown()[2].text.rfind("Could Not Open Socket for Listening!\r\n", 0), 0u);
    EXPECT_EQ(boxes.shown()[2].title, "Socket Error");
}

// A datagram the socket refuses counts as a failed send, as a refused serial write does, whether a
// window sent it or the port in its use-UDP mode; one taken counts nothing.
TEST_F(DatagramFakeTest, RefusedDatagramCountsAsASendFailure) {
    ASSERT_TRUE(port->RegisterForUdpData(&window, false, true));
    port->SendStrUdp("taken", 5);
    EXPECT_EQ(port->GetSendFailures(), 0);
    udp.failWrites = true;
    port->SendStrUdp("refused", 7);
    EXPECT_EQ(port->GetSendFailures(), 1);
    // From here SendString goes out as a datagram, so its refusal raises the same counter from 1
    // to 2.
    port->OverrideUdpUseIpPort("127.0.0.1", 5000, 5001, true, false);
    port->SendString("ATI\r", PortTxMode::BufferedNoHandshake);
    EXPECT_EQ(port->GetSendFailures(), 2);
    // The fake records accepted writes only, so the two refused ones are missing.
    EXPECT_EQ(udp.writes, std::vector<std::string>{"taken"});
}

// A datagram can fail to go without a word from the channel (a host name that does not resolve): a
// request sent that way is not ended silently, but fails on its own time-out with its own message.
TEST_F(DatagramFakeTest, ARequestWhoseDatagramFailsSilentlyEndsWithItsOwnMessage) {
    // Only notes whether the response timer runs. No time passes in the test, which calls
    // onTimeout itself.
    struct Host : RequestHost {
        bool timerRunning = false;
        void startResponseTimer(int) override { timerRunning = true; }
        void stopResponseTimer() override { timerRunning = false; }
        void requestResent() override {}
        void startTickTimer(int) override {}
        void stopTickTimer() override {}
    } host;
    port->OverrideUdpUseIpPort("127.0.0.1", 5000, 5001, true, false);
    udp.failWrites = true;
    RequestEngine engine(host, *port);
    Request r;
    r.send = [](classComm& p) {
        p.SendString("GETRev", PortTxMode::Dmp);
        // Returns true whatever became of the datagram, so the engine goes on waiting for a reply.
        return true;
    };
    r.reply = ConfirmedTextReply(":Ok");
    r.failureText = "Unit not responding!";
    EXPECT_EQ(engine.start(std::move(r)), RequestEvent::Waiting);
    EXPECT_EQ(port->GetSendFailures(), 1);
    EXPECT_TRUE(host.timerRunning);
    RequestEvent last = RequestEvent::None;
    // The limit of 10 keeps the test from looping forever if the engine never gives up; the exact
    // number of retries is left open.
    for (int i = 0; i < 10 && last != RequestEvent::Failed; ++i) last = engine.onTimeout();
    EXPECT_EQ(last, RequestEvent::Failed);
    // One box in all: the refused datagrams showed none of their own.
    ASSERT_EQ(boxes.shown().size(), 1u) << shownTexts();
    EXPECT_EQ(boxes.shown()[0].text, "Unit not responding!");
}

TEST_F(DatagramFakeTest, OverrideOnAClosedPortOpensItAndLeavingTheModeKeepsUdpBeside) {
    port->OverrideUdpUseIpPort("127.0.0.1", 5000, 5001, true, false);
    EXPECT_TRUE(port->GetWorkingUdpUseIpPort());
    EXPECT_TRUE(port->GetCommPortOpen());
    EXPECT_FALSE(fake.isOpen());

    // Leaving the mode opens the serial line but does not close the UDP channel.
    port->OverrideUdpUseIpPort("127.0.0.1", 5000, 5001, false, false);
    EXPECT_FALSE(port->GetWorkingUdpUseIpPort());
    EXPECT_TRUE(fake.isOpen());  // back on the serial line
    EXPECT_TRUE(port->GetUdpOpened());
}

TEST_F(DatagramFakeTest, IcmpOpensOnceForAllWindowsAndClosesWithTheLast) {
    DatagramWindow second;
    // Calls made while the channel was set up are forgotten, so the count below covers the
    // registrations alone.
    icmp.calls.clear();
    ASSERT_TRUE(port->RegisterForIcmpData(&window, false, true));
    EXPECT_TRUE(port->icmpIsOpen);
    EXPECT_TRUE(port->icmpWasOpen);
    ASSERT_TRUE(port->RegisterForIcmpData(&second, false, true));
    EXPECT_EQ(count(icmp, "open"), 1);
    EXPECT_EQ(icmp.hostName(), "127.0.0.1");

    port->SendBufIcmp({}, 0);
    port->SendBufIcmp(std::vector<int16_t>(32768, 1), 32768);
    // The empty send goes out as one empty datagram, and the one of 32768 values is dropped for
    // its length.
    EXPECT_EQ(icmp.writes, std::vector<std::string>{""});

    // 28 bytes are a 20-byte IP header and an 8-byte ICMP header without data. The peer port -1
    // reads back as 65535, its unsigned 16-bit form.
    icmp.playData(std::string(28, '\0'), "127.0.0.1", -1);
    EXPECT_EQ(window.log, std::vector<std::string>{"Icmp@127.0.0.1:-1"});
    EXPECT_EQ(window.packets[0].size(), 28u);  // handed on unchanged
    EXPECT_EQ(port->GetIcmpPeerPort(), 65535);

    port->DeRegisterForAllIcmp(&window, true);
    EXPECT_TRUE(port->icmpIsOpen);
    port->DeRegisterForAllIcmp(&second, true);
    EXPECT_FALSE(port->icmpIsOpen);
    // icmpWasOpen stays set after the close, so it does not tell whether the channel is open now.
    EXPECT_TRUE(port->icmpWasOpen);
}

TEST(IcmpLoopback, EchoReplyReachesThePingWindowWithItsHeader) {
    ScriptedMessageBoxes boxes;
    platform::NetSocket icmp;
    DatagramWindow window;
    auto port = std::make_unique<classComm>();
    port->InitIcmpCtrl(&icmp);
    port->RegisterForIcmpData(&window, false, true);
    // Whether such a socket may be opened depends on the machine's rights, so a refusal skips the
    // test instead of failing it.
    if (!port->icmpIsOpen)
        GTEST_SKIP() << "neither a raw nor a ping socket is allowed here: " << icmp.lastError();

    // An echo request with one byte per element: type 8, code 0, a checksum of zero while the sum
    // is formed, identifier 0x4A21, sequence 1 and the text "ping".
    std::vector<int16_t> echo = {8, 0, 0, 0, 0x4A, 0x21, 0, 1, 'p', 'i', 'n', 'g'};
    uint32_t sum = 0;
    // Adds the bytes as big-endian 16-bit words. Reading echo[i + 1] needs an even length, here
    // 12.
    for (size_t i = 0; i < echo.size(); i += 2) sum += static_cast<uint32_t>(echo[i] << 8 | echo[i + 1]);
    while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
    // The words add up to 0x130F2, and folding the carry gives 0x30F3. Its complement 0xCF0C is
    // stored high byte first, as 0xCF and 0x0C.
    echo[2] = static_cast<int16_t>((~sum >> 8) & 0xFF);
    echo[3] = static_cast<int16_t>(~sum & 0xFF);
    port->SendBufIcmp(echo, static_cast<int32_t>(echo.size()));

    // A reply has 20 bytes of IP header plus the 12 sent, and type 0 at offset 20. The type check
    // passes over the request itself, which a raw socket on loopback can also receive.
    auto reply = [&]() -> const std::string* {
        for (const auto& p : window.packets)
            if (p.size() == 32 && p[20] == 0) return &p;
        return nullptr;
    };
    ASSERT_TRUE(runEventsUntil([&] { return reply() != nullptr; }, 3000));
    const std::string& p = *reply();
    // 0x45 means IPv4 with a header of five 4-byte words, 20 bytes. The identifier therefore sits
    // at 20 + 4 = 24 and the text at 20 + 8 = 28.
    EXPECT_EQ(static_cast<uint8_t>(p[0]), 0x45);
    EXPECT_EQ(static_cast<uint8_t>(p[24]), 0x4A);
    EXPECT_EQ(static_cast<uint8_t>(p[25]), 0x21);
    EXPECT_EQ(p.substr(28), "ping");
    EXPECT_EQ(port->GetIcmpPeerAddr(), "127.0.0.1");
    port.reset();
}

}  // namespace
}  // namespace tgx::test
