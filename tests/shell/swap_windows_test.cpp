// Swap COM Ports with each window of the window table that polls its modem or listens on its port,
// brought to the moment between two of its requests: a window whose run works with the modem or the
// port (a poll, a sweep, a request awaiting its answer, a started emulation, a line toggling, a ping)
// refuses the swap, naming itself; a window that only listens, or watches the port itself, lets it
// be made. The modem sits on the
// primary port's fake serial control.
#include <QCheckBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>

#include "benchtest/formtestleds.h"
#include "benchtest/formusertest.h"
#include "controls/numfield/spinval.h"
#include "diagnostics/formdiagtst.h"
#include "diagnostics/formmicroscada.h"
#include "diagnostics/formoffline.h"
#include "diagnostics/formonline.h"
#include "linktests/formpingtest.h"
#include "simmodem/diagnostics.h"
#include "terminals/formportsettings.h"
#include "terminals/formporttest.h"
#include "transfer/query_fixture.h"
#include "windowclock.h"

namespace tgx::test {

class SwapWindowsTest;
class SwapFixture;

namespace {

template <typename Entry>
auto* FormOf(ToolWindow* w) {
    auto* e = dynamic_cast<Entry*>(w);
    return e ? e->window() : nullptr;
}

struct WindowCase {
    const char* name;
    const char* modemGroup;
    // Opens the window and brings it to the moment between two requests of its poll, or to its
    // listening.
    void (*bringUp)(SwapFixture&);
    const char* refusedBy;  // the window named, or nullptr: the swap is made
};

void PrintTo(const WindowCase& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace

class SwapFixture : public QueryTest {
  public:
    using QueryTest::boxTexts;
    using QueryTest::main;
    using QueryTest::modem;
    using QueryTest::serialPrimary;
    using QueryTest::settle;
    using QueryTest::tool;
    using QueryTest::useTcp;
    void prepare(const char* modemGroup) {
        modem.prefer(modemGroup);
        modem.group<SimDiagnostics>()->on = true;
        currentParms = workingParms = ModemRecord();
    }
    void TearDown() override {
        QueryTest::TearDown();
        productionFlag = engineeringFlag = false;
        currentParms = workingParms = RadioParms{};
    }
    bool loaded(WindowId id) { return tool(id) && tool(id)->loaded(); }
    formOffLine* offline() { return FormOf<OfflineWindow>(tool(WindowId::formOffLine)); }
    formOnLine* online() { return FormOf<OnlineWindow>(tool(WindowId::formOnLine)); }
    // The window has read the modem's settings through the current-settings window and is idle,
    // nothing on its way, all seen in one look: the window's own poll may start its next request at
    // any later turn.
    void awaitSettings(const std::function<bool()>& idle) {
        ASSERT_TRUE(runEventsUntil([&] {
            return idle() && !loaded(WindowId::formParmsGetCurrent) && modem.pendingReplies() == 0;
        })) << boxTexts();
    }
    void openOffline() {
        main->RunCommand("menuUtilsOffLineDiags");
        ASSERT_TRUE(offline() && offline()->loaded());
        awaitSettings([&] {
            formOffLine* w = offline();
            return w->logic.parmsRequested() && w->logic.requestState() == kOffIdle &&
                   !w->timerResponse->isActive();
        });
    }
    formPortTest* openPortTest() {
        engineeringFlag = true;
        main->RunCommand("menuEngPortTest");
        auto* w = FormOf<PortTestWindow>(tool(WindowId::formPortTest));
        EXPECT_TRUE(w && w->loaded());
        return w;
    }
    // Port Statistics, which only watches the ports, comes to the front; the window behind it has no
    // request left on its way.
    void behindPortStatistics(const std::function<bool()>& idle) {
        main->RunCommand("menuUtilsPortStats");
        ASSERT_TRUE(loaded(WindowId::formComStats));
        ASSERT_TRUE(runEventsUntil([&] { return idle() && modem.pendingReplies() == 0; }, 5000))
            << boxTexts();
    }
    void openOnline() {
        main->RunCommand("menuUtilsOnLineDiags");
        ASSERT_TRUE(online() && online()->loaded());
        awaitSettings([&] { return online()->logic.requestState() == kOnReceiving; });
    }
};

class SwapWindowsTest : public SwapFixture, public ::testing::WithParamInterface<WindowCase> {
  public:
    void SetUp() override {
        SwapFixture::SetUp();
        prepare(GetParam().modemGroup);
    }
};

namespace {

void OpenUserTest(SwapFixture& t) {
    t.main->RunCommand("menuUtilsUserTest");
    auto* w = FormOf<UserTestWindow>(t.tool(WindowId::formUserTest));
    ASSERT_TRUE(w && w->loaded());
    t.awaitSettings([&] {
        return w->logic.parmsRequested && w->logic.requestState() == UserTestState::Idle &&
               !w->timerResponse->isActive();
    });
    ASSERT_FALSE(w->logic.txKeyed);
}

void StartLedSweep(SwapFixture& t) {
    productionFlag = true;
    t.main->RunCommand("menuTestLEDs");
    auto* w = FormOf<TestLedsWindow>(t.tool(WindowId::formTestLEDs));
    ASSERT_TRUE(w && w->loaded());
    w->Form_Activate();
    w->buttonLedStart->click();
    // Between two requests, seen in one look.
    ASSERT_TRUE(runEventsUntil(
        [&] { return t.modem.commands.size() >= 2 && !w->logic.busy() && !w->timerResponse->isActive(); }));
}

const WindowCase kWindows[] = {
    {"OfflineDiagnosticsPollingTheLevel", "diagnostics", [](SwapFixture& t) { t.openOffline(); },
     "Offline Diagnostics"},
    {"OfflineDiagnosticsWithItsPollSwitchedOff", "diagnostics",
     [](SwapFixture& t) {
         engineeringFlag = true;
         ASSERT_NO_FATAL_FAILURE(t.openOffline());
         t.offline()->checkDiagEn->click();
         ASSERT_FALSE(t.offline()->checkDiagEn->isChecked());
     },
     nullptr},
    // Its level poll switched off, a transmitter it keyed is still its run.
    {"OfflineDiagnosticsKeyedWithItsPollSwitchedOff", "diagnostics",
     [](SwapFixture& t) {
         engineeringFlag = true;
         ASSERT_NO_FATAL_FAILURE(t.openOffline());
         t.offline()->checkDiagEn->click();
         t.offline()->keyF5();
         // Between two requests, seen in one look: the window's own poll may start the next one
         // at any later turn.
         ASSERT_TRUE(runEventsUntil([&] {
             formOffLine* w = t.offline();
             return w->logic.keyedUnit() && w->logic.requestState() == kOffIdle &&
                    !w->timerResponse->isActive() && t.modem.pendingReplies() == 0;
         })) << t.boxTexts();
     },
     "Offline Diagnostics"},
    {"OnlineDiagnosticsListeningOnASerialLine", "diagnostics", [](SwapFixture& t) { t.openOnline(); },
     nullptr},
    // The response timer runs as the watch of the link, which is no request of the window's.
    {"OnlineDiagnosticsListeningOverTcp", "diagnostics",
     [](SwapFixture& t) {
         ASSERT_NO_FATAL_FAILURE(t.useTcp());
         ASSERT_NO_FATAL_FAILURE(t.openOnline());
         ASSERT_TRUE(t.online()->timerResponse->isActive());
     },
     nullptr},
    {"OnlineDiagnosticsAskingTheLockState", "diagnostics",
     [](SwapFixture& t) {
         engineeringFlag = true;
         ASSERT_NO_FATAL_FAILURE(t.openOnline());
         t.modem.group<SimDiagnostics>()->lockStateSilent = true;
         t.online()->checkDmpMode->click();
         ASSERT_EQ(t.online()->logic.requestState(), kOnLockState);
     },
     "Online Diagnostics"},
    // Behind another window its level poll waits, and the window is only open.
    {"OfflineDiagnosticsIdleBehindAnotherWindow", "diagnostics",
     [](SwapFixture& t) {
         ASSERT_NO_FATAL_FAILURE(t.openOffline());
         t.behindPortStatistics([&] { return !t.offline()->timerResponse->isActive(); });
     },
     nullptr},
    {"UserTestPollingTheReadings", "userbench", OpenUserTest, "User Test"},
    {"UserTestIdleBehindAnotherWindow", "userbench",
     [](SwapFixture& t) {
         ASSERT_NO_FATAL_FAILURE(OpenUserTest(t));
         auto* w = FormOf<UserTestWindow>(t.tool(WindowId::formUserTest));
         t.behindPortStatistics([&] { return !w->timerResponse->isActive(); });
     },
     nullptr},
    {"LedSweepBetweenTwoSteps", "diagnostics", StartLedSweep, "Test LEDs"},
    // The sweep goes on while another window is in front, and holds its port there too.
    {"LedSweepGoingOnBehindAnotherWindow", "diagnostics",
     [](SwapFixture& t) {
         ASSERT_NO_FATAL_FAILURE(StartLedSweep(t));
         auto* w = FormOf<TestLedsWindow>(t.tool(WindowId::formTestLEDs));
         t.behindPortStatistics([&] { return !w->logic.busy(); });
         ASSERT_TRUE(w->logic.sweeping);
     },
     "Test LEDs"},
    {"MicroScadaReadingTheLines", "diagnostics",
     [](SwapFixture& t) {
         engineeringFlag = true;
         t.main->RunCommand("menuEngMicroScada");
         auto* w = FormOf<MicroScadaWindow>(t.tool(WindowId::formMicroScada));
         ASSERT_TRUE(w && w->loaded());
         t.awaitSettings([&] { return w->logic.requestState == 0; });
         t.modem.fault = SimModem::Fault::Silent;
         w->buttonDiagsRead->click();
         ASSERT_TRUE(w->timerResponse->isActive());
     },
     "Micro SCADA"},
    {"DiagnosticsTestEmulating", "diagnostics",
     [](SwapFixture& t) {
         engineeringFlag = true;
         t.main->RunCommand("menuEngDiagTest");
         auto* w = FormOf<DiagTstWindow>(t.tool(WindowId::formDiagTst));
         ASSERT_TRUE(w && w->loaded());
         w->optionOffline->click();
         w->buttonStart->click();
         ASSERT_FALSE(w->buttonStart->isEnabled());
     },
     "Online/Offline Diagnostics Test"},
    {"PortStatisticsPollingThePort", "diagnostics",
     [](SwapFixture& t) {
         t.main->RunCommand("menuUtilsPortStats");
         ASSERT_TRUE(t.loaded(WindowId::formComStats));
     },
     nullptr},
    {"TerminalListening", "diagnostics",
     [](SwapFixture& t) {
         t.main->RunCommand("menuUtilsTextPrimary");
         ASSERT_TRUE(t.loaded(WindowId::terminalTextPrimary));
     },
     nullptr},
    {"PortTestTogglingALine", "diagnostics",
     [](SwapFixture& t) {
         formPortTest* w = t.openPortTest();
         const size_t mark = t.serialPrimary->lineEvents.size();
         w->textToggleTime->setNumVal(0.001);
         w->checkContinuousToggling->click();
         w->buttonToggle[0]->click();
         ASSERT_TRUE(w->timerToggle[0]->isActive());
         // On a line no run holds, its toggles reach the line.
         ASSERT_TRUE(runEventsUntil([&] {
             const auto& events = t.serialPrimary->lineEvents;
             return std::count_if(events.begin() + static_cast<std::ptrdiff_t>(mark), events.end(),
                                  [](const std::string& e) { return e.rfind("DTR=", 0) == 0; }) >= 2;
         }));
     },
     "Port Test"},
    // The port test toggling a line when a run takes it, with that run's own window in front: each
    // change of DTR asks the port as the port test's, and none reaches the line; the swap is refused
    // naming the run that holds the line.
    {"PortTestTogglingTheLineALedSweepHolds", "diagnostics",
     [](SwapFixture& t) {
         formPortTest* w = t.openPortTest();
         ASSERT_TRUE(w);
         w->textToggleTime->setNumVal(0.001);
         w->checkContinuousToggling->click();
         QTimer* toggle = w->timerToggle[static_cast<int>(TestLine::PrimaryDtr)];
         w->buttonToggle[static_cast<int>(TestLine::PrimaryDtr)]->click();
         ASSERT_TRUE(toggle->isActive());
         ASSERT_NO_FATAL_FAILURE(StartLedSweep(t));
         auto* leds = FormOf<TestLedsWindow>(t.tool(WindowId::formTestLEDs));
         ASSERT_TRUE(toggle->isActive());
         const size_t mark = t.serialPrimary->lineEvents.size();
         t.main->mdiArea()->setActiveSubWindow(qobject_cast<QMdiSubWindow*>(leds->parentWidget()));
         ASSERT_EQ(t.main->mdiArea()->activeSubWindow(), leds->parentWidget())
             << "the sweep's own window in front";
         const TimerTicks ticks([toggle](const QObject* timer) { return timer == toggle; });
         ASSERT_TRUE(runEventsUntil([&] { return ticks.count() >= 4; }));
         for (size_t i = mark; i < t.serialPrimary->lineEvents.size(); ++i)
             EXPECT_NE(t.serialPrimary->lineEvents[i].rfind("DTR=", 0), 0u)
                 << "the port test set the run's DTR";
         ASSERT_TRUE(leds->logic.sweeping);
     },
     "Test LEDs"},
    {"PortTestWithItsLinesStill", "diagnostics",
     [](SwapFixture& t) {
         formPortTest* w = t.openPortTest();
         w->checkContinuousToggling->click();
         w->buttonToggle[0]->click();
         w->buttonToggle[0]->click();  // and stopped again
         ASSERT_FALSE(w->timerToggle[0]->isActive());
     },
     nullptr},
    {"PingTestPinging", "diagnostics",
     [](SwapFixture& t) {
         t.main->RunCommand("menuUtilsPingTest");
         auto* w = FormOf<PingWindow>(t.tool(WindowId::formPingTest));
         ASSERT_TRUE(w && w->loaded());
         w->textRemoteAddr->setText("127.0.0.1");
         w->buttonStart->click();
         ASSERT_EQ(w->logic.testState, PingState::ReplyAwaited);
     },
     "Ping Test"},
};

}  // namespace

TEST_P(SwapWindowsTest, AWindowThatPollsRefusesTheSwapAndOneThatListensLetsItBeMade) {
    const WindowCase& c = GetParam();
    ASSERT_NO_FATAL_FAILURE(c.bringUp(*this));
    boxes.clear();
    main->RunCommand("menuUtilsSwapPorts");
    if (c.refusedBy) {
        EXPECT_EQ(boxTexts(),
                  std::string("Must close ") + c.refusedBy + " before performing this operation.|");
        EXPECT_EQ(portPrimary().portNumber, 1);
        EXPECT_EQ(portSecondary().portNumber, 2);
    } else {
        EXPECT_EQ(boxTexts(), "");
        EXPECT_EQ(portPrimary().portNumber, 2);
        EXPECT_EQ(portSecondary().portNumber, 1);
    }
}

INSTANTIATE_TEST_SUITE_P(WindowTable, SwapWindowsTest, ::testing::ValuesIn(kWindows),
                         [](const auto& info) { return std::string(info.param.name); });

// Swap COM Ports with Offline Diagnostics in front (its poll switched off, so the swap is made) and
// the device of the line the primary port moves to missing: the reopen tells the failure in its box,
// and the window's activation that follows takes it as told rather than try the line again.
TEST_F(SwapFixture, AReopenThatFailsIsToldInOneBox) {
    prepare("diagnostics");
    engineeringFlag = true;
    ASSERT_NO_FATAL_FAILURE(openOffline());
    offline()->checkDiagEn->click();
    serialPrimary->failOpen = true;
    boxes.clear();
    main->RunCommand("menuUtilsSwapPorts");
    settle();
    ASSERT_EQ(boxes.shown().size(), 1u) << boxTexts();
    EXPECT_EQ(boxes.shown()[0].text.rfind("Could Not Open Com Port 2", 0), 0u) << boxTexts();
    EXPECT_EQ(portPrimary().portNumber, 2);
    EXPECT_FALSE(portPrimary().GetCommPortOpen());
}

// The same through the Port Settings window's own Swap and OK: the window beneath comes to the front
// as the settings window closes, and its activation takes the failure as told as well.
TEST_F(SwapFixture, APortSettingsReopenThatFailsIsToldInOneBox) {
    prepare("diagnostics");
    engineeringFlag = true;
    ASSERT_NO_FATAL_FAILURE(openOffline());
    offline()->checkDiagEn->click();
    main->RunCommand("menuUtilsPort");
    auto* w = FormOf<PortSettingsWindow>(tool(WindowId::formPortSettings));
    ASSERT_TRUE(w && w->loaded());
    serialPrimary->failOpen = true;
    boxes.clear();
    w->buttonSwap->click();
    w->buttonOk->click();
    // The closed window goes as the event loop comes round, and the one beneath takes the front.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    settle();
    EXPECT_FALSE(loaded(WindowId::formPortSettings));
    ASSERT_EQ(boxes.shown().size(), 1u) << boxTexts();
    EXPECT_EQ(boxes.shown()[0].text.rfind("Could Not Open Com Port 2", 0), 0u) << boxTexts();
    EXPECT_EQ(portPrimary().portNumber, 2);
    EXPECT_FALSE(portPrimary().GetCommPortOpen());
}

// A pulse of the Port Test holds its line inverted while events run: a swap asked meanwhile is
// refused, one asked once the line is back is made.
TEST_F(SwapFixture, APortTestPulseRefusesTheSwapUntilItsLineIsBack) {
    prepare("diagnostics");
    formPortTest* w = openPortTest();
    ASSERT_NE(w, nullptr);
    w->textToggleTime->setNumVal(0.05);
    std::string during;
    QTimer::singleShot(0, w, [&] {
        main->RunCommand("menuUtilsSwapPorts");
        during = boxTexts();
    });
    boxes.clear();
    w->buttonToggle[static_cast<int>(TestLine::PrimaryDtr)]->click();  // returns with the line back
    EXPECT_EQ(during, "Must close Port Test before performing this operation.|");
    EXPECT_EQ(portPrimary().portNumber, 1);
    boxes.clear();
    main->RunCommand("menuUtilsSwapPorts");
    EXPECT_EQ(boxTexts(), "");
    EXPECT_EQ(portPrimary().portNumber, 2);
}

}  // namespace tgx::test
