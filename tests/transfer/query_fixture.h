// The query windows opened through the main window's commands, with the simulated modem either on
// the primary port's fake serial control or behind its fake TCP socket as an NVX text link.
// The windows' own timers run: a test that calls a window's time-out by hand holds that window's
// timers (HeldTimers, windowclock.h) while it does, so that a starved process adds none beside it.
#pragma once

#include <QCoreApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>

#include "deck/radiotables.h"
#include "shell/shell_fixture.h"
#include "simmodem.h"
#include "transfer_fixture.h"

namespace tgx::test {

// The TCP control with the modem at its far end: what the program writes reaches the modem.
struct ModemSocket : platform::FakeSocket {
    SimModem* modem = nullptr;
    int write(std::string_view bytes) override {
        const int n = FakeSocket::write(bytes);
        if (modem && n > 0) modem->receiveFromHost(bytes.substr(0, static_cast<size_t>(n)));
        return n;
    }
};

enum class Link { Serial, Nvx };

inline const char* LinkName(const ::testing::TestParamInfo<Link>& info) {
    return info.param == Link::Serial ? "Serial" : "Nvx";
}

class QueryTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        InitRadioTables();
        start("", [this](PortControls& c, const std::string&) {
            c.tcpPrimary = Tracked(tcpPrimary);
            tcpPrimary->connectAnswer = platform::FakeSocket::ConnectAnswer::Connect;
            tcpPrimary->modem = modemPtr.get();
        });
        main->show();
        modem.loadRecord(ModemRecord());
        modem.attach(*serialPrimary);
    }
    void TearDown() override {
        modemPtr.reset();  // it lets go of the port controls that the main window owns
        main.reset();
        ReleaseCommPorts();
        ShellTest::TearDown();
    }
    // Moves the primary port and the modem onto an NVX text link.
    void useNvx() {
        modem.nvx = true;
        modem.attach(*tcpPrimary);
        classComm& port = portPrimary();
        port.tcpRemoteHost = "127.0.0.1";
        port.tcpUseNvxPort = true;
        port.RestoreTcpUseNvxPort();
        ASSERT_TRUE(port.GetWorkingTcpUseNvxPort());
    }
    // Moves the primary port and the modem onto a plain TCP link, connected.
    void useTcp() {
        modem.attach(*tcpPrimary);
        classComm& port = portPrimary();
        port.tcpRemoteHost = "127.0.0.1";
        port.tcpUseIpPort = true;
        port.RestoreTcpUseIpPort();
        port.OpenCommPort(true);
        ASSERT_TRUE(runEventsUntil([&] { return port.GetCommPortOpen(); }, 2000));
    }
    void useLink(Link link) {
        if (link == Link::Nvx) useNvx();
    }
    // Lets every reply on its way arrive.
    void settle() { test::settle(modem); }
    ToolWindow* tool(WindowId id) { return main->windows().get(id); }
    std::string boxTexts() const {
        std::string all;
        for (const auto& b : boxes.shown()) all += b.text + "|";
        return all;
    }
    // Every write on the link the modem sits on, joined.
    std::string wire() const {
        std::string all;
        for (const auto& w : modem.nvx ? tcpPrimary->writes : serialPrimary->writes) all += w;
        return all;
    }

    std::unique_ptr<SimModem> modemPtr = std::make_unique<SimModem>();
    SimModem& modem = *modemPtr;
    ModemSocket* tcpPrimary = nullptr;
};

}  // namespace tgx::test
