#include <gtest/gtest.h>

#include "framingtest.h"
#include "link/crlflines.h"
#include "link/dmpframe.h"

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

// A modem answering another window's command in a frame sends text that reads like a line (a "DIAG"
// reply has the commas of a diagnostics line); it is the frame's, and the lines around it come
// through whole, whatever the frame holds and wherever the chunks are cut.
TEST(CrLfDecoder, TheTextOfAFrameIsNoLine) {
    const std::string reply =
        "001:Unit ID=001,FPWR=04.5,RPWR=00.2,RSSI=-085,Remote RSSI=-090,TEMP=+025,"
        "SWB+=13.8,PEAK=01.2,EXT1=00.4,EXT2=12.0,Good=012,Total=015\r\n";
    const std::string line = "0005,+025,13.8,-085,-090,04.5,0,012,015";
    // The modem's form: sub-address 0, the data between STX and EOT, its own line ends in it.
    test::ForEveryChunking(MessDmp(reply, 1, 's', 0) + line + "\r\n",
                           [&](const std::vector<std::string>& chunks) {
                               EXPECT_EQ(DecodeChunks(chunks), (std::vector<std::string>{line}));
                           });
    const std::string overlong(kMostDmpFrameBytes, 'x');
    struct Case {
        const char* name;
        std::string stream;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"a frame without sub-address ends its data with CR",
         "a\r" + MessDmp("b,c", 1, 's', -1) + "d\r",
         {"a", "d"}},
        {"a transparent frame goes on past a bare EOT to DLE EOT",
         MessDmp("x\x04y,z\r\nmore\r\n", 1, 's', 0) + "d\r",
         {"d"}},
        {"lines on both sides of two frames",
         "a\r\n" + MessDmp("r1\r\n", 1, 's', 0) + MessDmp("r2\r\n", 0x1A2B, 't', 3) + "b\r\n",
         {"a", "b"}},
        {"a SOH before no frame's head drops only the line in progress",
         "ab\x01"
         "0005,x\r",
         {"0005,x"}},
        {"a frame that never ends gives the line back after the longest frame",
         "\x01"
         "A" +
             overlong + "\rok\r",
         {"xx", "ok"}},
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
