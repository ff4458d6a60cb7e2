#include "windowbase/shellhost.h"

#include <QMdiArea>
#include <QMdiSubWindow>

#include "windowbase/textfit.h"

namespace tgx {

bool ActivationRuns(ShellHost& shell, const ToolWindow& window, Qt::WindowStates now) {
    return (now & Qt::WindowActive) && !FrontIsQuiet() && !shell.refusedForHeldLine(window);
}

void ShowLoadedWindow(ShellHost& shell, const ToolWindow& window, QMdiSubWindow* sub,
                      const std::function<void()>& unload) {
    if (!OpeningGoesAhead(shell, window)) {
        unload();
        return;
    }
    sub->show();
    FitWindow(sub);
    shell.mdiArea()->setActiveSubWindow(sub);
}

bool ShowAfresh(ShellHost& shell, WindowId id, const WindowOptions& options) {
    ToolWindow* window = shell.toolWindow(id);
    if (!window) return false;
    if (window->loaded()) window->unload();
    if (window->loaded()) return false;
    return shell.showOrFocus(id, options);
}

}  // namespace tgx
