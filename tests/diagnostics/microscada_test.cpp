// The Micro SCADA request cycle on the primary port, against the modem emulator on the secondary
// port joined by a null-modem cable (fake controls, and pseudo-terminals through termios); replies
// the emulator never gives come from a script on the fake control.
#include "diagnostics/microscada_logic.h"

#include <gtest/gtest.h>

#include <memory>

#include "core/diagidlist.h"
#include "deck/radiotables.h"
#include "emulator_fixture.h"
#include "emulator_station.h"
#include "link/commandsenders.h"
#include "platform/msgbox.h"
#include "transfer/transfer_fixture.h"

namespace tgx::test {

namespace {

// Drives the Micro SCADA logic through whole request cycles and checks both the commands the far
// end heard and what the window would show. The fakes hold the window's state: tests set the
// selection and check boxes, and the logic writes texts, box states and timer calls back. The
// fixture puts the logic on the primary port and an emulated modem on the secondary one. Tests
// call ready() first, start a request, then let run() deliver replies and timeouts until the logic
// is back in state 0. One suite runs over both cables, the other over the fake cable alone.
struct FakeIdList : IdComboList {
    std::vector<std::string> items;
    int current = -1;
    int count() const override { return static_cast<int>(items.size()); }
    std::string itemText(int index) const override { return items.at(static_cast<size_t>(index)); }
    int currentIndex() const override { return current; }
    void setCurrentIndex(int index) override { current = index; }
    void addItem(const std::string& text, int32_t) override { items.push_back(text); }
    void removeItem(int index) override {
        items.erase(items.begin() + index);
        // Keeps the selection inside the list: with two items and current 1, removing one leaves
        // current 0, and removing the last item leaves -1, no selection.
        if (current >= count()) current = count() - 1;
    }
};

struct FakeScadaHost : MicroScadaHost {
    MicroScadaLogic* logic = nullptr;
    bool timerRunning = false;
    int intervalMs = 0;
    // Stands for the window being the active one; a restart message is acted on only while this is
    // true.
    bool active = true;
    int testNumber = 0;
    int settingsRequests = 0;
    bool closed = false;
    bool local = true;
    FakeIdList list;
    bool checked[3] = {false, false, false};
    int32_t localId = 1;
    std::string unitId;
    std::string ext[3];
    bool box[3] = {false, false, false};
    bool boxEnabled[3] = {true, true, true};

    void startResponseTimer(int ms) override {
        timerRunning = true;
        intervalMs = ms;
    }
    void stopResponseTimer() override { timerRunning = false; }
    bool isActiveChild() const override { return active; }
    // Passing true counts one up and passing false starts again from 0, so the value left after a
    // run is the number of advances since the last reset.
    void incrementTestNumber(bool advance) override { testNumber = advance ? testNumber + 1 : 0; }
    void requestCurrentSettings() override { ++settingsRequests; }
    void closeWindow() override { closed = true; }
    void activateAgain() override { logic->activate(); }
    void setBusyPointer(bool) override {}
    bool localSelected() const override { return local; }
    IdComboList& remoteIds() override { return list; }
    bool outputChecked(int line) const override { return checked[line]; }
    int32_t localIdField() const override { return localId; }
    // Feeds the ID back into the field that localIdField() reads, so the settings' shortId becomes
    // the local ID the logic sees next.
    void showLocalId(const VersionInfo& version) override { localId = version.shortId; }
    void showUnitId(const std::string& text) override { unitId = text; }
    void showExt(int line, const std::string& text) override { ext[line] = text; }
    void setOutputBox(int line, bool on, bool enabled) override {
        box[line] = on;
        boxEnabled[line] = enabled;
    }
};

enum class Cable { Fake, Pty };

// Parameterized by cable, so the same test body runs over in-memory ports and over real terminal
// devices. The station is built after the ports are initialized, because it works on the secondary
// port.
class MicroScadaTest : public ::testing::TestWithParam<Cable> {
  protected:
    void SetUp() override {
        InitRadioTables();
        if (GetParam() == Cable::Fake) {
            portPrimary().InitCommCtrl(&fakeCable.a, 0, 1, nullptr);
            portSecondary().InitCommCtrl(&fakeCable.b, 1, 2, nullptr);
        } else {
            // Skipping here returns from SetUp and the test body is not run, but TearDown still
            // is; station is then null, and resetting it does nothing.
            if (!ptyCable.open()) GTEST_SKIP() << "no pseudo-terminal available";
            ttyPrimary.setDeviceOverride(ptyCable.slave(0));
            ttySecondary.setDeviceOverride(ptyCable.slave(1));
            portPrimary().InitCommCtrl(&ttyPrimary, 0, 1, nullptr);
            portSecondary().InitCommCtrl(&ttySecondary, 1, 2, nullptr);
        }
        station = std::make_unique<EmulatorStation>(portSecondary());
        ModemEmulator& emu = station->emu;
        emu.masterId = 1;
        emu.emuUnit = EmulatedUnit();
        // Both lines of the emulated unit are outputs, which a remote read must find out from the
        // dump. The local unit's lines come from the argument of ready() instead.
        emu.emuUnit.Device0Parms.externalIo = kExt1OutputFlag | kExt2OutputFlag;
        emu.ranges[kRemoteIdRange] = {5, 9, 5};
        // These are tenths of a volt: 10 is shown as "1.0 V" and 125 on the other line as "12.5
        // V". On lines that are outputs the same readings show as grounded and open.
        emu.ranges[kExt1Range] = {10, 10, 10};
        emu.ranges[kExt2Range] = {125, 125, 125};
        emu.emuResetGenerator();
        emu.emuState = EmuTest::Offline;

        host.logic = &logic;
        forwarder.to = [this](const DmpMessage& m) { logic.rxDmpData(m); };
        portPrimary().RegisterForDmpData(&forwarder, false);

        diagIdList = DiagIdList{};
        // The 0 and 255 are there to be left out: with local ID 1, the remote list must hold just
        // 5 and 6.
        for (uint16_t id : {1, 5, 0, 6, 255}) diagIdList.entries[diagIdList.diagIdCount++].id = id;
    }
    // The forwarder leaves the port before it is destroyed, and the station goes before the ports
    // are released because it uses the secondary one. The globals are reset for the next test.
    void TearDown() override {
        portPrimary().DeRegisterForAll(&forwarder);
        station.reset();
        ReleaseCommPorts();
        diagIdList = DiagIdList{};
        currentParms = RadioParms{};
    }

    // Load, the first activation, and the local unit's settings (I/O lines as `externalIo`).
    void ready(int16_t externalIo) {
        logic.load();
        logic.activate();
        // The first activation asks for the settings once and waits in state 1. Later tests count
        // their own settings requests on top of this one.
        ASSERT_EQ(host.settingsRequests, 1);
        ASSERT_EQ(logic.requestState, 1);
        currentParms = EmulatedUnit();
        // Equal to the host's localId, so the arriving settings do not change the local unit.
        currentParms.VersionInfo.shortId = 1;
        currentParms.Device0Parms.externalIo = externalIo;
        logic.updateParms(true);
        ASSERT_EQ(logic.requestState, 0);
    }
    // Plays the window's timer: whenever the logic is waiting and both ends have gone quiet, the
    // timeout is called by hand. The result is 0 when every command is answered and 4 when four
    // sends in a row get no reply.
    int run() {
        return RunUntilQuiet({.running = [this] { return logic.requestState != 0; },
                              .atRest = [this] { return station->atRest(portPrimary()); },
                              .waiting = [this] { return host.timerRunning; },
                              .timeout = [this] { logic.responseTimeout(); }});
    }

    ScriptedMessageBoxes boxes;
    FakeNullModem fakeCable;
    PtyNullModem ptyCable;
    platform::TermiosSerialPort ttyPrimary, ttySecondary;
    std::unique_ptr<EmulatorStation> station;
    FakeScadaHost host;
    // Takes a reference to host, so it must stay declared after it.
    MicroScadaLogic logic{host, portPrimary()};
    PortForwarder forwarder;
};

const char* CableName(const ::testing::TestParamInfo<Cable>& info) {
    return info.param == Cable::Fake ? "Fake" : "Pty";
}

}  // namespace

TEST_P(MicroScadaTest, LocalUnitWithInputsShowsVolts) {
    // No output flags, so both lines of the local unit are inputs and are shown as voltages with
    // their boxes disabled.
    ready(0);
    logic.requestDiags(true);
    EXPECT_EQ(host.unitId, "-");  // cleared first
    EXPECT_EQ(run(), 0);
    // No dump comes first: the local unit's line configuration is already known from the settings
    // passed in ready().
    ASSERT_EQ(station->heard, (std::vector<std::string>{"DIAG"}));
    EXPECT_EQ(station->commands[0].opCode, 's');
    EXPECT_EQ(station->commands[0].unitAddress, 0);
    EXPECT_EQ(host.unitId, "1");
    EXPECT_EQ(host.ext[1], "1.0 V");
    EXPECT_EQ(host.ext[2], "12.5 V");
    EXPECT_FALSE(host.boxEnabled[1]);
    EXPECT_FALSE(host.box[2]);
    EXPECT_FALSE(host.boxEnabled[2]);
}

TEST_P(MicroScadaTest, RemoteUnitIsAskedForItsConfigurationBeforeItsFirstDiag) {
    ready(0);
    host.local = false;
    // The list leaves out the local unit but unitRecords does not: ID 6 is list index 1 and record
    // index 2, after IDs 1 and 5.
    host.list.current = 1;  // ID 6
    logic.requestDiags(true);
    EXPECT_EQ(run(), 0);
    ASSERT_EQ(station->heard, (std::vector<std::string>{"DEV00NOVPARD", "DIAG"}));
    EXPECT_EQ(station->commands[0].opCode, 's');
    EXPECT_EQ(station->commands[0].unitAddress, 6);
    // A remote DIAG goes out with opcode 't' and the unit's address, whereas the local one uses
    // 's' and address 0.
    EXPECT_EQ(station->commands[1].opCode, 't');
    EXPECT_EQ(station->commands[1].unitAddress, 6);
    EXPECT_EQ(logic.unitRecords[2].ioConfig, kExt1OutputFlag | kExt2OutputFlag);
    EXPECT_EQ(host.unitId, "6");
    EXPECT_EQ(host.ext[1], "ON (Grounded)");
    EXPECT_TRUE(host.box[1]);
    EXPECT_TRUE(host.boxEnabled[1]);
    EXPECT_EQ(host.ext[2], "OFF (Open)");
    EXPECT_FALSE(host.box[2]);
    EXPECT_TRUE(host.boxEnabled[2]);

    // A second read of the same unit needs no dump.
    logic.requestDiags(true);
    run();
    EXPECT_EQ(station->heard.back(), "DIAG");
    // Three commands in total: the dump and DIAG of the first read, then one DIAG for the second.
    EXPECT_EQ(station->heard.size(), 3u);
}

TEST_P(MicroScadaTest, PendingRequestsRunOutput1ThenOutput2ThenDiag) {
    ready(kExt1OutputFlag | kExt2OutputFlag);
    logic.requestDiags(true);
    // While the DIAG is outstanding: output 2, output 1, and two more reads.
    host.checked[1] = false;
    host.checked[2] = true;
    // Clicked in the order 2, 1 but sent as 1, 2, since pending work is held as one flag per kind
    // and not as a queue. For the same reason the two further reads end in a single DIAG. An
    // unchecked box sends the command ending in C, a checked one that ending in S.
    logic.outputClicked(2);
    logic.outputClicked(1);
    logic.requestDiags(true);
    logic.requestDiags(true);
    EXPECT_TRUE(logic.ext1Pending && logic.ext2Pending && logic.diagPending);
    EXPECT_EQ(run(), 0);
    EXPECT_EQ(station->heard, (std::vector<std::string>{"DIAG", "EXT1C", "EXT2S", "DIAG"}));
    EXPECT_FALSE(logic.ext1Pending || logic.ext2Pending || logic.diagPending);
}

INSTANTIATE_TEST_SUITE_P(Cables, MicroScadaTest, ::testing::Values(Cable::Fake, Cable::Pty), CableName);

// ---- on the fake cable only -------------------------------------------------------------------

class MicroScadaFakeTest : public MicroScadaTest {};

TEST_P(MicroScadaFakeTest, SwitchingOutput1AlsoSendsOutput2OnlyWhenItIsAnOutput) {
    ready(kExt1OutputFlag);
    host.checked[1] = true;
    logic.outputClicked(1);
    run();
    EXPECT_EQ(station->heard, (std::vector<std::string>{"EXT1S", "DIAG"}));
    // A click on a line that is an input sends nothing.
    logic.outputClicked(2);
    run();
    EXPECT_EQ(station->heard.size(), 2u);
}

TEST_P(MicroScadaFakeTest, UnansweredDevice0DumpClosesTheWindow) {
    ready(0);
    // The station still records what it hears but gives no replies, so each wait ends in a
    // timeout.
    station->pause = true;
    host.local = false;
    host.list.current = 0;
    logic.requestDiags(true);
    EXPECT_EQ(run(), 4);
    EXPECT_EQ(station->heard, std::vector<std::string>(4, "DEV00NOVPARD"));
    // Four sends are one original and three resends, and only the resends advance the counter. The
    // fourth timeout gives up, shows the message and closes the window.
    EXPECT_EQ(host.testNumber, 3);
    ASSERT_EQ(boxes.shown().size(), 1u);
    EXPECT_EQ(boxes.shown()[0].text, "Unit not responding with Device 0!");
    EXPECT_EQ(boxes.shown()[0].title, "Error");
    EXPECT_TRUE(host.closed);
}

TEST_P(MicroScadaFakeTest, UnansweredDiagIsDroppedSilentlyAfterFourSends) {
    ready(0);
    station->pause = true;
    logic.requestDiags(true);
    EXPECT_EQ(run(), 4);
    EXPECT_EQ(station->heard, std::vector<std::string>(4, "DIAG"));
    // The far port acknowledges each frame itself: the resends are made waiting for the reply,
    // which the counter does not count.
    EXPECT_EQ(host.testNumber, 0);
    EXPECT_TRUE(boxes.shown().empty());
    EXPECT_FALSE(host.closed);
    // The display was cleared when the request started, so it stays at the dash instead of showing
    // values from an earlier read.
    EXPECT_EQ(host.unitId, "-");
}

TEST_P(MicroScadaFakeTest, LocalOutputsAreKnownOnceTheSettingsArrive) {
    // The first activation fills the remote list before the settings are in; the settings keep the
    // same local ID, so the list (of valid IDs only) is not rebuilt when they arrive.
    diagIdList = DiagIdList{};
    // Only valid IDs, unlike the list from SetUp, and set before ready() because the first
    // activation reads them.
    for (uint16_t id : {1, 5, 6}) diagIdList.entries[diagIdList.diagIdCount++].id = id;
    ready(kExt1OutputFlag | kExt2OutputFlag);
    EXPECT_EQ(logic.unitRecords[0].ioConfig, kExt1OutputFlag | kExt2OutputFlag);
    logic.requestDiags(true);
    run();
    EXPECT_EQ(host.ext[1], "ON (Grounded)");
    EXPECT_TRUE(host.boxEnabled[1]);
    EXPECT_EQ(host.ext[2], "OFF (Open)");
}

TEST_P(MicroScadaFakeTest, RemoteListHoldsValidIdsOtherThanTheLocalOne) {
    ready(0);
    EXPECT_EQ(host.list.items, (std::vector<std::string>{"5", "6"}));
    // Three records for two list entries: the local unit has a record too.
    EXPECT_EQ(logic.unitRecords.size(), 3u);
    // A new local ID rebuilds the list and every remote configuration is read again.
    logic.unitRecords[1].configKnown = true;
    host.localId = 5;
    host.list.current = 1;
    logic.activate();
    // Unit 1 is now remote and takes the place of unit 5, which has become the local one; the
    // selected index stays 1.
    EXPECT_EQ(host.list.items, (std::vector<std::string>{"1", "6"}));
    EXPECT_EQ(host.list.current, 1);
    EXPECT_FALSE(logic.unitRecords[1].configKnown);
    EXPECT_EQ(logic.unitRecords[1].ioConfig, 48);
}

TEST_P(MicroScadaFakeTest, RestartMessageReadsTheSettingsAgain) {
    ready(0);
    DmpMessage restart;
    restart.opCode = kRestartOpcode;
    // While the window is inactive the restart must not start a request. The count stays at the 1
    // from ready() and parmsRequested is left clear.
    host.active = false;
    logic.rxDmpData(restart);
    EXPECT_EQ(host.settingsRequests, 1);
    EXPECT_FALSE(logic.parmsRequested);
    host.active = true;
    logic.rxDmpData(restart);
    EXPECT_EQ(host.settingsRequests, 2);
    EXPECT_EQ(logic.requestState, 1);
}

TEST_P(MicroScadaFakeTest, DsrReturningReadsTheSettingsAtTheSixthTick) {
    ready(0);
    logic.rxDsrChange(false);
    // Losing DSR parks the logic in state 10 with the timer stopped; only the return of DSR starts
    // the ticking in state 11.
    EXPECT_EQ(logic.requestState, 10);
    EXPECT_FALSE(host.timerRunning);
    logic.rxDsrChange(true);
    EXPECT_EQ(logic.requestState, 11);
    // The ticks are called directly, so no real time passes. Five of them must leave the timer
    // running without a request, and the sixth sends it.
    for (int i = 0; i < 5; ++i) logic.responseTimeout();
    EXPECT_EQ(host.settingsRequests, 1);
    EXPECT_TRUE(host.timerRunning);
    logic.responseTimeout();
    EXPECT_EQ(host.settingsRequests, 2);
    EXPECT_EQ(logic.requestState, 1);
}

TEST_P(MicroScadaFakeTest, NotAnOutputShowsTheLineAsAnInputFromThenOn) {
    ready(kExt1OutputFlag | kExt2OutputFlag);
    // The emulator accepts every output command: a script stands in for a unit that refuses one.
    station.reset();
    std::vector<std::string> heard;
    size_t answered = 0;  // bytes of the script's answers
    // Called with the bytes the port writes; what it returns arrives as the far end's answer. Each
    // answer is an acknowledgement followed by a framed message, so the logic passes through both
    // of its waits.
    fakeCable.a.responder = [&heard, &answered](std::string_view written) {
        std::string out;
        if (written.find("EXT2S") != std::string_view::npos) {
            heard.push_back("EXT2S");
            out = std::string(1, kAck) + MessDmp("001:Not an output", 1, 's', 0);
        } else if (written.find("DIAG") != std::string_view::npos) {
            heard.push_back("DIAG");
            out = std::string(1, kAck) +
                  MessDmp(
                      "001:Unit ID=001,FPWR=04.5,RPWR=00.2,RSSI=-085,Remote RSSI=-090,TEMP=+025,SWB+=13.8,"
                      "PEAK=01.2,EXT1=00.4,EXT2=12.0,Good=000,Total=000",
                      1, 's', 0);
        }
        answered += out.size();
        return out;
    };
    host.checked[2] = true;
    // Bytes received earlier must not count towards the script's answers, so the comparison starts
    // from here.
    const double takenBefore = portPrimary().GetRxBytes();
    logic.outputClicked(2);
    // The line is at rest once the port has taken in as many bytes as the script has answered.
    // Without that check a timeout could be played while a reply is still on its way.
    RunUntilQuiet(
        {.running = [this] { return logic.requestState != 0; },
         .atRest = [&] { return portPrimary().GetRxBytes() - takenBefore == static_cast<double>(answered); },
         .waiting = [this] { return host.timerRunning; },
         .timeout = [this] { logic.responseTimeout(); }});
    EXPECT_EQ(heard, (std::vector<std::string>{"EXT2S", "DIAG"}));
    EXPECT_EQ(logic.unitRecords[0].ioConfig, kExt1OutputFlag);
    EXPECT_EQ(host.ext[1], "ON (Grounded)");
    EXPECT_EQ(host.ext[2], "12.0 V");
    EXPECT_FALSE(host.boxEnabled[2]);
}

// The derived class inherits the parameter, so it needs its own instantiation; listing the fake
// cable alone keeps these tests off the pseudo-terminals.
INSTANTIATE_TEST_SUITE_P(Cables, MicroScadaFakeTest, ::testing::Values(Cable::Fake), CableName);

}  // namespace tgx::test
