// Feeds arbitrary text to every reply parser, whole and as the pending text a reading window would
// build from two pieces: none may crash, read or write outside its buffers, or loop.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "core/parmlists.h"
#include "core/replies.h"
#include "deck/deckdump.h"

namespace {

void parseAll(const std::string& text) {
    tgx::VersionInfo version;
    tgx::ParseVersionReply(version, text);
    version.shortId = 1;
    tgx::ParseKeyedValueReply(version, text);
    tgx::ListInfo list;
    tgx::ParseListInfoReply(list, text);
    tgx::CwidInfo cwid;
    tgx::ParseCwidReply(cwid, text);
    std::array<int16_t, 800> table{};
    for (int16_t block : {0, 1, 24, 25, -1}) tgx::ParseDeckTableReply(table, text, block);
    tgx::ParmList pairs;
    for (int16_t device : {0, 1, 2}) tgx::ParseDeviceDump(pairs, text, device, 0);
    tgx::RadioInfo radio;
    int16_t lines = 0;
    tgx::ParseRadioDeck(lines, radio, text, 0, 40, false);
    tgx::ParseRadioDeck(lines, radio, text, 0, 40, true);
    for (int16_t extra : {-1, 0, 2, 18}) tgx::ExtractReplySection(text, ":", ",", extra);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    parseAll(text);
    // The pending protocol: what a parser hands back, followed by the rest of the reply.
    const size_t cut = size / 2;
    tgx::CwidInfo cwid;
    std::string pending = tgx::ParseCwidReply(cwid, text.substr(0, cut));
    tgx::ParseCwidReply(cwid, pending + text.substr(cut));
    tgx::RadioInfo radio;
    int16_t lines = 0;
    pending = tgx::ParseRadioDeck(lines, radio, text.substr(0, cut), 0, 40, true);
    tgx::ParseRadioDeck(lines, radio, pending + text.substr(cut), 0, 40, true);
    return 0;
}
