/*
 * Keeps window factories in an array indexed by id and menu commands in a map by name; a later
 * registration replaces an earlier one.
 */
#include "windowbase/windowregistry.h"

namespace tgx {

void WindowRegistry::addWindow(WindowId id, ToolWindowFactory factory) {
    if (id == WindowId::None) return;
    factories_[static_cast<int>(id)] = std::move(factory);
}

void WindowRegistry::addCommand(const std::string& menuName, MenuCommand command) {
    commands_[menuName] = std::move(command);
}

const ToolWindowFactory& WindowRegistry::factory(WindowId id) const {
    // None has no slot in the array, so it gets this shared empty function.
    static const ToolWindowFactory none;
    return id == WindowId::None ? none : factories_[static_cast<int>(id)];
}

}  // namespace tgx
