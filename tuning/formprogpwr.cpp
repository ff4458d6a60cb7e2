#include "tuning/formprogpwr.h"

#include <QApplication>
#include <QGridLayout>
#include <QKeyEvent>

#include "transfer/editops.h"

namespace tgx {

namespace {
QString hexText(int16_t value) {
    return QString::fromLatin1(HexByteText(value).c_str());
}
}  // namespace

formProgPwr::formProgPwr(ShellHost& shell, const WindowOptions&) : TestModeForm(shell) {
    setWindowTitle("Calibrate Power Table");
    auto* grid = new QGridLayout(this);
    labelProg = new QLabel("Getting Modem Settings...", this);
    labelFreq = new QLabel("Please Wait", this);
    labelLevel = new QLabel("......................", this);
    labelPwrAdj = new QLabel("0", this);
    labelPwrAdjHex = new QLabel("0x00", this);
    labelPwrA2D = new QLabel("0", this);
    labelPwrA2DHex = new QLabel("0x00", this);
    buttonOk = new QPushButton("&OK", this);
    buttonCancel = new QPushButton("&Cancel", this);
    buttonClear = new QPushButton("C&lear", this);
    grid->addWidget(labelProg, 0, 0, 1, 3);
    grid->addWidget(labelFreq, 1, 0, 1, 3);
    grid->addWidget(labelLevel, 2, 0, 1, 3);
    grid->addWidget(new QLabel("Power Adjust:", this), 3, 0);
    grid->addWidget(labelPwrAdj, 3, 1);
    grid->addWidget(labelPwrAdjHex, 3, 2);
    grid->addWidget(new QLabel("Power A/D Value:", this), 4, 0);
    grid->addWidget(labelPwrA2D, 4, 1);
    grid->addWidget(labelPwrA2DHex, 4, 2);
    grid->addWidget(buttonOk, 5, 0);
    grid->addWidget(buttonClear, 5, 1);
    grid->addWidget(buttonCancel, 5, 2);
    connect(buttonOk, &QPushButton::clicked, this, [this] {
        if (PortReadyForStep(logic.protocol.port())) logic.buttonOk();
    });
    connect(buttonClear, &QPushButton::clicked, this, [this] { logic.buttonClear(); });
    connect(buttonCancel, &QPushButton::clicked, this, [this] {
        logic.leave();
        Unload();
    });
}

void formProgPwr::Form_Load(QMdiSubWindow* sub) {
    loadTest(sub, true);
    logic.rxFreqOffset = rxFreqOffset;
    logic.txFreqOffset = txFreqOffset;
    logic.load();
    qApp->installEventFilter(this);
}

void formProgPwr::unloading() {
    qApp->removeEventFilter(this);
    // A close from the title bar or the shell: the transmitter is not left on.
    logic.leave();
    TestModeForm::unloading();
}

bool formProgPwr::Form_KeyDown(int key, Qt::KeyboardModifiers modifiers) {
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (modifiers & (Qt::ShiftModifier | Qt::AltModifier)) return false;
    switch (key) {
        case Qt::Key_PageUp:
            logic.stepPowerDac(ctrl ? 10 : 1);
            return true;
        case Qt::Key_PageDown:
            logic.stepPowerDac(ctrl ? 246 : 255);
            return true;
        case Qt::Key_F9:
            if (ctrl) return false;
            logic.frame.fetchCurrentParms();
            return true;
        default:
            return false;
    }
}

bool formProgPwr::eventFilter(QObject* watched, QEvent* event) {
    const QKeyEvent* key = loaded_ ? KeyPressWithin(*this, watched, event) : nullptr;
    return key && Form_KeyDown(key->key(), key->modifiers());
}

void formProgPwr::showStatus(const std::string& prog, const std::string& freq, const std::string& level) {
    labelProg->setText(QString::fromLatin1(prog.c_str()));
    labelFreq->setText(QString::fromLatin1(freq.c_str()));
    showLevel(level);
}

void formProgPwr::showLevel(const std::string& level) {
    labelLevel->setText(QString::fromLatin1(level.c_str()));
}

void formProgPwr::showPowerAdjust(int16_t dac) {
    labelPwrAdj->setText(QString::number(dac));
    labelPwrAdjHex->setText(hexText(dac));
}

void formProgPwr::showPowerA2D(int16_t value) {
    labelPwrA2D->setText(QString::number(value));
    labelPwrA2DHex->setText(hexText(value));
}

void formProgPwr::enableOk(bool enabled) {
    buttonOk->setEnabled(enabled);
    if (enabled) buttonOk->setFocus();
}

bool OpenProgPwr(ShellHost& shell, int32_t rxFreqOffset, int32_t txFreqOffset) {
    ToolWindow* window = shell.toolWindow(WindowId::formProgPwr);
    if (!window) return false;
    if (window->loaded()) window->unload();
    formProgPwr::rxFreqOffset = rxFreqOffset;
    formProgPwr::txFreqOffset = txFreqOffset;
    return shell.showOrFocus(WindowId::formProgPwr);
}

bool formProgPwr::programParms(const RadioParms& parms) {
    return ProgramThroughParmsRdWr(shell_, parms, 15);
}

}  // namespace tgx
