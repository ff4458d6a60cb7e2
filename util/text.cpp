/*
 * Classifies characters, pads and re-encodes text, and works out how much of a filling receive box
 * to drop. The class tests share one helper that gives the first byte as a number, or -1 for an
 * empty text, which lies outside each range they test.
 */
#include "util/text.h"

#include <cmath>

namespace tgx {

namespace {
int first(std::string_view text) {
    // Without the unsigned cast, byte 0xFF could come out as -1 and pass for an empty text.
    return text.empty() ? -1 : static_cast<unsigned char>(text[0]);
}
}  // namespace

std::string RightAligned(const std::string& text, std::size_t width) {
    return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

bool IsPrintableChar(std::string_view text) {
    const int c = first(text);
    return (c >= 32 && c <= 126) || c == '\r' || c == '\n';
}
bool IsLowerChar(std::string_view text) {
    const int c = first(text);
    return c >= 'a' && c <= 'z';
}
bool IsUpperChar(std::string_view text) {
    const int c = first(text);
    return c >= 'A' && c <= 'Z';
}
bool IsDigitChar(std::string_view text) {
    const int c = first(text);
    return c >= '0' && c <= '9';
}
bool IsHexChar(std::string_view text) {
    const int c = first(text);
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

std::string Latin1AsUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            out += c;
        } else {
            // Two bytes are enough up to 0xFF: 0xE9 becomes 0xC3 0xA9.
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

std::string NormalizeLineEnds(std::string_view text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    // NULs go first, so that a CR and LF with a NUL between them still count as one line end.
    std::string clean;
    clean.reserve(text.size());
    for (char c : text)
        if (c != '\0') clean += c;
    for (size_t i = 0; i < clean.size(); ++i) {
        const char c = clean[i];
        if (c == '\n') {
            if (i == 0 || clean[i - 1] != '\r') out += '\r';
            out += '\n';
        } else if (c == '\r') {
            out += '\r';
            if (i + 1 >= clean.size() || clean[i + 1] != '\n') out += '\n';
        } else {
            out += c;
        }
    }
    return out;
}

std::size_t ReceivedTextTrimCount(const ReceiveBox& box, std::size_t newLength, bool lines) {
    if (box.maxLength <= 0) return 0;
    if (static_cast<double>(box.textLength + newLength) < 0.8 * box.maxLength) return 0;
    // A width of 3850 twips gives 3600 / 120 = 30 characters a line: 30 * 32 = 960 to drop for
    // lines, otherwise 28 * 64 = 1792.
    long perLine = static_cast<long>(std::nearbyint(box.widthTwips - 250.0)) / 120;
    if (!lines) perLine -= perLine % 4;
    const long drop = perLine * (lines ? 32 : 64);
    // A very narrow box gives zero or less, and a negative count would become a huge size_t. The
    // result is not capped at textLength.
    if (drop <= 0) return 0;
    return static_cast<std::size_t>(drop);
}

}  // namespace tgx
