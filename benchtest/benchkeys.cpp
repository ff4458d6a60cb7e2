/*
 * Turns Qt key events into the codes and shift bits of benchadjust.h, then offers a key pressed
 * within a bench form to its routes in a fixed order: Escape, Return or Enter in the direct DAC
 * field, and last the key handler.
 */
#include "benchtest/benchkeys.h"

#include <QWidget>

#include "benchtest/benchadjust.h"
#include "windowbase/editops.h"

namespace tgx {

int BenchKeyCode(const QKeyEvent& event) {
    switch (event.key()) {
        case Qt::Key_PageUp:
            return kKeyPageUp;
        case Qt::Key_PageDown:
            return kKeyPageDown;
        default:
            break;
    }
    if (event.key() >= Qt::Key_F1 && event.key() <= Qt::Key_F12)
        return kKeyF2 - 1 + (event.key() - Qt::Key_F1);
    return 0;
}

int BenchShift(const QKeyEvent& event) {
    int shift = 0;
    if (event.modifiers() & Qt::ShiftModifier) shift |= 1;
    if (event.modifiers() & Qt::ControlModifier) shift |= 2;
    if (event.modifiers() & Qt::AltModifier) shift |= 4;
    return shift;
}

bool RouteBenchKey(const QWidget& form, const QWidget& directDac, QObject* watched, QEvent* event,
                   const BenchKeyRoutes& routes) {
    const QKeyEvent* key = KeyPressWithin(form, watched, event);
    if (!key) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (key->key() == Qt::Key_Escape) {
        routes.close();
        return true;
    }
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
        (widget == &directDac || directDac.isAncestorOf(widget))) {
        routes.sendDirectDac();
        return true;
    }
    const int code = BenchKeyCode(*key);
    // A code of 0 ends here with false, so the handler is not called for a key without a code.
    return code != 0 && routes.keyDown(code, BenchShift(*key));
}

}  // namespace tgx
