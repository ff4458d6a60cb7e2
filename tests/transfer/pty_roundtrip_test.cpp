// Read, edit, program and read again through the termios layer, on a real pseudo-terminal pair
// with the simulated modem on its master side.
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

TEST_F(PtyTransferTest, ReadEditProgramReadComparesRegisterByRegister) {
    EXPECT_EQ(runPty(ParmsRdWrMode::ReadAll), 0);
    ASSERT_TRUE(rdwr.readSucceeded) << boxTexts();
    const SimModem::Memory before = ptyModem.saved;
    workingParms.Device1Parms.port.dataForwardTimer =
        static_cast<int16_t>(workingParms.Device1Parms.port.dataForwardTimer + 3);
    workingParms.RadioInfo.channels[2].txFrequency += 25000;
    const RadioParms edited = workingParms;

    EXPECT_EQ(runPty(ParmsRdWrMode::Copy), 0);
    EXPECT_EQ(boxTexts(), "");
    EXPECT_TRUE(rdwr.programmingDone);
    EXPECT_EQ(ptyModem.resets, 1);

    workingParms = RadioParms{};
    EXPECT_EQ(runPty(ParmsRdWrMode::ReadAll), 0);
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
