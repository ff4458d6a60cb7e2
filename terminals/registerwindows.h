// Terminals and port tools: the eight ASCII and hex terminals, the port settings dialog, the port
// statistics and the modem-control line test.
// The shell learns of this folder's windows and menu commands through RegisterTerminalWindows alone.
#pragma once

namespace tgx {

class WindowRegistry;

void RegisterTerminalWindows(WindowRegistry& registry);

}  // namespace tgx
