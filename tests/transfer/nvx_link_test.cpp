// The transfer over an NVX text link: the primary port in NVX mode on a fake TCP socket, the
// simulated modem behind it answering plain lines and the reset with "250 OK".
#include "nvxlink.h"
#include "platform/socket.h"
#include "transfer_fixture.h"

namespace tgx::test {

// Runs the transfer sequences with the primary port on an NVX link instead of the line the base
// fixture set up. SetUp swaps the link in, a test starts a run with startRdWr, and runNvx then
// drives it to its end by moving bytes and firing time-outs by hand.
class NvxTransferTest : public TransferTest {
  protected:
    void SetUp() override {
        TransferTest::SetUp();
        // The forwarder comes off before the link opens and is registered again afterwards, so its
        // registration is made on the port as the NVX link left it.
        portPrimary().DeRegisterForAll(&forwarder);
        ASSERT_TRUE(nvx.open());
        portPrimary().RegisterForDmpData(&forwarder, false);
        portPrimary().OverrideDmpSettings();
        ASSERT_TRUE(portPrimary().GetCommPortOpen()) << boxTexts();
    }
    void TearDown() override {
        portPrimary().DeRegisterForAll(&forwarder);
        nvx.close();
        TransferTest::TearDown();
    }
    // Returns how many time-outs the run needed, so 0 means every wait was met by an answer.
    int runNvx() {
        int timeouts = 0;
        QElapsedTimer guard;
        guard.start();
        while (rdwr.running() && guard.elapsed() < kEventLimitMs) {
            nvx.pump();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            nvx.pump();
            // A time-out counts only once the modem has no reply left to deliver; otherwise a slow
            // reply would pass for a lost one.
            if (modem.pendingReplies() > 0 || !rdwr.running()) continue;
            if (host.timerRunning) {
                // Bounds a run that keeps retrying: 100 time-outs are handed on, the 101st breaks
                // out and 101 is returned.
                if (++timeouts > 100) break;
                rdwr.onResponseTimeout();
            }
        }
        return timeouts;
    }

    // Declared before nvx, which is built on it and must be destroyed first.
    platform::FakeSocket tcp;
    NvxLink nvx{portPrimary(), tcp, modem};
};

TEST_F(NvxTransferTest, ReadsAModemOverPlainLines) {
    startRdWr(ParmsRdWrMode::Read);
    EXPECT_EQ(runNvx(), 0);
    EXPECT_TRUE(rdwr.readSucceeded) << boxTexts();
    EXPECT_EQ(boxTexts(), "");
    ASSERT_FALSE(tcp.writes.empty());
    EXPECT_EQ(tcp.writes.front(), "TVR_BANNER\r\n");
    EXPECT_TRUE(commandsStartingWith("CWID").empty());  // no CWID over NVX
    EXPECT_EQ(workingParms.VersionInfo.comment, "Pump 4");
    EXPECT_EQ(workingParms.Device2Parms, ModemRecord().Device2Parms);
}

// The reset is confirmed only by "250 OK"; without it the run ends at the first time-out without a
// word, and nothing counts as done.
TEST_F(NvxTransferTest, ResetWithout250OkEndsSilentlyAndNeverASuccess) {
    struct Case {
        ParmsRdWrMode mode;
        bool answered;
        const char* boxes;
        bool done;
    };
    const Case cases[] = {
        {ParmsRdWrMode::TalvoraReset, true, "", false},
        {ParmsRdWrMode::TalvoraReset, false, "", false},
        {ParmsRdWrMode::CopyNvx, true, "", true},
        {ParmsRdWrMode::CopyNvx, false, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.mode)) + (c.answered ? " answered" : " silent"));
        modem.live = modem.saved = modem.factory;
        modem.fault = SimModem::Fault::None;
        modem.faultFromCommand.clear();
        // CopyNvx writes workingParms, so a read fills them first; the changed comment then shows
        // whether the write was saved.
        if (c.mode == ParmsRdWrMode::CopyNvx) {
            startRdWr(ParmsRdWrMode::Read);
            runNvx();
            ASSERT_TRUE(rdwr.readSucceeded);
            workingParms.VersionInfo.comment = "over nvx";
            rdwr.nvxShortID = 1;
        }
        // Drops what the preparing read left behind, so the checks below see only the run under
        // test.
        boxes.clear();
        modem.commands.clear();
        modem.faultFromCommand = c.answered ? "" : "STATIONRESET";
        modem.faultFrom = SimModem::Fault::Silent;
        const int32_t rate = portPrimary().dmpBaudRate;
        startRdWr(c.mode);
        const int timeouts = runNvx();
        EXPECT_EQ(boxTexts(), c.boxes);
        EXPECT_EQ(rdwr.programmingDone, c.done);
        EXPECT_TRUE(host.closed);
        EXPECT_EQ(timeouts, c.answered ? 0 : 1);
        EXPECT_EQ(commandsStartingWith("STATIONRESET").size(), 1u) << "never sent again";
        EXPECT_EQ(portPrimary().dmpBaudRate, rate);
        if (c.mode == ParmsRdWrMode::CopyNvx) {
            // Holds in the silent case too: the comment is already saved when the reset goes
            // unanswered, yet programmingDone stays false.
            EXPECT_EQ(modem.saved.comment, "over nvx");
        }
    }
}

}  // namespace tgx::test
