/*
 * Pairs each programming window's WindowId with a factory, so a window is constructed only when
 * its factory is called with a ShellHost.
 */
#include "programming/registerwindows.h"

#include "programming/formprogcommentid.h"
#include "programming/formprogflash.h"
#include "programming/formprogsn.h"
#include "windowbase/windowregistry.h"

namespace tgx {

// Adds each window as it is built: formProgFlash, formProgCommentID, formProgSN.
void RegisterProgrammingWindows(WindowRegistry& registry) {
    // The factories capture nothing, so they can outlive this call; the unique_ptr returned makes
    // the caller the window's owner.
    registry.addWindow(WindowId::formProgFlash,
                       [](ShellHost& s) { return std::make_unique<ProgFlashWindow>(s); });
    registry.addWindow(WindowId::formProgCommentID,
                       [](ShellHost& s) { return std::make_unique<ProgCommentIdWindow>(s); });
    registry.addWindow(WindowId::formProgSN, [](ShellHost& s) { return std::make_unique<ProgSnWindow>(s); });
}

}  // namespace tgx
