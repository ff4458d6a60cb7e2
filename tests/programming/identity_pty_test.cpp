// Both identity sequences through the termios layer, on a real pseudo-terminal pair with the
// simulated modem on its master side.
#include "identity_fixture.h"
#include "ptylink.h"

namespace tgx::test {

class IdentityPtyTest : public IdentityTest {
  protected:
    void SetUp() override {
        IdentityTest::SetUp();
        if (!ptyModem.openPty()) GTEST_SKIP() << "no pseudo-terminal available";
        ptyModem.loadRecord(ModemRecord());
        portPrimary().DeRegisterForAll(&forwarder);
        ASSERT_TRUE(ptyModem.connect(portPrimary(), forwarder));
    }
    void TearDown() override {
        ptyModem.disconnect(fake);
        IdentityTest::TearDown();
    }
    int runPty(IdentityLogic& logic) {
        return ptyModem.run([&] { return logic.requestInFlight(); }, [this] { return host.timerRunning; },
                            [&] { logic.onResponseTimeout(); });
    }

    PtyModem ptyModem;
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
              (std::vector<std::string>{"", "DEV00NOVSET 160:021", "DEV00NOVSAVE", "XSTATIONRESET 00", "",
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
