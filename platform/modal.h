// A modal box or dialog runs an event loop of its own inside the call that showed it, and that loop
// runs timers, replies and closings of other windows underneath code that is still on the stack.
// Every modal loop of the program is counted here, so that a window can hold back what must not
// happen under a call that is still running: its own time-outs, and its deletion.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <vector>

namespace tgx {

// Counts one modal loop for as long as it lives; the last one to close frees what waited for it.
// When the loop ends with no window active, the window that was active before it gets the
// activation back (and with it the keyboard), as a window manager does for a box's owner.
class ModalScope {
  public:
    ModalScope();
    ~ModalScope();
    ModalScope(const ModalScope&) = delete;
    ModalScope& operator=(const ModalScope&) = delete;

  private:
    QPointer<QWidget> activeBefore_;
};

// True while a message box, file dialog or the connect-wait dialog is open.
bool ModalLoopOpen();
// True while any dialog is open over the program: one of those, or a window shown modal without a
// loop of its own (About, the radio-spec table), unless it asks nothing of the person
// (`AsksNothing`).
bool DialogOpen();
// A modal window that asks nothing and closes by itself (the splash): it holds no window's time.
void AsksNothing(QWidget* dialog);

// Whose own call a box opens inside: the layers above tell, as each box opens, which windows have a
// call of their own still running under it (a step, a send, a reply being handled). Only those
// must not be entered again from the box's loop; a box that another window opened holds back no
// one else's time.
void SetModalOpenersProbe(std::function<std::vector<const QObject*>()> probe);
// True while a box is open that was opened inside a call of `who`'s.
bool ModalOpenInsideCallOf(const QObject* who);

// deleteLater, but never from inside a modal loop: Qt would delete the object as soon as that loop
// turns again, while the call that opened the box may still be running on it. Inside one, the
// object is handed to deleteLater once the outermost modal loop has closed, so the deletion waits
// until the whole stack has unwound to the main loop.
void DeleteLaterOutsideModals(QObject* object);

// The window a box or dialog opens over, so that it opens on the program rather than the middle of
// the screen: a modal dialog already open, else the window in front, else the program's main
// window; null while the program has no window. The window may close under the box, so a box
// holds it weakly.
QWidget* DialogParent();
// The program's main window alone, for a dialog that lives on the stack of the call that shows it
// and so must not be owned by a window that may close first.
QWidget* ProgramWindow();

}  // namespace tgx
