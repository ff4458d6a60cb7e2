// A window's record is of the modem on its line when the window read it; the line then comes to lead
// to another modem: opened again onto another device (Utilities > Swap COM Ports, Port Settings' OK
// with another COM port), or the modem's TCP connection dropped and made again. The key pressed then
// (Offline Diagnostics' F5 or F6, the user test's F5, over TCP also the OK of the power calibration the
// production test opened) reaches the modem now on the line only after the read that identifies it
// (the banner request first), never as a keying, unkeying or deck command built from the old record.
// A calibration's run holds the line in test mode, so the changes of device are refused under it and
// only the dropped connection reaches it. End to end: through the termios layer, the settings file
// mapping each COM port to its own pseudo-terminal with a simulated modem on the master side; over
// TCP, the simulated modem behind the port's TCP control.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include <string>
#include <tuple>

#include "benchtest/benchadjust.h"
#include "benchtest/formprodtest.h"
#include "benchtest/formusertest.h"
#include "core/modes.h"
#include "diagnostics/formoffline.h"
#include "simmodem/benchwindows.h"
#include "simmodem/diagnostics.h"
#include "simmodem/testmode.h"
#include "terminals/formportsettings.h"
#include "testmode/lostline_fixture.h"
#include "transfer/query_fixture.h"
#include "tuning/formprogpwr.h"

namespace tgx::test {

namespace {

// How the line comes to lead to another device.
enum class Road { SwapComPorts, PortSettingsAnotherComPort };
// The key pressed once it does.
enum class Key { OfflineF5, OfflineF6, UserTestF5, CalibrationOk };
// The key pressed as the window comes forward (which reads the modem by itself), or while it is still
// behind (as a remote partner's request reaches it), before it comes forward.
enum class When { BroughtForwardThenPressed, PressedBehind };

const char* NameOf(Road r) {
    return r == Road::SwapComPorts ? "SwapComPorts" : "PortSettingsAnotherComPort";
}

const char* NameOf(Key k) {
    switch (k) {
        case Key::OfflineF5:
            return "OfflineF5";
        case Key::OfflineF6:
            return "OfflineF6";
        case Key::UserTestF5:
            return "UserTestF5";
        case Key::CalibrationOk:
            return "CalibrationOk";
    }
    return "";
}

bool IsOffline(Key k) {
    return k == Key::OfflineF5 || k == Key::OfflineF6;
}

// The modem on the other device: another serial number, unit 7.
RadioParms OtherRecord() {
    RadioParms r = ModemRecord();
    r.VersionInfo.serialNumber = 0x5678;
    r.VersionInfo.shortId = r.Device0Parms.originAddress = 7;
    return r;
}

// What a window builds from its record of a modem; the read that identifies a modem starts with the
// banner request (a request with no text) and ends with the last.
const char* const kBuiltFromTheRecord[] = {"TXON", "TXOFF",     "EXT",         "DEV00SET",
                                           "ONTP", "DECK00SET", "TJDECK00SET", "XSTATIONRESET"};
constexpr char kBannerRequest[] = "";
constexpr char kLastRead[] = "DEV02NOVPARD";

std::string CaseName(const ::testing::TestParamInfo<std::tuple<Road, Key, When>>& info) {
    const auto [road, key, when] = info.param;
    return std::string(NameOf(road)) + NameOf(key) +
           (when == When::PressedBehind ? "PressedBehind" : "BroughtForwardThenPressed");
}

}  // namespace

class ReopenedLineTest : public TestModeLostLineTest,
                         public ::testing::WithParamInterface<std::tuple<Road, Key, When>> {
  protected:
    void SetUp() override {
        const Road road = std::get<0>(GetParam());
        InitRadioTables();
        ShellTest::SetUp();
        if (!plugIn() || !other.openPty()) GTEST_SKIP() << "no pseudo-terminal available";
        prepare(*modem.operator->(), ModemRecord());
        prepare(other, OtherRecord());
        // The other device is COM2 for the swap, and COM3 (no COM2 at all) for Port Settings.
        writeFile(ini(), "[Serial Devices]\r\nCOM1=" + modem.link() + "\r\n" +
                             (road == Road::SwapComPorts ? "COM2=" : "COM3=") + other.ptySlaveName() +
                             "\r\n");
        start("", [](PortControls& c, const std::string& settingsFile) {
            c.commPrimary = std::make_unique<platform::TermiosSerialPort>(settingsFile);
            c.commSecondary = std::make_unique<platform::TermiosSerialPort>(settingsFile);
        });
        serialPrimary = nullptr;
        main->show();
        portPrimary().ForceCommPortOpen(PortTxMode::Dmp, 9600, 8, 1, "n");
        productionFlag = true;
        main->ApplyMenuGating();
    }
    void prepare(SimModem& m, const RadioParms& record) {
        LoadModem(m, record);
        if (IsOffline(std::get<1>(GetParam()))) {
            m.prefer("diagnostics");
            m.group<SimDiagnostics>()->on = true;
        } else {
            m.prefer("userbench");
        }
    }
    formOffLine* offline() {
        auto* entry = dynamic_cast<OfflineWindow*>(tool(WindowId::formOffLine));
        return entry && entry->loaded() ? entry->window() : nullptr;
    }
    formUserTest* userTest() {
        auto* entry = dynamic_cast<UserTestWindow*>(tool(WindowId::formUserTest));
        return entry && entry->loaded() ? entry->window() : nullptr;
    }
    // The window has its record and nothing is on its way to `m`.
    bool settled(SimModem& m) {
        if (tool(WindowId::formParmsGetCurrent)->loaded() || m.pendingReplies() != 0) return false;
        if (formOffLine* w = offline())
            return w->logic.parmsRequested() && w->logic.requestState() == kOffIdle;
        formUserTest* w = userTest();
        return w && w->logic.hasRecord() && !w->logic.fetchUnderWay() &&
               w->logic.requestState() == UserTestState::Idle;
    }
    bool keyedOn(SimModem& m) {
        return IsOffline(std::get<1>(GetParam())) ? offline()->logic.keyedUnit().has_value()
                                                  : m.group<BenchCommands>()->keyed();
    }
    void press(Key key) {
        if (key == Key::OfflineF5) offline()->keyF5();
        if (key == Key::OfflineF6) offline()->keyF6();
        if (key == Key::UserTestF5) userTest()->logic.transmitOn();
    }
    void takeRoad(Road road) {
        if (road == Road::SwapComPorts) {
            main->RunCommand("menuUtilsSwapPorts");
            ASSERT_EQ(main->statusPanel(2), "Com2 / Com1") << boxTexts();
        } else {
            main->RunCommand("menuUtilsPort");
            auto* entry = dynamic_cast<PortSettingsWindow*>(tool(WindowId::formPortSettings));
            ASSERT_TRUE(entry && entry->window() && entry->window()->loaded());
            QComboBox* com = entry->window()->primary.comboPortNum;
            com->setCurrentIndex(com->findData(3));
            ASSERT_EQ(com->currentText().toStdString(), "COM3");
            entry->window()->buttonOk->click();
        }
        ASSERT_TRUE(runEventsUntil([&] { return portPrimary().GetCommPortOpen(); }, kEndToEndLimitMs))
            << boxTexts();
    }
    // Where the first command starting with `prefix` stands among those `m` heard from `from` on.
    static size_t heardAt(const SimModem& m, const std::string& prefix, size_t from = 0) {
        for (size_t i = from; i < m.commands.size(); ++i)
            if (m.commands[i].rfind(prefix, 0) == 0) return i;
        return m.commands.size();
    }
    static size_t firstBuilt(const SimModem& m, size_t from = 0) {
        size_t first = m.commands.size();
        for (const char* built : kBuiltFromTheRecord) first = std::min(first, heardAt(m, built, from));
        return first;
    }

    SimModem other;
};

TEST_P(ReopenedLineTest, TheModemOnTheOtherDeviceIsReadBeforeAnyKeying) {
    const auto [road, key, when] = GetParam();
    main->RunCommand(IsOffline(key) ? "menuUtilsOffLineDiags" : "menuUtilsUserTest");
    SimModem& first = *modem.operator->();
    ASSERT_TRUE(runEventsUntil([&] { return settled(first); }, kEndToEndLimitMs)) << boxTexts();
    // A window working with its modem in front (its polls, its keying) holds the line against a change
    // of the ports: it waits behind the port statistics, which only watch the ports, and comes forward
    // after the change.
    main->RunCommand("menuUtilsPortStats");
    ASSERT_EQ(main->mdiArea()->activeSubWindow()->windowTitle().toStdString(), "Port Statistics");
    boxes.clear();
    const size_t firstMark = first.commands.size();
    ASSERT_NO_FATAL_FAILURE(takeRoad(road));
    ASSERT_EQ(boxTexts(), "");
    ToolWindow* window = tool(IsOffline(key) ? WindowId::formOffLine : WindowId::formUserTest);
    if (when == When::PressedBehind) {
        press(key);
        window->focus();
    } else {
        window->focus();
        press(key);
    }
    // What reaches the modem now on the line, until its read is over and the window is idle, or until
    // anything built from a record has reached it.
    const auto& heard = other.commands;
    ASSERT_TRUE(runEventsUntil(
        [&] {
            return firstBuilt(other) < heard.size() ||
                   (heardAt(other, kLastRead) < heard.size() && settled(other));
        },
        kEndToEndLimitMs))
        << testing::PrintToString(heard) << boxTexts();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), kBannerRequest)
        << "the first word to the modem on the line: " << testing::PrintToString(heard);
    EXPECT_LT(heardAt(other, kLastRead), firstBuilt(other))
        << "built from the old record before the modem was read: " << testing::PrintToString(heard);
    EXPECT_EQ(firstBuilt(first, firstMark), first.commands.size())
        << "the modem left behind heard: " << testing::PrintToString(first.commands);

    // The window took the modem it read: F5 keys it (pressed again if the first press went into the
    // read), F6 leaves it unkeyed.
    if (key != Key::OfflineF6) {
        if (heardAt(other, "TXON") == heard.size()) press(key);
        ASSERT_TRUE(runEventsUntil([&] { return keyedOn(other) && settled(other); }, kEndToEndLimitMs))
            << testing::PrintToString(heard) << boxTexts();
        EXPECT_LT(heardAt(other, kLastRead), heardAt(other, "TXON")) << testing::PrintToString(heard);
    } else {
        EXPECT_EQ(heardAt(other, "TXON"), heard.size()) << testing::PrintToString(heard);
    }
    if (IsOffline(key)) {
        EXPECT_EQ(offline()->logic.offlineParms().VersionInfo.serialNumber,
                  OtherRecord().VersionInfo.serialNumber);
    }
    EXPECT_EQ(boxTexts(), "");
}

// Port Settings' OK with another modem behind the same device, before Offline Diagnostics' F5 or the
// user test's F5, stands in their own tests.
INSTANTIATE_TEST_SUITE_P(
    , ReopenedLineTest,
    ::testing::Combine(::testing::Values(Road::SwapComPorts),
                       ::testing::Values(Key::OfflineF5, Key::OfflineF6, Key::UserTestF5),
                       ::testing::Values(When::BroughtForwardThenPressed, When::PressedBehind)),
    CaseName);
INSTANTIATE_TEST_SUITE_P(
    PortSettings, ReopenedLineTest,
    ::testing::Combine(::testing::Values(Road::PortSettingsAnotherComPort), ::testing::Values(Key::OfflineF6),
                       ::testing::Values(When::BroughtForwardThenPressed, When::PressedBehind)),
    CaseName);

// The modem's TCP connection dropped and made again (the next send connects), with another modem at
// its far end now. The window in front has seen nothing of it before the key: the send that connects
// again is the first to find the new connection, so only the port keeps what was built for the
// connection before from reaching the new one. The modem sits behind the primary port's TCP control,
// which hands it what the program writes.
class TcpReconnectTest : public QueryTest, public ::testing::WithParamInterface<Key> {
  protected:
    void SetUp() override {
        QueryTest::SetUp();
        productionFlag = true;
        main->ApplyMenuGating();
        prepare(ModemRecord());
        ASSERT_NO_FATAL_FAILURE(useTcp());
    }
    void TearDown() override {
        // The windows close after the modem has gone: what a keyed window sends as it closes reaches
        // no one.
        if (tcpPrimary) tcpPrimary->modem = nullptr;
        productionFlag = false;
        workingParms = currentParms = RadioParms{};
        QueryTest::TearDown();
    }
    bool calibration() const { return GetParam() == Key::CalibrationOk; }
    void prepare(const RadioParms& record) {
        LoadModem(modem, record);
        modem.restartFromSaved();
        const Key key = GetParam();
        if (calibration()) {
            modem.prefer("testmode");
        } else if (IsOffline(key)) {
            modem.prefer("diagnostics");
            modem.group<SimDiagnostics>()->on = true;
        } else {
            modem.prefer("userbench");
        }
    }
    template <typename Entry>
    auto* form(WindowId id) {
        auto* entry = dynamic_cast<Entry*>(tool(id));
        return entry && entry->loaded() ? entry->window() : nullptr;
    }
    formProgPwr* power() { return form<ProgPwrWindow>(WindowId::formProgPwr); }
    // The window has its record (the calibration: its deck loaded) and nothing is on its way.
    bool settled() {
        if (tool(WindowId::formParmsGetCurrent)->loaded() || modem.pendingReplies() != 0) return false;
        if (calibration()) {
            formProgPwr* w = power();
            return w && w->logic.protocol.parmsArrived && w->logic.protocol.idle() &&
                   !modem.commands.empty() && modem.commands.back().rfind("TJDECK00SET 01:", 0) == 0;
        }
        if (auto* w = form<OfflineWindow>(WindowId::formOffLine))
            return w->logic.parmsRequested() && w->logic.requestState() == kOffIdle;
        auto* w = form<UserTestWindow>(WindowId::formUserTest);
        return w && w->logic.hasRecord() && !w->logic.fetchUnderWay() &&
               w->logic.requestState() == UserTestState::Idle;
    }
    void open() {
        if (!calibration()) {
            main->RunCommand(IsOffline(GetParam()) ? "menuUtilsOffLineDiags" : "menuUtilsUserTest");
            ASSERT_TRUE(runEventsUntil([&] { return settled(); }, kEndToEndLimitMs)) << boxTexts();
            return;
        }
        main->RunCommand("menuTestSelect");
        auto* prod = form<ProdTestWindow>(WindowId::formProdTest);
        ASSERT_TRUE(prod) << boxTexts();
        ASSERT_TRUE(runEventsUntil(
            [&] {
                return modem.group<TestModeCommands>()->testMode && prod->engine.protocol.idle() &&
                       modem.pendingReplies() == 0;
            },
            kEndToEndLimitMs))
            << boxTexts();
        ASSERT_TRUE(prod->Form_KeyDown(kKeyF8, 0));
        ASSERT_TRUE(runEventsUntil([&] { return settled(); }, kEndToEndLimitMs))
            << boxTexts() << testing::PrintToString(modem.commands);
    }
    void press() {
        if (calibration()) {
            power()->buttonOk->click();
        } else if (GetParam() == Key::OfflineF5) {
            form<OfflineWindow>(WindowId::formOffLine)->keyF5();
        } else if (GetParam() == Key::OfflineF6) {
            form<OfflineWindow>(WindowId::formOffLine)->keyF6();
        } else {
            form<UserTestWindow>(WindowId::formUserTest)->logic.transmitOn();
        }
    }
    size_t heardAt(const std::string& prefix) const {
        const auto& heard = modem.commands;
        return static_cast<size_t>(
            std::find_if(heard.begin(), heard.end(),
                         [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }) -
            heard.begin());
    }
    size_t firstBuilt() const {
        size_t first = modem.commands.size();
        for (const char* built : kBuiltFromTheRecord) first = std::min(first, heardAt(built));
        return first;
    }
};

TEST_P(TcpReconnectTest, TheModemOnTheNewConnectionIsReadBeforeAnyKeying) {
    ASSERT_NO_FATAL_FAILURE(open());
    classComm& port = portPrimary();
    boxes.clear();
    tcpPrimary->playClose();  // the modem's end goes away
    ASSERT_FALSE(port.GetCommPortOpen());
    // Another modem answers the connection made again.
    prepare(OtherRecord());
    modem.commands.clear();

    press();
    const auto& heard = modem.commands;
    ASSERT_TRUE(runEventsUntil(
        [&] {
            return firstBuilt() < heard.size() ||
                   (port.GetCommPortOpen() && heardAt(kLastRead) < heard.size() &&
                    (settled() || !boxes.shown().empty()));
        },
        kEndToEndLimitMs))
        << testing::PrintToString(heard) << boxTexts();
    ASSERT_FALSE(heard.empty());
    EXPECT_EQ(heard.front(), kBannerRequest)
        << "the first word on the new connection: " << testing::PrintToString(heard);
    EXPECT_LT(heardAt(kLastRead), firstBuilt())
        << "built from the old record before the modem was read: " << testing::PrintToString(heard);

    // F5 keys the modem read (pressed again if the first press went into the read); F6 leaves it
    // unkeyed; the calibration, over another modem than its test began on, ends keying nothing.
    const Key key = GetParam();
    if (key == Key::OfflineF5 || key == Key::UserTestF5) {
        if (heardAt("TXON") == heard.size()) press();
        ASSERT_TRUE(runEventsUntil(
            [&] {
                return settled() &&
                       (key == Key::OfflineF5
                            ? form<OfflineWindow>(WindowId::formOffLine)->logic.keyedUnit().has_value()
                            : modem.group<BenchCommands>()->keyed());
            },
            kEndToEndLimitMs))
            << testing::PrintToString(heard) << boxTexts();
        EXPECT_LT(heardAt(kLastRead), heardAt("TXON")) << testing::PrintToString(heard);
        EXPECT_EQ(boxTexts(), "");
    } else {
        EXPECT_EQ(heardAt("TXON"), heard.size()) << testing::PrintToString(heard);
    }
    if (key == Key::CalibrationOk) {
        EXPECT_EQ(boxTexts(), std::string(kAnotherModemUnderTestText) + "|");
    }
}

INSTANTIATE_TEST_SUITE_P(, TcpReconnectTest,
                         ::testing::Values(Key::OfflineF5, Key::OfflineF6, Key::UserTestF5,
                                           Key::CalibrationOk),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

}  // namespace tgx::test
