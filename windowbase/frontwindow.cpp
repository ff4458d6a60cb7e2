#include "windowbase/frontwindow.h"

#include <QApplication>
#include <QChildEvent>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QWindowStateChangeEvent>

#include "platform/modal.h"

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

// The child window of the area that holds `w`.
QMdiSubWindow* ChildWindowOf(const QMdiArea* mdi, QWidget* w) {
    QMdiSubWindow* sub = ChildWindowHolding(w);
    return sub && sub->mdiArea() == mdi ? sub : nullptr;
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
                if (sub && sub->isHidden()) HandFrontOn(sub->mdiArea(), sub);
                break;
            case QEvent::DeferredDelete:
                if (sub) HandFrontOn(sub->mdiArea(), sub);
                break;
            case QEvent::WindowStateChange:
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
    if (had && had->isEnabled() && had->isVisible() && mdi->activeSubWindow() == sub)
        had->setFocus(Qt::OtherFocusReason);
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
