/*
 * Answers with the system's clocks unless a replacement source is set, in which case that source
 * alone decides. The two sources are separate, so replacing the monotonic time leaves the date
 * real.
 */
#include "platform/clock.h"

#include <chrono>
#include <ctime>

namespace tgx::platform {

namespace {
std::function<double()> monotonicSource;
std::function<Date()> todaySource;
}  // namespace

double MonotonicSeconds() {
    if (monotonicSource) return monotonicSource();
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

Date Today() {
    if (todaySource) return todaySource();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
}

// Counts calendar days, so the time of day and daylight saving play no part: 1 January 2000 gives
// 0, 1 March 2000 gives 60 (31 + 29), and earlier dates give negative numbers.
int DaysSince2000(const Date& date) {
    using namespace std::chrono;
    const sys_days d{year{date.year} / month{static_cast<unsigned>(date.month)} /
                     day{static_cast<unsigned>(date.day)}};
    const sys_days base{year{2000} / January / 1};
    return static_cast<int>((d - base).count());
}

void SetMonotonicSource(std::function<double()> source) {
    monotonicSource = std::move(source);
}
void SetTodaySource(std::function<Date()> source) {
    todaySource = std::move(source);
}

}  // namespace tgx::platform
