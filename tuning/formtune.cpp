/*
 * Lays out the modem tuning window, passes clicks, keys and remote commands to the logic object,
 * and carries out the logic's calls to show steps, readings and questions. Form_Load fills the
 * controls from memory_ and workingParms, then installs an application-wide key filter that
 * unloading() takes off again. The chosen radio type decides which tests, ranges and bandwidths
 * are offered; deckChoice() and testSelected() read the result back from the widgets, which hold
 * that state themselves. TuneMemory reads and writes the test choices, offsets and levels.
 */
#include "tuning/formtune.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <QPointer>
#include <QVBoxLayout>
#include <cmath>

#include "controls/numfield/spinval.h"
#include "core/inifile.h"
#include "core/modes.h"
#include "core/shortid.h"
#include "deck/radiogeneral.h"
#include "diagnostics/diagconv.h"
#include "platform/latin1.h"
#include "platform/msgbox.h"
#include "tuning/tuneremote.h"
#include "util/numtext.h"
#include "windowbase/comboboxes.h"
#include "windowbase/editops.h"
#include "windowbase/fielddrag.h"

namespace tgx {

namespace {

// These numbers are the item data of comboRadioType, which the constructor takes from the position
// in its types array: "Q657" is the fourth entry, hence 3. Reordering that array without changing
// these constants would apply the wrong rules to a deck.
constexpr int32_t kQ620 = 1;
constexpr int32_t kQ657 = 3;
constexpr int32_t kQ647 = 4;
// A position in the list built by fillBandwidths(); the item data there equals the position, so it
// is also the stored bandwidth value.
constexpr int kNarrowBandwidthItem = 1;  // "12.5 kHz"
// The tests a wide-band deck cannot run: TCXO and mod balance.
constexpr std::array<int, 2> kNarrowBandOnlyTests = {0, 4};

// Changes a copy of the widget's own font, so family and size stay as they were.
void setBoldUnderline(QWidget* widget, bool bold, bool underline) {
    QFont font = widget->font();
    font.setBold(bold);
    font.setUnderline(underline);
    widget->setFont(font);
}

}  // namespace

// Builds and connects the controls but loads no deck; that waits for Form_Load. The memory is held
// by reference and must outlive the window.
formTune::formTune(ShellHost& shell, TuneMemory& memory) : TestModeForm(shell), memory_(memory) {
    setWindowTitle(kCaption);
    auto* top = new QVBoxLayout(this);

    auto* deck = new QGridLayout;
    comboRadioType = new QComboBox(this);
    // The order matters: each position becomes the item data that is compared with the kQ
    // constants and with RadioInfo.radioType.
    const char* types[] = {"Q610", "Q620", "Q690", "Q657", "Q647"};
    for (int i = 0; i < 5; ++i) comboRadioType->addItem(types[i], i);
    comboRadioRange = new QComboBox(this);
    for (int i = 0; i < 10; ++i) comboRadioRange->addItem(QString::number(i), i);
    comboChanBandwidth = new QComboBox(this);
    fillBandwidths();
    // Radio buttons exclude each other within one parent widget. The synthesizer pair and the band
    // pair each get their own parent, so a choice in one does not clear the other.
    pictureSa702xSynth = new QWidget(this);
    auto* synth = new QHBoxLayout(pictureSa702xSynth);
    optionSa7025Synth = new QRadioButton("SA7025", pictureSa702xSynth);
    optionSa7026Synth = new QRadioButton("SA7026/SA8026", pictureSa702xSynth);
    synth->addWidget(optionSa7025Synth);
    synth->addWidget(optionSa7026Synth);
    pictureRxHighLow = new QWidget(this);
    auto* band = new QHBoxLayout(pictureRxHighLow);
    optionLoRxBand = new QRadioButton("Low Rx", pictureRxHighLow);
    optionHiRxBand = new QRadioButton("High Rx", pictureRxHighLow);
    band->addWidget(optionLoRxBand);
    band->addWidget(optionHiRxBand);
    comboRxOffset = new QComboBox(this);
    comboTxOffset = new QComboBox(this);
    // Both lists carry the offset in Hz as item data, and the position is what TuneMemory stores.
    // A change in the order of the offsets would therefore shift the meaning of saved selections.
    for (int i = 0; i < kTuneOffsetCount; ++i) {
        comboRxOffset->addItem(Latin1Text(TuneOffsetText(i)), TuneOffsetHz(i));
        comboTxOffset->addItem(Latin1Text(TuneOffsetText(i)), TuneOffsetHz(i));
    }
    textShortID = new Spinval(this);
    (new FieldDragCopy(this))->addUnlessLocked(textShortID);
    deck->addWidget(new QLabel("Ra&dio:", this), 0, 0);
    deck->addWidget(comboRadioType, 0, 1);
    deck->addWidget(new QLabel("R&ange:", this), 0, 2);
    deck->addWidget(comboRadioRange, 0, 3);
    deck->addWidget(new QLabel("Ch&annel:", this), 0, 4);
    deck->addWidget(comboChanBandwidth, 0, 5);
    deck->addWidget(pictureSa702xSynth, 1, 0, 1, 3);
    deck->addWidget(pictureRxHighLow, 1, 3, 1, 3);
    deck->addWidget(new QLabel("&Rx Offset:", this), 2, 0);
    deck->addWidget(comboRxOffset, 2, 1);
    deck->addWidget(new QLabel("&Tx Offset:", this), 2, 2);
    deck->addWidget(comboTxOffset, 2, 3);
    deck->addWidget(new QLabel("Short &ID:", this), 2, 4);
    deck->addWidget(textShortID, 2, 5);
    top->addLayout(deck);

    auto* tests = new QHBoxLayout;
    frameTxTuneTests = new QGroupBox("Tx Tuning:", this);
    frameRxTuneTests = new QGroupBox("Rx Tuning:", this);
    frameVerifyTuneTests = new QGroupBox("Verification Tests:", this);
    auto* txTests = new QVBoxLayout(frameTxTuneTests);
    auto* rxTests = new QVBoxLayout(frameRxTuneTests);
    auto* verifyTests = new QVBoxLayout(frameVerifyTuneTests);
    for (int i = 0; i < kTuneTestCount; ++i) {
        // The test number fixes the group: 0 to 7 are Tx, 8 to 13 are Rx, and 14 onwards are
        // verification. The same split is repeated below to pick the layout, so both must change
        // together.
        QGroupBox* frame = i <= 7 ? frameTxTuneTests : i <= 13 ? frameRxTuneTests : frameVerifyTuneTests;
        checkTests[static_cast<size_t>(i)] = new QCheckBox(TuneTest(i).caption, frame);
        (i <= 7 ? txTests : i <= 13 ? rxTests : verifyTests)->addWidget(checkTests[static_cast<size_t>(i)]);
    }
    tests->addWidget(frameTxTuneTests);
    tests->addWidget(frameRxTuneTests);
    tests->addWidget(frameVerifyTuneTests);
    top->addLayout(tests);

    labelTestTitle = new QLabel(this);
    labelTestDirections = new QLabel(this);
    labelTestDescription = new QLabel(this);
    for (QLabel* label : {labelTestDirections, labelTestDescription}) label->setWordWrap(true);
    setBoldUnderline(labelTestTitle, true, false);
    top->addWidget(labelTestTitle);
    top->addWidget(labelTestDirections);
    top->addWidget(labelTestDescription);

    auto* values = new QGridLayout;
    // The "xxxx" captions are placeholders until showScreen() puts in the names of the current
    // step.
    labelCurrentAdj = new QLabel("xxxx Adj:", this);
    labelCurrentAdjValue = new QLabel("0", this);
    labelCurrentDiag = new QLabel("xxxx", this);
    labelCurrentDiagValue = new QLabel("0", this);
    labelTemperature = new QLabel(this);
    labelBatteryVoltage = new QLabel(this);
    labelTestState = new QLabel("0", this);
    labelTestIndex = new QLabel("16", this);
    values->addWidget(labelCurrentAdj, 0, 0);
    values->addWidget(labelCurrentAdjValue, 0, 1);
    values->addWidget(labelCurrentDiag, 0, 2);
    values->addWidget(labelCurrentDiagValue, 0, 3);
    values->addWidget(new QLabel("Temp:", this), 1, 0);
    values->addWidget(labelTemperature, 1, 1);
    values->addWidget(new QLabel("Supply:", this), 1, 2);
    values->addWidget(labelBatteryVoltage, 1, 3);
    values->addWidget(labelTestState, 2, 0);
    values->addWidget(labelTestIndex, 2, 1);
    top->addLayout(values);

    auto* buttons = new QHBoxLayout;
    buttonStart = new QPushButton("&Start", this);
    buttonOk = new QPushButton("&OK", this);
    buttonPrevious = new QPushButton("Pre&v Test", this);
    buttonNext = new QPushButton("Ne&xt Test", this);
    buttonClose = new QPushButton("&Close", this);
    AddDefaultButtons(this, nullptr, buttonClose);
    for (QPushButton* b : {buttonStart, buttonOk, buttonPrevious, buttonNext, buttonClose})
        buttons->addWidget(b);
    top->addLayout(buttons);
    buildRemoteLink(top);

    connect(buttonStart, &QPushButton::clicked, this, [this] { logic.start(); });
    connect(buttonOk, &QPushButton::clicked, this, [this] { logic.ok(); });
    connect(buttonNext, &QPushButton::clicked, this, [this] { logic.next(); });
    connect(buttonPrevious, &QPushButton::clicked, this, [this] { logic.previous(); });
    connect(buttonClose, &QPushButton::clicked, this, [this] { buttonClose_Click(); });
    // QComboBox::activated fires for a choice by the user, not for setCurrentIndex(). Code that
    // selects an item must therefore call the matching handler itself, as Form_Load and
    // selectDeck() do.
    connect(comboRadioType, &QComboBox::activated, this, [this] { comboRadioType_Click(); });
    connect(comboRadioRange, &QComboBox::activated, this, [this] { comboRadioRange_Click(); });
    // QRadioButton::clicked is likewise not sent by setChecked(), so optionSynth_Click() has to be
    // called after a synthesizer is set from code.
    connect(optionSa7025Synth, &QRadioButton::clicked, this, [this] { optionSynth_Click(); });
    connect(optionSa7026Synth, &QRadioButton::clicked, this, [this] { optionSynth_Click(); });
    connect(comboRxOffset, &QComboBox::activated, this, [this] { comboRxOffset_Click(); });
    connect(comboTxOffset, &QComboBox::activated, this, [this] { comboTxOffset_Click(); });
}

// Covers a window destroyed without passing through unloading(). Removing a filter that is already
// gone does nothing in Qt.
formTune::~formTune() {
    qApp->removeEventFilter(this);
}

void formTune::Form_Load(QMdiSubWindow* sub) {
    loadTest(sub, true);
    // The levels go in before logic.load() runs.
    logic.levels = memory_.levels;
    pictureSa702xSynth->setVisible(true);
    optionSa7025Synth->setEnabled(true);
    optionSa7026Synth->setEnabled(true);
    // The remembered checks must be set before selectDeck(): for a wide-band deck it saves the
    // check state of tests 0 and 4 and then clears it, so a later restore would check boxes that
    // are meant to be off.
    for (int i = 0; i < kTuneTestCount; ++i)
        checkTests[static_cast<size_t>(i)]->setChecked(
            memory_.selection.testEnabled[static_cast<size_t>(i)] != 0);
    logic.load();

    selectDeck(workingParms);
    SetupIdField(*textShortID, workingParms.VersionInfo);
    textShortID->setNumVal(workingParms.VersionInfo.shortId);

    labelTestState->setVisible(engineeringFlag);
    labelTestIndex->setVisible(engineeringFlag);
    // Outside production mode these controls just show the deck that was loaded. The offsets and
    // the synthesizer choice are not in this list and stay open to the operator.
    for (QWidget* w : std::initializer_list<QWidget*>{comboRadioType, comboRadioRange, comboChanBandwidth,
                                                      optionLoRxBand, optionHiRxBand})
        w->setEnabled(productionFlag);
    textShortID->setLocked(!productionFlag);

    // A stored index the list does not hold leaves the offsets at 0 Hz.
    if (memory_.selection.rxOffsetIndex >= 0 && memory_.selection.rxOffsetIndex < comboRxOffset->count()) {
        // Setting the index does not run the handler, so it is called next to hand the offset in
        // Hz to the logic.
        comboRxOffset->setCurrentIndex(memory_.selection.rxOffsetIndex);
        comboRxOffset_Click();
    }
    if (memory_.selection.txOffsetIndex >= 0 && memory_.selection.txOffsetIndex < comboTxOffset->count()) {
        comboTxOffset->setCurrentIndex(memory_.selection.txOffsetIndex);
        comboTxOffset_Click();
    }
    // The loop above enabled the bandwidth list in production mode whatever the deck. Running the
    // handler again switches it off for Q657 and Q647.
    comboRadioType_Click();
    logic.readingsEnabled = true;
    loadRemoteLink();
    // Installed on the application rather than on this window, because a focused child such as a
    // combo box would otherwise take the Page keys for itself. It comes last, when the controls
    // and the logic are set up.
    qApp->installEventFilter(this);
}

// Takes the window out of every path that could still call it, saves the choices while the
// controls exist, then stops the protocol and the remote link before the base class finishes.
void formTune::unloading() {
    qApp->removeEventFilter(this);
    if (ToolWindow* rdwr = shell_.toolWindow(WindowId::formParmsRdWr)) {
        // A programming run that ends after the window closed reports to nobody here.
        if (auto* entry = dynamic_cast<ParmsRdWrWindow*>(rdwr); entry && entry->window())
            entry->window()->DeRegisterForProgComplete(this);
    }
    for (int i = 0; i < kTuneTestCount; ++i) {
        // A test a wide-band deck unchecked keeps the operator's choice for the next deck.
        const auto& saved = checkedBeforeWideBand_[static_cast<size_t>(i)];
        // With a Q657 deck and test 4 checked beforehand, saved holds true, so 1 is stored
        // although the box now shows unchecked. Where saved is empty the box itself decides.
        const bool checked = saved ? *saved : checkTests[static_cast<size_t>(i)]->isChecked();
        memory_.selection.testEnabled[static_cast<size_t>(i)] = checked ? 1 : 0;
    }
    memory_.selection.rxOffsetIndex = static_cast<int16_t>(comboRxOffset->currentIndex());
    memory_.selection.txOffsetIndex = static_cast<int16_t>(comboTxOffset->currentIndex());
    logic.protocol.stop();
    link.setEnabled(false);
    TestModeForm::unloading();
}

bool formTune::closeBoxWaits() {
    // The modem leaves test mode first; the window closes once the reset is over.
    activate();
    // Takes the same path as the Close button, so both ways of closing leave test mode alike.
    logic.close();
    return true;
}

void formTune::activated() {
    logic.activate();
}

bool formTune::eventFilter(QObject* watched, QEvent* event) {
    // The filter sees events of the whole program. Until the window is loaded, and whenever
    // KeyPressWithin gives null, the result is false and the event goes on to its target.
    const QKeyEvent* key = loaded_ ? KeyPressWithin(*this, watched, event) : nullptr;
    return key && Form_KeyDown(key->key(), key->modifiers());
}

// Also called by remoteCommands() with no modifiers, so a remote trim step behaves like a plain
// Page key. Ctrl is passed apart from Shift and Alt, and the logic decides what each combination
// means.
bool formTune::Form_KeyDown(int key, Qt::KeyboardModifiers modifiers) {
    const bool ctrl = modifiers & Qt::ControlModifier;
    const bool other = modifiers & (Qt::ShiftModifier | Qt::AltModifier);
    switch (key) {
        case Qt::Key_PageUp:
            return logic.keyDown(TuneLogic::Key::PageUp, ctrl, other);
        case Qt::Key_PageDown:
            return logic.keyDown(TuneLogic::Key::PageDown, ctrl, other);
        case Qt::Key_F7:
            return logic.keyDown(TuneLogic::Key::F7, ctrl, other);
        default:
            // False leaves the key to the control that has the focus.
            return false;
    }
}

// ---- the deck controls

void formTune::fillBandwidths() {
    comboChanBandwidth->clear();
    comboChanBandwidth->addItem("25.0 kHz", 0);
    comboChanBandwidth->addItem("12.5 kHz", 1);
    comboChanBandwidth->addItem("6.25 kHz", 2);
    // clear() dropped the selection, so each refill ends at 12.5 kHz. A caller that wants another
    // bandwidth must select it after the refill.
    comboChanBandwidth->setCurrentIndex(kNarrowBandwidthItem);
}

// Disabling leaves the check mark alone. testSelected() needs a box to be both checked and
// enabled, so a disabled test drops out of the run and returns with its mark when enabled again.
void formTune::setTestEnabled(int index, bool enabled) {
    checkTests[static_cast<size_t>(index)]->setEnabled(enabled);
}

// Adapts tests, ranges and bandwidths to the radio type. It can run several times for the same
// type, as it does during Form_Load, so it must not lose the saved check marks on a second pass.
void formTune::comboRadioType_Click() {
    const int32_t type = SelectedItemData(comboRadioType, 0);
    comboRadioRange_Click();
    if (type == kQ620) {
        // Tests 6, 7, 10 and 11 depend on the synthesizer, while 8 and 9 are open to any Q620.
        // With SA7025 chosen, 8 and 9 are thus the only ones of 6 to 11 that stay enabled.
        optionSynth_Click();
        setTestEnabled(8, true);
        setTestEnabled(9, true);
    } else {
        for (int test = 6; test <= 11; ++test) setTestEnabled(test, false);
    }
    QComboBoxList ranges(*comboRadioRange);
    // The ranges on offer depend on the type, which is why selectDeck() picks the range after this
    // handler has run.
    FillRangeCombo(ranges, type);
    fillBandwidths();
    if (type == kQ657 || type == kQ647) {
        comboChanBandwidth->setEnabled(false);
        optionSa7026Synth->setChecked(true);
        for (int test : kNarrowBandOnlyTests) {
            QCheckBox* box = checkTests[static_cast<size_t>(test)];
            // An enabled box means this is the first pass for a wide-band deck. On a second pass,
            // or when going from Q657 to Q647, the box is already off and unchecked, and saving
            // again would overwrite the operator's choice with false.
            if (box->isEnabled()) checkedBeforeWideBand_[static_cast<size_t>(test)] = box->isChecked();
            box->setChecked(false);
            box->setEnabled(false);
        }
        // Leaves before the restore below, which would enable the two tests again.
        return;
    }
    // Back from a wide-band deck: the bandwidth list and the two tests are offered again, checked
    // as they were before.
    comboChanBandwidth->setEnabled(productionFlag);
    for (int test : kNarrowBandOnlyTests) {
        auto& saved = checkedBeforeWideBand_[static_cast<size_t>(test)];
        QCheckBox* box = checkTests[static_cast<size_t>(test)];
        // Nothing is saved unless a wide-band deck came before, so going from Q610 to Q620 leaves
        // the check marks as they are.
        if (saved) box->setChecked(*saved);
        // Emptied so that unloading() reads the box again; a leftover value would hide later
        // changes by the operator.
        saved.reset();
        box->setEnabled(true);
    }
}

void formTune::comboRadioRange_Click() {
    // The band choice is shown when type and range are both 0, that is for a Q610 with range 0.
    // Hiding it does not clear it: deckChoice() still reads the High Rx button.
    pictureRxHighLow->setVisible(SelectedItemData(comboRadioType, 0) == 0 &&
                                 SelectedItemData(comboRadioRange, 0) == 0);
}

void formTune::optionSynth_Click() {
    const bool fc = SelectedItemData(comboRadioType, 0) == kQ620 && optionSa7026Synth->isChecked();
    // A Q620 with SA7026/SA8026 turns these four on; any other type, or SA7025, turns them off.
    for (int test : {6, 7, 10, 11}) setTestEnabled(test, fc);
    // Tests 8 and 9 are only switched off here; comboRadioType_Click() is what switches them on
    // for a Q620.
    if (SelectedItemData(comboRadioType, 0) != kQ620)
        for (int test : {8, 9}) setTestEnabled(test, false);
}

void formTune::comboRxOffset_Click() {
    // The memory keeps the list position, so the choice can be shown again at the next opening,
    // while the logic gets the offset in Hz.
    memory_.selection.rxOffsetIndex = static_cast<int16_t>(comboRxOffset->currentIndex());
    logic.rxOffsetHz = SelectedItemData(comboRxOffset, 0);
}

void formTune::comboTxOffset_Click() {
    memory_.selection.txOffsetIndex = static_cast<int16_t>(comboTxOffset->currentIndex());
    logic.txOffsetHz = SelectedItemData(comboTxOffset, 0);
}

// The order of the steps counts: the type handler rebuilds the range list and resets the
// bandwidth, so both are selected after it. None of these selections runs a handler by itself.
void formTune::selectDeck(const RadioParms& parms) {
    const RadioInfo& radio = parms.RadioInfo;
    SelectItemData(comboRadioType, radio.radioType, -1);
    comboRadioType_Click();
    SelectItemData(comboRadioRange, radio.radioRange, -1);
    comboRadioRange_Click();
    SelectItemData(comboChanBandwidth, radio.channelBandwidth, 0);
    (radio.sa7026Synth ? optionSa7026Synth : optionSa7025Synth)->setChecked(true);
    // The type handler ran while the previous synthesizer was still selected, so the tests that
    // depend on it are worked out again now.
    optionSynth_Click();
    (radio.highBand ? optionHiRxBand : optionLoRxBand)->setChecked(true);
}

void formTune::showModemDeck(const RadioParms& parms) {
    selectDeck(parms);
    (parms.RadioInfo.sa7026Synth ? optionSa7026Synth : optionSa7025Synth)->setChecked(true);
    optionSynth_Click();
    // The field is set up from the version information before the number goes in, in the same
    // order as in Form_Load.
    SetupIdField(*textShortID, parms.VersionInfo);
    textShortID->setNumVal(parms.VersionInfo.shortId);
}

// Takes a snapshot of the controls at the moment of the call; a later change by the operator does
// not reach a copy the logic already holds.
TuneDeckChoice formTune::deckChoice() const {
    TuneDeckChoice deck;
    deck.radioType = SelectedItemData(comboRadioType, 0);
    deck.radioRange = SelectedItemData(comboRadioRange, 0);
    deck.bandwidth = SelectedItemData(comboChanBandwidth, 1);
    deck.sa7026 = optionSa7026Synth->isChecked();
    deck.highRxBand = optionHiRxBand->isChecked();
    deck.shortId = textShortID->NumVal();
    deck.radioTypeText = comboRadioType->currentText().toLatin1().toStdString();
    return deck;
}

bool formTune::testSelected(int index) const {
    // A number outside the list counts as not selected, so a search through the tests may step
    // past either end: both -1 and kTuneTestCount give false.
    if (index < 0 || index >= kTuneTestCount) return false;
    const QCheckBox* box = checkTests[static_cast<size_t>(index)];
    // The enabled state matters as much as the mark, because tests the deck cannot run are
    // disabled and may still be checked.
    return box->isChecked() && box->isEnabled();
}

// ---- the screen

void formTune::showScreen(const TuneStepScreen& screen) {
    // Clears all highlights first, so the previous step's test and section do not stay marked
    // beside the new ones.
    for (QGroupBox* frame : {frameTxTuneTests, frameRxTuneTests, frameVerifyTuneTests}) {
        QFont font = frame->font();
        font.setUnderline(false);
        frame->setFont(font);
    }
    for (QCheckBox* box : checkTests) setBoldUnderline(box, false, false);
    // An invalid screen removes the highlights but leaves the captions, values and directions of
    // the last step in place.
    if (!screen.valid) return;
    // A test number outside the list, such as -1, marks no check box; the section below can still
    // be underlined.
    if (screen.highlightTest >= 0 && screen.highlightTest < kTuneTestCount)
        setBoldUnderline(checkTests[static_cast<size_t>(screen.highlightTest)], true, true);
    QGroupBox* section = screen.highlightSection == TuneSection::Transmitter    ? frameTxTuneTests
                         : screen.highlightSection == TuneSection::Receiver     ? frameRxTuneTests
                         : screen.highlightSection == TuneSection::Verification ? frameVerifyTuneTests
                                                                                : nullptr;
    if (section) {
        // Changes the underline alone, since setBoldUnderline() would also set the weight.
        QFont font = section->font();
        font.setUnderline(true);
        section->setFont(font);
    }
    labelCurrentAdj->setText(Latin1Text(screen.adjustCaption));
    // An empty value keeps the number already shown, so a new screen need not know the current
    // setting. The reading below follows the same rule.
    if (screen.adjustValue) labelCurrentAdjValue->setText(Latin1Text(*screen.adjustValue));
    labelCurrentDiag->setText(Latin1Text(screen.readingCaption));
    if (screen.readingValue) labelCurrentDiagValue->setText(Latin1Text(*screen.readingValue));
    labelTestTitle->setText(Latin1Text(screen.title));
    labelTestDirections->setText(Latin1Text(screen.directions));
    // With keepDescription set, the old text stays, including anything added by
    // appendDescription().
    if (!screen.keepDescription) labelTestDescription->setText(Latin1Text(screen.description));
}

void formTune::showStepNumbers(int32_t step, int32_t testIndex) {
    // Updated in every mode, though Form_Load shows these two labels in engineering mode only.
    labelTestState->setText(QString::number(step));
    labelTestIndex->setText(QString::number(testIndex));
}

void formTune::showAdjustValue(int16_t value) {
    labelCurrentAdjValue->setText(QString::number(value));
}

void formTune::showReading(const std::string& text) {
    labelCurrentDiagValue->setText(Latin1Text(text));
}

void formTune::showDiagnostics(const DiagValues& diag) {
    labelTemperature->setText(QString::number(diag.temperature) + " C");
    labelBatteryVoltage->setText(Latin1Text(FormatBatteryVolts(diag.supply)));
}

void formTune::setDescription(const std::string& text) {
    labelTestDescription->setText(Latin1Text(text));
}

void formTune::appendDescription(const std::string& text) {
    // Adds straight after the present text with no separator, so the caller supplies any space or
    // line break. The next showScreen() replaces the whole text unless it keeps the description.
    labelTestDescription->setText(labelTestDescription->text() + Latin1Text(text));
}

void formTune::enableStepButtons(bool enabled) {
    // Start and Close are left out, so the operator can still close the window while a step is
    // busy.
    for (QPushButton* b : {buttonOk, buttonNext, buttonPrevious}) b->setEnabled(enabled);
    // Qt takes the focus away from a button when it is disabled, so OK gets it back here and the
    // operator can go on from the keyboard.
    if (enabled) buttonOk->setFocus();
}

void formTune::focusOk() {
    buttonOk->setFocus();
}

// ---- the rest of the program

bool formTune::dsr() const {
    // Without a port the answer is false, the same as a port whose DSR is off.
    return port_ && port_->GetDSR();
}

bool formTune::askYesNo(const std::string& question) {
    // Any answer other than Yes counts as no.
    return MsgBox(question, MsgButtons::YesNo) == MsgResult::Yes;
}

void formTune::message(const std::string& text) {
    MsgBoxNamingFiles(text);
}

void formTune::showDacValues() {
    shell_.showOrFocus(WindowId::formDacVals, ForRun(WindowOptions{}, this));
}

void formTune::showPacketTest() {
    shell_.showOrFocus(WindowId::formPacketTst, ForRun(WindowOptions{}, this));
}

// Starts an unattended transfer and returns without its result. True means the window opened and
// this one is registered; the outcome then arrives through ProgrammingComplete(). On false no such
// call is to be expected, and the caller must not wait for it.
bool formTune::programParms(const RadioParms& parms, ParmsRdWrMode mode, int32_t nvxShortId) {
    // Set before the transfer window opens, and it stays set even when a later step returns false.
    currentParms = parms;
    ToolWindow* window = shell_.toolWindow(WindowId::formParmsRdWr);
    if (!window) return false;
    // A transfer window still open from earlier use is closed first, so that the new one starts
    // with these options.
    if (window->loaded()) window->unload();
    // Unloading can leave the window loaded; the run is then given up rather than started in a
    // window with other settings.
    if (window->loaded()) return false;
    if (!shell_.showOrFocus(WindowId::formParmsRdWr,
                            ForRun(UnattendedTransferOptions(mode, nvxShortId), this)))
        return false;
    auto* entry = dynamic_cast<ParmsRdWrWindow*>(window);
    // Registration comes after opening because the inner window is reached through the entry, and
    // it may be null.
    return entry && entry->window() && entry->window()->RegisterForProgComplete(this);
}

// ---- the tool-window entry

void TuneMemory::restore(const std::string& fileName, const std::string& section) {
    // Position and test selection come from the settings file and section given, while the levels
    // have a file of their own.
    WindowMemory::restore(fileName, section);
    ReadTuneSelection(fileName, section, selection);
    ReadTuneLevels(TuneLevelsPath(), levels);
}

void TuneMemory::save(const std::string& fileName, const std::string& section) const {
    WindowMemory::save(fileName, section);
    WriteTuneSelection(fileName, section, selection);
    // Outside engineering mode "tune.ini" is the factory's file, only read. The levels an engineer
    // set would be lost with a failed write: it is told with the settings'.
    if (engineeringFlag && !WriteTuneLevels(TuneLevelsPath(), levels)) NoteUnsavedFile(TuneLevelsPath());
}

// ---- the remote-control link

void formTune::buildRemoteLink(QBoxLayout* layout) {
    checkDdeEnable = new QCheckBox("&DDE En:", this);
    labelDdeSrc = new QLabel("Source", this);
    labelDdeDst = new QLabel("Destination", this);
    labelTest = new QLabel(this);
    auto* row = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{checkDdeEnable, labelDdeSrc, labelDdeDst, labelTest})
        row->addWidget(w);
    layout->addLayout(row);
    connect(checkDdeEnable, &QCheckBox::clicked, this, [this] { checkDdeEnable_Click(); });
    // The callbacks capture this window. The link is a member of it, so they are not kept beyond
    // its life.
    link.onCommands = [this](const std::string& text) { remoteCommands(text); };
    link.onChanged = [this] { showLink(); };
    // setChecked() does not send clicked, so clearing the box here does not call link.setEnabled()
    // a second time.
    link.onUnchecked = [this] { checkDdeEnable->setChecked(false); };
}

void formTune::loadRemoteLink() {
    // Each opening starts counting from 0 with no partner names left over, and only then is the
    // link offered.
    ddeCommandCount = 0;
    link.ddeApp.clear();
    link.ddeTopic.clear();
    link.ddeItem.clear();
    link.offer();
}

void formTune::showLink() {
    labelDdeSrc->setText(Latin1Text(link.sourceText));
    labelDdeDst->setText(Latin1Text(link.destinationText));
    labelTest->setText(Latin1Text(link.statusText));
}

void formTune::remoteCommands(const std::string& text) {
    const TuneRemotePlan plan = PlanTuneRemoteCommands(text, ddeCommandCount);
    // Stored before the steps run: a command text that arrives while Start or OK has a question
    // open then continues from the new count instead of using the same numbers again.
    ddeCommandCount = plan.countAfter;
    // Start and OK may ask the operator, and the window may be gone once they return.
    const QPointer<formTune> self(this);
    for (const TuneRemoteStep& step : plan.steps) {
        switch (step.command) {
            case TuneRemoteCommand::Start:
                logic.start();
                break;
            case TuneRemoteCommand::Ok:
                logic.ok();
                break;
            case TuneRemoteCommand::PageUp:
                // Goes through the key handler, so a remote trim obeys the same conditions as the
                // operator's own key.
                Form_KeyDown(Qt::Key_PageUp, Qt::NoModifier);
                break;
            case TuneRemoteCommand::PageDown:
                Form_KeyDown(Qt::Key_PageDown, Qt::NoModifier);
                break;
        }
        // The pointer is tested first, because loaded_ is a member and must not be read once the
        // window is deleted. The remaining steps are dropped without an answer.
        if (!self || !loaded_) return;
        // Sent after the command has run, so the partner gets one answer for each finished step,
        // in the order of the plan.
        link.answer(step.answer);
    }
}

}  // namespace tgx
