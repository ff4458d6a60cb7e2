// The modem-control line test: the Tx mode each item names, applying modes and lines to both ports,
// continuous toggling from a timer per line, the progress count, the colours, and the drawing that
// runs from a timer while the window stays usable.
#include <QCheckBox>
#include <QComboBox>
#include <QLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <functional>

#include "controls/numfield/spinval.h"
#include "link/portswap.h"
#include "terminals/formporttest.h"
#include "terminals_fixture.h"

namespace tgx::test {

// Each port opens on the item at half its mode; above the DMP mode on "No HS", on the DMP mode on none.
TEST(LineTestModes, APortOpensOnTheItemAtHalfItsMode) {
    using M = PortTxMode;
    const std::pair<int, std::optional<int>> cases[] = {{0, 0},
                                                        {1, 0},
                                                        {2, 1},
                                                        {3, 1},
                                                        {4, 2},
                                                        {5, 2},
                                                        {6, 3},
                                                        {7, 3},
                                                        {8, std::nullopt},
                                                        {9, 0},
                                                        {12, 0},
                                                        {40, 0},
                                                        {-2, std::nullopt}};
    for (const auto& [mode, index] : cases)
        EXPECT_EQ(LineTestTxModeIndex(static_cast<M>(mode)), index) << mode;
}

TEST(LineTestModes, PanelCountsToAHundredAndColoursCycle) {
    LineTestState state;
    LineTestLogic logic(portPrimary(), portSecondary(), state);
    int last = -1;
    for (int i = 0; i < 101; ++i) last = logic.StepTestPanel();
    EXPECT_EQ(last, 100);
    EXPECT_EQ(logic.StepTestPanel(), 0);
    EXPECT_EQ(logic.nextColour(), 0x000080u);  // blue first
    for (int i = 0; i < 14; ++i) logic.nextColour();
    EXPECT_EQ(state.colorIndex, 15);
    EXPECT_EQ(logic.nextColour(), 0x000000u);  // black after bright white
    EXPECT_EQ(ToggleIntervalMs(0.25), 250);
    EXPECT_EQ(ToggleIntervalMs(0.0004), 1);
    ReleaseCommPorts();
}

class PortTestTest : public PortToolTest {
  protected:
    void SetUp() override {
        PortToolTest::SetUp();
        engineeringFlag = true;
        lineTestState() = {};
    }
    formPortTest* open() {
        main->RunCommand("menuEngPortTest");
        formPortTest* w = form<PortTestWindow>(WindowId::formPortTest);
        EXPECT_TRUE(w && w->loaded());
        return w;
    }
    // The DTR events of a fake line since `from`.
    static int count(const platform::FakeSerialPort* port, const std::string& event, size_t from = 0) {
        int n = 0;
        for (size_t i = from; i < port->lineEvents.size(); ++i) n += port->lineEvents[i] == event;
        return n;
    }
    QCheckBox* box(formPortTest* w, TestLine line) { return w->checkLine[static_cast<size_t>(line)]; }
    QPushButton* toggle(formPortTest* w, TestLine line) { return w->buttonToggle[static_cast<size_t>(line)]; }
};

// A port in mode 0 opens on "No HS" and takes it at activation; a port in the DMP mode opens on no item
// and takes mode 0 until one is chosen.
TEST_F(PortTestTest, EachPortOpensOnItsItemAndAListWithoutOneAppliesModeZero) {
    portPrimary().txModeValue = PortTxMode::Dmp;
    portSecondary().txModeValue = PortTxMode::SyncEscNoHandshake;
    formPortTest* w = open();
    ASSERT_TRUE(portPrimary().GetCommPortOpen());
    EXPECT_EQ(w->comboPrimaryTxMode->currentIndex(), -1);
    EXPECT_EQ(w->comboSecondaryTxMode->currentText().toStdString(), "No HS");
    portPrimary().OverrideHandshaking(PortTxMode::BufferedRtsCts, false, 0);
    w->Form_Activate();
    EXPECT_EQ(portPrimary().GetWorkingTxMode(), PortTxMode::SyncEscNoHandshake);
    EXPECT_EQ(portSecondary().GetWorkingTxMode(), PortTxMode::BufferedNoHandshake);
    // Choosing an item applies it.
    w->comboPrimaryTxMode->setCurrentIndex(3);
    w->comboTxMode_Click(w->comboPrimaryTxMode, portPrimary());
    EXPECT_EQ(portPrimary().GetWorkingTxMode(), PortTxMode::DtrOn);
}

TEST_F(PortTestTest, ContinuousTogglingRunsFromATimerPerLineAndStopsWithTheLineOff) {
    formPortTest* w = open();
    w->checkContinuousToggling->click();
    w->textToggleTime->setText("0.0100");
    const size_t from = serialPrimary->lineEvents.size();
    toggle(w, TestLine::PrimaryDtr)->click();
    EXPECT_TRUE(box(w, TestLine::PrimaryDtr)->isChecked());
    EXPECT_EQ(w->timerToggle[0]->interval(), 10);
    ASSERT_TRUE(runEventsUntil([&] { return count(serialPrimary, "DTR=1", from) >= 3; }, 2000));
    EXPECT_GE(w->panelTest->value(), 4);
    toggle(w, TestLine::SecondaryRts)->click();
    ASSERT_TRUE(runEventsUntil([&] { return count(serialSecondary, "RTS=1") >= 2; }, 2000));
    // Unticking continuous toggling stops every line and leaves it off.
    w->checkContinuousToggling->click();
    EXPECT_FALSE(w->timerToggle[0]->isActive());
    EXPECT_FALSE(w->timerToggle[3]->isActive());
    EXPECT_FALSE(box(w, TestLine::PrimaryDtr)->isChecked());
    EXPECT_FALSE(box(w, TestLine::SecondaryRts)->isChecked());
    EXPECT_EQ(serialPrimary->lineEvents.back(), "DTR=0");
    EXPECT_EQ(serialSecondary->lineEvents.back(), "RTS=0");
    EXPECT_FALSE(portPrimary().GetDTR());
}

// The main window ends with the Port Test beneath another window: the windows unload before the
// ports they use, so the Port Test, handed the front as the window above it goes, still finds its
// port objects (the sanitizer build stops at a port object reached after its end).
TEST_F(PortTestTest, TheMainWindowEndsWithThePortTestBeneathAnother) {
    ASSERT_TRUE(open());
    main->RunCommand("menuUtilsTextPrimary");
    ASSERT_TRUE(main->windows().loaded(WindowId::terminalTextPrimary));
    main.reset();
}

TEST_F(PortTestTest, LineBoxesSetTheLinesAndFlowControlLeavesRtsAlone) {
    formPortTest* w = open();
    box(w, TestLine::PrimaryDtr)->click();
    EXPECT_EQ(portPrimary().GetDTR(), box(w, TestLine::PrimaryDtr)->isChecked());
    portPrimary().OverrideHandshaking(PortTxMode::BufferedFlowControl, false,
                                      0);  // the mode's own lines are the port's business
    const bool rts = portPrimary().GetRTS();
    w->comboPrimaryTxMode->setCurrentIndex(2);  // Flow Control HS
    box(w, TestLine::PrimaryRts)->setChecked(!rts);
    const size_t from = serialPrimary->lineEvents.size();
    w->comboTxMode_Click(w->comboPrimaryTxMode, portPrimary());
    EXPECT_EQ(count(serialPrimary, rts ? "RTS=0" : "RTS=1", from), 0);
    box(w, TestLine::PrimaryRts)->click();
    box(w, TestLine::PrimaryRts)->click();
    EXPECT_EQ(portPrimary().GetRTS(), !rts);
}

TEST_F(PortTestTest, ASinglePulseInvertsTheLineAndSetsItBack) {
    formPortTest* w = open();
    w->textToggleTime->setText("0.0200");
    const bool dtr = portPrimary().GetDTR();
    const size_t from = serialPrimary->lineEvents.size();
    toggle(w, TestLine::PrimaryDtr)->click();
    EXPECT_EQ(portPrimary().GetDTR(), dtr);
    EXPECT_EQ(std::vector<std::string>(serialPrimary->lineEvents.begin() + static_cast<long>(from),
                                       serialPrimary->lineEvents.end()),
              (std::vector<std::string>{dtr ? "DTR=0" : "DTR=1", dtr ? "DTR=1" : "DTR=0"}));
}

// Under another run's hold on the primary line each of the person's presses on that line's controls is
// told in one box and changes nothing: no line moves, the box or list shows what it showed, no
// toggling starts; and once the run has ended, the window's next activation sets the lines its boxes
// show, which are the lines as they were.
TEST_F(PortTestTest, EachPressUnderAnothersHoldIsToldOnceAndChangesNothing) {
    formPortTest* w = open();
    QObject run;
    LineHold hold = portPrimary().TakeHold(&run, false);
    ASSERT_TRUE(hold.held());
    const bool dtr = portPrimary().GetDTR(), rts = portPrimary().GetRTS();
    const auto shown = [&] {
        return std::to_string(box(w, TestLine::PrimaryDtr)->isChecked()) +
               std::to_string(box(w, TestLine::PrimaryRts)->isChecked()) +
               std::to_string(w->comboPrimaryTxMode->currentIndex()) +
               std::to_string(w->timerToggle[0]->isActive() || w->timerToggle[1]->isActive());
    };
    struct Row {
        const char* press;
        std::function<void()> act;
    };
    const Row rows[] = {
        {"DTR Test ticked", [&] { box(w, TestLine::PrimaryDtr)->click(); }},
        {"RTS Toggle", [&] { toggle(w, TestLine::PrimaryRts)->click(); }},
        {"a mode chosen",
         [&] {
             w->comboPrimaryTxMode->setCurrentIndex((w->comboPrimaryTxMode->currentIndex() + 2) % 4);
             w->comboTxMode_Click(w->comboPrimaryTxMode, portPrimary());
         }},
        {"DTR Test ticked while toggling continuously", [&] { box(w, TestLine::PrimaryDtr)->click(); }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.press);
        if (std::string(row.press).find("continuously") != std::string::npos)
            w->checkContinuousToggling->setChecked(true);
        boxes.clear();
        const std::string before = shown();
        const size_t from = serialPrimary->lineEvents.size();
        row.act();
        EXPECT_EQ(BoxTexts(boxes), RunRefusalText("another window's run") + "|");
        EXPECT_EQ(shown(), before) << "the refused press changed its window";
        EXPECT_EQ(serialPrimary->lineEvents.size(), from) << "the refused press reached the line";
    }
    w->checkContinuousToggling->setChecked(false);

    hold.release();
    boxes.clear();
    w->Form_Activate();
    EXPECT_EQ(portPrimary().GetDTR(), dtr);
    EXPECT_EQ(portPrimary().GetRTS(), rts);
    EXPECT_EQ(BoxTexts(boxes), "");
}

// The window ends at its Test button: the drawing's place shows only once Test starts the drawing.
TEST_F(PortTestTest, TheWindowEndsAtItsTestButtonUntilTheDrawingStarts) {
    formPortTest* w = open();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    const int below = w->height() - (w->buttonTest->mapTo(w, QPoint(0, w->buttonTest->height())).y());
    EXPECT_LE(below, w->layout()->contentsMargins().bottom() + 1) << "empty space below Test";
    w->buttonTest->click();
    for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(w->canvas->isVisible());
    EXPECT_GE(w->canvas->height(), w->canvas->minimumHeight());
}

TEST_F(PortTestTest, TheDrawingRunsFromATimerAndEndsWithTheWindow) {
    formPortTest* w = open();
    w->resize(400, 400);
    w->buttonTest->click();  // returns at once: no loop holds the thread
    EXPECT_TRUE(w->drawingActive());
    EXPECT_EQ(w->drawingColour(), 0x000080u);
    ASSERT_TRUE(runEventsUntil(
        [&] {
            const QImage& img = w->canvas->image();
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x)
                    if ((img.pixel(x, y) & 0xFFFFFF) == 0x000080) return true;
            return false;
        },
        2000));
    w->buttonTest->click();
    EXPECT_EQ(w->drawingColour(), 0x008000u);
    QPointer<formPortTest> alive(w);
    main->windows().get(WindowId::formPortTest)->unload();
    EXPECT_FALSE(main->windows().get(WindowId::formPortTest)->loaded());
    EXPECT_TRUE(alive.isNull() || !alive->timerDraw->isActive());
    EXPECT_FALSE(portPrimary().AnyCommFormRegistered());
}

}  // namespace tgx::test
