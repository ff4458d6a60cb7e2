// Program moves its Short ID field on once the modem saved the ID it was given, whether or not the
// reset that follows comes through: a run whose reset did not come names the ID the modem now holds,
// as the field no longer shows it.
#include "transfer_fixture.h"

namespace tgx::test {

TEST_F(TransferTest, AResetCutShortNamesTheShortIdTheModemNowHolds) {
    const struct {
        const char* what;
        std::function<void()> cut;
        const char* failure;
    } cases[] = {
        {"no answer to the reset",
         [this] {
             modem.faultFromCommand = "XSTATIONRESET 00";
             modem.faultFrom = SimModem::Fault::Silent;
         },
         "Unit not responding to Talvora Reset!"},
        {"no restart after it", [this] { modem.answerReset = false; },
         "Unit not responding to Program Complete!"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        modem.loadRecord(ModemRecord());
        modem.fault = SimModem::Fault::None;
        modem.faultFromCommand.clear();
        modem.answerReset = true;
        readModem(ParmsRdWrMode::Read);
        ASSERT_TRUE(rdwr.readSucceeded) << boxTexts();
        boxes.clear();
        c.cut();
        host.shortId = 9;
        startRdWr(ParmsRdWrMode::Program);
        runRdWr();
        EXPECT_EQ(boxTexts(), std::string(c.failure) + "\nThe modem now holds Short ID 9.|");
        EXPECT_EQ(modem.saved.registers[0].at(160), 9);
        EXPECT_EQ(host.shortId, 10) << "the field moves on to the next modem's";
    }
}

}  // namespace tgx::test
