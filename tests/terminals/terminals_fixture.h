// The port tools opened through the main window's commands, both ports on fake serial controls.
#pragma once

#include <QComboBox>
#include <QCoreApplication>

#include "link/classcomm.h"
#include "platform/serial.h"
#include "shell/shell_fixture.h"
#include "simmodem.h"

namespace tgx::test {

class PortToolTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        start("", [this](PortControls& c, const std::string&) {
            c.commSecondary = Tracked(serialSecondary);
            if (realSockets()) {
                c.tcpPrimary = std::make_unique<platform::NetSocket>();
                c.udpPrimary = std::make_unique<platform::NetSocket>();
            } else {
                c.tcpPrimary = Tracked(tcpPrimary);
                c.udpPrimary = Tracked(udpPrimary);
            }
        });
        main->show();
    }
    void TearDown() override {
        main.reset();
        ReleaseCommPorts();
        ShellTest::TearDown();
    }

    template <typename Entry>
    auto* form(WindowId id) {
        auto* entry = static_cast<Entry*>(main->windows().get(id));
        return entry ? entry->window() : nullptr;
    }
    // Selects the item of a list that stands for `value`, as a user's pick.
    static void pick(QComboBox* combo, int value) {
        const int i = combo->findData(value);
        ASSERT_GE(i, 0) << "no item for " << value;
        combo->setCurrentIndex(i);
    }
    static std::string selected(const QComboBox* combo) { return combo->currentText().toStdString(); }
    static std::vector<std::string> items(const QComboBox* combo) {
        std::vector<std::string> all;
        for (int i = 0; i < combo->count(); ++i) all.push_back(combo->itemText(i).toStdString());
        return all;
    }

    // The primary port's TCP and UDP channels on real sockets (loopback tests) instead of fakes.
    virtual bool realSockets() const { return false; }

    platform::FakeSerialPort* serialSecondary = nullptr;
    platform::FakeSocket* tcpPrimary = nullptr;
    platform::FakeSocket* udpPrimary = nullptr;
};

// The same with the primary port on the termios control of a real pseudo-terminal, the simulated
// modem on its master side. Skipped where no pseudo-terminal can be had.
// The termios control, counting the changes of DTR it is asked for: the line test toggles it faster
// than a test can look at it.
struct CountingTermios : platform::TermiosSerialPort {
    int dtrChanges = 0;
    void setDtr(bool on) override {
        dtrChanges += on != dtr();
        TermiosSerialPort::setDtr(on);
    }
};

class PortToolPtyTest : public PortToolTest {
  protected:
    void SetUp() override {
        PortToolTest::SetUp();
        if (!modem.openPty()) GTEST_SKIP() << "no pseudo-terminal available";
        termios.setDeviceOverride(modem.ptySlaveName());
        portPrimary().InitCommCtrl(&termios, 0, 1, nullptr);
    }
    void TearDown() override {
        portPrimary().InitCommCtrl(serialPrimary, 0, 1, nullptr);
        PortToolTest::TearDown();
    }

    CountingTermios termios;
    SimModem modem;
};

}  // namespace tgx::test
