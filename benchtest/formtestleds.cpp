/*
 * Lets a person set each light pair of the modem to one of four colours, set all pairs at once, or
 * run a timed sweep. Clicks go to logic, which holds the current colours; showColours() copies
 * that state back to the buttons and indicators. Replies from the modem reach logic through
 * RxDmpData(), and both timers reach it through onTime(). The sweep timer runs only between an
 * accepted Start and a stop.
 */
#include "benchtest/formtestleds.h"
#include "windowbase/editops.h"

#include <QButtonGroup>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace tgx {

namespace {

const char* const kPairCaptions[kLedPairs] = {"Run / Pwr", "CS / Syn", "Rx / Tx", "RD / TD"};
// The position in this list is the colour number used throughout: it indexes optionLed and
// kIndicatorColours, and is what setPair() receives. Colour 1, for example, is captioned "Red" and
// painted #ff0000, so the two lists must keep the same order.
const char* const kColourCaptions[4] = {"Yellow", "Red", "Green", "Off"};
const char* const kIndicatorColours[4] = {"#ffff00", "#ff0000", "#00ff00", "#000000"};

}  // namespace

formTestLEDs::formTestLEDs(ShellHost& shell, LedTestMemory& memory)
    : ModemForm(shell), logic(*this, port(), memory.cycleStep) {
    setWindowTitle(kCaption);
    auto* layout = new QVBoxLayout(this);
    auto* pairs = new QHBoxLayout;
    for (int pair = 0; pair < kLedPairs; ++pair) {
        auto* frame = new QGroupBox(kPairCaptions[pair], this);
        auto* column = new QVBoxLayout(frame);
        auto* group = new QButtonGroup(frame);
        for (int colour = 0; colour < 4; ++colour) {
            auto* option = new QRadioButton(kColourCaptions[colour], frame);
            optionLed[static_cast<size_t>(pair)][static_cast<size_t>(colour)] = option;
            group->addButton(option);
            column->addWidget(option);
            connect(option, &QRadioButton::clicked, this, [this, pair, colour] {
                if (!showing_) logic.setPair(pair, colour);
            });
        }
        auto* ribbon = new QPushButton(frame);
        ribbon->setFixedSize(24, 24);
        ribbonLed[static_cast<size_t>(pair)] = ribbon;
        column->addWidget(ribbon);
        // This handler needs no showing_ test: showColours() changes only the indicator's style
        // sheet, which raises no click.
        connect(ribbon, &QPushButton::clicked, this, [this, pair] { logic.clickIndicator(pair); });
        pairs->addWidget(frame);
    }
    layout->addLayout(pairs);

    auto* all = new QGroupBox("LED Test", this);
    auto* allRow = new QHBoxLayout(all);
    optionLedTestOff = new QRadioButton("Off", all);
    optionLedTestGrn = new QRadioButton("Green", all);
    optionLedTestRed = new QRadioButton("Red", all);
    optionLedTestYel = new QRadioButton("Yellow", all);
    const std::pair<QRadioButton*, int> allOptions[] = {{optionLedTestOff, LedOff},
                                                        {optionLedTestGrn, LedGreen},
                                                        {optionLedTestRed, LedRed},
                                                        {optionLedTestYel, LedYellow}};
    for (const auto& entry : allOptions) {
        // The handler outlives both the loop and allOptions, so it captures this copy of the
        // colour and not the entry.
        const int colour = entry.second;
        allRow->addWidget(entry.first);
        connect(entry.first, &QRadioButton::clicked, this, [this, colour] {
            if (!showing_) logic.setAll(colour);
        });
    }
    buttonLedStart = new QPushButton("St&art", all);
    buttonLedStop = new QPushButton("St&op", all);
    allRow->addWidget(buttonLedStart);
    allRow->addWidget(buttonLedStop);
    layout->addWidget(all);
    buttonClose = new QPushButton("&Close", this);
    AddDefaultButtons(this, nullptr, buttonClose);
    layout->addWidget(buttonClose);

    timerTestLed = new QTimer(this);
    timerTestLed->setInterval(100);
    connect(timerTestLed, &QTimer::timeout, this, [this] { timerTestLed_Timer(); });
    connect(timerResponse, &QTimer::timeout, this, [this] { onTime([this] { logic.onResponseTimeout(); }); });
    connect(buttonLedStart, &QPushButton::clicked, this, [this] {
        // The timer starts only if logic accepts the sweep; a refused Start leaves no ticks
        // running.
        if (logic.startSweep()) timerTestLed->start();
    });
    connect(buttonLedStop, &QPushButton::clicked, this, [this] {
        logic.stopSweep();
        timerTestLed->stop();
    });
    connect(buttonClose, &QPushButton::clicked, this, [this] { Unload(); });
    // Must stay after all the buttons are created, because showColours() uses every option and
    // indicator without a null test.
    showColours();
}

void formTestLEDs::Form_Load(QMdiSubWindow* sub) {
    loadBase(sub);
}

void formTestLEDs::RxDmpData(int rxDmpIndex) {
    if (auto message = StoredDmpMessage(rxDmpIndex)) logic.RxDmpData(*message);
}

void formTestLEDs::timerTestLed_Timer() {
    onTime([this] { logic.sweepTick(); });
}

// LedOff and any number not listed here give the Off button, so the result can be used without a
// test once the constructor has run.
QRadioButton* formTestLEDs::allOption(int colour) const {
    switch (colour) {
        case LedYellow:
            return optionLedTestYel;
        case LedRed:
            return optionLedTestRed;
        case LedGreen:
            return optionLedTestGrn;
        default:
            return optionLedTestOff;
    }
}

void formTestLEDs::showColours() {
    // While this is set, the colour handlers pass nothing to logic, so displaying a state cannot
    // send it to the modem again.
    showing_ = true;
    for (int pair = 0; pair < kLedPairs; ++pair) {
        // The stored colour is used as an index without a check and must lie in 0 to 3. With
        // colour 2 for pair 0, "Green" is checked under "Run / Pwr" and its indicator turns
        // #00ff00.
        const int colour = logic.colours[static_cast<size_t>(pair)];
        optionLed[static_cast<size_t>(pair)][static_cast<size_t>(colour)]->setChecked(true);
        ribbonLed[static_cast<size_t>(pair)]->setStyleSheet(
            QString("background-color: %1").arg(kIndicatorColours[colour]));
    }
    allOption(logic.allColour)->setChecked(true);
    showing_ = false;
}

}  // namespace tgx
