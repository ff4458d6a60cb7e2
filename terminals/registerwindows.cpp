#include "terminals/registerwindows.h"

#include <memory>

#include "terminals/formcomstats.h"
#include "terminals/formportsettings.h"
#include "terminals/formporttest.h"
#include "transfer/windowregistry.h"

namespace tgx {

// Adds each window as it is built: terminalTextPrimary, terminalTextSecondary, terminalTextTcp,
// terminalTextUdp, terminalHexPrimary, terminalHexSecondary, terminalHexTcp, terminalHexUdp.
void RegisterTerminalWindows(WindowRegistry& registry) {
    using W = WindowId;
    registry.addWindow(W::formPortSettings,
                       [](ShellHost& s) { return std::make_unique<PortSettingsWindow>(s, "Port Settings"); });
    registry.addWindow(W::formComStats,
                       [](ShellHost& s) { return std::make_unique<ComStatsWindow>(s, "Port Statistics"); });
    registry.addWindow(W::formPortTest,
                       [](ShellHost& s) { return std::make_unique<PortTestWindow>(s, "Port Test"); });
}

}  // namespace tgx
