// The Micro SCADA cycle over an NVX text link: every command a plain line without unit address,
// also for a remote unit, no acknowledgement awaited, and the link's longer reply interval.
#include <gtest/gtest.h>

#include "deck/radiotables.h"
#include "diagnostics/microscada_logic.h"
#include "nvxlink.h"
#include "platform/socket.h"
#include "transfer/transfer_fixture.h"

namespace tgx::test {

namespace {

// Runs the Micro SCADA request cycle against a simulated modem reached through a text link over a
// fake socket. The host struct stands in for the window: the logic asks it for the selected unit
// and reports timer starts and display texts back to it. The fixture joins the link, the primary
// port and the logic through a forwarder that hands received messages to the logic. A test sets
// the reply interval, calls ready(), starts a request, and pumps the link so that commands and
// answers move.
struct NvxScadaHost : MicroScadaHost {
    MicroScadaLogic* logic = nullptr;
    bool timerRunning = false;
    int intervalMs = 0;
    bool local = true;
    struct List : IdComboList {
        std::vector<std::string> items;
        int current = -1;
        int count() const override { return static_cast<int>(items.size()); }
        std::string itemText(int index) const override { return items.at(static_cast<size_t>(index)); }
        int currentIndex() const override { return current; }
        void setCurrentIndex(int index) override { current = index; }
        void addItem(const std::string& text, int32_t) override { items.push_back(text); }
        void removeItem(int index) override { items.erase(items.begin() + index); }
    } list;
    std::string ext[3];

    void startResponseTimer(int ms) override {
        timerRunning = true;
        intervalMs = ms;
    }
    void stopResponseTimer() override { timerRunning = false; }
    bool isActiveChild() const override { return true; }
    void incrementTestNumber(bool) override {}
    void requestCurrentSettings() override {}
    void closeWindow() override {}
    void activateAgain() override { logic->activate(); }
    void setBusyPointer(bool) override {}
    bool localSelected() const override { return local; }
    IdComboList& remoteIds() override { return list; }
    bool outputChecked(int) const override { return false; }
    // ID 1 is also the first entry SetUp puts in diagIdList, which leaves ID 6 as the only remote
    // unit.
    int32_t localIdField() const override { return 1; }
    void showLocalId(const VersionInfo&) override {}
    void showUnitId(const std::string&) override {}
    void showExt(int line, const std::string& text) override { ext[line] = text; }
    void setOutputBox(int, bool, bool) override {}
};

class MicroScadaNvxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        InitRadioTables();
        portPrimary().InitCommCtrl(&serial, 0, 1, nullptr);
        ASSERT_TRUE(nvx.open());
        RadioParms record = SimModem::DefaultRecord();
        // The same 48 must turn up in ioConfig of the remote unit once its dump has been read.
        record.Device0Parms.externalIo = 48;
        modem.loadRecord(record);
        host.logic = &logic;
        forwarder.to = [this](const DmpMessage& m) { logic.rxDmpData(m); };
        portPrimary().RegisterForDmpData(&forwarder, false);
        ASSERT_TRUE(portPrimary().GetCommPortOpen());
        diagIdList = DiagIdList{};
        for (uint16_t id : {1, 6}) diagIdList.entries[diagIdList.diagIdCount++].id = id;
    }
    // The forwarder is a member of the fixture, so it is taken off the port before it is
    // destroyed. The ID list and currentParms are globals and are reset so that the next test
    // starts from defaults.
    void TearDown() override {
        portPrimary().DeRegisterForAll(&forwarder);
        nvx.close();
        ReleaseCommPorts();
        diagIdList = DiagIdList{};
        currentParms = RadioParms{};
    }
    // Settings are handed over directly instead of being read over the link. currentParms must be
    // filled before updateParms(), which ends the startup request and leaves state 0, ready for a
    // new one.
    void ready() {
        logic.load();
        logic.activate();
        currentParms = SimModem::DefaultRecord();
        logic.updateParms(true);
        ASSERT_EQ(logic.requestState, 0);
    }
    // What the program wrote reaches the modem; its answers arrive.
    void pump() {
        for (int i = 0; i < 50; ++i) {
            nvx.pump();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }
    }

    ScriptedMessageBoxes boxes;
    platform::FakeSerialPort serial;
    platform::FakeSocket tcp;
    SimModem modem;
    NvxScadaHost host;
    // Holds a reference to host, so host is declared first; host gets its pointer back to the
    // logic in SetUp.
    MicroScadaLogic logic{host, portPrimary()};
    PortForwarder forwarder;
    NvxLink nvx{portPrimary(), tcp, modem};
};

}  // namespace

TEST_F(MicroScadaNvxTest, RemoteUnitIsReadOverPlainLinesWithoutAcknowledgement) {
    // Set before ready(), during which the logic takes the interval over.
    portPrimary().ipResponseInterval = 3000;
    ready();
    EXPECT_EQ(logic.responseIntervalMs, 3000);
    EXPECT_EQ(logic.nvxUnitAddress, -1);
    host.local = false;
    host.list.current = 0;  // ID 6
    // The DIAG reply is played here, so that the wait for it can be seen.
    modem.faultFromCommand = "DIAG";
    // The modem still answers the dump but not the DIAG, so the cycle stops at state 5 until the
    // test plays the reply.
    modem.faultFrom = SimModem::Fault::Silent;
    logic.requestDiags(true);
    // Checked before pump(): the command is written inside requestDiags() itself, and ID 6 appears
    // nowhere in it.
    EXPECT_EQ(tcp.writes.back(), "DEV00NOVPARD\r\n");
    EXPECT_EQ(host.intervalMs, 3000);
    pump();
    EXPECT_EQ(logic.unitRecords[1].ioConfig, 48);
    // The DIAG goes as soon as the dump is in, and its reply is awaited at once.
    EXPECT_EQ(tcp.writes.back(), "DIAG\r\n");
    EXPECT_EQ(logic.requestState, 5);
    tcp.playData(
        "006:Unit ID=006,FPWR=04.5,RPWR=00.2,RSSI=-085,Remote RSSI=-090,TEMP=+025,SWB+=13.8,PEAK=01.2,"
        "EXT1=00.4,EXT2=12.0,Good=000,Total=000\r\n");
    QCoreApplication::processEvents();
    EXPECT_EQ(logic.requestState, 0);
    // With both lines held as outputs, the reply's 00.4 reads as grounded and its 12.0 as open,
    // instead of being shown as volts.
    EXPECT_EQ(host.ext[1], "ON (Grounded)");
    EXPECT_EQ(host.ext[2], "OFF (Open)");
}

TEST_F(MicroScadaNvxTest, ReplyIntervalIsNeverBelowTheSerialOne) {
    // 1000 is below the serial interval, so the serial value wins; the 3000 of the other test is
    // above it and is used as it is.
    portPrimary().ipResponseInterval = 1000;
    ready();
    EXPECT_EQ(logic.responseIntervalMs, kScadaResponseMs);
}

}  // namespace tgx::test
