// Number patterns and time stamps as the diagnostics, test and emulator windows write them. One
// pattern language serves the modem's replies (always ".") and what a person reads (the user's
// decimal separator and negative sign), so that a value looks the same wherever it is shown.
#pragma once

#include <string>
#include <string_view>

namespace tgx {

// A number by a pattern: a run of "0" and "#" digit places with an optional "." holds the number,
// every other character is copied. A "0" place shows a zero where the value has no digit, a "#"
// place shows nothing there; more digits are written when the value needs them. The fraction is
// rounded to the places after the point (halves to even), and a negative value gets a leading
// minus unless it rounds to zero. "000": 5 → "005", -85 → "-085", 1023 → "1023"; "##0 dBm": -85 →
// "-85 dBm"; "00.0 Volts": 1.2 → "01.2 Volts"; "+000": 25 → "+025". A "%" is copied as it stands:
// pass the percentage, not the ratio.
std::string FormatPattern(double value, std::string_view pattern);      // the user's separator
std::string FormatWirePattern(double value, std::string_view pattern);  // "." and "-" for the modem

// A local date and time as a count of days from 30 December 1899 at midnight, the fraction of a
// day being the time of day. This is the form the records keep their time stamps in.
using DiagDateTime = double;

struct DateTimeParts {
    int year = 1899, month = 12, day = 30;
    int hour = 0, minute = 0, second = 0;
};

DiagDateTime ToDiagDateTime(const DateTimeParts& parts);
DateTimeParts FromDiagDateTime(DiagDateTime value);  // to the nearest second
DiagDateTime CurrentDiagDateTime();                  // the local time of day now

// The locale items of the user's time and date separators, asked of the platform's locale; where
// the platform gives none, ":" and "/" stand.
inline constexpr int kLocaleDateSeparator = 29;
inline constexpr int kLocaleTimeSeparator = 30;
struct DateTimeSeparators {
    std::string time = ":";
    std::string date = "/";
};
DateTimeSeparators UserDateTimeSeparators();

// "hh:mm:ss  mm/dd/yyyy": 24-hour time, two blanks, month/day/year, with the given separators in
// place of ":" and "/" (the first form takes the user's).
std::string FormatDiagTimeStamp(DiagDateTime value);
std::string FormatDiagTimeStamp(DiagDateTime value, const DateTimeSeparators& separators);

}  // namespace tgx
