// The key codes and shift bits the bench windows' key handlers take, from a Qt key event.
#pragma once

#include <QKeyEvent>

namespace tgx {

// 0 for a key the handlers do not know.
int BenchKeyCode(const QKeyEvent& event);
// 1 Shift, 2 Ctrl, 4 Alt.
int BenchShift(const QKeyEvent& event);

}  // namespace tgx
