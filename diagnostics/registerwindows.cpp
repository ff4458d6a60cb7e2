/*
 * Fills the window registry with one factory for each diagnostics window, pairing a window ID with
 * a function that builds the matching object.
 */
#include "diagnostics/registerwindows.h"

#include <memory>

#include "diagnostics/formdiagfilt.h"
#include "diagnostics/formdiagtst.h"
#include "diagnostics/formmicroscada.h"
#include "diagnostics/formoffline.h"
#include "diagnostics/formonline.h"
#include "windowbase/windowregistry.h"

namespace tgx {

// Adds each window as it is built: formOffLine, formOnLine, formDiagFilt, formMicroScada, formDiagTst.
void RegisterDiagnosticsWindows(WindowRegistry& registry) {
    // Only the factory is stored here: the window is constructed when the function is called, with
    // the shell host handed over at that moment. The functions capture nothing, so they stay valid
    // after this one returns.
    registry.addWindow(WindowId::formOffLine,
                       [](ShellHost& s) { return std::make_unique<OfflineWindow>(s); });
    registry.addWindow(WindowId::formOnLine, [](ShellHost& s) { return std::make_unique<OnlineWindow>(s); });
    registry.addWindow(WindowId::formDiagFilt,
                       [](ShellHost& s) { return std::make_unique<DiagFiltWindow>(s); });
    registry.addWindow(WindowId::formMicroScada,
                       [](ShellHost& s) { return std::make_unique<MicroScadaWindow>(s); });
    registry.addWindow(WindowId::formDiagTst,
                       [](ShellHost& s) { return std::make_unique<DiagTstWindow>(s); });
}

}  // namespace tgx
