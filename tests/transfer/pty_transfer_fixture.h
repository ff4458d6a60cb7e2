// The transfer sequences on the primary port through the termios layer, on a real pseudo-terminal
// pair with the simulated modem on its master side.
#pragma once

#include "ptylink.h"
#include "transfer_fixture.h"

namespace tgx::test {

class PtyTransferTest : public TransferTest {
  protected:
    void SetUp() override {
        TransferTest::SetUp();
        if (!ptyModem.openPty()) GTEST_SKIP() << "no pseudo-terminal available";
        ptyModem.loadRecord(ModemRecord());
        portPrimary().DeRegisterForAll(&forwarder);
        ASSERT_TRUE(ptyModem.connect(portPrimary(), forwarder));
    }
    void TearDown() override {
        ptyModem.disconnect(fake);
        TransferTest::TearDown();
    }
    int runPty(ParmsRdWrMode mode) {
        startRdWr(mode);
        return ptyModem.run([this] { return rdwr.running(); }, [this] { return host.timerRunning; },
                            [this] { rdwr.onResponseTimeout(); });
    }

    PtyModem ptyModem;
};

}  // namespace tgx::test
