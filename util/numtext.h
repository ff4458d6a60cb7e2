// Numbers as the user reads and types them: the user's decimal separator and negative sign, the
// conversion of text to numbers and back, and the whole-number rounding every routine shares.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tgx {

// The user's locale texts, read once at start-up and not changed afterwards (tests set them).
extern std::string decimalSeparator;
extern std::string negativeSign;

// Rewrites a number read from a file into the user's format, so that a file written under one
// decimal separator reads under another: "-" or the negative sign becomes `negativeSign`, "." ","
// or the separator become `decimalSeparator`, a leading "+" and surrounding blanks are dropped;
// letters and digits stay ("1e5" stays "1e5"), and so does the "+" of an exponent ("1E+20").
std::string LocalizeNumber(std::string_view text);

// Text to number, accepting either "." or the user's separator as the decimal point, a leading
// sign ("-", "+" or the negative sign), an exponent and blanks around. Anything else: no number.
std::optional<double> TextToDouble(std::string_view text);

// The same, rounded to the nearest whole number (halves to even) and refused when out of range.
std::optional<int16_t> TextToInt16(std::string_view text);
std::optional<int32_t> TextToInt32(std::string_view text);
std::optional<uint8_t> TextToByte(std::string_view text);

// A number as the user's locale writes it: up to 15 significant digits, no trailing zeros.
std::string FormatNumber(double value);

// Whole-number rounding: to the nearest, halves to even.
double RoundHalfEven(double value);

// A double into an integer field: nearest, halves to even; nothing when it does not fit.
template <typename Int>
std::optional<Int> RoundToInt(double value);

}  // namespace tgx
