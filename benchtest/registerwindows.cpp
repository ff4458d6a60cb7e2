/*
 * Ties the WindowId of each bench test window to a factory, so the registry can build a window
 * from the ShellHost passed to it without knowing the window's class. Registering runs none of the
 * constructors itself, since a lambda's body runs only when it is called.
 */
#include "benchtest/registerwindows.h"

#include <memory>

#include "benchtest/formengtest.h"
#include "benchtest/formprodtest.h"
#include "benchtest/formtestleds.h"
#include "benchtest/formtstarray.h"
#include "benchtest/formusertest.h"
#include "windowbase/windowregistry.h"

namespace tgx {

// Adds each window as it is built: formEngTest, formProdTest, formUserTest, formTestLEDs, formTstArray.
void RegisterBenchTestWindows(WindowRegistry& registry) {
    // The lambda captures nothing, so it keeps no reference that could dangle after this function
    // returns.
    registry.addWindow(WindowId::formEngTest,
                       [](ShellHost& s) { return std::make_unique<EngTestWindow>(s); });
    registry.addWindow(WindowId::formProdTest,
                       [](ShellHost& s) { return std::make_unique<ProdTestWindow>(s); });
    registry.addWindow(WindowId::formUserTest,
                       [](ShellHost& s) { return std::make_unique<UserTestWindow>(s); });
    registry.addWindow(WindowId::formTestLEDs,
                       [](ShellHost& s) { return std::make_unique<TestLedsWindow>(s); });
    registry.addWindow(WindowId::formTstArray,
                       [](ShellHost& s) { return std::make_unique<TstArrayWindow>(s); });
}

}  // namespace tgx
