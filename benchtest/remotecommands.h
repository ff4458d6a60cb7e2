// The texts of the remote-control link: the handshake that tells a window where to link back, and
// the commands a partner sends to the engineering (and production) test window. Keys are matched
// case-sensitively anywhere in the text, the first occurrence counting; a value runs to the next
// blank. An argument that is not a number, or lies outside what the window can set, refuses its
// command: it is neither executed nor answered.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "benchtest/benchadjust.h"
#include "tuning/testcommands.h"

namespace tgx {

inline constexpr char kRemoteSourceItem[] = "labelDdeSrc";
inline constexpr char kEngTestTopic[] = "EngTest";
inline constexpr char kTuneTopic[] = "Tune";

// The value after `key` up to the next blank (the text counts as ending with one); nothing when
// the key is absent.
std::optional<std::string> RemoteValue(const std::string& text, const std::string& key);

struct RemoteHandshake {
    std::optional<std::string> app, topic, item;
};
RemoteHandshake ParseRemoteHandshake(const std::string& text);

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
