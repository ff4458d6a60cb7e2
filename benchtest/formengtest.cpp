/*
 * Lets an operator, or another program over the remote link, tune, key and adjust one modem in
 * test mode at freely typed frequencies. Keys and remote texts end in the same calls on the
 * engine, which holds the tune record. The engine's callbacks run both ways: fillTuneRecord moves
 * the controls into the record, while takeParms and showAdjustValues move the record back to the
 * controls. The link has two roles: with the DDE box checked the keys are sent out as command
 * texts, and with it clear this window answers with its readings. The two frequencies outlive the
 * window in its memory struct.
 */
#include "benchtest/formengtest.h"

#include <QGridLayout>

#include "benchtest/benchkeys.h"
#include "benchtest/remotecommands.h"
#include "controls/numfield/spinval.h"
#include "deck/synth.h"
#include "util/numtext.h"
#include "windowbase/textfit.h"

namespace tgx {

namespace {

// Passed as the shift argument by remoteCommands; the function keys act only when no kShiftMask
// bit is set.
constexpr int kNoModifier = 256;

// A value that gives no int32_t counts as 0 Hz, so callers need no failure path.
int32_t wholeHz(double hz) {
    return RoundToInt<int32_t>(hz).value_or(0);
}

}  // namespace

formEngTest::formEngTest(ShellHost& shell, EngTestMemory& memory)
    : BenchTestForm(shell, memory, true), kept_(memory) {
    setWindowTitle(kCaption);
    // Taller than the client area at the main window's first size: the page scrolls there.
    auto* grid = new QGridLayout(ScrollingPage(this));
    comboRadioType = new QComboBox(this);
    FillBenchRadioTypes(comboRadioType);
    // Nothing is selected until the record's type is shown; until then fillTuneRecord falls back
    // on the type already in the record.
    comboRadioType->setCurrentIndex(-1);
    comboRadioRange = new QComboBox(this);
    for (int32_t r = 0; r <= 9; ++r) comboRadioRange->addItem(QString::number(r), r);
    comboRadioRange->setCurrentIndex(-1);

    int row = 0;
    AddBenchRow(this, grid, row, "Radio:", comboRadioType);
    AddBenchRow(this, grid, row, "Range:", comboRadioRange);
    BenchPanelSetup setup;
    setup.rxFreqCaption = "&Rx Freq:";
    setup.txFreqCaption = "&Tx Freq:";
    setup.txModeCaption = "Tx Mo&de:";
    setup.directDacCaption = "&Direct Adjust:";
    setup.typedFrequencies = true;
    setup.lineAndLinkChecks = true;
    setup.keyHelp[0] = "Pg Up/Dn: Adj Up/Dn x 1   Ctrl Pg Up/Dn: Adj Up/Dn x 10";
    setup.keyHelp[1] = "F5: Tx on Tx Freq   F6: Rx on Rx Freq   F8: Send Freqs";
    // Must come before the connects below, which need the panel's check boxes. It advances row, so
    // the link labels land beneath the panel.
    buildPanel(grid, row, setup);
    labelDdeSrc = new QLabel("Source", this);
    labelDdeDst = new QLabel("Destination", this);
    labelTest = new QLabel(this);
    grid->addWidget(labelDdeSrc, row, 0);
    grid->addWidget(labelDdeDst, row, 1);
    grid->addWidget(labelTest, row, 2);

    connect(checkTest, &QCheckBox::clicked, this, [this](bool on) {
        if (port_) port_->SetDtrSignal(on);
    });
    connect(checkDdeEnable, &QCheckBox::clicked, this, [this] { checkDdeEnable_Click(); });
    link.onCommands = [this](const std::string& text) { remoteCommands(text); };
    link.onChanged = [this] { showLink(); };
    // setChecked does not emit clicked, so clearing the box from the link does not run
    // checkDdeEnable_Click and call back into the link.
    link.onUnchecked = [this] { checkDdeEnable->setChecked(false); };
}

void formEngTest::loadControls() {
    comboTransmitMode->setCurrentIndex(0);
    textRxFreq->setNumVal(kept_.rxFreqHz);
    textTxFreq->setNumVal(kept_.txFreqHz);
    link.ddeApp.clear();
    link.ddeTopic.clear();
    link.ddeItem.clear();
    showTransmitter(false);
    link.offer();
}

// The fields are read while the window is still whole, and the link is switched off before the
// base class ends its own work.
void formEngTest::unloading() {
    kept_.rxFreqHz = wholeHz(textRxFreq->NumVal());
    kept_.txFreqHz = wholeHz(textTxFreq->NumVal());
    link.setEnabled(false);
    BenchTestForm::unloading();
}

bool formEngTest::Form_KeyDown(int keyCode, int shift) {
    // Tested before the modifier check, because Ctrl with Pg Up/Dn is itself an adjust step.
    if (const auto step = AdjustKeyStep(keyCode, shift)) {
        stepSelected(*step);
        return true;
    }
    if ((shift & kShiftMask) != 0) return false;
    // With the box checked and a partner linked, F5, F6 and F8 send command text to the partner in
    // place of working the modem here; F5 and F6 then change just the transmitter display.
    const bool loopback = checkDdeEnable->isChecked() && link.linked();
    switch (keyCode) {
        case kKeyF5:
            if (loopback) {
                showTransmitter(true);
                link.answer(TxOnText(transmitMode()));
            } else {
                engine.sendTxOn();
            }
            return true;
        case kKeyF6:
            if (loopback) {
                showTransmitter(false);
                link.answer(kTxOffCommand);
            } else {
                engine.sendTxOff();
            }
            return true;
        case kKeyF8:
            // One frequency goes out, the Rx field's; remoteCommands on a receiving window puts a
            // received frequency into both fields.
            if (loopback)
                link.answer("Freq=" + textRxFreq->Text().toStdString());
            else
                engine.retuneChannel(false);
            return true;
        case kKeyF9:
            engine.fetchCurrentParms();
            return true;
        default:
            return false;
    }
}

void formEngTest::stepSelected(int16_t step) {
    const AdjustOption option = adjust.selected();
    // A reference into the engine's record: the assignment below changes the record itself, which
    // must happen before adjustSent acts on it.
    int16_t& value = EngAdjustValue(engine.tuneRecord(), option);
    value = SteppedSetting(option, value, step);
    adjustSent(option);
    showAdjustValues();
}

int16_t* formEngTest::adjustValue(AdjustOption option) {
    return &EngAdjustValue(engine.tuneRecord(), option);
}

void formEngTest::checkDdeEnable_Click() {
    link.setEnabled(checkDdeEnable->isChecked());
}

void formEngTest::showLink() {
    SetLabelText(labelDdeSrc, link.sourceText);
    SetLabelText(labelDdeDst, link.destinationText);
    SetLabelText(labelTest, link.statusText);
}

void formEngTest::fillTuneRecord(TuneParms& tune, bool newDacValues) {
    tune.RadioType = SelectedItemData(comboRadioType, tune.RadioType);
    tune.RadioRange = SelectedItemData(comboRadioRange, tune.RadioRange);
    tune.RssiThresh = static_cast<int16_t>(scrollRssiThreshold->value());
    tune.RxFreq = wholeHz(textRxFreq->NumVal());
    tune.TxFreq = wholeHz(textTxFreq->NumVal());
    // Written back so that the fields show the whole Hz the record holds, not the fraction typed.
    textRxFreq->setNumVal(tune.RxFreq);
    textTxFreq->setNumVal(tune.TxFreq);
    // The front end follows the receive frequency, modulation and power the transmit frequency,
    // each interpolated from its adjust table. Without newDacValues the three Set values stay as
    // they are, so values changed by hand survive.
    if (newDacValues) {
        tune.FrontSet = InterpolateDac(tune.RxFreq, tune.RadioType, tune.RadioRange, false, tune.FrontAdj);
        tune.ModSet = InterpolateDac(tune.TxFreq, tune.RadioType, tune.RadioRange, true, tune.ModAdj);
        tune.PwrSet = InterpolateDac(tune.TxFreq, tune.RadioType, tune.RadioRange, true, tune.PwrAdj);
    }
    finishTuneRecord(tune, false, 0);
}

// Frequencies go from the fields into the record here: parameters that arrive do not replace what
// the operator typed. Threshold, synthesizer and adjust values go the other way.
void formEngTest::takeParms(TuneParms& tune, const RadioParms&) {
    tune.TxFreq = wholeHz(textTxFreq->NumVal());
    tune.RxFreq = wholeHz(textRxFreq->NumVal());
    showThreshold(tune.RssiThresh);
    if (tune.Sa7026Synth)
        optionSa7026Synth->setChecked(true);
    else
        optionSa7025Synth->setChecked(true);
    showAdjustValues();
}

void formEngTest::showAdjustValues() {
    TuneParms& t = engine.tuneRecord();
    for (AdjustOption o :
         {AdjustOption::Power, AdjustOption::PowerCal, AdjustOption::ModFlatness, AdjustOption::Deviation,
          AdjustOption::RxGain, AdjustOption::RssiCal, AdjustOption::FrontEnd, AdjustOption::FreqWarp})
        adjust.setValue(o, EngAdjustValue(t, o));
    // Set apart from the loop because its value depends on the synthesizer and on the side in use.
    adjust.setValue(AdjustOption::CnFc, shownCnFc());
    SelectItemData(comboRadioType, t.RadioType);
    SelectItemData(comboRadioRange, t.RadioRange);
}

void formEngTest::readingTaken(Reading reading, float shown, const std::string&) {
    // Readings are sent only while linked with sending switched off, that is, when the partner
    // drives this window.
    if (link.enabled() || !link.linked()) return;
    if (reading == Reading::Rssi)
        link.answer("ddeRSSI=" + std::to_string(static_cast<int>(shown)));
    else
        link.answer("ddePower=" + FormatNumber(shown));
}

// The result tells whether a partner is linked, not whether the command went out: linked with the
// box clear, it sends nothing and still returns true.
bool formEngTest::pollThroughLink(const char* command) {
    if (!link.linked()) return false;
    if (checkDdeEnable->isChecked()) link.answer(command);
    return true;
}

// One text may hold several commands. They act in a fixed order whatever their order in the text:
// mode, frequency, adjust, transmit on, transmit off, reading. A text with a frequency and a
// transmit command thus tunes before it keys.
void formEngTest::remoteCommands(const std::string& text) {
    const RemoteCommands c = ParseRemoteCommands(text);
    // The transmit mode is chosen before the other commands act; a mode the window does not offer
    // chooses its first.
    if (c.txOnKey) SelectItemData(comboTransmitMode, c.txMode, 0);
    if (c.freqKey) {
        // The key may come without a usable frequency; nothing is tuned then, but the partner
        // still gets its answer. The adjust command below works alike.
        if (c.freqHz) {
            textTxFreq->setNumVal(*c.freqHz);
            textRxFreq->setNumVal(*c.freqHz);
            engine.retuneChannel(true);
        }
        link.answer("OK Freq");
    }
    if (c.adjustKey) {
        if (c.adjustOption) {
            EngAdjustValue(engine.tuneRecord(), *c.adjustOption) = c.adjustValue;
            adjustSent(*c.adjustOption);
        }
        link.answer("OK Adjust");
    }
    if (c.txOnKey) {
        Form_KeyDown(kKeyF5, kNoModifier);
        link.answer("OK Tx");
    }
    if (c.txOff) {
        Form_KeyDown(kKeyF6, kNoModifier);
        link.answer("OK Rx");
    }
    // Asked for last, so the reading follows any tuning or keying from the same text.
    if (c.reading) engine.remoteReading(*c.reading);
}

void EngTestMemory::restore(const std::string& fileName, const std::string& section) {
    BenchTestMemory::restore(fileName, section);
    // The present value is the default for a missing entry, and text that does not convert leaves
    // it unchanged.
    if (auto v = TextToInt32(ReadIniValue(fileName, section, "Rx Freq", rxFreqHz))) rxFreqHz = *v;
    if (auto v = TextToInt32(ReadIniValue(fileName, section, "Tx Freq", txFreqHz))) txFreqHz = *v;
}

// The entry names must match those in restore, or the frequencies are lost between runs.
void EngTestMemory::save(const std::string& fileName, const std::string& section) const {
    BenchTestMemory::save(fileName, section);
    WriteSetting(fileName, section, "Rx Freq", rxFreqHz);
    WriteSetting(fileName, section, "Tx Freq", txFreqHz);
}

}  // namespace tgx
