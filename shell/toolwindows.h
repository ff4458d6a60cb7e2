// The tool windows as the main window keeps them: what the window folders registered, and the
// bookkeeping of which windows exist and are open. The ids, names and sections of the windows and
// the tool-window interface live below every window folder, in windowbase/toolwindow.h.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "windowbase/shellhost.h"
#include "windowbase/toolwindow.h"
#include "windowbase/windowregistry.h"

namespace tgx {

// The windows every window folder registered (shell/windowfolders.cpp), gathered on first use.
const WindowRegistry& RegisteredWindows();
// Calls each window folder's registration; the one place that names the window folders.
void RegisterWindowFolders(WindowRegistry& registry);

// A window is built once a folder registered it (or a test put one in its place).
bool ToolWindowBuilt(WindowId id);
// The command a folder registered for a menu item; nullptr when the shell's own stands.
const MenuCommand* RegisteredMenuCommand(const std::string& menuName);

// Tests put a window or command of their own in place of a registered one; an empty one restores it.
void SetToolWindowFactoryForTests(WindowId id, ToolWindowFactory factory);
// Tests take a registered window away, as if no folder had built it; an empty factory above puts it
// back.
void SetToolWindowUnbuiltForTests(WindowId id);
void SetMenuCommandForTests(const std::string& menuName, MenuCommand command);

// The windows of one main window: created from the table at start-up, ended at shut-down.
class WindowBook {
  public:
    void create(ShellHost& shell);
    void clear();
    ToolWindow* get(WindowId id) const { return windows_[static_cast<int>(id)].get(); }
    bool loaded(WindowId id) const;

    // A loaded window comes to the front; otherwise it is shown with the options. False when the
    // window is not built.
    bool showOrFocus(WindowId id, const WindowOptions& options = {});

    // The window is opened afresh for a new job: a loaded one is closed first, unless it is busy,
    // in which case it only comes to the front. Returns whether the window was (re)opened.
    bool openAfresh(WindowId id, const WindowOptions& options);

    // Runs the activation of the loaded window whose widget `widget` is, if any.
    void runActivationOf(const QWidget* widget);

    void restoreAll(const std::string& fileName);
    void saveAll(const std::string& fileName);

  private:
    std::array<std::unique_ptr<ToolWindow>, kWindowCount> windows_;
};

}  // namespace tgx
