// The main window's menu bar as data: every menu and item with its caption, shortcut, help context,
// the mode flag that gates it and the window it needs. The main window builds its menus from this
// table, and the gating rules are plain functions of the mode flags.
#pragma once

#include <QString>
#include <string>
#include <vector>

#include "shell/cmdline.h"
#include "shell/toolwindows.h"

namespace tgx {

enum class MenuGate { None, Engineering, Production };

enum class MenuKind { Menu, Submenu, Item, Separator };

struct MenuEntry {
    MenuKind kind;
    const char* parent;  // "" for the menu bar
    const char* name;    // the control name; "" for separators
    const char* caption;
    const char* shortcut = "";
    MenuGate gate = MenuGate::None;
    WindowId needs = WindowId::None;  // the window without which the item cannot work
    int helpContext = 0;
    bool available = true;  // false: the command's own logic is not built yet (until a folder registers it)
};

const std::vector<MenuEntry>& MenuTable();
const MenuEntry* FindMenuEntry(const std::string& name);

// Gated menus and items are shown only under their flag.
bool MenuOffered(MenuGate gate, const ModeFlags& flags);
// Shown, and everything the command needs is there.
bool MenuEnabled(const MenuEntry& entry, const ModeFlags& flags);

// The Window menu's item for the `number`th open window (from 1): its number is its access key up to
// 9, as desktop programs number their windows, and later ones have none, so that no key is two
// windows'; an '&' of the caption shows as one.
QString WindowListText(int number, const QString& caption);

}  // namespace tgx
