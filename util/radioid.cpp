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

uint32_t ParseIpAddress(std::string_view text, int octetCount) {
    const char localSep = decimalSeparator.size() == 1 ? decimalSeparator[0] : '.';
    auto isSep = [&](char c) { return c == '.' || c == localSep; };
    uint32_t value = 0;
    size_t pos = 0;
    // The fields fill the lowest `octetCount` octets from the left; a field beyond the fourth from
    // the right is read past, and the text ends the fields where no separator closes one.
    for (int position = 4 - octetCount; position <= 3; ++position) {
        size_t end = pos;
        while (end < text.size() && !isSep(text[end])) ++end;
        const std::string_view field = text.substr(pos, end - pos);
        // The field's leading number: blanks before it skipped, what follows it ignored, none 0;
        // taken modulo 256 as it is read, so that any length of digits reduces as AND 255 does.
        size_t i = 0;
        while (i < field.size() && field[i] == ' ') ++i;
        const bool negative = i < field.size() && field[i] == '-';
        if (negative || (i < field.size() && field[i] == '+')) ++i;
        unsigned octet = 0;
        for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i)
            octet = (octet * 10 + static_cast<unsigned>(field[i] - '0')) & 255u;
        if (negative) octet = (256u - octet) & 255u;
        if (position >= 0) value |= octet << (8 * (3 - position));
        pos = end + 1;
        if (end >= text.size()) {
            // The separator the text is closed with ends the last field; nothing follows it.
            break;
        }
    }
    return value;
}

}  // namespace tgx
