/*
 * Lets a person work the DTR and RTS lines of both ports by hand, singly or by steady toggling,
 * set each port's transmit mode, and start a drawing of random points. A press first asks the port
 * through pressRefused; if allowed, it goes on to logic_, which acts on the ports. The check boxes
 * and mode lists are the wanted state, which ApplyLineSettings reads again at each activation, so
 * a refused press must be undone in its control. Loading registers the window with both ports, and
 * it must be deregistered before it goes.
 */
#include "terminals/formporttest.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPainter>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/numfield/spinval.h"
#include "link/classcomm.h"
#include "windowbase/editops.h"
#include "windowbase/fielddrag.h"
#include "windowbase/textfit.h"

namespace tgx {

namespace {

// The drawing plots a few points per tick, so it never holds the UI thread.
constexpr int kDrawTickMs = 10;
// At one tick per 10 ms this makes at most about 5000 points a second; a larger number lengthens
// each stay in the UI thread.
constexpr int kPointsPerTick = 50;

// Turns a line into an array index. The values of TestLine must run from 0 to kTestLineCount - 1,
// as the loops below cast their counters back to it.
size_t at(TestLine line) {
    return static_cast<size_t>(line);
}

}  // namespace

PointCanvas::PointCanvas(QWidget* parent) : QWidget(parent) {
    setMinimumSize(120, 80);
}

// Writes into the image alone; the caller asks for the repaint. Points outside the picture are
// dropped, and before the first resize there is no image, so nothing is drawn. The top byte is set
// to make the colour opaque.
void PointCanvas::plot(int x, int y, uint32_t rgb) {
    if (image_.isNull() || !image_.rect().contains(x, y)) return;
    image_.setPixel(x, y, 0xFF000000u | rgb);
}

void PointCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(0, 0, image_);
}

// Makes an image of the new size and copies the old one to its top left corner. Points cut off by
// shrinking do not return when the canvas grows again.
void PointCanvas::resizeEvent(QResizeEvent*) {
    QImage grown(size(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels until it is filled.
    grown.fill(palette().color(QPalette::Window));
    if (!image_.isNull()) {
        // The painter ends with this block, before the image it paints on is moved away.
        QPainter painter(&grown);
        painter.drawImage(0, 0, image_);
    }
    image_ = std::move(grown);
}

formPortTest::formPortTest(ShellHost& shell, const WindowOptions&)
    : LoadedForm(shell), logic_(portPrimary(), portSecondary(), lineTestState()) {
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);
    auto* frames = new QHBoxLayout;
    // Indexed by TestLine, so the captions must keep the order of its values.
    const char* lineNames[] = {"DTR Test", "RTS Test", "DTR Test", "RTS Test"};
    // The combo is taken by reference to the member pointer, so the list made here is stored in
    // the form.
    auto frame = [&](const char* caption, QComboBox*& combo, TestLine dtr, TestLine rts) {
        auto* box = new QGroupBox(caption, this);
        auto* grid = new QGridLayout(box);
        combo = new QComboBox(box);
        for (const Choice& c : LineTestTxModeChoices())
            combo->addItem(QString::fromLatin1(c.text.c_str()), c.value);
        combo->setCurrentIndex(-1);
        auto* label = new QLabel("Mo&de:", box);
        label->setBuddy(combo);
        grid->addWidget(label, 0, 0);
        grid->addWidget(combo, 0, 1);
        int row = 1;
        for (TestLine line : {dtr, rts}) {
            checkLine[at(line)] = new QCheckBox(lineNames[at(line)], box);
            buttonToggle[at(line)] = new QPushButton("Toggle", box);
            grid->addWidget(checkLine[at(line)], row, 0);
            grid->addWidget(buttonToggle[at(line)], row, 1);
            ++row;
        }
        frames->addWidget(box);
        return box;
    };
    framePrimaryPort = frame("Primary Port", comboPrimaryTxMode, TestLine::PrimaryDtr, TestLine::PrimaryRts);
    frameSecondaryPort =
        frame("Secondary Port", comboSecondaryTxMode, TestLine::SecondaryDtr, TestLine::SecondaryRts);
    layout->addLayout(frames);

    auto* controls = new QHBoxLayout;
    checkContinuousToggling = new QCheckBox("Continuous Toggling", this);
    controls->addWidget(checkContinuousToggling);
    controls->addWidget(new QLabel("Toggle Delay (s):", this));
    textToggleTime = new Spinval(this);
    textToggleTime->setNumType(numfield::UserFloat);
    textToggleTime->setNumFormat("0.0000");
    textToggleTime->setNumMin(0.001);
    textToggleTime->setNumMax(5);
    textToggleTime->setMaxLength(6);
    textToggleTime->setNumIncUpDn(0.001);
    textToggleTime->setNumIncPageUpDn(0.01);
    textToggleTime->setNumIncCtrlUpDn(0.1);
    textToggleTime->setNumIncCtrlPageUpDn(1);
    textToggleTime->setText("0.2500");
    controls->addWidget(textToggleTime);
    layout->addLayout(controls);
    panelTest = new QProgressBar(this);
    panelTest->setRange(0, 100);
    panelTest->setValue(0);
    layout->addWidget(panelTest);
    buttonTest = new QPushButton("Test", this);
    layout->addWidget(buttonTest);
    canvas = new PointCanvas(this);
    layout->addWidget(canvas, 1);
    // The drawing's place shows once Test starts it: until then it would stand as empty space.
    canvas->hide();
    auto* drag = new FieldDragCopy(this);
    drag->add(textToggleTime);

    for (int i = 0; i < kTestLineCount; ++i) {
        const auto line = static_cast<TestLine>(i);
        // The toggling is the person's own test of the lines, not the window's time: it goes on behind
        // other windows and under dialogs (a run holding the line still keeps its lines, see asSelf).
        timerToggle[at(line)] = new QTimer(this);
        connect(timerToggle[at(line)], &QTimer::timeout, this, [this, line] { timerToggle_Timer(line); });
        connect(buttonToggle[at(line)], &QPushButton::clicked, this,
                [this, line] { buttonToggle_Click(line); });
        // Clicks alone arrive here: the setChecked calls in load, stopToggling and the handlers do
        // not come back as new presses. The activated signal of the mode lists likewise leaves out
        // setCurrentIndex.
        connect(checkLine[at(line)], &QCheckBox::clicked, this, [this, line] { checkLine_Click(line); });
    }
    connect(comboPrimaryTxMode, &QComboBox::activated, this,
            [this] { comboTxMode_Click(comboPrimaryTxMode, portPrimary()); });
    connect(comboSecondaryTxMode, &QComboBox::activated, this,
            [this] { comboTxMode_Click(comboSecondaryTxMode, portSecondary()); });
    connect(checkContinuousToggling, &QCheckBox::clicked, this, [this] { checkContinuousToggling_Click(); });
    connect(buttonTest, &QPushButton::clicked, this, [this] { buttonTest_Click(); });
    AddDefaultButtons(this, buttonTest, nullptr);
    timerDraw = new QTimer(this);
    timerDraw->setInterval(kDrawTickMs);
    connect(timerDraw, &QTimer::timeout, this, [this] { drawPoints(); });
    // The bar takes up the percentage kept in lineTestState() instead of the 0 set above.
    panelTest->setValue(lineTestState().testPanelPercent);
}

// Covers a form destroyed while still loaded: the ports must not keep a pointer to it.
formPortTest::~formPortTest() {
    if (loaded_) {
        portPrimary().DeRegisterForAll(this);
        portSecondary().DeRegisterForAll(this);
    }
}

// Takes the controls' state from the ports and sets nothing on them. A mode missing from the list
// leaves the combo without a selection, -1. The indexes are remembered so that a refused choice
// can be put back.
void formPortTest::load() {
    auto select = [](QComboBox* combo, classComm& port, QCheckBox* dtr, QCheckBox* rts) {
        combo->setCurrentIndex(LineTestTxModeIndex(port.txModeValue).value_or(-1));
        rts->setChecked(port.GetRTS());
        dtr->setChecked(port.GetDTR());
    };
    select(comboPrimaryTxMode, portPrimary(), checkLine[at(TestLine::PrimaryDtr)],
           checkLine[at(TestLine::PrimaryRts)]);
    select(comboSecondaryTxMode, portSecondary(), checkLine[at(TestLine::SecondaryDtr)],
           checkLine[at(TestLine::SecondaryRts)]);
    primaryModeShown_ = comboPrimaryTxMode->currentIndex();
    secondaryModeShown_ = comboSecondaryTxMode->currentIndex();
    drawingActive_ = false;
    portPrimary().RegisterForRawData(this, false);
    portSecondary().RegisterForRawData(this, false);
}

// Stops the timers so that no tick drives a line or draws after unloading, then gives up both
// registrations.
void formPortTest::unloaded() {
    for (QTimer* t : timerToggle) t->stop();
    timerDraw->stop();
    portPrimary().DeRegisterForAll(this);
    portSecondary().DeRegisterForAll(this);
}

// Sets both ports to what the controls show, RTS included. Before loading, the controls do not yet
// reflect the ports, hence the test.
void formPortTest::Form_Activate() {
    if (loaded_) ApplyLineSettings(true);
}

// With no mode selected, txMode keeps the default of LineTestPort instead of a made-up choice.
LineTestPort formPortTest::portChoice(QComboBox* combo, TestLine dtr, TestLine rts) const {
    LineTestPort p;
    if (combo->currentIndex() >= 0) p.txMode = static_cast<PortTxMode>(combo->currentData().toInt());
    p.dtr = checkLine[at(dtr)]->isChecked();
    p.rts = checkLine[at(rts)]->isChecked();
    return p;
}

// What the window sets on either line is its own doing, whatever window is in front (at its opening
// the one before it still is): each port asks its one question of the port test, and a run holding
// that line keeps its RTS and DTR.
void formPortTest::asSelf(const std::function<void()>& set) {
    // Both objects must stand while set() runs, and end when this function returns. Since set() is
    // called right here, callers may capture their locals by reference.
    const classComm::ActingFor onPrimary(portPrimary(), this);
    const classComm::ActingFor onSecondary(portSecondary(), this);
    set();
}

// Hands over the state of both ports at a time, not just the control that changed. Activation and
// the check boxes force RTS; a choice of mode does not.
void formPortTest::ApplyLineSettings(bool forceRts) {
    asSelf([&] {
        logic_.ApplyLineSettings(
            forceRts, portChoice(comboPrimaryTxMode, TestLine::PrimaryDtr, TestLine::PrimaryRts),
            portChoice(comboSecondaryTxMode, TestLine::SecondaryDtr, TestLine::SecondaryRts));
    });
}

// The UserSend object has to exist while Refuses is asked, as it marks the question as coming from
// a person's press; it ends with the return.
bool formPortTest::pressRefused(classComm& port) {
    const classComm::UserSend asked(port);
    return port.Refuses(this, classComm::LineAct::PersonSetsLine);
}

// With continuous toggling on, one press starts the line's timer and the next stops it; otherwise
// a press gives a single pulse of the entered length.
void formPortTest::buttonToggle_Click(TestLine line) {
    if (pressRefused(logic_.portOf(line))) return;
    const double seconds = textToggleTime->NumVal();
    if (checkContinuousToggling->isChecked()) {
        if (timerToggle[at(line)]->isActive()) {
            stopToggling(line);
        } else {
            checkLine[at(line)]->setChecked(true);
            // The delay is read at the start, so a new one typed while the line toggles counts
            // from the next start.
            timerToggle[at(line)]->start(ToggleIntervalMs(seconds));
        }
        return;
    }
    // The pulse lets events run, the window's own close among them.
    const QPointer<formPortTest> self(this);
    // A count and not a flag: events run during a pulse, so a second press can begin inside the
    // first, making it 2, and the run is over only when both have ended. It is lowered only if the
    // form still exists.
    ++pulses_;
    logic_.pulse(line, seconds);
    if (self) --pulses_;
}

// Reports a pulse in progress or a running toggle timer; an unloaded form reports none.
bool formPortTest::portRunUnderWay() const {
    return loaded_ && (pulses_ > 0 || std::any_of(timerToggle.begin(), timerToggle.end(),
                                                  [](const QTimer* t) { return t->isActive(); }));
}

// Switches the line off after stopping its timer, so it ends off whichever half of the toggle it
// was in.
void formPortTest::stopToggling(TestLine line) {
    checkLine[at(line)]->setChecked(false);
    timerToggle[at(line)]->stop();
    asSelf([&] { logic_.setLine(line, false); });
}

void formPortTest::checkLine_Click(TestLine line) {
    if (pressRefused(logic_.portOf(line))) {
        // The click has already changed the box: it shows the line as it stays, and the next
        // activation sets nothing the person was refused.
        checkLine[at(line)]->setChecked(!checkLine[at(line)]->isChecked());
        return;
    }
    if (checkContinuousToggling->isChecked()) {
        // The click has already changed the box; the toggle decides what it shows.
        checkLine[at(line)]->setChecked(timerToggle[at(line)]->isActive());
        // The button's handler starts or stops the timer and sets the box to match. With no timer
        // running, a click that checked the box is first put back to unchecked, then checked again
        // by the start.
        buttonToggle_Click(line);
        return;
    }
    ApplyLineSettings(true);
}

// The reference reaches the member for this port, so an accepted choice becomes the one a later
// refusal returns to.
void formPortTest::comboTxMode_Click(QComboBox* combo, classComm& port) {
    int& shown = combo == comboPrimaryTxMode ? primaryModeShown_ : secondaryModeShown_;
    if (pressRefused(port)) {
        combo->setCurrentIndex(shown);
        return;
    }
    shown = combo->currentIndex();
    ApplyLineSettings(false);
}

// Turning the option on starts nothing by itself; turning it off ends each running toggle and
// switches its line off.
void formPortTest::checkContinuousToggling_Click() {
    if (checkContinuousToggling->isChecked()) return;
    for (int i = 0; i < kTestLineCount; ++i) {
        const auto line = static_cast<TestLine>(i);
        if (timerToggle[at(line)]->isActive()) stopToggling(line);
    }
}

// The tick runs before asSelf returns, so progress is filled in by the time the bar takes it.
void formPortTest::timerToggle_Timer(TestLine line) {
    int progress = 0;
    asSelf([&] { progress = logic_.tick(line); });
    panelTest->setValue(progress);
}

// The first press starts the drawing, which then runs until the form is unloaded; further presses
// just change the colour, used from the next tick on.
void formPortTest::buttonTest_Click() {
    colour_ = logic_.nextColour();
    if (drawingActive_) return;
    drawingActive_ = true;
    canvas->show();
    // The canvas was hidden and took no room, so the surrounding window, if there is one, is
    // fitted again.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(parentWidget())) FitWindow(sub);
    timerDraw->start();
}

void formPortTest::drawPoints() {
    if (!loaded_) return;
    auto* random = QRandomGenerator::global();
    const int w = canvas->width(), h = canvas->height();
    // The bounds are exclusive, so x runs from 0 to w: at a width of 120 the value 120 can occur,
    // one past the last column, and plot drops it.
    for (int i = 0; i < kPointsPerTick; ++i)
        canvas->plot(random->bounded(w + 1), random->bounded(h + 1), colour_);
    // One repaint is requested for the whole batch, not one for each point.
    canvas->update();
}

}  // namespace tgx
