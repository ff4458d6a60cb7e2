#include "shell/accesskeys.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QTabWidget>
#include <vector>

#include "windowbase/editops.h"
#include "windowbase/frontwindow.h"

namespace tgx {
namespace {

// A tab's access key is the tab bar's own shortcut, which turns the page and leaves the keyboard where
// it was, on the page turned away from; taken before the shortcut map sees it, it puts the keyboard on
// the page turned to.
//
// Qt gives the menu bar and the child window's controls the same window-wide Alt shortcuts, and hands
// an ambiguous one to each of its owners in turn, starting with whichever registered first: mostly the
// menu bar, though it registers its keys afresh whenever its menus change. Taking a key the window in
// front shares with a menu before the shortcut map sees it, and doing what the control does when its
// key is its own, puts the window first every time, as on the desktop the tool's windows come from.

// A control of the window in front whose access key is the key pressed; a tab bar's tab by index.
struct Claim {
    QWidget* control;
    int tab = -1;
};

bool Usable(const QWidget* w) {
    return w->isVisible() && w->isEnabled();
}

bool Matches(const QString& text, const QKeySequence& key) {
    return !text.isEmpty() && QKeySequence::mnemonic(text) == key;
}

std::vector<Claim> Claims(QWidget* form, const QKeySequence& key) {
    std::vector<Claim> claims;
    for (QWidget* w : form->findChildren<QWidget*>()) {
        if (!Usable(w)) continue;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            if (label->buddy() && Matches(label->text(), key)) claims.push_back({w});
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            if (Matches(button->text(), key)) claims.push_back({w});
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            if (Matches(group->title(), key)) claims.push_back({w});
        } else if (auto* tabs = qobject_cast<QTabBar*>(w)) {
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->isTabEnabled(i) && tabs->isTabVisible(i) && Matches(tabs->tabText(i), key))
                    claims.push_back({w, i});
        }
    }
    return claims;
}

// The first control of the tab widget's page shown that takes typing: turning a page by a key puts the
// keyboard there, where typing works, not on the tabs, a field that only shows or the page turned away.
void FocusFirstOnPage(QTabWidget* tabs) {
    if (QWidget* page = tabs->currentWidget())
        if (QWidget* control = FocusFirstTypingControl(page, Qt::ShortcutFocusReason))
            control->window()->setAttribute(Qt::WA_KeyboardFocusChange);
}

// The tabs a claim's tab bar turns, where they are a tab widget's.
QTabWidget* TabWidgetOf(QTabBar* bar) {
    for (QWidget* w = bar->parentWidget(); w; w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) return tabs->tabBar() == bar ? tabs : nullptr;
    return nullptr;
}

// The tab widget Ctrl+PgUp and Ctrl+PgDn turn: the innermost holding the keyboard, else the window's
// first shown one.
QTabWidget* TabsToTurn(QWidget* form, QWidget* focus) {
    for (QWidget* w = focus; w && w != form; w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(w)) return tabs;
    for (QTabWidget* tabs : form->findChildren<QTabWidget*>())
        if (tabs->isVisible()) return tabs;
    return nullptr;
}

// The next tab that can be shown `step` (1 or -1) from the one shown, round past the ends.
void TurnTab(QTabWidget* tabs, int step) {
    const int n = tabs->count();
    for (int k = 1; k < n; ++k) {
        const int i = ((tabs->currentIndex() + step * k) % n + n) % n;
        if (tabs->isTabEnabled(i) && tabs->isTabVisible(i)) {
            tabs->setCurrentIndex(i);
            FocusFirstOnPage(tabs);
            return;
        }
    }
}

// Turns to the claim's tab, with the keyboard on the page's first control.
void TurnTo(const Claim& c) {
    auto* bar = qobject_cast<QTabBar*>(c.control);
    bar->setCurrentIndex(c.tab);
    if (QTabWidget* tabs = TabWidgetOf(bar)) FocusFirstOnPage(tabs);
}

void Focus(QWidget* w) {
    if (!w || w->focusPolicy() == Qt::NoFocus) return;
    w->setFocus(Qt::ShortcutFocusReason);
    w->window()->setAttribute(Qt::WA_KeyboardFocusChange);
}

// Where the keyboard goes for a claim: a caption's field, a group's first control, the control.
QWidget* FocusTarget(const Claim& c) {
    if (auto* label = qobject_cast<QLabel*>(c.control)) return label->buddy();
    if (auto* group = qobject_cast<QGroupBox*>(c.control); group && !group->isCheckable()) {
        for (QWidget* w = group->nextInFocusChain(); w && w != group; w = w->nextInFocusChain())
            if (group->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && Usable(w)) return w;
        return nullptr;
    }
    return c.control;
}

// What the control does with a key that is its own alone: a button, or a caption's button, is pressed
// as its own key presses it; a checkable group is ticked; a group's first control only takes the
// keyboard, as a caption's field does.
void Act(const Claim& c) {
    if (c.tab >= 0) {
        TurnTo(c);
        return;
    }
    if (auto* group = qobject_cast<QGroupBox*>(c.control); group && group->isCheckable()) {
        group->setChecked(!group->isChecked());
        Focus(group);
        return;
    }
    QWidget* target = FocusTarget(c);
    auto* button = qobject_cast<QAbstractButton*>(target);
    const bool press = button && (target == c.control || qobject_cast<QLabel*>(c.control));
    if (target != c.control) Focus(target);
    if (press) button->animateClick();
}

// Several controls of the window sharing the key: each press takes the keyboard to the next of them
// and presses none.
void Cycle(const std::vector<Claim>& claims, QWidget* focus) {
    size_t next = 0;
    for (size_t i = 0; i < claims.size(); ++i) {
        QWidget* t = FocusTarget(claims[i]);
        if (t && (t == focus || t->isAncestorOf(focus))) next = i + 1;
    }
    const Claim& c = claims[next % claims.size()];
    if (c.tab >= 0)
        TurnTo(c);
    else
        Focus(FocusTarget(c));
}

// Whether a menu of the main window's bar has the key; a menu the modes hide keeps its key, which then
// makes the key ambiguous and does nothing at all.
bool MenuHasKey(QMenuBar* bar, const QKeySequence& key) {
    if (!bar) return false;
    for (QAction* a : bar->actions())
        if (Matches(a->text(), key)) return true;
    return false;
}

QMenuBar* MenuBarOf(QMdiArea* area) {
    auto* main = qobject_cast<QMainWindow*>(area->window());
    return main ? qobject_cast<QMenuBar*>(main->menuWidget()) : nullptr;
}

// The menu bar takes the keyboard as Alt alone gives it on the desktop the tool's windows come from:
// its first menu marked, a menu's letter or the arrows open a menu, Escape leaves. Qt keeps that mode
// for an Alt that the platform reports with its own modifier, which X11 does not; failing the mode,
// the first menu opens.
void EnterMenuBar(QMenuBar* bar) {
    QKeyEvent altOverride(QEvent::ShortcutOverride, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(bar->window(), &altOverride);
    QKeyEvent altDown(QEvent::KeyPress, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(bar->window(), &altDown);
    QKeyEvent altUp(QEvent::KeyRelease, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(bar->window(), &altUp);
    if (bar->activeAction()) return;
    for (QAction* a : bar->actions())
        if (a->isVisible() && a->isEnabled()) {
            bar->setActiveAction(a);
            return;
        }
}

// The style draws a menu's title on the bar as chosen only while its menu is open: a bar that had the
// keyboard, its first menu marked and not yet open, showed no menu marked. While the bar has the
// keyboard its marked menu is drawn as chosen.
class MarkedMenuStyle : public QProxyStyle {
  public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element == CE_MenuBarItem && (option->state & State_Selected) && widget && widget->hasFocus()) {
            if (const auto* item = qstyleoption_cast<const QStyleOptionMenuItem*>(option)) {
                QStyleOptionMenuItem marked = *item;
                marked.state |= State_Sunken;
                QProxyStyle::drawControl(element, &marked, painter, widget);
                return;
            }
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

}  // namespace

bool ChildAccessKeys::menuBarKey(QObject* watched, QEvent* event) {
    if (enteringBar_) return false;
    // An Alt let go in another window, or after the main window was left and taken again, is no Alt
    // alone in it.
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::WindowDeactivate)
        altAlone_ = false;
    // A key taken as a shortcut (Alt and a letter) comes as its override alone, with no key press.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->key() != Qt::Key_Alt)
        altAlone_ = false;
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    QMenuBar* bar = MenuBarOf(area_);
    auto* widget = qobject_cast<QWidget*>(watched);
    // Keys of the main window itself, not of a box or a menu open over it.
    const bool mainWindowKey = bar && widget && widget->window() == bar->window() &&
                               bar->window()->isActiveWindow() && !QApplication::activePopupWidget() &&
                               !QApplication::activeModalWidget();
    const bool altOnly = key->key() == Qt::Key_Alt && !(key->modifiers() & ~Qt::AltModifier);
    if (event->type() == QEvent::KeyPress) {
        if (key->isAutoRepeat()) return false;
        altAlone_ = altOnly && mainWindowKey;
        if (altAlone_) barWasOn_ = bar->activeAction() != nullptr;
        if (key->keyCombination() != QKeyCombination(Qt::NoModifier, Qt::Key_F10) || !mainWindowKey)
            return false;
        if (!bar->activeAction()) {
            enteringBar_ = true;
            EnterMenuBar(bar);
            enteringBar_ = false;
        }
        return true;
    }
    if (!altOnly || !altAlone_ || key->isAutoRepeat()) return false;
    altAlone_ = false;
    // Where the toolkit itself handed the bar the keyboard, or Alt let go of it, it stays so.
    if (!mainWindowKey || barWasOn_ || bar->activeAction()) return false;
    enteringBar_ = true;
    EnterMenuBar(bar);
    enteringBar_ = false;
    return false;
}

// Ctrl+Tab, with Shift backwards: the platform hands the backward key over in more than one shape
// (X11 sends Backtab with Ctrl and Shift, which its shortcut matching takes for Ctrl+Backtab or
// Ctrl+Shift+Tab), and whichever shape the shortcuts missed went on to the client area's own switcher,
// back to the window activated before, icons and all. Every shape is taken here, before the shortcuts
// and the client area see it.
bool ChildAccessKeys::windowCycleKey(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress) return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) return false;
    const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
    if (!(modifiers & Qt::ControlModifier) || (modifiers & ~(Qt::ControlModifier | Qt::ShiftModifier)))
        return false;
    // Once, where the key goes: the control with the keyboard in the main window itself.
    QWidget* main = area_->window();
    QWidget* focus = QApplication::focusWidget();
    if (watched != (focus ? focus : main) || !main->isActiveWindow() || (focus && focus->window() != main) ||
        QApplication::activePopupWidget() || QApplication::activeModalWidget())
        return false;
    if (event->type() == QEvent::KeyPress) {
        const bool back = key->key() == Qt::Key_Backtab || (modifiers & Qt::ShiftModifier);
        BringToFront(NextWorkingWindow(area_, back ? -1 : 1));
    }
    key->accept();
    return true;
}

ChildAccessKeys::ChildAccessKeys(QMdiArea* area) : QObject(area), area_(area) {
    if (QMenuBar* bar = MenuBarOf(area)) {
        auto* style = new MarkedMenuStyle;
        style->setParent(bar);
        bar->setStyle(style);
    }
    qApp->installEventFilter(this);
}

ChildAccessKeys::~ChildAccessKeys() {
    qApp->removeEventFilter(this);
}

bool ChildAccessKeys::eventFilter(QObject* watched, QEvent* event) {
    if (menuBarKey(watched, event) || windowCycleKey(watched, event)) return true;
    if (event->type() != QEvent::ShortcutOverride && event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    auto* key = static_cast<QKeyEvent*>(event);
    QWidget* focus = QApplication::focusWidget();
    QMdiSubWindow* sub = area_->activeSubWindow();
    if (watched != focus || !sub || !sub->widget() || !(sub == focus || sub->isAncestorOf(focus)))
        return QObject::eventFilter(watched, event);
    // Ctrl+F4 closes the window in front as Ctrl+W does, as people coming from other desktops press it.
    if (key->keyCombination() == QKeyCombination(Qt::ControlModifier, Qt::Key_F4)) {
        if (event->type() == QEvent::KeyPress) sub->close();
        key->accept();
        return true;
    }
    if (sub == focus) return QObject::eventFilter(watched, event);
    // Ctrl+PgUp and Ctrl+PgDn turn the window's tabs, before the control with the keyboard takes them
    // for a step of its own (a number field would change its value).
    if (key->modifiers() == Qt::ControlModifier &&
        (key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown)) {
        QTabWidget* tabs = TabsToTurn(sub->widget(), focus);
        if (!tabs) return QObject::eventFilter(watched, event);
        if (event->type() == QEvent::KeyPress) TurnTab(tabs, key->key() == Qt::Key_PageDown ? 1 : -1);
        key->accept();
        return true;
    }
    if (key->modifiers() != Qt::AltModifier) return QObject::eventFilter(watched, event);
    const QKeySequence pressed(key->keyCombination());
    const std::vector<Claim> claims = Claims(sub->widget(), pressed);
    if (claims.empty()) return QObject::eventFilter(watched, event);
    // A tab's own key turns to its page and puts the keyboard on the page's first control; a key the
    // window shares with a menu of the bar acts in the window. Accepting the override keeps the key
    // from the shortcuts, and the key press that follows acts.
    const bool tabAlone = claims.size() == 1 && claims.front().tab >= 0;
    if (!tabAlone && !MenuHasKey(MenuBarOf(area_), pressed)) return QObject::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        if (claims.size() == 1)
            Act(claims.front());
        else
            Cycle(claims, focus);
    }
    key->accept();
    return true;
}

}  // namespace tgx
