// The program's own reading sequence on the primary port against the emulator on the secondary
// port, joined by a null-modem cable: two fake controls, and two pseudo-terminals through termios.
// The emulator answers everything up to "DEV02NOVPARD", which is not in its command set, so the
// read ends there with that step's message after its resends.
#include <gtest/gtest.h>

#include "deck/radiotables.h"
#include "emulator_fixture.h"
#include "emulator_station.h"
#include "platform/msgbox.h"
#include "transfer/parmsread.h"
#include "transfer/transfer_fixture.h"
#include "util/crc32.h"

namespace tgx::test {

namespace {

// A Talvora-GX 2.05: it has a board revision and a CWID, and one deck channel line.
RadioParms ReadableUnit() {
    RadioParms r = EmulatedUnit();
    r.VersionInfo.firmwareMajorVersion = 2;
    r.VersionInfo.firmwareMinorVersion = 5;
    r.VersionInfo.firmwareRevision = 1;
    return r;
}

const std::vector<std::string> kReadCommands = {"",
                                                "GETRev",
                                                "LIST",
                                                "CWID",
                                                "DECK00NOVPARD",
                                                "DEV00NOVPARD",
                                                "DEV01NOVPARD",
                                                "DEV02NOVPARD",
                                                "DEV02NOVPARD",
                                                "DEV02NOVPARD",
                                                "DEV02NOVPARD"};

class EmulatorLinkTest : public ::testing::Test {
  protected:
    void SetUp() override { InitRadioTables(); }
    void TearDown() override { ReleaseCommPorts(); }

    // The reader on the primary port, the emulator (master ID 1) on the secondary one.
    void readThrough() {
        EmulatorStation station(portSecondary());
        station.emu.masterId = 1;
        station.emu.emuUnit = ReadableUnit();
        station.emu.emuResetGenerator();
        station.emu.emuState = EmuTest::Offline;

        FakeHost host;
        RdWrHost& readHost = host;
        RequestEngine engine{readHost, portPrimary()};
        ParmsReader reader{readHost, engine};
        PortForwarder forwarder;
        forwarder.to = [&reader](const DmpMessage& m) { reader.onMessage(m); };
        portPrimary().RegisterForDmpData(&forwarder, false);
        portPrimary().OverrideDmpSettings();
        ASSERT_TRUE(portPrimary().GetCommPortOpen());
        ASSERT_TRUE(portSecondary().GetCommPortOpen());

        ASSERT_EQ(reader.start(RadioParms{}, false, 0), ReadEvent::Advanced);
        const int timeouts = RunUntilQuiet({.running = [&] { return reader.step() != ReadStep::Idle; },
                                            .atRest = [&] { return station.atRest(portPrimary()); },
                                            .waiting = [&] { return host.timerRunning; },
                                            .timeout = [&] { reader.onTimeout(); }});

        EXPECT_EQ(station.heard, kReadCommands);
        EXPECT_EQ(timeouts, 4);  // three resends of DEV02NOVPARD and the failure
        ASSERT_EQ(boxes.shown().size(), 1u);
        EXPECT_EQ(boxes.shown()[0].text, "Unit not responding with Device 2!");

        const RadioParms& read = reader.record();
        const RadioParms& unit = station.emu.emuUnit;
        EXPECT_EQ(read.VersionInfo.shortId, 1);
        EXPECT_EQ(read.VersionInfo.modemType, "Talvora-GX");
        EXPECT_DOUBLE_EQ(read.VersionInfo.firmwareVersion, 205.01);
        EXPECT_EQ(read.VersionInfo.serialNumber, unit.VersionInfo.serialNumber);
        EXPECT_EQ(read.VersionInfo.comment, unit.VersionInfo.comment);
        EXPECT_EQ(read.VersionInfo.boardRev, 3);
        EXPECT_EQ(read.ListInfo.packetsSent, unit.ListInfo.packetsSent);
        EXPECT_EQ(read.ListInfo.subBandMask, unit.ListInfo.subBandMask);
        EXPECT_EQ(read.CwidInfo, unit.CwidInfo);
        EXPECT_EQ(read.RadioInfo.channels[0].rxFrequency, unit.RadioInfo.channels[0].rxFrequency);
        EXPECT_EQ(read.RadioInfo.channels[0].txFrequency, unit.RadioInfo.channels[0].txFrequency);
        portPrimary().DeRegisterForAll(&forwarder);
    }

    ScriptedMessageBoxes boxes;
};

}  // namespace

TEST_F(EmulatorLinkTest, ProgramReadsTheEmulatorOverAFakeNullModem) {
    FakeNullModem cable;
    portPrimary().InitCommCtrl(&cable.a, 0, 1, nullptr);
    portSecondary().InitCommCtrl(&cable.b, 1, 2, nullptr);
    readThrough();
    ReleaseCommPorts();
}

TEST_F(EmulatorLinkTest, ProgramReadsTheEmulatorOverJoinedPseudoTerminals) {
    PtyNullModem cable;
    if (!cable.open()) GTEST_SKIP() << "no pseudo-terminal available";
    platform::TermiosSerialPort primary, secondary;
    primary.setDeviceOverride(cable.slave(0));
    secondary.setDeviceOverride(cable.slave(1));
    portPrimary().InitCommCtrl(&primary, 0, 1, nullptr);
    portSecondary().InitCommCtrl(&secondary, 1, 2, nullptr);
    readThrough();
    ReleaseCommPorts();
}

}  // namespace tgx::test
