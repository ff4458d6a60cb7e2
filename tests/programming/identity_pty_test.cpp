// Both identity sequences through the termios layer, on a real pseudo-terminal pair with the
// simulated modem on its master side.
#include "identity_fixture.h"

namespace tgx::test {

class IdentityPtyTest : public IdentityTest {
  protected:
    void SetUp() override {
        IdentityTest::SetUp();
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
        IdentityTest::TearDown();
    }
    // Bytes cross the kernel: a time-out is due only once the line has been still for a while.
    int runPty(IdentityLogic& logic) {
        int timeouts = 0;
        uint64_t moved = 0;
        QElapsedTimer still, guard;
        still.start();
        guard.start();
        while (logic.requestInFlight() && guard.elapsed() < 15000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            const uint64_t now = ptyModem.bytesIn + ptyModem.bytesOut;
            if (now != moved || ptyModem.pendingReplies() > 0) {
                moved = now;
                still.restart();
            } else if (host.timerRunning && still.elapsed() > 400) {
                ++timeouts;
                logic.onResponseTimeout();
                still.restart();
            }
        }
        return timeouts;
    }

    platform::TermiosSerialPort termios;
    SimModem ptyModem;
};

TEST_F(IdentityPtyTest, ShortIdAndCommentProgrammed) {
    ProgCommentIdLogic logic{host, portPrimary(), lastPortNumber};
    open(logic);
    ASSERT_TRUE(logic.ReadFields(21, "Over the pty"));
    logic.ProgramShortId();
    logic.ProgramComment();
    EXPECT_EQ(runPty(logic), 0) << boxTexts();
    EXPECT_EQ(runPty(logic), 0) << boxTexts();
    EXPECT_EQ(ptyModem.commands,
              (std::vector<std::string>{"DEV00NOVSET 160:021", "DEV00NOVSAVE", "XSTATIONRESET 00",
                                        "COMMENT:Over the pty", "DEV00SAVE", "XSTATIONRESET 00"}));
    EXPECT_EQ(ptyModem.unitId, 21);
    EXPECT_EQ(ptyModem.saved.comment, "Over the pty");
    EXPECT_EQ(logic.requestState(), IdState::Idle);
}

TEST_F(IdentityPtyTest, SerialNumberInitialised) {
    ProgSnLogic logic{host, portPrimary(), lastPortNumber};
    open(logic);
    ASSERT_TRUE(logic.Init(0x00C0FFEE, 33));
    EXPECT_EQ(runPty(logic), 0) << boxTexts();
    EXPECT_EQ(ptyModem.saved.serialNumber, 0x00C0FFEEu);
    EXPECT_EQ(ptyModem.unitId, 33);
    EXPECT_EQ(logic.requestState(), IdState::Idle);
    EXPECT_EQ(boxTexts(), "");
}

}  // namespace tgx::test
