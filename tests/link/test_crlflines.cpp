#include <gtest/gtest.h>

#include "framingtest.h"
#include "link/crlflines.h"

namespace tgx {
namespace {

std::vector<std::string> DecodeChunks(const std::vector<std::string>& chunks) {
    CrLfDecoder decoder;
    std::vector<std::string> lines;
    for (const std::string& chunk : chunks) {
        const DecodeResult r = decoder.feed(chunk);
        for (int k = 0; k < r.count; ++k) lines.push_back(decoder.line(r.ringIndex(k)));
    }
    return lines;
}

TEST(CrLfDecoder, LinesAtEveryCut) {
    test::ForEveryChunking("AB\r\n\nC\r", [](const std::vector<std::string>& chunks) {
        EXPECT_EQ(DecodeChunks(chunks), (std::vector<std::string>{"AB", "C"}));
    });
}

TEST(CrLfDecoder, WhatEndsAndDropsALine) {
    const std::string longest(kMaxCrLfLine, 'x');
    struct Case {
        const char* name;
        std::string stream;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"LF CR and a bare LF end lines", "a\n\rb\n", {"a", "b"}},
        {"an unended line is not stored", "a\nb", {"a"}},
        {"longest line", longest + "\r", {longest}},
        {"one character too long", longest + "xyz\r", {"yz"}},
        {"TAB drops the line", "ab\tcd\r\n", {"cd"}},
        {"byte above 126 drops the line", "ab\x7F@cd\x80@ef\r", {"@ef"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DecodeChunks({c.stream}), c.lines);
    }
}

TEST(CrLfDecoder, StopsAfterThirtyTwoLinesInAChunk) {
    CrLfDecoder decoder;
    std::string chunk;
    for (int i = 0; i < 40; ++i) chunk += "line" + std::to_string(i) + "\r\n";
    const DecodeResult r = decoder.feed(chunk);
    EXPECT_EQ(r.packed(), 32 * 256);
    EXPECT_EQ(decoder.line(31), "line31");
    EXPECT_EQ(decoder.line(0), "line0");
    // The LF after the 32nd line was left unread with the rest of the chunk.
    EXPECT_EQ(decoder.feed("next\r").packed(), 256);
    EXPECT_EQ(decoder.line(0), "next");
}

}  // namespace
}  // namespace tgx
