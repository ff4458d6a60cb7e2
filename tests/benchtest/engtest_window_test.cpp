// The Engineer Test window through the main window against the simulated modem: its start into test
// mode, the keys and the direct adjust, the end with the station reset, and its frequencies kept.
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>

#include "benchtest/formengtest.h"
#include "controls/numfield/spinval.h"
#include "core/inifile.h"
#include "core/modes.h"
#include "simmodem/testmode.h"
#include "transfer/query_fixture.h"
#include "windowclock.h"

namespace tgx::test {

// Fixture for the Engineer Test window, run through the main window. Its helpers look the window
// up afresh at each call because it comes and goes during a test: the entry stays reachable after
// the close, while the window pointer is null whenever nothing is open.
class EngTestWindowTest : public QueryTest {
  protected:
    void SetUp() override {
        QueryTest::SetUp();
        // The flag is a global that would outlive the test, so TearDown clears it again. It has to
        // be set before any test runs the menu command that opens the window.
        engineeringFlag = true;
        modem.prefer("testmode");
    }
    void TearDown() override {
        engineeringFlag = false;
        QueryTest::TearDown();
    }
    EngTestWindow* entry() { return static_cast<EngTestWindow*>(tool(WindowId::formEngTest)); }
    // A pointer taken from here is good only until the window closes; the tests that close and
    // reopen ask for it again.
    formEngTest* window() { return entry() ? entry()->window() : nullptr; }
    bool open() { return window() && window()->loaded(); }
    // Matches at the start of a command only, so "TJDECK00SET 01:" is found whatever data follows
    // the colon.
    bool sent(const std::string& prefix) {
        for (const auto& c : modem.commands)
            if (c.rfind(prefix, 0) == 0) return true;
        return false;
    }
    // Opens the window: the fetch of the parameters, test mode and the deck reload.
    void openAndStart() {
        main->RunCommand("menuEngTest");
        ASSERT_TRUE(open());
        // The deck command being sent is not enough: its answer may still be on the way, so the
        // protocol must be idle too. The command log has to hold nothing from an earlier opening,
        // or the wait could end too soon.
        ASSERT_TRUE(
            runEventsUntil([&] { return sent("TJDECK00SET 01:") && window()->engine.protocol.idle(); }, 8000))
            << boxTexts() << testing::PrintToString(modem.commands) << " state "
            << static_cast<int>(window()->engine.protocol.state()) << " valid "
            << window()->engine.frame.parmsValid;
        settle();
    }
    // Lets the engine finish what it is doing.
    void idle() {
        // The closed window is tested first, since the engine can't be reached once the window has
        // gone. Running out of time is not reported here; it shows in the expectations that
        // follow.
        runEventsUntil([&] { return !open() || window()->engine.protocol.idle(); }, 5000);
        settle();
    }
    TestModeCommands& testMode() { return *modem.group<TestModeCommands>(); }
};

TEST_F(EngTestWindowTest, OpensIntoTestModeOnTheModemsParameters) {
    openAndStart();
    std::vector<std::string> words;
    // Cuts each command just after its first colon, so the order of commands is compared without
    // their data. A command with no colon, such as "ONTP", stays whole.
    for (const auto& c : modem.commands) {
        const size_t colon = c.find(':');
        words.push_back(colon == std::string::npos ? c : c.substr(0, colon + 1));
    }
    const std::vector<std::string> tail = {"DEV00SET 019:", "DEV00SET 031:",   "ONTP",
                                           "TXOFF",         "TJDECK00SET 00:", "TJDECK00SET 01:"};
    // Stops the test before the iterator arithmetic below could step back past the beginning of a
    // shorter list.
    ASSERT_GE(words.size(), tail.size());
    // Only the last six commands are pinned; what the window sends before them may vary.
    EXPECT_EQ(std::vector<std::string>(words.end() - static_cast<long>(tail.size()), words.end()), tail);
    EXPECT_TRUE(testMode().testMode);
    EXPECT_EQ(boxTexts(), "");
    formEngTest* w = window();
    EXPECT_EQ(w->comboRadioType->currentData().toInt(), ModemRecord().RadioInfo.radioType);
    EXPECT_EQ(w->engine.tuneRecord().RxFreq, 450000000);
}

TEST_F(EngTestWindowTest, KeysStepTheSelectedValueAndKeyTheTransmitter) {
    openAndStart();
    formEngTest* w = window();
    w->adjust.optionAdjSelect[5]->setChecked(true);  // RSSI cal
    // Starts at the top of the signed 8-bit range, so that one PageUp wraps round to -128 instead
    // of stopping at 127. Typed values behave differently: they are clamped.
    w->engine.tuneRecord().RssiCalAdj = 127;
    modem.commands.clear();
    EXPECT_TRUE(w->Form_KeyDown(kKeyPageUp, 0));
    idle();
    EXPECT_EQ(w->engine.tuneRecord().RssiCalAdj, -128);
    // The whole list is compared, so one key press must give exactly one adjust command.
    EXPECT_EQ(testMode().adjusts, std::vector<std::string>{"CSSET"});
    EXPECT_FALSE(w->Form_KeyDown(kKeyPageUp, 1));  // Shift: nothing
    EXPECT_FALSE(w->Form_KeyDown(kKeyF5, 2));      // Ctrl+F5: nothing
    EXPECT_TRUE(w->Form_KeyDown(kKeyF5, 0));
    idle();
    EXPECT_TRUE(testMode().keyed);
    EXPECT_EQ(w->diags.labelXcvrStatus->text(), "Tx'ing");
    EXPECT_TRUE(w->Form_KeyDown(kKeyF6, 0));
    idle();
    EXPECT_FALSE(testMode().keyed);
    EXPECT_EQ(w->diags.labelXcvrStatus->text(), "Rx'ing");
}

TEST_F(EngTestWindowTest, DiagnosticsValuesLeaveTheirCaptionsWhole) {
    openAndStart();
    formEngTest* w = window();
    // Long readings, with many digits or a minus sign, make the value labels as wide as they are
    // likely to get, which is when they could run into the captions.
    DiagValues wide;
    wide.unitId = 1023;
    wide.fwdPower = wide.revPower = 32767;
    wide.rssi = -130;
    wide.temperature = -40;
    wide.supply = wide.ext1 = wide.ext2 = 32767;
    wide.goodCount = wide.totalCount = 32767;
    w->showDiagnostics(wide);
    // Lets pending layout and resize events run, so that the geometry measured below is the one
    // for the new texts.
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    for (QLabel* caption : w->diags.frameDiags->findChildren<QLabel*>()) {
        if (!caption->text().endsWith(':')) continue;
        const int need = caption->fontMetrics().horizontalAdvance(caption->text());
        EXPECT_GE(caption->contentsRect().width(), need) << caption->text().toStdString();
        // The rectangle covers the width the text needs, not the width of its label, so a value
        // may lie over the empty rest of a label but not over the words.
        const QRect text(caption->pos(), QSize(need, caption->height()));
        for (QLabel* value : {w->diags.labelFwdPwr, w->diags.labelRevPwr, w->diags.labelBatteryVoltage,
                              w->diags.labelPreambleGood, w->diags.labelPreambleTotal})
            EXPECT_FALSE(value->geometry().intersects(text))
                << caption->text().toStdString() << " under " << value->text().toStdString();
    }
}

TEST_F(EngTestWindowTest, ATypedValueIsClampedSentAndWrittenBack) {
    openAndStart();
    formEngTest* w = window();
    const struct {
        int option;
        double typed;
        // Option 0 holds 0 to 255, so 300 becomes 255 and -5 becomes 0. Options 5 and 7 hold -128
        // to 127, so 200 becomes 127 and -130 becomes -128.
        int16_t stored;
    } cases[] = {{0, 300, 255}, {0, -5, 0}, {5, 200, 127}, {7, -130, -128}};
    for (const auto& c : cases) {
        // The option comes first, because it decides which value the direct button writes.
        w->adjust.optionAdjSelect[static_cast<size_t>(c.option)]->setChecked(true);
        w->textDirectDac->setNumVal(c.typed);
        w->buttonDirectDac->click();
        idle();
        EXPECT_EQ(EngAdjustValue(w->engine.tuneRecord(), static_cast<AdjustOption>(c.option)), c.stored);
        // The field must show the clamped value as well, so that the operator sees what was stored
        // and not what was typed.
        EXPECT_EQ(w->textDirectDac->NumVal(), c.stored);
    }
}

TEST_F(EngTestWindowTest, CloseResetsTheModemThenTheWindowGoesAndKeepsItsFrequencies) {
    // The reset is counted once: the modem answers it, so the response timer, held, resends nothing
    // whose answer a starved process has not taken yet.
    const HeldTimers heldTimer{ResponseTimerOf<formEngTest>};
    openAndStart();
    formEngTest* w = window();
    w->textRxFreq->setNumVal(451250000);
    w->buttonClose->click();
    EXPECT_TRUE(runEventsUntil([&] { return !open(); }, 5000));
    EXPECT_EQ(modem.resets, 1);
    EXPECT_EQ(boxTexts(), "");
    // The window has gone by now; the frequency is read from the entry, which took it over at the
    // close. Saving the settings below draws on it in the same way, with no window open.
    EXPECT_EQ(entry()->memory().rxFreqHz, 451250000);
    const std::string settings = dir.path("settings.ini");
    tool(WindowId::formEngTest)->SaveFormParameters(settings, "Engineer Window");
    EXPECT_EQ(ReadIniValue(settings, "Engineer Window", "Rx Freq", std::string()), "451250000");
}

// The window opens first on the frequencies of the settings file, then on those it last closed with.
TEST_F(EngTestWindowTest, OpensOnTheRestoredFrequenciesThenOnThoseItClosedWith) {
    const std::string settings = dir.path("settings.ini");
    ASSERT_TRUE(WriteIniValue(settings, "Engineer Window", "Rx Freq", 452500000));
    ASSERT_TRUE(WriteIniValue(settings, "Engineer Window", "Tx Freq", 457500000));
    // The settings must be restored before the window opens, since it fills its frequency fields
    // from them at that point.
    tool(WindowId::formEngTest)->RestoreFormParameters(settings, "Engineer Window");
    openAndStart();
    EXPECT_EQ(window()->textRxFreq->NumVal(), 452500000);
    EXPECT_EQ(window()->textTxFreq->NumVal(), 457500000);
    // The restored frequency must reach the record the engine works with, not just the field on
    // screen.
    EXPECT_EQ(window()->engine.tuneRecord().TxFreq, 457500000);
    window()->textTxFreq->setNumVal(458000000);
    window()->buttonClose->click();
    ASSERT_TRUE(runEventsUntil([&] { return !open(); }, 5000));
    // Without this, the deck command logged by the first opening would satisfy the wait in
    // openAndStart before the second start had got that far.
    modem.commands.clear();
    openAndStart();
    EXPECT_EQ(window()->textRxFreq->NumVal(), 452500000);
    // The transmit frequency is the one set before the close, not the 457500000 of the file; the
    // receive frequency was left alone and comes back unchanged.
    EXPECT_EQ(window()->textTxFreq->NumVal(), 458000000);
}

}  // namespace tgx::test

namespace tgx::test {

// The program closes at once; the test's way out goes to the modem unanswered.
TEST_F(EngTestWindowTest, ClosingTheProgramClosesTheWindowAtOnceAndResetsTheModem) {
    openAndStart();
    modem.commands.clear();
    EXPECT_TRUE(main->close()) << "the program closes at the first asking";
    // No events are run between the close and this check, so the window must be gone by the time
    // close() returns.
    EXPECT_FALSE(open());
    // The log was cleared after the start, so these are all the commands of the way out, in order:
    // the transmitter is unkeyed before the reset.
    EXPECT_EQ(modem.commands, (std::vector<std::string>{"TXOFF", "XSTATIONRESET 00"}));
    EXPECT_FALSE(testMode().testMode);
}

}  // namespace tgx::test

namespace tgx::test {

// Real key presses: every key reaches the window's handler before the focused control, Enter in the
// direct DAC field sends it, and Esc is the Close button.
TEST_F(EngTestWindowTest, KeyPressesOnAnyControlReachTheWindowsKeys) {
    const HeldTimers heldTimer{ResponseTimerOf<formEngTest>};  // the reset is counted once
    openAndStart();
    formEngTest* w = window();
    w->adjust.optionAdjSelect[5]->setChecked(true);  // RSSI cal
    w->engine.tuneRecord().RssiCalAdj = 10;
    w->buttonClose->setFocus();
    // With Ctrl a PageUp moves the value by ten, here from 10 to 20. The event is sent straight to
    // the Close button, so the step shows that the window sees keys meant for its controls.
    QKeyEvent pageUp(QEvent::KeyPress, Qt::Key_PageUp, Qt::ControlModifier);
    QCoreApplication::sendEvent(w->buttonClose, &pageUp);
    idle();
    EXPECT_EQ(w->engine.tuneRecord().RssiCalAdj, 20);
    w->textDirectDac->setNumVal(33);
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QCoreApplication::sendEvent(w->textDirectDac, &enter);
    idle();
    EXPECT_EQ(w->engine.tuneRecord().RssiCalAdj, 33);
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent to a combo box, a control with key handling of its own, to show that Esc still closes
    // the window from there.
    QCoreApplication::sendEvent(w->comboTransmitMode, &escape);
    EXPECT_TRUE(runEventsUntil([&] { return !open(); }, 5000));
    EXPECT_EQ(modem.resets, 1);
}

}  // namespace tgx::test
