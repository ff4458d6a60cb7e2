#include "tuning/formtempcomp.h"

#include <QGridLayout>

namespace tgx {

namespace {
QString latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
}  // namespace

formTempComp::formTempComp(ShellHost& shell, const WindowOptions&) : TestModeForm(shell) {
    setWindowTitle("RSSI Temp Comp");
    auto* grid = new QGridLayout(this);
    labelProg = new QLabel("Getting Modem Settings...", this);
    labelFreq = new QLabel("Please Wait", this);
    labelLevel = new QLabel("......................", this);
    labelSavedA2D = new QLabel("0", this);
    labelTemp = new QLabel("0 C", this);
    labelRssiA2D = new QLabel("0", this);
    buttonOk = new QPushButton("&OK", this);
    buttonSkip = new QPushButton("S&kip", this);
    buttonSkipToEnd = new QPushButton("&Skip to End", this);
    buttonSkipToEnd->setToolTip("Skips to End to Build and/or Program Temperature Table.");
    buttonClear = new QPushButton("C&lear", this);
    buttonCancel = new QPushButton("&Cancel", this);
    grid->addWidget(labelProg, 0, 0, 1, 5);
    grid->addWidget(labelFreq, 1, 0, 1, 5);
    grid->addWidget(labelLevel, 2, 0, 1, 5);
    grid->addWidget(new QLabel("Saved A/D:", this), 3, 0);
    grid->addWidget(labelSavedA2D, 3, 1);
    grid->addWidget(new QLabel("Temperature:", this), 4, 0);
    grid->addWidget(labelTemp, 4, 1);
    grid->addWidget(new QLabel("RSSI A/D Value:", this), 5, 0);
    grid->addWidget(labelRssiA2D, 5, 1);
    grid->addWidget(buttonOk, 6, 0);
    grid->addWidget(buttonSkip, 6, 1);
    grid->addWidget(buttonSkipToEnd, 6, 2);
    grid->addWidget(buttonClear, 6, 3);
    grid->addWidget(buttonCancel, 6, 4);
    connect(buttonOk, &QPushButton::clicked, this, [this] {
        if (PortReadyForStep(logic.protocol.port())) logic.buttonOk();
    });
    connect(buttonSkip, &QPushButton::clicked, this, [this] { logic.buttonSkip(); });
    connect(buttonSkipToEnd, &QPushButton::clicked, this, [this] { logic.buttonSkipToEnd(); });
    connect(buttonClear, &QPushButton::clicked, this, [this] { logic.buttonClear(); });
    connect(buttonCancel, &QPushButton::clicked, this, [this] { logic.buttonCancel(); });
}

void formTempComp::Form_Load(QMdiSubWindow* sub) {
    loadTest(sub, true);
    logic.load();
}

void formTempComp::unloading() {
    logic.leave();
    TestModeForm::unloading();
}

void formTempComp::showStatus(const std::string& prog) {
    labelProg->setText(latin1(prog));
}

void formTempComp::showPoint(const std::string& freq, const std::string& level, const std::string& savedA2D) {
    labelFreq->setText(latin1(freq));
    labelLevel->setText(latin1(level));
    labelSavedA2D->setText(latin1(savedA2D));
}

void formTempComp::showTemperature(const std::string& text) {
    labelTemp->setText(latin1(text));
}

void formTempComp::showRssiA2D(int16_t value) {
    labelRssiA2D->setText(QString::number(value));
}

void formTempComp::enableOk(bool enabled) {
    buttonOk->setEnabled(enabled);
    if (enabled) buttonOk->setFocus();
}

bool formTempComp::programParms(const RadioParms& parms) {
    return ProgramThroughParmsRdWr(shell_, parms, 15);
}

}  // namespace tgx
