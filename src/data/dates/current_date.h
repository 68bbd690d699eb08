// The calendar date and time of day that the current_* variables and the date
// built-ins read: local time, or UTC when the game's date setting asks for it.
#pragma once

#include <ctime>
#include <cstdint>

// Fills `out` with the current date and time in the chosen zone.
void Date_GetCurrentTm(std::tm* out);
// The current time in seconds since 1970, from the clock below.
int64_t Date_Now();
// The zone setting: true for UTC, false (the start value) for local time.
void Date_SetUseUtc(bool utc);
bool Date_UsesUtc();
// The clock the date is read from, in seconds since the epoch (null: the
// system clock). Tests fix the date with it.
void Date_SetNowSource(int64_t (*now)());
