// Window-side helpers shared by many windows: the Edit menu's Copy, Cut and Paste on a window's
// active control, appending received text to a receive box with trimming, centring a window and the
// key presses a window previews. There is no timed wait: a wait is a state and a timer.
#pragma once

#include <Qt>
#include <functional>
#include <string>
#include <string_view>

class QAbstractButton;
class QEvent;
class QGridLayout;
class QKeyEvent;
class QObject;
class QWidget;

namespace tgx {

class ReceivePane;

// Controls tagged "RichTextBox" (the dynamic property "Tag") are left alone, as are locked ones
// for Cut and Paste. Copy and Cut with nothing selected leave the clipboard as it was.
void EditCopy(QWidget* window);
void EditCut(QWidget* window);
void EditPaste(QWidget* window);

// The menu bar taking the keyboard (F10, Alt and a menu's letter) is not leaving a box: from now on,
// for as long as `owner` lives, a one-line box keeps its selection while the menus are open from the
// keyboard, as it keeps it for menus opened by the mouse, so that Edit > Copy copies it.
void KeepSelectionsUnderMenuBar(QObject* owner);

// Appends Latin-1 text at the end of the box at once, first dropping text from the front when it is
// nearly full (with `trim`); the box never holds more than `maxLength` characters (0: the default
// scrollback). A window that shows a stream appends through a TerminalDisplaySink (displaysink.h).
void AppendReceivedText(ReceivePane* box, int maxLength, std::string_view text, bool trim);
void AppendReceivedLines(ReceivePane* box, int maxLength, std::string_view text, bool normalise, bool trim);

// Where a window of size w x h goes to be centred on the reference; a child of the main window
// is placed in the reference's client area and a little above the middle.
struct Placement {
    int left = 0, top = 0;
};
Placement CenterPosition(int refLeft, int refTop, int refWidth, int refHeight, int width, int height,
                         bool mdiChild);
void CenterForm(QWidget* reference, QWidget* window);

// Gives the keyboard to a window (a child window's frame or a top-level one) unless a control in it
// has it already: to the first enabled control in its tab order (past the bar of its tabs), else to
// the window itself. While the
// program's window is not active the control is the one it gives the keyboard to when it is again.
void TakeKeyboardFocus(QWidget* frame);
// Whether the window has taken the keyboard as it first came to the front (TakeKeyboardFocus): until it
// has, where the keyboard stood in it was none of a person's doing.
bool TookKeyboard(const QWidget* frame);
// Gives the keyboard to the first enabled control in `within`'s tab order that takes typing, else to
// the first that only shows (the bar of its tabs, a read-only field); the control, or null for none.
QWidget* FocusFirstTypingControl(QWidget* within, Qt::FocusReason reason);
// The control a person types into first (a transmit line, an ID, the button that starts the work):
// it takes the keyboard the first time the window comes to the front, in place of the first control
// in the tab order. Where it is disabled or hidden then, the tab order decides.
void SetFirstFocus(QWidget* window, QWidget* control);
// Makes `change`, which enables and disables a window's controls as its run starts or ends, and gives
// the keyboard to `next`, the button that acts now, where the keyboard was on a control of `window`
// before the change. A field disabled under the keyboard leaves it on no control (its own box goes
// with it), where Return and Escape reach nothing; and a window whose run changes behind another, or
// that has not had the keyboard yet, takes it from nothing. A window that comes to the front as it
// changes (its activation ends its run) gives `next` the keyboard where the control it would give it
// back to can no longer act (disabled) or only shows its value.
void ChangeControlsKeepingKeyboard(QWidget* window, QWidget* next, const std::function<void()>& change);

// The keys a dialog gives its buttons, for a window that is no dialog: Return and Enter press the
// push button that has the focus, or else the default button; Escape presses the cancel button. A
// button that is disabled or hidden is not pressed; either button may be null.
void AddDefaultButtons(QWidget* window, QAbstractButton* defaultButton, QAbstractButton* cancelButton);

// Tab goes through the grid's controls as they stand, row by row and left to right (a box's own
// controls in their own order), however they were made.
void TabInGridOrder(QGridLayout* grid);

// A key press meant for `window` or any control in it, seen by an application-wide event filter
// (the windows that see every key before their focused control); nothing for any other event.
const QKeyEvent* KeyPressWithin(const QWidget& window, QObject* watched, QEvent* event);

}  // namespace tgx
