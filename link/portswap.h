// The port swap, and the one road every change of the ports' settings takes: the ports in use
// close, take their new settings and open again. Refused while a window's run works with a port
// (each port's one question, classComm::Refuses): closed or moved halfway, the rest of the run would
// be lost or go to the other modem. The boot loader's hold belongs to the line (the COM number) and goes
// with it to whichever port object now works on that line.
#pragma once

#include <functional>
#include <string>

namespace tgx {

class classComm;

// Where the keyboard stays when a change is refused for a run. A change asked from a window of its
// own (the port settings' OK) leaves that window in front with the keyboard, where the user goes on
// with it; one asked from the menu alone brings the running window to the front, to be closed.
enum class RefusalFront { RunningWindow, AskingWindow };

// What a change of the ports asks of the windows around it; the shell fills these in. Empty ones
// are skipped.
struct SwapPortsHooks {
    std::function<bool()> portSettingsLoaded;   // the port settings window is open
    std::function<void()> updatePortSettings;   // it reloads its controls from both ports
    std::function<void()> displayComPorts;      // the status bar shows the ports
    std::function<void()> activateActiveChild;  // the active child window refreshes itself
};
void SetSwapPortsHooks(SwapPortsHooks hooks);

// A port counts as in use when a window holds it, it is open, or its TCP connection had been made.
bool PortInUse(classComm& port);

// The check every change of both ports asks first: each port's one question of a change
// (classComm::Refuses); true when a window's run on either port refuses it (the run is named in a
// box), a ping's too, whose channel closes with its port. A change of one port (the flash's reopen of
// its line) asks that port alone, and a run on no modem's line does not refuse it.
bool PortChangeRefused(RefusalFront front, classComm& primary, classComm& secondary);

// The box that refuses an action for the run of the window captioned `caption`.
std::string RunRefusalText(const std::string& caption);

// Closes both ports, lets `change` write their new settings, carries each line's boot-loader hold
// to the port now on it and reopens the ports that were in use; then `refresh` brings the windows
// up to date while the ports hold their retries: a line whose reopen failed has told so in its one
// box, and a window's request takes that failure as told. False, with nothing touched, when refused
// for a run.
bool ChangePorts(classComm& primary, classComm& secondary, const std::function<void()>& change,
                 RefusalFront front = RefusalFront::RunningWindow, const std::function<void()>& refresh = {});

// Utilities > Swap COM Ports, through ChangePorts; false when refused.
bool SwapPorts();
bool SwapPorts(classComm& primary, classComm& secondary);

}  // namespace tgx
