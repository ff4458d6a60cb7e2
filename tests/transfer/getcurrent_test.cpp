// The current-settings fetch: a complete read replaces currentParms whole; a failure leaves it.
#include "transfer_fixture.h"

namespace tgx::test {

class GetCurrentTest : public TransferTest {
  protected:
    // The forwarder set here stays in place after the run, so a test can start the same fetch
    // again without wiring it anew. Time-outs reach the fetch through the second callback, for as
    // long as the first says it is running.
    int runFetch(CurrentParmsSet set) {
        fetch.parmsSet = set;
        forwarder.to = [this](const DmpMessage& m) { fetch.RxDmpData(m); };
        fetch.autoStart();
        return run([this] { return fetch.running(); }, [this] { fetch.onResponseTimeout(); });
    }
    ParmsGetCurrentLogic fetch{host, portPrimary()};
};

TEST_F(GetCurrentTest, CompleteReadReplacesCurrentParmsOnly) {
    // Marks the open document's record, so that a fetch writing to workingParms as well would show
    // below.
    workingParms.VersionInfo.comment = "document";
    runFetch(CurrentParmsSet::WithTables);
    EXPECT_TRUE(fetch.readSucceeded);
    EXPECT_TRUE(host.closed);
    EXPECT_EQ(currentParms.VersionInfo.comment, "Pump 4");
    EXPECT_TRUE(currentParms.TableParms.tablesValid);
    EXPECT_EQ(workingParms.VersionInfo.comment, "document");
    EXPECT_EQ(commandsStartingWith("DECK00NOVTABLEGET ").size(), 25u);
}

TEST_F(GetCurrentTest, SilentModemLeavesCurrentParmsAndReportsVersion) {
    modem.fault = SimModem::Fault::Silent;
    // A marker that any partial write to currentParms would replace.
    currentParms.VersionInfo.comment = "before";
    runFetch(CurrentParmsSet::Programmable);
    EXPECT_FALSE(fetch.readSucceeded);
    EXPECT_EQ(boxTexts(), "Unit not responding with Version!|");
    EXPECT_EQ(currentParms.VersionInfo.comment, "before");
}

TEST_F(GetCurrentTest, PulledCableShowsDsrMessage) {
    fake.dsrLine = false;
    // Runs the port's control timer by hand, so that the dropped DSR line is noticed before the
    // fetch starts.
    portPrimary().timerCtrl_Timer();
    runFetch(CurrentParmsSet::Programmable);
    EXPECT_EQ(boxTexts(), "Make sure Modem is Connected to Serial Cable and Power is Applied!|");
    EXPECT_TRUE(host.closed);
    EXPECT_TRUE(modem.commands.empty());
}

}  // namespace tgx::test

namespace tgx::test {

// A whole read of the modem on the line is its session's record at the port; a read during which the
// modem restarted mixes two modems' answers, and starts no session.
TEST_F(GetCurrentTest, AWholeReadStartsTheModemsSessionUnlessTheModemLeftDuringIt) {
    const ModemSessions& onLine = portPrimary().ModemSessionsOnLine();
    runFetch(CurrentParmsSet::Programmable);
    ASSERT_TRUE(fetch.readSucceeded);
    ASSERT_NE(onLine.live(), 0u);
    EXPECT_EQ(onLine.identity(onLine.live())->serialNumber, currentParms.VersionInfo.serialNumber);

    // Holding back the reply to "LIST" stops the read partway, which leaves room for a restart
    // inside it.
    modem.holdWhen = [](const std::string& command) { return command == "LIST"; };
    fetch.reset();
    fetch.parmsSet = CurrentParmsSet::Programmable;
    fetch.autoStart();
    ASSERT_TRUE(settle(modem));
    // Held bytes prove that the read got as far as "LIST" and is still waiting there.
    ASSERT_FALSE(modem.heldBytes().empty());
    modem.sendFrame('r', "");
    ASSERT_TRUE(settle(modem));
    ASSERT_EQ(onLine.live(), 0u) << "the modem left";
    modem.holdWhen = nullptr;
    modem.releaseHeld();
    // Not runFetch, whose autoStart would begin a new read instead of finishing this one.
    run([this] { return fetch.running(); }, [this] { fetch.onResponseTimeout(); });
    // The read itself still succeeds; only the session is withheld.
    EXPECT_TRUE(fetch.readSucceeded);
    EXPECT_EQ(onLine.live(), 0u) << "no session from a read the modem left in the middle of";
}

}  // namespace tgx::test
