#include "windowbase/shellhost.h"

#include <QMdiArea>
#include <QMdiSubWindow>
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

bool ActivationRuns(ShellHost& shell, const ToolWindow& window, Qt::WindowStates now) {
    return (now & Qt::WindowActive) && !FrontIsQuiet() && !shell.openingRefused(window);
}

QMdiSubWindow* AddChildWindow(ShellHost& shell, const ToolWindow& window, QWidget* form,
                              QMetaObject::Connection& activation, std::function<void()> activate) {
    QMdiSubWindow* sub = shell.mdiArea()->addSubWindow(form);
    MarkOpenedForRun(form, openingRun());
    sub->setAttribute(Qt::WA_DeleteOnClose);
    QObject::disconnect(activation);
    activation = QObject::connect(
        sub, &QMdiSubWindow::windowStateChanged, form,
        [&shell, &window, activate = std::move(activate)](Qt::WindowStates, Qt::WindowStates now) {
            if (ActivationRuns(shell, window, now)) activate();
        });
    return sub;
}

void ShowLoadedWindow(ShellHost& shell, const ToolWindow& window, QMdiSubWindow* sub,
                      const std::function<void()>& unload) {
    if (!OpeningGoesAhead(shell, window)) {
        unload();
        return;
    }
    ShowNewChild(sub);
}

void ShowNewChild(QMdiSubWindow* sub) {
    QMdiArea* area = sub->mdiArea();
    if (!area) {
        sub->show();
        FitWindow(sub);
        return;
    }
    const QMdiSubWindow* front = area->activeSubWindow();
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
