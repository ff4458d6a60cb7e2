/*
 * Ties three window IDs to factories that take a ShellHost. Registering builds no window: each
 * factory makes its window when it is called and passes ownership out through the unique_ptr.
 */
#include "linktests/registerwindows.h"

#include <memory>

#include "linktests/formlinktst.h"
#include "linktests/formpackettst.h"
#include "linktests/formpingtest.h"
#include "windowbase/windowregistry.h"

namespace tgx {

void RegisterLinkTestWindows(WindowRegistry& registry) {
    registry.addWindow(WindowId::formPacketTst,
                       [](ShellHost& s) { return std::make_unique<PacketWindow>(s); });
    registry.addWindow(WindowId::formLinkTst, [](ShellHost& s) { return std::make_unique<LinkWindow>(s); });
    registry.addWindow(WindowId::formPingTest, [](ShellHost& s) { return std::make_unique<PingWindow>(s); });
}

}  // namespace tgx
