/*
 * Builds the receive-gain window's value fields and level display, and moves values between them
 * and the logic. Form_Load fills in the goal, delta and adjust factor, OK copies all four fields
 * into the logic and its solver, and the logic reports back through showGain, showPeak and
 * enableFields.
 */
#include "tuning/formrxgain.h"

#include "controls/numfield/spinval.h"
#include "core/modes.h"
#include "diagnostics/diagconv.h"
#include "diagnostics/diagformat.h"
#include "windowbase/fielddrag.h"

namespace tgx {

namespace {
// All fields share the lower limit 0. The length leaves room for the decimal point: "999.999"
// takes 7 characters, "5.00" takes 4.
Spinval* valueField(QWidget* parent, int type, const char* format, double max, int length, double inc,
                    double pageInc) {
    auto* f = new Spinval(parent);
    f->setNumType(type);
    f->setNumFormat(format);
    f->setNumMin(0);
    f->setNumMax(max);
    f->setMaxLength(length);
    f->setNumIncUpDn(inc);
    f->setNumIncPageUpDn(pageInc);
    return f;
}
}  // namespace

formRxGain::formRxGain(ShellHost& shell, const WindowOptions& options)
    : CalibrationForm(shell, options,
                      {.caption = kCaption,
                       .programMode = ParmsRdWrMode::CopyCurrentProduction,
                       .dsrEvents = false,
                       .waitForConnect = true}) {
    textGainAdj = valueField(this, numfield::DecimalByte, "0", 255, 3, 1, 10);
    textAutoRxGainVpp = valueField(this, numfield::UserFloat, "0.0", 5.0, 3, 0.1, 1.0);
    textDeltaVpp = valueField(this, numfield::UserFloat, "0.00", 5.0, 4, 0.01, 0.1);
    textAdjustFactor = valueField(this, numfield::UserFloat, "0.000", 999.999, 7, 0.001, 0.1);
    auto* drag = new FieldDragCopy(this);
    for (Spinval* f : {textGainAdj, textAutoRxGainVpp, textDeltaVpp, textAdjustFactor}) drag->add(f);
    panelCurrentLevel = new QProgressBar(this);
    panelCurrentLevel->setRange(0, 100);
    panelCurrentLevel->setTextVisible(false);
    labelCurrentLevel = new QLabel("0.0 Vpp", this);
    addRow("Rx Gain Adj:", textGainAdj);
    addRow("&Rx Level Vpp Goal:", textAutoRxGainVpp);
    addRow("Delta to Complete (V):", textDeltaVpp);
    addRow("Adjust Factor (V):", textAdjustFactor);
    addRow("Rx Level", panelCurrentLevel);
    addRow(nullptr, labelCurrentLevel);
    // The six rows above fill grid rows 3 to 8, which puts the buttons in row 9; a row added after
    // this call would land on top of them.
    placeButtons();
}

void formRxGain::Form_Load(QMdiSubWindow* sub) {
    // The flag and the fields are set before the base Form_Load, because that one ends in
    // logic.load(), which may then rely on them.
    logic.engineering = engineeringFlag;
    textAutoRxGainVpp->setNumVal(options().autoRxGainVpp);
    textDeltaVpp->setNumVal(0.05);
    textAdjustFactor->setNumVal(64.0);
    CalibrationForm::Form_Load(sub);
}

void formRxGain::okClicked() {
    // This override replaces the base handler, so it repeats the port check. When the port is not
    // ready, the logic keeps the values of the previous OK.
    if (!PortReadyForStep(logic.protocol.port())) return;
    logic.gainAdj = static_cast<int>(textGainAdj->NumVal());
    // The solver sees the fields only here: a value edited later counts from the next OK.
    logic.solver.goalVpp = static_cast<float>(textAutoRxGainVpp->NumVal());
    logic.solver.deltaVpp = static_cast<float>(textDeltaVpp->NumVal());
    logic.solver.adjustFactor = textAdjustFactor->NumVal();
    logic.buttonOk();
}

void formRxGain::showGain(int gain) {
    textGainAdj->setNumVal(gain);
}

void formRxGain::showPeak(float volts) {
    SetLatin1Text(labelCurrentLevel, FormatPattern(volts, "0.0 V"));
    panelCurrentLevel->setValue(VppPercent(volts));
}

void formRxGain::enableFields(bool enabled) {
    for (Spinval* f : {textGainAdj, textAutoRxGainVpp, textDeltaVpp, textAdjustFactor})
        f->setEnabled(enabled);
}

}  // namespace tgx
