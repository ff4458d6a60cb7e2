// The port swap: every exchanged setting moves, the rest stays, and only the ports in use open.
#include <gtest/gtest.h>

#include <stdexcept>

#include "link/portswap.h"
#include "port_fixture.h"
#include "testsupport.h"

namespace tgx::test {
namespace {

// Builds two ports, each on its own fake serial line and sockets, and checks what SwapPorts and
// ChangePorts do to them. A port object keeps its fakes for life: after a swap `primary` still
// works through `a.serial`, but with the port number and settings that `secondary` had. The tests
// therefore read the settings from the port objects and the real effect from the fakes. The swap
// hooks are shared global state, installed before each test and cleared after it, and they record
// the order in which the windows are told.
struct PortRig {
    platform::FakeSerialPort serial;
    platform::FakeSocket tcp, udp, icmp;
    std::unique_ptr<classComm> port = std::make_unique<classComm>();
    PortRig(int16_t id, int16_t number) {
        port->InitCommCtrl(&serial, id, number, nullptr);
        port->InitTcpCtrl(&tcp);
        port->InitUdpCtrl(&udp);
        port->InitIcmpCtrl(&icmp);
        // A fake socket left at its default does not answer a connect, which would leave a TCP
        // open sitting in the connect wait.
        tcp.connectAnswer = platform::FakeSocket::ConnectAnswer::Connect;
    }
    // The port goes before the fakes it points to, whatever the order of the members.
    ~PortRig() { port.reset(); }
    static int count(const platform::FakeSocket& s, const std::string& call) {
        return static_cast<int>(std::count(s.calls.begin(), s.calls.end(), call));
    }
};

class SwapTest : public ::testing::Test {
  protected:
    ScriptedMessageBoxes boxes;
    PortRig a{0, 1}, b{1, 2};
    // These names stay with the objects, not with the lines: after a swap `primary` is still
    // `a.port`.
    classComm& primary = *a.port;
    classComm& secondary = *b.port;
    std::vector<std::string> hookCalls;
    bool settingsWindowOpen = false;

    void SetUp() override {
        SwapPortsHooks h;
        // The flag is read at each call, so a test can change it after SetUp.
        h.portSettingsLoaded = [this] { return settingsWindowOpen; };
        h.updatePortSettings = [this] { hookCalls.push_back("UpdateChanges"); };
        h.displayComPorts = [this] {
            // The numbers are read when the hook runs, so "Display 2/1" also proves that they were
            // exchanged before the display was refreshed.
            hookCalls.push_back("Display " + std::to_string(primary.portNumber) + "/" +
                                std::to_string(secondary.portNumber));
        };
        h.activateActiveChild = [this] { hookCalls.push_back("Form_Activate"); };
        SetSwapPortsHooks(h);
    }
    // The hooks capture this fixture, so they must not stay installed once it is gone.
    void TearDown() override { SetSwapPortsHooks({}); }
};

TEST_F(SwapTest, ExchangesTheFourteenSettingsAndReopensOnlyTheActivePort) {
    RecordingWindow window;
    primary.baudRate = 9600;
    primary.syncChar = 170;
    primary.dcdTimeoutTime = 2.5;
    primary.tcpRemoteHost = "10.1.1.1";
    primary.tcpRemotePort = 4001;
    primary.udpRemoteHost = "10.1.1.2";
    primary.udpRemotePort = 5001;
    primary.txModeValue = PortTxMode::BufferedRtsCts;
    // Registering a window opens the port. Only `primary` gets one, which makes it the active port
    // of this test.
    primary.RegisterForRawData(&window);
    ASSERT_TRUE(a.serial.isOpen());

    secondary.baudRate = 19200;
    secondary.dataBits = 7;
    secondary.parityStr = "e";
    secondary.stopBits = 2;
    secondary.dtrEnabled = true;
    secondary.txModeValue = PortTxMode::Dmp;
    secondary.tcpRemoteHost = "10.2.2.1";
    secondary.tcpRemotePort = 4002;
    secondary.udpRemoteHost = "10.2.2.2";
    secondary.udpRemotePort = 5002;
    // This interval and the DMP baud rate below are set to show that they do not move.
    secondary.ipResponseInterval = 3000;
    secondary.dmpBaudRate = 38400;

    SwapPorts(primary, secondary);
    EXPECT_EQ(primary.portNumber, 2);
    EXPECT_EQ(primary.baudRate, 19200);
    EXPECT_EQ(primary.dataBits, 7);
    EXPECT_EQ(primary.parityStr, "e");
    EXPECT_EQ(primary.stopBits, 2);
    EXPECT_TRUE(primary.dtrEnabled);
    EXPECT_EQ(primary.txModeValue, PortTxMode::Dmp);
    EXPECT_EQ(primary.tcpRemoteHost, "10.2.2.1");
    EXPECT_EQ(primary.tcpRemotePort, 4002);
    EXPECT_EQ(primary.udpRemoteHost, "10.2.2.2");
    EXPECT_EQ(primary.udpRemotePort, 5002);
    EXPECT_EQ(secondary.portNumber, 1);
    EXPECT_EQ(secondary.baudRate, 9600);
    EXPECT_EQ(secondary.txModeValue, PortTxMode::BufferedRtsCts);
    EXPECT_EQ(secondary.tcpRemoteHost, "10.1.1.1");
    // What is not exchanged stays with its object.
    EXPECT_EQ(primary.syncChar, 170);
    EXPECT_EQ(primary.dcdTimeoutTime, 2.5);
    EXPECT_EQ(secondary.ipResponseInterval, 3000);
    EXPECT_EQ(secondary.dmpBaudRate, 38400);

    EXPECT_TRUE(a.serial.isOpen());
    // The same fake line is open again, now as port 2 at 19200, the values `secondary` held
    // before.
    EXPECT_EQ(a.serial.portNumber(), 2);
    EXPECT_EQ(a.serial.settings().baud, 19200);
    EXPECT_FALSE(b.serial.isOpen());
    // "UpdateChanges" is missing because the settings window counts as closed here.
    EXPECT_EQ(hookCalls, (std::vector<std::string>{"Display 2/1", "Form_Activate"}));

    settingsWindowOpen = true;
    hookCalls.clear();
    // A second swap undoes the first, so the starting values must come back.
    SwapPorts(primary, secondary);
    EXPECT_EQ(primary.portNumber, 1);
    EXPECT_EQ(primary.baudRate, 9600);
    EXPECT_EQ(primary.tcpRemotePort, 4001);
    EXPECT_EQ(primary.udpRemotePort, 5001);
    EXPECT_EQ(secondary.baudRate, 19200);
    EXPECT_EQ(secondary.dataBits, 7);
    EXPECT_EQ(hookCalls.front(), "UpdateChanges");
    EXPECT_TRUE(boxes.shown().empty());
}

TEST_F(SwapTest, UdpOpensOnlyWhereTheNewSettingUsesItOnThatPortsOwnLocalPort) {
    primary.udpLocalPort = 5101;
    secondary.udpLocalPort = 5102;
    secondary.udpUseIpPort = true;
    secondary.udpRemotePort = 6000;

    SwapPorts(primary, secondary);
    EXPECT_TRUE(primary.GetWorkingUdpUseIpPort());
    // Neither port was open before the swap; the flag that came over from `secondary` is enough to
    // open UDP here.
    EXPECT_TRUE(primary.GetUdpOpened());
    // The local port stays with its object (5101) while the remote port moves (6000), so the
    // socket does not take over the other port's local number.
    EXPECT_EQ(primary.GetUdpLocalPort(), 5101);
    EXPECT_EQ(primary.GetUdpRemotePort(), 6000);
    EXPECT_EQ(PortRig::count(a.udp, "open"), 1);
    EXPECT_EQ(PortRig::count(b.udp, "open"), 0);
    EXPECT_FALSE(secondary.GetWorkingUdpUseIpPort());
    EXPECT_FALSE(a.serial.isOpen());
    EXPECT_FALSE(b.serial.isOpen());
}

TEST_F(SwapTest, ATcpPortInUseMovesToTheOtherLineAndTheIdleOneStaysClosed) {
    primary.tcpUseIpPort = true;
    primary.tcpRemotePort = 4001;
    // Brings the configured flag into the working state, which the open goes by.
    primary.RestoreTcpUseIpPort();
    primary.OpenCommPort(true);
    ASSERT_TRUE(primary.GetTcpConnected());

    SwapPorts(primary, secondary);
    EXPECT_FALSE(primary.GetWorkingTcpUseIpPort());
    // `primary` was open and so is opened again, but on the serial line, since the TCP flag went
    // to `secondary`.
    EXPECT_TRUE(a.serial.isOpen());
    EXPECT_EQ(a.serial.portNumber(), 2);
    EXPECT_TRUE(secondary.tcpUseIpPort);
    EXPECT_TRUE(secondary.GetWorkingTcpUseIpPort());
    EXPECT_EQ(secondary.GetWorkingTcpRemotePort(), 4001);
    // `secondary` was closed before the swap: it takes over the TCP settings without connecting.
    EXPECT_FALSE(secondary.GetCommPortOpen());
    EXPECT_EQ(PortRig::count(b.tcp, "connect"), 0);
}

// A modem left in its boot loader sits on a line: after the swap the port object now on that line
// holds back what its windows send, and the other one, now on the healthy modem, sends.
TEST_F(SwapTest, TheBootLoaderHoldGoesWithItsLine) {
    RecordingWindow one, two;
    primary.RegisterForRawData(&one);
    secondary.RegisterForRawData(&two);
    primary.HoldForBootLoader();
    ASSERT_TRUE(primary.BootLoaderHeld());

    ASSERT_TRUE(SwapPorts(primary, secondary));
    EXPECT_FALSE(primary.BootLoaderHeld());
    EXPECT_TRUE(secondary.BootLoaderHeld());
    // Drops whatever the swap itself wrote, so the comparisons below see only the two sends.
    a.serial.writes.clear();
    b.serial.writes.clear();
    EXPECT_EQ(primary.SendString("LIST\r\n", PortTxMode::Dmp), 6);
    EXPECT_EQ(a.serial.writes, std::vector<std::string>{"LIST\r\n"});
    // A held port reports 0 bytes taken, where the free one reports all 6: four letters, CR and
    // LF.
    EXPECT_EQ(secondary.SendString("LIST\r\n", PortTxMode::Dmp), 0);
    EXPECT_TRUE(b.serial.writes.empty()) << "the loader on COM1 took a window's bytes";

    // Back again, and a change that keeps each port on its line keeps the hold where it is.
    ASSERT_TRUE(SwapPorts(primary, secondary));
    EXPECT_TRUE(primary.BootLoaderHeld());
    EXPECT_FALSE(secondary.BootLoaderHeld());
    // Only the baud rate changes, so the port numbers stay and the hold must not move.
    ASSERT_TRUE(ChangePorts(primary, secondary, [&] { primary.baudRate = 38400; }));
    EXPECT_TRUE(primary.BootLoaderHeld());
    EXPECT_FALSE(secondary.BootLoaderHeld());
    EXPECT_TRUE(boxes.shown().empty());
}

// Every change of both ports asks each port's one question first: a run of either port's refuses it
// (here one on no modem's line, as a ping's), which is told, and the ports are left untouched.
TEST_F(SwapTest, ARefusedChangeLeavesThePortsAsTheyWere) {
    RecordingWindow window;
    primary.RegisterForRawData(&window);
    // The count shows a close followed by a new open, which isOpen alone would miss.
    const int opens = a.serial.openCount;
    bool changed = false;
    QObject run;
    int asked = 0;
    SetLineRunHooks({nullptr, nullptr, [&](const classComm* port) -> const QObject* {
                         ++asked;
                         // Reports a run only when asked with a null port, which stands for a run
                         // on no modem's line.
                         return port ? nullptr : &run;
                     }});
    EXPECT_FALSE(SwapPorts(primary, secondary));
    EXPECT_FALSE(ChangePorts(primary, secondary, [&] { changed = true; }));
    // The hook refers to locals of this test, so it is removed before they go.
    SetLineRunHooks({});
    EXPECT_EQ(asked, 2) << "the first port refuses: the second is not asked";
    // One box for each of the two refused changes.
    EXPECT_EQ(boxes.shown().size(), 2u);
    EXPECT_FALSE(changed);
    EXPECT_EQ(primary.portNumber, 1);
    EXPECT_EQ(secondary.portNumber, 2);
    EXPECT_TRUE(a.serial.isOpen());
    EXPECT_EQ(a.serial.openCount, opens) << "the port was closed and opened again";
}

TEST_F(SwapTest, AWindowWhoseRefreshFailsIsLoggedAndTheSwapStands) {
    SwapPortsHooks h;
    // The other hooks are left unset in this set, so the swap must also cope without them.
    h.activateActiveChild = [] { throw std::runtime_error("refresh failed"); };
    SetSwapPortsHooks(h);
    WarningLog warnings;
    SwapPorts(primary, secondary);
    // The exception does not leave SwapPorts, and the exchange is not rolled back.
    EXPECT_EQ(primary.portNumber, 2);
    EXPECT_EQ(secondary.portNumber, 1);
    EXPECT_TRUE(warnings.has({"Changing the ports", "refresh failed"}));
    EXPECT_TRUE(boxes.shown().empty());
}

}  // namespace
}  // namespace tgx::test
