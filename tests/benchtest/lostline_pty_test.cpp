// The bench windows when the modem's line goes away and comes back with a modem that restarted: the
// port says so once; an array test run ends with the window ready to start again, and the
// engineering test enters test mode again before it keys.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>

#include "benchtest/benchadjust.h"
#include "benchtest/formengtest.h"
#include "benchtest/formprodtest.h"
#include "benchtest/formtstarray.h"
#include "benchtest/formusertest.h"
#include "controls/numfield/spinval.h"
#include "core/modes.h"
#include "testmode/lostline_fixture.h"
#include "transfer/formparmsrdwr.h"

namespace tgx::test {

// The bench windows share the lost-line scene with the tuning and calibration windows.
using BenchLostLineTest = TestModeLostLineTest;

TEST_F(BenchLostLineTest, AnArrayRunEndsWithItsLineAndStartRunsAgainOnceTheModemIsBack) {
    formTstArray* w = openByMenu<TstArrayWindow>("menuUtilsArrayTest", WindowId::formTstArray);
    ASSERT_TRUE(w);
    w->textNbrOfPackets->setNumVal(0);  // no limit
    w->buttonStart->click();
    ASSERT_TRUE(runEventsUntil([&] { return w->logic.packetsSent >= 3; }, kEndToEndLimitMs)) << boxTexts();

    ASSERT_NO_FATAL_FAILURE(pullOut());
    EXPECT_TRUE(runEventsUntil([&] { return !w->logic.running(); }, 5000)) << "the run ends with its line";
    EXPECT_TRUE(w->buttonStart->isEnabled());
    EXPECT_FALSE(w->buttonStop->isEnabled());

    ASSERT_NO_FATAL_FAILURE(plugInAgain());
    w->buttonStart->click();
    ASSERT_TRUE(w->logic.running());
    ASSERT_LT(w->logic.packetsSent, 3) << "a new run, counted from 0";
    EXPECT_TRUE(runEventsUntil([&] { return w->logic.packetsSent >= 3; }, kEndToEndLimitMs)) << boxTexts();
    EXPECT_EQ(boxTexts(), "");
}

// The modem that comes back after a lost line has restarted, out of test mode and unkeyed, and may be
// another one. The engineering test enters test mode again (the pairs, "ONTP" and the deck) before it
// polls or keys: keyed when the line went, its keying ended with the line and it shows so, and no
// TXON goes out until the person presses F5; F5 pressed while the line is away shows nothing yet and
// keys it once test mode is entered again.
TEST_F(BenchLostLineTest, TheEngineeringTestEntersTestModeAgainBeforeItKeys) {
    engineeringFlag = true;
    formEngTest* w = openByMenu<EngTestWindow>("menuEngTest", WindowId::formEngTest);
    ASSERT_TRUE(w);
    auto idle = [&] { return w->engine.protocol.idle() && modem->pendingReplies() == 0; };
    ASSERT_TRUE(runEventsUntil([&] { return testMode().testMode && idle(); }, kEndToEndLimitMs))
        << boxTexts();
    struct Case {
        const char* name;
        bool keyedWhenLost;  // else F5 is pressed while the line is away
    } cases[] = {{"keyed when the line went", true}, {"F5 while the line is away", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(w->Form_KeyDown(c.keyedWhenLost ? kKeyF5 : kKeyF6, 0));
        ASSERT_TRUE(runEventsUntil([&] { return testMode().keyed == c.keyedWhenLost && idle(); }, 20000));
        ASSERT_NO_FATAL_FAILURE(pullOut());
        if (!c.keyedWhenLost) {
            ASSERT_TRUE(w->Form_KeyDown(kKeyF5, 0));
            EXPECT_FALSE(w->engine.txOn()) << "shown keyed before the modem took a key";
            EXPECT_EQ(w->level.labelXcvrStatus->text(), "Rx'ing");
        }
        ASSERT_NO_FATAL_FAILURE(plugInAgain());
        ASSERT_FALSE(testMode().testMode);
        const size_t back = modem->commands.size();
        if (c.keyedWhenLost) {
            EXPECT_FALSE(w->engine.txOn()) << "the keying ended with the line";
            ASSERT_TRUE(runEventsUntil([&] { return testMode().testMode && idle(); }, 20000))
                << testing::PrintToString(modem->commands);
            EXPECT_FALSE(testMode().keyed);
            EXPECT_TRUE(std::none_of(modem->commands.begin() + static_cast<std::ptrdiff_t>(back),
                                     modem->commands.end(),
                                     [](const std::string& c) { return c.rfind("TXON", 0) == 0; }))
                << "nothing keys until the person does: " << testing::PrintToString(modem->commands);
            EXPECT_FALSE(w->engine.txOn());
            ASSERT_TRUE(w->Form_KeyDown(kKeyF5, 0));
        }
        EXPECT_TRUE(runEventsUntil([&] { return testMode().testMode && testMode().keyed && idle(); }, 20000))
            << testing::PrintToString(modem->commands);
        EXPECT_LT(heardAt("ONTP"), heardAt("TXON")) << "keyed only in test mode";
        EXPECT_EQ(boxTexts(), "");
    }
}

// The production test keyed, its F10 copying the values to the modem, and the cable pulled in the
// middle of the copy's writes: the copy ends, the loss is told once and the copy's end in one box
// of its own, in words for the lost line (the modem may be left half-written), nothing keys, the
// production test keeps the values it was saving, and the line stays its run's (nothing of another
// window reaches the modem while it is away and once it is back). Once the modem (the same one, its
// saved record unchanged) is back, the production test reads it, enters test mode again unkeyed, and
// F10 copies the same values whole.
TEST_F(BenchLostLineTest, AProductionTestCopyCutByAPulledCableEndsWholeAndLosesNothing) {
    productionFlag = true;
    formProdTest* w = openByMenu<ProdTestWindow>("menuTestSelect", WindowId::formProdTest);
    ASSERT_TRUE(w);
    auto idle = [&] { return w->engine.protocol.idle() && modem->pendingReplies() == 0; };
    ASSERT_TRUE(runEventsUntil([&] { return testMode().testMode && idle(); }, kEndToEndLimitMs))
        << boxTexts();
    ASSERT_TRUE(w->Form_KeyDown(kKeyF5, 0));
    ASSERT_TRUE(runEventsUntil([&] { return testMode().keyed && idle(); }, 20000));
    // The values the person trimmed, reloaded into the modem, which F10 saves.
    const Triple trimmed = {0x44, 0x45, 0x46};
    w->engine.tuneRecord().PwrAdj = trimmed;
    w->engine.retuneChannel();
    ASSERT_TRUE(
        runEventsUntil([&] { return heardAt("TJDECK00SET 01:") < modem->commands.size() && idle(); }, 20000));
    modem->commands.clear();

    // The copy's first write waits for its answer until the cable has been pulled.
    modem->holdWhen = [](const std::string& command) { return command.find("NOVSET") != std::string::npos; };
    ASSERT_TRUE(w->Form_KeyDown(kKeyF10, 0));
    ToolWindow* copy = tool(WindowId::formParmsRdWr);
    ASSERT_TRUE(copy);
    ASSERT_TRUE(runEventsUntil([&] { return !modem->heldBytes().empty(); }, kEndToEndLimitMs))
        << boxTexts() << testing::PrintToString(modem->commands);
    ASSERT_NO_FATAL_FAILURE(pullOut());
    EXPECT_TRUE(runEventsUntil([&] { return !copy->loaded(); }, 20000)) << "the copy ends: " << boxTexts();
    EXPECT_EQ(portPrimary().LineOwner(), w) << "the run keeps its line";
    EXPECT_FALSE(w->engine.txOn()) << "the keying ended with the line";
    EXPECT_EQ(w->engine.tuneRecord().PwrAdj, trimmed) << "the values it was saving are kept";
    // The port's box, and the copy's one message that says what the cut left the modem holding.
    const std::string told = boxTexts();
    EXPECT_EQ(told.rfind("Lost Com Port 1\r\n", 0), 0u) << told;
    EXPECT_EQ(std::count(told.begin(), told.end(), '|'), 2) << told;
    EXPECT_NE(told.find("|The line to the modem was lost during Program Tune."), std::string::npos) << told;
    EXPECT_NE(told.find("The Modem may be Left Half-Written."), std::string::npos) << told;

    ASSERT_NO_FATAL_FAILURE(plugInAgain());
    const auto& heard = modem->commands;
    ASSERT_TRUE(runEventsUntil(
        [&] { return testMode().testMode && heardAt("TJDECK00SET 01:") < heard.size() && idle(); }, 20000))
        << testing::PrintToString(heard) << boxTexts();
    EXPECT_LT(heardAt("DEV02NOVPARD"), heardAt("DEV00SET")) << "the modem read again first";
    EXPECT_EQ(heardAt("TXON"), heard.size()) << "nothing keys until the person does";
    EXPECT_EQ(w->engine.tuneRecord().PwrAdj, trimmed) << "its own modem is back: the values go on";
    EXPECT_EQ(boxTexts(), "");
    ASSERT_TRUE(w->Form_KeyDown(kKeyF10, 0));
    ASSERT_TRUE(runEventsUntil([&] { return !tool(WindowId::formParmsRdWr)->loaded(); }, kEndToEndLimitMs))
        << boxTexts();
    EXPECT_NE(heardAt("DECK00NOVSAVE"), heard.size()) << testing::PrintToString(heard);
    EXPECT_EQ(boxTexts(), "");
}

// A keyed window's diagnostics show the keyed modem's forward and reverse power. The line lost, or the
// modem restarted, the keying ended with it: those readings go with it, and the diagnostics show no
// power until the modem gives its own again (here never: the diagnostics polls are stopped).
class KeyedDiagnosticsLostLineTest;

namespace {

struct KeyedDiagnostics {
    const char* name;
    bool* mode;
    // Opens the window, keys it and waits until its diagnostics show the keyed modem's powers, then
    // stops its polls; the window, or nullptr.
    QWidget* (*keyAndShow)(KeyedDiagnosticsLostLineTest&);
    bool (*keyed)(QWidget*);
    const QLabel* (*forward)(QWidget*);
    const QLabel* (*reverse)(QWidget*);
};

}  // namespace

class KeyedDiagnosticsLostLineTest
    : public BenchLostLineTest,
      public ::testing::WithParamInterface<std::tuple<KeyedDiagnostics, Leaving>> {
  public:
    formEngTest* keyEngineerTest() {
        formEngTest* w = openByMenu<EngTestWindow>("menuEngTest", WindowId::formEngTest);
        if (!w) return nullptr;
        auto idle = [&] { return w->engine.protocol.idle() && modem->pendingReplies() == 0; };
        if (!runEventsUntil([&] { return testMode().testMode && idle(); }, kEndToEndLimitMs)) return nullptr;
        w->Form_KeyDown(kKeyF5, 0);
        if (!runEventsUntil(
                [&] { return testMode().keyed && !w->diags.labelFwdPwr->text().isEmpty() && idle(); }, 20000))
            return nullptr;
        w->checkDiagEn->setChecked(false);
        return runEventsUntil(idle, 5000) ? w : nullptr;
    }
    formUserTest* keyUserTest() {
        formUserTest* w = openByMenu<UserTestWindow>("menuUtilsUserTest", WindowId::formUserTest);
        if (!w) return nullptr;
        auto idle = [&] {
            return w->logic.requestState() == UserTestState::Idle && modem->pendingReplies() == 0;
        };
        if (!runEventsUntil([&] { return w->logic.parmsRequested && idle(); }, kEndToEndLimitMs))
            return nullptr;
        w->logic.transmitOn();
        if (!runEventsUntil([&] { return testMode().keyed && !w->labelFwdPwr->text().isEmpty() && idle(); },
                            20000))
            return nullptr;
        w->logic.pollingEnabled = false;
        return runEventsUntil(idle, 5000) ? w : nullptr;
    }
};

namespace {

const KeyedDiagnostics kKeyedDiagnostics[] = {
    {"EngineerTest", &engineeringFlag,
     [](KeyedDiagnosticsLostLineTest& t) -> QWidget* { return t.keyEngineerTest(); },
     [](QWidget* w) { return static_cast<formEngTest*>(w)->engine.txOn(); },
     [](QWidget* w) -> const QLabel* { return static_cast<formEngTest*>(w)->diags.labelFwdPwr; },
     [](QWidget* w) -> const QLabel* { return static_cast<formEngTest*>(w)->diags.labelRevPwr; }},
    {"UserTest", &engineeringFlag,
     [](KeyedDiagnosticsLostLineTest& t) -> QWidget* { return t.keyUserTest(); },
     [](QWidget* w) { return static_cast<formUserTest*>(w)->logic.txKeyed; },
     [](QWidget* w) -> const QLabel* { return static_cast<formUserTest*>(w)->labelFwdPwr; },
     [](QWidget* w) -> const QLabel* { return static_cast<formUserTest*>(w)->labelRevPwr; }},
};

}  // namespace

TEST_P(KeyedDiagnosticsLostLineTest, ThePowerReadingsGoWithTheKeying) {
    const auto& [c, leaving] = GetParam();
    *c.mode = true;
    QWidget* w = c.keyAndShow(*this);
    ASSERT_TRUE(w) << boxTexts() << testing::PrintToString(modem->commands);
    ASSERT_FALSE(c.forward(w)->text().isEmpty());
    ASSERT_FALSE(c.reverse(w)->text().isEmpty());

    ASSERT_NO_FATAL_FAILURE(leaveTestMode(leaving));
    ASSERT_FALSE(c.keyed(w)) << "the keying ended";
    EXPECT_EQ(c.forward(w)->text(), "") << "a keyed modem's reading shown unkeyed";
    EXPECT_EQ(c.reverse(w)->text(), "");
}

INSTANTIATE_TEST_SUITE_P(, KeyedDiagnosticsLostLineTest,
                         ::testing::Combine(::testing::ValuesIn(kKeyedDiagnostics),
                                            ::testing::Values(Leaving::LostLine, Leaving::Restart)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    NameOf(std::get<1>(info.param));
                         });

}  // namespace tgx::test
