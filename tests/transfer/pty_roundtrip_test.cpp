// Read, edit, program and read again through the termios layer, on a real pseudo-terminal pair
// with the simulated modem on its master side.
#include "transfer_fixture.h"

namespace tgx::test {

class PtyTransferTest : public TransferTest {
  protected:
    void SetUp() override {
        TransferTest::SetUp();
        if (!ptyModem.openPty()) GTEST_SKIP() << "no pseudo-terminal available";
        ptyModem.loadRecord(ModemRecord());
        portPrimary().DeRegisterForAll(&forwarder);
        termios.setDeviceOverride(ptyModem.ptySlaveName());
        portPrimary().InitCommCtrl(&termios, 0, 1, nullptr);
        portPrimary().RegisterForDmpData(&forwarder, false);
        portPrimary().OverrideDmpSettings();
        ASSERT_TRUE(portPrimary().GetCommPortOpen()) << termios.lastError();
    }
    void TearDown() override {
        portPrimary().DeRegisterForAll(&forwarder);
        portPrimary().InitCommCtrl(&fake, 0, 1, nullptr);
        TransferTest::TearDown();
    }
    // Bytes cross the kernel, so a time-out is due only once the line has been still for a while.
    int runPty(int mode) {
        startRdWr(mode);
        int timeouts = 0;
        uint64_t moved = 0;
        QElapsedTimer still, guard;
        still.start();
        guard.start();
        while (rdwr.running() && guard.elapsed() < 15000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            const uint64_t now = ptyModem.bytesIn + ptyModem.bytesOut;
            if (now != moved || ptyModem.pendingReplies() > 0) {
                moved = now;
                still.restart();
            } else if (host.timerRunning && still.elapsed() > 400) {
                ++timeouts;
                rdwr.onResponseTimeout();
                still.restart();
            }
        }
        return timeouts;
    }

    platform::TermiosSerialPort termios;
    SimModem ptyModem;
};

TEST_F(PtyTransferTest, ReadEditProgramReadComparesRegisterByRegister) {
    EXPECT_EQ(runPty(4), 0);
    ASSERT_TRUE(rdwr.readSucceeded) << boxTexts();
    const SimModem::Memory before = ptyModem.saved;
    workingParms.Device1Parms.port.dataForwardTimer =
        static_cast<int16_t>(workingParms.Device1Parms.port.dataForwardTimer + 3);
    workingParms.RadioInfo.channels[2].txFrequency += 25000;
    const RadioParms edited = workingParms;

    EXPECT_EQ(runPty(6), 0);
    EXPECT_EQ(boxTexts(), "");
    EXPECT_TRUE(rdwr.programmingDone);
    EXPECT_EQ(ptyModem.resets, 1);

    workingParms = RadioParms{};
    EXPECT_EQ(runPty(4), 0);
    ASSERT_TRUE(rdwr.readSucceeded);
    // Exactly one register moved, and the deck blocks of one channel; everything else is as it was.
    int changed = 0;
    for (int d = 0; d < 3; ++d) {
        ASSERT_EQ(ptyModem.saved.registers[d].size(), before.registers[d].size());
        for (const auto& [reg, value] : before.registers[d])
            changed += ptyModem.saved.registers[d].at(reg) != value;
    }
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(ptyModem.saved.tableBytes, before.tableBytes);
    EXPECT_NE(ptyModem.saved.channelBlocks[2], before.channelBlocks[2]);
    EXPECT_EQ(ptyModem.saved.channelBlocks[3], before.channelBlocks[3]);
    EXPECT_EQ(workingParms.Device0Parms, edited.Device0Parms);
    EXPECT_EQ(workingParms.Device1Parms, edited.Device1Parms);
    EXPECT_EQ(workingParms.Device2Parms, edited.Device2Parms);
    EXPECT_EQ(workingParms.RadioInfo.channels[2].txFrequency, edited.RadioInfo.channels[2].txFrequency);
}

}  // namespace tgx::test
