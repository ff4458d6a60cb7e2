// The online diagnostics window's logic on the real primary port object with the simulated modem:
// reports as "g" frames and CR LF lines, the LOCKSTATE check, the NVX datagrams and the stop exchange,
// and what the window gives back to the port when it closes.
#include <QHostAddress>
#include <QUdpSocket>

#include "diagnostics/online_logic.h"
#include "link/commandsenders.h"
#include "offline_fixture.h"

namespace tgx::test {

namespace {

struct FakeOnlineHost : OnlineHost {
    bool timerRunning = false;
    bool active = true;
    bool closed = false;
    int fetches = 0;
    int testNumber = 0;
    int failures = 0;
    std::vector<OnlineDiagRecord> records;
    void startResponseTimer(int) override { timerRunning = true; }
    void stopResponseTimer() override { timerRunning = false; }
    bool isActiveChild() const override { return active; }
    void incrementTestNumber(bool advance) override { testNumber = advance ? testNumber + 1 : 0; }
    void closeWindow() override { closed = true; }
    void fetchCurrentParms() override { ++fetches; }
    void showLocalId(const VersionInfo&) override {}
    void showNvxButtons(bool, bool) override {}
    void fillFilterCombo() override {}
    void recordDecoded(const OnlineDiagRecord& r) override { records.push_back(r); }
    void decodeFailed() override { ++failures; }
};

const std::string kPacket("\x00\x05\x19\x8A\x55\x5A\x2D\xCF", 8);

}  // namespace

class OnlineLogicTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitRadioTables();
        portPrimary().InitCommCtrl(&fake, 0, 1, nullptr);
        modem.loadRecord(OfflineModemRecord());
        modem.attach(fake);
        modem.prefer("diagnostics");
        modem.group<SimDiagnostics>()->on = true;
        forwarder.to = [this](const DmpMessage& m) { logic.rxDmpData(m); };
        forwarder.crlf = [this](const std::string& line) { logic.rxCrLfData(line); };
        forwarder.udp = [this](const std::string& data, const std::string& peer, int port) {
            logic.rxUdpData(data, peer, port);
        };
        diagAlarmLimits = kDefaultAlarmLimits;
        currentParms = OfflineModemRecord();
    }
    void TearDown() override {
        logic.unload(&forwarder);
        ReleaseCommPorts();
        currentParms = RadioParms{};
        diagAlarmLimits = DiagAlarmLimits{};
    }
    void start() {
        ASSERT_TRUE(logic.load(&forwarder));
        ASSERT_TRUE(logic.activate());
        ASSERT_EQ(host.fetches, 1);
        logic.updateParms(true);
    }
    SimDiagnostics& diag() { return *modem.group<SimDiagnostics>(); }

    ScriptedMessageBoxes boxes;
    platform::FakeSerialPort fake;
    SimModem modem;
    FakeOnlineHost host;
    OnlineLogic logic{host, portPrimary()};
    PortForwarder forwarder;
};

TEST_F(OnlineLogicTest, LinesAndFramesBecomeRecordsWhileReceiving) {
    start();
    ASSERT_EQ(logic.requestState(), kOnReceiving);
    diag().sendOnlineLine("0005,+025,13.8,-085,-090,04.5,0,012,015");
    diag().sendOnlinePacket(kPacket);
    diag().sendOnlineLine("0009,+025,13.8");  // too few fields
    settle(modem);
    ASSERT_EQ(host.records.size(), 2u);
    for (const OnlineDiagRecord& r : host.records) {
        EXPECT_EQ(r.unitId, 5);
        EXPECT_EQ(r.supply, 138);
        EXPECT_EQ(r.localRssi, -90);
        EXPECT_EQ(r.totalCount, 15);
    }
    EXPECT_EQ(host.failures, 1);
    logic.pause = true;
    diag().sendOnlinePacket(kPacket);
    settle(modem);
    EXPECT_EQ(host.records.size(), 2u);
}

// Another window polling the modem on the same line (the User Test's "DIAG") gets its replies in
// frames whose text has the commas of a diagnostics line: they are replies, not reports, and make
// neither a record (a unit read from the reply's RSSI, -85 AND 1023 = 939) nor a failure.
TEST_F(OnlineLogicTest, RepliesToAnotherWindowsCommandsAreNoReports) {
    int replies = 0;
    forwarder.to = [&](const DmpMessage& m) {
        if (m.opCode == kTextOpcode && m.data.find("Unit ID=") != std::string::npos) ++replies;
        logic.rxDmpData(m);
    };
    start();
    ASSERT_EQ(logic.requestState(), kOnReceiving);
    for (const SimModem::LineEnd end : {SimModem::LineEnd::CrLf, SimModem::LineEnd::Cr}) {
        modem.lineEnd = end;
        ASSERT_TRUE(SendDmpCommand(portPrimary(), "DIAG", 0, kTextOpcode));
        settle(modem);
    }
    ASSERT_EQ(replies, 2);
    EXPECT_TRUE(host.records.empty()) << "unit " << host.records.front().unitId;
    EXPECT_EQ(host.failures, 0);
    diag().sendOnlineLine("0005,+025,13.8,-085,-090,04.5,0,012,015");
    settle(modem);
    ASSERT_EQ(host.records.size(), 1u);
    EXPECT_EQ(host.records[0].unitId, 5);
}

TEST_F(OnlineLogicTest, NothingIsStoredWhileTheSettingsAreRead) {
    ASSERT_TRUE(logic.load(&forwarder));
    ASSERT_TRUE(logic.activate());
    diag().sendOnlinePacket(kPacket);
    diag().sendOnlineLine("0005,+025,13.8,-085,-090,04.5,0,012,015");
    settle(modem);
    EXPECT_TRUE(host.records.empty());
    EXPECT_EQ(host.failures, 0);
}

TEST_F(OnlineLogicTest, DmpModeChecksTheLinkWithLockState) {
    start();
    logic.dmpModeClicked(true);
    EXPECT_EQ(logic.requestState(), kOnLockState);
    settle(modem);
    EXPECT_EQ(diag().lockStates, 1);
    EXPECT_EQ(logic.requestState(), kOnReceiving);
    diag().lockStateSilent = true;
    logic.dmpModeClicked(true);
    for (int i = 0; i < 4; ++i) {
        settle(modem);
        logic.responseTimeout();
    }
    EXPECT_EQ(diag().lockStates, 5);
    EXPECT_EQ(host.testNumber, 3);
    EXPECT_EQ(logic.requestState(), kOnReceiving);
}

TEST_F(OnlineLogicTest, RestartMessageReadsTheSettingsAgain) {
    start();
    modem.sendFrame('r', "");
    settle(modem);
    EXPECT_EQ(host.fetches, 2);
    EXPECT_EQ(logic.requestState(), kOnReadingSettings);
}

// A datagram from the diagnostics port is decoded whichever address it comes from (the modem may
// answer from another address than the one "start" went to): the text up to its first carriage
// return is the packet. Datagrams from other ports are not heard.
TEST_F(OnlineLogicTest, NvxDatagramsFromTheDiagnosticsPortAreDecodedUpToTheirCarriageReturn) {
    start();
    logic.startNvx(&forwarder);
    ASSERT_EQ(logic.nvxHost(), "127.0.0.1");
    struct Case {
        std::string data;
        const char* peer;
        int port;
        int records, failures;
    };
    for (const Case& c : {
             Case{kPacket, "127.0.0.1", kNvxDiagPort, 1, 0},
             {kPacket, "127.0.0.1", kNvxDiagPort - 65536, 1, 0},  // the port as a signed 16-bit value
             {kPacket, "10.0.0.9", kNvxDiagPort, 1, 0},           // another address
             {kPacket + "\r", "127.0.0.1", kNvxDiagPort, 1, 0},
             {kPacket + "\r\nmore", "10.0.0.9", kNvxDiagPort, 1, 0},
             {kPacket + kPacket, "127.0.0.1", kNvxDiagPort, 0, 1},
             {kPacket.substr(0, 7), "127.0.0.1", kNvxDiagPort, 0, 1},
             {kPacket, "127.0.0.1", 47803, 0, 0},  // another port
         }) {
        SCOPED_TRACE(testing::Message() << c.data.size() << " bytes from " << c.peer << ":" << c.port);
        host.records.clear();
        host.failures = 0;
        std::string data = c.data;
        logic.rxUdpData(data, c.peer, c.port);
        EXPECT_EQ(host.records.size(), static_cast<size_t>(c.records));
        EXPECT_EQ(host.failures, c.failures);
        for (const OnlineDiagRecord& r : host.records) EXPECT_EQ(r.unitId, 5);
    }
    // The stop answered from another address ends the stop wait too.
    logic.stopNvx();
    std::string reply = diag().udpRequest("stop");
    logic.rxUdpData(reply, "10.0.0.9", kNvxDiagPort);
    EXPECT_EQ(logic.requestState(), kOnReceiving);
}

// The diagnostics port held by another program, and the port's own UDP target's local port too:
// the start opens the socket more than once and says once that the diagnostics port could not be
// bound.
TEST_F(OnlineLogicTest, NvxStartOnATakenPortSaysOnceThatTheLocalPortCouldNotBeBound) {
    QUdpSocket diagHolder, ownHolder;
    // The diagnostics port is the protocol's: where another test holds it for a moment, this one
    // waits.
    ASSERT_TRUE(runEventsUntil(
        [&] { return diagHolder.bind(QHostAddress::Any, kNvxDiagPort, QAbstractSocket::DontShareAddress); },
        kFixedPortWaitMs))
        << "the diagnostics port stays held elsewhere";
    ASSERT_TRUE(ownHolder.bind(QHostAddress::Any, 0, QAbstractSocket::DontShareAddress));
    platform::NetSocket udp;
    classComm& port = portPrimary();
    port.InitUdpCtrl(&udp);
    port.udpLocalPort = ownHolder.localPort();
    start();
    boxes.clear();
    logic.startNvx(&forwarder);
    ASSERT_EQ(boxes.shown().size(), 1u);
    const std::string said = "Unable to Connect to the Remote Host!\r\nLocal port " +
                             std::to_string(kNvxDiagPort) + " could not be bound: ";
    EXPECT_EQ(boxes.shown()[0].text.rfind(said, 0), 0u) << boxes.shown()[0].text;
    EXPECT_FALSE(port.GetUdpOpened());
    logic.unload(&forwarder);
    port.InitUdpCtrl(nullptr);  // the socket goes before the port object
}

TEST_F(OnlineLogicTest, StopExchangeEndsOnTheModemsOkStop) {
    start();
    logic.startNvx(&forwarder);
    logic.stopNvx();
    EXPECT_EQ(logic.requestState(), kOnStopping);
    std::string packet = kPacket;
    logic.rxUdpData(packet, "127.0.0.1", kNvxDiagPort);
    EXPECT_TRUE(host.records.empty());  // not while stopping
    std::string noNul = "OK STOP";
    logic.rxUdpData(noNul, "127.0.0.1", kNvxDiagPort);
    EXPECT_EQ(logic.requestState(), kOnStopping);
    std::string reply = diag().udpRequest("stop");
    for (char& c : reply) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    logic.rxUdpData(reply, "127.0.0.1", kNvxDiagPort);
    EXPECT_EQ(logic.requestState(), kOnReceiving);
    // Unanswered, the stop is sent four times in all and given up.
    logic.stopNvx();
    for (int i = 0; i < 4; ++i) logic.responseTimeout();
    EXPECT_EQ(logic.requestState(), kOnReceiving);
    EXPECT_EQ(host.testNumber, 3);
}

TEST_F(OnlineLogicTest, UnloadGivesThePortBackItsUdpAndNvxSettings) {
    classComm& port = portPrimary();
    port.udpRemoteHost = "10.1.2.3";
    port.udpRemotePort = 5000;
    port.udpLocalPort = 5001;
    port.ResetUdpWorkingHostAndPorts();
    start();
    logic.startNvx(&forwarder);
    EXPECT_EQ(port.GetWorkingUdpRemotePort(), kNvxDiagPort);
    EXPECT_TRUE(port.GetWorkingUdpUseIpPort());
    logic.unload(&forwarder);
    EXPECT_EQ(port.GetWorkingUdpRemoteHost(), "10.1.2.3");
    EXPECT_EQ(port.GetWorkingUdpRemotePort(), 5000);
    EXPECT_EQ(port.GetWorkingUdpLocalPort(), 5001);
    EXPECT_FALSE(port.GetWorkingUdpUseIpPort());
}

}  // namespace tgx::test
