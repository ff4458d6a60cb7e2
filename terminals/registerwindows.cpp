#include "terminals/registerwindows.h"

#include "transfer/windowregistry.h"

namespace tgx {

// Adds each window as it is built: terminalTextPrimary, terminalTextSecondary, terminalTextTcp,
// terminalTextUdp, terminalHexPrimary, terminalHexSecondary, terminalHexTcp, terminalHexUdp,
// formPortSettings, formComStats, formPortTest.
void RegisterTerminalWindows(WindowRegistry& /*registry*/) {}

}  // namespace tgx
