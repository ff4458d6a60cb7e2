#include "programming/registerwindows.h"

#include "programming/formprogflash.h"
#include "transfer/windowregistry.h"

namespace tgx {

// Adds each window as it is built: formProgFlash, formProgCommentID, formProgSN.
void RegisterProgrammingWindows(WindowRegistry& registry) {
    registry.addWindow(WindowId::formProgFlash,
                       [](ShellHost& s) { return std::make_unique<ProgFlashWindow>(s); });
}

}  // namespace tgx
