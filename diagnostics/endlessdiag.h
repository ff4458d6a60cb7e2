// Engineering mode with the debug flag: "Get Diags" polls again and again, for watching a unit's
// readings as they change, and the unit display keeps the last values between the polls instead
// of clearing. The offline diagnostics poll asks these two; the mode flags decide.
#pragma once

#include "core/modes.h"

namespace tgx {

// Whether a DIAG poll, once sent, stays pending so that the next return to idle starts it again.
inline bool EndlessDiagPoll() {
    return engineeringFlag && debugFlag;
}

// Whether the unit display keeps what it shows rather than clearing: while an endless poll runs.
inline bool HoldUnitDisplay(bool diagPending) {
    return diagPending && EndlessDiagPoll();
}

}  // namespace tgx
