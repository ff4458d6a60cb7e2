#include "benchtest/registerwindows.h"

#include <memory>

#include "benchtest/formengtest.h"
#include "transfer/windowregistry.h"

namespace tgx {

// Adds each window as it is built: formEngTest, formProdTest, formUserTest, formTestLEDs, formTstArray.
void RegisterBenchTestWindows(WindowRegistry& registry) {
    registry.addWindow(WindowId::formEngTest,
                       [](ShellHost& s) { return std::make_unique<EngTestWindow>(s, "Engineer Test"); });
}

}  // namespace tgx
