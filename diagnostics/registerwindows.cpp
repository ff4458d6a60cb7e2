#include "diagnostics/registerwindows.h"

#include "transfer/windowregistry.h"

namespace tgx {

// Adds each window as it is built: formOffLine, formOnLine, formDiagFilt, formMicroScada, formDiagTst.
void RegisterDiagnosticsWindows(WindowRegistry& /*registry*/) {}

}  // namespace tgx
