// How a window folder makes its windows and menu commands known to the shell. Each window folder
// has a registerwindows.h with one function, Register<Folder>Windows(WindowRegistry&), that adds a
// factory for each tool window it builds and, where a menu item must do more than open its window,
// that item's command; the shell calls every folder's function once (shell/windowfolders.cpp) and
// enables a menu item once the window it needs is registered.
#pragma once

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "windowbase/toolwindow.h"

namespace tgx {

class ShellHost;

// Makes the window's tool-window object; the shell calls it once at start-up.
using ToolWindowFactory = std::function<std::unique_ptr<ToolWindow>(ShellHost& shell)>;
// Runs when the menu item (or toolbar button) of that name is chosen.
using MenuCommand = std::function<void(ShellHost& shell)>;

class WindowRegistry {
  public:
    void addWindow(WindowId id, ToolWindowFactory factory);
    // Takes the place of what the shell does for the item by itself (usually opening its window).
    void addCommand(const std::string& menuName, MenuCommand command);

    // Empty while nobody registered the window.
    const ToolWindowFactory& factory(WindowId id) const;
    const std::map<std::string, MenuCommand>& commands() const { return commands_; }

  private:
    std::array<ToolWindowFactory, kWindowCount> factories_;
    std::map<std::string, MenuCommand> commands_;
};

}  // namespace tgx
