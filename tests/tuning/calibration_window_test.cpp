// The calibration windows through the main window against the simulated modem: however the power
// table window closes while keyed, the transmitter is turned off on the way out; the temperature
// window's Cancel is its own, which asks before points taken are lost; the RSSI, receive-gain and
// temperature windows' time-outs wait while a connection is being made.
#include <QMdiSubWindow>
#include <QPointer>

#include "core/modes.h"
#include "diagnostics/userlocale.h"
#include "link/formsocketdialog.h"
#include "simmodem/testmode.h"
#include "transfer/query_fixture.h"
#include "tuning/formprogpwr.h"
#include "tuning/formprogrssi.h"
#include "tuning/formrxgain.h"
#include "tuning/formtempcomp.h"
#include "windowclock.h"

namespace tgx::test {

class CalibrationWindowTest : public QueryTest {
  protected:
    void SetUp() override {
        QueryTest::SetUp();
        productionFlag = true;
        modem.prefer("testmode");
    }
    void TearDown() override {
        productionFlag = false;
        testParms = TransceiverParms{};
        QueryTest::TearDown();
    }
    template <typename Entry>
    auto* form(WindowId id) {
        auto* entry = static_cast<Entry*>(tool(id));
        return entry ? entry->window() : nullptr;
    }
    TestModeCommands& testMode() { return *modem.group<TestModeCommands>(); }

    // Opens the window, lets it reach its test mode and sends a deck reload the modem never
    // answers; a time-out of its response timer under the connection dialog resends nothing, and
    // the next one, once the dialog is gone, resends.
    template <typename Entry>
    void timeOutWaitsForTheConnectionDialog(WindowId id) {
        ASSERT_TRUE(ShowAfresh(*main, id, CalibrationOptions(0, 0)));
        auto* w = form<Entry>(id);
        ASSERT_TRUE(w && w->loaded());
        ASSERT_TRUE(runEventsUntil(
            [&] {
                return !modem.commands.empty() && w->logic.protocol.idle() && modem.pendingReplies() == 0;
            },
            8000))
            << boxTexts();
        HeldTimers held{
            [w](const QObject* timer) { return timer == w->timerResponse || timer == w->timerDiagnostics; }};
        modem.fault = SimModem::Fault::Silent;
        w->logic.protocol.retuneChannel();
        ASSERT_TRUE(w->logic.protocol.requestInFlight());
        bool underDialog = false;
        QTimer::singleShot(0, [&] {
            if (auto* dialog = formSocketDialog::current()) {
                underDialog = held.fire(w->timerResponse);
                dialog->buttonCancel->click();
            }
        });
        formSocketDialog::Show(formSocketDialog::kSocketTcp, false, 0, false, "x", nullptr);
        ASSERT_TRUE(underDialog) << "the time-out never came under the dialog";
        EXPECT_EQ(w->logic.protocol.retryCount(), 0) << "resent while the connection was being made";
        ASSERT_TRUE(held.fire(w->timerResponse));
        EXPECT_EQ(w->logic.protocol.retryCount(), 1) << "no resend once the dialog was gone";
        modem.fault = SimModem::Fault::None;
        tool(id)->unload();
    }
};

TEST_F(CalibrationWindowTest, TimeOutsWaitWhileAConnectionIsBeingMade) {
    {
        SCOPED_TRACE("RSSI table");
        timeOutWaitsForTheConnectionDialog<ProgRssiWindow>(WindowId::formProgRssi);
    }
    {
        SCOPED_TRACE("receive gain");
        timeOutWaitsForTheConnectionDialog<RxGainWindow>(WindowId::formRxGain);
    }
    {
        SCOPED_TRACE("temperature compensation");
        timeOutWaitsForTheConnectionDialog<TempCompWindow>(WindowId::formTempComp);
    }
}

class PowerWindowTest : public CalibrationWindowTest {
  protected:
    formProgPwr* window() { return form<ProgPwrWindow>(WindowId::formProgPwr); }
    // Opens the window afresh; it is ready for the first point once its retune is answered.
    formProgPwr* openForTheFirstPoint() {
        if (!ShowAfresh(*main, WindowId::formProgPwr, CalibrationOptions(0, 0))) return nullptr;
        formProgPwr* w = window();
        if (!w || !w->loaded()) return nullptr;
        const bool ready = runEventsUntil(
            [&] {
                return !modem.commands.empty() && modem.commands.back().rfind("TJDECK00SET 01:", 0) == 0 &&
                       w->logic.protocol.idle();
            },
            8000);
        EXPECT_TRUE(ready) << boxTexts();
        return ready ? w : nullptr;
    }
};

TEST_F(PowerWindowTest, ClosingWhileKeyedTurnsTheTransmitterOff) {
    struct Case {
        const char* name;
        std::function<void()> close;
    } cases[] = {
        {"Cancel", [&] { window()->buttonCancel->click(); }},
        {"close box", [&] { window()->parentWidget()->close(); }},
        // As the production window does before it opens the window afresh.
        {"unloaded by another window", [&] { tool(WindowId::formProgPwr)->unload(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        formProgPwr* w = openForTheFirstPoint();
        ASSERT_TRUE(w);
        settle();
        w->logic.buttonOk();  // keys the transmitter for the first point
        ASSERT_TRUE(runEventsUntil([&] { return testMode().keyed && w->logic.protocol.idle(); }, 5000));
        settle();
        modem.commands.clear();
        c.close();
        settle();
        EXPECT_FALSE(window() && window()->loaded());
        EXPECT_EQ(modem.commands, std::vector<std::string>{"TXOFF"});
        EXPECT_FALSE(testMode().keyed);
        EXPECT_EQ(modem.resets, 0) << "the production run it works in goes on";
    }
    EXPECT_EQ(boxTexts(), "");
}

// The production line calibrates the power table of a modem before its temperature table: the modem
// has an RSSI table and an empty temperature table. The table built goes into the modem with the
// others as they are, through the production write the window opens when it is saved.
TEST_F(PowerWindowTest, APowerTableIsProgrammedIntoAModemWithoutATemperatureTable) {
    RadioParms record = ModemRecord();
    record.TableParms.RssiTempTableID = 0;
    record.TableParms.RssiTempTable = Grid16{};
    modem.loadRecord(record);
    const SimModem::Memory before = modem.saved;
    testParms.powerCalPoints.powerW = {0.5f, 1.0f, 2.0f, 3.5f, 5.0f};
    // The last point saves the table and the window closes itself, so it is held weakly.
    QPointer<formProgPwr> w = openForTheFirstPoint();
    ASSERT_TRUE(w);
    boxes.queueAnswer(MsgResult::Yes);  // save the power table
    for (int raw : {0x40, 0x50, 0x60, 0x90, 0xA0}) {
        SCOPED_TRACE(raw);
        ASSERT_TRUE(w);
        w->logic.buttonOk();  // keys the transmitter
        ASSERT_TRUE(runEventsUntil([&] { return testMode().keyed && w && w->logic.protocol.idle(); }, 5000));
        testMode().rawForward = raw;
        w->logic.buttonOk();  // the readings of the point, then the transmitter off
        ASSERT_TRUE(runEventsUntil(
            [&] {
                if (!w) return !testMode().keyed;
                // The window's poll tick, without waiting for its timer.
                if (testMode().keyed && w->logic.protocol.idle()) w->logic.onPoll();
                return !testMode().keyed && w->logic.protocol.idle();
            },
            10000))
            << boxTexts();
    }
    ASSERT_TRUE(runEventsUntil(
        [&] {
            ToolWindow* rdwr = tool(WindowId::formParmsRdWr);
            return modem.resets > 0 && !(rdwr && rdwr->loaded());
        },
        20000))
        << boxTexts();
    EXPECT_EQ(boxTexts(), std::string(kSavePowerTableQuestion) + "|");
    const auto table = [](const SimModem::Memory& m, int at) {
        return std::vector<int16_t>(m.tableBytes.begin() + at, m.tableBytes.begin() + at + 256);
    };
    constexpr int kRssiAt = 7, kTempAt = 7 + 256, kPowerAt = 7 + 512;
    EXPECT_EQ(table(modem.saved, kRssiAt), table(before, kRssiAt));
    EXPECT_EQ(table(modem.saved, kTempAt), std::vector<int16_t>(256, 0));
    EXPECT_NE(table(modem.saved, kPowerAt), table(before, kPowerAt)) << "the new power table";
}

// The status bar counts the resends of the power window's requests, the deck reload's "TXOFF" among
// them, but not those of the final "TXOFF" after the fifth point.
TEST_F(PowerWindowTest, TheFinalTxOffsResendsAreNotCounted) {
    testParms.powerCalPoints.powerW = {0.5f, 1.0f, 2.0f, 3.5f, 5.0f};
    QPointer<formProgPwr> w = openForTheFirstPoint();
    ASSERT_TRUE(w);
    HeldTimers held{ResponseOrPollTimerOf<formProgPwr>};
    const auto counted = [&] { return main->statusPanel(1); };
    const auto idle = [&] { return w->logic.protocol.idle() && modem.pendingReplies() == 0; };

    // A deck reload whose "TXOFF" answer is lost: its resend is counted.
    std::string before = counted();
    modem.fault = SimModem::Fault::DropOne;
    w->logic.stepPowerDac(1);
    ASSERT_TRUE(runEventsUntil([&] { return modem.fault == SimModem::Fault::None; }));
    ASSERT_TRUE(held.fire(w->timerResponse));
    ASSERT_TRUE(runEventsUntil(idle, 5000)) << boxTexts();
    EXPECT_NE(counted(), before);

    for (int point = 0; point < 5; ++point) {
        SCOPED_TRACE(point);
        w->logic.buttonOk();  // keys the transmitter
        ASSERT_TRUE(runEventsUntil([&] { return testMode().keyed && idle(); }, 5000)) << boxTexts();
        testMode().rawForward = 0x40 + 0x10 * point;
        if (point == 4) {
            modem.faultFrom = SimModem::Fault::Silent;
            modem.faultWhen = [](const std::string& command) { return command == "TXOFF"; };
        }
        w->logic.buttonOk();  // the readings of the point, then the transmitter off
        ASSERT_TRUE(runEventsUntil(
            [&] {
                // The window's poll tick, without waiting for its timer.
                if (testMode().keyed && idle()) w->logic.onPoll();
                return point < 4 ? !testMode().keyed && idle()
                                 : modem.fault == SimModem::Fault::Silent &&
                                       w->logic.protocol.state() == TestModeState::TxOff;
            },
            10000))
            << boxTexts();
    }
    before = counted();
    for (int resend = 1; resend <= 3; ++resend) {
        ASSERT_TRUE(held.fire(w->timerResponse));
        EXPECT_EQ(w->logic.protocol.retryCount(), resend);
    }
    EXPECT_EQ(counted(), before);
    modem.fault = SimModem::Fault::None;
    tool(WindowId::formProgPwr)->unload();
}

// The receive-gain window shows the peak as "0.0 V" in the user's numbers: the user's separator, a
// half to the even tenth.
TEST_F(CalibrationWindowTest, TheReceiveGainPeakIsShownInTheUsersNumbers) {
    const UserLocale user(",");
    testMode().peakVolts = 2.25f;
    ASSERT_TRUE(ShowAfresh(*main, WindowId::formRxGain, CalibrationOptions(0, 0, 1.5f)));
    formRxGain* w = form<RxGainWindow>(WindowId::formRxGain);
    ASSERT_TRUE(w && w->loaded());
    const auto idle = [&] { return w->logic.protocol.idle() && modem.pendingReplies() == 0; };
    ASSERT_TRUE(runEventsUntil([&] { return !modem.commands.empty() && idle(); }, 8000)) << boxTexts();
    w->logic.onPoll();
    ASSERT_EQ(modem.commands.back(), "GETPEAK");
    ASSERT_TRUE(runEventsUntil(idle, 5000));
    EXPECT_EQ(w->labelCurrentLevel->text(), "2,2 V");
    tool(WindowId::formRxGain)->unload();
}

TEST_F(CalibrationWindowTest, TempCompCancelWithPointsTakenAsksFirst) {
    ASSERT_TRUE(main->showOrFocus(WindowId::formTempComp, WindowOptions{}));
    formTempComp* w = form<TempCompWindow>(WindowId::formTempComp);
    ASSERT_TRUE(w && w->loaded());
    settle();  // the modem's parameters are read first
    boxes.clear();
    w->buttonSkip->click();
    boxes.queueAnswer(MsgResult::No);
    w->buttonCancel->click();
    EXPECT_EQ(boxTexts(), std::string(kCancelTempCompQuestion) + "|");
    EXPECT_TRUE(w->loaded());
    boxes.queueAnswer(MsgResult::Yes);
    w->buttonCancel->click();
    settle();
    EXPECT_FALSE(tool(WindowId::formTempComp)->loaded());
}

}  // namespace tgx::test
