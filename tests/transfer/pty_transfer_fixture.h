// The transfer sequences on the primary port through the termios layer, on a real pseudo-terminal
// pair with the simulated modem on its master side.
#pragma once

#include "ptylink.h"
#include "transfer_fixture.h"

namespace tgx::test {

// `Base`'s primary port taken off its fake serial control (`fake`) and put on the termios control of
// a pseudo-terminal with the simulated modem at its far end, `Base`'s `forwarder` as its receiver;
// the test is skipped where no pseudo-terminal can be had.
template <typename Base>
class OnAPseudoTerminal : public Base {
  protected:
    void SetUp() override {
        Base::SetUp();
        if (!ptyModem.openPty()) GTEST_SKIP() << "no pseudo-terminal available";
        prepareModem();
        portPrimary().DeRegisterForAll(&this->forwarder);
        ASSERT_TRUE(ptyModem.connect(portPrimary(), this->forwarder));
    }
    void TearDown() override {
        ptyModem.disconnect(this->fake);
        Base::TearDown();
    }
    // What the modem holds and how it answers, before the line opens.
    virtual void prepareModem() { ptyModem.loadRecord(ModemRecord()); }

    PtyModem ptyModem;
};

class PtyTransferTest : public OnAPseudoTerminal<TransferTest> {
  protected:
    int runPty(ParmsRdWrMode mode) {
        startRdWr(mode);
        return ptyModem.run([this] { return rdwr.running(); }, [this] { return host.timerRunning; },
                            [this] { rdwr.onResponseTimeout(); });
    }
};

}  // namespace tgx::test
