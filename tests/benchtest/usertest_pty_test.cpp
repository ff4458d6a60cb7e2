// The user test's record of the modem, end to end through the termios layer with the simulated modem
// on a pseudo-terminal: the window shows the channel it read from the modem, and its Close resets the
// modem with the reset that modem takes, whether it opened in front, maximised over another window,
// or under another run's hold (its read asked again once the hold has ended); after a lost line it
// reads the modem on the line again before it keys; from the moment its modem left (cable, power,
// restart) it shows nothing of it and Close resets nothing, until it has read the modem on the line.
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>

#include <tuple>

#include "benchtest/formtestleds.h"
#include "benchtest/formusertest.h"
#include "controls/numfield/spinval.h"
#include "core/modes.h"
#include "diagnostics/formoffline.h"
#include "programming/flash_fixture.h"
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
        startOnTheModem();
        if (IsSkipped()) return;
        modem->prefer("userbench");
        productionFlag = true;
        main->ApplyMenuGating();
    }
    virtual void startOnTheModem() { TestModeLostLineTest::SetUp(); }
    formUserTest* userTest() {
        auto* entry = dynamic_cast<UserTestWindow*>(tool(WindowId::formUserTest));
        return entry && entry->loaded() ? entry->window() : nullptr;
    }
    // The user test has its record, and nothing is on its way: no settings read open, no request of
    // the user test awaited.
    bool quiet() {
        formUserTest* w = userTest();
        return w && w->logic.hasRecord() && !tool(WindowId::formParmsGetCurrent)->loaded() &&
               !w->logic.fetchUnderWay() && w->logic.requestState() == UserTestState::Idle &&
               modem->pendingReplies() == 0;
    }
    bool settled() {
        return runEventsUntil([&] { return quiet(); }, kEndToEndLimitMs);
    }
    // What the window shows of the modem's record: its selected channel and that channel's frequencies.
    std::string shown() {
        formUserTest* w = userTest();
        if (!w) return "closed";
        return "channel " + w->comboSelectedChan->currentText().toStdString() +
               (w->comboSelectedChan->isEnabled() ? "" : " (list off)") + " rx " +
               std::to_string(w->textRxFreq->NumVal()) + " tx " + std::to_string(w->textTxFreq->NumVal());
    }
    // What the window shows of `record` as read from its modem.
    static std::string recordShown(const RadioParms& record = ModemRecord()) {
        const int index = record.Device0Parms.selectedChannelIndex;
        const auto& channel = record.RadioInfo.channels[static_cast<size_t>(index)];
        return "channel " + std::to_string(index + 1) + " rx " +
               std::to_string(static_cast<double>(channel.rxFrequency)) + " tx " +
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
    ASSERT_TRUE(runEventsUntil([&] { return portPrimary().GetCommPortOpen(); }, kEndToEndLimitMs))
        << "the line is back";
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
    ASSERT_NO_FATAL_FAILURE(holdTheLineWithTheLedSweep());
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
    const bool underHold = opening == Opening::UnderAnotherRunsHoldBroughtForwardAfter ||
                           opening == Opening::UnderAnotherRunsHoldInFrontAsItEnds;
    ASSERT_NO_FATAL_FAILURE(setTheScene(underHold ? OpeningScene::UnderTheLedSweepsHold
                                        : opening == Opening::OverAMaximisedWindow
                                            ? OpeningScene::OverAMaximisedTerminal
                                            : OpeningScene::Bare));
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

// The modem keyed under the user test leaves (its cable pulled, its power off, its restart) and the
// same modem comes back, or another with a serial number of its own on another channel: from the
// moment it left, the window shows nothing of it (no channel, no frequencies, no keying, no readings),
// F5 keys nothing, and once the modem on the line is read again (in front: by the window's own poll,
// the restart message or the end of the power-up's wait; behind: when the person brings it forward,
// or at the end of the power-up's wait that coming forward lets run on) it shows that modem, and
// Close resets it.
enum class Leaves {
    CablePulled,
    PowerOff,
    // The power back without the modem's restart message reaching the window.
    PowerOffUnannounced,
    Restart,
};
enum class Back { SameModem, AnotherModem };
enum class Stands { InFront, Behind };

class UserTestModemLeavesTest : public UserTestPtyTest,
                                public ::testing::WithParamInterface<std::tuple<Leaves, Back, Stands>> {
  protected:
    // DSR follows the modem's power switch (a pseudo-terminal has no DSR line of its own).
    void startOnTheModem() override {
        ShellTest::SetUp();
        if (!plugIn()) GTEST_SKIP() << "no pseudo-terminal available";
        start("", [this](PortControls& c, const std::string&) {
            auto control = std::make_unique<PowerDsrPort>();
            control->inner.setDeviceOverride(modem.link());
            power = control.get();
            c.commPrimary = std::move(control);
            serialPrimary = nullptr;
        });
        main->show();
        portPrimary().ForceCommPortOpen(PortTxMode::Dmp, 9600, 8, 1, "n");  // as the program does at start-up
    }
    // Another modem of the same model and firmware, its own serial number, its first channel on other
    // frequencies.
    static RadioParms anotherRecord() {
        RadioParms r = ModemRecord();
        r.VersionInfo.serialNumber = 0x5678;
        std::swap(r.RadioInfo.channels[0], r.RadioInfo.channels[4]);
        return r;
    }
    // Everything the window shows of a modem: its channel and frequencies, the keying and level, and
    // the diagnostics.
    std::string display() {
        formUserTest* w = userTest();
        if (!w) return "closed";
        std::string text = shown() + " | " + w->labelXcvrStatus->text().toStdString() + " " +
                           w->labelCurrentLevel->text().toStdString() + " |";
        for (const QLabel* label :
             {w->labelUnitId, w->labelRssiLevel, w->labelBatteryVoltage, w->labelTemperature, w->labelFwdPwr,
              w->labelRevPwr, w->labelAnalog1, w->labelAnalog2, w->labelPreambleGood, w->labelPreambleTotal})
            text += " " + label->text().toStdString();
        return text;
    }
    // The window knows no modem: what it shows before its first read.
    static constexpr const char* kNoRecord =
        "channel  (list off) rx 100000000.000000 tx 100000000.000000 | Rx'ing -130 dBm |          ";
    // The modem on the line is keyed by F5 and its diagnostics shown.
    bool keyedAndShown() {
        formUserTest* w = userTest();
        return w && modem->group<BenchCommands>()->keyed() && w->labelXcvrStatus->text() == "Tx'ing" &&
               !w->labelFwdPwr->text().isEmpty() && quiet();
    }
    // The modem leaves the line; where it comes back, `record` is on the line.
    void leave(Leaves how, const RadioParms& record) {
        switch (how) {
            case Leaves::CablePulled:
                ASSERT_NO_FATAL_FAILURE(pullOut());
                boxes.clear();
                break;
            case Leaves::PowerOff:
            case Leaves::PowerOffUnannounced:
                power->power = false;
                power->poll();
                ASSERT_TRUE(runEventsUntil(
                    [&] { return userTest()->logic.requestState() == UserTestState::ModemOff; }, 5000));
                break;
            case Leaves::Restart:
                // The window reads the modem at once: the read's answers wait until the test has looked.
                modem->holdWhen = [](const std::string&) { return true; };
                ASSERT_NO_FATAL_FAILURE(restartModem(&record));
                break;
        }
    }
    // The modem is back (`record` on the line, just powered up), its answers let go.
    void comeBack(Leaves how, const RadioParms& record) {
        switch (how) {
            case Leaves::CablePulled:
                ASSERT_TRUE(modem.plugIn([&](SimModem& m) {
                    LoadModem(m, record);
                    m.prefer("userbench");
                }));
                ASSERT_TRUE(runEventsUntil([&] { return portPrimary().GetCommPortOpen(); }, kEndToEndLimitMs))
                    << "the line is back";
                boxes.clear();
                break;
            case Leaves::PowerOff:
            case Leaves::PowerOffUnannounced:
                LoadModem(*modem.operator->(), record);
                modem->restartFromSaved();
                power->power = true;
                power->poll();
                ASSERT_TRUE(runEventsUntil(
                    [&] { return userTest()->logic.requestState() == UserTestState::ModemPoweredUp; }, 5000));
                if (how == Leaves::PowerOff) {
                    // As a modem says once it has powered up; the program has taken it.
                    const double before = portPrimary().GetRxBytes();
                    modem->sendFrame('r', "");
                    ASSERT_TRUE(runEventsUntil(
                        [&] { return modem->pendingReplies() == 0 && portPrimary().GetRxBytes() > before; },
                        5000));
                }
                break;
            case Leaves::Restart:
                modem->holdWhen = nullptr;
                modem->releaseHeld();
                break;
        }
    }

    PowerDsrPort* power = nullptr;
};

TEST_P(UserTestModemLeavesTest, ItShowsNothingOfTheModemThatLeftAndTheModemOnTheLineOnceRead) {
    const auto [leaves, back, stands] = GetParam();
    const RadioParms record = back == Back::SameModem ? ModemRecord() : anotherRecord();
    ASSERT_NE(recordShown(anotherRecord()), recordShown()) << "the two modems show apart";
    main->RunCommand("menuUtilsUserTest");
    ASSERT_TRUE(settled()) << boxTexts();
    formUserTest* w = userTest();
    EXPECT_EQ(shown(), recordShown());
    w->logic.transmitOn();
    ASSERT_TRUE(runEventsUntil([&] { return keyedAndShown(); }, kEndToEndLimitMs)) << display();
    if (stands == Stands::Behind) {
        main->RunCommand("menuTestLEDs");
        ASSERT_TRUE(leds());
    }

    ASSERT_NO_FATAL_FAILURE(leave(leaves, record));
    EXPECT_FALSE(w->logic.hasRecord());
    EXPECT_EQ(display(), kNoRecord) << "right after the modem left";
    if (leaves != Leaves::CablePulled) modem->commands.clear();  // a modem pulled out hears nothing
    w->logic.transmitOn();
    EXPECT_EQ(display(), kNoRecord) << "after F5";

    ASSERT_NO_FATAL_FAILURE(comeBack(leaves, record));
    if (stands == Stands::Behind) {
        // Behind, the window reads nothing until the person brings it forward.
        EXPECT_FALSE(w->logic.fetchUnderWay());
        EXPECT_FALSE(w->logic.hasRecord());
        EXPECT_EQ(display(), kNoRecord) << "behind, the modem back";
        tool(WindowId::formUserTest)->focus();
    }
    ASSERT_TRUE(settled()) << boxTexts() << testing::PrintToString(modem->commands);
    EXPECT_EQ(shown(), recordShown(record)) << "the modem on the line, as read";
    EXPECT_EQ(heardAt("TXON"), modem->commands.size()) << testing::PrintToString(modem->commands);
    EXPECT_FALSE(modem->group<BenchCommands>()->keyed());
    EXPECT_EQ(w->labelXcvrStatus->text(), "Rx'ing");
    // Its own readings come again.
    ASSERT_TRUE(runEventsUntil(
        [&] { return !w->labelUnitId->text().isEmpty() && w->labelCurrentLevel->text() == "-85 dBm"; },
        kEndToEndLimitMs))
        << display();
    EXPECT_EQ(closeAndHear(), std::vector<std::string>{"XSTATIONRESET 00"});
    EXPECT_EQ(boxTexts(), "");
}

// Port Settings' OK with another modem behind the device now, the user test open and unkeyed: the
// line opened again may lead anywhere, so F5 keys only once the window has read the modem on it, and
// keys that one.
class UserTestPortSettingsTest : public UserTestModemLeavesTest {};

TEST_F(UserTestPortSettingsTest, F5KeysOnlyTheModemReadAfterTheLineWasOpenedAgain) {
    main->RunCommand("menuUtilsUserTest");
    ASSERT_TRUE(settled()) << boxTexts();
    ASSERT_EQ(shown(), recordShown());
    const RadioParms another = anotherRecord();
    ASSERT_NO_FATAL_FAILURE(portSettingsOk(&another));
    formUserTest* w = userTest();
    ASSERT_TRUE(w);
    // Pressed at once, and again once the window has read the modem if that press went into the read.
    w->logic.transmitOn();
    ASSERT_TRUE(settled()) << boxTexts() << testing::PrintToString(modem->commands);
    if (!modem->group<BenchCommands>()->keyed()) w->logic.transmitOn();
    ASSERT_TRUE(runEventsUntil([&] { return keyedAndShown(); }, kEndToEndLimitMs))
        << display() << boxTexts() << testing::PrintToString(modem->commands);
    EXPECT_LT(heardAt("DEV02NOVPARD"), heardAt("TXON")) << testing::PrintToString(modem->commands);
    EXPECT_EQ(shown(), recordShown(another));
    EXPECT_EQ(boxTexts(), "");
}

// Close pressed once the modem is back on the line and before the window has read it (behind, not
// brought forward): the window closes and the modem hears nothing, neither TXOFF nor a reset built
// from the record of the modem that left.
class UserTestCloseAfterLeavingTest : public UserTestModemLeavesTest {};

TEST_P(UserTestCloseAfterLeavingTest, CloseBeforeTheModemIsReadAgainSendsItNothing) {
    const auto [leaves, back, stands] = GetParam();
    const RadioParms record = back == Back::SameModem ? ModemRecord() : anotherRecord();
    main->RunCommand("menuUtilsUserTest");
    ASSERT_TRUE(settled()) << boxTexts();
    formUserTest* w = userTest();
    w->logic.transmitOn();
    ASSERT_TRUE(runEventsUntil([&] { return keyedAndShown(); }, kEndToEndLimitMs)) << display();
    main->RunCommand("menuTestLEDs");
    ASSERT_TRUE(leds());
    ASSERT_NO_FATAL_FAILURE(leave(leaves, record));
    ASSERT_NO_FATAL_FAILURE(comeBack(leaves, record));
    ASSERT_FALSE(w->logic.hasRecord());
    EXPECT_EQ(closeAndHear(), std::vector<std::string>{});
    EXPECT_EQ(boxTexts(), "");
}

namespace {

std::string LeavingName(const ::testing::TestParamInfo<std::tuple<Leaves, Back, Stands>>& info) {
    const auto [leaves, back, stands] = info.param;
    return std::string(leaves == Leaves::CablePulled           ? "CablePulled"
                       : leaves == Leaves::PowerOff            ? "PowerOff"
                       : leaves == Leaves::PowerOffUnannounced ? "PowerOffUnannounced"
                                                               : "Restart") +
           (back == Back::SameModem ? "SameModemBack" : "AnotherModemBack") +
           (stands == Stands::InFront ? "InFront" : "Behind");
}

const auto kLeavings =
    ::testing::Values(Leaves::CablePulled, Leaves::PowerOff, Leaves::PowerOffUnannounced, Leaves::Restart);
const auto kBacks = ::testing::Values(Back::SameModem, Back::AnotherModem);

}  // namespace

INSTANTIATE_TEST_SUITE_P(, UserTestModemLeavesTest,
                         ::testing::Combine(kLeavings, kBacks,
                                            ::testing::Values(Stands::InFront, Stands::Behind)),
                         LeavingName);
INSTANTIATE_TEST_SUITE_P(, UserTestCloseAfterLeavingTest,
                         ::testing::Combine(kLeavings, kBacks, ::testing::Values(Stands::Behind)),
                         LeavingName);

}  // namespace tgx::test
