/*
 * Gives the registry a factory for each terminal and port tool; a window is built only when its
 * factory is called with a ShellHost.
 */
#include "terminals/registerwindows.h"

#include <memory>

#include "terminals/formcomstats.h"
#include "terminals/formhextext.h"
#include "terminals/formportsettings.h"
#include "terminals/formporttest.h"
#include "windowbase/windowregistry.h"

namespace tgx {

void RegisterTerminalWindows(WindowRegistry& registry) {
    using W = WindowId;
    // The eight terminals, made at start-up in this order and kept for the whole run.
    for (WindowId id : TerminalWindowOrder()) {
        // TerminalKindOf gives null for an id without a row, so every id in TerminalWindowOrder
        // needs one.
        const int formType = TerminalKindOf(id)->formType;
        registry.addWindow(
            id, [formType](ShellHost& s) { return std::make_unique<TerminalWindow>(s, formType); });
    }
    registry.addWindow(W::formPortSettings,
                       [](ShellHost& s) { return std::make_unique<PortSettingsWindow>(s); });
    registry.addWindow(W::formComStats, [](ShellHost& s) { return std::make_unique<ComStatsWindow>(s); });
    registry.addWindow(W::formPortTest, [](ShellHost& s) { return std::make_unique<PortTestWindow>(s); });
}

}  // namespace tgx
