#include "editors/registerwindows.h"

#include <memory>

#include "editors/formradioparms.h"
#include "transfer/windowregistry.h"

namespace tgx {

// The production test record and default DAC value editors (formProdFreqs, formDacVals) are added
// here as they are built.
void RegisterEditorWindows(WindowRegistry& registry) {
    registry.addWindow(WindowId::formRadioParms,
                       [](ShellHost& s) { return std::make_unique<formRadioParms>(&s); });
}

}  // namespace tgx
