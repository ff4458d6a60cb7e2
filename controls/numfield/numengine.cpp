/*
 * Converts between numbers and the text of a numeric field for a set of number types: decimal,
 * hexadecimal, floating, frequency, character, letter address, IP address and byte groups.
 * NumSettings carries the type, picture, limits and steps; SetTypeDefaults fills it from NumType,
 * and parsing, filtering and formatting then switch on that type. FilterKey judges one keystroke,
 * NormalizeText turns a finished text into one that fits the type, and StepText parses, steps and
 * formats again. The decimal separator and minus sign are shared state, so a text has to be read
 * under the locale it was written in.
 */
#include "controls/numfield/numengine.h"

#include <QLocale>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace tgx::numfield {

namespace {

// The first use reads the system locale even when a source is installed; the source is asked by
// RefreshNumLocale.
NumLocale& currentLocale() {
    static NumLocale locale = systemNumLocale();
    return locale;
}

std::function<NumLocale()>& localeSource() {
    static std::function<NumLocale()> source;
    return source;
}

// Locales may wrap their signs in direction marks; the engine compares one character.
QChar firstVisible(const QString& text, QChar fallback) {
    // Skips invisible format characters such as U+200E, so a minus sign wrapped in a direction
    // mark yields the minus sign. A text without a visible character gives the fallback.
    for (QChar c : text)
        if (c.category() != QChar::Other_Format) return c;
    return fallback;
}

bool isDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}
bool isUpperHex(QChar c) {
    return isDigit(c) || (c >= u'A' && c <= u'F');
}

// A character that is no capital hex digit counts as 0, so the hex readers below cannot fail;
// HexToByte folds to capitals first.
int hexValue(QChar c) {
    if (isDigit(c)) return c.unicode() - u'0';
    if (c >= u'A' && c <= u'F') return c.unicode() - u'A' + 10;
    return 0;
}

QString padLeft(const QString& text, int width) {
    return text.size() >= width ? text : QString(width - text.size(), u'0') + text;
}

QString hexDigits(uint64_t value, int width) {
    return QStringLiteral("%1").arg(value, width, 16, QChar(u'0')).toUpper();
}

constexpr double kTwo32 = 4294967296.0;
constexpr double kTwo48 = 281474976710656.0;

// An unsigned 32-bit quantity held in a double: nearest whole, taken modulo 2^32.
uint32_t toUInt32(double value) {
    // The cast needs a value inside 0 to 2^32 - 1, so infinities and NaN give 0 here. fmod keeps
    // the sign, hence the added 2^32: -1 becomes 4294967295.
    if (!std::isfinite(value)) return 0;
    double r = std::fmod(std::nearbyint(value), kTwo32);
    if (r < 0) r += kTwo32;
    return static_cast<uint32_t>(r);
}

// A 48-bit quantity: its whole part taken modulo 2^48.
uint64_t toUInt48(double value) {
    if (!std::isfinite(value)) return 0;
    // Floor, unlike the rounding in toUInt32, drops a fraction: 1.9 gives 1. Doubles hold whole
    // numbers exactly up to 2^53, so 48 bits lose nothing.
    double r = std::fmod(std::floor(value), kTwo48);
    if (r < 0) r += kTwo48;
    return static_cast<uint64_t>(r);
}

// Nearest whole (halves to even) when it lies within [lo, hi].
std::optional<int64_t> roundWithin(double value, double lo, double hi) {
    if (!std::isfinite(value)) return std::nullopt;
    double r = std::nearbyint(value);
    if (r < lo || r > hi) return std::nullopt;
    return static_cast<int64_t>(r);
}

// A limit used as a 16-bit character code; values beyond the range stop at its ends.
int toInt16Saturated(double value) {
    // NaN is caught first because it would pass through clamp, and casting it to int is undefined;
    // infinities end up at the ends of the range.
    if (std::isnan(value)) return 0;
    return static_cast<int>(std::clamp(std::nearbyint(value), -32768.0, 32767.0));
}

QString localizeAscii(const std::string& text) {
    QString out;
    out.reserve(static_cast<qsizetype>(text.size()));
    for (char c : text) {
        if (c == '.')
            out += decimalSeparator();
        else if (c == '-')
            out += negativeSign();
        else
            out += QChar(static_cast<char16_t>(static_cast<unsigned char>(c)));
    }
    return out;
}

// The value as the platform writes a double: the shortest digits that read back the same, without
// an exponent below 10^15.
QString plainText(double value) {
    char buf[400];
    const auto format = std::fabs(value) < 1e15 ? std::chars_format::fixed : std::chars_format::general;
    auto res = std::to_chars(buf, buf + sizeof buf, value, format);
    return localizeAscii(std::string(buf, res.ptr));
}

bool isFixedDecimal(int type) {
    return type == DecimalByte || type == SignedDecimalByte || type == DecimalInteger ||
           type == SignedDecimalInteger || type == DecimalLong || type == SignedDecimalLong;
}

bool isHex(int type) {
    return type == HexByte || type == HexInteger || type == HexLong;
}

// Relies on the type codes running from 0 without a gap up to kNumTypeCount.
bool isKnownType(int type) {
    return type >= 0 && type < kNumTypeCount;
}

// The range that the normaliser holds the types 0 to 8 to.
void fixedRange(int type, double& lo, double& hi) {
    switch (type) {
        case DecimalByte:
        case HexByte:
            lo = 0, hi = 255;
            break;
        case SignedDecimalByte:
            lo = -128, hi = 127;
            break;
        case DecimalInteger:
        case HexInteger:
            lo = 0, hi = 65535;
            break;
        case SignedDecimalInteger:
            lo = -32768, hi = 32767;
            break;
        case DecimalLong:
        case HexLong:
            lo = 0, hi = 4294967295.0;
            break;
        case SignedDecimalLong:
            lo = -2147483648.0, hi = 2147483647.0;
            break;
        default:
            lo = 0, hi = 0;
            break;
    }
}

int hexWidth(int type) {
    return type == HexByte ? 2 : type == HexInteger ? 4 : 8;
}

QString groupedZeros(QString group, QChar separator, int count) {
    QString out = group;
    for (int i = 1; i < count; ++i) out += separator + group;
    return out;
}

}  // namespace

// ---- Locale -----------------------------------------------------------------------------------

NumLocale systemNumLocale() {
    QLocale locale = QLocale::system();
    return {firstVisible(locale.decimalPoint(), u'.'), firstVisible(locale.negativeSign(), u'-')};
}

void setNumLocaleSource(std::function<NumLocale()> source) {
    // Storing a source does not read it; the separators change at the next RefreshNumLocale.
    localeSource() = std::move(source);
}

void RefreshNumLocale() {
    currentLocale() = localeSource() ? localeSource()() : systemNumLocale();
}

void setNumLocale(const NumLocale& locale) {
    currentLocale() = locale;
}

QChar decimalSeparator() {
    return currentLocale().decimalSeparator;
}
QChar negativeSign() {
    return currentLocale().negativeSign;
}

// ---- Per-type settings ------------------------------------------------------------------------

void SetTypeDefaults(NumSettings& s) {
    // The caller sets NumType first; an unknown type leaves every field as it was. The current
    // separator is written into the pictures, and FormatPicture later turns it back into a full
    // stop.
    const QString sep(decimalSeparator());
    auto set = [&s](int16_t maxLength, const QString& format, double lo, double hi, double upDn,
                    double pageUpDn, double ctrlUpDn, double ctrlPageUpDn) {
        s.MaxLength = maxLength;
        s.NumFormat = format;
        s.NumMin = lo;
        s.NumMax = hi;
        s.NumText = format;
        s.NumIncUpDn = upDn;
        s.NumIncPageUpDn = pageUpDn;
        s.NumIncCtrlUpDn = ctrlUpDn;
        s.NumIncCtrlPageUpDn = ctrlPageUpDn;
    };
    // For the fixed integer types MaxLength is the longest text of the range: "-32768" needs 6
    // characters, "4294967295" needs 10. The hex steps of 16, 256 and 4096 each move one digit
    // further left.
    switch (s.NumType) {
        case DecimalByte:
            set(3, "0", 0, 255, 1, 10, 0, 0);
            break;
        case SignedDecimalByte:
            set(4, "0", -128, 127, 1, 10, 0, 0);
            break;
        case HexByte:
            set(2, "00", 0, 255, 1, 16, 0, 0);
            break;
        case DecimalInteger:
            set(5, "0", 0, 65535, 1, 10, 100, 1000);
            break;
        case SignedDecimalInteger:
            set(6, "0", -32768, 32767, 1, 10, 100, 1000);
            break;
        case HexInteger:
            set(4, "0000", 0, 65535, 1, 16, 256, 4096);
            break;
        case DecimalLong:
            set(10, "0", 0, 4294967295.0, 1, 10, 100, 1000);
            break;
        case SignedDecimalLong:
            set(11, "0", -2147483648.0, 2147483647.0, 1, 10, 100, 1000);
            break;
        case HexLong:
            set(8, "00000000", 0, 4294967295.0, 1, 16, 256, 4096);
            break;
        case RadioFrequency:
            set(10, "0" + sep + "000000", 100, 999, 0.01, 0.1, 1, 10);
            // The picture alone would show 0, which lies below the minimum of 100, so the start
            // text is the minimum itself; its 10 characters fill MaxLength.
            s.NumText = "100" + sep + "000000";
            break;
        case UserDecimal:
            set(10, "0", 0, 4294967295.0, 1, 10, 100, 1000);
            break;
        case SignedUserDecimal:
            set(11, "0", -2147483648.0, 2147483647.0, 1, 10, 100, 1000);
            break;
        case UserFloat:
            set(32, "0" + sep + "00", 0, 4294967295.0, 0.01, 0.1, 1, 10);
            break;
        case SignedUserFloat:
            set(33, "0" + sep + "00", -4294967295.0, 4294967295.0, 0.01, 0.1, 1, 10);
            break;
        // Limits are character codes here, and the steps are 0, in line with StepsSettable. The
        // lower-case picture makes FilterKey fold typed letters to lower case.
        case ASCII:
            set(256, "a", 32, 126, 0, 0, 0, 0);
            break;
        case AlphaAddress:
            set(8, "P", 0, 4294967295.0, 1, 16, 256, 4096);
            break;
        // Each larger step adds one to the next group to the left: 256 to the last but one, 65536
        // to the one before. Length 15 is four groups of three digits and three separators.
        case IpAddress:
            set(15, groupedZeros("0", kIpSeparator, 4), 0, 4294967295.0, 1, 256, 65536, 16777216);
            break;
        case HexBytes:
            set(17, groupedZeros("00", u':', 6), 0, 281474976710655.0, 1, 256, 65536, 16777216);
            break;
        default:
            break;
    }
}

int16_t CountGroups(const NumSettings& s) {
    // A group after the first costs its digits plus a separator, and a partly fitting one counts
    // too. For IpAddress length 15 gives 1 + 15 / 4 = 4 and length 4 gives 2; for HexBytes length
    // 17 gives 1 + 17 / 3 = 6. Other types give 0.
    const int length = s.MaxLength;
    if (s.NumType == IpAddress)
        return static_cast<int16_t>(length <= 3 ? 1 : std::min(4, 1 + (length - 3 + 3) / 4));
    if (s.NumType == HexBytes)
        return static_cast<int16_t>(length <= 2 ? 1 : std::min(6, 1 + (length - 2 + 2) / 3));
    return 0;
}

int16_t FormatFieldType(const NumSettings& s) {
    return isKnownType(s.NumType) ? s.NumType : int16_t{0};
}

QString FormatFieldText(const NumSettings& s) {
    if (s.NumType == IpAddress) return groupedZeros("0", kIpSeparator, CountGroups(s));
    if (s.NumType == HexBytes) return groupedZeros("00", u':', CountGroups(s));
    return isKnownType(s.NumType) ? s.NumFormat : QStringLiteral("0");
}

int16_t LimitFieldType(const NumSettings& s) {
    switch (s.NumType) {
        case ASCII:
            return DecimalByte;
        case AlphaAddress:
            return HexLong;
        default:
            return isKnownType(s.NumType) ? s.NumType : int16_t{0};
    }
}

QString LimitFieldFormat(const NumSettings& s) {
    switch (s.NumType) {
        case HexByte:
            return "00";
        case HexInteger:
            return "0000";
        case HexLong:
        case AlphaAddress:
            return "00000000";
        case RadioFrequency:
        case UserFloat:
        case SignedUserFloat:
            return s.NumFormat;
        case IpAddress:
        case HexBytes:
            return FormatFieldText(s);
        default:
            return "0";
    }
}

int16_t LengthFieldType(const NumSettings& s) {
    return isKnownType(s.NumType) ? DecimalInteger : DecimalByte;
}

QString LengthFieldFormat(const NumSettings&) {
    return "0";
}

// A step is a size without a sign, so signed types map to unsigned ones. The byte types get the
// wider DecimalInteger.
int16_t StepFieldType(const NumSettings& s) {
    switch (s.NumType) {
        case DecimalByte:
        case SignedDecimalByte:
        case DecimalInteger:
        case SignedDecimalInteger:
        case UserDecimal:
        case SignedUserDecimal:
        case ASCII:
            return DecimalInteger;
        case DecimalLong:
        case SignedDecimalLong:
            return DecimalLong;
        case SignedUserFloat:
            return UserFloat;
        case AlphaAddress:
            return HexLong;
        default:
            return isKnownType(s.NumType) ? s.NumType : int16_t{0};
    }
}

QString StepFieldFormat(const NumSettings& s) {
    return LimitFieldFormat(s);
}

bool LimitsSettable(const NumSettings& s) {
    // Depends on the enum keeping these types side by side. NormalizeText tests them against
    // fixedRange, whatever NumMin and NumMax hold.
    return !(s.NumType >= DecimalByte && s.NumType <= HexLong);
}

bool StepsSettable(const NumSettings& s) {
    return s.NumType != ASCII;
}

// ---- Conversions ------------------------------------------------------------------------------

QString ByteToHex(int value) {
    // Masking keeps the low byte in two's complement: -1 gives "FF" and 256 gives "00".
    return hexDigits(static_cast<uint64_t>(value) & 0xFF, 2);
}

QString WordToHex(int64_t value) {
    return hexDigits(static_cast<uint64_t>(value) & 0xFFFF, 4);
}

QString DWordToHex(double value) {
    return hexDigits(toUInt32(value), 8);
}

int HexToByte(const QString& text) {
    const QString t = padLeft(text.left(2).toUpper(), 2);
    return hexValue(t[0]) * 16 + hexValue(t[1]);
}

int HexToWord(const QString& text) {
    // Padding to four before splitting keeps the digits in place: "ABC" becomes "0ABC", then 10 *
    // 256 + 188 = 2748.
    const QString t = padLeft(text.left(4), 4);
    return HexToByte(t.left(2)) * 256 + HexToByte(t.mid(2));
}

double HexToDWord(const QString& text) {
    const QString t = padLeft(text.left(8), 8);
    return static_cast<double>(HexToWord(t.left(4))) * 65536.0 + HexToWord(t.mid(4));
}

QString IdToAlpha(double value) {
    if (!std::isfinite(value) || value < 0) return {};
    uint32_t id = toUInt32(value);
    if (id == 0) return "P";
    QString out;
    // Writes base 16 with the letters A to O for 1 to 15 and P for 0, the lowest digit ending up
    // at the right: 16 has the digits 1 and 0 and gives "AP". Zero is handled above because the
    // loop would leave the text empty.
    for (; id != 0; id >>= 4) {
        const unsigned digit = id & 15;
        out.prepend(digit == 0 ? QChar(u'P') : QChar(static_cast<char16_t>(u'A' + digit - 1)));
    }
    return out;
}

double AlphaToId(const QString& text) {
    double value = 0;
    // The low four bits of the letter codes are the digits: A is 0x41 and gives 1, O is 0x4F and
    // gives 15, P is 0x50 and gives 0. Small letters share these bits. "AP" gives 1 * 16 + 0 = 16.
    for (QChar c : text.left(8)) value = value * 16 + (c.unicode() & 15);
    return value;
}

QString FormatIpAddress(double value, int count) {
    count = std::clamp(count, 1, 4);
    const uint32_t address = toUInt32(value);
    QString out;
    // Shows the lowest count octets, the higher ones being dropped: with count 2 the value 258
    // gives 1 and 2.
    for (int octet = 4 - count; octet < 4; ++octet) {
        if (!out.isEmpty()) out += kIpSeparator;
        out += QString::number((address >> (8 * (3 - octet))) & 0xFF);
    }
    return out;
}

double ParseIpAddress(const QString& text, int count) {
    count = std::clamp(count, 1, 4);
    std::array<uint32_t, 4> octets{};
    qsizetype pos = 0;
    // The first piece goes to octet 4 - count, so a shortened address fills the low end of the
    // value. Pieces that are missing stay 0, and text after the last expected piece is ignored.
    for (int octet = 4 - count; octet < 4; ++octet) {
        const qsizetype separator = text.indexOf(kIpSeparator, pos);
        const qsizetype end = separator < 0 ? text.size() : separator;
        uint32_t piece = 0;
        // Digits are read up to the first other character. The mask at each digit keeps the low
        // eight bits and rules out overflow: "300" runs 3, 30, 44.
        for (qsizetype i = pos; i < end && isDigit(text[i]); ++i)
            piece = (piece * 10 + (text[i].unicode() - u'0')) & 0xFF;
        octets[static_cast<size_t>(octet)] = piece;
        if (separator < 0) break;
        pos = separator + 1;
    }
    return static_cast<double>((octets[0] << 24) | (octets[1] << 16) | (octets[2] << 8) | octets[3]);
}

QString ValueToHexBytes(double value, int n) {
    n = std::clamp(n, 1, 6);
    const uint64_t bytes = toUInt48(value);
    QString out;
    // As in FormatIpAddress the low groups are kept: n = 2 turns 258 into "01:02".
    for (int i = 6 - n; i < 6; ++i) {
        if (!out.isEmpty()) out += u':';
        out += hexDigits((bytes >> (8 * (5 - i))) & 0xFF, 2);
    }
    return out;
}

double HexBytesToValue(const QString& text, int n) {
    n = std::clamp(n, 1, 6);
    // The added colon closes the last group, so each group can be cut at a colon; once the text is
    // used up indexOf returns -1 and the remaining bytes stay 0.
    const QString t = text + u':';
    std::array<int, 6> bytes{};
    qsizetype pos = 0;
    for (int i = 6 - n; i < 6; ++i) {
        const qsizetype colon = t.indexOf(u':', pos);
        if (colon < 0) break;
        bytes[static_cast<size_t>(i)] = HexToByte(t.mid(pos, colon - pos));
        pos = colon + 1;
    }
    double value = 0;
    for (int b : bytes) value = value * 256 + b;
    return value;
}

double ReadDecimal(const QString& text) {
    const QChar sep = decimalSeparator();
    const QChar neg = negativeSign();
    qsizetype i = 0;
    bool negative = false;
    // The sign is accepted as the first character only; a character the loop does not know, or a
    // second separator, makes the whole result 0.
    if (!text.isEmpty() && text[0] == neg) {
        negative = true;
        i = 1;
    }
    std::string number = "0";  // a leading "0" lets ".5" read
    bool seenSeparator = false;
    bool seenDigit = false;
    bool nonZeroWhole = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (isDigit(c)) {
            seenDigit = true;
            if (!seenSeparator && c != u'0') nonZeroWhole = true;
            number += static_cast<char>(c.unicode());
        } else if (c == sep && !seenSeparator) {
            seenSeparator = true;
            number += '.';
        } else {
            return 0;
        }
    }
    if (!seenDigit) return 0;
    if (number.back() == '.') number += '0';
    double value = 0;
    auto res = std::from_chars(number.data(), number.data() + number.size(), value);
    // from_chars reports too large and too small alike and leaves value untouched. A non-zero
    // digit before the separator tells them apart: hundreds of nines become infinity, which
    // NormalizeText caps at the maximum, while a tiny fraction becomes 0.
    if (res.ec == std::errc::result_out_of_range)
        value = nonZeroWhole ? std::numeric_limits<double>::infinity() : 0.0;
    return negative ? -value : value;
}

QString FormatWithPicture(double value, const QString& picture) {
    const qsizetype point = picture.indexOf(u'.');
    const QString whole = point < 0 ? picture : picture.left(point);
    const QString fraction = point < 0 ? QString() : picture.mid(point + 1);
    // Zeros before the point give the minimum number of whole digits; zeros and # after it both
    // count as decimals that are written out. "00.00" turns 3.14159 into "03.14".
    const int minWhole = static_cast<int>(whole.count(u'0'));
    const int decimals = static_cast<int>(fraction.count(u'0') + fraction.count(u'#'));
    if ((minWhole == 0 && decimals == 0 && !whole.contains(u'#')) || !std::isfinite(value))
        return plainText(value);

    std::vector<char> buf(static_cast<size_t>(decimals) + 400);
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value), std::chars_format::fixed,
                             decimals);
    std::string digits(buf.data(), res.ptr);
    const size_t dot = digits.find('.');
    std::string wholeDigits = digits.substr(0, dot);
    const std::string fractionDigits = dot == std::string::npos ? std::string() : digits.substr(dot + 1);
    // A picture without a whole zero, such as "#.00", writes one half as ".50"; a bare "#" writes
    // zero as an empty text.
    if (minWhole == 0 && wholeDigits == "0") wholeDigits.clear();
    if (wholeDigits.size() < static_cast<size_t>(minWhole))
        wholeDigits.insert(0, minWhole - wholeDigits.size(), '0');

    QString out = QString::fromLatin1(wholeDigits);
    if (decimals > 0) out += decimalSeparator() + QString::fromLatin1(fractionDigits);
    // A value that rounds to zero is written without a sign.
    if (value < 0 && digits.find_first_of("123456789") != std::string::npos) out.prepend(negativeSign());
    return out;
}

QString FormatPicture(const NumSettings& s) {
    // NumFormat carries the locale's separator, but FormatWithPicture looks for a full stop.
    QString picture = s.NumFormat;
    const QChar sep = decimalSeparator();
    for (QChar& c : picture)
        if (c == sep) c = u'.';
    return picture;
}

double ParseNumber(const QString& text, const NumSettings& s, bool inHertz) {
    switch (s.NumType) {
        case HexByte:
        case HexInteger:
        case HexLong:
            return HexToDWord(text.left(8).toUpper());
        case RadioFrequency:
            // The text is in megahertz; inHertz scales the number, so 100.5 gives 100500000. The
            // flag has no effect on other types.
            return inHertz ? ReadDecimal(text) * 1000000.0 : ReadDecimal(text);
        case AlphaAddress:
            return AlphaToId(text);
        case IpAddress:
            return ParseIpAddress(text, CountGroups(s));
        case HexBytes:
            return HexBytesToValue(text, CountGroups(s));
        default:
            return ReadDecimal(text);
    }
}

QString FormatNumber(double value, const NumSettings& s, bool inHertz) {
    switch (s.NumType) {
        case HexByte: {
            // Rounded values in the signed 16-bit range keep their low byte, so 256 shows "00";
            // beyond that range the plain decimal is written. HexInteger does the same with a
            // 32-bit range and the low word.
            auto v = roundWithin(value, -32768, 32767);
            return v ? ByteToHex(static_cast<int>(*v)) : plainText(value);
        }
        case HexInteger: {
            auto v = roundWithin(value, -2147483648.0, 2147483647.0);
            return v ? WordToHex(*v) : plainText(value);
        }
        case HexLong:
            return std::isfinite(value) ? DWordToHex(value) : plainText(value);
        case RadioFrequency:
            return FormatWithPicture(inHertz ? value / 1000000.0 : value, FormatPicture(s));
        case AlphaAddress:
            return IdToAlpha(value);
        case IpAddress:
            return FormatIpAddress(value, CountGroups(s));
        case HexBytes:
            return ValueToHexBytes(value, CountGroups(s));
        default:
            return FormatWithPicture(value, FormatPicture(s));
    }
}

QString LocalizeText(const QString& text) {
    const QChar sep = decimalSeparator();
    const QChar neg = negativeSign();
    const qsizetype last = text.size() - 1;
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i <= last; ++i) {
        const QChar c = text[i];
        // Position decides how a foreign character is read: at either end it becomes the minus
        // sign, inside it becomes the separator. With a comma as separator "1.5" turns into "1,5".
        const bool atEnd = i == 0 || i == last;
        if (c == sep || c == u':' || c == neg || isDigit(c) || (c >= u'a' && c <= u'z') ||
            (c >= u'A' && c <= u'Z'))
            out += c;
        else if (atEnd && c == u'+')
            continue;  // a plus sign says "positive"; it must never come back as a minus
        else
            out += atEnd ? neg : sep;
    }
    return out;
}

QString LocalizeFormat(const QString& text) {
    const QChar sep = decimalSeparator();
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        // Unlike LocalizeText this has no sign case, so the ends get no special treatment: "0.00"
        // becomes "0,00" under a comma.
        const bool stays =
            c == sep || c == u':' || isDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        out += stays ? c : sep;
    }
    return out;
}

QString LocalizeIpText(const QString& text) {
    QString out = text;
    for (QChar& c : out)
        if (!isDigit(c)) c = kIpSeparator;
    return out;
}

// ---- Filtering ------------------------------------------------------------------------------

void ScanSeparators(SeparatorScan& scan, const QString& text, QChar decimal) {
    scan = SeparatorScan{};
    const QChar neg = negativeSign();
    // Positions are stored one-based, capped at INT16_MAX. Once the array is full the count still
    // rises, so a reader has to test an index against both the count and the array size, as
    // groupRule in FilterKey does.
    auto note = [](int16_t& count, auto& positions, qsizetype index) {
        if (static_cast<size_t>(count) < positions.size())
            positions[static_cast<size_t>(count)] =
                static_cast<int16_t>(std::min<qsizetype>(index + 1, INT16_MAX));
        if (count < INT16_MAX) ++count;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == decimal) note(scan.decimalCount, scan.decimalPos, i);
        if (c == u':') note(scan.colonCount, scan.colonPos, i);
        if (c == neg) note(scan.negativeCount, scan.negativePos, i);
    }
}

void ScanSeparators(SeparatorScan& scan, const QString& text) {
    ScanSeparators(scan, text, decimalSeparator());
}

// Returns the character code to insert, possibly changed, or 0 to refuse the key. Enter, Backspace
// and Tab pass straight through.
int FilterKey(const TextBoxState& box, int keyAscii, const NumSettings& s) {
    if (keyAscii == 13 || keyAscii == 8 || keyAscii == 9) return keyAscii;
    if (keyAscii <= 0 || keyAscii > 0xFFFF) return 0;

    const QChar typed(static_cast<char16_t>(keyAscii));
    const QChar key = typed.toUpper();
    const QString& text = box.text;
    const int length = static_cast<int>(text.size());
    const int selStart = std::clamp(box.selStart, 0, length);
    const int selEnd = std::clamp(selStart + std::max(0, box.selLength), selStart, length);
    const int selLength = selEnd - selStart;
    const QChar sep = decimalSeparator();
    const QChar neg = negativeSign();
    const QChar groupSeparator = s.NumType == IpAddress ? kIpSeparator : u':';
    SeparatorScan scan;
    // For IpAddress the decimal fields of the scan hold the address separators instead.
    ScanSeparators(scan, text, s.NumType == IpAddress ? kIpSeparator : sep);
    const int groups = CountGroups(s);
    const int accepted = key.unicode();

    const bool digit = isDigit(key);
    const bool hex = isUpperHex(key);
    // A sign goes at the very start: either the text has none yet, or the selection beginning
    // there is about to be replaced.
    const bool sign =
        key == neg && ((scan.negativeCount == 0 && selStart == 0) || (selStart == 0 && selLength > 0));
    // A second separator is allowed when the selection covers the first. With one-based positions
    // "1.5" has it at 2, and selecting it gives selStart 1 and selEnd 2, so 1 < 2 <= 2 holds.
    const bool separator = key == sep && (scan.decimalCount == 0 ||
                                          (selStart < scan.decimalPos[0] && scan.decimalPos[0] <= selEnd));

    auto groupRule = [&](int16_t count, const auto& positions) -> int {
        if (selStart == 0) return 0;
        // A field of n groups needs n - 1 separators. One at the start or right after another is
        // refused, and a typed blank comes back as the separator.
        bool mayGo = count < groups - 1;
        for (size_t i = 0; i < positions.size() && static_cast<int>(i) < count; ++i)
            if (selStart < positions[i] && positions[i] <= selEnd) mayGo = true;
        if (!mayGo) return 0;
        if (text[selStart - 1] == groupSeparator) return 0;
        if (selStart < length && text[selStart] == groupSeparator) return 0;
        return groupSeparator.unicode();
    };

    switch (s.NumType) {
        case HexByte:
        case HexInteger:
        case HexLong:
            return hex ? accepted : 0;
        case SignedDecimalByte:
        case SignedDecimalInteger:
        case SignedDecimalLong:
        case SignedUserDecimal:
            return digit || sign ? accepted : 0;
        case RadioFrequency:
        case UserFloat:
            return digit || separator ? accepted : 0;
        case SignedUserFloat:
            return digit || separator || sign ? accepted : 0;
        case ASCII: {
            int code = typed.unicode();
            // The first character of the picture sets the case: a capital gives capitals, anything
            // else small letters, and an empty picture leaves the key alone. The limits are tested
            // on the folded code.
            if (!s.NumFormat.isEmpty()) {
                const QChar first = s.NumFormat[0];
                code = (first >= u'A' && first <= u'Z') ? key.unicode() : typed.toLower().unicode();
            }
            return toInt16Saturated(s.NumMin) <= code && code <= toInt16Saturated(s.NumMax) ? code : 0;
        }
        case AlphaAddress:
            return key >= u'A' && key <= u'P' ? accepted : 0;
        case IpAddress:
            if (key == kIpSeparator || key == u' ') return groupRule(scan.decimalCount, scan.decimalPos);
            return digit ? accepted : 0;
        case HexBytes:
            if (key == u':' || key == u' ') return groupRule(scan.colonCount, scan.colonPos);
            return hex ? accepted : 0;
        default:
            return digit ? accepted : 0;
    }
}

QString FilterText(const QString& text, const NumSettings& s) {
    if (text.isEmpty()) return {};
    const QChar sep = decimalSeparator();
    const QChar neg = negativeSign();
    SeparatorScan scan;
    ScanSeparators(scan, text);

    std::function<bool(QChar)> valid;
    bool fold = false;
    bool wholeTextOk = true;
    switch (s.NumType) {
        case SignedDecimalByte:
        case SignedDecimalInteger:
        case SignedDecimalLong:
        case SignedUserDecimal:
            valid = [neg](QChar c) { return isDigit(c) || c == neg; };
            wholeTextOk = scan.negativeCount < 2;
            break;
        case HexByte:
        case HexInteger:
        case HexLong:
            valid = isUpperHex;
            fold = true;
            break;
        case RadioFrequency:
        case UserFloat:
            valid = [sep](QChar c) { return isDigit(c) || c == sep; };
            wholeTextOk = scan.decimalCount < 2;
            break;
        case SignedUserFloat:
            valid = [sep, neg](QChar c) { return isDigit(c) || c == sep || c == neg; };
            wholeTextOk = scan.decimalCount < 2 && scan.negativeCount < 2;
            break;
        case ASCII: {
            const int lo = toInt16Saturated(s.NumMin);
            const int hi = toInt16Saturated(s.NumMax);
            valid = [lo, hi](QChar c) { return lo <= c.unicode() && c.unicode() <= hi; };
            break;
        }
        case AlphaAddress:
            valid = [](QChar c) { return c >= u'A' && c <= u'P'; };
            break;
        case IpAddress:
            valid = [](QChar c) { return isDigit(c) || c == kIpSeparator; };
            break;
        case HexBytes:
            valid = [](QChar c) { return isUpperHex(c) || c == u':'; };
            fold = true;
            break;
        default:
            valid = isDigit;
            break;
    }

    QString run;
    // The longest valid start of the text is kept: for a decimal type "12x4" gives "12". In the
    // types that count them, two signs or two decimal separators discard the whole text, and the
    // fallback below applies.
    if (wholeTextOk) {
        for (QChar c : text) {
            if (fold) c = c.toUpper();
            if (!valid(c)) break;
            run += c;
        }
    }
    if (!run.isEmpty()) return run;
    // Nothing usable was left: a character field goes back to its picture, a number to its
    // minimum.
    return s.NumType == ASCII ? s.NumFormat : FormatNumber(s.NumMin, s, false);
}

QString NormalizeText(const QString& text, const NumSettings& s) {
    qsizetype start = 0;
    while (start < text.size() && text[start] == u' ') ++start;
    QString t = text.mid(start);
    // The value is read from the raw text, before filtering, so that the limit test sees what was
    // typed: for DecimalByte "300" is above 255 and gives "255". Unreadable text counts as 0 here,
    // so "12x" passes the test and is then filtered to "12".
    const double v = ParseNumber(t, s, false);
    const int type = s.NumType;

    if (type == ASCII) return t.isEmpty() ? t : FilterText(t, s);

    double lo = s.NumMin;
    double hi = s.NumMax;
    // Types of a fixed width are tested against the full range of that width, not against NumMin
    // and NumMax.
    if (isFixedDecimal(type) || isHex(type)) fixedRange(type, lo, hi);

    if (isHex(type)) {
        // Above the range the answer is the largest value, written as F in each place: "1FF" in a
        // HexByte is 511 and gives "FF".
        if (v > hi) return QString(hexWidth(type), u'F');
        t = FilterText(t, s);
        const double value = type == HexByte      ? HexToByte(t)
                             : type == HexInteger ? HexToWord(t)
                                                  : HexToDWord(t);
        return hexDigits(static_cast<uint64_t>(value), hexWidth(type));
    }

    switch (type) {
        case AlphaAddress:
            if (v > hi) return IdToAlpha(hi);
            if (v < lo) return IdToAlpha(lo);
            return IdToAlpha(AlphaToId(FilterText(t, s)));
        case IpAddress: {
            const int n = CountGroups(s);
            if (v > hi) return FormatIpAddress(hi, n);
            if (v < lo) return FormatIpAddress(lo, n);
            return FormatIpAddress(ParseIpAddress(FilterText(t, s), n), n);
        }
        case HexBytes: {
            const int n = CountGroups(s);
            if (v > hi) return ValueToHexBytes(hi, n);
            if (v < lo) return ValueToHexBytes(lo, n);
            return ValueToHexBytes(HexBytesToValue(FilterText(t, s), n), n);
        }
        default: {
            const QString picture = FormatPicture(s);
            if (v > hi) return FormatWithPicture(hi, picture);
            if (v < lo) return FormatWithPicture(lo, picture);
            return FormatWithPicture(ReadDecimal(FilterText(t, s)), picture);
        }
    }
}

double StepValue(double value, double step, const NumSettings& s) {
    double next = value + step;
    const bool whole = std::fabs(step) >= 1;
    // A whole step past a limit wraps around: in 0 to 255, 255 + 1 gives 0 and 0 - 1 gives 255.
    // With 250 + 10 the wrap lands on -5, which the clamp below lifts to 0. A step smaller than 1
    // stops at the limit.
    if (next > s.NumMax && whole)
        next = value - (s.NumMax - s.NumMin);
    else if (next < s.NumMin && whole)
        next = value + (s.NumMax - s.NumMin);
    if (next > s.NumMax)
        next = s.NumMax;
    else if (next < s.NumMin)
        next = s.NumMin;
    return next;
}

QString StepText(const QString& text, const NumSettings& s, double step) {
    NumSettings range = s;
    // Letter addresses step through the full 32-bit range instead of their own limits;
    // FormatNumber still gets the original settings.
    if (s.NumType == AlphaAddress) {
        range.NumMin = 0;
        range.NumMax = 4294967295.0;
    }
    return FormatNumber(StepValue(ParseNumber(text, s, false), step, range), s, false);
}

}  // namespace tgx::numfield
