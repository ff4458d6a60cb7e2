// A calibration window opened while another run holds the line: its read of the modem is refused, and
// it stands in front as that run's hold ends (the LED test's sweep stopped, Offline Diagnostics'
// keying ended by its F6). Whatever asks first (its poll, its OK pressed at once), it reads the modem
// before anything of test mode goes out: no reading, no keying, no deck of a modem it never read.
// End to end through the termios layer, on a pseudo-terminal with the simulated modem.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include <algorithm>
#include <iterator>
#include <string>
#include <tuple>

#include "benchtest/formtestleds.h"
#include "core/modes.h"
#include "diagnostics/formoffline.h"
#include "simmodem/diagnostics.h"
#include "testmode/lostline_fixture.h"
#include "tuning/formprogpwr.h"
#include "tuning/formprogrssi.h"
#include "tuning/formrxgain.h"
#include "tuning/formtempcomp.h"
#include "windowclock.h"

namespace tgx::test {

namespace {

struct Calibration {
    const char* name;
    WindowId id;
    QPushButton* (*ok)(ToolWindow*);
    // OK pressed as the hold ends (the power table's keys the modem).
    bool pressOk;
};

void PrintTo(const Calibration& c, std::ostream* os) {
    *os << c.name;
}

template <typename Entry>
QPushButton* OkOf(ToolWindow* tool) {
    auto* entry = static_cast<Entry*>(tool);
    return entry && entry->window() ? entry->window()->buttonOk : nullptr;
}

const Calibration kCalibrations[] = {
    {"PowerTable", WindowId::formProgPwr, &OkOf<ProgPwrWindow>, false},
    {"PowerTableOk", WindowId::formProgPwr, &OkOf<ProgPwrWindow>, true},
    {"RssiTable", WindowId::formProgRssi, &OkOf<ProgRssiWindow>, false},
    {"RxGain", WindowId::formRxGain, &OkOf<RxGainWindow>, false},
    {"TempComp", WindowId::formTempComp, &OkOf<TempCompWindow>, false},
};

// The run whose hold the calibration opens under.
enum class Holder { LedSweep, OfflineKeying };

// What a calibration tells the modem of test mode, and the last command of its read of the modem.
const char* const kTestModeCommands[] = {"DEV00SET", "ONTP",    "TJDECK00SET", "DECK00SET", "TXON", "TXOFF",
                                         "GETRaw",   "GETRSSI", "GETFWPOWER",  "GETPEAK",   "DIAG"};
const char* const kReadings[] = {"GETRaw", "GETRSSI", "GETFWPOWER", "GETPEAK"};
constexpr char kLastRead[] = "DEV02NOVPARD";

}  // namespace

class CalibrationAsAHoldEndsTest : public TestModeLostLineTest,
                                   public ::testing::WithParamInterface<std::tuple<Calibration, Holder>> {
  protected:
    formOffLine* offline() {
        auto* entry = dynamic_cast<OfflineWindow*>(tool(WindowId::formOffLine));
        return entry && entry->loaded() ? entry->window() : nullptr;
    }
    // Where the first command starting with one of `prefixes` stands from `mark` on (the number of
    // commands heard when none does).
    template <size_t N>
    size_t firstOf(const char* const (&prefixes)[N], size_t mark) {
        const auto& heard = modem->commands;
        for (size_t i = mark; i < heard.size(); ++i)
            if (std::any_of(std::begin(prefixes), std::end(prefixes),
                            [&](const char* p) { return heard[i].rfind(p, 0) == 0; }))
                return i;
        return heard.size();
    }
    size_t firstOf(const char* command, size_t mark) {
        const char* const one[] = {command};
        return firstOf(one, mark);
    }
};

TEST_P(CalibrationAsAHoldEndsTest, ItReadsTheModemBeforeItsFirstPollOrKeying) {
    const auto& [calibration, holder] = GetParam();
    engineeringFlag = true;
    if (holder == Holder::LedSweep) {
        ASSERT_NO_FATAL_FAILURE(holdTheLineWithTheLedSweep());
    } else {
        modem->prefer("diagnostics");
        modem->group<SimDiagnostics>()->on = true;
        main->RunCommand("menuUtilsOffLineDiags");
        formOffLine* w = offline();
        ASSERT_TRUE(w) << boxTexts();
        const auto idle = [&] {
            return w->logic.parmsRequested() && w->logic.requestState() == kOffIdle &&
                   !tool(WindowId::formParmsGetCurrent)->loaded() && modem->pendingReplies() == 0;
        };
        ASSERT_TRUE(runEventsUntil(idle, kEndToEndLimitMs)) << boxTexts();
        w->keyF5();
        ASSERT_TRUE(
            runEventsUntil([&] { return idle() && portPrimary().LineOwner() == w; }, kEndToEndLimitMs))
            << boxTexts();
    }
    testMode().testMode = true;  // as a production test left it
    boxes.clear();
    ASSERT_TRUE(main->showOrFocus(calibration.id, WindowOptions{}));
    ToolWindow* cal = tool(calibration.id);
    ASSERT_TRUE(cal && cal->loaded());
    // Its time runs in front under the hold: its poll asks first, and its read is refused.
    QWidget* form = main->mdiArea()->activeSubWindow()->widget();
    const TimerTicks own([form](const QObject* t) { return t->parent() == form; });
    ASSERT_TRUE(runEventsUntil([&] { return own.count() >= 4; }, kEndToEndLimitMs));
    EXPECT_EQ(boxTexts(), "");
    boxes.clear();

    // The hold ends with the calibration in front.
    size_t mark = modem->commands.size();
    cal->focus();
    if (holder == Holder::LedSweep)
        leds()->buttonLedStop->click();
    else
        offline()->keyF6();
    ASSERT_TRUE(runEventsUntil(
        [&] {
            return portPrimary().LineOwner() !=
                   (holder == Holder::LedSweep ? static_cast<QObject*>(leds()) : offline());
        },
        kEndToEndLimitMs));
    // Offline Diagnostics' own unkeying is no calibration's.
    if (holder == Holder::OfflineKeying) mark = firstOf("TXOFF", mark) + 1;
    if (calibration.pressOk) calibration.ok(cal)->click();
    ASSERT_TRUE(
        runEventsUntil([&] { return firstOf(kReadings, mark) < modem->commands.size(); }, kEndToEndLimitMs))
        << "no reading after the hold: " << testing::PrintToString(modem->commands) << boxTexts();

    const auto& heard = modem->commands;
    const size_t read = firstOf(kLastRead, mark);
    EXPECT_LT(read, heard.size()) << "never read: " << testing::PrintToString(heard);
    for (const char* command : kTestModeCommands) {
        const size_t at = firstOf(command, mark);
        EXPECT_TRUE(at == heard.size() || at > read)
            << command << " before the modem was read: " << testing::PrintToString(heard);
    }
    EXPECT_EQ(boxTexts(), "");
}

INSTANTIATE_TEST_SUITE_P(, CalibrationAsAHoldEndsTest,
                         ::testing::Combine(::testing::ValuesIn(kCalibrations),
                                            ::testing::Values(Holder::LedSweep, Holder::OfflineKeying)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Holder::LedSweep ? "AsTheLedSweepStops"
                                                                                 : "AsTheOfflineKeyingEnds");
                         });

}  // namespace tgx::test
