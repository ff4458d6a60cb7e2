// The clock every wait and time-out uses: monotonic seconds that never jump (not the time of
// day, which restarts at midnight), and today's date for day-numbered table IDs. Tests replace both.
#pragma once

#include <functional>

namespace tgx::platform {

double MonotonicSeconds();

struct Date {
    int year = 2000, month = 1, day = 1;
};
Date Today();

// Days from 1 January 2000 to the date.
int DaysSince2000(const Date& date);

// Empty functions restore the real clock.
void SetMonotonicSource(std::function<double()> source);
void SetTodaySource(std::function<Date()> source);

}  // namespace tgx::platform
