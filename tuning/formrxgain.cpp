#include "tuning/formrxgain.h"

#include <QGridLayout>
#include <cstdio>

#include "controls/numfield/spinval.h"
#include "core/modes.h"
#include "diagnostics/diagconv.h"

namespace tgx {

namespace {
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

formRxGain::formRxGain(ShellHost& shell, const WindowOptions&) : TestModeForm(shell) {
    setWindowTitle("Auto Rx Gain Adjust");
    auto* grid = new QGridLayout(this);
    labelProg = new QLabel("Getting Modem Settings...", this);
    labelFreq = new QLabel("Please Wait", this);
    textGainAdj = valueField(this, numfield::DecimalByte, "0", 255, 3, 1, 10);
    textAutoRxGainVpp = valueField(this, numfield::UserFloat, "0.0", 5.0, 3, 0.1, 1.0);
    textDeltaVpp = valueField(this, numfield::UserFloat, "0.00", 5.0, 4, 0.01, 0.1);
    textAdjustFactor = valueField(this, numfield::UserFloat, "0.000", 999.999, 7, 0.001, 0.1);
    panelCurrentLevel = new QProgressBar(this);
    panelCurrentLevel->setRange(0, 100);
    panelCurrentLevel->setTextVisible(false);
    labelCurrentLevel = new QLabel("0.0 Vpp", this);
    buttonOk = new QPushButton("&OK", this);
    buttonCancel = new QPushButton("&Cancel", this);
    grid->addWidget(labelProg, 0, 0, 1, 2);
    grid->addWidget(labelFreq, 1, 0, 1, 2);
    grid->addWidget(new QLabel("......................", this), 2, 0, 1, 2);
    grid->addWidget(new QLabel("Rx Gain Adj:", this), 3, 0);
    grid->addWidget(textGainAdj, 3, 1);
    grid->addWidget(new QLabel("&Rx Level Vpp Goal:", this), 4, 0);
    grid->addWidget(textAutoRxGainVpp, 4, 1);
    grid->addWidget(new QLabel("Delta to Complete (V):", this), 5, 0);
    grid->addWidget(textDeltaVpp, 5, 1);
    grid->addWidget(new QLabel("Adjust Factor (V):", this), 6, 0);
    grid->addWidget(textAdjustFactor, 6, 1);
    grid->addWidget(new QLabel("Rx Level", this), 7, 0);
    grid->addWidget(panelCurrentLevel, 7, 1);
    grid->addWidget(labelCurrentLevel, 8, 1);
    grid->addWidget(buttonOk, 9, 0);
    grid->addWidget(buttonCancel, 9, 1);
    connect(buttonOk, &QPushButton::clicked, this, [this] { buttonOk_Click(); });
    connect(buttonCancel, &QPushButton::clicked, this, [this] { Unload(); });
}

void formRxGain::Form_Load(QMdiSubWindow* sub) {
    loadTest(sub, false);
    logic.rxFreqOffset = rxFreqOffset;
    logic.txFreqOffset = txFreqOffset;
    logic.engineering = engineeringFlag;
    textAutoRxGainVpp->setNumVal(autoRxGainVpp);
    textDeltaVpp->setNumVal(0.05);
    textAdjustFactor->setNumVal(64.0);
    logic.load();
}

void formRxGain::buttonOk_Click() {
    if (!PortReadyForStep(logic.protocol.port())) return;
    logic.gainAdj = static_cast<int>(textGainAdj->NumVal());
    logic.solver.goalVpp = static_cast<float>(textAutoRxGainVpp->NumVal());
    logic.solver.deltaVpp = static_cast<float>(textDeltaVpp->NumVal());
    logic.solver.adjustFactor = textAdjustFactor->NumVal();
    logic.buttonOk();
}

void formRxGain::unloading() {
    logic.leave();
    TestModeForm::unloading();
}

void formRxGain::showStatus(const std::string& prog, const std::string& freq) {
    labelProg->setText(QString::fromLatin1(prog.c_str()));
    labelFreq->setText(QString::fromLatin1(freq.c_str()));
}

void formRxGain::showGain(int gain) {
    textGainAdj->setNumVal(gain);
}

void formRxGain::showPeak(float volts) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f V", static_cast<double>(volts));
    labelCurrentLevel->setText(QString::fromLatin1(text));
    panelCurrentLevel->setValue(VppPercent(volts));
}

void formRxGain::enableOk(bool enabled) {
    buttonOk->setEnabled(enabled);
    if (enabled) buttonOk->setFocus();
}

void formRxGain::enableFields(bool enabled) {
    for (Spinval* f : {textGainAdj, textAutoRxGainVpp, textDeltaVpp, textAdjustFactor})
        f->setEnabled(enabled);
}

bool formRxGain::programParms(const RadioParms& parms) {
    return ProgramThroughParmsRdWr(shell_, parms, 14);
}

bool OpenRxGain(ShellHost& shell, int32_t rxFreqOffset, int32_t txFreqOffset, float goalVpp) {
    ToolWindow* window = shell.toolWindow(WindowId::formRxGain);
    if (!window) return false;
    if (window->loaded()) window->unload();
    formRxGain::rxFreqOffset = rxFreqOffset;
    formRxGain::txFreqOffset = txFreqOffset;
    formRxGain::autoRxGainVpp = goalVpp;
    return shell.showOrFocus(WindowId::formRxGain);
}

}  // namespace tgx
