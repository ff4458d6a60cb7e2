// The common utility library: bytes and hex, CRC-32, radio IDs, IP text, numbers and text.
#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "util/bittables.h"
#include "util/bytes.h"
#include "util/crc32.h"
#include "util/numtext.h"
#include "util/radioid.h"
#include "util/text.h"

using namespace tgx;

namespace {

// Sets the user's separators for one test and puts the defaults back afterwards.
class LocaleScope {
  public:
    // The initialiser list copies both globals before the body overwrites them, so the old values
    // survive for the destructor.
    LocaleScope(std::string decimal, std::string negative)
        : oldDecimal_(decimalSeparator), oldNegative_(negativeSign) {
        decimalSeparator = std::move(decimal);
        negativeSign = std::move(negative);
    }
    // Runs however the test body ends. Nested scopes unwind newest first, so each puts back what
    // it found and the outermost restores the values from before the test.
    ~LocaleScope() {
        decimalSeparator = oldDecimal_;
        negativeSign = oldNegative_;
    }

  private:
    std::string oldDecimal_, oldNegative_;
};

TEST(Crc32, TableAndCheckVectors) {
    // The table must be built before the checksums below. Entry 128 equals the polynomial itself:
    // seven shifts bring its single bit down to 1, and the eighth shifts it out and XORs the
    // polynomial in.
    BuildCrc32Table(0xEDB88320u);
    EXPECT_EQ(crcTable[1], 0x77073096u);
    EXPECT_EQ(crcTable[128], 0xEDB88320u);
    EXPECT_EQ(crcTable[255], 0x2D02EF8Du);

    std::array<int16_t, 9> digits{};
    StringToIntArray(digits, "123456789", 0);
    // After the nine digits the register is 340BC6D9, the complement of CBF43926. The result is
    // that register with its four bytes in reverse order, D9C60B34.
    EXPECT_EQ(UpdateCrc32(digits, 9, 0xFFFFFFFFu, 0), 0xD9C60B34u);
    // With any other start the final register is inverted: the published CRC-32 of "123456789"
    // starts at all ones and inverts, so a caller that inverts the start gets CBF43926 reversed.
    EXPECT_EQ(UpdateCrc32(digits, 0, 0xFFFFFFFFu, 0), 0xFFFFFFFFu);
    // With no elements the register stays 0 and is then inverted to all ones. A negative count
    // behaves like zero.
    EXPECT_EQ(UpdateCrc32(digits, 0, 0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(UpdateCrc32(digits, -3, 0, 0), 0xFFFFFFFFu);
    // Only the low eight bits of an element count.
    std::array<int16_t, 9> high = digits;
    // Setting bit 8 turns '1' from 49 into 305, whose low byte is still 49, so the checksum must
    // not change.
    for (auto& e : high) e = static_cast<int16_t>(e | 0x100);
    EXPECT_EQ(UpdateCrc32(high, 9, 0xFFFFFFFFu, 0), 0xD9C60B34u);
    // A range running off the buffer stops at its end instead of reading past it.
    EXPECT_EQ(UpdateCrc32(digits, 50, 0xFFFFFFFFu, 0), 0xD9C60B34u);
}

TEST(Crc32, XorDoubleReducesModulo2To32) {
    EXPECT_EQ(XorDouble(4294967295.0, 1), 4294967294u);
    EXPECT_EQ(XorDouble(-1, 0), 4294967295u);
    // All ones is the one start that skips the final inversion, so the record start has to differ
    // from it.
    EXPECT_NE(RecordCrcStart(), 0xFFFFFFFFu);
}

TEST(BitTables, HoldPowersOfTwo) {
    FillBitTables();
    // Index 15 expects 32768, so the elements must be wider than int16_t, which would hold -32768
    // there.
    for (int i = 0; i < 16; ++i) EXPECT_EQ(bitMaskTable[static_cast<size_t>(i)], 1 << i);
    // This table runs the other way: index 0 holds 128 and index 7 holds 1.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(bitValueTable[static_cast<size_t>(i)], 128 >> i);
}

TEST(Bytes, PackingAndByteOrder) {
    std::array<int16_t, 4> b{};
    // The return value is the index after the last byte written, here 0 + 4, so calls can be
    // chained.
    EXPECT_EQ(DoubleToBytes(b, 4294967295.0, 0), 4);
    EXPECT_EQ(b, (std::array<int16_t, 4>{255, 255, 255, 255}));
    DoubleToBytes(b, -1, 0);
    EXPECT_EQ(b, (std::array<int16_t, 4>{255, 255, 255, 255}));
    EXPECT_EQ(BytesToDouble(b, 0), 4294967295.0);
    DoubleToBytes(b, 4294967296.0, 0);
    EXPECT_EQ(b, (std::array<int16_t, 4>{0, 0, 0, 0}));
    // 255.5 rounds to 256, whose low eight bits are 0. The next byte is taken from the unrounded
    // value, so it stays 0 and does not become 1.
    DoubleToBytes(b, 255.5, 0);  // the low byte rounds without carrying
    EXPECT_EQ(b, (std::array<int16_t, 4>{0, 0, 0, 0}));

    EXPECT_EQ(SwapBytes32(0x01020304), 0x04030201);
    EXPECT_EQ(SwapBytes16(258), 513);

    std::array<int16_t, 3> small{};
    EXPECT_EQ(IntToBytes(small, 0x1234, 0), 2);
    EXPECT_EQ(BytesToInt(small, 0), 0x1234);
    // Elements outside the buffer are skipped; the index still advances.
    EXPECT_EQ(IntToBytes(small, 0xABCD, 2), 4);
    // The high byte goes first, so AB lands on index 2. CD would belong at index 3, past the end
    // of the three elements, yet the call still returns 4.
    EXPECT_EQ(small[2], 0xAB);
    // Positions -2 and -1 are skipped, the other two bytes go to 0 and 1, and the index ends at 2.
    EXPECT_EQ(DoubleToBytes(small, 1, -2), 2);
}

TEST(Bytes, TextBuffers) {
    std::array<int16_t, 12> b{};
    // Returns the number of characters, not the next index: 2 here, although writing started at
    // 10.
    EXPECT_EQ(StringToIntArray(b, "AB", 10), 2);
    EXPECT_EQ(b[10], 65);
    EXPECT_EQ(b[11], 66);
    EXPECT_EQ(StringToIntArray(b, "", 0), 0);
    EXPECT_EQ(StringToHexText("AB"), "41 42 ");
    EXPECT_EQ(IntArrayToHexText(b, 2), "0000");

    struct Case {
        const char* text;
        std::vector<int16_t> bytes;
    };
    // Digits pair up from the left, so "123" is 12 and 3, giving 18 and 3. Spaces and commas end a
    // byte and an empty field adds none. The x in "0x1F" is dropped without ending the pair, which
    // leaves 01 and F.
    for (const Case& c : {Case{"1 2A,3", {1, 42, 3}}, Case{"123", {18, 3}}, Case{"AB,,CD", {171, 205}},
                          Case{"0x1F", {1, 15}}, Case{"", {}}}) {
        std::array<int16_t, 8> out{};
        const int end = HexTextToIntArray(out, c.text, 1);
        EXPECT_EQ(end, 1 + static_cast<int>(c.bytes.size())) << c.text;
        for (size_t i = 0; i < c.bytes.size(); ++i) EXPECT_EQ(out[i + 1], c.bytes[i]) << c.text;
    }
}

TEST(Bytes, HexParsingNormalisesTheCallersText) {
    struct Case {
        std::string in;
        int value;
        std::string normalised;
    };
    // The text is cut to its first two characters or padded with zeros on the left, then put in
    // upper case. A character that is no hex digit counts as 0 but stays in the text, so "g7" is 7
    // and becomes "G7".
    for (Case c : {Case{"5", 5, "05"}, Case{"", 0, "00"}, Case{"g7", 7, "G7"}, Case{"1A2", 26, "1A"}}) {
        std::string text = c.in;
        EXPECT_EQ(HexToByte(text), c.value) << c.in;
        EXPECT_EQ(text, c.normalised) << c.in;
    }
    std::string ab = "ab";
    EXPECT_EQ(HexToWord(ab), 171);
    EXPECT_EQ(ab, "00AB");
    // A string_view offers no string to write the normalised text back to, so this form gives the
    // value alone.
    EXPECT_EQ(HexToDWord(std::string_view("FFFFFFFF")), 4294967295u);
    std::string f = "f";
    EXPECT_EQ(HexDigitValue(f), 15);
}

TEST(Bytes, HexFormatting) {
    EXPECT_EQ(ByteToHex(10), "0A");
    // 300 is 0x12C; digits beyond the width are cut off at the front.
    EXPECT_EQ(ByteToHex(300), "2C");
    EXPECT_EQ(WordToHex(65535), "FFFF");
    EXPECT_EQ(Int24ToHex(74565), "012345");
    EXPECT_EQ(DWordToHex(4294967295.0), "FFFFFFFF");
    EXPECT_EQ(DWordToHex(-1), "FFFFFFFF");
    EXPECT_EQ(DWordToHex(0x12AB), "000012AB");
}

TEST(Bytes, SplitAndJoin) {
    std::array<int16_t, 4> b{9, 9, 9, 9};
    // The comma at the end opens a third, empty field, which is stored as 0. Index 3 is not
    // reached and keeps its 9.
    EXPECT_EQ(SplitHexToArray(b, "01,02,", 0), 3);
    EXPECT_EQ(b, (std::array<int16_t, 4>{1, 2, 0, 9}));
    EXPECT_EQ(SplitHexToArray(b, "7F", 2), 3);
    EXPECT_EQ(b[2], 127);
    EXPECT_EQ(SplitHexToArray(b, "", 2), 2);

    std::array<int16_t, 4> ints{};
    EXPECT_EQ(SplitToIntArray(ints, "1,2,3,4,5,6", 0), 4);  // stops past the upper bound
    EXPECT_EQ(ints, (std::array<int16_t, 4>{1, 2, 3, 4}));
    // "x" is no number and 40000 exceeds 32767, so elements 0 and 1 keep 1 and 2 from the call
    // before, while the index still moves on. 2.5 rounds to the even 2.
    EXPECT_EQ(SplitToIntArray(ints, "x,40000,2.5,-7", 0), 4);  // bad tokens leave their element
    EXPECT_EQ(ints, (std::array<int16_t, 4>{1, 2, 2, -7}));
    EXPECT_EQ(JoinIntArray(ints, 4, 0), "1,2,2,-7");
    // The second argument is a count and the third the first index. Ten elements from index 2 are
    // clipped to the two that exist.
    EXPECT_EQ(JoinIntArray(ints, 10, 2), "2,-7");
    EXPECT_EQ(JoinIntArray(ints, 0, 0), "");

    std::array<double, 3> d{};
    EXPECT_EQ(SplitToDoubleArray(d, "1.5,-2,", 0), 3);
    EXPECT_EQ(d[0], 1.5);
    // Doubles are joined as whole numbers, so 1.5 appears as 2.
    EXPECT_EQ(JoinDoubleArray(d, 3, 0), "2,-2,0");

    std::array<int16_t, 16> bytes{};
    for (int i = 0; i < 16; ++i) bytes[static_cast<size_t>(i)] = static_cast<int16_t>(i * 16);
    EXPECT_EQ(JoinHexArray(bytes, 3, 14), "E0,F0");
}

TEST(RadioId, AlphaAddress) {
    struct Case {
        double id;
        const char* alpha;
    };
    // Each letter is one hex digit, P for 0 and A to O for 1 to 15, without leading zeros: 4096 is
    // 0x1000, hence "APPP". Zero keeps its single P, and a negative ID gives empty text.
    for (Case c : {Case{0, "P"}, Case{1, "A"}, Case{15, "O"}, Case{16, "AP"}, Case{255, "OO"},
                   Case{4096, "APPP"}, Case{4294967295.0, "OOOOOOOO"}, Case{-1, ""}})
        EXPECT_EQ(IdToAlpha(c.id), c.alpha) << c.id;
    EXPECT_EQ(AlphaToId("AP"), 16u);
    EXPECT_EQ(AlphaToId("P"), 0u);
    EXPECT_EQ(AlphaToId(""), 0u);
    // Lower case is accepted, and q counts as 1 just as A does, which gives 0x101.
    EXPECT_EQ(AlphaToId("apq"), 257u);
    // Eight letters fill 32 bits; the ninth, B, is ignored.
    EXPECT_EQ(AlphaToId("AAAAAAAAB"), 0x11111111u);
}

TEST(RadioId, IpAddressText) {
    const uint32_t addr = (10u << 24) | (1u << 16) | (2u << 8) | 3u;
    EXPECT_EQ(FormatIpAddress(addr, 4), "10.1.2.3");
    EXPECT_EQ(FormatIpAddress(addr, 2), "2.3");
    EXPECT_EQ(FormatIpAddress(addr, 4, true), "010.001.002.003");
    EXPECT_EQ(ParseIpAddress("10.1.2.3"), addr);
    EXPECT_EQ(ParseIpAddress("0.0.0.0"), 0u);
    EXPECT_EQ(ParseIpAddress("255.255.255.255"), 4294967295u);
    // Missing fields are 0, each field is its leading number AND 255 (none 0), the lowest octets fill.
    struct Case {
        const char* text;
        int octets;
        uint32_t value;
    };
    // In the third case 300 AND 255 is 44, -1 gives 255 and x gives 0, so the address is
    // 44.255.0.7. With two octets the first two fields are used: 10 * 256 + 1 = 2561. With five,
    // the leading 9 falls out of the 32 bits.
    for (const Case& c : {Case{"10.1", 4, 167837696u}, Case{"", 4, 0u}, Case{"300.-1.x.7", 4, 754909191u},
                          Case{"10.1.2.3", 2, 2561u}, Case{" 10x.1 .2.3.4", 4, addr},
                          Case{"9.10.1.2.3", 5, addr}, Case{"10.1.2.3", 0, 0u},
                          Case{"1..2.3", 4, (1u << 24) | (2u << 8) | 3u}, Case{"2.300.2.3", 4, 36438531u}})
        EXPECT_EQ(ParseIpAddress(c.text, c.octets), c.value) << c.text << " " << c.octets;
}

TEST(RadioId, IpTextUnderACommaLocaleStaysDotted) {
    LocaleScope comma(",", "-");
    const uint32_t addr = (10u << 24) | (1u << 16) | (2u << 8) | 3u;
    EXPECT_EQ(FormatIpAddress(addr), "10.1.2.3");
    EXPECT_EQ(ParseIpAddress("10.1.2.3"), addr);
    EXPECT_EQ(ParseIpAddress("10,1,2,3"), addr);  // written by an older version under this locale
}

TEST(NumText, LocalizeNumberNeverFlipsSigns) {
    LocaleScope comma(",", "-");
    struct Case {
        const char* in;
        const char* out;
    };
    // A leading plus and outer blanks are dropped, and a dot becomes the user's separator.
    for (Case c : {Case{"0.5", "0,5"}, Case{"-1.25", "-1,25"}, Case{"+5", "5"}, Case{".5", ",5"},
                   Case{",5", ",5"}, Case{"1e5", "1e5"}, Case{" 7 ", "7"}, Case{"", ""}})
        EXPECT_EQ(LocalizeNumber(c.in), c.out) << c.in;
    EXPECT_EQ(TextToDouble(LocalizeNumber("+5")), 5);
    EXPECT_EQ(TextToDouble(LocalizeNumber(".5")), 0.5);
    // What FormatNumber writes for large values reads back.
    for (double v : {1e308, -2.5e20, 1e15, 3e-7})
        EXPECT_EQ(TextToDouble(LocalizeNumber(FormatNumber(v))), v) << v;
    EXPECT_EQ(LocalizeNumber("1E+20"), "1E+20");
    EXPECT_EQ(LocalizeNumber("E+2"), "E,2");  // no number before it: a separator as before
}

TEST(NumText, TextToNumberAndBack) {
    EXPECT_EQ(TextToDouble("2.5"), 2.5);
    EXPECT_EQ(TextToDouble(" -3e2 "), -300);
    EXPECT_EQ(TextToDouble("+4"), 4);
    // The whole text has to be one number; a valid beginning, as in "5x" or "1e", is not enough.
    for (const char* bad : {"", "-", "abc", "1.2.3", "5x", "1e", "."})
        EXPECT_EQ(TextToDouble(bad), std::nullopt) << bad;
    EXPECT_EQ(TextToInt16("2.5"), 2);  // halves to even
    EXPECT_EQ(TextToInt16("3.5"), 4);
    EXPECT_EQ(TextToInt16("32768"), std::nullopt);
    // Out of range gives no value, unlike the hex formatters, which wrap.
    EXPECT_EQ(TextToByte("-1"), std::nullopt);
    EXPECT_EQ(FormatNumber(0.1), "0.1");
    EXPECT_EQ(FormatNumber(-1.25), "-1.25");
    EXPECT_EQ(FormatNumber(146250000), "146250000");
    EXPECT_EQ(FormatNumber(1e20), "1E+20");
    // Whole numbers in full up to 15 digits, in exponent form beyond.
    for (auto [value, text] : {std::pair{999999999999999.0, "999999999999999"}, std::pair{1e15, "1E+15"},
                               std::pair{-123456789012345.0, "-123456789012345"}, std::pair{-0.0, "0"},
                               std::pair{-1e15, "-1E+15"}, std::pair{7.0, "7"}})
        EXPECT_EQ(FormatNumber(value), text) << value;

    LocaleScope comma(",", "~");
    EXPECT_EQ(FormatNumber(-40), "~40");
    EXPECT_EQ(FormatNumber(-1.25), "~1,25");
    // Nested in the scope above: it saves "," and "~", and is destroyed first.
    LocaleScope dash(",", "-");
    EXPECT_EQ(FormatNumber(-1.25), "-1,25");
    EXPECT_EQ(TextToDouble("-1,25"), -1.25);
    // A dot is still read as the decimal point while the separator is a comma.
    EXPECT_EQ(TextToDouble("0.5"), 0.5);
}

TEST(Text, CharacterClasses) {
    EXPECT_TRUE(IsPrintableChar(" "));
    EXPECT_TRUE(IsPrintableChar("~"));
    EXPECT_TRUE(IsPrintableChar("\r"));
    EXPECT_FALSE(IsPrintableChar("\t"));
    EXPECT_FALSE(IsPrintableChar(""));
    EXPECT_FALSE(IsPrintableChar("\xE9"));
    EXPECT_TRUE(IsHexChar("f"));
    EXPECT_FALSE(IsHexChar("G"));
    EXPECT_TRUE(IsUpperChar("Q"));
    EXPECT_FALSE(IsLowerChar("Q"));
    // Only the first character is judged, so the x after the digit does not matter.
    EXPECT_TRUE(IsDigitChar("7x"));
}

TEST(Text, NormalizeLineEnds) {
    // The length of 9 is given so that the closing null becomes part of the string; the result no
    // longer has it.
    EXPECT_EQ(NormalizeLineEnds(std::string("a\nb\rc\r\nd\0", 9)), "a\r\nb\r\nc\r\nd");
    EXPECT_EQ(NormalizeLineEnds("x\r"), "x\r\n");
    // LF followed by CR is two line ends; only CR LF counts as one.
    EXPECT_EQ(NormalizeLineEnds("\n\r"), "\r\n\r\n");
}

TEST(Text, ReceiveBoxTrimming) {
    // 23990 held plus 10 arriving is 24000, four fifths of 30000, and that is where trimming
    // starts. One character fewer, in the next check, drops nothing.
    EXPECT_EQ(ReceivedTextTrimCount({23990, 30000, 1330}, 10, false), 512u);
    EXPECT_EQ(ReceivedTextTrimCount({23989, 30000, 1330}, 10, false), 0u);
    EXPECT_EQ(ReceivedTextTrimCount({23990, 30000, 1330}, 10, true), 288u);
    // Without a MaxLength no chunk is dropped, however long the text: the scrollback limit holds.
    EXPECT_EQ(ReceivedTextTrimCount({std::size_t{1} << 24, 0, 1330}, 1, false), 0u);
    EXPECT_EQ(ReceivedTextTrimCount({29000, 30000, 200}, 10, false), 0u);  // too narrow: nothing dropped
}

}  // namespace
