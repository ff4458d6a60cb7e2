// The keys a person presses in the window in front, before its controls or the shortcuts take them.
// A child window's own access keys come before the menu bar's: Alt and a letter that a caption,
// button, group or tab of the window in front shares with a menu acts in that window. The menus stay
// reachable by F10, by Alt alone and by every letter the window in front does not use. A tab's key
// turns to its page with the keyboard on the page's first control; Ctrl+PgUp and Ctrl+PgDn turn the
// window's tabs, never a field's value; Ctrl+F4 closes the window as Ctrl+W does; Ctrl+Tab (with Shift
// back) goes to the next child window past icons.
#pragma once

#include <QObject>

class QMdiArea;

namespace tgx {

class ChildAccessKeys : public QObject {
  public:
    // Watches the application's keys for as long as it lives.
    explicit ChildAccessKeys(QMdiArea* area);
    ~ChildAccessKeys() override;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // F10, or Alt pressed and let go alone, in the main window: the menu bar takes the keyboard.
    bool menuBarKey(QObject* watched, QEvent* event);
    // Ctrl+Tab in the main window, in every shape the platform gives it: the next child window.
    bool windowCycleKey(QObject* watched, QEvent* event);
    QMdiArea* area_;
    bool altAlone_ = false;  // Alt is down and nothing else was pressed since
    bool barWasOn_ = false;  // the menu bar had the keyboard as Alt went down
    bool enteringBar_ = false;
};

}  // namespace tgx
