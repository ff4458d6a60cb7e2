// The commands a partner on the remote-control link sends to the engineering (and production) test
// window; the handshake and the texts every linked window shares are in tuning/remotetexts.h. An
// argument that is not a number, or lies outside what the window can set, refuses its command: it
// is neither executed nor answered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "benchtest/benchadjust.h"
#include "testmode/testmodecommands.h"
#include "tuning/remotetexts.h"

namespace tgx {

// The engineering and production windows' frequency fields: 100 to 999 MHz.
inline constexpr int32_t kRemoteMinFreqHz = 100000000;
inline constexpr int32_t kRemoteMaxFreqHz = 999000000;

struct RemoteCommands {
    bool freqKey = false;
    std::optional<int32_t> freqHz;  // "Freq=" MHz, in whole Hz
    bool adjustKey = false;
    std::optional<AdjustOption> adjustOption;  // "Adjust" index "=" value
    int16_t adjustValue = 0;
    bool txOnKey = false;
    std::optional<int32_t> txMode;  // "TXON " and one digit: a mode the window offers
    bool txOff = false;
    std::optional<Reading> reading;  // the first of "GETFWPOWER", "GETRSSI", "DIAG"
    bool pairKey = false;
    std::optional<int32_t> pair;  // "Pair=" 0..2 (the production window)
    bool any() const { return freqKey || adjustKey || txOnKey || txOff || reading || pairKey; }
};
RemoteCommands ParseRemoteCommands(const std::string& text);

}  // namespace tgx
