/*
 * Writes numbers by digit-place patterns and converts time stamps between a day count and calendar
 * parts. Both public pattern functions run the same formatter and differ only in the point and
 * minus they hand it. Dates pass through a day number counted from 1970, shifted by a fixed epoch
 * offset, in both directions. Time stamp digits use the wire form, so the user's locale can change
 * only their separators.
 */
#include "diagnostics/diagformat.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <ctime>

#include "platform/locale.h"
#include "util/numtext.h"

namespace tgx {

namespace {

bool isPlace(char c) {
    return c == '0' || c == '#';
}

// Where the digit places of a pattern stand: [begin, end), and how many places each side of the
// point has.
struct NumberRun {
    size_t begin = 0, end = 0;
    // intZeros is the least number of digits before the point. fracPlaces is where the value is
    // rounded, fracZeros how many decimals stay even when zero: "0.0#" gives 2 and 1.
    int intZeros = 0;
    int fracZeros = 0, fracPlaces = 0;
};

// Finds the first run only; digit places after it are copied as text. The counts are added to, so
// `run` must come in freshly initialised. False means the pattern has no digit place.
bool findNumberRun(std::string_view pattern, NumberRun& run) {
    for (size_t i = 0; i < pattern.size(); ++i) {
        // A point opens a run only when a place follows it, so the one in "No. 0" stays plain
        // text.
        const bool pointFirst = pattern[i] == '.' && i + 1 < pattern.size() && isPlace(pattern[i + 1]);
        if (!isPlace(pattern[i]) && !pointFirst) continue;
        run.begin = i;
        bool point = false;
        size_t j = i;
        for (; j < pattern.size(); ++j) {
            const char c = pattern[j];
            if (c == '.' && !point && j + 1 < pattern.size() && isPlace(pattern[j + 1])) {
                point = true;
            } else if (isPlace(c)) {
                if (!point) {
                    run.intZeros += c == '0';
                } else {
                    ++run.fracPlaces;
                    // A "0" after a "#" still forces every place before it.
                    if (c == '0') run.fracZeros = run.fracPlaces;
                }
            } else {
                break;
            }
        }
        run.end = j;
        return true;
    }
    return false;
}

std::string formatPattern(double value, std::string_view pattern, std::string_view point,
                          std::string_view minus) {
    NumberRun run;
    // With nowhere to put the number, the pattern is returned as it stands and the value is
    // dropped.
    if (!findNumberRun(pattern, run)) return std::string(pattern);
    if (!std::isfinite(value)) value = 0;

    // The largest double has 309 digits before the point, which leaves room for the point and 90
    // decimals. If the text does not fit, the digits fall back to "0".
    std::array<char, 400> buffer{};
    const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                         std::chars_format::fixed, run.fracPlaces);
    std::string_view digits =
        ec == std::errc{} ? std::string_view(buffer.data(), static_cast<size_t>(end - buffer.data())) : "0";
    const size_t dot = digits.find('.');
    std::string whole(digits.substr(0, dot));
    // Rounding wrote fracPlaces decimals; trailing zeros are then dropped down to fracZeros. With
    // "0.0#", 1.5 goes from "1.50" to "1.5".
    std::string fraction(dot == std::string_view::npos ? std::string_view{} : digits.substr(dot + 1));
    while (static_cast<int>(fraction.size()) > run.fracZeros && fraction.back() == '0') fraction.pop_back();
    // With no "0" before the point a zero whole part vanishes: "#.0" writes 0.5 as ".5".
    if (whole == "0" && run.intZeros == 0) whole.clear();
    if (static_cast<int>(whole.size()) < run.intZeros) whole.insert(0, run.intZeros - whole.size(), '0');

    // Tested on the rounded digits, not on the value, so -0.04 by "0.0" gives "0.0" without a
    // minus.
    const bool zero = digits.find_first_not_of("0.") == std::string_view::npos;
    std::string out;
    if (value < 0 && !zero) out += minus;
    out += pattern.substr(0, run.begin);
    out += whole;
    // The point goes with the last decimal: 3 by "0.#" is "3".
    if (!fraction.empty()) {
        out += point;
        out += fraction;
    }
    out += pattern.substr(run.end);
    return out;
}

// Days from 1 January 1970 of a date of the proleptic Gregorian calendar.
int64_t daysFromCivil(int64_t year, int64_t month, int64_t day) {
    // Years are counted from March, which puts the leap day at the end; January and February
    // belong to the year before.
    year -= month <= 2;
    // Shifting negative years first makes the division round down, which keeps yoe within 0..399.
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yoe = year - era * 400;
    // With March as month 0, (153 * m + 2) / 5 is the number of days before month m: 31 for April.
    const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 146097 is the length of 400 Gregorian years in days, and 719468 the distance from 1 March of
    // year 0 to 1 January 1970.
    return era * 146097 + doe - 719468;
}

// The inverse of daysFromCivil, using the same March-based years and the same two constants;
// change them together.
void civilFromDays(int64_t days, int& year, int& month, int& day) {
    days += 719468;
    const int64_t era = (days >= 0 ? days : days - 146096) / 146097;
    const int64_t doe = days - era * 146097;
    // The three corrections take out the leap days, so that the last day of a 4-, 100- or 400-year
    // block still falls in its own year.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2));
}

// This is -25569, so a stamp of 25569 is 1 January 1970.
const int64_t kEpochDays = daysFromCivil(1899, 12, 30);
constexpr int64_t kSecondsPerDay = 86400;

std::string twoDigits(int value) {
    return FormatWirePattern(value, "00");
}

}  // namespace

std::string FormatPattern(double value, std::string_view pattern) {
    return formatPattern(value, pattern, decimalSeparator, negativeSign);
}

std::string FormatWirePattern(double value, std::string_view pattern) {
    return formatPattern(value, pattern, ".", "-");
}

DiagDateTime ToDiagDateTime(const DateTimeParts& p) {
    const int64_t days = daysFromCivil(p.year, p.month, p.day) - kEpochDays;
    const int64_t seconds = int64_t{p.hour} * 3600 + int64_t{p.minute} * 60 + p.second;
    // The time of day is added forwards before the epoch too: 29 December 1899 06:00 is -1 + 0.25
    // = -0.75.
    return static_cast<double>(days) + static_cast<double>(seconds) / kSecondsPerDay;
}

DateTimeParts FromDiagDateTime(DiagDateTime value) {
    DateTimeParts p;
    // Far outside any calendar the records meet: the epoch itself.
    if (!std::isfinite(value) || std::fabs(value) > 1e8) return p;
    // Rounding the whole count before splitting it lets 23:59:59.7 carry into the next day instead
    // of showing 60 seconds.
    const auto total = static_cast<int64_t>(std::nearbyint(value * kSecondsPerDay));
    int64_t days = total / kSecondsPerDay, seconds = total % kSecondsPerDay;
    // Division truncates toward zero, so earlier stamps need a borrow: -0.75 is -64800 seconds,
    // which becomes day -1 and 21600 seconds, 06:00.
    if (seconds < 0) {
        seconds += kSecondsPerDay;
        --days;
    }
    civilFromDays(days + kEpochDays, p.year, p.month, p.day);
    p.hour = static_cast<int>(seconds / 3600);
    p.minute = static_cast<int>(seconds / 60 % 60);
    p.second = static_cast<int>(seconds % 60);
    return p;
}

DiagDateTime CurrentDiagDateTime() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // The C library counts years from 1900 and months from 0.
    return ToDiagDateTime(
        {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec});
}

DateTimeSeparators UserDateTimeSeparators() {
    DateTimeSeparators s;
    if (std::string time = platform::LocaleItem(kLocaleTimeSeparator); !time.empty()) s.time = time;
    if (std::string date = platform::LocaleItem(kLocaleDateSeparator); !date.empty()) s.date = date;
    return s;
}

// Asks for the separators on each call; a caller writing many stamps can fetch them once and use
// the other form.
std::string FormatDiagTimeStamp(DiagDateTime value) {
    return FormatDiagTimeStamp(value, UserDateTimeSeparators());
}

std::string FormatDiagTimeStamp(DiagDateTime value, const DateTimeSeparators& sep) {
    const DateTimeParts p = FromDiagDateTime(value);
    // A value of 1.5 with the default separators gives "12:00:00  12/31/1899".
    return twoDigits(p.hour) + sep.time + twoDigits(p.minute) + sep.time + twoDigits(p.second) + "  " +
           twoDigits(p.month) + sep.date + twoDigits(p.day) + sep.date + FormatWirePattern(p.year, "0000");
}

}  // namespace tgx
