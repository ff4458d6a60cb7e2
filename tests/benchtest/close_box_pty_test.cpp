// The bench windows that end their work with the modem before they close (the user test, the
// engineering test, the tuning window), closed from their close box while the transmitter is keyed: the close
// box does what Close does, whether the window is in front or behind another one. The modem is reset (which
// unkeys it) and the window closes once that is done; a modem that does not answer the reset is
// given up on its time-outs. End to end through the termios layer, on a real pseudo-terminal pair
// with the simulated modem on its master side. From the close on, the window's response timer is held
// and its time-out handed over only once the line is at rest: an answer still crossing the terminal
// of a starved process is never taken for none.
#include <QPushButton>

#include "benchtest/formengtest.h"
#include "benchtest/formusertest.h"
#include "core/modes.h"
#include "editors/formdacvals.h"
#include "ptylink.h"
#include "shell/shell_pty_fixture.h"
#include "simmodem/benchwindows.h"
#include "simmodem/testmode.h"
#include "tuning/formtune.h"
#include "windowclock.h"

namespace tgx::test {

class CloseBoxPtyTest;

namespace {

struct BenchWindow {
    const char* name;
    WindowId id;
    const char* menuCommand;
    const char* modemGroup;  // the simulated modem's group that answers the keying
    // Waits for the opened window to be ready, then keys the transmitter.
    void (*key)(CloseBoxPtyTest&);
    void (*clickClose)(CloseBoxPtyTest&);
    QTimer* (*responseTimer)(CloseBoxPtyTest&);  // none once the window has gone
};

struct CloseCase {
    BenchWindow window;
    bool behind;        // another window is in front of it
    bool answersReset;  // the modem answers the reset
    bool closeButton;   // Close, else the close box
};

void PrintTo(const CloseCase& c, std::ostream* os) {
    *os << c.window.name;
}

}  // namespace

class CloseBoxPtyTest : public ShellPtyTest, public ::testing::WithParamInterface<CloseCase> {
  public:
    void SetUp() override {
        ShellPtyTest::SetUp();
        if (IsSkipped()) return;
        modem.prefer(GetParam().window.modemGroup);
        engineeringFlag = productionFlag = true;
        main->ApplyMenuGating();
    }
    bool keyed() { return modem.group<TestModeCommands>()->keyed || modem.group<BenchCommands>()->keyed(); }
    // Nothing in flight and nothing on its way.
    bool quiet() { return modem.pendingReplies() == 0; }
};

namespace {

formUserTest* UserTest(CloseBoxPtyTest& t) {
    return t.form<UserTestWindow>(WindowId::formUserTest);
}

formEngTest* EngTest(CloseBoxPtyTest& t) {
    return t.form<EngTestWindow>(WindowId::formEngTest);
}

const BenchWindow kUserTest{
    "UserTest",
    WindowId::formUserTest,
    "menuUtilsUserTest",
    "userbench",
    [](CloseBoxPtyTest& t) {
        formUserTest* w = UserTest(t);
        ASSERT_NE(w, nullptr);
        auto idle = [&] { return w->logic.requestState() == UserTestState::Idle && t.quiet(); };
        ASSERT_TRUE(t.waitFor([&] { return w->logic.parmsRequested && idle(); })) << t.seen();
        w->logic.transmitOn();
        ASSERT_TRUE(t.waitFor([&] { return t.keyed() && idle(); })) << t.seen();
    },
    [](CloseBoxPtyTest& t) { UserTest(t)->buttonClose->click(); },
    [](CloseBoxPtyTest& t) -> QTimer* {
        formUserTest* w = UserTest(t);
        return w ? w->timerResponse : nullptr;
    },
};

const BenchWindow kEngTest{
    "EngineeringTest",
    WindowId::formEngTest,
    "menuEngTest",
    "testmode",
    [](CloseBoxPtyTest& t) {
        formEngTest* w = EngTest(t);
        ASSERT_NE(w, nullptr);
        auto idle = [&] { return w->engine.protocol.idle() && t.quiet(); };
        ASSERT_TRUE(t.waitFor([&] { return t.modem.group<TestModeCommands>()->testMode && idle(); }))
            << t.seen();
        w->engine.sendTxOn();
        ASSERT_TRUE(t.waitFor([&] { return t.keyed() && idle(); })) << t.seen();
    },
    [](CloseBoxPtyTest& t) { EngTest(t)->buttonClose_Click(); },
    [](CloseBoxPtyTest& t) -> QTimer* {
        formEngTest* w = EngTest(t);
        return w ? w->timerResponse : nullptr;
    },
};

const BenchWindow kTune{
    "Tune",
    WindowId::formTune,
    "menuTestTune",
    "testmode",
    [](CloseBoxPtyTest& t) {
        formTune* w = t.form<TuneWindow>(WindowId::formTune);
        ASSERT_NE(w, nullptr);
        t.boxes.queueAnswer(MsgResult::No);  // a tuned modem: its parameters are read, not overwritten
        w->buttonStart->click();
        ToolWindow* dac = t.tool(WindowId::formDacVals);
        ASSERT_TRUE(t.waitFor([&] { return dac->loaded(); })) << t.seen();
        dynamic_cast<formDacVals*>(dac)->buttonOkClick();
        auto idle = [&] { return w->logic.protocol.idle() && t.quiet(); };
        ASSERT_TRUE(t.waitFor([&] { return t.modem.group<TestModeCommands>()->testMode && idle(); }))
            << t.seen();
        w->logic.ok();  // the transmitter tests' hook-up
        w->logic.ok();  // the first test's step keys the transmitter
        ASSERT_TRUE(t.waitFor([&] { return t.keyed() && idle(); })) << t.seen();
    },
    [](CloseBoxPtyTest& t) { t.form<TuneWindow>(WindowId::formTune)->buttonClose->click(); },
    [](CloseBoxPtyTest& t) -> QTimer* {
        formTune* w = t.form<TuneWindow>(WindowId::formTune);
        return w ? w->timerResponse : nullptr;
    },
};

const CloseCase kCases[] = {
    {kUserTest, false, true, true},  {kUserTest, false, true, false}, {kUserTest, true, true, false},
    {kUserTest, true, false, false}, {kEngTest, true, false, false},  {kTune, true, false, false},
};

std::string CaseName(const ::testing::TestParamInfo<CloseCase>& info) {
    const CloseCase& c = info.param;
    return std::string(c.window.name) + (c.closeButton ? "CloseButton" : "CloseBox") +
           (c.behind ? "Behind" : "InFront") + (c.answersReset ? "" : "ResetUnanswered");
}

}  // namespace

TEST_P(CloseBoxPtyTest, TheCloseBoxActsAsCloseWhileKeyed) {
    const CloseCase& c = GetParam();
    main->RunCommand(c.window.menuCommand);
    ToolWindow* entry = tool(c.window.id);
    ASSERT_TRUE(entry && entry->loaded());
    ASSERT_NO_FATAL_FAILURE(c.window.key(*this));
    if (c.behind) {
        main->RunCommand("menuUtilsPortStats");
        ASSERT_EQ(front(), tool(WindowId::formComStats)->caption());
    }
    if (!c.answersReset) {
        modem.faultFromCommand = "XSTATIONRESET 00";
        modem.faultFrom = SimModem::Fault::Silent;
    }
    boxes.clear();
    const auto responseTimer = [&] { return c.window.responseTimer(*this); };
    HeldTimers heldTimer{[&](const QObject* timer) { return timer == responseTimer(); }};
    if (c.closeButton) {
        c.window.clickClose(*this);
    } else {
        QMdiSubWindow* sub = nullptr;
        for (QMdiSubWindow* s : main->mdiArea()->subWindowList())
            if (s->windowTitle().toStdString() == entry->caption()) sub = s;
        ASSERT_NE(sub, nullptr);
        sub->close();
    }
    RunUntilQuiet({.running = [&] { return entry->loaded(); },
                   .atRest = [&] { return LineAtRest(portPrimary(), modem); },
                   .waiting = [&] { return responseTimer() && responseTimer()->isActive(); },
                   .timeout = [&] { heldTimer.fire(responseTimer()); }});
    ASSERT_FALSE(entry->loaded()) << "in front: " << front() << seen();
    if (c.answersReset) {
        EXPECT_EQ(modem.resets, 1);
        EXPECT_FALSE(keyed());
        EXPECT_EQ(BoxTexts(boxes), "");
    } else {
        EXPECT_EQ(BoxTexts(boxes), "Unit Not Responding to End Test!|");
    }
}

INSTANTIATE_TEST_SUITE_P(BenchWindows, CloseBoxPtyTest, ::testing::ValuesIn(kCases), CaseName);

}  // namespace tgx::test
