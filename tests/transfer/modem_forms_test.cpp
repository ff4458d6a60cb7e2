// Read, program and read back against each form a modem's replies may take: acknowledged before
// the reply or not, lines ended by CR or CR LF, a long reply cut at its blocks or anywhere.
#include "transfer_fixture.h"

namespace tgx::test {

struct ModemForm {
    SimModem::Ack ack;
    SimModem::LineEnd lineEnd;
    size_t maxFrameData;
};

class ModemFormTest : public TransferTest, public ::testing::WithParamInterface<ModemForm> {
  protected:
    void SetUp() override {
        TransferTest::SetUp();
        modem.ack = GetParam().ack;
        modem.lineEnd = GetParam().lineEnd;
        modem.maxFrameData = GetParam().maxFrameData;
    }
};

TEST_P(ModemFormTest, ReadProgramReadRoundTrips) {
    readModem(ParmsRdWrMode::ReadAll);
    ASSERT_TRUE(rdwr.readSucceeded) << boxTexts();
    EXPECT_EQ(host.testNumber, 0) << "no request needed a resend";
    EXPECT_TRUE(workingParms.TableParms.tablesValid);
    EXPECT_EQ(workingParms.VersionInfo.shortId, 1);
    EXPECT_EQ(workingParms.VersionInfo.boardRev, 3);
    EXPECT_EQ(workingParms.CwidInfo, (CwidInfo{5, "KX1ABC"}));

    // Everything a copy writes: registers, the whole deck, the tables and the CWID.
    workingParms.Device0Parms.txTimeout = static_cast<int16_t>(workingParms.Device0Parms.txTimeout + 2);
    workingParms.RadioInfo.channels[3].rxFrequency += 12500;
    workingParms.TableParms.RssiTable[7] = 99;
    workingParms.CwidInfo = {7, "KX1XYZ"};
    const RadioParms edited = workingParms;
    startRdWr(ParmsRdWrMode::CopyAll);
    runRdWr();
    EXPECT_EQ(boxTexts(), "");
    EXPECT_TRUE(rdwr.programmingDone);
    EXPECT_EQ(commandsStartingWith("DECK00NOVTABLESET ").size(), 25u);

    // Then a new Short ID and comment through the program mode's fields.
    host.shortId = 5;
    host.comment = "Bench 5";
    startRdWr(ParmsRdWrMode::Program);
    runRdWr();
    EXPECT_EQ(boxTexts(), "");
    EXPECT_EQ(modem.resets, 2);
    EXPECT_EQ(host.shortId, 6) << "the window offers the next unit once the program completed";

    // The modem restarted as unit 5: the banner's Short ID and the Origin Address agree.
    workingParms = RadioParms{};
    readModem(ParmsRdWrMode::ReadAll);
    ASSERT_TRUE(rdwr.readSucceeded) << boxTexts();
    EXPECT_EQ(workingParms.VersionInfo.shortId, 5);
    EXPECT_EQ(workingParms.Device0Parms.originAddress, 5);
    EXPECT_EQ(workingParms.VersionInfo.comment, "Bench 5");
    EXPECT_EQ(workingParms.VersionInfo.boardRev, 3);
    EXPECT_EQ(workingParms.CwidInfo, (CwidInfo{7, "KX1XYZ"}));
    EXPECT_EQ(workingParms.Device0Parms.txTimeout, edited.Device0Parms.txTimeout);
    EXPECT_EQ(workingParms.Device1Parms, edited.Device1Parms);
    EXPECT_EQ(workingParms.RadioInfo.channels, edited.RadioInfo.channels);
    EXPECT_TRUE(workingParms.TableParms.tablesValid);
    EXPECT_EQ(workingParms.TableParms.RssiTable, edited.TableParms.RssiTable);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, ModemFormTest,
    ::testing::Values(ModemForm{SimModem::Ack::EveryRequest, SimModem::LineEnd::Cr, 0},
                      ModemForm{SimModem::Ack::WhereAwaited, SimModem::LineEnd::CrLf, 0},
                      ModemForm{SimModem::Ack::EveryRequest, SimModem::LineEnd::CrLf, 64},
                      ModemForm{SimModem::Ack::WhereAwaited, SimModem::LineEnd::Cr, 64}),
    [](const ::testing::TestParamInfo<ModemForm>& info) {
        return std::string(info.param.ack == SimModem::Ack::EveryRequest ? "AckEvery" : "AckAwaited") +
               (info.param.lineEnd == SimModem::LineEnd::Cr ? "Cr" : "CrLf") +
               (info.param.maxFrameData ? "CutAnywhere" : "CutByBlock");
    });

}  // namespace tgx::test
