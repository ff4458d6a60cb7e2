/*
 * Ties the bench controls to the test engine: clicks and keys change the tune record or the
 * synthesizer choice, and the engine is then asked for a deck reload or a parameter block. The
 * same form runs the end of the test. It first closes the windows opened for this run, waiting on
 * the timer tick for one that stays open, and only then asks for the station reset.
 */
#include "benchtest/benchtestform.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>

#include "benchtest/benchkeys.h"
#include "controls/numfield/spinval.h"
#include "deck/synth.h"
#include "link/commandsenders.h"

namespace tgx {

BenchTestForm::BenchTestForm(ShellHost& shell, BenchTestMemory& memory, bool engineering)
    : TestModeForm(shell), engine(*this, port(), engineering), memory_(memory) {}

BenchTestForm::~BenchTestForm() {
    // Covers a form destroyed without unloading(); removing a filter that is no longer installed
    // does nothing.
    qApp->removeEventFilter(this);
}

void BenchTestForm::buildPanel(QGridLayout* grid, int& row, const BenchPanelSetup& setup) {
    build(this, grid, row, setup);
    // The signals used here, clicked and activated, come from the user's action only. Code that
    // sets a check or a list entry therefore sends nothing to the modem.
    connect(buttonDirectDac, &QPushButton::clicked, this, [this] { buttonDirectDac_Click(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { buttonClose_Click(); });
    connect(optionSa7025Synth, &QRadioButton::clicked, this, [this] { optionSa7025Synth_Click(); });
    connect(optionSa7026Synth, &QRadioButton::clicked, this, [this] { optionSa7026Synth_Click(); });
    connect(comboTransmitMode, &QComboBox::activated, this, [this] { comboTransmitMode_Click(); });
    connect(checkPeakAndRevPwr, &QCheckBox::clicked, this, [this] { showTransmitter(engine.txOn()); });
}

void BenchTestForm::Form_Load(QMdiSubWindow* sub) {
    ending_ = false;
    loadTest(sub, true);
    // The remembered port number has to be in the frame before the engine loads. The key filter
    // goes in last, once the controls are filled.
    engine.frame.lastPortNumber = memory_.lastPortNumber;
    engine.load();
    loadControls();
    qApp->installEventFilter(this);
}

void BenchTestForm::unloading() {
    qApp->removeEventFilter(this);
    memory_.lastPortNumber = engine.frame.lastPortNumber;
    engine.unload();
    TestModeForm::unloading();
}

// Closing from the window's close box ends the test first; the engine closes the window when the
// reset is done.
bool BenchTestForm::closeBoxWaits() {
    ending_ = true;
    activate();
    endRun();
    return true;
}

void BenchTestForm::endRun() {
    ending_ = true;
    // No test run begun yet (the modem's settings still being fetched for it): there is nothing of
    // the modem to end, and closing the fetch first would hand the front back and so start the run.
    if (!engine.protocol.testUnderWay()) {
        engine.sendStationReset();
        return;
    }
    // close() can run code that destroys this form or the window being closed, so both are held by
    // guarded pointers and checked before any member is used again.
    const QPointer<BenchTestForm> self(this);
    const QList<QMdiSubWindow*> subs = shell_.mdiArea()->subWindowList();
    for (auto sub = subs.rbegin(); sub != subs.rend(); ++sub) {
        const QPointer<QMdiSubWindow> window(*sub);
        if (!window || window->widget() == this || !OpenedForRun(window->widget(), this)) continue;
        window->close();
        if (!self || !loaded_) return;
        if (window && window->isVisible()) {
            // It finishes its work first, or its question is open: its end is waited for.
            waitingFor_ = window;
            endWaits_ = true;
            return;
        }
    }
    endWaits_ = false;
    waitingFor_.clear();
    engine.sendStationReset();
}

void BenchTestForm::diagnosticsTick() {
    if (endWaits_) {
        // The awaited window is gone or hidden, so endRun() starts over with a fresh list and may
        // find another to wait for. The modem is not polled while the end waits.
        if (!waitingFor_ || !waitingFor_->isVisible()) endRun();
        return;
    }
    engine.onPoll();
}

bool BenchTestForm::eventFilter(QObject* watched, QEvent* event) {
    if (!loaded_) return false;
    return RouteBenchKey(*this, *textDirectDac, watched, event,
                         {[this] { buttonClose_Click(); }, [this] { buttonDirectDac_Click(); },
                          [this](int code, int shift) { return Form_KeyDown(code, shift); }});
}

void BenchTestForm::buttonDirectDac_Click() {
    const AdjustOption option = adjust.selected();
    // The value is clamped before it is stored and the field then shows what was used: 300 typed
    // for the power option becomes 255 in both places.
    const int16_t value = ClampedSetting(option, textDirectDac->NumVal());
    if (int16_t* target = adjustValue(option)) *target = value;
    adjustSent(option);
    textDirectDac->setNumVal(value);
}

void BenchTestForm::optionSa7025Synth_Click() {
    synthChosen(false);
    retune();
}

void BenchTestForm::optionSa7026Synth_Click() {
    synthChosen(true);
    retune();
}

void BenchTestForm::comboTransmitMode_Click() {
    // Unkeyed, nothing need be sent: the engine reads the chosen mode again when it keys the
    // transmitter.
    if (engine.txOn()) retune();
}

void BenchTestForm::retune() {
    // Until the controls are ready a change stays in the window and no reload goes out;
    // adjustSent() holds back the parameter block in the same way.
    if (controlsReady) engine.retuneChannel(false);
}

void BenchTestForm::adjustSent(AdjustOption option) {
    const AdjustSend send = AdjustSendFor(option);
    if (send.retune)
        retune();
    else if (controlsReady)
        engine.sendParameterBlock(send.command);
}

int BenchTestForm::shownCnFc() {
    const TuneParms& t = engine.tuneRecord();
    // With the SA7026 the value is the one stored in the record for the side in use. With the
    // SA7025 it is worked out from that side's frequency, and 0 is shown where no deck image can
    // be built for the radio type and range.
    if (optionSa7026Synth->isChecked()) return engine.txOn() ? t.TxFcSet : t.RxFcSet;
    if (!DeckImageBuildable(t.RadioType, t.RadioRange)) return 0;
    return engine.txOn() ? InterpolateSA7025Cn(t.TxFreq, t.RadioType, t.RadioRange, true)
                         : InterpolateSA7025Cn(t.RxFreq, t.RadioType, t.RadioRange, false);
}

void BenchTestForm::finishTuneRecord(TuneParms& tune, bool production, int16_t point) {
    tune.UserPwrSet = 255;
    tune.PwrMeter = 0;
    tune.Sa7026Synth = optionSa7026Synth->isChecked();
    tune.TxSelected = engine.txOn();
    std::string caption;
    // The caption comes back through the pointer and becomes the text of the CN/FC option, so the
    // button is renamed each time a record is finished.
    SetFcCaptions(tune, &caption, production, production, point);
    adjust.optionCnFcAdjSelect->setText(QString::fromLatin1(caption.c_str()));
}

void BenchTestForm::showTransmitter(bool txOn) {
    level.reset(txOn);
}

}  // namespace tgx
