#include "windowbase/shellhost.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <algorithm>

#include "link/classcomm.h"
#include "windowbase/textfit.h"

namespace tgx {

namespace {

const QObject*& openingRun() {
    static const QObject* run = nullptr;
    return run;
}

}  // namespace

OpeningForRun::OpeningForRun(const QObject* run) : before_(openingRun()) {
    openingRun() = run;
}

OpeningForRun::~OpeningForRun() {
    openingRun() = before_;
}

bool ActivationRuns(ShellHost& shell, const ToolWindow& window, bool& inFront, const QMdiSubWindow& sub,
                    Qt::WindowStates now) {
    const bool wasInFront = inFront;
    // The state a change of activity tells holds no icon: the window's own does.
    inFront = (now & Qt::WindowActive) && !sub.isMinimized();
    return inFront && !wasInFront && !FrontIsQuiet() && !shell.openingRefused(window);
}

QMdiSubWindow* AddChildWindow(ShellHost& shell, const ToolWindow& window, QWidget* form,
                              QMetaObject::Connection& activation, std::function<void()> activate) {
    QMdiSubWindow* sub = shell.mdiArea()->addSubWindow(form);
    MarkOpenedForRun(form, openingRun());
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Captions change as runs go (a question waiting, a connection's ends): each is shown whole.
    QObject::connect(sub, &QWidget::windowTitleChanged, sub, [sub] { HoldWholeCaption(sub); });
    QObject::disconnect(activation);
    activation = QObject::connect(sub, &QMdiSubWindow::windowStateChanged, form,
                                  [&shell, &window, sub, activate = std::move(activate), inFront = false](
                                      Qt::WindowStates, Qt::WindowStates now) mutable {
                                      if (ActivationRuns(shell, window, inFront, *sub, now)) activate();
                                  });
    return sub;
}

void ShowLoadedWindow(ShellHost& shell, const ToolWindow& window, QMdiSubWindow* sub,
                      const std::function<void()>& unload, const std::function<void()>& activate) {
    if (!OpeningGoesAhead(shell, window)) {
        unload();
        return;
    }
    ShowNewChild(sub, activate);
}

bool OpensBehind(const QMdiSubWindow* sub) {
    const QObject* opener = sub && sub->widget() ? OpenerOf(sub->widget()) : nullptr;
    const QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    const QMdiSubWindow* front = area ? area->activeSubWindow() : nullptr;
    if (!opener || !front || front == sub || front->isMinimized() || !front->isVisible() || !front->widget())
        return false;
    return front->widget() != opener && !OpenedForRun(front->widget(), opener);
}

void ShowNewChild(QMdiSubWindow* sub, const std::function<void()>& activate) {
    QMdiArea* area = sub->mdiArea();
    if (!area) {
        sub->show();
        FitWindow(sub);
        return;
    }
    QMdiSubWindow* front = area->activeSubWindow();
    if (OpensBehind(sub)) {
        // The client area makes every window it shows the active one: the window the person works in
        // is made so again at once, neither activation running, and keeps the keyboard where it was.
        // The new window sets itself up as its activation would have, behind it.
        const QPointer<QWidget> keyboard = QApplication::focusWidget();
        {
            const QuietFront quiet;
            sub->show();
            FitWindow(sub);
            area->setActiveSubWindow(front);
            front->raise();
        }
        if (keyboard && area->activeSubWindow() == front && front->isAncestorOf(keyboard))
            keyboard->setFocus(Qt::OtherFocusReason);
        if (activate) activate();
        return;
    }
    const bool maximised = front && front != sub && front->isMaximized();
    // Left to the client area, a child shown over a maximised one is maximised from inside its own
    // show: it ends up under the one it was to cover, its controls never shown, though the area
    // names it the active one. It shows and is fitted as a normal window (which is the place it is
    // restored to), and is maximised after.
    const bool areaMaximises = !area->testOption(QMdiArea::DontMaximizeSubWindowOnActivation);
    area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, true);
    sub->show();
    FitWindow(sub);
    area->setOption(QMdiArea::DontMaximizeSubWindowOnActivation, !areaMaximises);
    if (maximised) sub->showMaximized();
    area->setActiveSubWindow(sub);
}

bool WindowOpenForRun(const ShellHost& shell, const QObject* run) {
    const QList<QMdiSubWindow*> subs = shell.mdiArea()->subWindowList();
    return std::any_of(subs.begin(), subs.end(), [run](const QMdiSubWindow* sub) {
        return sub->widget() != run && OpenedForRun(sub->widget(), run);
    });
}

WindowId ToolWindowAmong(const ShellHost& shell, const QObject* who, std::initializer_list<WindowId> among) {
    const auto* widget = who && who->isWidgetType() ? static_cast<const QWidget*>(who) : nullptr;
    if (!widget) return WindowId::None;
    for (WindowId id : among) {
        const ToolWindow* w = shell.toolWindow(id);
        if (w && w->holdsWidget(widget)) return id;
    }
    return WindowId::None;
}

bool ShowAfresh(ShellHost& shell, WindowId id, const WindowOptions& options) {
    ToolWindow* window = shell.toolWindow(id);
    if (!window) return false;
    if (window->loaded()) window->unload();
    if (window->loaded()) return false;
    return shell.showOrFocus(id, options);
}

}  // namespace tgx
