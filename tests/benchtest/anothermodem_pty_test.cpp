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
#include "benchtest/prodtest_lostline_fixture.h"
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

// Which modems: the first one's serial number and the other's. Two modems fresh from the factory both
// say serial number 0, of the same model, firmware and deck plan: nothing tells them apart, and the
// other is taken for another modem all the same.
enum class Serials { Own, FactoryFresh };

RadioParms FirstRecord(Serials serials) {
    RadioParms r = ModemRecord();
    if (serials == Serials::FactoryFresh) r.VersionInfo.serialNumber = 0;
    return r;
}

RadioParms OtherRecord(Serials serials) {
    RadioParms r = AnotherRecord();
    if (serials == Serials::FactoryFresh) {
        r.VersionInfo.serialNumber = 0;
        // Only its short ID, set since it left the factory, and its DAC values differ.
        r.VersionInfo.shortId = r.Device0Parms.originAddress = 7;
    }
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

class AnotherModemTest
    : public TestModeLostLineTest,
      public ::testing::WithParamInterface<std::tuple<TestWindow, Leaving, Where, Serials>> {
  public:
    using TestModeLostLineTest::boxes;
    using TestModeLostLineTest::boxTexts;
    using TestModeLostLineTest::main;
    using TestModeLostLineTest::modem;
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

// A bench test opened from its menu (with its mode flag set), the power trimmed at every point and
// reloaded: the trims are that modem's, never another's.
template <typename Entry>
TestModeProtocol* OpenBenchTest(AnotherModemTest& t, bool& modeFlag, const char* command, WindowId id) {
    modeFlag = true;
    auto* w = t.openByMenu<Entry>(command, id);
    if (!w || !runEventsUntil([&] { return t.deckLoaded(w->engine.protocol); }, kEndToEndLimitMs))
        return nullptr;
    w->engine.tuneRecord().PwrAdj = {0x44, 0x44, 0x44};
    t.modem->commands.clear();
    w->engine.retuneChannel();
    if (!runEventsUntil([&] { return t.deckLoaded(w->engine.protocol); }, kEndToEndLimitMs)) return nullptr;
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

// The tuning run at its first step that keys the modem, keyed.
TestModeProtocol* OpenTuneKeyed(AnotherModemTest& t) {
    TestModeProtocol* protocol = OpenTune(t);
    auto* w = static_cast<TuneWindow*>(t.tool(WindowId::formTune))->window();
    for (int i = 0; protocol && i < 4 && !t.testMode().keyed; ++i) {
        w->buttonOk->click();
        if (!runEventsUntil([&] { return t.quiet(*protocol); }, kEndToEndLimitMs)) return nullptr;
    }
    return protocol && t.testMode().keyed ? protocol : nullptr;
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
    {"TuneRadioKeyed", WindowId::formTune, &OpenTuneKeyed, false},
    {"PowerTable", WindowId::formProgPwr,
     [](AnotherModemTest& t) { return OpenCalibration<ProgPwrWindow>(t, WindowId::formProgPwr); }, false},
    {"PowerTableKeyed", WindowId::formProgPwr,
     [](AnotherModemTest& t) -> TestModeProtocol* {
         TestModeProtocol* protocol = OpenCalibration<ProgPwrWindow>(t, WindowId::formProgPwr);
         if (!protocol) return nullptr;
         static_cast<ProgPwrWindow*>(t.tool(WindowId::formProgPwr))->window()->buttonOk->click();
         if (!runEventsUntil([&] { return t.testMode().keyed && t.quiet(*protocol); }, kEndToEndLimitMs))
             return nullptr;
         return protocol;
     },
     false},
    {"RssiTable", WindowId::formProgRssi,
     [](AnotherModemTest& t) { return OpenCalibration<ProgRssiWindow>(t, WindowId::formProgRssi); }, false},
    {"RxGain", WindowId::formRxGain,
     [](AnotherModemTest& t) { return OpenCalibration<RxGainWindow>(t, WindowId::formRxGain); }, false},
    {"TempComp", WindowId::formTempComp,
     [](AnotherModemTest& t) { return OpenCalibration<TempCompWindow>(t, WindowId::formTempComp); }, false},
};

// What a window builds from a record, and the reading of the record it comes after.
const char* const kBuiltFromTheRecord[] = {"DEV00SET", "ONTP",  "TJDECK00SET",   "DECK00SET",
                                           "TXON",     "TXOFF", "XSTATIONRESET", "STATIONRESET"};
constexpr char kLastRead[] = "DEV02NOVPARD";

}  // namespace

TEST_P(AnotherModemTest, NothingBuiltFromTheOldRecordReachesTheLine) {
    const auto& [w, leaving, where, serials] = GetParam();
    LoadModem(*modem.operator->(), FirstRecord(serials));
    TestModeProtocol* protocol = w.open(*this);
    ASSERT_TRUE(protocol) << boxTexts();
    if (where == Where::Behind) {
        // A terminal that only listens takes the front.
        const QMdiSubWindow* window = main->mdiArea()->activeSubWindow();
        main->RunCommand("menuUtilsTextPrimary");
        ASSERT_NE(main->mdiArea()->activeSubWindow(), window);
    }
    const RadioParms another = OtherRecord(serials);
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
            << "the run's deck is the new modem's, none of the trims of the one before";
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
                                            ::testing::Values(Where::InFront, Where::Behind),
                                            ::testing::Values(Serials::Own)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    NameOf(std::get<1>(info.param)) +
                                    (std::get<2>(info.param) == Where::Behind ? "Behind" : "InFront");
                         });
// Both modems fresh from the factory, the window in front.
INSTANTIATE_TEST_SUITE_P(
    FactoryFresh, AnotherModemTest,
    ::testing::Combine(::testing::ValuesIn(kWindows), ::testing::Values(Leaving::LostLine, Leaving::Restart),
                       ::testing::Values(Where::InFront), ::testing::Values(Serials::FactoryFresh)),
    [](const auto& info) {
        return std::string(std::get<0>(info.param).name) + NameOf(std::get<1>(info.param));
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

// A bench test behind another window while its modem left test mode (its line lost and back, its
// restart) and another modem came, then closed, or the program quit, before it came forward: the
// modem it would end left test mode, the one on the line was never read, so the window closes at
// once and sends nothing chosen from the old record (no TXOFF, no reset).
enum class Ending { Close, Quit };

class LeftModemEndTest : public TestModeLostLineTest,
                         public ::testing::WithParamInterface<std::tuple<WindowId, Ending, Leaving>> {};

TEST_P(LeftModemEndTest, ABenchTestWhoseModemLeftEndsWithoutAWordToTheNewOne) {
    const auto& [id, ending, leaving] = GetParam();
    BenchTestForm* w = nullptr;
    if (id == WindowId::formProdTest) {
        productionFlag = true;
        w = openByMenu<ProdTestWindow>("menuTestSelect", WindowId::formProdTest);
    } else {
        engineeringFlag = true;
        w = openByMenu<EngTestWindow>("menuEngTest", WindowId::formEngTest);
    }
    ASSERT_TRUE(w);
    ASSERT_TRUE(runEventsUntil(
        [&] { return testMode().testMode && w->engine.protocol.idle() && modem->pendingReplies() == 0; },
        kEndToEndLimitMs))
        << boxTexts();
    main->RunCommand("menuUtilsTextPrimary");
    const RadioParms another = AnotherRecord();
    ASSERT_NO_FATAL_FAILURE(leaveTestMode(leaving, &another));
    const size_t mark = modem->commands.size();
    if (ending == Ending::Close) {
        w->buttonClose->click();
        EXPECT_TRUE(runEventsUntil([&] { return !tool(id)->loaded(); }, 5000));
    } else {
        ASSERT_TRUE(main->close()) << "the program closes at the first asking";
        runEventsUntil([&] { return modem->pendingReplies() == 0 && modem->unreadOnPty() == 0; }, 2000);
    }
    const std::vector<std::string> heard(modem->commands.begin() + static_cast<std::ptrdiff_t>(mark),
                                         modem->commands.end());
    EXPECT_EQ(heard, std::vector<std::string>{}) << "nothing chosen from the old record";
    EXPECT_EQ(boxTexts(), "");
}

INSTANTIATE_TEST_SUITE_P(, LeftModemEndTest,
                         ::testing::Combine(::testing::Values(WindowId::formProdTest, WindowId::formEngTest),
                                            ::testing::Values(Ending::Close, Ending::Quit),
                                            ::testing::Values(Leaving::LostLine, Leaving::Restart)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param) == WindowId::formProdTest
                                                    ? "ProductionTest"
                                                    : "EngineerTest") +
                                    (std::get<1>(info.param) == Ending::Close ? "Closed" : "Quit") +
                                    NameOf(std::get<2>(info.param));
                         });

}  // namespace tgx::test

namespace tgx::test {

// The power calibration the production test opened, both keyed, when the modem leaves and another
// comes back: the calibration ends in its one box, and the production test below sends the new modem
// nothing built from its run (not even the TXOFF of the keying it showed) until it has read that modem
// itself; then it takes its record and enters test mode on it.
class CalibrationOverAnotherModemTest : public ProdTestLostLineTest,
                                        public ::testing::WithParamInterface<Leaving> {};

TEST_P(CalibrationOverAnotherModemTest, TheRunBelowSendsTheNewModemNothingBeforeItReadsIt) {
    formProdTest* prod = openProductionTest(true);
    ASSERT_TRUE(prod) << boxTexts();
    ASSERT_TRUE(openPowerCalibration(*prod, true)) << boxTexts() << testing::PrintToString(modem->commands);
    ASSERT_TRUE(prod->engine.txOn()) << "the production test shows the keying the modem took";
    ToolWindow* power = tool(WindowId::formProgPwr);

    const RadioParms another = AnotherRecord();
    ASSERT_NO_FATAL_FAILURE(leaveTestMode(GetParam(), &another));
    const auto& heard = modem->commands;
    ASSERT_TRUE(runEventsUntil(
        [&] {
            return !power->loaded() && testMode().testMode && quiet(prod->engine.protocol) &&
                   heardAt("TJDECK00SET 01:") < heard.size();
        },
        kEndToEndLimitMs))
        << boxTexts() << testing::PrintToString(heard);
    EXPECT_EQ(boxTexts(), std::string(kAnotherModemUnderTestText) + "|");
    // Each window read the new modem before anything of its was sent: the calibration (which ended),
    // then the production test.
    size_t firstBuilt = heard.size();
    for (const char* built : kBuiltFromTheRecord) firstBuilt = std::min(firstBuilt, heardAt(built));
    const auto reads = std::count(heard.begin(), heard.begin() + static_cast<std::ptrdiff_t>(firstBuilt),
                                  std::string(kLastRead));
    EXPECT_GE(reads, 2) << testing::PrintToString(heard);
    EXPECT_EQ(heardAt("TXON"), heard.size()) << testing::PrintToString(heard);
    EXPECT_FALSE(prod->engine.txOn());
    EXPECT_EQ(prod->engine.protocol.windowParms.VersionInfo.serialNumber, another.VersionInfo.serialNumber);
    EXPECT_EQ(portPrimary().LineOwner(), prod) << "the production test's run goes on, on the new modem";
}

INSTANTIATE_TEST_SUITE_P(, CalibrationOverAnotherModemTest,
                         ::testing::Values(Leaving::LostLine, Leaving::Restart),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

}  // namespace tgx::test

namespace tgx::test {

// A keyed engineering test behind another window when its modem leaves and another comes back: the
// unkeying asked of it then (F6, as a remote partner may ask a window behind) sends the new modem
// nothing, not even "TXOFF", until the window has read it; brought forward, it reads it first.
class UnkeyingAfterAnotherModemTest : public TestModeLostLineTest,
                                      public ::testing::WithParamInterface<Leaving> {};

TEST_P(UnkeyingAfterAnotherModemTest, WaitsForTheNewModemRead) {
    engineeringFlag = true;
    formEngTest* w = openByMenu<EngTestWindow>("menuEngTest", WindowId::formEngTest);
    ASSERT_TRUE(w);
    const auto quiet = [&] { return w->engine.protocol.idle() && modem->pendingReplies() == 0; };
    ASSERT_TRUE(runEventsUntil([&] { return testMode().testMode && quiet(); }, kEndToEndLimitMs))
        << boxTexts();
    ASSERT_TRUE(w->Form_KeyDown(kKeyF5, 0));
    ASSERT_TRUE(runEventsUntil([&] { return testMode().keyed && quiet(); }, 20000));
    main->RunCommand("menuUtilsTextPrimary");
    const RadioParms another = AnotherRecord();
    ASSERT_NO_FATAL_FAILURE(leaveTestMode(GetParam(), &another));
    const auto& heard = modem->commands;
    const size_t mark = heard.size();
    ASSERT_TRUE(w->Form_KeyDown(kKeyF6, 0));
    runEventsUntil([&] { return modem->pendingReplies() == 0 && modem->unreadOnPty() == 0; }, 2000);
    EXPECT_EQ(std::vector<std::string>(heard.begin() + static_cast<std::ptrdiff_t>(mark), heard.end()),
              std::vector<std::string>{})
        << "nothing before the new modem is read";
    tool(WindowId::formEngTest)->focus();
    ASSERT_TRUE(runEventsUntil(
        [&] { return testMode().testMode && quiet() && heardAt("TJDECK00SET 01:") < heard.size(); },
        kEndToEndLimitMs))
        << boxTexts() << testing::PrintToString(heard);
    EXPECT_LT(heardAt(kLastRead), heardAt("TXOFF")) << testing::PrintToString(heard);
    EXPECT_FALSE(testMode().keyed);
    EXPECT_EQ(boxTexts(), "");
}

INSTANTIATE_TEST_SUITE_P(, UnkeyingAfterAnotherModemTest,
                         ::testing::Values(Leaving::LostLine, Leaving::Restart),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

}  // namespace tgx::test
