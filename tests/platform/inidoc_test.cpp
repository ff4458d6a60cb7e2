/*
 * Checks an INI document that is parsed from text, edited in place and serialized again. Lookups
 * must agree with the text after many insertions, and the heap held must stay in proportion to the
 * input.
 */
#include "platform/inidoc.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>

#include "heapbytes.h"

using namespace tgx::ini;

namespace {

TEST(IniDocument, RoundTripIsByteForByte) {
    // Lookup ignores case and trims blanks, and the first of two matching sections wins: "X" in
    // "A" gives "1", not "shadowed".
    const std::string odd = "no section line\n[A]\r\nx = 1 \r\n[a]\r\nx=shadowed\r\nlast line without end";
    const IniDocument doc = IniDocument::parse(odd);
    EXPECT_EQ(doc.serialize(), odd);
    EXPECT_EQ(doc.value("A", "X"), "1");
}

TEST(IniDocument, ManyNewKeysKeepTheIndexInStep) {
    IniDocument doc = IniDocument::parse("[A]\r\na0=0\r\n\r\n[B]\r\nb0=0\r\n");
    // Each key added to [A] shifts the lines of [B], so alternating the sections exposes stale
    // positions.
    for (int i = 1; i < 50; ++i) {
        doc.setValue("A", "a" + std::to_string(i), std::to_string(i));
        doc.setValue("B", "b" + std::to_string(i), std::to_string(-i));
    }
    const IniDocument reparsed = IniDocument::parse(doc.serialize());
    for (int i = 0; i < 50; ++i) {
        EXPECT_EQ(doc.value("A", "a" + std::to_string(i)), std::to_string(i));
        EXPECT_EQ(reparsed.value("B", "B" + std::to_string(i)), i ? std::to_string(-i) : "0");
    }
    // New keys go in before the blank line that closes their section.
    EXPECT_NE(doc.serialize().find("a49=49\r\n\r\n[B]"), std::string::npos);
}

TEST(IniDocument, AFileOfShortLinesCostsAFewTimesItsSize) {
    std::string bytes = "[Radio Parameters]\r\n";
    for (int i = 0; bytes.size() < (4u << 20); ++i) bytes += "k" + std::to_string(i) + "=1\r\n";
    const size_t size = bytes.size();
    const size_t before = tgx::test::HeapBytesInUse();
    const IniDocument doc = IniDocument::parse(std::move(bytes));
    // The text was on the heap before the parse took it over, so its size is added back.
    const size_t held = tgx::test::HeapBytesInUse() - before + size;
    // Most lines are 11 bytes (k100000=1 and CRLF), which leaves about 66 bytes a line, text
    // included.
    EXPECT_LT(held, 6 * size) << held / size << " times the file";
    EXPECT_EQ(doc.value("radio parameters", "K1000"), "1");
}

}  // namespace
