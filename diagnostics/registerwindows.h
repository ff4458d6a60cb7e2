// Network diagnostics and the modem emulator: the diagnostics module, offline and online
// diagnostics, the alarm and filter editor, the external I/O window and the emulator. The
// diagnostics ID list and the RSSI conversions it shares with the records live in core/.
// The shell learns of this folder's windows and menu commands through RegisterDiagnosticsWindows alone.
#pragma once

namespace tgx {

class WindowRegistry;

void RegisterDiagnosticsWindows(WindowRegistry& registry);

}  // namespace tgx
