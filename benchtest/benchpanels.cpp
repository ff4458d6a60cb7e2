/*
 * Builds the controls that both bench windows hold and writes readings into them.
 * BenchPanel::build makes the widgets first and places them afterwards, calling the builders of
 * the adjust, diagnostics and level panels on the way and then handing the level panel pointers to
 * the status label and two checks it shares. The show and set methods write through pointers that
 * are null until the builders have run, so build comes first. The widgets are made with a Qt
 * parent, which deletes them; the panels themselves only point at them.
 */
#include "benchtest/benchpanels.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>

#include "controls/numfield/numengine.h"
#include "controls/numfield/spinval.h"
#include "diagnostics/diagconv.h"
#include "diagnostics/diagformat.h"
#include "platform/latin1.h"
#include "windowbase/editops.h"
#include "windowbase/fielddrag.h"
#include "windowbase/textfit.h"

namespace tgx {

// A null label is passed over, so a caller need not test for a control that was not built.
void SetLabelText(QLabel* label, const std::string& text) {
    if (label) label->setText(Latin1Text(text));
}

void AddBenchRow(QWidget* form, QGridLayout* grid, int& row, const char* caption, QWidget* control) {
    grid->addWidget(new QLabel(caption, form), row, 0);
    // The row moves on only after the control is placed, so caption and control share one row and
    // the next call starts below them.
    grid->addWidget(control, row++, 1);
}

Spinval* BenchFrequencyField(QWidget* parent, bool steps, bool locked) {
    auto* f = new Spinval(parent);
    f->setNumType(numfield::RadioFrequency);
    f->setNumFormat("0.000000");
    f->setNumMin(100);
    f->setNumMax(999);
    // Ten characters hold the longest value in this format: three digits, the point and six
    // decimals, as in 999.000000.
    f->setMaxLength(10);
    if (steps) {
        f->setNumIncUpDn(0.01);
        f->setNumIncPageUpDn(0.1);
        f->setNumIncCtrlUpDn(1.0);
        f->setNumIncCtrlPageUpDn(10.0);
    }
    if (locked) f->setLocked(true);
    return f;
}

void BenchPanel::build(QWidget* form, QGridLayout* grid, int& row, const BenchPanelSetup& setup) {
    // One flag settles both arguments: typed frequencies get the step sizes, and frequencies that
    // are not typed are locked.
    textRxFreq = BenchFrequencyField(form, setup.typedFrequencies, !setup.typedFrequencies);
    textTxFreq = BenchFrequencyField(form, setup.typedFrequencies, !setup.typedFrequencies);
    auto* synth = new QGroupBox("Synthesi&zer", form);
    auto* synthLayout = new QHBoxLayout(synth);
    optionSa7025Synth = new QRadioButton("SA7025", synth);
    optionSa7026Synth = new QRadioButton("SA7026/SA8026", synth);
    optionSa7025Synth->setChecked(true);
    synthLayout->addWidget(optionSa7025Synth);
    synthLayout->addWidget(optionSa7026Synth);
    scrollRssiThreshold = new QScrollBar(Qt::Horizontal, form);
    scrollRssiThreshold->setRange(0, kRssiThresholdMax);
    scrollRssiThreshold->setSingleStep(1);
    scrollRssiThreshold->setPageStep(10);
    // The bar starts at 0 and gives no valueChanged signal for that, so the label needs its first
    // text here.
    labelRssiThreshold = new QLabel("-130 dBm", form);
    comboTransmitMode = new QComboBox(form);
    FillTransmitModes(comboTransmitMode);
    textDirectDac = new Spinval(form);
    textDirectDac->setNumType(numfield::SignedUserDecimal);
    // The range spans signed and unsigned options together, and four characters are enough for
    // -128. The chosen option's own range is applied by ClampedSetting when the value is sent: 200
    // passes here but becomes 127 for RSSI cal.
    textDirectDac->setNumMin(-128);
    textDirectDac->setNumMax(255);
    textDirectDac->setMaxLength(4);
    if (setup.typedFrequencies) {
        textDirectDac->setNumIncUpDn(1);
        textDirectDac->setNumIncPageUpDn(10);
    }
    buttonDirectDac = new QPushButton("&Send", form);
    // The production window's frequencies are locked: they drag but take no drop.
    auto* drag = new FieldDragCopy(form);
    drag->addUnlessLocked(textRxFreq);
    drag->addUnlessLocked(textTxFreq);
    drag->add(textDirectDac);
    buttonClose = new QPushButton("&Close", form);
    if (setup.lineAndLinkChecks) {
        checkTest = new QCheckBox("Test&1", form);
        checkTest->setChecked(true);
    }
    checkDiagEn = new QCheckBox("Dia&g En:", form);
    checkDiagEn->setChecked(true);
    checkPeakAndRevPwr = new QCheckBox("&Vpp", form);
    checkDbmPwr = new QCheckBox("Power in d&Bm:", form);
    if (setup.lineAndLinkChecks) checkDdeEnable = new QCheckBox("&DDE En:", form);

    AddBenchRow(form, grid, row, setup.rxFreqCaption, textRxFreq);
    AddBenchRow(form, grid, row, setup.txFreqCaption, textTxFreq);
    grid->addWidget(synth, row++, 0, 1, 2);
    AddBenchRow(form, grid, row, "Carr&ier:", scrollRssiThreshold);
    grid->addWidget(labelRssiThreshold, row++, 1);
    AddBenchRow(form, grid, row, setup.txModeCaption, comboTransmitMode);
    grid->addWidget(adjust.build(form), row++, 0, 1, 2);
    AddBenchRow(form, grid, row, setup.directDacCaption, textDirectDac);
    grid->addWidget(buttonDirectDac, row++, 1);
    // The third column has fixed rows, whatever `row` has reached: the diagnostics take rows 0 to
    // 7, the level display 8 and 9, and the status label 10.
    grid->addWidget(diags.build(form), 0, 2, 8, 1);
    grid->addWidget(level.build(form), 8, 2, 2, 1);
    // Adding the label to this grid takes it out of the layout of the diagnostics frame, where
    // diags.build had put it.
    grid->addWidget(diags.labelXcvrStatus, 10, 2);
    // The level display works on these same widgets rather than on copies. The assignments must
    // follow diags.build and the making of the checks, or null pointers would be handed over.
    level.labelXcvrStatus = diags.labelXcvrStatus;
    level.checkPeakAndRevPwr = checkPeakAndRevPwr;
    level.checkDbmPwr = checkDbmPwr;
    // The casts give the list one element type. A check that this window does not have is null and
    // uses up no row, so the others close up.
    for (QWidget* w : {static_cast<QWidget*>(checkTest), static_cast<QWidget*>(checkDiagEn),
                       static_cast<QWidget*>(checkPeakAndRevPwr), static_cast<QWidget*>(checkDbmPwr),
                       static_cast<QWidget*>(checkDdeEnable)})
        if (w) grid->addWidget(w, row++, 0);
    for (const char* help : setup.keyHelp) {
        // The key legend wraps rather than make the window wider than the client area.
        auto* legend = new QLabel(help, form);
        legend->setWordWrap(true);
        grid->addWidget(legend, row++, 0, 1, 3);
    }
    grid->addWidget(buttonClose, row++, 2);
    // The controls were made in another order than they stand in.
    TabInGridOrder(grid);

    // The lambda reaches the label through the panel, while the connection lasts as long as the
    // bar and the form. The panel must therefore not be destroyed or moved before them.
    QObject::connect(scrollRssiThreshold, &QScrollBar::valueChanged, form, [this](int value) {
        SetLabelText(labelRssiThreshold, FormatRssiDbm(static_cast<int16_t>(value)));
    });
}

void BenchPanel::synthChosen(bool sa7026) {
    // The selection moves to the power option before the CN/FC button is disabled, because
    // disabling a checked radio button leaves it checked and selected() would go on returning
    // CnFc.
    if (!sa7026 && adjust.optionCnFcAdjSelect->isChecked()) adjust.optionAdjSelect[0]->setChecked(true);
    adjust.optionCnFcAdjSelect->setEnabled(sa7026);
}

void BenchPanel::showThreshold(int16_t threshold) {
    // A threshold outside the bar's range stops at its end: 120 shows as 90 and -5 as 0. When this
    // changes the bar's value, the label follows through the connection made in build.
    scrollRssiThreshold->setValue(std::clamp<int>(threshold, 0, kRssiThresholdMax));
}

QGroupBox* DiagPanel::build(QWidget* parent) {
    frameDiags = new QGroupBox("Diagnostics:", parent);
    auto* grid = new QGridLayout(frameDiags);
    int row = 0;
    // The label pointer is taken by reference, so each call lays out a row and sets the panel's
    // member at once. The order of the calls is the order of the rows.
    auto add = [&](const char* caption, QLabel*& value) {
        grid->addWidget(new QLabel(caption, frameDiags), row, 0);
        value = new QLabel(frameDiags);
        grid->addWidget(value, row++, 1);
        // The values come once the modem answers: each keeps room for the widest reading (a power
        // in dBm with its decimal), so that the window opens wide enough to show them whole.
        GrowToText(value, "-130.0 dBm");
    };
    add("Unit ID:", labelUnitId);
    add("RSSI Level:", labelRssiLevel);
    add("Forward Power:", labelFwdPwr);
    add("Reverse Power:", labelRevPwr);
    add("Battery Voltage:", labelBatteryVoltage);
    add("Temperature:", labelTemperature);
    add("XCVR Status:", labelXcvrStatus);
    add("External I/O 1:", labelAnalog1);
    add("External I/O 2:", labelAnalog2);
    add("Preamble Good:", labelPreambleGood);
    add("Preamble Total:", labelPreambleTotal);
    labelXcvrStatus->setText("Rx'ing");
    return frameDiags;
}

// Rewrites the reading labels from the record but leaves the transceiver status alone, as the
// level display holds that label too. The power unit is chosen anew at each call, so a changed dBm
// check shows with the next record.
void DiagPanel::show(const DiagValues& d, bool dbmPwr) {
    SetLabelText(labelUnitId, std::to_string(d.unitId));
    SetLabelText(labelRssiLevel, FormatPattern(d.rssi, "0 dBm"));
    SetLabelText(labelBatteryVoltage, FormatBatteryVolts(d.supply));
    SetLabelText(labelTemperature, FormatPattern(d.temperature, "0 C"));
    SetLabelText(labelFwdPwr, dbmPwr ? FormatPowerDbm(d.fwdPower) : FormatPowerWatts(d.fwdPower));
    SetLabelText(labelRevPwr, dbmPwr ? FormatPowerDbm(d.revPower) : FormatPowerWatts(d.revPower));
    SetLabelText(labelAnalog1, FormatAnalogVolts(d.ext1));
    SetLabelText(labelAnalog2, FormatAnalogVolts(d.ext2));
    SetLabelText(labelPreambleGood, std::to_string(d.goodCount));
    SetLabelText(labelPreambleTotal, std::to_string(d.totalCount));
}

void DiagPanel::forgetPowers() {
    // Only the texts are emptied; the next show() fills them again.
    labelFwdPwr->clear();
    labelRevPwr->clear();
}

QWidget* LevelPanel::build(QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    labelTitleLevel = new QLabel("RSSI", box);
    labelCurrentLevel = new QLabel("---- dBm", box);
    panelCurrentLevel = new QProgressBar(box);
    // The bar counts in percent, so a level is converted before it is set here.
    panelCurrentLevel->setRange(0, 100);
    panelCurrentLevel->setValue(0);
    layout->addWidget(labelTitleLevel);
    layout->addWidget(labelCurrentLevel);
    layout->addWidget(panelCurrentLevel);
    // The cell spans rows as tall as the adjustments box: the title, value and bar stay together on top.
    layout->addStretch(1);
    return box;
}

QGroupBox* AdjustPanel::build(QWidget* parent) {
    // The captions must stand in the order of AdjustOption: selected() casts a button's index to
    // the option, and setValue() uses the option as an index into the labels. A caption moved
    // alone would name the wrong adjustment.
    static constexpr const char* kCaptions[8] = {
        "Power Adj:",   "Power Cal Adj:", "Mod Flatness Adj:", "Tx Deviation Adj:",
        "Rx Gain Adj:", "RSSI Cal Adj:",  "Front-End Adj:",    "Freq Warp Adj:"};
    frameAdjustments = new QGroupBox("Ad&justments:", parent);
    auto* grid = new QGridLayout(frameAdjustments);
    for (int i = 0; i < 8; ++i) {
        optionAdjSelect[static_cast<size_t>(i)] = new QRadioButton(kCaptions[i], frameAdjustments);
        grid->addWidget(optionAdjSelect[static_cast<size_t>(i)], i, 0);
    }
    optionCnFcAdjSelect = new QRadioButton("Rx CN Ad&j:", frameAdjustments);
    // Row 8 matches the value of CnFc, so the ninth value label made below lands beside this
    // button.
    grid->addWidget(optionCnFcAdjSelect, 8, 0);
    for (int i = 0; i < kAdjustOptions; ++i) {
        valueLabels[static_cast<size_t>(i)] = new QLabel("0", frameAdjustments);
        grid->addWidget(valueLabels[static_cast<size_t>(i)], i, 1);
    }
    // The buttons share a parent and so exclude one another. Without a first choice here
    // selected() would fall through to CnFc.
    optionAdjSelect[0]->setChecked(true);
    return frameAdjustments;
}

AdjustOption AdjustPanel::selected() const {
    for (size_t i = 0; i < optionAdjSelect.size(); ++i)
        if (optionAdjSelect[i]->isChecked()) return static_cast<AdjustOption>(i);
    return AdjustOption::CnFc;
}

void AdjustPanel::setValue(AdjustOption option, int value) {
    // The option is used as an index without a check, so it must be one of the nine enumerators.
    valueLabels[static_cast<size_t>(option)]->setText(QString::number(value));
}

void FillBenchRadioTypes(QComboBox* box) {
    int32_t data = 0;
    // Each name carries its place in the list as data, from Q610 with 0 to Q647 with 4. A name put
    // in between would renumber those after it.
    for (const char* name : {"Q610", "Q620", "Q690", "Q657", "Q647"}) box->addItem(name, data++);
}

void FillTransmitModes(QComboBox* box) {
    // The mode is the item's data, not its index, as the numbers skip 2: Random Data stands at
    // index 2 but carries 4.
    box->addItem("Tone", 1);
    box->addItem("Mod Balance", 3);
    box->addItem("Random Data", 4);
    box->addItem("No Modulation", 5);
}

}  // namespace tgx
