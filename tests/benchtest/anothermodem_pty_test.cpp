// Every window that works in the modem's test mode, once its modem has left test mode under it (its
// line lost and back, or its own restart) and the modem on the line now holds another record: what
// the window builds from a record (the test-mode pairs, the deck blocks, the keying, the reset) goes
// out only once the window has read the modem on the line again. The bench tests take the new
// modem's record as their own; the tuning run and the calibrations, whose values belong to the
// modem they began with, end their run in one box and send it nothing. No TXON goes out. The window
// is in front throughout, or behind another while its modem leaves and comes back, and brought
// forward then.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include <algorithm>
#include <string>
#include <tuple>

#include "benchtest/formengtest.h"
#include "benchtest/formprodtest.h"
#include "core/modes.h"
#include "editors/formdacvals.h"
#include "testmode/lostline_fixture.h"
#include "tuning/formprogpwr.h"
#include "tuning/formprogrssi.h"
#include "tuning/formrxgain.h"
#include "tuning/formtempcomp.h"
#include "tuning/formtune.h"

namespace tgx::test {

class AnotherModemTest;

namespace {

// Where the window stands while its modem leaves test mode.
enum class Where { InFront, Behind };

// Another modem of the same model and deck plan: its own serial number and DAC values.
RadioParms AnotherRecord() {
    RadioParms r = ModemRecord();
    r.VersionInfo.serialNumber = 0x5678;
    r.RadioInfo.frontEndAdj = {0x21, 0x22, 0x23};
    r.RadioInfo.powerAdj = {0x31, 0x32, 0x33};
    return r;
}

struct TestWindow {
    const char* name;
    WindowId id;
    // Opens the window and takes it into test mode, its deck loaded; its protocol.
    TestModeProtocol* (*open)(AnotherModemTest&);
    // The run goes on with the new modem's record (the bench tests); else it ends.
    bool takesTheNewModem;
};

void PrintTo(const TestWindow& w, std::ostream* os) {
    *os << w.name;
}

}  // namespace

class AnotherModemTest : public TestModeLostLineTest,
                         public ::testing::WithParamInterface<std::tuple<TestWindow, Leaving, Where>> {
  public:
    using TestModeLostLineTest::boxes;
    using TestModeLostLineTest::boxTexts;
    using TestModeLostLineTest::main;
    using TestModeLostLineTest::openByMenu;
    using TestModeLostLineTest::testMode;
    using TestModeLostLineTest::tool;
    bool quiet(const TestModeProtocol& p) { return p.idle() && modem->pendingReplies() == 0; }
    // Test mode is on and the deck is loaded, with nothing in flight.
    bool deckLoaded(const TestModeProtocol& p) {
        return testMode().testMode && heardAt("TJDECK00SET 01:") < modem->commands.size() && quiet(p);
    }
    using TestModeLostLineTest::heardAt;
};

namespace {

// A bench test opened from its menu (with its mode flag set).
template <typename Entry>
TestModeProtocol* OpenBenchTest(AnotherModemTest& t, bool& modeFlag, const char* command, WindowId id) {
    modeFlag = true;
    auto* w = t.openByMenu<Entry>(command, id);
    if (!w || !runEventsUntil([&] { return t.deckLoaded(w->engine.protocol); }, kEndToEndLimitMs))
        return nullptr;
    return &w->engine.protocol;
}

TestModeProtocol* OpenTune(AnotherModemTest& t) {
    productionFlag = true;
    formTune* w = t.openByMenu<TuneWindow>("menuTestTune", WindowId::formTune);
    if (!w) return nullptr;
    // The run opens on the modem's own parameters; the DAC values window confirmed, test mode is on.
    t.boxes.queueAnswer(MsgResult::No);
    w->buttonStart->click();
    if (!runEventsUntil(
            [&] { return t.tool(WindowId::formDacVals) && t.tool(WindowId::formDacVals)->loaded(); },
            kEndToEndLimitMs))
        return nullptr;
    dynamic_cast<formDacVals*>(t.tool(WindowId::formDacVals))->buttonOkClick();
    if (!runEventsUntil([&] { return t.deckLoaded(w->logic.protocol) && w->buttonOk->isEnabled(); },
                        kEndToEndLimitMs))
        return nullptr;
    return &w->logic.protocol;
}

// A calibration window opened inside a test run that another window started.
template <typename Entry>
TestModeProtocol* OpenCalibration(AnotherModemTest& t, WindowId id) {
    engineeringFlag = true;
    t.testMode().testMode = true;  // as the production window left it
    if (!t.main->showOrFocus(id, WindowOptions{})) return nullptr;
    auto* entry = static_cast<Entry*>(t.tool(id));
    if (!entry || !entry->window()) return nullptr;
    TestModeProtocol& protocol = entry->window()->logic.protocol;
    if (!runEventsUntil([&] { return t.deckLoaded(protocol); }, kEndToEndLimitMs)) return nullptr;
    return &protocol;
}

const TestWindow kWindows[] = {
    {"EngineerTest", WindowId::formEngTest,
     [](AnotherModemTest& t) {
         return OpenBenchTest<EngTestWindow>(t, engineeringFlag, "menuEngTest", WindowId::formEngTest);
     },
     true},
    {"ProductionTest", WindowId::formProdTest,
     [](AnotherModemTest& t) {
         return OpenBenchTest<ProdTestWindow>(t, productionFlag, "menuTestSelect", WindowId::formProdTest);
     },
     true},
    {"TuneRadio", WindowId::formTune, &OpenTune, false},
    {"PowerTable", WindowId::formProgPwr,
     [](AnotherModemTest& t) { return OpenCalibration<ProgPwrWindow>(t, WindowId::formProgPwr); }, false},
    {"RssiTable", WindowId::formProgRssi,
     [](AnotherModemTest& t) { return OpenCalibration<ProgRssiWindow>(t, WindowId::formProgRssi); }, false},
    {"RxGain", WindowId::formRxGain,
     [](AnotherModemTest& t) { return OpenCalibration<RxGainWindow>(t, WindowId::formRxGain); }, false},
    {"TempComp", WindowId::formTempComp,
     [](AnotherModemTest& t) { return OpenCalibration<TempCompWindow>(t, WindowId::formTempComp); }, false},
};

// What a window builds from a record, and the reading of the record it comes after.
const char* const kBuiltFromTheRecord[] = {"DEV00SET", "ONTP",          "TJDECK00SET", "DECK00SET",
                                           "TXON",     "XSTATIONRESET", "STATIONRESET"};
constexpr char kLastRead[] = "DEV02NOVPARD";

}  // namespace

TEST_P(AnotherModemTest, NothingBuiltFromTheOldRecordReachesTheLine) {
    const auto& [w, leaving, where] = GetParam();
    TestModeProtocol* protocol = w.open(*this);
    ASSERT_TRUE(protocol) << boxTexts();
    if (where == Where::Behind) {
        // A terminal that only listens takes the front.
        const QMdiSubWindow* window = main->mdiArea()->activeSubWindow();
        main->RunCommand("menuUtilsTextPrimary");
        ASSERT_NE(main->mdiArea()->activeSubWindow(), window);
    }
    const RadioParms another = AnotherRecord();
    ASSERT_NO_FATAL_FAILURE(leaveTestMode(leaving, &another));
    if (where == Where::Behind) tool(w.id)->focus();

    const auto& heard = modem->commands;
    // The window's run enters test mode again on the new modem, or ends in its box.
    ASSERT_TRUE(runEventsUntil(
        [&] {
            ToolWindow* window = tool(w.id);
            return !boxes.shown().empty() || !window || !window->loaded() || deckLoaded(*protocol);
        },
        kEndToEndLimitMs))
        << testing::PrintToString(heard);
    for (const char* built : kBuiltFromTheRecord) {
        if (heardAt(built) == heard.size()) continue;
        EXPECT_LT(heardAt(kLastRead), heardAt(built))
            << built << " went out before the modem on the line was read: " << testing::PrintToString(heard);
    }
    EXPECT_EQ(heardAt("TXON"), heard.size()) << "nothing keys: " << testing::PrintToString(heard);
    if (w.takesTheNewModem) {
        EXPECT_EQ(protocol->windowParms.VersionInfo.serialNumber, another.VersionInfo.serialNumber);
        EXPECT_EQ(protocol->tuneRecord.PwrAdj, another.RadioInfo.powerAdj)
            << "the run's deck is the new modem's";
        EXPECT_EQ(boxTexts(), "");
        return;
    }
    EXPECT_EQ(boxTexts(), std::string(kAnotherModemUnderTestText) + "|");
    for (const char* built : kBuiltFromTheRecord)
        EXPECT_EQ(heardAt(built), heard.size()) << built << ": " << testing::PrintToString(heard);
}

INSTANTIATE_TEST_SUITE_P(, AnotherModemTest,
                         ::testing::Combine(::testing::ValuesIn(kWindows),
                                            ::testing::Values(Leaving::LostLine, Leaving::Restart),
                                            ::testing::Values(Where::InFront, Where::Behind)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    NameOf(std::get<1>(info.param)) +
                                    (std::get<2>(info.param) == Where::Behind ? "Behind" : "InFront");
                         });

}  // namespace tgx::test

namespace tgx::test {

// The production test's own modem back after its line was lost, or restarted by itself: read again,
// it is the same modem, and the run goes on with the values trimmed on it, reloaded in test mode
// entered again, rather than the modem's stored ones.
class SameModemTest : public TestModeLostLineTest, public ::testing::WithParamInterface<Leaving> {};

TEST_P(SameModemTest, TheProductionTestKeepsItsTrimmedValues) {
    productionFlag = true;
    formProdTest* w = openByMenu<ProdTestWindow>("menuTestSelect", WindowId::formProdTest);
    ASSERT_TRUE(w);
    const auto quiet = [&] { return w->engine.protocol.idle() && modem->pendingReplies() == 0; };
    ASSERT_TRUE(runEventsUntil([&] { return testMode().testMode && quiet(); }, kEndToEndLimitMs))
        << boxTexts();
    // The power trimmed at every point, and the deck reloaded with it.
    const Triple trimmed = {0x44, 0x44, 0x44};
    ASSERT_NE(ModemRecord().RadioInfo.powerAdj, trimmed);
    w->engine.tuneRecord().PwrAdj = trimmed;
    w->engine.retuneChannel();
    ASSERT_TRUE(runEventsUntil([&] { return testMode().powerDac() == 0x44 && quiet(); }, 20000))
        << testing::PrintToString(modem->commands);

    ASSERT_NO_FATAL_FAILURE(leaveTestMode(GetParam()));
    const auto& heard = modem->commands;
    ASSERT_TRUE(runEventsUntil(
        [&] { return testMode().testMode && heardAt("TJDECK00SET 01:") < heard.size() && quiet(); }, 20000))
        << testing::PrintToString(heard);
    EXPECT_LT(heardAt("DEV02NOVPARD"), heardAt("DEV00SET")) << "the modem read again first";
    EXPECT_EQ(testMode().powerDac(), 0x44) << "the trimmed power reloaded: " << testing::PrintToString(heard);
    EXPECT_EQ(w->engine.tuneRecord().PwrAdj, trimmed);
    EXPECT_EQ(heardAt("TXON"), heard.size());
    EXPECT_EQ(boxTexts(), "");
}

INSTANTIATE_TEST_SUITE_P(, SameModemTest, ::testing::Values(Leaving::LostLine, Leaving::Restart),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

}  // namespace tgx::test

namespace tgx::test {

// A bench test behind another window while its line was lost and came back with another modem, then
// closed before it came forward: the modem it would end left test mode with the line, the one on the
// line was never read, so the window closes at once and sends no reset chosen from the old record.
using LeftModemCloseTest = TestModeLostLineTest;

TEST_F(LeftModemCloseTest, ABenchTestWhoseModemLeftClosesWithoutAReset) {
    productionFlag = true;
    formProdTest* w = openByMenu<ProdTestWindow>("menuTestSelect", WindowId::formProdTest);
    ASSERT_TRUE(w);
    ASSERT_TRUE(runEventsUntil(
        [&] { return testMode().testMode && w->engine.protocol.idle() && modem->pendingReplies() == 0; },
        kEndToEndLimitMs))
        << boxTexts();
    main->RunCommand("menuUtilsTextPrimary");
    const RadioParms another = AnotherRecord();
    ASSERT_NO_FATAL_FAILURE(leaveTestMode(Leaving::LostLine, &another));
    w->buttonClose->click();
    EXPECT_TRUE(runEventsUntil([&] { return !tool(WindowId::formProdTest)->loaded(); }, 5000));
    EXPECT_EQ(heardAt("XSTATIONRESET"), modem->commands.size()) << testing::PrintToString(modem->commands);
    EXPECT_EQ(heardAt("STATIONRESET"), modem->commands.size()) << testing::PrintToString(modem->commands);
    EXPECT_EQ(boxTexts(), "");
}

}  // namespace tgx::test
