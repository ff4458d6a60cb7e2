/*
 * Builds the power calibration window's read-outs and turns key presses into logic calls. An
 * application-wide event filter, in place from Form_Load to unloading, hands presses to
 * Form_KeyDown, which steps the power DAC or fetches the modem's parameters again.
 */
#include "tuning/formprogpwr.h"

#include <QApplication>
#include <QKeyEvent>

#include "windowbase/editops.h"

namespace tgx {

formProgPwr::formProgPwr(ShellHost& shell, const WindowOptions& options)
    : CalibrationForm(shell, options,
                      {.caption = kCaption, .programMode = ParmsRdWrMode::WriteCurrentProduction}) {
    labelPwrAdj = new QLabel("0", this);
    labelPwrAdjHex = new QLabel("0x00", this);
    labelPwrA2D = new QLabel("0", this);
    labelPwrA2DHex = new QLabel("0x00", this);
    addRow("Power Adjust:", labelPwrAdj, labelPwrAdjHex);
    addRow("Power A/D Value:", labelPwrA2D, labelPwrA2DHex);
    placeButtons();
}

void formProgPwr::Form_Load(QMdiSubWindow* sub) {
    CalibrationForm::Form_Load(sub);
    qApp->installEventFilter(this);
}

void formProgPwr::unloading() {
    // Removed before the base class has the logic leave, so no key press steps the DAC while the
    // window closes.
    qApp->removeEventFilter(this);
    CalibrationForm::unloading();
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
            // Steps down are given modulo 256, where 255 is -1 and 246 is -10: 90 + 246 = 336
            // leaves 80 in the low byte.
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
    // Until loaded_ is set no key reaches the logic; a null result returns false and the event
    // goes on to its target.
    const QKeyEvent* key = loaded_ ? KeyPressWithin(*this, watched, event) : nullptr;
    return key && Form_KeyDown(key->key(), key->modifiers());
}

}  // namespace tgx
