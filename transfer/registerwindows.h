// Parameter transfer and modem queries: the Parms Read/Write window, the current-settings fetch that
// other windows register with, and the version, list-information and memory-read windows. Being the
// lowest window folder, it also holds what every window shares: the tool-window interface and ids
// (toolwindow.h), the shell interface (shellhost.h), the registry (windowregistry.h), the modem
// window base (modemform.h) and the widget helpers (editops.h, comboboxes.h, fielddrag.h).
// The shell learns of this folder's windows through RegisterTransferWindows alone.
#pragma once

namespace tgx {

class WindowRegistry;

void RegisterTransferWindows(WindowRegistry& registry);

}  // namespace tgx
