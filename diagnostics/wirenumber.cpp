/*
 * Turns number text from received reports into values, without exponents and with "." as the
 * decimal point. WireNumber and LeadingWireNumber take off blanks and a sign, then share numberRun
 * to find the digits and readRun to convert them. WireTenths builds on WireNumber.
 */
#include "diagnostics/wirenumber.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>

namespace tgx {

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\0';
}

// The length of the run of digits with at most one "." at the start of the text, and whether it
// holds a digit.
size_t numberRun(std::string_view text, bool& digits) {
    bool point = false;
    digits = false;
    size_t i = 0;
    for (; i < text.size(); ++i) {
        if (isDigit(text[i])) {
            digits = true;
        } else if (text[i] == '.' && !point) {
            point = true;
        } else {
            break;
        }
    }
    return i;
}

// Reads an unsigned run found by numberRun; too large a value comes back as infinity.
double readRun(std::string_view run) {
    double v = 0;
    const auto [ptr, ec] = std::from_chars(run.data(), run.data() + run.size(), v, std::chars_format::fixed);
    // The infinity lets each caller decide: WireNumber refuses it, LeadingWireNumber passes it on.
    if (ec == std::errc::result_out_of_range) return std::numeric_limits<double>::infinity();
    return ec == std::errc{} ? v : 0;
}

}  // namespace

std::optional<double> WireNumber(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    bool digits = false;
    // The run must cover the whole text: "12a" stops after two of three characters and is refused,
    // as is a lone ".", which has no digit.
    if (numberRun(text, digits) != text.size() || !digits) return std::nullopt;
    const double v = readRun(text);
    if (!std::isfinite(v)) return std::nullopt;
    return negative ? -v : v;
}

std::optional<int16_t> WireTenths(std::string_view text) {
    const auto v = WireNumber(text);
    if (!v) return std::nullopt;
    std::array<char, 64> buffer{};
    // Going through text with 15 significant digits drops the noise binary multiplication can
    // leave, so rounding sees the decimal value: "12.6" gives 126.
    const auto [end, ec] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), *v * 10, std::chars_format::general, 15);
    if (ec != std::errc{}) return std::nullopt;
    double tenths = 0;
    std::from_chars(buffer.data(), end, tenths);
    return RoundToInt<int16_t>(tenths);
}

// Unlike WireNumber, this ignores what follows the number, so "-3.5 V" gives -3.5. Text without a
// leading number gives 0, which callers can't tell from a real zero.
double LeadingWireNumber(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    bool digits = false;
    const size_t n = numberRun(text, digits);
    if (!digits) return 0;
    const double v = readRun(text.substr(0, n));
    return negative ? -v : v;
}

}  // namespace tgx
