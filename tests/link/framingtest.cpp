/*
 * Replays one stream through a callback under many different splits.
 */
#include "framingtest.h"

#include <gtest/gtest.h>

namespace tgx::test {

void ForEveryChunking(const std::string& stream,
                      const std::function<void(const std::vector<std::string>&)>& run) {
    // "abc" gives four cuts, 0 to 3.
    for (size_t cut = 0; cut <= stream.size(); ++cut) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut));
        run({stream.substr(0, cut), stream.substr(cut)});
    }
    SCOPED_TRACE("one byte per chunk");
    std::vector<std::string> single;
    // For an empty stream this last run gets no chunks.
    for (char c : stream) single.emplace_back(1, c);
    run(single);
}

}  // namespace tgx::test
