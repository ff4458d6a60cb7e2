#include "windowbase/frontwindow.h"

#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QFocusEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QScrollBar>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include <algorithm>

#include "platform/modal.h"
#include "windowbase/editops.h"

namespace tgx {

namespace {

// Whether a person can work in the window: shown in the area and not an icon.
bool ShownAndNotMinimised(const QMdiArea* mdi, const QMdiSubWindow* sub) {
    return sub->isVisibleTo(mdi) && !sub->isMinimized();
}

// The window in front: the active one, or, between a window's deactivation and its removal (a closed
// window is deactivated first), the one activated last.
bool InFront(const QMdiArea* mdi, const QMdiSubWindow* sub) {
    if (const QMdiSubWindow* active = mdi->activeSubWindow()) return active == sub;
    const QList<QMdiSubWindow*> history = mdi->subWindowList(QMdiArea::ActivationHistoryOrder);
    return !history.isEmpty() && history.last() == sub;
}

// The area whose viewport this is; none for any other object, or while the area is being freed.
QMdiArea* AreaOfViewport(const QObject* watched) {
    auto* mdi = qobject_cast<QMdiArea*>(watched->parent());
    return mdi && mdi->viewport() == watched ? mdi : nullptr;
}

// The control that had the keyboard in a window as it last left the front, kept with the window: the
// window coming back gives the keyboard back there. For an icon, the control that had it as the window
// became one: the icon's frame moves the keyboard off its hidden controls.
class KeptKeyboard : public QObject {
  public:
    explicit KeptKeyboard(QMdiSubWindow* sub) : QObject(sub) { setObjectName(kName); }
    static constexpr const char* kName = "tgxKeptKeyboard";
    QPointer<QWidget> had;

    static KeptKeyboard* of(const QMdiSubWindow* sub) {
        return static_cast<KeptKeyboard*>(sub->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
    }
    static void keep(QMdiSubWindow* sub, QWidget* control) {
        KeptKeyboard* kept = of(sub);
        if (!kept) kept = new KeptKeyboard(sub);
        kept->had = control;
    }
};

// Where a maximised window stood beside another window of the area (one a person can work in, not
// maximised), kept with it: the area's view moves while it is maximised, and the others with it.
class KeptPlace : public QObject {
  public:
    explicit KeptPlace(QMdiSubWindow* sub) : QObject(sub) { setObjectName(kName); }
    static constexpr const char* kName = "tgxKeptPlace";
    QPointer<QMdiSubWindow> beside;
    QPoint offset;  // from the other window's corner
    QPoint at;      // where the window stood in the view as it was maximised

    static KeptPlace* of(const QMdiSubWindow* sub) {
        return static_cast<KeptPlace*>(sub->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly));
    }
    // Kept once as the window is maximised; until it is restored, the others move with the view.
    static void keep(QMdiSubWindow* sub, const QMdiArea* mdi) {
        if (held(sub)) return;
        for (QMdiSubWindow* other : mdi->subWindowList())
            if (other != sub && other->isVisibleTo(mdi) && !other->isMinimized() && !other->isMaximized()) {
                KeptPlace* kept = of(sub) ? of(sub) : new KeptPlace(sub);
                kept->beside = other;
                kept->offset = sub->pos() - other->pos();
                kept->at = sub->pos();
                return;
            }
    }
    static bool held(const QMdiSubWindow* sub) {
        const KeptPlace* kept = of(sub);
        return kept && kept->beside;
    }
    // The window back at its place beside the other one, where it came back to its old place in the
    // view (not placed anew, as an arrangement places it) and the other one stands as it did.
    static void takeBack(QMdiSubWindow* sub) {
        KeptPlace* kept = of(sub);
        if (!kept) return;
        const QPointer<QMdiSubWindow> beside = kept->beside;
        kept->beside = nullptr;
        if (beside && beside->isVisible() && !beside->isMinimized() && !beside->isMaximized() &&
            sub->pos() == kept->at)
            sub->move(beside->pos() + kept->offset);
    }
};

// The child window of the area that holds `w`.
QMdiSubWindow* ChildWindowOf(const QMdiArea* mdi, QWidget* w) {
    QMdiSubWindow* sub = ChildWindowHolding(w);
    return sub && sub->mdiArea() == mdi ? sub : nullptr;
}

// The control that has the keyboard in the program's window holding the child window, or that gets it
// once that window is active again.
QWidget* FocusOf(const QMdiSubWindow* sub) {
    return sub->isActiveWindow() ? QApplication::focusWidget() : sub->window()->focusWidget();
}

// The control a person clicked to give it the keyboard, while no other control has taken it since: a
// window brought to the front by that click keeps the keyboard there.
class ClickedControl : public QObject {
  public:
    using QObject::QObject;
    static QPointer<QWidget>& control() {
        static QPointer<QWidget> clicked;
        return clicked;
    }
    static void watch() {
        static QPointer<ClickedControl> filter;
        if (filter || !qApp) return;
        filter = new ClickedControl(qApp);
        qApp->installEventFilter(filter);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType())
            control() = static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason
                            ? static_cast<QWidget*>(watched)
                            : nullptr;
        return false;
    }
};

// The keyboard on `had`, the control that had it as the window last left the front, where it can
// take it still.
void GiveKeyboardBack(QMdiSubWindow* sub, const QPointer<QWidget>& had) {
    if (had && had->isEnabled() && had->isVisible() && sub->isAncestorOf(had))
        had->setFocus(Qt::OtherFocusReason);
}

// Watches the area's child windows: the toolkit would hand the front of a window that leaves it to the
// first window opened (its creation order), minimised or not, and leaves a minimised window in front.
// The area is found from the window each time: while the area itself is being freed it is none any
// more, and its windows going with it hand nothing on.
class FrontKeeper : public QObject {
  public:
    explicit FrontKeeper(QMdiArea* mdi) : QObject(mdi) {
        setObjectName(kName);
        // Installed after the area's own filter, this one sees a window's removal before the area
        // chooses the next window itself.
        mdi->viewport()->installEventFilter(this);
        for (QMdiSubWindow* sub : mdi->subWindowList()) sub->installEventFilter(this);
        connect(qApp, &QApplication::focusChanged, this, [mdi](QWidget* old, QWidget* now) {
            QMdiSubWindow* left = ChildWindowOf(mdi, old);
            if (left && left->widget() && left->widget()->isAncestorOf(old) && !left->isMinimized() &&
                ChildWindowOf(mdi, now) != left)
                KeptKeyboard::keep(left, old);
        });
        // Qt's own roads to the front (a click on the window's frame, the window above it leaving, the
        // program's window made active again, its own keys) put the keyboard on the first control of a
        // page that scrolls, the control that had it having moved onto the page. Given back here, as
        // the window becomes active, before its own activation runs: the control a person clicked to
        // bring the window to the front keeps it.
        ClickedControl::watch();
        connect(mdi, &QMdiArea::subWindowActivated, this, [mdi](QMdiSubWindow* sub) {
            if (!sub || sub->isMinimized()) return;
            // A window that has not taken the keyboard yet takes it on the control it opens with.
            const QWidget* focus = FocusOf(sub);
            const bool clicked = focus && focus == ClickedControl::control() && sub->widget() &&
                                 sub->widget()->isAncestorOf(focus);
            if (TookKeyboard(sub) && !clicked) GiveKeyboardBack(sub, KeyboardComingBack(sub));
            ScrollToActiveWindow(mdi);
        });
    }
    static constexpr const char* kName = "tgxFrontKeeper";

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* sub = qobject_cast<QMdiSubWindow*>(watched);
        switch (event->type()) {
            case QEvent::ChildAdded:
                // The window is still being made: it is watched now and told apart when it acts.
                if (AreaOfViewport(watched))
                    static_cast<QChildEvent*>(event)->child()->installEventFilter(this);
                break;
            case QEvent::ChildRemoved:
                // A window that is being freed is no child window any more, and is passed over here.
                if (QMdiArea* mdi = AreaOfViewport(watched))
                    if (auto* leaving =
                            qobject_cast<QMdiSubWindow*>(static_cast<QChildEvent*>(event)->child()))
                        HandFrontOn(mdi, leaving);
                break;
            case QEvent::Hide:
                if (sub && sub->isHidden() && !sub->property(kComingBackFromIcon).toBool())
                    HandFrontOn(sub->mdiArea(), sub);
                break;
            case QEvent::DeferredDelete:
                if (sub) HandFrontOn(sub->mdiArea(), sub);
                break;
            case QEvent::WindowStateChange:
                if (sub)
                    markComingBackFromIcon(sub, static_cast<QWindowStateChangeEvent*>(event)->oldState());
                if (sub) keepPlaceAmongOthers(sub, static_cast<QWindowStateChangeEvent*>(event));
                // The window makes itself an icon once this event has reached it, and keeps the front;
                // the front moves on after that.
                if (sub) keepIconKeyboard(sub, static_cast<QWindowStateChangeEvent*>(event)->oldState());
                if (sub && sub->isMinimized())
                    QTimer::singleShot(0, sub, [sub] {
                        if (sub->isMinimized()) HandFrontOn(sub->mdiArea(), sub);
                    });
                break;
            default:
                break;
        }
        return false;
    }

  private:
    // A window maximised in an area scrolled away from its start takes the whole view, and the area
    // scrolls back to its start under it, moving every other window; restored, the window would go
    // back to where it stood in the view before, over the others. It goes back to its place beside
    // another window instead, as it stood before it was maximised.
    static void keepPlaceAmongOthers(QMdiSubWindow* sub, const QWindowStateChangeEvent* change) {
        QMdiArea* mdi = sub->mdiArea();
        // The window's own passes between active and not are no change of its size.
        if (!mdi || change->isOverride()) return;
        if (sub->isMaximized() && !(change->oldState() & Qt::WindowMaximized)) {
            KeptPlace::keep(sub, mdi);
        } else if (!sub->isMaximized() && !sub->isMinimized() && KeptPlace::held(sub)) {
            // The window takes its old geometry after this event, once the toolkit has laid it out.
            QTimer::singleShot(0, sub, [sub] {
                if (sub->isMaximized() || sub->isMinimized()) return;
                KeptPlace::takeBack(sub);
                if (QMdiArea* area = sub->mdiArea(); area && area->activeSubWindow() == sub)
                    ScrollToActiveWindow(area);
            });
        }
    }

    // An icon being restored is hidden for a moment by the toolkit, after it was made the active
    // window: no leaving of the front, which would hand the front on and take it back at once, the
    // window's activation running twice for one coming to the front.
    static constexpr const char* kComingBackFromIcon = "tgxComingBackFromIcon";
    static void markComingBackFromIcon(QMdiSubWindow* sub, Qt::WindowStates before) {
        if (!(before & Qt::WindowMinimized) || sub->isMinimized()) return;
        sub->setProperty(kComingBackFromIcon, true);
        QTimer::singleShot(0, sub, [sub] { sub->setProperty(kComingBackFromIcon, QVariant()); });
    }

    // Keeps what had the keyboard in a window becoming an icon.
    static void keepIconKeyboard(QMdiSubWindow* sub, Qt::WindowStates before) {
        if ((before & Qt::WindowMinimized) || !sub->isMinimized()) return;
        QWidget* focus = QApplication::focusWidget();
        if (focus && sub->widget() && sub->widget()->isAncestorOf(focus)) KeptKeyboard::keep(sub, focus);
    }
};

}  // namespace

QMdiSubWindow* WindowBeneath(const QMdiArea* mdi, const QMdiSubWindow* leaving) {
    if (!mdi) return nullptr;
    const QList<QMdiSubWindow*> history = mdi->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = history.rbegin(); it != history.rend(); ++it)
        if (*it != leaving && ShownAndNotMinimised(mdi, *it)) return *it;
    return nullptr;
}

namespace {

// Activates the window, the keyboard going back to `had`, the control that had it as the window last
// left the front: the toolkit's own memory of that control does not survive the control's move onto a
// page that scrolls, and would put the keyboard on the first control of the page.
void ActivateWithKeyboard(QMdiSubWindow* sub, const QPointer<QWidget>& had) {
    QMdiArea* mdi = sub->mdiArea();
    mdi->setActiveSubWindow(sub);
    if (mdi->activeSubWindow() == sub) GiveKeyboardBack(sub, had);
}

}  // namespace

void HandFrontOn(QMdiArea* mdi, QMdiSubWindow* leaving) {
    if (!mdi || !leaving || !InFront(mdi, leaving)) return;
    if (QMdiSubWindow* next = WindowBeneath(mdi, leaving))
        ActivateWithKeyboard(next, KeyboardComingBack(next));
}

void BringWorkingWindowToFront(QMdiArea* mdi) {
    if (!mdi) return;
    if (QMdiSubWindow* front = mdi->currentSubWindow(); front && ShownAndNotMinimised(mdi, front)) return;
    if (QMdiSubWindow* next = WindowBeneath(mdi, nullptr)) mdi->setActiveSubWindow(next);
}

QMdiSubWindow* ChildWindowHolding(QWidget* w) {
    for (; w; w = w->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) return sub;
    return nullptr;
}

QWidget* KeyboardComingBack(const QMdiSubWindow* sub) {
    const KeptKeyboard* kept = sub ? KeptKeyboard::of(sub) : nullptr;
    return kept ? kept->had.data() : nullptr;
}

void BringToFront(QMdiSubWindow* sub) {
    if (!sub || !sub->mdiArea()) return;
    const bool icon = sub->isMinimized();
    // A window already in front keeps the keyboard where it is.
    const bool comingBack = icon || sub->mdiArea()->activeSubWindow() != sub;
    const QPointer<QWidget> had = comingBack ? KeyboardComingBack(sub) : nullptr;
    if (icon) sub->showNormal();
    ActivateWithKeyboard(sub, had);
    // A window already in front is not activated again, and so not scrolled into view by that.
    ScrollToActiveWindow(sub->mdiArea());
}

QMdiSubWindow* NextWorkingWindow(const QMdiArea* mdi, int step) {
    if (!mdi) return nullptr;
    const QList<QMdiSubWindow*> all = mdi->subWindowList(QMdiArea::CreationOrder);
    const qsizetype n = all.size();
    qsizetype at = all.indexOf(mdi->activeSubWindow());
    if (at < 0) at = step > 0 ? n - 1 : 0;
    for (qsizetype k = 1; k <= n; ++k)
        if (QMdiSubWindow* s = all[((at + step * k) % n + n) % n]; ShownAndNotMinimised(mdi, s)) return s;
    return nullptr;
}

void ScrollToActiveWindow(QMdiArea* mdi) {
    QMdiSubWindow* sub = mdi->activeSubWindow();
    if (!sub || !sub->isVisible() || sub->isMinimized() || sub->isMaximized()) return;
    const QRect view = mdi->viewport()->rect();
    // How far to scroll so that the window's start, and as much after it as the view holds, shows.
    auto by = [](int start, int end, int viewStart, int viewEnd) {
        if (start < viewStart) return start - viewStart;
        return end > viewEnd ? std::min(end - viewEnd, start - viewStart) : 0;
    };
    const QRect frame = sub->geometry();
    QScrollBar* across = mdi->horizontalScrollBar();
    QScrollBar* down = mdi->verticalScrollBar();
    across->setValue(across->value() + by(frame.left(), frame.right(), view.left(), view.right()));
    down->setValue(down->value() + by(frame.top(), frame.bottom(), view.top(), view.bottom()));
}

void KeepFrontByActivationHistory(QMdiArea* mdi) {
    if (mdi && !mdi->findChild<QObject*>(FrontKeeper::kName, Qt::FindDirectChildrenOnly))
        new FrontKeeper(mdi);
}

void ReleaseChildFrame(QMdiSubWindow* sub) {
    if (!sub) return;
    HandFrontOn(sub->mdiArea(), sub);
    sub->hide();
    DeleteLaterOutsideModals(sub);
}

}  // namespace tgx
