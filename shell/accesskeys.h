// The keys a person presses in the window in front, before its controls or the shortcuts take them:
// a tab's access key turns to its page with the keyboard on the page's first control; Ctrl+PgUp and
// Ctrl+PgDn turn the window's tabs, never a field's value; Ctrl+F4 closes the window as Ctrl+W does.
// The windows' other access keys are the toolkit's own; none of them is a letter of a main menu, which
// Alt and its letter open whichever window is in front.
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
    QMdiArea* area_;
};

}  // namespace tgx
