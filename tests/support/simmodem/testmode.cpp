// Registers the test-mode group with every simulated modem.
#include "testmode.h"

namespace tgx::test {

namespace {

const SimModemGroupRegistration registration{
    "testmode", [](SimModem& m) { return std::make_unique<TestModeCommands>(m); }};

}  // namespace

}  // namespace tgx::test
