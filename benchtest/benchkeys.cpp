#include "benchtest/benchkeys.h"

#include "benchtest/benchadjust.h"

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

}  // namespace tgx
