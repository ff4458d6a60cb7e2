// The offline and online diagnostics main roads through the termios layer, on a real
// pseudo-terminal pair with the simulated modem on its master side: the settings read as the
// current-settings window does it, DIAG polls of the local modem and of a remote unit, and online
// reports as "g" frames and CR LF lines.
#include <functional>
#include <memory>

#include "diagnostics/online_logic.h"
#include "offline_fixture.h"
#include "ptylink.h"
#include "testsupport.h"
#include "transfer/parmsgetcurrent_logic.h"

namespace tgx::test {

namespace {

// The timerRunning flag used by readSettings comes from the base class; progress is ignored.
struct FetchHost : FakeTimerHost<GetCurrentHost> {
    bool closed = false;
    void setPercent(int) override {}
    void closeWindow() override { closed = true; }
};

// Stands in for the online window: it collects records and counts failures. The response timer is
// only a flag, and a fetch request is only counted, so the test has to read the settings and pass
// them on itself.
struct PtyOnlineHost : OnlineHost {
    bool timerRunning = false;
    int fetches = 0;
    int failures = 0;
    std::vector<OnlineDiagRecord> records;
    void startResponseTimer(int) override { timerRunning = true; }
    void stopResponseTimer() override { timerRunning = false; }
    bool isActiveChild() const override { return true; }
    void incrementTestNumber(bool) override {}
    void closeWindow() override {}
    void fetchCurrentParms() override { ++fetches; }
    void showLocalId(const VersionInfo&) override {}
    void showNvxButtons(bool, bool) override {}
    void fillFilterCombo() override {}
    void recordDecoded(const OnlineDiagRecord& r) override { records.push_back(r); }
    void decodeFailed() override { ++failures; }
};

}  // namespace

// Ties the program's primary port to a simulated modem over a pseudo-terminal. Each test sets
// values on the simulated units, lets the program's logic talk to the modem, and compares what
// arrives.
class DiagnosticsPtyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitRadioTables();
        portPrimary().InitCommCtrl(&fake, 0, 1, nullptr);
        // A skip in SetUp bypasses the test body, but TearDown still runs, so the cleanup must
        // also work when nothing was connected.
        if (!modem.openPty()) GTEST_SKIP() << "no pseudo-terminal available";
        modem.loadRecord(OfflineModemRecord());
        modem.prefer("diagnostics");
        modem.group<SimDiagnostics>()->on = true;
        // The simulator and the program's list hold the same IDs in the same order, so list index
        // 1 means unit 9 on both sides.
        modem.remoteUnits = {7, 9, 12};
        SetDiagIdList({7, 9, 12});
        currentParms = RadioParms{};
        // The program finds the pseudo-terminal as a user's COM3, through the settings file's map. The
        // port opens once a window registers with it; the settings read keeps this one for good.
        ASSERT_TRUE(modem.connect(portPrimary(), fetchForwarder, scratch.path("talvoragx.ini"), 3));
        ASSERT_EQ(modem.termios().portNumber(), 3);
    }
    // The port outlives the fixture, so the forwarder, a member, must be taken off it before it is
    // destroyed.
    void TearDown() override {
        portPrimary().DeRegisterForAll(&fetchForwarder);
        ReleaseCommPorts();
        diagIdList = DiagIdList{};
        currentParms = RadioParms{};
    }
    SimDiagnostics& diag() { return *modem.group<SimDiagnostics>(); }

    // The current settings read from the modem into currentParms, as the window's fetch does.
    void readSettings() {
        ParmsGetCurrentLogic fetch{fetchHost, portPrimary()};
        fetch.parmsSet = CurrentParmsSet::Programmable;
        // Pointed at the fetch before it starts, so that no reply can arrive without a receiver.
        fetchForwarder.to = [&fetch](const DmpMessage& m) { fetch.RxDmpData(m); };
        fetch.autoStart();
        const int timeouts =
            modem.run([&] { return fetch.running(); }, [this] { return fetchHost.timerRunning; },
                      [&] { fetch.onResponseTimeout(); });
        // The callback holds a reference to the local fetch object and the forwarder stays
        // registered, so it must be cleared before this function returns.
        fetchForwarder.to = nullptr;
        EXPECT_EQ(timeouts, 0);
        // On failure this leaves only the helper; the message boxes shown so far are added to the
        // report to tell why.
        ASSERT_TRUE(fetch.readSucceeded) << boxTexts();
    }
    std::string boxTexts() const {
        std::string all;
        for (const auto& b : boxes.shown()) all += b.text + "|";
        return all;
    }

    ScriptedMessageBoxes boxes;
    ScratchDir scratch;
    platform::FakeSerialPort fake;
    PtyModem modem;
    FetchHost fetchHost;
    // A member, not a local, because it stays registered for the whole test, beyond the single
    // settings read.
    PortForwarder fetchForwarder;
};

TEST_F(DiagnosticsPtyTest, OfflineSettingsThenLocalAndRemotePolls) {
    // The readings differ from field to field and between the two units, so a swapped field or a
    // mixed-up unit cannot pass unnoticed.
    SimDiagUnit& local = diag().unit(1);
    local.fwdPower = 51;
    local.temperature = 31;
    local.supply = 127;
    local.rssi = -77;
    local.good = 40;
    local.total = 41;
    SimDiagUnit& remote = diag().unit(9);
    remote.fwdPower = 38;
    remote.temperature = -1;
    remote.supply = 119;
    remote.rssi = -96;
    remote.remoteRssi = -88;
    remote.good = 7;
    remote.total = 9;

    FakeOfflineHost host;
    OfflineLogic logic{host, portPrimary()};
    PortForwarder forwarder;
    forwarder.to = [&logic](const DmpMessage& m) { logic.rxDmpData(m); };
    portPrimary().RegisterForDmpData(&forwarder, false);

    logic.load();
    ASSERT_TRUE(logic.activate());
    // Activation asks the host for the current settings, and this host only counts the request.
    // The test then does the read, and updateParms(true) hands the result over and brings the
    // logic to idle.
    ASSERT_EQ(host.fetches, 1);
    readSettings();
    EXPECT_EQ(currentParms.VersionInfo.shortId, 1);
    EXPECT_EQ(currentParms.Device0Parms.txTimeout, 45);
    logic.updateParms(true);
    ASSERT_EQ(logic.requestState(), kOffIdle);
    EXPECT_EQ(logic.localId, 1);
    EXPECT_EQ(logic.offlineParms().Device0Parms.maxTxRetries, 2);
    EXPECT_EQ(logic.remoteIds(), (std::vector<int16_t>{7, 9, 12}));

    auto running = [&] { return logic.requestState() != kOffIdle; };
    auto timer = [&] { return host.timerRunning; };
    auto timeout = [&] { logic.responseTimeout(); };

    // Cleared so that the comparison below sees only the commands of this poll.
    modem.commands.clear();
    logic.startDiagsPoll(true);
    EXPECT_EQ(modem.run(running, timer, timeout), 0) << boxTexts();
    // Record 0 belongs to the local modem; the listed remote units follow from record 1.
    const DiagValues& l = logic.records()[0].diag;
    EXPECT_EQ(l.unitId, 1);
    EXPECT_EQ(l.fwdPower, 51);
    EXPECT_EQ(l.temperature, 31);
    EXPECT_EQ(l.supply, 127);
    EXPECT_EQ(l.rssi, -77);
    EXPECT_EQ(l.goodCount, 40);
    EXPECT_EQ(l.totalCount, 41);
    // Guards the back() below, which is undefined on an empty vector.
    ASSERT_FALSE(host.shown.empty());
    EXPECT_EQ(host.shown.back().diag, l);
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"DIAG"}));

    // Unit 9, the second of the list: its information first, then its readings, the replies cut
    // into small frames that the kernel may hand over in any pieces.
    modem.live.registers[0][31] = 90;
    // Small frames force each reply to be put together from several pieces.
    modem.maxFrameData = 17;
    modem.commands.clear();
    logic.localSelected = false;
    logic.listAll = false;
    // Index 1 in the remote list is unit 9, and its readings land in records()[2] because the
    // local modem takes record 0.
    logic.selectedIndex = 1;
    logic.startDiagsPoll(true);
    EXPECT_EQ(modem.run(running, timer, timeout), 0) << boxTexts();
    const OfflineUnitRecord& r = logic.records()[2];
    EXPECT_EQ(r.diag.unitId, 9);
    EXPECT_EQ(r.diag.fwdPower, 38);
    EXPECT_EQ(r.diag.temperature, -1);
    EXPECT_EQ(r.diag.supply, 119);
    EXPECT_EQ(r.diag.rssi, -96);
    EXPECT_EQ(r.diag.remoteRssi, -88);
    EXPECT_EQ(r.diag.goodCount, 7);
    EXPECT_EQ(r.diag.totalCount, 9);
    EXPECT_TRUE(r.configKnown);
    // This is the 90 put into the modem's registers just before the poll, so it came over the link
    // and not from the local settings, which still hold 45.
    EXPECT_EQ(r.txTimeout, 90);
    EXPECT_EQ(logic.offlineParms().Device0Parms.txTimeout, 45);  // the local copy is untouched
    EXPECT_EQ(logic.records()[1].diag.fwdPower, 0);              // unit 7 was not asked
    // The exact list proves the order, with DIAG last, and also that nothing was sent twice.
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"", "DEV00NOVPARD", "DIAG"}));
    EXPECT_EQ(boxTexts(), "");
    // The forwarder and the logic it refers to are locals, so the port must let go of them before
    // they leave scope.
    portPrimary().DeRegisterForAll(&forwarder);
}

TEST_F(DiagnosticsPtyTest, OnlineFramesAndLinesBecomeRecords) {
    // Done before the online logic exists, so the settings are in currentParms when
    // updateParms(true) is called.
    readSettings();
    PtyOnlineHost host;
    OnlineLogic logic{host, portPrimary()};
    PortForwarder forwarder;
    forwarder.to = [&logic](const DmpMessage& m) { logic.rxDmpData(m); };
    // Packets and text lines arrive by separate callbacks, and both must end up in the same list
    // of records.
    forwarder.crlf = [&logic](const std::string& line) { logic.rxCrLfData(line); };
    ASSERT_TRUE(logic.load(&forwarder));
    ASSERT_TRUE(logic.activate());
    ASSERT_EQ(host.fetches, 1);
    logic.updateParms(true);
    // Receiving starts only once the settings have been handed over, so the reports are sent after
    // this point.
    ASSERT_EQ(logic.requestState(), kOnReceiving);

    // The remote RSSI comes before the local one, and the supply is kept in tenths: 13.8 becomes
    // 138.
    diag().sendOnlineLine("0005,+025,13.8,-085,-090,04.5,0,012,015");
    // The explicit length is needed because the first byte is zero; without it the string would
    // end there and be empty. The packet carries the same report as the line above, so the loop
    // below expects equal values from both.
    diag().sendOnlinePacket(std::string("\x00\x05\x19\x8A\x55\x5A\x2D\xCF", 8));
    diag().sendOnlineLine("0017,-001,12.1,-101,-097,02.0,0,003,010");
    ASSERT_TRUE(
        runEventsUntil([&] { return host.records.size() >= 3 && modem.pendingReplies() == 0; }, 30000));
    // The wait accepts three or more records, so this check catches a surplus one and also guards
    // the indexing below.
    ASSERT_EQ(host.records.size(), 3u);
    EXPECT_EQ(host.failures, 0);
    for (size_t i = 0; i < 2; ++i) {
        const OnlineDiagRecord& r = host.records[i];
        EXPECT_EQ(r.unitId, 5) << i;
        EXPECT_EQ(r.temperature, 25) << i;
        EXPECT_EQ(r.supply, 138) << i;
        EXPECT_EQ(r.localRssi, -90) << i;
        EXPECT_EQ(r.goodCount, 12) << i;
        EXPECT_EQ(r.totalCount, 15) << i;
    }
    const OnlineDiagRecord& last = host.records[2];
    EXPECT_EQ(last.unitId, 17);
    EXPECT_EQ(last.temperature, -1);
    EXPECT_EQ(last.supply, 121);
    EXPECT_EQ(last.remoteRssi, -101);
    EXPECT_EQ(last.localRssi, -97);
    EXPECT_EQ(last.fwdPower, 20);
    EXPECT_EQ(last.goodCount, 3);
    EXPECT_EQ(last.totalCount, 10);
    // Must come while the forwarder and the logic still exist, since the callbacks refer to the
    // logic.
    logic.unload(&forwarder);
}

}  // namespace tgx::test
