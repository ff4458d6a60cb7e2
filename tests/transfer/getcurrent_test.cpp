// The current-settings fetch: a complete read replaces currentParms whole; a failure leaves it.
#include "transfer_fixture.h"

namespace tgx::test {

class GetCurrentTest : public TransferTest {
  protected:
    int runFetch(CurrentParmsSet set) {
        fetch.parmsSet = set;
        forwarder.to = [this](const DmpMessage& m) { fetch.RxDmpData(m); };
        fetch.autoStart();
        return run([this] { return fetch.running(); }, [this] { fetch.onResponseTimeout(); });
    }
    ParmsGetCurrentLogic fetch{host, portPrimary()};
};

TEST_F(GetCurrentTest, CompleteReadReplacesCurrentParmsOnly) {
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
    currentParms.VersionInfo.comment = "before";
    runFetch(CurrentParmsSet::Programmable);
    EXPECT_FALSE(fetch.readSucceeded);
    EXPECT_EQ(boxTexts(), "Unit not responding with Version!|");
    EXPECT_EQ(currentParms.VersionInfo.comment, "before");
}

TEST_F(GetCurrentTest, PulledCableShowsDsrMessage) {
    fake.dsrLine = false;
    portPrimary().timerCtrl_Timer();
    runFetch(CurrentParmsSet::Programmable);
    EXPECT_EQ(boxTexts(), "Make sure Modem is Connected to Serial Cable and Power is Applied!|");
    EXPECT_TRUE(host.closed);
    EXPECT_TRUE(modem.commands.empty());
}

}  // namespace tgx::test
