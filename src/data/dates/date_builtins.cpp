#include "data/dates/date_builtins.h"

#include <climits>
#include <cmath>

#include "data/dates/current_date.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/rvalue.h"

namespace {

constexpr double SERIAL_EPOCH = 25569.0;  // 1970-01-01 00:00 UTC
constexpr int64_t SECONDS_PER_DAY = 86400;
// 3000-12-31 23:59:59 UTC: the last second the conversions accept.
constexpr int64_t LAST_SECOND = 32535215999LL;

bool InRange(int64_t seconds) { return seconds >= 0 && seconds <= LAST_SECOND; }

bool IsLeapYear(int64_t year) { return year % 4 == 0 && (year % 400 == 0 || year % 100 != 0); }

int32_t DaysInMonth(int64_t year, int32_t month0)
{
    static constexpr int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month0 < 0 || month0 > 11) return 0;
    return month0 == 1 && IsLeapYear(year) ? 29 : kDays[month0];
}

// A serial as seconds since 1970; false for a serial that is no finite
// number or falls outside the accepted range (the cast would be undefined).
bool SerialToSeconds(double serial, int64_t* seconds)
{
    const double value = (serial - SERIAL_EPOCH) * static_cast<double>(SECONDS_PER_DAY);
    if (!std::isfinite(value) || value <= -1.0 || value >= static_cast<double>(LAST_SECOND) + 1.0) return false;
    *seconds = static_cast<int64_t>(value);  // truncated toward zero
    return InRange(*seconds);
}

// Builds a time from a calendar record under the zone setting; false when
// the result lies outside the accepted range.
bool BuildTime(std::tm* record, int64_t* seconds)
{
    const std::time_t built = Date_UsesUtc() ? timegm(record) : mktime(record);
    *seconds = static_cast<int64_t>(built);
    return InRange(*seconds);
}

void ReturnBuilt(RValue* result, std::tm* record)
{
    int64_t seconds = 0;
    if (BuildTime(record, &seconds)) RValue_SetReal(result, Date_SerialFromSeconds(seconds));
}

// The date_inc_ rows: the amount added to one field in 64 bits; a sum no
// field can hold fails like a serial that cannot be broken down.
void Increment(RValue* result, RValue* args, int (std::tm::*field), int64_t factor)
{
    RValue_SetReal(result, -1.0);
    std::tm record{};
    if (!Date_BreakDown(KVGR(args, 0), &record)) return;
    const int64_t sum = static_cast<int64_t>(record.*field) + static_cast<int64_t>(KVGI32(args, 1)) * factor;
    if (sum < INT_MIN || sum > INT_MAX) return;
    record.*field = static_cast<int>(sum);
    record.tm_isdst = -1;
    ReturnBuilt(result, &record);
}

// The get rows: one figure of the broken-down date, or the initial result.
template <typename Figure>
void Get(RValue* result, RValue* args, double initial, Figure figure)
{
    std::tm record{};
    RValue_SetReal(result, Date_BreakDown(KVGR(args, 0), &record) ? static_cast<double>(figure(record)) : initial);
}

int64_t SecondsIntoYear(const std::tm& r, int32_t dayOffset)
{
    return Date_SecondsIntoYear(r.tm_year + 1900, r.tm_mon + 1, r.tm_mday + dayOffset, r.tm_hour, r.tm_min,
                                r.tm_sec);
}

int64_t DayOfYear(const std::tm& r) { return SecondsIntoYear(r, 1) / SECONDS_PER_DAY; }

void Span(RValue* result, RValue* args, double factor)
{
    RValue_SetReal(result, std::fabs(KVGR(args, 0) - KVGR(args, 1)) * factor);
}

double CompareOrder(double a, double b)
{
    if (a == b) return 0.0;
    return a > b ? 1.0 : -1.0;
}

void Format(RValue* result, RValue* args, const char* format)
{
    std::tm record{};
    if (!Date_BreakDown(KVGR(args, 0), &record)) {
        RValue_SetString(result, "invalid time");
        return;
    }
    char text[1024];
    const size_t length = std::strftime(text, sizeof text, format, &record);
    RValue_SetStringN(result, text, static_cast<uint32_t>(length));
}

}  // namespace

int64_t Date_SecondsIntoYear(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second)
{
    if (year < 0) return 0;
    int64_t days = 0;
    for (int32_t m = 0; m < month - 1 && m < 12; ++m) days += DaysInMonth(year, m);
    return (days + day - 1) * SECONDS_PER_DAY + static_cast<int64_t>(hour) * 3600 + static_cast<int64_t>(minute) * 60 +
           second;
}

double Date_SerialFromSeconds(int64_t seconds)
{
    return (static_cast<double>(seconds) + 0.5) / static_cast<double>(SECONDS_PER_DAY) + SERIAL_EPOCH;
}

bool Date_BreakDown(double serial, std::tm* out)
{
    int64_t seconds = 0;
    if (!SerialToSeconds(serial, &seconds)) return false;
    const std::time_t time = static_cast<std::time_t>(seconds);
    return (Date_UsesUtc() ? gmtime_r(&time, out) : localtime_r(&time, out)) != nullptr;
}

BUILTIN(F_DateCurrentDatetime) { RValue_SetReal(result, Date_SerialFromSeconds(Date_Now())); }

BUILTIN(F_DateCreateDatetime)
{
    RValue_SetReal(result, 0.0);
    std::tm record{};
    const int32_t year = KVGI32(args, 0);
    record.tm_year = year - 1900 > 0 ? year - 1900 : 0;
    record.tm_mon = KVGI32(args, 1) - 1;
    record.tm_mday = KVGI32(args, 2);
    record.tm_hour = KVGI32(args, 3);
    record.tm_min = KVGI32(args, 4);
    record.tm_sec = KVGI32(args, 5);
    record.tm_isdst = -1;
    int64_t seconds = 0;
    if (!BuildTime(&record, &seconds)) {
        Error_Raise("invalid date conversion - dates earlier than 1 Jan 1970 will be incorrect");
        return;
    }
    RValue_SetReal(result, Date_SerialFromSeconds(seconds));
}

BUILTIN(F_DateValidDatetime)
{
    const int32_t year = KVGI32(args, 0);
    const int32_t month = KVGI32(args, 1);
    const int32_t day = KVGI32(args, 2);
    const int32_t hour = KVGI32(args, 3);
    const int32_t minute = KVGI32(args, 4);
    const int32_t second = KVGI32(args, 5);
    const bool valid = year >= 1970 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month - 1) &&
                       hour >= 0 && hour <= 23 && minute >= 0 && minute <= 59 && second >= 0 && second <= 59;
    RValue_SetReal(result, valid ? 1.0 : 0.0);
}

BUILTIN(F_DateIncYear) { Increment(result, args, &std::tm::tm_year, 1); }
BUILTIN(F_DateIncMonth) { Increment(result, args, &std::tm::tm_mon, 1); }
BUILTIN(F_DateIncWeek) { Increment(result, args, &std::tm::tm_mday, 7); }
BUILTIN(F_DateIncDay) { Increment(result, args, &std::tm::tm_mday, 1); }
BUILTIN(F_DateIncHour) { Increment(result, args, &std::tm::tm_hour, 1); }
BUILTIN(F_DateIncMinute) { Increment(result, args, &std::tm::tm_min, 1); }
BUILTIN(F_DateIncSecond) { Increment(result, args, &std::tm::tm_sec, 1); }

BUILTIN(F_DateGetYear) { Get(result, args, -1.0, [](const std::tm& r) { return r.tm_year + 1900; }); }
BUILTIN(F_DateGetMonth) { Get(result, args, -1.0, [](const std::tm& r) { return r.tm_mon + 1; }); }
BUILTIN(F_DateGetWeek) { Get(result, args, -1.0, [](const std::tm& r) { return DayOfYear(r) / 7; }); }
BUILTIN(F_DateGetDay) { Get(result, args, -1.0, [](const std::tm& r) { return r.tm_mday; }); }
BUILTIN(F_DateGetHour) { Get(result, args, -1.0, [](const std::tm& r) { return r.tm_hour; }); }
BUILTIN(F_DateGetMinute) { Get(result, args, -1.0, [](const std::tm& r) { return r.tm_min; }); }
BUILTIN(F_DateGetSecond) { Get(result, args, -1.0, [](const std::tm& r) { return r.tm_sec; }); }
BUILTIN(F_DateGetWeekday) { Get(result, args, -1.0, [](const std::tm& r) { return r.tm_wday; }); }
BUILTIN(F_DateGetDayOfYear) { Get(result, args, 0.0, [](const std::tm& r) { return DayOfYear(r); }); }
BUILTIN(F_DateGetHourOfYear) { Get(result, args, 0.0, [](const std::tm& r) { return SecondsIntoYear(r, 0) / 3600; }); }
BUILTIN(F_DateGetMinuteOfYear) { Get(result, args, 0.0, [](const std::tm& r) { return SecondsIntoYear(r, 0) / 60; }); }
BUILTIN(F_DateGetSecondOfYear) { Get(result, args, 0.0, [](const std::tm& r) { return SecondsIntoYear(r, 0); }); }

BUILTIN(F_DateYearSpan) { Span(result, args, 1.0 / 365.25); }
BUILTIN(F_DateMonthSpan) { Span(result, args, 12.0 / 365.25); }
BUILTIN(F_DateWeekSpan) { Span(result, args, 1.0 / 7.0); }
BUILTIN(F_DateDaySpan) { Span(result, args, 1.0); }
BUILTIN(F_DateHourSpan) { Span(result, args, 24.0); }
BUILTIN(F_DateMinuteSpan) { Span(result, args, 1440.0); }
BUILTIN(F_DateSecondSpan) { Span(result, args, 86400.0); }

BUILTIN(F_DateCompareDatetime) { RValue_SetReal(result, CompareOrder(KVGR(args, 0), KVGR(args, 1))); }

BUILTIN(F_DateCompareDate)
{
    RValue_SetReal(result, CompareOrder(std::trunc(KVGR(args, 0)), std::trunc(KVGR(args, 1))));
}

BUILTIN(F_DateCompareTime)
{
    RValue_SetReal(result, -1.0);
    std::tm a{};
    std::tm b{};
    if (!Date_BreakDown(KVGR(args, 0), &a) || !Date_BreakDown(KVGR(args, 1), &b)) return;
    const int32_t first = a.tm_hour * 3600 + a.tm_min * 60 + a.tm_sec;
    const int32_t second = b.tm_hour * 3600 + b.tm_min * 60 + b.tm_sec;
    RValue_SetReal(result, CompareOrder(first, second));
}

BUILTIN(F_DateDateOf)
{
    RValue_SetReal(result, -1.0);
    std::tm record{};
    if (!Date_BreakDown(KVGR(args, 0), &record)) return;
    record.tm_hour = 0;
    record.tm_min = 0;
    record.tm_sec = 0;
    record.tm_isdst = -1;
    ReturnBuilt(result, &record);
}

BUILTIN(F_DateTimeOf)
{
    RValue_SetReal(result, -1.0);
    std::tm record{};
    if (!Date_BreakDown(KVGR(args, 0), &record)) return;
    record.tm_year = 70;
    record.tm_mon = 0;
    record.tm_mday = 1;
    record.tm_isdst = -1;
    ReturnBuilt(result, &record);
}

BUILTIN(F_DateDatetimeString) { Format(result, args, "%c"); }
BUILTIN(F_DateDateString) { Format(result, args, "%x"); }
BUILTIN(F_DateTimeString) { Format(result, args, "%X"); }

BUILTIN(F_DateDaysInMonth)
{
    Get(result, args, 0.0, [](const std::tm& r) { return DaysInMonth(r.tm_year + 1900, r.tm_mon); });
}
BUILTIN(F_DateDaysInYear)
{
    Get(result, args, 365.0, [](const std::tm& r) { return IsLeapYear(r.tm_year + 1900) ? 366 : 365; });
}
BUILTIN(F_DateLeapYear)
{
    Get(result, args, 0.0, [](const std::tm& r) { return IsLeapYear(r.tm_year + 1900) ? 1 : 0; });
}

BUILTIN(F_DateIsToday)
{
    RValue_SetReal(result, 0.0);
    std::tm date{};
    if (!Date_BreakDown(KVGR(args, 0), &date)) return;
    std::tm now{};
    Date_GetCurrentTm(&now);
    const bool today = date.tm_year == now.tm_year && date.tm_mon == now.tm_mon && date.tm_yday == now.tm_yday;
    RValue_SetReal(result, today ? 1.0 : 0.0);
}

BUILTIN(F_DateSetTimezone)
{
    RValue_SetUndefined(result);
    Date_SetUseUtc(KVGI32(args, 0) != 0);
}

BUILTIN(F_DateGetTimezone) { RValue_SetReal(result, Date_UsesUtc() ? 1.0 : 0.0); }
