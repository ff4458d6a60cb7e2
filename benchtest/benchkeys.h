// The key codes and shift bits the bench windows' key handlers take, from a Qt key event.
#pragma once

#include <QKeyEvent>
#include <functional>

class QWidget;

namespace tgx {

// 0 for a key the handlers do not know.
int BenchKeyCode(const QKeyEvent& event);
// 1 Shift, 2 Ctrl, 4 Alt.
int BenchShift(const QKeyEvent& event);

// What a bench window does with a key pressed anywhere in it, before the focused control sees it:
// Esc closes the window, Return or Enter in the direct-DAC field sends that value, and the adjust
// and function keys go to the window's key handler. True when the key was taken.
struct BenchKeyRoutes {
    std::function<void()> close;
    std::function<void()> sendDirectDac;
    std::function<bool(int keyCode, int shift)> keyDown;
};
bool RouteBenchKey(const QWidget& form, const QWidget& directDac, QObject* watched, QEvent* event,
                   const BenchKeyRoutes& routes);

}  // namespace tgx
