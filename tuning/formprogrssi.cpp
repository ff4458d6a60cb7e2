#include "tuning/formprogrssi.h"

#include <QGridLayout>

#include "deck/caltables.h"

namespace tgx {

namespace {
QString latin1(const std::string& text) {
    return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}
QString hexText(int16_t value) {
    return QString::fromLatin1(HexByteText(value).c_str());
}
}  // namespace

formProgRssi::formProgRssi(ShellHost& shell, const WindowOptions&) : TestModeForm(shell) {
    setWindowTitle("Calibrate RSSI Table");
    waitForConnect = true;
    auto* grid = new QGridLayout(this);
    labelProg = new QLabel("Getting Modem Settings...", this);
    labelFreq = new QLabel("Please Wait", this);
    labelLevel = new QLabel("......................", this);
    labelRssiA2D = new QLabel("0", this);
    labelRssiA2DHex = new QLabel("0x00", this);
    labelTemp = new QLabel("0 C", this);
    labelTempA2DHex = new QLabel("0x00", this);
    buttonOk = new QPushButton("&OK", this);
    buttonCancel = new QPushButton("&Cancel", this);
    buttonClear = new QPushButton("C&lear", this);
    grid->addWidget(labelProg, 0, 0, 1, 3);
    grid->addWidget(labelFreq, 1, 0, 1, 3);
    grid->addWidget(labelLevel, 2, 0, 1, 3);
    grid->addWidget(new QLabel("RSSI A/D Value:", this), 3, 0);
    grid->addWidget(labelRssiA2D, 3, 1);
    grid->addWidget(labelRssiA2DHex, 3, 2);
    grid->addWidget(new QLabel("Temperature:", this), 4, 0);
    grid->addWidget(labelTemp, 4, 1);
    grid->addWidget(labelTempA2DHex, 4, 2);
    grid->addWidget(buttonOk, 5, 0);
    grid->addWidget(buttonClear, 5, 1);
    grid->addWidget(buttonCancel, 5, 2);
    connect(buttonOk, &QPushButton::clicked, this, [this] {
        if (PortReadyForStep(logic.protocol.port())) logic.buttonOk();
    });
    connect(buttonClear, &QPushButton::clicked, this, [this] { logic.buttonClear(); });
    connect(buttonCancel, &QPushButton::clicked, this, [this] { Unload(); });
}

void formProgRssi::Form_Load(QMdiSubWindow* sub) {
    loadTest(sub, true);
    logic.rxFreqOffset = rxFreqOffset;
    logic.txFreqOffset = txFreqOffset;
    logic.load();
}

void formProgRssi::unloading() {
    logic.leave();
    TestModeForm::unloading();
}

void formProgRssi::showStatus(const std::string& prog, const std::string& freq, const std::string& level) {
    labelProg->setText(latin1(prog));
    labelFreq->setText(latin1(freq));
    showLevel(level);
}

void formProgRssi::showLevel(const std::string& level) {
    labelLevel->setText(latin1(level));
}

void formProgRssi::showTemperature(int16_t index) {
    labelTempA2DHex->setText(hexText(index));
    labelTemp->setText(latin1(TempIndexToText(index)));
}

void formProgRssi::showRssiA2D(int16_t value) {
    labelRssiA2D->setText(QString::number(value));
    labelRssiA2DHex->setText(hexText(value));
}

void formProgRssi::enableOk(bool enabled) {
    buttonOk->setEnabled(enabled);
    if (enabled) buttonOk->setFocus();
}

bool formProgRssi::programParms(const RadioParms& parms) {
    return ProgramThroughParmsRdWr(shell_, parms, 15);
}

bool OpenProgRssi(ShellHost& shell, int32_t rxFreqOffset, int32_t txFreqOffset) {
    ToolWindow* window = shell.toolWindow(WindowId::formProgRssi);
    if (!window) return false;
    if (window->loaded()) window->unload();
    formProgRssi::rxFreqOffset = rxFreqOffset;
    formProgRssi::txFreqOffset = txFreqOffset;
    return shell.showOrFocus(WindowId::formProgRssi);
}

}  // namespace tgx
