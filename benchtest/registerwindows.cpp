#include "benchtest/registerwindows.h"

#include "transfer/windowregistry.h"

namespace tgx {

// Adds each window as it is built: formEngTest, formProdTest, formUserTest, formTestLEDs, formTstArray.
void RegisterBenchTestWindows(WindowRegistry& /*registry*/) {}

}  // namespace tgx
