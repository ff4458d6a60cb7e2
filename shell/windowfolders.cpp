// Every window folder, each with its one registration. A folder adds its windows and menu commands
// in its own registerwindows.cpp; nothing here changes when it does.
#include "benchtest/registerwindows.h"
#include "diagnostics/registerwindows.h"
#include "editors/registerwindows.h"
#include "linktests/registerwindows.h"
#include "programming/registerwindows.h"
#include "shell/toolwindows.h"
#include "terminals/registerwindows.h"
#include "transfer/registerwindows.h"
#include "tuning/registerwindows.h"

namespace tgx {

void RegisterWindowFolders(WindowRegistry& registry) {
    RegisterTransferWindows(registry);
    RegisterEditorWindows(registry);
    RegisterProgrammingWindows(registry);
    RegisterTuningWindows(registry);
    RegisterBenchTestWindows(registry);
    RegisterDiagnosticsWindows(registry);
    RegisterLinkTestWindows(registry);
    RegisterTerminalWindows(registry);
}

}  // namespace tgx
