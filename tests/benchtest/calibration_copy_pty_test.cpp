// A calibration saved from the production window (power table F8, RSSI table F7, receive gain F4)
// is programmed into the modem by the Parms Read/Write window, which the calibration window opens
// right after its save question: the question is a real box, answered as a person answers it, and
// the copy runs to the modem's reset without anyone clicking it. End to end through the termios
// layer, on a real pseudo-terminal pair with the simulated modem on its master side.
#include <QPointer>
#include <QPushButton>
#include <algorithm>

#include "benchtest/formprodtest.h"
#include "core/modes.h"
#include "deck/tuneconv.h"
#include "shell/shell_pty_fixture.h"
#include "simmodem/testmode.h"
#include "transfer/formparmsrdwr.h"
#include "tuning/formprogpwr.h"
#include "tuning/formprogrssi.h"
#include "tuning/formrxgain.h"
#include "windowclock.h"

namespace tgx::test {

class CalibrationCopyPtyTest;

namespace {

struct CopyCase {
    const char* name;
    int key;  // the production window's key that opens the calibration window
    // Takes the open calibration window through its points up to the save question.
    void (*calibrate)(CalibrationCopyPtyTest&);
    std::vector<std::string> questions;  // the boxes shown, in order
    // The tune record's value the calibration programs, and what the modem holds of it before.
    int16_t TuneParms::*field;
    void (*holdBefore)(RadioParms&);
    // A modem fresh from the factory (serial number 0): only its own reset tells it is the same modem
    // when it comes back.
    bool factoryFresh = false;
};

void PrintTo(const CopyCase& c, std::ostream* os) {
    *os << c.name;
}

}  // namespace

class CalibrationCopyPtyTest : public ShellPtyTest, public ::testing::WithParamInterface<CopyCase> {
  public:
    void SetUp() override {
        ShellPtyTest::SetUp();
        if (IsSkipped()) return;
        modem.prefer("testmode");
        productionFlag = true;
        main->ApplyMenuGating();
    }

    TestModeCommands& testMode() { return *modem.group<TestModeCommands>(); }
    void makeFactoryFresh() {
        modem.live.serialNumber = modem.saved.serialNumber = modem.factory.serialNumber = 0;
    }
    // Nothing in flight and nothing on its way.
    bool quiet(const TestModeProtocol& protocol) { return protocol.idle() && modem.pendingReplies() == 0; }
    // Until `done` or the window's end, with the window's poll ticking as soon as the last reading is
    // in: the simulated bench needs no second between readings. The tick is the window's own, gate
    // and all; its timer is held meanwhile, so that no tick of its own comes beside the test's.
    template <typename Form>
    bool pollUntil(Form* w, const std::function<bool()>& done) {
        const QPointer<Form> form = w;
        const HeldTimers heldPoll{[](const QObject* timer) {
            const auto* owner = dynamic_cast<const Form*>(timer->parent());
            return owner && timer == owner->timerDiagnostics;
        }};
        return waitFor([&] {
            if (!form || !form->loaded() || done()) return true;
            if (quiet(form->logic.protocol)) form->timerDiagnostics_Timer();
            return false;
        });
    }
};

namespace {

void PowerTable(CalibrationCopyPtyTest& t) {
    testParms.powerCalPoints.powerW = {0.5f, 1.0f, 2.0f, 3.5f, 5.0f};
    formProgPwr* w = t.form<ProgPwrWindow>(WindowId::formProgPwr);
    ASSERT_NE(w, nullptr);
    for (int raw : {0x40, 0x50, 0x60, 0x90, 0xA0}) {
        w->buttonOk->click();  // keys the transmitter at the point
        ASSERT_TRUE(t.waitFor([&] { return t.testMode().keyed && t.quiet(w->logic.protocol); })) << t.seen();
        t.testMode().rawForward = raw;
        w->buttonOk->click();  // the meter shows the point's power: the window takes its readings
        ASSERT_TRUE(t.pollUntil(w, [&] { return !t.testMode().keyed; })) << raw << t.seen();
    }
}

void RssiTable(CalibrationCopyPtyTest& t) {
    testParms.rssiCalPoints.rssiLevel = {20, 40, 60, 80, 100, 120};
    formProgRssi* w = t.form<ProgRssiWindow>(WindowId::formProgRssi);
    ASSERT_NE(w, nullptr);
    for (int raw : {50, 60, 70, 90, 100, 110}) {
        t.testMode().rawRssi = raw;
        w->buttonOk->click();
        ASSERT_TRUE(t.pollUntil(w, [&] { return !w->logic.readings.collecting(); })) << raw << t.seen();
    }
}

void RxGain(CalibrationCopyPtyTest& t) {
    testParms.rxGainVpp = 2.0f;
    t.testMode().peakVolts = 1.5f;
    formRxGain* w = t.form<RxGainWindow>(WindowId::formRxGain);
    ASSERT_NE(w, nullptr);
    const int gain = w->logic.gainAdj;
    w->buttonOk->click();
    // Below the goal: the gain goes up, and the readings at the new gain reach it.
    ASSERT_TRUE(t.pollUntil(w, [&] { return w->logic.gainAdj != gain; })) << t.seen();
    t.testMode().peakVolts = 2.0f;
}

const CopyCase kCases[] = {
    {"PowerTable",
     kKeyF8,
     PowerTable,
     {kSavePowerTableQuestion},
     &TuneParms::PwrCalAdj,
     [](RadioParms& r) { r.RadioInfo.powerCal = 100; }},
    {"RssiTable",
     kKeyF7,
     RssiTable,
     {kSaveRssiTableQuestion, kSaveRssiTempTableQuestion},
     &TuneParms::RssiCalAdj,
     [](RadioParms& r) { r.RadioInfo.rssiCal = 5; }},
    {"RxGain",
     kKeyF4,
     RxGain,
     {kSaveRxGainQuestion},
     &TuneParms::GainAdj,
     [](RadioParms& r) {
         for (ChannelParms& ch : r.RadioInfo.channels) ch.rxGainAdjust = 128;
     }},
    {"PowerTableFactoryFresh",
     kKeyF8,
     PowerTable,
     {kSavePowerTableQuestion},
     &TuneParms::PwrCalAdj,
     [](RadioParms& r) { r.RadioInfo.powerCal = 100; },
     true},
};

}  // namespace

TEST_P(CalibrationCopyPtyTest, TheSavedCalibrationIsProgrammedWithoutAClick) {
    const CopyCase& c = GetParam();
    if (c.factoryFresh) makeFactoryFresh();
    main->RunCommand("menuTestSelect");
    auto* prod = form<ProdTestWindow>(WindowId::formProdTest);
    ASSERT_NE(prod, nullptr);
    ASSERT_TRUE(waitFor([&] { return testMode().testMode && quiet(prod->engine.protocol); })) << seen();
    ASSERT_TRUE(prod->Form_KeyDown(c.key, 0));
    // The calibration window in front has read the modem and reloaded its deck.
    ASSERT_TRUE(waitFor([&] {
        const QMdiSubWindow* sub = main->mdiArea()->activeSubWindow();
        return sub && sub->widget() != prod && modem.pendingReplies() == 0 && !modem.commands.empty() &&
               modem.commands.back().rfind("TJDECK00SET 01:", 0) == 0;
    })) << seen();

    // The production test's poll sends nothing while its calibration works on the line: a reading
    // between the calibration's (or its copy's) requests would be taken for their answer.
    ASSERT_TRUE(prod->engine.protocol.idle());
    prod->timerDiagnostics_Timer();
    EXPECT_TRUE(prod->engine.protocol.idle()) << "the production test polled under its calibration";

    const size_t mark = modem.commands.size();
    ASSERT_EQ(modem.resets, 0);
    ASSERT_TRUE(programActive());
    ClickedBoxes boxes;
    // The copy's reset is counted once: its time-out is held, so that a starved process resends
    // nothing the modem would hear twice.
    const HeldTimers heldCopy{ResponseTimerOf<formParmsRdWr>};
    ASSERT_NO_FATAL_FAILURE(c.calibrate(*this));
    ToolWindow* copy = tool(WindowId::formParmsRdWr);
    ASSERT_TRUE(waitFor([&] { return copy->loaded(); })) << boxes.texts() << seen();
    // Nobody clicks: the copy programs the modem and resets it on its own.
    ASSERT_TRUE(waitFor([&] { return modem.resets > 0 && !copy->loaded(); }))
        << boxes.texts() << " in front: " << front() << seen();
    EXPECT_EQ(modem.resets, 1);
    EXPECT_NE(std::find(modem.commands.begin() + static_cast<std::ptrdiff_t>(mark), modem.commands.end(),
                        "DECK00NOVSAVE"),
              modem.commands.end())
        << "the calibration reached the modem:" << seen();
    std::string questions;
    for (const std::string& q : c.questions) questions += q + "|";
    EXPECT_EQ(boxes.texts(), questions);
}

// After the calibration's copy has programmed the modem and reset it, the production test reads the
// modem again: its tune record holds what the modem now holds of the calibrated value, the values the
// person trimmed in the production test and has not saved are kept over it, the deck it sends carries
// both, and F10 writes them, never the value from before the calibration.
TEST_P(CalibrationCopyPtyTest, TheProductionTestTakesTheCalibratedValueAndF10WritesIt) {
    const CopyCase& c = GetParam();
    RadioParms before = ModemRecord();
    c.holdBefore(before);
    modem.loadRecord(before);
    if (c.factoryFresh) makeFactoryFresh();
    main->RunCommand("menuTestSelect");
    auto* prod = form<ProdTestWindow>(WindowId::formProdTest);
    ASSERT_NE(prod, nullptr);
    ASSERT_TRUE(waitFor([&] { return testMode().testMode && quiet(prod->engine.protocol); })) << seen();
    TuneParms& tune = prod->engine.tuneRecord();
    const int16_t old = tune.*c.field;
    // A trim of the person's in the production test, not saved.
    const int16_t trimmed = static_cast<int16_t>(tune.FreqWarpAdj + 9);
    tune.FreqWarpAdj = trimmed;

    modem.commands.clear();
    ASSERT_TRUE(prod->Form_KeyDown(c.key, 0));
    // The calibration window has read the modem and reloaded its deck.
    ASSERT_TRUE(waitFor([&] {
        return modem.pendingReplies() == 0 &&
               std::find(modem.commands.begin(), modem.commands.end(), "DEV02NOVPARD") !=
                   modem.commands.end() &&
               modem.commands.back().rfind("TJDECK00SET 01:", 0) == 0;
    })) << seen();
    ClickedBoxes boxes;
    {
        const HeldTimers heldCopy{ResponseTimerOf<formParmsRdWr>};
        ASSERT_NO_FATAL_FAILURE(c.calibrate(*this));
        ToolWindow* copy = tool(WindowId::formParmsRdWr);
        ASSERT_TRUE(waitFor([&] { return modem.resets > 0 && !copy->loaded(); })) << boxes.texts() << seen();
    }
    // The production test, in front again, reads the modem and enters test mode again.
    modem.commands.clear();
    ASSERT_TRUE(waitFor([&] {
        return testMode().testMode && quiet(prod->engine.protocol) &&
               std::find(modem.commands.begin(), modem.commands.end(), "ONTP") != modem.commands.end() &&
               modem.commands.back().rfind("TJDECK00SET 01:", 0) == 0;
    })) << boxes.texts()
        << seen();
    TuneParms held;
    ParmsToTune(held, prod->engine.protocol.windowParms, 0);
    ASSERT_NE(held.*c.field, old) << "the calibration changed the modem";
    EXPECT_EQ(tune.*c.field, held.*c.field) << "the production test holds what the modem holds";
    EXPECT_EQ(tune.FreqWarpAdj, trimmed) << "the trim not saved is kept";

    // F10 writes the record: read back after its reset, the modem holds the calibrated value and the
    // trim.
    ASSERT_TRUE(prod->Form_KeyDown(kKeyF10, 0));
    ToolWindow* copy = tool(WindowId::formParmsRdWr);
    ASSERT_TRUE(waitFor([&] { return modem.resets > 1 && !copy->loaded(); })) << boxes.texts() << seen();
    modem.commands.clear();
    ASSERT_TRUE(waitFor([&] {
        return testMode().testMode && quiet(prod->engine.protocol) &&
               std::find(modem.commands.begin(), modem.commands.end(), "ONTP") != modem.commands.end();
    })) << boxes.texts()
        << seen();
    TuneParms written;
    ParmsToTune(written, prod->engine.protocol.windowParms, 0);
    EXPECT_EQ(written.*c.field, held.*c.field) << "F10 wrote the modem's own value";
    EXPECT_EQ(written.FreqWarpAdj, trimmed) << "and the trim";
}

// The copy closed by its close box in the middle of its table writes: it writes the rest, saves the
// table and resets the modem, and closes then; nothing is dropped and nothing more is asked.
TEST_F(CalibrationCopyPtyTest, TheCopyClosedMidWriteFinishesItsWritesAndSaves) {
    main->RunCommand("menuTestSelect");
    auto* prod = form<ProdTestWindow>(WindowId::formProdTest);
    ASSERT_NE(prod, nullptr);
    ASSERT_TRUE(waitFor([&] { return testMode().testMode && quiet(prod->engine.protocol); })) << seen();
    ASSERT_TRUE(prod->Form_KeyDown(kKeyF8, 0));
    ASSERT_TRUE(waitFor([&] {
        return modem.pendingReplies() == 0 && !modem.commands.empty() &&
               modem.commands.back().rfind("TJDECK00SET 01:", 0) == 0;
    })) << seen();
    ClickedBoxes boxes;
    const HeldTimers heldCopy{ResponseTimerOf<formParmsRdWr>};
    // The second table block's answer waits until the copy has been closed.
    int tableBlocks = 0;
    modem.holdWhen = [&](const std::string& command) {
        return command.rfind("DECK00NOVTABLESET", 0) == 0 && ++tableBlocks == 2;
    };
    ASSERT_NO_FATAL_FAILURE(PowerTable(*this));
    ToolWindow* copy = tool(WindowId::formParmsRdWr);
    ASSERT_TRUE(waitFor([&] { return !modem.heldBytes().empty(); })) << boxes.texts() << seen();
    formParmsRdWr* w = form<ParmsRdWrWindow>(WindowId::formParmsRdWr);
    ASSERT_NE(w, nullptr);
    qobject_cast<QMdiSubWindow*>(w->parentWidget())->close();
    EXPECT_TRUE(copy->loaded()) << "the write goes on";
    modem.holdWhen = nullptr;
    modem.releaseHeld();
    ASSERT_TRUE(waitFor([&] { return modem.resets > 0 && !copy->loaded(); }))
        << boxes.texts() << " in front: " << front() << seen();
    EXPECT_EQ(modem.resets, 1);
    EXPECT_NE(std::find(modem.commands.begin(), modem.commands.end(), "DECK00NOVTABLESAVE"),
              modem.commands.end())
        << seen();
    EXPECT_EQ(boxes.texts(), std::string(kSavePowerTableQuestion) + "|");
}

INSTANTIATE_TEST_SUITE_P(Calibrations, CalibrationCopyPtyTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<CopyCase>& info) { return info.param.name; });

}  // namespace tgx::test
