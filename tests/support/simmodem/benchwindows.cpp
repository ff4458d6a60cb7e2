// Registers the bench windows' group with every simulated modem.
#include "benchwindows.h"

namespace tgx::test {

namespace {

// Named to sort after the diagnostics group, which answers the readings and keying too: tests of the
// bench windows choose this one with prefer("userbench").
const SimModemGroupRegistration registration{"userbench",
                                             [](SimModem& m) { return std::make_unique<BenchCommands>(m); }};

}  // namespace

}  // namespace tgx::test
