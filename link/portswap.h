// The port swap: the primary and secondary port objects exchange their line, socket target and
// mode settings, and the ports that were in use open again on their new settings. The objects
// themselves, their windows, sockets and store slots stay where they are.
#pragma once

#include <functional>

namespace tgx {

class classComm;

// What the swap asks of the windows around it; the shell fills these in. Empty ones are skipped.
struct SwapPortsHooks {
    std::function<bool()> portSettingsLoaded;   // the port settings window is open
    std::function<void()> updatePortSettings;   // it reloads its controls from both ports
    std::function<void()> displayComPorts;      // the status bar shows the ports
    std::function<void()> activateActiveChild;  // the active child window refreshes itself
};
void SetSwapPortsHooks(SwapPortsHooks hooks);

// Utilities > Swap COM Ports.
void SwapPorts();
void SwapPorts(classComm& primary, classComm& secondary);

}  // namespace tgx
