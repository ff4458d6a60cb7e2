// The commands a partner on the remote-control link sends to the engineering (and production) test
// window; the handshake and the texts every linked window shares are in tuning/remotetexts.h. An
// argument that is not a number counts as 0. An adjust value is brought into its option's range as
// the adjust keys bring a step, and an index that names no option changes nothing; both are still
// answered. A frequency outside the window's frequency fields changes nothing, and is answered as
// any other: the answer says the command was read.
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
    std::optional<int32_t> freqHz;  // "Freq=" MHz, in whole Hz; nothing outside the fields
    bool adjustKey = false;
    std::optional<AdjustOption> adjustOption;  // "Adjust" index "=" value; nothing for another index
    int16_t adjustValue = 0;                   // in the option's range
    bool txOnKey = false;
    // The one character after "TXON ": the mode the window selects when it offers it, else its
    // first mode; 0 where it is no digit.
    int32_t txMode = 0;
    bool txOff = false;
    std::optional<Reading> reading;  // the first of "GETFWPOWER", "GETRSSI", "DIAG"
    bool pairKey = false;
    std::optional<int32_t> pair;  // "Pair=" 0..2 (the production window)
    bool any() const { return freqKey || adjustKey || txOnKey || txOff || reading || pairKey; }
};
RemoteCommands ParseRemoteCommands(const std::string& text);

}  // namespace tgx
