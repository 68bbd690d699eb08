// The date built-ins: a date is one real, the days since 30 December 1899
// with the time of day as the fraction (25569 is 1970-01-01 00:00 UTC).
// Dates are taken apart and built in local time or in UTC, as the zone
// setting of current_date.h says at each call.
//
// The conversions cover 1970-01-01 00:00:00 to 3000-12-31 23:59:59 UTC; a
// date outside that range, or a serial that is no finite number, fails, and
// each built-in then keeps its initial result (-1, 0 or 365, or the text
// "invalid time").
#pragma once

#include <cstdint>
#include <ctime>

#include "runtime/builtin_signature.h"

// Seconds from the start of the year to the given moment (month 1..12); 0
// for a negative year.
int64_t Date_SecondsIntoYear(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second);
// The serial of a time in seconds since 1970.
double Date_SerialFromSeconds(int64_t seconds);
// Breaks a serial down under the zone setting; false when it cannot.
bool Date_BreakDown(double serial, std::tm* out);

void F_DateCurrentDatetime(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateCreateDatetime(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateValidDatetime(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateIncYear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateIncMonth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateIncWeek(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateIncDay(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateIncHour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateIncMinute(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateIncSecond(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetYear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetMonth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetWeek(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetDay(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetHour(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetMinute(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetSecond(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetWeekday(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetDayOfYear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetHourOfYear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetMinuteOfYear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetSecondOfYear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateYearSpan(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateMonthSpan(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateWeekSpan(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateDaySpan(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateHourSpan(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateMinuteSpan(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateSecondSpan(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateCompareDatetime(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateCompareDate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateCompareTime(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateDateOf(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateTimeOf(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateDatetimeString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateDateString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateTimeString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateDaysInMonth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateDaysInYear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateLeapYear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateIsToday(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateSetTimezone(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DateGetTimezone(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
