// The line comes back whatever window had it when it went: the cable pulled under Offline
// Diagnostics keying the modem (F5), under its level poll, or with no run on the line, the port at
// its start-up rate or at another the DMP search moved it to; the modem back at once, or only after
// the port's retries have found nothing for a while. The next Read opens the line and reads the
// modem; while the line is away each press is told once, and nothing a window does by itself adds a
// box. End to end through the termios layer, the modem behind a link the settings file maps COM1 to.
#include <QAction>
#include <QPushButton>
#include <QTimer>

#include <set>
#include <string>
#include <tuple>
#include <utility>

#include "diagnostics/formoffline.h"
#include "link/requestengine.h"
#include "offline_fixture.h"
#include "shell/shell_plug_fixture.h"
#include "transfer/formparmsrdwr.h"
#include "windowclock.h"

namespace tgx::test {

namespace {

enum class Holder { OfflineKeyed, OfflinePolling, Idle };
// The port's rate as the cable goes, and the modem's as it comes back: the start-up rate for both;
// 19200 for both (earlier input found the modem there and the DMP search left the port there); the
// port at 19200 and the modem back at the start-up rate, which the Read's search finds.
enum class Rate { StartUp, Moved19200, BackAtStartUpRate };
// When the modem is back: at once; only after the port's retries have found nothing for a while; or
// while the person has not yet answered the port's Lost box.
enum class Back { AtOnce, AfterRetries, UnderTheLostBox };

const char* NameOf(Holder h) {
    switch (h) {
        case Holder::OfflineKeyed:
            return "OfflineKeyed";
        case Holder::OfflinePolling:
            return "OfflinePolling";
        case Holder::Idle:
            return "NoRun";
    }
    return "";
}
const char* NameOf(Rate r) {
    switch (r) {
        case Rate::StartUp:
            return "AtTheStartUpRate";
        case Rate::Moved19200:
            return "At19200";
        case Rate::BackAtStartUpRate:
            return "At19200ModemBackAt9600";
    }
    return "";
}
const char* NameOf(Back b) {
    switch (b) {
        case Back::AtOnce:
            return "BackAtOnce";
        case Back::AfterRetries:
            return "BackAfterRetries";
        case Back::UnderTheLostBox:
            return "BackUnderTheLostBox";
    }
    return "";
}

constexpr const char* kNoModemText = "Make sure Modem is Connected to Serial Cable and Power is Applied!";

}  // namespace

class LineBackTest : public ShellPlugTest {
  protected:
    void SetUp() override {
        ShellPlugTest::SetUp();
        if (!IsSkipped()) Prepare(*modem.operator->(), 9600);
    }
    // The modem Offline Diagnostics works with, listening at `baud`.
    static void Prepare(SimModem& m, int baud) {
        m.loadRecord(OfflineModemRecord());
        m.prefer("diagnostics");
        m.group<SimDiagnostics>()->on = true;
        m.baud = baud;
        m.checkPtyBaud = true;
    }
    // A new modem on a new terminal behind the link, listening at `baud`.
    bool plugInAt(int baud) {
        return modem.plugIn([baud](SimModem& m) { Prepare(m, baud); });
    }
    formOffLine* offline() {
        auto* w = dynamic_cast<OfflineWindow*>(main->windows().get(WindowId::formOffLine));
        return w && w->window() && w->window()->loaded() ? w->window() : nullptr;
    }
    formParmsRdWr* rdwr() {
        auto* w = static_cast<ParmsRdWrWindow*>(main->windows().get(WindowId::formParmsRdWr));
        return w && w->window() && w->window()->loaded() ? w->window() : nullptr;
    }
    int count(const std::string& command) {
        return static_cast<int>(std::count(modem->commands.begin(), modem->commands.end(), command));
    }
    std::string boxTexts() const { return BoxTexts(boxes); }
    // Offline Diagnostics open, its settings read.
    void openOffline() {
        main->RunCommand("menuUtilsOffLineDiags");
        ASSERT_TRUE(offline()) << boxTexts();
        ToolWindow* fetch = main->windows().get(WindowId::formParmsGetCurrent);
        ASSERT_TRUE(runEventsUntil(
            [&] {
                return offline() && offline()->logic.parmsRequested() &&
                       offline()->logic.requestState() != kOffReadingSettings && !fetch->loaded();
            },
            kEndToEndLimitMs))
            << "Offline Diagnostics never read its settings: " << boxTexts();
    }
    // The ports' ticks (the primary's and the secondary's, in turn), which pace the retries of a lost
    // line: one a second, on every twentieth tick of its port.
    bool portTick(const QObject* timer) const {
        const auto* t = qobject_cast<const QTimer*>(timer);
        return t && t->parent() == main.get() && t->interval() == 50 && t->timerType() == Qt::PreciseTimer;
    }
};

class LineBackTableTest : public LineBackTest,
                          public ::testing::WithParamInterface<std::tuple<Holder, Rate, Back>> {};

TEST_P(LineBackTableTest, TheNextReadOpensTheLineAndReadsTheModem) {
    const auto& [holder, rate, back] = GetParam();
    const int modemBaud = rate == Rate::Moved19200 ? 19200 : 9600;
    if (rate != Rate::StartUp) {
        // Earlier input found the modem at 19200: the DMP search left the port there.
        modem->baud = 19200;
        portPrimary().SetDmpBaudRate(19200);
    }
    ASSERT_TRUE(portPrimary().GetCommPortOpen()) << boxTexts();
    if (holder != Holder::Idle) {
        ASSERT_NO_FATAL_FAILURE(openOffline());
    }
    if (holder == Holder::OfflineKeyed) {
        offline()->keyF5();
        ASSERT_TRUE(runEventsUntil(
            [&] { return count("TXON 1") == 1 && portPrimary().LineOwner() == offline(); }, kEndToEndLimitMs))
            << boxTexts() << testing::PrintToString(modem->commands);
        ASSERT_TRUE(runEventsUntil([&] { return count("GETFWPOWER") >= 1; }, kEndToEndLimitMs))
            << testing::PrintToString(modem->commands);
    }
    if (holder == Holder::OfflinePolling) {
        ASSERT_TRUE(runEventsUntil([&] { return count("GETRSSI") >= 1; }, kEndToEndLimitMs))
            << testing::PrintToString(modem->commands);
    }

    boxes.clear();
    const TimerTicks ticks([this](const QObject* t) { return portTick(t); });
    bool plugged = false;
    if (back == Back::UnderTheLostBox)
        boxes.onShow = [&](const MsgBoxRequest& box) {
            if (box.text.rfind("Lost Com Port", 0) != 0 || plugged) return;
            plugged = plugInAt(modemBaud);
            const int from = ticks.count();
            runEventsUntil([&] { return ticks.count() >= from + 2 * 20 * 3; }, kEndToEndLimitMs);
        };
    modem.pullOut();
    ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, kEndToEndLimitMs));
    boxes.onShow = nullptr;
    EXPECT_EQ(boxTexts().rfind("Lost Com Port 1\r\n", 0), 0u) << boxTexts();
    if (back != Back::UnderTheLostBox) {
        ASSERT_TRUE(runEventsUntil([&] { return !portPrimary().GetCommPortOpen(); }, kEndToEndLimitMs));
    }
    // The person closes Offline Diagnostics, whose run keeps the Read from its line while it is open.
    if (ToolWindow* w = main->windows().get(WindowId::formOffLine); w && w->loaded()) w->unload();
    ASSERT_TRUE(
        runEventsUntil([&] { return !offline() && portPrimary().LineOwner() == nullptr; }, kEndToEndLimitMs))
        << portPrimary().LineOwner();

    if (back == Back::AfterRetries) {
        const int from = ticks.count();
        ASSERT_TRUE(runEventsUntil([&] { return ticks.count() >= from + 2 * 20 * 5; }, kEndToEndLimitMs));
        EXPECT_EQ(boxes.shown().size(), 1u) << "a box no one asked for: " << boxTexts();
    }
    boxes.clear();
    if (!plugged) {
        ASSERT_TRUE(plugInAt(modemBaud));
    }
    // The modem restarted at the rate it keeps; the next Read opens the line and reads it.
    main->RunCommand("menuEditReadParms");
    ASSERT_TRUE(rdwr()) << boxTexts();
    rdwr()->buttonOk->click();
    ASSERT_TRUE(runEventsUntil([&] { return !rdwr(); }, kEndToEndLimitMs)) << boxTexts();
    EXPECT_TRUE(portPrimary().GetCommPortOpen());
    EXPECT_EQ(boxTexts().find(kNoModemText), std::string::npos) << boxTexts();
    EXPECT_GE(count("DECK00NOVPARD"), 1) << testing::PrintToString(modem->commands);
}

INSTANTIATE_TEST_SUITE_P(
    , LineBackTableTest,
    ::testing::Combine(::testing::Values(Holder::OfflineKeyed, Holder::OfflinePolling, Holder::Idle),
                       ::testing::Values(Rate::StartUp, Rate::Moved19200, Rate::BackAtStartUpRate),
                       ::testing::Values(Back::AtOnce, Back::AfterRetries, Back::UnderTheLostBox)),
    [](const auto& info) {
        return std::string(NameOf(std::get<0>(info.param))) + NameOf(std::get<1>(info.param)) +
               NameOf(std::get<2>(info.param));
    });

// The person has not answered the port's Lost box yet (other boxes stand over it, or it waits behind
// another window) when the modem is back: the port opens the line again all the same, and a Read
// asked meanwhile reads the modem, the loss the box goes on to tell not taken as its own.
TEST_F(LineBackTest, TheLineComesBackWhileTheLostBoxStands) {
    ASSERT_NO_FATAL_FAILURE(openOffline());
    offline()->keyF5();
    ASSERT_TRUE(runEventsUntil([&] { return count("GETFWPOWER") >= 1; }, kEndToEndLimitMs))
        << boxTexts() << testing::PrintToString(modem->commands);
    bool underTheBox = false, reopened = false, asked = false;
    boxes.clear();
    boxes.onShow = [&](const MsgBoxRequest& box) {
        if (box.text.rfind("Lost Com Port", 0) != 0 || std::exchange(underTheBox, true)) return;
        if (!plugInAt(9600)) return;
        reopened = runEventsUntil([&] { return portPrimary().GetCommPortOpen(); }, kEndToEndLimitMs);
        if (ToolWindow* w = main->windows().get(WindowId::formOffLine); w && w->loaded()) w->unload();
        main->RunCommand("menuEditReadParms");
        if (!rdwr()) return;
        // The modem holds its answer to the Read's first request until the box has been answered.
        modem->holdWhen = [](const std::string&) { return true; };
        rdwr()->buttonOk->click();
        asked = runEventsUntil([&] { return !modem->heldBytes().empty(); }, kEndToEndLimitMs);
    };
    modem.pullOut();
    ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, kEndToEndLimitMs));
    boxes.onShow = nullptr;
    EXPECT_TRUE(reopened) << "the line stayed closed under the box";
    ASSERT_TRUE(asked) << boxTexts() << testing::PrintToString(modem->commands);
    ASSERT_EQ(boxes.shown().size(), 1u) << boxTexts();
    // The box has been answered and the loss told: the Read begun under it waits on as before.
    ASSERT_TRUE(rdwr());
    EXPECT_NE(rdwr()->timerResponse->interval(), kLostLineNoticeMs) << "the loss before it ends the Read";
    modem->holdWhen = nullptr;
    modem->releaseHeld();
    ASSERT_TRUE(runEventsUntil([&] { return !rdwr(); }, kEndToEndLimitMs)) << boxTexts();
    EXPECT_GE(count("DECK00NOVPARD"), 1) << testing::PrintToString(modem->commands);
    const std::set<std::string> distinct(modem->commands.begin(), modem->commands.end());
    EXPECT_EQ(distinct.size(), modem->commands.size())
        << "a request was ended by the loss before it: " << testing::PrintToString(modem->commands);
    EXPECT_EQ(boxes.shown().size(), 1u) << boxTexts();
    EXPECT_TRUE(portPrimary().GetCommPortOpen());
}

// The modem never comes back. Offline Diagnostics had it keyed when the cable went; each press of the
// person's is told in one box, again at the next press, while the windows' polls and timers and the
// port's retries add none; and the program quits as it should.
enum class Press {
    OfflineF5,
    GetDiags,
    Read,
    VersionRequest,
    OfflineDiagnostics,
    LinkTest,
    ProgramParameters
};

const char* NameOf(Press p) {
    switch (p) {
        case Press::OfflineF5:
            return "OfflineF5";
        case Press::GetDiags:
            return "GetDiags";
        case Press::Read:
            return "Read";
        case Press::VersionRequest:
            return "VersionRequest";
        case Press::OfflineDiagnostics:
            return "OfflineDiagnostics";
        case Press::LinkTest:
            return "LinkTest";
        case Press::ProgramParameters:
            return "ProgramParameters";
    }
    return "";
}

class LineAwayTest : public LineBackTest, public ::testing::WithParamInterface<Press> {
  protected:
    void press(Press p) {
        switch (p) {
            case Press::OfflineF5:
                ASSERT_TRUE(offline());
                offline()->keyF5();
                break;
            case Press::GetDiags:
                ASSERT_TRUE(offline());
                offline()->buttonDiagsRead->click();
                break;
            case Press::Read:
            case Press::ProgramParameters:
                if (!rdwr()) main->RunCommand(p == Press::Read ? "menuEditReadParms" : "menuEditProgram");
                ASSERT_TRUE(rdwr()) << boxTexts();
                rdwr()->buttonOk->click();
                break;
            case Press::VersionRequest:
                main->RunCommand("menuEditVersion");
                break;
            case Press::OfflineDiagnostics:
                main->RunCommand("menuUtilsOffLineDiags");
                break;
            case Press::LinkTest:
                main->RunCommand("menuUtilsLinkTst");
                break;
        }
    }
};

TEST_P(LineAwayTest, EachPressIsToldInOneBoxAndNothingElseAddsOne) {
    const Press p = GetParam();
    ASSERT_NO_FATAL_FAILURE(openOffline());
    offline()->keyF5();
    ASSERT_TRUE(runEventsUntil([&] { return count("GETFWPOWER") >= 1; }, kEndToEndLimitMs))
        << boxTexts() << testing::PrintToString(modem->commands);
    boxes.clear();
    modem.pullOut();
    ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, kEndToEndLimitMs));
    ASSERT_TRUE(runEventsUntil([&] { return !portPrimary().GetCommPortOpen(); }, kEndToEndLimitMs));
    EXPECT_EQ(BoxTexts(boxes).rfind("Lost Com Port 1\r\n", 0), 0u) << boxTexts();
    if (p != Press::OfflineF5 && p != Press::GetDiags)
        if (ToolWindow* w = main->windows().get(WindowId::formOffLine); w && w->loaded()) w->unload();

    // Three of the port's retries of the line pass between one look and the next.
    const TimerTicks ticks([this](const QObject* t) { return portTick(t); });
    const auto retriesPass = [&] {
        const int from = ticks.count();
        return runEventsUntil([&] { return ticks.count() >= from + 2 * 20 * 3; }, kEndToEndLimitMs);
    };
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first press" : "second press");
        boxes.clear();
        ASSERT_TRUE(retriesPass());
        EXPECT_EQ(boxTexts(), "") << "a box no one asked for";
        ASSERT_NO_FATAL_FAILURE(press(p));
        ASSERT_TRUE(retriesPass());
        ASSERT_EQ(boxes.shown().size(), 1u) << boxTexts();
        const std::string told = boxes.shown()[0].text;
        EXPECT_TRUE(told.rfind("Could Not Open Com Port 1\r\n", 0) == 0 || told == kNoModemText) << told;
        EXPECT_FALSE(portPrimary().GetCommPortOpen());
    }

    // A read the person began leaves its window asking to save; the answer is not to.
    boxes.clear();
    boxes.queueAnswer(MsgResult::No);
    main->action("menuFileExit")->trigger();
    EXPECT_TRUE(runEventsUntil([&] { return main->unloaded(); }, kEndToEndLimitMs)) << boxTexts();
}

INSTANTIATE_TEST_SUITE_P(, LineAwayTest,
                         ::testing::Values(Press::OfflineF5, Press::GetDiags, Press::Read,
                                           Press::VersionRequest, Press::OfflineDiagnostics, Press::LinkTest,
                                           Press::ProgramParameters),
                         [](const auto& info) { return std::string(NameOf(info.param)); });

}  // namespace tgx::test
