/*
 * Converts between Windows-1252 bytes and UTF-16 through one 32-entry table, read by index in one
 * direction and searched in the other. The string functions run the single-character ones over
 * each element, so both levels agree on each mapping.
 */
#include "util/cp1252.h"

#include <array>

namespace tgx {

namespace {

// 0x80 to 0x9F; the rest of the code page is Latin-1.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}  // namespace

char16_t Cp1252ToUnicode(unsigned char byte) {
    return byte >= 0x80 && byte <= 0x9F ? kHigh[byte - 0x80] : static_cast<char16_t>(byte);
}

std::optional<unsigned char> UnicodeToCp1252(char16_t ch) {
    if (ch < 0x80 || (ch >= 0xA0 && ch <= 0xFF)) return static_cast<unsigned char>(ch);
    // Reached only by 0x80 to 0x9F and by characters above 0xFF: 0x20AC is found at index 0 and
    // gives 0x80, 0x0081 at index 1 gives 0x81, while 0x0080 has no entry and gives nothing.
    for (std::size_t i = 0; i < kHigh.size(); ++i)
        if (kHigh[i] == ch) return static_cast<unsigned char>(0x80 + i);
    return std::nullopt;
}

std::u16string Cp1252ToUtf16(std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    for (char c : bytes) out.push_back(Cp1252ToUnicode(static_cast<unsigned char>(c)));
    return out;
}

std::string Utf16ToCp1252(std::u16string_view text, char replacement, bool* replaced) {
    std::string out;
    out.reserve(text.size());
    bool any = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t ch = text[i];
        if (auto byte = UnicodeToCp1252(ch)) {
            out.push_back(static_cast<char>(*byte));
            continue;
        }
        // A character beyond the basic plane is one character, not two.
        if (ch >= 0xD800 && ch <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            ++i;
        // A surrogate pair gets one replacement, so the output can be shorter than the text.
        out.push_back(replacement);
        any = true;
    }
    if (replaced) *replaced = any;
    return out;
}

}  // namespace tgx
