// The engine's microsecond clock and its sleeps.
//
// The clock counts microseconds from Timing_Start on the system's monotonic
// clock. A plain sleep hands the whole wait to the system; a precise sleep
// lets the system wait and spins on the clock for the rest, so that it ends
// close to the asked time however late the system wakes it. The sleep margin
// bounds the spin. Until a thread has measured how late its system waits
// wake, the system waits all but the margin (rounded down to whole
// milliseconds); after that it waits until an absolute time that leaves only
// the learned lateness (and a little more) to spin, never more than the
// margin. A spin is processor time thrown away: an idle game waits most of
// every frame.
//
// The sleep margin belongs to the frame loop ("-sleepmargin", the options
// file, display_set_sleep_margin, the scheduler resolution); the loop hands
// its reader over with Timing_SetSleepMarginSource. Without one the margin is
// 10 ms.
//
// Tests replace the clock source and the system wait, so that nothing depends
// on the wall clock.
#pragma once

#include <cstdint>

// Takes the current reading of the source as time 0.
void Timing_Start();
// The source's reading taken by Timing_Start, for the timing users that count
// from the engine's start themselves (the seed of randomize, frame timers).
int64_t Timing_GetStartValue();
// Microseconds since Timing_Start (the source's own count before it has run).
int64_t Timing_GetMicroseconds();
// Sleeps for the microseconds (capped at 3 seconds); nothing for 0 or less.
void Timing_Sleep(int64_t microseconds, bool precise);
// The same as Timing_Sleep.
void Timing_Delay(int64_t microseconds, bool precise);

// What a precise sleep leaves to the spin before its deadline: the learned
// lateness (negative: none yet) and a guard, at most the margin.
int64_t Timing_SpinReserve(int64_t marginMicroseconds, int64_t latenessMicroseconds);
// The learned lateness after a wait that woke `lateness` microseconds after
// its time: the first wake's lateness, then a step up after a later wake and
// a quarter step down after an earlier one, so that it tracks the lateness
// that four wakes in five stay within, whatever the slow ones take.
int64_t Timing_NextLatenessEstimate(int64_t estimate, int64_t lateness);

// A monotonic microsecond source; null restores the system's monotonic clock.
using TimingClockSource = int64_t (*)();
void Timing_SetClockSource(TimingClockSource source);

// The reader of the sleep margin in milliseconds; null restores the default
// of 10.
using TimingSleepMarginSource = int32_t (*)();
void Timing_SetSleepMarginSource(TimingSleepMarginSource source);

// What sleeps for the given microseconds on the system; null restores the
// system's own wait (to an absolute time of the monotonic clock). Replacing
// the clock or the wait forgets the lateness each thread learned.
using TimingWaitFunction = void (*)(int64_t microseconds);
void Timing_SetWaitFunction(TimingWaitFunction wait);
