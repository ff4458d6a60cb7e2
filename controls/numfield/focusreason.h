// Why a box lost the keyboard, as the boxes that act on being left weigh it.
#pragma once

#include <Qt>

namespace tgx {

// A menu that takes the keyboard for a while (a box's own context menu, or the menu bar's, opened by
// the mouse or from the keyboard): the box it came from is not left.
inline bool MenuBorrowsFocus(Qt::FocusReason reason) {
    return reason == Qt::PopupFocusReason || reason == Qt::MenuBarFocusReason;
}

}  // namespace tgx
