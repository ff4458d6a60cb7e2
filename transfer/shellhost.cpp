/*
 * Decides whether a window's activation should run, and reopens a window from scratch.
 */
#include "transfer/shellhost.h"

namespace tgx {

bool ActivationRuns(ShellHost& shell, const ToolWindow& window, Qt::WindowStates now) {
    return (now & Qt::WindowActive) && !FrontIsQuiet() && !shell.refusedForHeldLine(window);
}

bool ShowAfresh(ShellHost& shell, WindowId id, const WindowOptions& options) {
    ToolWindow* window = shell.toolWindow(id);
    if (!window) return false;
    if (window->loaded()) window->unload();
    // A window still loaded after unload() stays as it is.
    if (window->loaded()) return false;
    return shell.showOrFocus(id, options);
}

}  // namespace tgx
