// The texts every window on the remote-control link shares: where a window is reached (its topic
// of "TalvoraGX" and the item it answers through) and the handshake that tells it where to link
// back. Keys are matched case-sensitively anywhere in the text, the first occurrence counting; a
// value runs to the next blank.
#pragma once

#include <optional>
#include <string>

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

}  // namespace tgx
