// The user test's record of the modem, end to end through the termios layer with the simulated modem
// on a pseudo-terminal: the window shows the channel it read from the modem, and its Close resets the
// modem with the reset that modem takes, whether it opened in front, maximised over another window,
// or under another run's hold (its read asked again once the hold has ended); after a lost line it
// reads the modem on the line again before it keys.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include "benchtest/formtestleds.h"
#include "benchtest/formusertest.h"
#include "controls/numfield/spinval.h"
#include "core/modes.h"
#include "diagnostics/formoffline.h"
#include "simmodem/benchwindows.h"
#include "simmodem/diagnostics.h"
#include "testmode/lostline_fixture.h"
#include "transfer/formparmsrdwr.h"
#include "transfer/formverreqst.h"

namespace tgx::test {

class UserTestPtyTest : public TestModeLostLineTest {
  protected:
    void SetUp() override {
        InitRadioTables();  // the modem's record holds the channels' frequencies from the tables
        TestModeLostLineTest::SetUp();
        if (IsSkipped()) return;
        modem->prefer("userbench");
        productionFlag = true;
        main->ApplyMenuGating();
    }
    formUserTest* userTest() {
        auto* entry = dynamic_cast<UserTestWindow*>(tool(WindowId::formUserTest));
        return entry && entry->loaded() ? entry->window() : nullptr;
    }
    formTestLEDs* leds() {
        auto* entry = dynamic_cast<TestLedsWindow*>(tool(WindowId::formTestLEDs));
        return entry && entry->loaded() ? entry->window() : nullptr;
    }
    // The user test has its record, and nothing is on its way: no settings read open, no request of
    // the user test awaited.
    bool settled() {
        return runEventsUntil(
            [&] {
                formUserTest* w = userTest();
                return w && w->logic.hasRecord() && !tool(WindowId::formParmsGetCurrent)->loaded() &&
                       !w->logic.fetchUnderWay() && w->logic.requestState() == UserTestState::Idle &&
                       modem->pendingReplies() == 0;
            },
            kEndToEndLimitMs);
    }
    // What the window shows of the modem's record: its selected channel and that channel's frequencies.
    std::string shown() {
        formUserTest* w = userTest();
        if (!w) return "closed";
        return "channel " + w->comboSelectedChan->currentText().toStdString() +
               (w->comboSelectedChan->isEnabled() ? "" : " (list off)") + " rx " +
               std::to_string(w->textRxFreq->NumVal()) + " tx " + std::to_string(w->textTxFreq->NumVal());
    }
    std::string recordShown() {
        const RadioParms record = ModemRecord();
        const auto& channel = record.RadioInfo.channels[0];
        return "channel 1 rx " + std::to_string(static_cast<double>(channel.rxFrequency)) + " tx " +
               std::to_string(static_cast<double>(channel.txFrequency));
    }
    // Close, and what the modem heard of it until the window has gone.
    std::vector<std::string> closeAndHear() {
        modem->commands.clear();
        formUserTest* w = userTest();
        if (!w) return {"not open"};
        w->buttonClose->click();
        runEventsUntil([&] { return !userTest() && modem->pendingReplies() == 0; }, kEndToEndLimitMs);
        return modem->commands;
    }
};

// The cable pulled under the user test in front with the modem keyed, and the modem back: the keying
// ended with the line, F5 pressed while the line is away keys nothing and shows nothing keyed, and the
// window reads the modem on the line again before anything acts on it; F5 then keys the modem it read.
TEST_F(UserTestPtyTest, AfterALostLineTheWindowReadsTheModemAgainBeforeItKeys) {
    main->RunCommand("menuUtilsUserTest");
    ASSERT_TRUE(settled()) << boxTexts();
    formUserTest* w = userTest();
    BenchCommands& bench = *modem->group<BenchCommands>();
    w->logic.transmitOn();
    ASSERT_TRUE(runEventsUntil([&] { return bench.keyed() && settled(); }, kEndToEndLimitMs));

    ASSERT_NO_FATAL_FAILURE(pullOut());
    EXPECT_FALSE(w->logic.txKeyed);
    w->logic.transmitOn();
    EXPECT_EQ(w->labelXcvrStatus->text(), "Rx'ing");
    ASSERT_TRUE(modem.plugIn([](SimModem& m) {
        m.loadRecord(ModemRecord());
        m.prefer("userbench");
    }));
    ASSERT_TRUE(runEventsUntil([&] { return portPrimary().GetCommPortOpen(); }, 5000)) << "the line is back";
    boxes.clear();
    ASSERT_TRUE(settled()) << boxTexts() << testing::PrintToString(modem->commands);
    EXPECT_LT(heardAt("DEV02NOVPARD"), modem->commands.size()) << "the modem was read again";
    EXPECT_EQ(heardAt("TXON"), modem->commands.size()) << testing::PrintToString(modem->commands);
    EXPECT_FALSE(modem->group<BenchCommands>()->keyed());
    EXPECT_EQ(w->labelXcvrStatus->text(), "Rx'ing");
    w->logic.transmitOn();
    EXPECT_TRUE(runEventsUntil([&] { return modem->group<BenchCommands>()->keyed() && settled(); },
                               kEndToEndLimitMs));
    EXPECT_EQ(w->labelXcvrStatus->text(), "Tx'ing");
    EXPECT_EQ(boxTexts(), "");
}

// The cable pulled with a window keyed (the user test's F5, Offline Diagnostics' F5), and while the
// port's Lost box stands the person asks for the line on other roads (Read Parameters' OK, Version
// Request's OK, the keyed window's F5): the Lost box is the one box, none of them adds one of its
// own; once it is answered and the modem is back, the next Read opens the line again and reads the
// modem, whatever window held it keyed when it went.
enum class KeyedWhenLost { UserTest, OfflineDiagnostics };

class LostBoxTest : public UserTestPtyTest, public ::testing::WithParamInterface<KeyedWhenLost> {};

TEST_P(LostBoxTest, UnderTheLostBoxNoRoadAddsABoxAndTheNextReadOpensTheLineAgain) {
    const bool offline = GetParam() == KeyedWhenLost::OfflineDiagnostics;
    std::function<void()> keyF5;
    std::function<bool()> keyed;
    if (offline) {
        modem->prefer("diagnostics");
        modem->group<SimDiagnostics>()->on = true;
        main->RunCommand("menuUtilsOffLineDiags");
        auto* entry = dynamic_cast<OfflineWindow*>(tool(WindowId::formOffLine));
        ASSERT_TRUE(entry && entry->window()) << boxTexts();
        formOffLine* w = entry->window();
        auto idle = [&] {
            return w->logic.parmsRequested() && w->logic.requestState() == kOffIdle &&
                   !tool(WindowId::formParmsGetCurrent)->loaded() && modem->pendingReplies() == 0;
        };
        ASSERT_TRUE(runEventsUntil(idle, kEndToEndLimitMs)) << boxTexts();
        keyF5 = [w] { w->keyF5(); };
        keyed = [w] { return w->logic.requestState() == kOffIdle && w->logic.txDisplayOn(); };
    } else {
        main->RunCommand("menuUtilsUserTest");
        ASSERT_TRUE(settled()) << boxTexts();
        formUserTest* w = userTest();
        keyF5 = [w] { w->logic.transmitOn(); };
        keyed = [w] { return w->logic.txKeyed && w->logic.requestState() == UserTestState::Idle; };
    }
    QWidget* keyedWindow = main->mdiArea()->activeSubWindow()->widget();
    main->RunCommand("menuEditVersion");
    auto* version = dynamic_cast<VerReqstWindow*>(tool(WindowId::formVerReqst));
    ASSERT_TRUE(version && version->window()) << boxTexts();
    main->RunCommand("menuEditReadParms");
    auto* read = dynamic_cast<ParmsRdWrWindow*>(tool(WindowId::formParmsRdWr));
    ASSERT_TRUE(read && read->window()) << boxTexts();
    keyF5();
    ASSERT_TRUE(runEventsUntil(
        [&] { return portPrimary().LineOwner() == keyedWindow && keyed() && modem->pendingReplies() == 0; },
        kEndToEndLimitMs))
        << boxTexts() << testing::PrintToString(modem->commands);

    boxes.clear();
    std::string underTheBox;
    bool lostShown = false;
    boxes.onShow = [&](const MsgBoxRequest& box) {
        if (lostShown || box.text.rfind("Lost Com Port", 0) != 0) return;
        lostShown = true;
        const size_t before = boxes.shown().size();
        read->window()->buttonOk->click();
        version->window()->buttonOk->click();
        keyF5();
        for (size_t i = before; i < boxes.shown().size(); ++i) underTheBox += boxes.shown()[i].text + "|";
    };
    modem.pullOut();
    ASSERT_TRUE(runEventsUntil([&] { return lostShown; }, 5000));
    boxes.onShow = nullptr;
    EXPECT_EQ(underTheBox, "") << "a box of its own under the port's";

    ASSERT_TRUE(modem.plugIn([](SimModem& m) {
        m.loadRecord(ModemRecord());
        m.prefer("userbench");
    }));
    workingParms = RadioParms{};
    read->window()->buttonOk->click();
    ASSERT_TRUE(runEventsUntil([&] { return !read->loaded(); }, kEndToEndLimitMs)) << boxTexts();
    EXPECT_EQ(workingParms.VersionInfo.comment, "Pump 4")
        << "the modem read: " << boxTexts() << testing::PrintToString(modem->commands);
    EXPECT_EQ(boxes.shown().size(), 1u) << "one box in all: " << boxTexts();
}

INSTANTIATE_TEST_SUITE_P(, LostBoxTest,
                         ::testing::Values(KeyedWhenLost::UserTest, KeyedWhenLost::OfflineDiagnostics),
                         [](const auto& info) {
                             return std::string(info.param == KeyedWhenLost::UserTest
                                                    ? "UserTestKeyed"
                                                    : "OfflineDiagnosticsKeyed");
                         });

// Close, and the close box, pressed while another run holds the line (the LED test's sweep): the
// press is refused and told in one box naming that run, nothing reaches the modem, and the window
// stays as it was; once the run has ended, Close ends the test with the modem's reset.
enum class ClosePress { Button, CloseBox };

class UserTestCloseUnderHoldTest : public UserTestPtyTest,
                                   public ::testing::WithParamInterface<ClosePress> {};

TEST_P(UserTestCloseUnderHoldTest, TheRefusalIsToldOnceAndTheWindowStaysAsItWas) {
    main->RunCommand("menuUtilsUserTest");
    ASSERT_TRUE(settled()) << boxTexts();
    formUserTest* w = userTest();
    // A reading the modem gave, not the display's idle one.
    ASSERT_TRUE(runEventsUntil([&] { return w->labelCurrentLevel->text() == "-85 dBm"; }, kEndToEndLimitMs))
        << w->labelCurrentLevel->text().toStdString();
    main->RunCommand("menuTestLEDs");
    ASSERT_TRUE(leds());
    leds()->buttonLedStart->click();
    ASSERT_TRUE(runEventsUntil([&] { return portPrimary().LineOwner() == leds(); }, 5000)) << boxTexts();
    // The run was told of once already: F5 pressed under it.
    tool(WindowId::formUserTest)->focus();
    boxes.clear();
    w->logic.transmitOn();
    ASSERT_EQ(boxTexts(), "Must close Test LEDs before performing this operation.|");
    tool(WindowId::formUserTest)->focus();
    ASSERT_TRUE(runEventsUntil([&] { return modem->pendingReplies() == 0; }, 5000));
    auto display = [&] {
        return shown() + " " + w->labelXcvrStatus->text().toStdString() + " " +
               w->labelCurrentLevel->text().toStdString();
    };
    const std::string before = display();
    boxes.clear();
    modem->commands.clear();
    if (GetParam() == ClosePress::Button)
        w->buttonClose->click();
    else
        w->parentWidget()->close();
    ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, 5000)) << "the refusal was never told";
    EXPECT_EQ(boxTexts(), "Must close Test LEDs before performing this operation.|");
    ASSERT_TRUE(userTest()) << "the window closed";
    EXPECT_EQ(display(), before);
    EXPECT_EQ(w->logic.requestState(), UserTestState::Idle);
    EXPECT_FALSE(w->logic.pendingEnd) << "the refused end waits to come by itself";
    for (const std::string& c : modem->commands)
        EXPECT_EQ(c.rfind("LED", 0), 0u) << c << " reached the modem";

    leds()->buttonLedStop->click();
    ASSERT_TRUE(runEventsUntil([&] { return portPrimary().LineOwner() == nullptr; }, 5000));
    boxes.clear();
    EXPECT_EQ(closeAndHear(), std::vector<std::string>{"XSTATIONRESET 00"});
    EXPECT_EQ(boxTexts(), "");
}

INSTANTIATE_TEST_SUITE_P(, UserTestCloseUnderHoldTest,
                         ::testing::Values(ClosePress::Button, ClosePress::CloseBox), [](const auto& info) {
                             return std::string(info.param == ClosePress::Button ? "Button" : "CloseBox");
                         });

enum class Opening {
    InFront,
    OverAMaximisedWindow,
    // Its read refused under the LED test's sweep; the sweep stopped, and the person brings the user
    // test forward, or has it in front as the sweep stops.
    UnderAnotherRunsHoldBroughtForwardAfter,
    UnderAnotherRunsHoldInFrontAsItEnds,
};

class UserTestOpeningTest : public UserTestPtyTest, public ::testing::WithParamInterface<Opening> {};

TEST_P(UserTestOpeningTest, ShowsTheRecordItReadAndClosesWithTheResetTheModemTakes) {
    const Opening opening = GetParam();
    if (opening == Opening::OverAMaximisedWindow) {
        main->RunCommand("menuUtilsTextPrimary");
        QMdiSubWindow* terminal = main->mdiArea()->activeSubWindow();
        ASSERT_TRUE(terminal);
        terminal->showMaximized();
    }
    const bool underHold = opening == Opening::UnderAnotherRunsHoldBroughtForwardAfter ||
                           opening == Opening::UnderAnotherRunsHoldInFrontAsItEnds;
    if (underHold) {
        main->RunCommand("menuTestLEDs");
        ASSERT_TRUE(leds());
        leds()->buttonLedStart->click();
        ASSERT_TRUE(runEventsUntil([&] { return portPrimary().LineOwner() == leds(); }, 5000)) << boxTexts();
    }
    boxes.clear();
    main->RunCommand("menuUtilsUserTest");
    ASSERT_TRUE(userTest());
    if (underHold) {
        ASSERT_TRUE(runEventsUntil([&] { return !boxes.shown().empty(); }, kEndToEndLimitMs));
        EXPECT_EQ(boxTexts(), "Must close Test LEDs before performing this operation.|");
        boxes.clear();
        ASSERT_TRUE(runEventsUntil([&] { return !tool(WindowId::formParmsGetCurrent)->loaded(); }, 5000));
        EXPECT_FALSE(userTest()->logic.hasRecord());
        const bool inFront = opening == Opening::UnderAnotherRunsHoldInFrontAsItEnds;
        // Brought forward under the sweep, it asks nothing that would be refused again.
        if (inFront) tool(WindowId::formUserTest)->focus();
        leds()->buttonLedStop->click();
        ASSERT_TRUE(runEventsUntil([&] { return portPrimary().LineOwner() == nullptr; }, 5000));
        if (!inFront) tool(WindowId::formUserTest)->focus();
    }
    ASSERT_TRUE(settled()) << boxTexts();
    EXPECT_EQ(shown(), recordShown());
    EXPECT_EQ(closeAndHear(), std::vector<std::string>{"XSTATIONRESET 00"});
    EXPECT_EQ(boxTexts(), "");
}

INSTANTIATE_TEST_SUITE_P(, UserTestOpeningTest,
                         ::testing::Values(Opening::InFront, Opening::OverAMaximisedWindow,
                                           Opening::UnderAnotherRunsHoldBroughtForwardAfter,
                                           Opening::UnderAnotherRunsHoldInFrontAsItEnds),
                         [](const auto& info) {
                             switch (info.param) {
                                 case Opening::InFront:
                                     return "InFront";
                                 case Opening::OverAMaximisedWindow:
                                     return "OverAMaximisedWindow";
                                 case Opening::UnderAnotherRunsHoldBroughtForwardAfter:
                                     return "UnderAnotherRunsHoldBroughtForwardAfter";
                                 case Opening::UnderAnotherRunsHoldInFrontAsItEnds:
                                     return "UnderAnotherRunsHoldInFrontAsItEnds";
                             }
                             return "";
                         });

}  // namespace tgx::test
