// The production and engineering tests' record of the modem as they open, end to end through the
// termios layer with the simulated modem on a pseudo-terminal: whether the window opens in front,
// maximised over another window, or under another run's hold (its read refused, and asked again once
// the hold has ended), what it shows and loads into the modem's deck is what the modem holds, nothing
// of test mode goes out before its own read has finished, and its Close resets the modem with the
// reset that modem takes; closed before it ever read the modem, it sends nothing. Read again by F9
// pressed twice, the record is what the last read brought.
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include <algorithm>
#include <iterator>
#include <string>
#include <tuple>
#include <vector>

#include "benchtest/benchadjust.h"
#include "benchtest/formengtest.h"
#include "benchtest/formprodtest.h"
#include "benchtest/formtestleds.h"
#include "core/modes.h"
#include "testmode/lostline_fixture.h"
#include "transfer/formparmsgetcurrent.h"

namespace tgx::test {

namespace {

struct BenchWindow {
    const char* name;
    const char* command;
    WindowId id;
    BenchTestForm* (*form)(ToolWindow*);
};

void PrintTo(const BenchWindow& w, std::ostream* os) {
    *os << w.name;
}

template <typename Entry>
BenchTestForm* FormOf(ToolWindow* tool) {
    auto* entry = dynamic_cast<Entry*>(tool);
    return entry && entry->loaded() ? entry->window() : nullptr;
}

const BenchWindow kBenchWindows[] = {
    {"ProductionTest", "menuTestSelect", WindowId::formProdTest, &FormOf<ProdTestWindow>},
    {"EngineerTest", "menuEngTest", WindowId::formEngTest, &FormOf<EngTestWindow>},
};

enum class Opening {
    InFront,
    OverAMaximisedWindow,
    // Its read refused under the LED test's sweep; the sweep stopped, and the person brings the test
    // window forward, or has it in front as the sweep stops.
    UnderAnotherRunsHoldBroughtForwardAfter,
    UnderAnotherRunsHoldInFrontAsItEnds,
    // In front as the sweep stops, its keys pressed and closed at once, never having read the modem.
    UnderAnotherRunsHoldKeysAndCloseAsItEnds,
};
struct OpeningRow {
    Opening how;
    const char* name;
};
void PrintTo(const OpeningRow& o, std::ostream* os) {
    *os << o.name;
}
const OpeningRow kOpenings[] = {
    {Opening::InFront, "InFront"},
    {Opening::OverAMaximisedWindow, "OverAMaximisedWindow"},
    {Opening::UnderAnotherRunsHoldBroughtForwardAfter, "UnderAnotherRunsHoldBroughtForwardAfter"},
    {Opening::UnderAnotherRunsHoldInFrontAsItEnds, "UnderAnotherRunsHoldInFrontAsItEnds"},
    {Opening::UnderAnotherRunsHoldKeysAndCloseAsItEnds, "UnderAnotherRunsHoldKeysAndCloseAsItEnds"},
};

// What a test window tells the modem of test mode (the test registers, "ONTP", the decks, keying,
// the readings and the resets): nothing of it before the window's own read of the modem.
const char* const kTestModeCommands[] = {"DEV00SET",   "ONTP",    "TJDECK00SET",   "DECK00SET",
                                         "TXON",       "TXOFF",   "DIAG",          "GETRSSI",
                                         "GETFWPOWER", "GETPEAK", "XSTATIONRESET", "STATIONRESET"};
constexpr char kLastRead[] = "DEV02NOVPARD";
constexpr char kLedsHoldText[] = "Must close Test LEDs before performing this operation.|";

// The modem's record, with power trims, a power calibration and a receive gain no window holds
// before it has read them.
RadioParms TrimmedRecord() {
    RadioParms record = ModemRecord();
    record.RadioInfo.powerAdj = {0xB1, 0xB2, 0xB3};
    record.RadioInfo.powerCal = 0xC4;
    for (ChannelParms& ch : record.RadioInfo.channels) ch.rxGainAdjust = 0x66;
    return record;
}

// Counts the current-settings windows shown while it lives.
class ShownCounter : public QObject {
  public:
    ShownCounter() { qApp->installEventFilter(this); }
    ~ShownCounter() override { qApp->removeEventFilter(this); }
    int shown = 0;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && dynamic_cast<formParmsGetCurrent*>(watched)) ++shown;
        return false;
    }
};

// What the modem heard of test mode (a read of the modem, or the LED test's last commands, are not).
std::vector<std::string> OfTestMode(std::vector<std::string> heard) {
    std::erase_if(heard, [](const std::string& c) {
        return std::none_of(std::begin(kTestModeCommands), std::end(kTestModeCommands),
                            [&](const char* command) { return c.rfind(command, 0) == 0; });
    });
    return heard;
}

}  // namespace

// A bench test window (`bench`, set by each test's parameter) on the modem holding TrimmedRecord.
class BenchRecordTest : public TestModeLostLineTest {
  protected:
    void setUp(const BenchWindow& window) {
        bench = &window;
        TestModeLostLineTest::SetUp();
        if (IsSkipped()) return;
        productionFlag = engineeringFlag = true;
        LoadModem(*modem.operator->(), TrimmedRecord());
        main->ApplyMenuGating();
    }
    const BenchWindow* bench = nullptr;
    BenchTestForm* form() { return bench->form(tool(bench->id)); }
    bool quiet(const TestModeProtocol& p) { return p.idle() && modem->pendingReplies() == 0; }
    // The window has read the modem and loaded its deck in test mode, with nothing on its way.
    bool settled() {
        return runEventsUntil(
            [&] {
                BenchTestForm* w = form();
                return w && w->engine.protocol.parmsArrived &&
                       !tool(WindowId::formParmsGetCurrent)->loaded() && testMode().testMode &&
                       heardAt("TJDECK00SET 01:") < modem->commands.size() && quiet(w->engine.protocol);
            },
            kEndToEndLimitMs);
    }
    // Close, and what the modem heard of it until the window has gone.
    std::vector<std::string> closeAndHear() {
        modem->commands.clear();
        BenchTestForm* w = form();
        if (!w) return {"not open"};
        w->buttonClose->click();
        runEventsUntil([&] { return !form() && modem->pendingReplies() == 0; }, kEndToEndLimitMs);
        if (form()) return {"still open"};
        return modem->commands;
    }
};

class BenchOpeningTest : public BenchRecordTest,
                         public ::testing::WithParamInterface<std::tuple<BenchWindow, OpeningRow>> {
  protected:
    void SetUp() override { setUp(std::get<0>(GetParam())); }
};

TEST_P(BenchOpeningTest, ShowsAndLoadsTheRecordItReadAndClosesWithTheResetTheModemTakes) {
    const auto& [window, row] = GetParam();
    const Opening opening = row.how;
    const bool underHold = opening >= Opening::UnderAnotherRunsHoldBroughtForwardAfter;
    ASSERT_NO_FATAL_FAILURE(setTheScene(underHold ? OpeningScene::UnderTheLedSweepsHold
                                        : opening == Opening::OverAMaximisedWindow
                                            ? OpeningScene::OverAMaximisedTerminal
                                            : OpeningScene::Bare));
    boxes.clear();
    modem->commands.clear();
    main->RunCommand(window.command);
    ASSERT_TRUE(form());
    const auto& heard = modem->commands;
    if (underHold) {
        ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, kEndToEndLimitMs));
        EXPECT_EQ(boxTexts(), kLedsHoldText);
        boxes.clear();
        ASSERT_TRUE(runEventsUntil([&] { return !tool(WindowId::formParmsGetCurrent)->loaded(); }, 5000));
        EXPECT_FALSE(form()->engine.protocol.parmsArrived);
        const bool inFront = opening != Opening::UnderAnotherRunsHoldBroughtForwardAfter;
        if (inFront) {
            // Brought forward under the sweep, it asks nothing that would be refused again, while the
            // sweep goes on (its steps counted by what the modem hears of them) and the window's poll
            // ticks.
            ShownCounter fetches;
            tool(window.id)->focus();
            const size_t ledsBefore = heard.size();
            ASSERT_TRUE(runEventsUntil([&] { return heard.size() >= ledsBefore + 20; }, kEndToEndLimitMs));
            EXPECT_EQ(fetches.shown, 0) << "read windows opened under the sweep";
            EXPECT_EQ(boxTexts(), "");
        }
        leds()->buttonLedStop->click();
        ASSERT_TRUE(runEventsUntil([&] { return portPrimary().LineOwner() == nullptr; }, 5000));
        if (opening == Opening::UnderAnotherRunsHoldKeysAndCloseAsItEnds) {
            // No key acts on a record never read (the keying, the unkeying, an adjust, the save), and
            // a window that never told the modem anything has nothing to end: it closes with nothing
            // sent.
            modem->commands.clear();
            for (int key : {kKeyF5, kKeyF6, kKeyPageUp, kKeyF10}) form()->Form_KeyDown(key, 0);
            EXPECT_FALSE(form()->engine.txOn());
            EXPECT_FALSE(tool(WindowId::formParmsRdWr)->loaded()) << "a save from a record never read";
            std::vector<std::string> all = heard;
            const std::vector<std::string> closing = closeAndHear();
            all.insert(all.end(), closing.begin(), closing.end());
            EXPECT_EQ(OfTestMode(all), std::vector<std::string>{});
            EXPECT_EQ(boxTexts(), "");
            return;
        }
        if (!inFront) tool(window.id)->focus();
    }
    ASSERT_TRUE(settled()) << boxTexts() << testing::PrintToString(heard);
    for (const char* command : kTestModeCommands) {
        if (heardAt(command) == heard.size()) continue;
        EXPECT_LT(heardAt(kLastRead), heardAt(command))
            << command << " went out before the window's read finished: " << testing::PrintToString(heard);
    }
    const RadioParms record = TrimmedRecord();
    BenchTestForm* w = form();
    const TuneParms& tune = w->engine.tuneRecord();
    EXPECT_EQ(tune.PwrAdj, record.RadioInfo.powerAdj);
    EXPECT_EQ(tune.PwrCalAdj, record.RadioInfo.powerCal);
    EXPECT_EQ(tune.GainAdj, record.RadioInfo.channels[0].rxGainAdjust);
    EXPECT_EQ(testMode().powerDac(), tune.PwrSet) << "the deck the modem took is the window's";
    EXPECT_EQ(w->adjust.valueLabels[static_cast<size_t>(AdjustOption::Power)]->text().toStdString(),
              std::to_string(tune.PwrSet));
    if (window.id == WindowId::formProdTest) {
        EXPECT_EQ(tune.PwrSet, record.RadioInfo.powerAdj[1]) << "the MID point's trim";
    }
    EXPECT_EQ(closeAndHear(), std::vector<std::string>{"XSTATIONRESET 00"});
    EXPECT_EQ(boxTexts(), "");
}

INSTANTIATE_TEST_SUITE_P(, BenchOpeningTest,
                         ::testing::Combine(::testing::ValuesIn(kBenchWindows),
                                            ::testing::ValuesIn(kOpenings)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name;
                         });

// F9 pressed twice, the second read closing the first: the window's record is what the modem holds
// as the last read brought it (here a power calibration another window wrote meanwhile), and test
// mode is entered again only after that read.
class BenchReadAgainTest : public BenchRecordTest, public ::testing::WithParamInterface<BenchWindow> {
  protected:
    void SetUp() override { setUp(GetParam()); }
};

TEST_P(BenchReadAgainTest, TheLastReadIsTheRecord) {
    main->RunCommand(GetParam().command);
    ASSERT_TRUE(settled()) << boxTexts();
    RadioParms written = TrimmedRecord();
    written.RadioInfo.powerCal = 0x33;
    modem->loadRecord(written);
    modem->commands.clear();
    form()->Form_KeyDown(kKeyF9, 0);
    form()->Form_KeyDown(kKeyF9, 0);
    const auto& heard = modem->commands;
    ASSERT_TRUE(runEventsUntil([&] { return heardAt(kLastRead) < heard.size(); }, kEndToEndLimitMs));
    ASSERT_TRUE(settled()) << boxTexts() << testing::PrintToString(heard);
    for (const char* command : kTestModeCommands) {
        if (heardAt(command) == heard.size()) continue;
        EXPECT_LT(heardAt(kLastRead), heardAt(command))
            << command << " went out before the window's read finished: " << testing::PrintToString(heard);
    }
    EXPECT_EQ(form()->engine.tuneRecord().PwrCalAdj, 0x33) << testing::PrintToString(heard);
    EXPECT_EQ(boxTexts(), "");
}

INSTANTIATE_TEST_SUITE_P(, BenchReadAgainTest, ::testing::ValuesIn(kBenchWindows),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace tgx::test
