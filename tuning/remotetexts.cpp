/*
 * Picks key values out of link texts by plain substring search.
 */
#include "tuning/remotetexts.h"

namespace tgx {

std::optional<std::string> RemoteValue(const std::string& text, const std::string& key) {
    const size_t at = text.find(key);
    if (at == std::string::npos) return std::nullopt;
    // In "App=A Topic=Tune Item=x" the key "Topic=" yields "Tune"; a key followed at once by a
    // blank yields an empty string, not nothing.
    const size_t from = at + key.size();
    const size_t end = text.find(' ', from);
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

RemoteHandshake ParseRemoteHandshake(const std::string& text) {
    return {RemoteValue(text, "App="), RemoteValue(text, "Topic="), RemoteValue(text, "Item=")};
}

}  // namespace tgx
