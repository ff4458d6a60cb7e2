#include "linktests/registerwindows.h"

#include "transfer/windowregistry.h"

namespace tgx {

// Adds each window as it is built: formPacketTst, formLinkTst, formPingTest.
void RegisterLinkTestWindows(WindowRegistry& /*registry*/) {}

}  // namespace tgx
