// The tuning and calibration windows when the modem's line goes away and comes back with a modem that
// restarted, or when the modem restarts by itself and says so: out of test mode and unkeyed. Each
// window reads the modem on the line (its own again) and enters test mode again ("ONTP") before its
// next deck reload, reading or keying, and keeps its run; the port's own box is the only one. A calibration's
// readings go on with its window away from the front.
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include <algorithm>
#include <string>
#include <tuple>

#include "core/modes.h"
#include "editors/formdacvals.h"
#include "testmode/lostline_fixture.h"
#include "tuning/formprogpwr.h"
#include "tuning/formprogrssi.h"
#include "tuning/formrxgain.h"
#include "tuning/formtempcomp.h"
#include "tuning/formtune.h"
#include "tuning/tune_lostline_fixture.h"

namespace tgx::test {

namespace {

// What the test needs of a calibration window.
struct CalibrationView {
    TestModeProtocol* protocol = nullptr;
    QPushButton* ok = nullptr;
    QLabel* level = nullptr;  // the prompt's third line
};

template <typename Entry>
CalibrationView ViewOf(ToolWindow* tool) {
    auto* entry = static_cast<Entry*>(tool);
    if (!entry || !entry->window()) return {};
    return {&entry->window()->logic.protocol, entry->window()->buttonOk, entry->window()->labelLevel};
}

// What the operator does with the power window once the modem is back, before a poll could find
// the line lost: OK keys the transmitter, Page Up trims the power DAC.
void PressOk(ToolWindow* tool) {
    ViewOf<ProgPwrWindow>(tool).ok->click();
}
void PressPageUp(ToolWindow* tool) {
    static_cast<ProgPwrWindow*>(tool)->window()->Form_KeyDown(Qt::Key_PageUp, {});
}

struct CalibrationWindow {
    const char* name;
    WindowId id;
    CalibrationView (*view)(ToolWindow*);
    bool keyedBeforeTheLoss;        // OK keyed the power window's transmitter
    void (*onceBack)(ToolWindow*);  // pressed once the modem is back, if anything
    bool keyedAfter;
};

const CalibrationWindow kCalibrationWindows[] = {
    // Keyed before the loss, the keying ended with it: nothing keys until the person's OK.
    {"PowerKeyedBeforeTheLoss", WindowId::formProgPwr, &ViewOf<ProgPwrWindow>, true, nullptr, false},
    {"PowerKeyedOnceBack", WindowId::formProgPwr, &ViewOf<ProgPwrWindow>, false, &PressOk, true},
    {"PowerTrimmedOnceBack", WindowId::formProgPwr, &ViewOf<ProgPwrWindow>, true, &PressPageUp, false},
    {"Rssi", WindowId::formProgRssi, &ViewOf<ProgRssiWindow>, false, nullptr, false},
    {"RxGain", WindowId::formRxGain, &ViewOf<RxGainWindow>, false, nullptr, false},
    {"TempComp", WindowId::formTempComp, &ViewOf<TempCompWindow>, false, nullptr, false},
};

}  // namespace

class CalibrationLostLineTest : public TestModeLostLineTest,
                                public ::testing::WithParamInterface<std::tuple<CalibrationWindow, Leaving>> {
  protected:
    void SetUp() override {
        TestModeLostLineTest::SetUp();
        engineeringFlag = true;
    }
};

// A calibration window works inside a test run that another window started, but that window is not
// in front once the modem is back or has restarted: the calibration window enters test mode itself,
// and the power window reloads its trimmed deck, and keys the modem for an OK pressed, only once it
// is in test mode; a keying the loss ended is not taken up again by itself.
TEST_P(CalibrationLostLineTest, TheWindowEntersTestModeAgainBeforeItGoesOn) {
    const auto& [c, leaving] = GetParam();
    testMode().testMode = true;  // as the production window left it
    ASSERT_TRUE(main->showOrFocus(c.id, WindowOptions{}));
    const CalibrationView view = c.view(tool(c.id));
    ASSERT_TRUE(view.protocol && view.ok);
    auto idle = [&] { return view.protocol->idle() && modem->pendingReplies() == 0; };
    ASSERT_TRUE(runEventsUntil([&] { return !testMode().testHeader.empty() && idle(); }, kEndToEndLimitMs))
        << boxTexts();
    if (c.keyedBeforeTheLoss) {
        view.ok->click();
        ASSERT_TRUE(runEventsUntil([&] { return testMode().keyed && idle(); }, 20000)) << boxTexts();
    }

    ASSERT_NO_FATAL_FAILURE(leaveTestMode(leaving));
    if (c.keyedBeforeTheLoss) {
        // The keying ended: the window asks for the OK that keys again, not for a trim of an unkeyed
        // modem, and OK is there to press.
        EXPECT_EQ(view.level->text().toStdString(), kHitOkToStartTx);
        EXPECT_TRUE(view.ok->isEnabled());
    }
    if (c.onceBack) c.onceBack(tool(c.id));
    const int16_t powerSetting = view.protocol->tuneRecord.PwrSet;
    const auto& heard = modem->commands;
    // The first reading the window asked for (the modem's banner is read as its record is).
    const auto readingAt = [&] {
        return static_cast<size_t>(
            std::find_if(heard.begin(), heard.end(),
                         [](const std::string& s) { return s.rfind("GET", 0) == 0 && s != "GETRev"; }) -
            heard.begin());
    };
    EXPECT_TRUE(runEventsUntil(
        [&] {
            return testMode().testMode && readingAt() < heard.size() && testMode().keyed == c.keyedAfter &&
                   idle();
        },
        20000))
        << testing::PrintToString(heard);
    EXPECT_EQ(view.protocol->tuneRecord.PwrSet, powerSetting) << "the run's deck is kept";
    EXPECT_LT(heardAt("DEV02NOVPARD"), heardAt("ONTP")) << "the modem on the line read first";
    EXPECT_LT(heardAt("ONTP"), heardAt("TJDECK00SET 01:")) << "the deck reloaded in test mode";
    EXPECT_LT(heardAt("ONTP"), readingAt()) << "read only in test mode";
    if (c.keyedAfter) {
        EXPECT_LT(heardAt("ONTP"), heardAt("TXON")) << "keyed only in test mode";
        EXPECT_EQ(testMode().powerDac(), powerSetting) << "keyed at the run's power setting";
    } else {
        EXPECT_EQ(heardAt("TXON"), heard.size()) << "nothing keys until the person does";
    }
    EXPECT_EQ(boxTexts(), "");
}

INSTANTIATE_TEST_SUITE_P(, CalibrationLostLineTest,
                         ::testing::Combine(::testing::ValuesIn(kCalibrationWindows),
                                            ::testing::Values(Leaving::LostLine, Leaving::Restart)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    NameOf(std::get<1>(info.param));
                         });

// A calibration in test mode holds the line: with its window behind another window or minimised, its
// readings go on being asked for (the RSSI windows' raw RSSI after each temperature too), as they do
// in front.
namespace {

enum class Away { BehindAnotherWindow, Minimised };

struct CalibrationReading {
    const char* name;
    WindowId id;
    CalibrationView (*view)(ToolWindow*);
    const char* reading;  // the command of the reading the window shows last
};

const CalibrationReading kCalibrationReadings[] = {
    {"Power", WindowId::formProgPwr, &ViewOf<ProgPwrWindow>, "GETRawFWPOWER"},
    {"Rssi", WindowId::formProgRssi, &ViewOf<ProgRssiWindow>, "GETRawRSSI"},
    {"RxGain", WindowId::formRxGain, &ViewOf<RxGainWindow>, "GETPEAK"},
    {"TempComp", WindowId::formTempComp, &ViewOf<TempCompWindow>, "GETRawRSSI"},
};

}  // namespace

class CalibrationAwayTest : public TestModeLostLineTest,
                            public ::testing::WithParamInterface<std::tuple<CalibrationReading, Away>> {
  protected:
    void SetUp() override {
        TestModeLostLineTest::SetUp();
        engineeringFlag = true;
    }
};

TEST_P(CalibrationAwayTest, ItsReadingsGoOnWhereverItsWindowStands) {
    const auto& [c, away] = GetParam();
    testMode().testMode = true;  // as the production window left it
    // The window that takes the front: a terminal that only listens.
    main->RunCommand("menuUtilsTextPrimary");
    QMdiSubWindow* terminal = main->mdiArea()->activeSubWindow();
    ASSERT_TRUE(terminal);
    ASSERT_TRUE(main->showOrFocus(c.id, WindowOptions{}));
    QMdiSubWindow* sub = main->mdiArea()->activeSubWindow();
    ASSERT_NE(sub, terminal);
    const CalibrationView view = c.view(tool(c.id));
    ASSERT_TRUE(view.protocol);
    ASSERT_TRUE(runEventsUntil(
        [&] {
            return !testMode().testHeader.empty() && view.protocol->idle() && modem->pendingReplies() == 0;
        },
        kEndToEndLimitMs))
        << boxTexts();
    ASSERT_TRUE(view.protocol->testUnderWay());

    if (away == Away::Minimised) sub->showMinimized();
    main->mdiArea()->setActiveSubWindow(terminal);
    ASSERT_EQ(main->mdiArea()->activeSubWindow(), terminal);
    modem->commands.clear();
    const auto readings = [&] {
        return std::count(modem->commands.begin(), modem->commands.end(), std::string(c.reading));
    };
    EXPECT_TRUE(runEventsUntil([&] { return readings() >= 2; }, 20000))
        << "the readings waited for the window to come back: " << testing::PrintToString(modem->commands);
    EXPECT_EQ(boxTexts(), "");
}

INSTANTIATE_TEST_SUITE_P(, CalibrationAwayTest,
                         ::testing::Combine(::testing::ValuesIn(kCalibrationReadings),
                                            ::testing::Values(Away::BehindAnotherWindow, Away::Minimised)),
                         [](const auto& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) == Away::Minimised ? "Minimised"
                                                                                : "BehindAnotherWindow");
                         });

// The tuning run after a lost line or the modem's own restart: test mode is entered again before the
// step's deck reload, and the step's keying ended with the line or the restart: the step goes back to
// its hook-up, and nothing keys the modem (perhaps another one) until the person presses OK there; an
// OK pressed while the line is away, or as soon as the modem is back, brings the step back, and its
// reload and keying go once test mode is entered again. No step is passed without its keying.
TEST_F(TuneLostLineTest, TheTuningRunEntersTestModeAgainBeforeItReloadsOrKeys) {
    ASSERT_NO_FATAL_FAILURE(tuneToTheFirstKeyedStep());
    formTune* w = tune;
    auto idle = [&] { return TuneLostLineTest::idle(); };
    const TuneStep keyedStep = w->logic.tuneStep;
    const int32_t hookUp = StepNumber(keyedStep) - 1;

    enum class Ok { Never, WhileAway, OnceBack };
    struct Case {
        const char* name;
        Leaving leaving;
        Ok ok;
    } cases[] = {{"keyed when the line went", Leaving::LostLine, Ok::Never},
                 {"OK while the line is away", Leaving::LostLine, Ok::WhileAway},
                 {"OK once the modem is back", Leaving::LostLine, Ok::OnceBack},
                 {"keyed when the modem restarted", Leaving::Restart, Ok::Never},
                 {"OK once the modem restarted", Leaving::Restart, Ok::OnceBack}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(w->logic.tuneStep, keyedStep);
        ASSERT_TRUE(testMode().keyed);
        if (c.leaving == Leaving::LostLine) {
            ASSERT_NO_FATAL_FAILURE(pullOut());
            EXPECT_EQ(StepNumber(w->logic.tuneStep), hookUp)
                << "the step's instruction went back to its start";
            if (c.ok == Ok::WhileAway) w->buttonOk->click();
            ASSERT_NO_FATAL_FAILURE(plugInAgain());
            ASSERT_FALSE(testMode().testMode);
        } else {
            ASSERT_NO_FATAL_FAILURE(restartModem());
            EXPECT_EQ(StepNumber(w->logic.tuneStep), hookUp)
                << "the step's instruction went back to its start";
        }
        if (c.ok == Ok::OnceBack) w->buttonOk->click();
        EXPECT_EQ(w->logic.tuneStep, c.ok == Ok::Never ? static_cast<TuneStep>(hookUp) : keyedStep)
            << "no step passed without its keying";
        const bool keys = c.ok != Ok::Never;
        const auto& heard = modem->commands;
        EXPECT_TRUE(runEventsUntil(
            [&] {
                return testMode().testMode && heardAt("TJDECK00SET 01:") < heard.size() &&
                       testMode().keyed == keys && idle();
            },
            20000))
            << testing::PrintToString(heard);
        EXPECT_LT(heardAt("ONTP"), heardAt("TJDECK00SET 00:")) << "the deck reloaded in test mode";
        EXPECT_EQ(std::count(heard.begin(), heard.end(), std::string("ONTP")), 1)
            << "test mode entered once: " << testing::PrintToString(heard);
        if (keys) {
            EXPECT_LT(heardAt("ONTP"), heardAt("TXON")) << "keyed only in test mode";
        } else {
            EXPECT_EQ(heardAt("TXON"), heard.size()) << "nothing keys until the person does";
        }
        EXPECT_EQ(boxTexts(), "");
        if (c.ok == Ok::Never) {
            // The person's OK at the hook-up keys the step again.
            w->buttonOk->click();
            ASSERT_TRUE(runEventsUntil([&] { return testMode().keyed && idle(); }, 20000))
                << testing::PrintToString(heard);
        }
    }
}

}  // namespace tgx::test
