// The program quitting under a window that has the modem keyed or in test mode: the main window
// closes at once, and the window's way out still reaches the modem, which ends un-keyed and out of
// test mode: "TXOFF", then the station reset that ends the test mode; the User Test, whose modem is in
// no test mode, sends "TXOFF" alone. End to end through the termios layer, on a real pseudo-terminal
// pair with the simulated modem on its master side.
#include <QPushButton>

#include "benchtest/formengtest.h"
#include "benchtest/formprodtest.h"
#include "benchtest/formusertest.h"
#include "core/modes.h"
#include "editors/formdacvals.h"
#include "shell/shell_fixture.h"
#include "simmodem/benchwindows.h"
#include "simmodem/testmode.h"
#include "transfer/transfer_fixture.h"
#include "tuning/formprogpwr.h"
#include "tuning/formprogrssi.h"
#include "tuning/formrxgain.h"
#include "tuning/formtempcomp.h"
#include "tuning/formtune.h"

namespace tgx::test {

class QuitPtyTest;

namespace {

struct QuitCase {
    const char* name;
    WindowId id;
    const char* menuCommand;  // "" for a window another window opens
    const char* modemGroup;   // the simulated modem's group that answers the keying
    // Takes the opened window to where the program's close finds it: keyed, or in test mode.
    void (*intoTest)(QuitPtyTest&);
    bool resets = true;  // the way out ends with the station reset
};

void PrintTo(const QuitCase& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace

class QuitPtyTest : public ShellTest, public ::testing::WithParamInterface<QuitCase> {
  public:
    using ShellTest::boxes;

    void SetUp() override {
        ShellTest::SetUp();
        InitRadioTables();
        if (!modem.openPty()) GTEST_SKIP() << "no pseudo-terminal available";
        modem.loadRecord(ModemRecord());
        modem.prefer(GetParam().modemGroup);
        main = std::make_unique<MDIMain>(
            "", [this](const std::string&) { return TestPortControls(PtyControl(modem.ptySlaveName())); });
        main->show();
        productionFlag = engineeringFlag = true;
        main->ApplyMenuGating();
    }
    void TearDown() override {
        main.reset();
        ReleaseCommPorts();
        workingParms = currentParms = RadioParms{};
        testParms = TransceiverParms{};
        ShellTest::TearDown();
    }

    ToolWindow* tool(WindowId id) { return main->windows().get(id); }
    template <typename Entry>
    auto* form(WindowId id) {
        auto* entry = static_cast<Entry*>(tool(id));
        return entry ? entry->window() : nullptr;
    }
    bool sent(const std::string& prefix) const {
        for (const auto& c : modem.commands)
            if (c.rfind(prefix, 0) == 0) return true;
        return false;
    }
    TestModeCommands& testMode() { return *modem.group<TestModeCommands>(); }
    bool keyed() { return testMode().keyed || modem.group<BenchCommands>()->keyed(); }
    // Bytes cross the kernel, so each wait is generous for a loaded machine; it ends as soon as it
    // holds.
    bool waitFor(const std::function<bool()>& done) { return runEventsUntil(done, 20000); }
    // A test window has read the modem and reloaded its deck, and nothing is in flight.
    bool deckLoaded(const TestModeProtocol& protocol) {
        return waitFor(
            [&] { return sent("TJDECK00SET 01:") && protocol.idle() && modem.pendingReplies() == 0; });
    }
    std::string seen() const { return testing::PrintToString(modem.commands); }
    std::string boxTexts() const { return BoxTexts(boxes); }

    SimModem modem;
};

namespace {

void keyTuningRun(QuitPtyTest& t) {
    formTune* w = t.form<TuneWindow>(WindowId::formTune);
    ASSERT_NE(w, nullptr);
    t.boxes.queueAnswer(MsgResult::No);  // a tuned modem: its parameters are read, not overwritten
    w->buttonStart->click();
    t.boxes.clear();
    ToolWindow* dac = t.tool(WindowId::formDacVals);
    ASSERT_TRUE(dac && t.waitFor([&] { return dac->loaded(); })) << t.boxTexts() << t.seen();
    auto* dacForm = dynamic_cast<formDacVals*>(dac);
    ASSERT_NE(dacForm, nullptr);
    dacForm->buttonOkClick();
    ASSERT_TRUE(t.waitFor([&] { return t.testMode().testMode && w->logic.protocol.idle(); })) << t.seen();
    w->logic.ok();  // the transmitter tests' hook-up
    w->logic.ok();  // the first test's step keys the transmitter
    ASSERT_TRUE(t.waitFor([&] { return t.keyed() && w->logic.protocol.idle(); })) << t.seen();
}

template <typename Entry>
void keyBenchWindow(QuitPtyTest& t, WindowId id) {
    auto* w = t.form<Entry>(id);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(t.deckLoaded(w->engine.protocol)) << t.boxTexts() << t.seen();
    ASSERT_TRUE(t.testMode().testMode);
    w->engine.sendTxOn();
    ASSERT_TRUE(t.waitFor([&] { return t.keyed() && w->engine.protocol.idle(); })) << t.seen();
}

// The calibration windows work inside the test mode that the production window entered.
template <typename Entry>
void calibrate(QuitPtyTest& t, WindowId id) {
    auto* w = t.form<Entry>(id);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(t.deckLoaded(w->logic.protocol)) << t.boxTexts() << t.seen();
    t.testMode().testMode = true;
}

const QuitCase kCases[] = {
    {"Tune", WindowId::formTune, "menuTestTune", "testmode", keyTuningRun},
    {"PowerTable", WindowId::formProgPwr, "", "testmode",
     [](QuitPtyTest& t) {
         calibrate<ProgPwrWindow>(t, WindowId::formProgPwr);
         formProgPwr* w = t.form<ProgPwrWindow>(WindowId::formProgPwr);
         ASSERT_NE(w, nullptr);
         w->logic.buttonOk();  // keys the transmitter for the first point
         ASSERT_TRUE(t.waitFor([&] { return t.keyed() && w->logic.protocol.idle(); })) << t.seen();
     }},
    {"RssiTable", WindowId::formProgRssi, "", "testmode",
     [](QuitPtyTest& t) { calibrate<ProgRssiWindow>(t, WindowId::formProgRssi); }},
    {"RxGain", WindowId::formRxGain, "", "testmode",
     [](QuitPtyTest& t) { calibrate<RxGainWindow>(t, WindowId::formRxGain); }},
    {"TempComp", WindowId::formTempComp, "menuEngTempComp", "testmode",
     [](QuitPtyTest& t) { calibrate<TempCompWindow>(t, WindowId::formTempComp); }},
    {"EngineeringTest", WindowId::formEngTest, "menuEngTest", "testmode",
     [](QuitPtyTest& t) { keyBenchWindow<EngTestWindow>(t, WindowId::formEngTest); }},
    {"ProductionTest", WindowId::formProdTest, "menuTestSelect", "testmode",
     [](QuitPtyTest& t) { keyBenchWindow<ProdTestWindow>(t, WindowId::formProdTest); }},
    {"UserTest", WindowId::formUserTest, "menuUtilsUserTest", "userbench",
     [](QuitPtyTest& t) {
         formUserTest* w = t.form<UserTestWindow>(WindowId::formUserTest);
         ASSERT_NE(w, nullptr);
         const auto idle = [&] {
             return w->logic.parmsRequested && w->logic.requestState() == UserTestState::Idle &&
                    t.modem.pendingReplies() == 0;
         };
         ASSERT_TRUE(t.waitFor(idle)) << t.boxTexts() << t.seen();
         w->logic.transmitOn();
         ASSERT_TRUE(t.waitFor([&] { return t.keyed() && idle(); })) << t.seen();
     },
     false},
};

}  // namespace

TEST_P(QuitPtyTest, ClosingTheProgramLeavesTheModemUnkeyedAndOutOfTestMode) {
    const QuitCase& c = GetParam();
    if (*c.menuCommand) {
        ASSERT_TRUE(main->action(c.menuCommand)->isEnabled());
        main->RunCommand(c.menuCommand);
    } else {
        ASSERT_TRUE(main->showOrFocus(c.id, WindowOptions{}));
    }
    ASSERT_TRUE(tool(c.id) && tool(c.id)->loaded());
    ASSERT_NO_FATAL_FAILURE(c.intoTest(*this));
    ASSERT_EQ(modem.resets, 0);

    ASSERT_TRUE(main->close()) << "the program closes at the first asking";
    EXPECT_TRUE(main->unloaded());
    EXPECT_FALSE(tool(c.id)->loaded());

    if (c.resets) {
        ASSERT_TRUE(waitFor([&] { return modem.resets > 0; })) << seen();
        ASSERT_GE(modem.commands.size(), 2u);
        EXPECT_EQ(std::vector<std::string>(modem.commands.end() - 2, modem.commands.end()),
                  (std::vector<std::string>{"TXOFF", "XSTATIONRESET 00"}))
            << seen();
        EXPECT_EQ(modem.resets, 1);
    } else {
        // All the program wrote has been read: nothing follows the TXOFF.
        ASSERT_TRUE(waitFor([&] { return !keyed() && modem.unreadOnPty() == 0; })) << seen();
        EXPECT_EQ(modem.commands.back(), "TXOFF") << seen();
        EXPECT_EQ(modem.resets, 0);
    }
    EXPECT_FALSE(keyed());
    EXPECT_FALSE(testMode().testMode);
    EXPECT_EQ(boxTexts(), "");
}

INSTANTIATE_TEST_SUITE_P(Windows, QuitPtyTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<QuitCase>& info) { return info.param.name; });

}  // namespace tgx::test
