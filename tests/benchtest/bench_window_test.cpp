// The bench windows through the main window's menus with the simulated modem on the primary port's
// fake serial control (and an NVX link for the user test): the user test's main road and its ways
// out, the LED options and sweep, and the array test's run, its pace on a line whose driver reports
// no output queue, and its kept settings.
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPointer>
#include <memory>

#include "benchtest/formtestleds.h"
#include "benchtest/formtstarray.h"
#include "benchtest/formusertest.h"
#include "controls/numfield/spinval.h"
#include "core/inifile.h"
#include "core/modes.h"
#include "transfer/query_fixture.h"
#include "windowclock.h"

namespace tgx::test {

class BenchWindowTest : public QueryTest {
  protected:
    void SetUp() override {
        QueryTest::SetUp();
        modem.prefer("userbench");
    }
    void TearDown() override {
        QueryTest::TearDown();
        currentParms = workingParms = RadioParms{};
    }
    template <typename Entry>
    auto* form(WindowId id) {
        auto* w = static_cast<Entry*>(tool(id));
        return w ? w->window() : nullptr;
    }
    formUserTest* userTest() { return form<UserTestWindow>(WindowId::formUserTest); }
    formTestLEDs* leds() { return form<TestLedsWindow>(WindowId::formTestLEDs); }
    formTstArray* array() { return form<TstArrayWindow>(WindowId::formTstArray); }
    // Opens the user test and waits until it has read the modem and selected its channel again.
    formUserTest* openUserTest() {
        EXPECT_TRUE(main->action("menuUtilsUserTest")->isEnabled());
        main->RunCommand("menuUtilsUserTest");
        formUserTest* w = userTest();
        if (!w) return nullptr;
        const bool ready = runEventsUntil(
            [&] {
                return userTest() && w->logic.parmsRequested &&
                       w->logic.requestState() == UserTestState::Idle && modem.pendingReplies() == 0;
            },
            5000);
        EXPECT_TRUE(ready) << boxTexts();
        return ready ? w : nullptr;
    }
    bool idle(UserTestLogic& logic) {
        return runEventsUntil(
            [&] { return logic.requestState() == UserTestState::Idle && modem.pendingReplies() == 0; }, 5000);
    }
};

class UserWindowLinkTest : public BenchWindowTest, public ::testing::WithParamInterface<Link> {};

TEST_P(UserWindowLinkTest, ShowsTheChannelKeysAndEndsTheTestWithAReset) {
    // The test polls by hand and counts what is sent: the window's own poll adds no reading beside
    // the test's, and its response timer no resend of a request whose answer a starved process has
    // not taken yet.
    const HeldTimers heldTimers{ResponseOrPollTimerOf<formUserTest>};
    useLink(GetParam());
    formUserTest* w = openUserTest();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->comboSelectedChan->currentText(), "1");
    const RadioParms record = ModemRecord();
    const auto& channel = record.RadioInfo.channels[0];
    EXPECT_EQ(w->textTxFreq->NumVal(), channel.txFrequency);
    EXPECT_EQ(w->textRxFreq->NumVal(), channel.rxFrequency);
    EXPECT_EQ(modem.commands.back(), "DEV00SET 221:000");

    modem.commands.clear();
    w->comboTransmitMode->setCurrentIndex(1);
    w->logic.transmitOn();
    EXPECT_EQ(w->labelXcvrStatus->text(), "Rx'ing") << "keyed before the modem took the key";
    ASSERT_TRUE(idle(w->logic));
    EXPECT_EQ(w->labelXcvrStatus->text(), "Tx'ing");
    w->logic.poll();
    ASSERT_TRUE(idle(w->logic));
    w->logic.poll();
    ASSERT_TRUE(idle(w->logic));
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"TXON 3", "GETRawFWPOWER", "DIAG", "GETFWPOWER"}));
    EXPECT_EQ(w->labelCurrentLevel->text(), "2.5 W");
    EXPECT_EQ(w->labelBatteryVoltage->text(), "13.8 V");

    // The close box ends the test: the reset first, the window closes once it is done.
    modem.commands.clear();
    w->parentWidget()->close();
    EXPECT_TRUE(tool(WindowId::formUserTest)->loaded());
    ASSERT_TRUE(runEventsUntil([&] { return !tool(WindowId::formUserTest)->loaded(); }, 5000)) << boxTexts();
    const std::string reset = GetParam() == Link::Nvx ? "STATIONRESET" : "XSTATIONRESET 00";
    EXPECT_EQ(modem.commands, (std::vector<std::string>{reset}));
    EXPECT_EQ(boxTexts(), "");
}

INSTANTIATE_TEST_SUITE_P(Links, UserWindowLinkTest, ::testing::Values(Link::Serial, Link::Nvx), LinkName);

// Closed by the main window while keyed: the transmitter is turned off on the way out.
TEST_F(BenchWindowTest, UnloadWhileKeyedTurnsTheTransmitterOff) {
    formUserTest* w = openUserTest();
    ASSERT_NE(w, nullptr);
    w->logic.transmitOn();
    ASSERT_TRUE(idle(w->logic));
    modem.commands.clear();
    tool(WindowId::formUserTest)->unload();
    settle();
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"TXOFF"}));
}

// The main window closing closes the user test at once: the transmitter is turned off, not waited
// for, and nothing else is sent.
TEST_F(BenchWindowTest, ClosingTheProgramClosesTheUserTestAtOnce) {
    formUserTest* w = openUserTest();
    ASSERT_NE(w, nullptr);
    w->logic.transmitOn();
    ASSERT_TRUE(idle(w->logic));
    modem.commands.clear();
    EXPECT_TRUE(main->close());
    EXPECT_TRUE(main->unloaded());
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"TXOFF"}));
}

// The modem switched off and on again while the user test stands behind another window: its
// restart heard there, or its power-up wait ended there, the window reads the modem again once the
// person brings it forward (a read asked behind waits there, and starts once the window is in
// front, or once the person brings the read itself forward), shows the channel it read, selects it
// again, and Close resets the modem with the reset that modem takes.
enum class PowerUp { RestartHeard, WaitEnded, WaitEndedReadBroughtForward };

class UserTestPowerCycleTest : public BenchWindowTest, public ::testing::WithParamInterface<PowerUp> {};

TEST_P(UserTestPowerCycleTest, BroughtForwardItReadsTheModemAgainAndSelectsItsChannel) {
    HeldTimers held{ResponseTimerOf<formUserTest>};
    formUserTest* w = openUserTest();
    ASSERT_NE(w, nullptr);
    main->RunCommand("menuUtilsTextPrimary");
    ASSERT_NE(main->mdiArea()->activeSubWindow(), w->parentWidget());
    serialPrimary->dsrLine = false;
    portPrimary().timerCtrl_Timer();
    ASSERT_EQ(w->logic.requestState(), UserTestState::ModemOff);
    // The modem comes back on another channel than the window showed.
    const RadioParms record = ModemRecord();
    modem.live.registers[0][kSelectedChannelParm] = modem.saved.registers[0][kSelectedChannelParm] = 2;
    serialPrimary->dsrLine = true;
    portPrimary().timerCtrl_Timer();
    ASSERT_EQ(w->logic.requestState(), UserTestState::ModemPoweredUp);
    modem.commands.clear();
    ToolWindow* fetch = tool(WindowId::formParmsGetCurrent);
    if (GetParam() == PowerUp::RestartHeard) {
        modem.sendFrame('r', "");
        ASSERT_TRUE(runEventsUntil([&] { return !w->logic.parmsRequested; }, 5000));
    } else {
        // Its time runs behind while its wait holds the line.
        for (int tick = 0; tick <= kPowerUpWaits; ++tick) ASSERT_TRUE(held.fire(w->timerResponse));
        ASSERT_TRUE(runEventsUntil([&] { return fetch->loaded(); }, 5000)) << "the modem is read again";
        EXPECT_NE(main->mdiArea()->activeSubWindow(), w->parentWidget()) << "the read took the front";
    }
    EXPECT_TRUE(modem.commands.empty()) << "read behind: " << testing::PrintToString(modem.commands);

    tool(GetParam() == PowerUp::WaitEndedReadBroughtForward ? WindowId::formParmsGetCurrent
                                                            : WindowId::formUserTest)
        ->focus();
    ASSERT_TRUE(runEventsUntil(
        [&] {
            return !fetch->loaded() && w->logic.hasRecord() &&
                   w->logic.requestState() == UserTestState::Idle && modem.pendingReplies() == 0;
        },
        5000))
        << boxTexts() << testing::PrintToString(modem.commands);
    ASSERT_FALSE(modem.commands.empty());
    EXPECT_EQ(modem.commands.back(), "DEV00SET 221:002");
    EXPECT_EQ(w->comboSelectedChan->currentText(), "3");
    EXPECT_EQ(w->textTxFreq->NumVal(), record.RadioInfo.channels[2].txFrequency);
    modem.commands.clear();
    w->buttonClose->click();
    ASSERT_TRUE(runEventsUntil([&] { return !tool(WindowId::formUserTest)->loaded(); }, 5000)) << boxTexts();
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"XSTATIONRESET 00"}));
    EXPECT_EQ(boxTexts(), "");
}

INSTANTIATE_TEST_SUITE_P(, UserTestPowerCycleTest,
                         ::testing::Values(PowerUp::RestartHeard, PowerUp::WaitEnded,
                                           PowerUp::WaitEndedReadBroughtForward),
                         [](const auto& info) {
                             return std::string(info.param == PowerUp::RestartHeard ? "RestartHeard"
                                                : info.param == PowerUp::WaitEnded
                                                    ? "WaitEnded"
                                                    : "WaitEndedReadBroughtForward");
                         });

TEST_F(BenchWindowTest, LedOptionsAndSweepReachTheModem) {
    // Each setting is counted once: the modem answers every one, so the response timer, held, adds
    // no resend of one whose answer a starved process has not taken yet. The sweep's own step timer
    // runs.
    const HeldTimers heldTimer{ResponseTimerOf<formTestLEDs>};
    productionFlag = true;
    main->ApplyMenuGating();
    ASSERT_TRUE(main->action("menuTestLEDs")->isEnabled());
    main->RunCommand("menuTestLEDs");
    formTestLEDs* w = leds();
    ASSERT_NE(w, nullptr);
    QCoreApplication::processEvents();
    w->Form_Activate();
    EXPECT_TRUE(w->optionLed[0][LedGreen]->isChecked());
    w->optionLedTestOff->click();
    ASSERT_TRUE(runEventsUntil([&] { return !w->logic.busy() && modem.pendingReplies() == 0; }, 3000));
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"LED FC"}));
    EXPECT_TRUE(w->optionLed[3][LedOff]->isChecked());
    w->optionLed[3][LedYellow]->click();
    ASSERT_TRUE(runEventsUntil([&] { return !w->logic.busy() && modem.pendingReplies() == 0; }, 3000));
    EXPECT_EQ(modem.commands.back(), "LED FF");

    modem.commands.clear();
    w->buttonLedStart->click();
    ASSERT_TRUE(runEventsUntil([&] { return modem.commands.size() >= 3; }, 5000));
    w->buttonLedStop->click();
    EXPECT_EQ(
        std::vector<std::string>(modem.commands.begin(), modem.commands.begin() + 3),
        (std::vector<std::string>{"LED BC", "LED AC", "LED A8"}));  // "Off" chosen last: the green sweep
}

// A sweep holds the line: behind another window or minimised it goes on setting the lights, past a
// step the modem never answered once its box was answered, until Stop frees the line.
enum class LedAway { BehindAnotherWindow, Minimised };

class LedSweepAwayTest : public BenchWindowTest, public ::testing::WithParamInterface<LedAway> {};

TEST_P(LedSweepAwayTest, TheSweepGoesOnWhereverItsWindowStandsAndPastAFailedStep) {
    productionFlag = true;
    main->ApplyMenuGating();
    // The window that takes the front: a terminal that only listens.
    main->RunCommand("menuUtilsTextPrimary");
    auto* terminal = qobject_cast<QMdiSubWindow*>(main->mdiArea()->activeSubWindow());
    ASSERT_NE(terminal, nullptr);
    main->RunCommand("menuTestLEDs");
    formTestLEDs* w = leds();
    ASSERT_NE(w, nullptr);
    auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget());
    ASSERT_EQ(main->mdiArea()->activeSubWindow(), sub);
    w->buttonLedStart->click();
    ASSERT_TRUE(runEventsUntil([&] { return !modem.commands.empty(); }, 5000));
    EXPECT_EQ(portPrimary().LineOwner(), w);

    if (GetParam() == LedAway::Minimised) sub->showMinimized();
    main->mdiArea()->setActiveSubWindow(terminal);
    ASSERT_NE(main->mdiArea()->activeSubWindow(), sub);
    const size_t before = modem.commands.size();
    EXPECT_TRUE(runEventsUntil([&] { return modem.commands.size() >= before + 3; }, 5000))
        << "the sweep waited for its window to come back to the front";

    // The modem falls silent: the step's resends end in its box, which holds the sweep until it is
    // answered (the modem is back by then); the sweep then goes on behind, still holding the line.
    modem.fault = SimModem::Fault::Silent;
    size_t atBox = 0;
    boxes.onShow = [&](const MsgBoxRequest&) {
        atBox = modem.commands.size();
        modem.fault = SimModem::Fault::None;
    };
    ASSERT_TRUE(runEventsUntil([&] { return atBox != 0; }, 20000)) << boxTexts();
    boxes.onShow = nullptr;
    EXPECT_EQ(boxTexts(), "Unit not responding to LED Command!|");
    EXPECT_TRUE(runEventsUntil([&] { return modem.commands.size() >= atBox + 3; }, 5000))
        << "the sweep ended with its failed step";
    EXPECT_TRUE(w->logic.sweeping);
    EXPECT_TRUE(w->timerTestLed->isActive());
    EXPECT_EQ(portPrimary().LineOwner(), w);
    // Stop ends it and frees the line once the step it may have caught in flight is answered.
    w->buttonLedStop->click();
    EXPECT_FALSE(w->timerTestLed->isActive());
    const size_t atStop = modem.commands.size();
    EXPECT_TRUE(runEventsUntil([&] { return portPrimary().LineOwner() == nullptr; }, 5000));
    EXPECT_EQ(modem.commands.size(), atStop) << "a step went out after Stop";
}

INSTANTIATE_TEST_SUITE_P(Away, LedSweepAwayTest,
                         ::testing::Values(LedAway::BehindAnotherWindow, LedAway::Minimised),
                         [](const auto& info) {
                             return std::string(info.param == LedAway::Minimised ? "Minimised"
                                                                                 : "BehindAnotherWindow");
                         });

TEST_F(BenchWindowTest, ArrayRunSendsItsArraysAndStopsAtTheLimit) {
    ASSERT_TRUE(main->action("menuUtilsArrayTest")->isEnabled());
    main->RunCommand("menuUtilsArrayTest");
    formTstArray* w = array();
    ASSERT_NE(w, nullptr);
    QCoreApplication::processEvents();
    w->comboArrayType->setCurrentIndex(BinaryPattern);
    w->scrollNumPackets->setValue(2);
    w->textNbrOfPackets->setText("6");
    serialPrimary->writes.clear();
    w->buttonStart->click();
    ASSERT_TRUE(runEventsUntil([&] { return !w->logic.running(); }, 5000));
    EXPECT_EQ(w->labelPacketsTxed->text(), "6");
    std::string sent;
    for (const auto& chunk : serialPrimary->writes) sent += chunk;
    ASSERT_EQ(sent.size(), 3u * 32u);
    for (int packet = 0; packet < 6; ++packet) {
        EXPECT_EQ(static_cast<uint8_t>(sent[static_cast<size_t>(16 * packet)]), packet);
        EXPECT_EQ(static_cast<uint8_t>(sent[static_cast<size_t>(16 * packet + 15)]), 0xFF);
    }
    EXPECT_TRUE(w->buttonStart->isEnabled());
}

// The fake control reports nothing queued, as a pseudo-terminal's driver does, so each array is
// reported complete almost as soon as it is handed over: the arrays still go at the line rate, count
// as they are handed to the port, and Stop hands nothing more to the port.
TEST_F(BenchWindowTest, ArrayRunKeepsToTheLineRateWhereThePortReportsNoQueue) {
    main->RunCommand("menuUtilsArrayTest");
    formTstArray* w = array();
    ASSERT_NE(w, nullptr);
    QCoreApplication::processEvents();
    w->comboArrayType->setCurrentIndex(BinaryPattern);
    w->scrollNumPackets->setValue(16);  // 256 bytes an array
    w->textNbrOfPackets->setText("0");
    const double rate = w->lineBytesPerSecond();
    ASSERT_GT(rate, 0);
    const double arrayMs = 256 * 1000.0 / rate;
    auto arraysWritten = [&] {
        std::size_t bytes = 0;
        for (const auto& chunk : serialPrimary->writes) bytes += chunk.size();
        return bytes / 256;
    };
    serialPrimary->writes.clear();
    // The count shown as the third array reaches the port.
    auto countedAsTheThirdReachedThePort = std::make_shared<QString>();
    serialPrimary->responder =
        [modem = serialPrimary->responder, label = QPointer<QLabel>(w->labelPacketsTxed),
         countedAsTheThirdReachedThePort, handed = size_t{0}](std::string_view bytes) mutable {
            if (label && handed <= 512 && handed + bytes.size() > 512)
                *countedAsTheThirdReachedThePort = label->text();
            handed += bytes.size();
            return modem ? modem(bytes) : std::string();
        };
    QElapsedTimer clock;
    clock.start();
    w->buttonStart->click();
    ASSERT_TRUE(runEventsUntil([&] { return arraysWritten() >= 3; }, 5000));
    EXPECT_GE(clock.elapsed(), 2 * arrayMs - 5);  // two arrays had to leave before the third
    EXPECT_EQ(*countedAsTheThirdReachedThePort,
              "48");  // the third with the two before it, as it is handed over

    w->buttonStop->click();
    EXPECT_TRUE(runEventsUntil([&] { return w->labelPacketsTxed->text() == "48"; }, 3000));
    // Stopped, the run hands the port nothing more, whichever of its ticks comes: the line free
    // again, the hold tried again, the delay run out, a completion from the port.
    EXPECT_FALSE(w->logic.running());
    w->logic.lineTick();
    w->logic.holdTick();
    w->logic.delayTick();
    w->logic.txComplete();
    EXPECT_EQ(arraysWritten(), 3u);
    EXPECT_EQ(w->labelPacketsTxed->text(), "48");
}

TEST_F(BenchWindowTest, SettingsKeepTheWholeRangeOfThePacketLimit) {
    main->RunCommand("menuUtilsArrayTest");
    formTstArray* w = array();
    ASSERT_NE(w, nullptr);
    w->textNbrOfPackets->setText("4000000000");
    w->comboArrayType->setCurrentIndex(AsciiNumberPattern);
    w->optionSecondaryCom->click();
    tool(WindowId::formTstArray)->unload();
    const std::string file = dir.path("array.ini");
    tool(WindowId::formTstArray)->SaveFormParameters(file, "Test Array Window");
    TstArrayMemory read;
    read.restore(file, "Test Array Window");
    EXPECT_EQ(read.packetsToSend, 4000000000LL);
    EXPECT_EQ(read.dataType, AsciiNumberPattern);
    EXPECT_TRUE(read.secondaryPort);

    main->RunCommand("menuUtilsArrayTest");
    w = array();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->textNbrOfPackets->Text(), "4000000000");
    EXPECT_TRUE(w->optionSecondaryCom->isChecked());
}

TEST_F(BenchWindowTest, APacketLimitThatIsNoNumberKeepsTheOneBeforeAndIsLogged) {
    const std::string file = dir.path("array.ini");
    WriteSetting(file, "Test Array Window", "Packets", "many");
    TstArrayMemory read;
    read.packetsToSend = 25;
    WarningLog warnings;
    read.restore(file, "Test Array Window");
    EXPECT_EQ(read.packetsToSend, 25);
    EXPECT_TRUE(warnings.has({"Array Test", "\"many\"", "25 is kept"}));
}

}  // namespace tgx::test
