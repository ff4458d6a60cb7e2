// Numbers as modems write them into diagnostic replies and reports: "." is the decimal point
// whatever the user's locale, since the modem knows nothing of it. Independent of the C library's
// locale too.
#pragma once

#include <optional>
#include <string_view>

#include "util/numtext.h"

namespace tgx {

// A whole field: blanks, tabs and line ends around it, an optional sign, digits with at most one
// "." among them. Anything else (an empty field, a letter, an exponent, a ",") is no number.
std::optional<double> WireNumber(std::string_view text);

template <typename Int>
std::optional<Int> WireInteger(std::string_view text) {
    const auto v = WireNumber(text);
    return v ? RoundToInt<Int>(*v) : std::nullopt;
}

// A decimal field in tenths (13.8 → 138), taken through 15 significant digits so that the
// product's binary error does not move it off the whole number it stands for.
std::optional<int16_t> WireTenths(std::string_view text);

// The number a text starts with: leading blanks skipped, then an optional sign and digits with an
// optional "." fraction, up to the first other character. No digits read as 0.
double LeadingWireNumber(std::string_view text);

}  // namespace tgx
