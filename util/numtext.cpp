/*
 * Carries numbers between text and doubles under a locale held in two shared strings,
 * decimalSeparator and negativeSign. TextToDouble builds a C-form copy of the text for strtod; the
 * integer readers pass its result on to RoundToInt, and a failure in either step comes back as an
 * empty optional. FormatNumber goes the other way, putting the locale's texts into a C-form
 * number. Both need the C library's own numeric locale to use "." as its point.
 */
#include "util/numtext.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace tgx {

std::string decimalSeparator = ".";
std::string negativeSign = "-";

namespace {

bool isAlnum(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

bool startsWith(std::string_view text, size_t pos, std::string_view what) {
    // An empty locale text must match nothing: it would match everywhere, and LocalizeNumber would
    // then advance by zero characters without end.
    return !what.empty() && text.substr(pos, what.size()) == what;
}

// Only spaces and tabs go; a CR left at the end of a line makes TextToDouble refuse the text.
std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace

// Rewrites mark by mark without checking that the result is a number. Grouping marks are not
// recognised: under a "," separator "1.234,5" becomes "1,234,5", which TextToDouble refuses at the
// second comma.
std::string LocalizeNumber(std::string_view text) {
    text = trimBlanks(text);
    std::string out;
    size_t i = 0;
    if (!text.empty() && text.front() == '+') i = 1;
    while (i < text.size()) {
        const auto c = static_cast<unsigned char>(text[i]);
        if (isAlnum(c)) {
            out += static_cast<char>(c);
            ++i;
        } else if (startsWith(text, i, negativeSign)) {
            // The locale texts are compared whole before any single character is judged, so a sign
            // of several bytes is not broken up into separators.
            out += negativeSign;
            i += negativeSign.size();
        } else if (startsWith(text, i, decimalSeparator)) {
            out += decimalSeparator;
            i += decimalSeparator.size();
        } else if (c == '-') {
            out += negativeSign;
            ++i;
        } else if (c == '+' && i >= 2 && (text[i - 1] == 'E' || text[i - 1] == 'e') && text[i - 2] >= '0' &&
                   text[i - 2] <= '9') {
            // The sign of an exponent, as numbers of 1E+15 and more are written: no separator.
            out += '+';
            ++i;
        } else {
            // Any other mark is the separator of the locale the file was written under.
            out += decimalSeparator;
            ++i;
        }
    }
    return out;
}

// Each character is checked here before strtod sees it, so forms that strtod alone would take,
// such as "inf" or "0x10", give no number.
std::optional<double> TextToDouble(std::string_view text) {
    text = trimBlanks(text);
    std::string plain;  // the C form: "-", digits, ".", exponent
    size_t i = 0;
    if (startsWith(text, 0, negativeSign)) {
        plain += '-';
        i = negativeSign.size();
    } else if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
        if (text[0] == '-') plain += '-';
        i = 1;
    }
    bool digits = false, point = false, exponent = false;
    while (i < text.size()) {
        const char c = text[i];
        if (c >= '0' && c <= '9') {
            plain += c;
            digits = true;
            ++i;
        } else if (!point && !exponent && (c == '.' || startsWith(text, i, decimalSeparator))) {
            plain += '.';
            point = true;
            // A separator longer than one byte is skipped whole; a "." that does not begin the
            // user's separator counts as one byte.
            i += (c == '.' && !startsWith(text, i, decimalSeparator)) ? 1 : decimalSeparator.size();
        } else if (!exponent && digits && (c == 'e' || c == 'E')) {
            plain += 'e';
            exponent = true;
            ++i;
            if (i < text.size() && (text[i] == '-' || text[i] == '+'))
                plain += text[i++];
            else if (startsWith(text, i, negativeSign)) {
                plain += '-';
                i += negativeSign.size();
            }
            // An exponent needs a digit straight after its optional sign: "1e" and "1e+" are
            // refused.
            if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    // Catches the empty text, a sign alone and a point alone.
    if (!digits) return std::nullopt;
    const double v = std::strtod(plain.c_str(), nullptr);
    // "1e999" passes the checks above but overflows to infinity.
    if (!std::isfinite(v)) return std::nullopt;
    return v;
}

double RoundHalfEven(double value) {
    return std::nearbyint(value);
}

template <typename Int>
std::optional<Int> RoundToInt(double value) {
    const double r = std::nearbyint(value);
    // Rounding comes before the range test: for uint8_t, 255.4 gives 255, while 255.5 rounds to
    // 256 and is refused. The test is a negated "inside" so that NaN, which fails each comparison,
    // is refused too.
    if (!(r >= static_cast<double>(std::numeric_limits<Int>::min()) &&
          r <= static_cast<double>(std::numeric_limits<Int>::max())))
        return std::nullopt;
    return static_cast<Int>(r);
}

// The template's body is visible only here, so an integer type needs a line in this list before
// other sources can link against it.
template std::optional<int8_t> RoundToInt<int8_t>(double);
template std::optional<uint8_t> RoundToInt<uint8_t>(double);
template std::optional<int16_t> RoundToInt<int16_t>(double);
template std::optional<uint16_t> RoundToInt<uint16_t>(double);
template std::optional<int32_t> RoundToInt<int32_t>(double);
template std::optional<uint32_t> RoundToInt<uint32_t>(double);
template std::optional<int64_t> RoundToInt<int64_t>(double);

std::optional<int16_t> TextToInt16(std::string_view text) {
    auto v = TextToDouble(text);
    return v ? RoundToInt<int16_t>(*v) : std::nullopt;
}
std::optional<int32_t> TextToInt32(std::string_view text) {
    auto v = TextToDouble(text);
    return v ? RoundToInt<int32_t>(*v) : std::nullopt;
}
std::optional<uint8_t> TextToByte(std::string_view text) {
    auto v = TextToDouble(text);
    return v ? RoundToInt<uint8_t>(*v) : std::nullopt;
}

std::string FormatNumber(double value) {
    if (!std::isfinite(value)) return "0";
    if (value == 0) return "0";
    // A whole number below 10^15 is written in full, as "%.15G" writes it; files hold hundreds.
    if (value == std::trunc(value) && std::fabs(value) < 1e15) {
        // Below 10^15 there are at most 15 digits, so the conversion cannot run out of room and
        // its error code needs no look. The absolute value is converted because the sign is the
        // locale's text.
        char digits[24];
        const auto written =
            std::to_chars(digits, digits + sizeof digits, static_cast<int64_t>(std::fabs(value)));
        std::string out = value < 0 ? negativeSign : std::string();
        out.append(digits, written.ptr);
        return out;
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15G", value);
    std::string s(buf);
    // Drop trailing zeros of the fraction, keeping any exponent.
    const size_t e = s.find('E');
    std::string mantissa = s.substr(0, e), exp = e == std::string::npos ? "" : s.substr(e);
    // Only zeros after a point may go: 100.00000000000001 is no whole number, yet 15 digits write
    // it as "100".
    if (mantissa.find('.') != std::string::npos) {
        while (mantissa.back() == '0') mantissa.pop_back();
        if (mantissa.back() == '.') mantissa.pop_back();
    }
    std::string out;
    for (char c : mantissa) {
        if (c == '.')
            out += decimalSeparator;
        else if (c == '-')
            out += negativeSign;
        else
            out += c;
    }
    if (!exp.empty()) {
        // "E+20" / "E-05" → "E+20" / "E-5"
        const char sign = exp[1];
        std::string digits = exp.substr(2);
        while (digits.size() > 1 && digits[0] == '0') digits.erase(0, 1);
        // The exponent keeps its plain "+" or "-"; TextToDouble accepts either there, whatever
        // negativeSign holds.
        out += 'E';
        out += sign;
        out += digits;
    }
    return out;
}

}  // namespace tgx
