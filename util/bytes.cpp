/*
 * Converts between numbers, int16 buffers that hold one byte per element, hex text and delimited
 * lists. Multi-byte values go most significant byte first. The number and text converters reach
 * buffers through put and get, which ignore indexes outside the span, so a wrong index loses data
 * quietly instead of failing. The split functions share splitTokens and the join functions share
 * joinRange, each passing in only how one element is read or written.
 */
#include "util/bytes.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>
#include <optional>

#include "util/numtext.h"

namespace tgx {

namespace {

bool inside(size_t size, int index) {
    return index >= 0 && static_cast<size_t>(index) < size;
}

// Keeps the low eight bits, so -1 is stored as 255, and drops a write whose index is outside the
// buffer.
void put(ByteSpan buffer, int index, int64_t value) {
    if (inside(buffer.size(), index)) buffer[static_cast<size_t>(index)] = static_cast<int16_t>(value & 255);
}

int64_t get(ConstByteSpan buffer, int index) {
    return inside(buffer.size(), index) ? buffer[static_cast<size_t>(index)] : 0;
}

// floor(value / divisor) when it fits a signed 32-bit integer: larger quotients are the values the
// byte routines leave unwritten.
std::optional<int64_t> quotient(double value, double divisor) {
    const double q = std::floor(value / divisor);
    // Written as a negated range test so that NaN, which fails both comparisons, is also rejected;
    // 2^40 / 256 = 2^32 is rejected as too large.
    if (!(q >= std::numeric_limits<int32_t>::min() && q <= std::numeric_limits<int32_t>::max()))
        return std::nullopt;
    return static_cast<int64_t>(q);
}

// The low byte of a value that may carry a fraction: the rounded remainder, without carry.
std::optional<int64_t> lowByte(double value) {
    if (!std::isfinite(value)) return std::nullopt;
    const double scaled = value / 256.0;
    // Taking the fraction after a floor gives negatives their two's complement byte: -1 / 256 has
    // the fraction 255/256, hence 255.
    return static_cast<int64_t>(std::nearbyint((scaled - std::floor(scaled)) * 256.0)) & 255;
}

char hexDigit(int64_t v) {
    return "0123456789ABCDEF"[v & 15];
}

// Leaves exactly n characters: a long text loses its end ("ABC" becomes "AB" for n = 2), a short
// one gains leading zeros ("f" becomes "0F").
void normalise(std::string& text, size_t n) {
    if (text.size() > n) text.resize(n);
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (text.size() < n) text.insert(0, n - text.size(), '0');
}

int digitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return 0;
}

// Callers normalise to at most eight digits first, which is what fits 32 bits; a character that is
// no hex digit counts as 0.
uint32_t readHex(std::string_view text) {
    uint32_t v = 0;
    for (char c : text) v = v * 16 + static_cast<uint32_t>(digitValue(c));
    return v;
}

template <typename Store>
int splitTokens(std::string_view text, int startIndex, size_t size, char delimiter, Store store) {
    if (text.empty()) return startIndex;
    int index = startIndex;
    size_t pos = 0;
    while (true) {
        const size_t end = text.find(delimiter, pos);
        const std::string_view token =
            text.substr(pos, end == std::string_view::npos ? std::string_view::npos : end - pos);
        if (inside(size, index)) store(static_cast<size_t>(index), token);
        ++index;
        if (end == std::string_view::npos) break;
        // Compared as signed numbers, because a negative index turned into size_t would look past
        // the end and stop at once. With size 4 and start 2, "a,b,c" fills 2 and 3, leaves "c"
        // unread and returns 4.
        if (static_cast<int64_t>(index) >= static_cast<int64_t>(size)) break;
        pos = end + 1;
    }
    return index;
}

template <typename T, typename Format>
std::string joinRange(std::span<const T> values, int count, int startIndex, char delimiter, Format format) {
    std::string out;
    if (count <= 0) return out;
    // Worked out in 64 bits so that startIndex + count cannot overflow; an empty span gives last =
    // -1 and no loop.
    const int64_t last = std::min<int64_t>(static_cast<int64_t>(startIndex) + count - 1,
                                           static_cast<int64_t>(values.size()) - 1);
    for (int64_t i = std::max(startIndex, 0); i <= last; ++i) {
        if (i > startIndex) out += delimiter;
        out += format(values[static_cast<size_t>(i)]);
    }
    return out;
}

}  // namespace

uint32_t ToUint32(double value) {
    if (!std::isfinite(value)) return 0;
    // Wraps modulo 2^32, as casting an out-of-range double straight to uint32_t is undefined. fmod
    // keeps the sign, so the next line turns -1 into 4294967295.
    double v = std::fmod(std::nearbyint(value), 4294967296.0);
    if (v < 0) v += 4294967296.0;
    return static_cast<uint32_t>(v);
}

int IntToBytes(ByteSpan buffer, int32_t value, int index) {
    // floor instead of division toward zero gives negatives their two's complement high byte: -2
    // is stored as 255, 254, which BytesToInt reads back as 65534.
    put(buffer, index, static_cast<int64_t>(std::floor(value / 256.0)));
    put(buffer, index + 1, value);
    return index + 2;
}

int32_t BytesToInt(ConstByteSpan buffer, int index) {
    return static_cast<int32_t>(get(buffer, index) * 256 + get(buffer, index + 1));
}

// A byte whose quotient does not fit keeps its old content, and the returned index moves on by
// four regardless.
int DoubleToBytes(ByteSpan buffer, double value, int index) {
    if (auto q = quotient(value, 16777216.0)) put(buffer, index, *q);
    if (auto q = quotient(value, 65536.0)) put(buffer, index + 1, *q);
    if (auto q = quotient(value, 256.0)) put(buffer, index + 2, *q);
    if (auto b = lowByte(value)) put(buffer, index + 3, *b);
    return index + 4;
}

double BytesToDouble(ConstByteSpan buffer, int index) {
    return static_cast<double>(get(buffer, index)) * 16777216.0 +
           static_cast<double>(get(buffer, index + 1)) * 65536.0 +
           static_cast<double>(get(buffer, index + 2)) * 256.0 + static_cast<double>(get(buffer, index + 3));
}

int32_t SwapBytes16(int32_t value) {
    return (value & 255) * 256 + (static_cast<int32_t>(std::floor(value / 256.0)) & 255);
}

double SwapBytes32(double value) {
    // Zeroed first, since DoubleToBytes may leave entries unwritten. A value of 1 comes back as
    // 16777216.
    int16_t bytes[4] = {0, 0, 0, 0};
    DoubleToBytes(bytes, value, 0);
    const int16_t reversed[4] = {bytes[3], bytes[2], bytes[1], bytes[0]};
    return BytesToDouble(reversed, 0);
}

int StringToIntArray(ByteSpan buffer, std::string_view text, int startIndex) {
    for (size_t i = 0; i < text.size(); ++i)
        put(buffer, startIndex + static_cast<int>(i), static_cast<unsigned char>(text[i]));
    // The character count, not the next index as IntToBytes and DoubleToBytes return.
    return static_cast<int>(text.size());
}

std::string StringToHexText(std::string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (char c : text) {
        out += ByteToHex(static_cast<unsigned char>(c));
        out += ' ';
    }
    return out;
}

int HexTextToIntArray(ByteSpan buffer, std::string_view text, int startIndex) {
    int pending = 0, digits = 0, stored = 0;
    auto flush = [&] {
        put(buffer, startIndex + stored, pending);
        ++stored;
        pending = 0;
        digits = 0;
    };
    // Two digits make a byte, and a space or comma ends a single-digit one: "1 2F,A" stores 1, 47
    // and 10. The digits > 0 test keeps repeated separators from storing zeros; other characters
    // are passed over.
    for (char c : text) {
        if (std::isxdigit(static_cast<unsigned char>(c))) {
            pending = pending * 16 + digitValue(c);
            if (++digits == 2) flush();
        } else if ((c == ' ' || c == ',') && digits > 0) {
            flush();
        }
    }
    if (digits > 0) flush();
    return startIndex + stored;
}

std::string IntArrayToHexText(ConstByteSpan buffer, int count) {
    std::string out;
    for (int i = 0; i < count; ++i) out += ByteToHex(static_cast<int16_t>(get(buffer, i)));
    return out;
}

int HexDigitValue(std::string& text) {
    // Rewrites the caller's string; after it text[0] exists even if the input was empty.
    normalise(text, 1);
    return digitValue(text[0]);
}
int HexToByte(std::string& text) {
    normalise(text, 2);
    return static_cast<int>(readHex(text));
}
int32_t HexToWord(std::string& text) {
    normalise(text, 4);
    return static_cast<int32_t>(readHex(text));
}
uint32_t HexToDWord(std::string& text) {
    normalise(text, 8);
    return readHex(text);
}
// The view overloads work on a copy, so the caller's text is not rewritten.
int HexToByte(std::string_view text) {
    std::string copy(text);
    return HexToByte(copy);
}
int32_t HexToWord(std::string_view text) {
    std::string copy(text);
    return HexToWord(copy);
}
uint32_t HexToDWord(std::string_view text) {
    std::string copy(text);
    return HexToDWord(copy);
}

// Truncating division keeps the digits of a negative value in two's complement, as the modem's
// tools expect for the odd negative that reaches them.
std::string ByteToHex(int16_t value) {
    return {hexDigit((value / 16) & 15), hexDigit(value & 15)};
}
std::string WordToHex(int32_t value) {
    std::string out;
    for (int k = 3; k >= 0; --k) out += hexDigit((value / (1 << (4 * k))) & 15);
    return out;
}
std::string Int24ToHex(int32_t value) {
    std::string out;
    for (int k = 5; k >= 0; --k) out += hexDigit((value / (1 << (4 * k))) & 15);
    return out;
}
std::string DWordToHex(double value) {
    if (!std::isfinite(value)) return "00000000";
    std::string out;
    for (int k = 7; k >= 1; --k) {
        // Works in double because an unsigned 32-bit value may exceed int32_t. A negative fmod
        // result gets 16 added, so -1 gives "FFFFFFFF".
        const double q = std::floor(value / std::pow(16.0, k));
        out += hexDigit(static_cast<int64_t>(std::fmod(q, 16.0) + (std::fmod(q, 16.0) < 0 ? 16 : 0)));
    }
    const double sixteenths = value / 16.0;
    out += hexDigit(static_cast<int64_t>(std::nearbyint((sixteenths - std::floor(sixteenths)) * 16.0)));
    return out;
}

int SplitHexToArray(ByteSpan buffer, std::string_view text, int startIndex, char delimiter) {
    return splitTokens(text, startIndex, buffer.size(), delimiter, [&](size_t i, std::string_view token) {
        buffer[i] = static_cast<int16_t>(HexToByte(token));
    });
}

int SplitToIntArray(std::span<int16_t> values, std::string_view text, int startIndex, char delimiter) {
    return splitTokens(text, startIndex, values.size(), delimiter, [&](size_t i, std::string_view token) {
        // A token that does not convert leaves its element as it was but still takes up an index.
        if (auto v = TextToInt16(token)) values[i] = *v;
    });
}

int SplitToDoubleArray(std::span<double> values, std::string_view text, int startIndex, char delimiter) {
    return splitTokens(text, startIndex, values.size(), delimiter, [&](size_t i, std::string_view token) {
        if (auto v = TextToDouble(token)) values[i] = *v;
    });
}

std::string JoinHexArray(ConstByteSpan buffer, int count, int startIndex, char delimiter) {
    return joinRange(buffer, count, startIndex, delimiter, [](int16_t v) { return ByteToHex(v); });
}

std::string JoinIntArray(std::span<const int16_t> values, int count, int startIndex, char delimiter) {
    return joinRange(values, count, startIndex, delimiter, [](int16_t v) { return std::to_string(v); });
}

std::string JoinDoubleArray(std::span<const double> values, int count, int startIndex, char delimiter) {
    return joinRange(values, count, startIndex, delimiter, [](double v) {
        const double r = std::nearbyint(v);
        // The bound lies just under the int64_t maximum, about 9.22e18, so the cast below stays in
        // range.
        if (!std::isfinite(r) || std::fabs(r) > 9.2e18) return std::string("0");
        return std::to_string(static_cast<int64_t>(r));
    });
}

}  // namespace tgx
