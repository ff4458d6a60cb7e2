#include "util/radioid.h"

#include "util/bytes.h"
#include "util/numtext.h"

namespace tgx {

std::string IdToAlpha(double id) {
    if (id < 0) return "";
    std::string digits = DWordToHex(id);
    const size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) return "P";
    std::string out;
    for (size_t i = first; i < digits.size(); ++i) {
        std::string one(1, digits[i]);
        const int d = HexDigitValue(one);
        out += d == 0 ? 'P' : static_cast<char>('@' + d);
    }
    return out;
}

uint32_t AlphaToId(std::string_view text) {
    std::string digits;
    for (char c : text.substr(0, 8)) digits += "0123456789ABCDEF"[static_cast<unsigned char>(c) & 15];
    return HexToDWord(digits);
}

std::string FormatIpAddress(uint32_t value, int octetCount, bool pad) {
    if (octetCount < 1) octetCount = 1;
    if (octetCount > 4) octetCount = 4;
    std::string out;
    for (int k = octetCount - 1; k >= 0; --k) {
        const unsigned octet = (value >> (8 * k)) & 255u;
        std::string text = std::to_string(octet);
        if (pad) text.insert(0, 3 - text.size(), '0');
        if (!out.empty()) out += '.';
        out += text;
    }
    return out;
}

int64_t ParseIpAddress(std::string_view text, int octetCount) {
    if (octetCount < 1 || octetCount > 4) return -1;
    const char localSep = decimalSeparator.size() == 1 ? decimalSeparator[0] : '.';
    auto isSep = [&](char c) { return c == '.' || c == localSep; };
    // Blanks around the whole text are forgiven; inside it they are not.
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    uint32_t value = 0;
    int octets = 0;
    size_t pos = 0;
    while (true) {
        size_t digits = 0;
        unsigned octet = 0;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
            octet = octet * 10 + static_cast<unsigned>(text[pos] - '0');
            if (++digits > 3) return -1;
            ++pos;
        }
        if (digits == 0 || octet > 255) return -1;
        value = (value << 8) | octet;
        if (++octets == octetCount) break;
        if (pos >= text.size() || !isSep(text[pos])) return -1;
        ++pos;
    }
    return pos == text.size() ? static_cast<int64_t>(value) : -1;
}

}  // namespace tgx
