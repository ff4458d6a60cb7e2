#include "diagnostics/registerwindows.h"

#include <memory>

#include "diagnostics/formdiagtst.h"
#include "transfer/windowregistry.h"

namespace tgx {

// Adds each window as it is built: formOffLine, formOnLine, formDiagFilt, formMicroScada, formDiagTst.
void RegisterDiagnosticsWindows(WindowRegistry& registry) {
    registry.addWindow(WindowId::formDiagTst,
                       [](ShellHost& s) { return std::make_unique<DiagTstWindow>(s); });
}

}  // namespace tgx
