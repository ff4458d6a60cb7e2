/*
 * Registers three editor windows as factories, so each form is built when its factory runs, not
 * during registration.
 */
#include "editors/registerwindows.h"

#include <memory>

#include "editors/formdacvals.h"
#include "editors/formprodfreqs.h"
#include "editors/formradioparms.h"
#include "editors/formradspecs.h"
#include "windowbase/windowregistry.h"

namespace tgx {

void RegisterEditorWindows(WindowRegistry& registry) {
    registry.addWindow(WindowId::formRadioParms,
                       [](ShellHost& s) { return std::make_unique<formRadioParms>(&s); });
    registry.addWindow(WindowId::formProdFreqs,
                       [](ShellHost& s) { return std::make_unique<formProdFreqs>(&s); });
    registry.addWindow(WindowId::formDacVals, [](ShellHost& s) { return std::make_unique<formDacVals>(&s); });
    // Registered as a command, not a window: running it calls Open with the shell's main window,
    // and no form is returned to the registry.
    registry.addCommand(kRadioSpecsCommand, [](ShellHost& s) { formRadSpecs::Open(s.mainWindow()); });
}

}  // namespace tgx
