// The program's main window on COM1, which the settings file maps to a link to the simulated modem
// on a pseudo-terminal: pulling the modem out takes the terminal and the link away, as a cable
// pulled or an adapter unplugged, and plugging it in gives a new modem on a new terminal.
#pragma once

#include "deck/radiotables.h"
#include "ptylink.h"
#include "shell_fixture.h"
#include "transfer/transfer_fixture.h"

namespace tgx::test {

class ShellPlugTest : public ShellTest {
  protected:
    void SetUp() override {
        ShellTest::SetUp();
        InitRadioTables();
        if (!plugIn()) GTEST_SKIP() << "no pseudo-terminal available";
        startOnCom1(modem.link());
        workingParms = currentParms = RadioParms{};
    }
    void TearDown() override {
        main.reset();
        ReleaseCommPorts();
        modem.pullOut();
        workingParms = currentParms = RadioParms{};
        ShellTest::TearDown();
    }
    // A new modem holding ModemRecord(), on a new terminal behind the link.
    bool plugIn() {
        return modem.plugIn([](SimModem& m) { m.loadRecord(ModemRecord()); });
    }

    PluggableModem modem{dir.path("modem")};
};

}  // namespace tgx::test
