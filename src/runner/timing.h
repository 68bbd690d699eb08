// The engine's microsecond clock and the scheduler-resolution switch.
//
// The clock counts from Timing_Init (the start of the engine) on a monotonic
// source. Tests install their own source so that nothing depends on the wall
// clock.
#pragma once

#include <cstdint>

// Starts the clock: the current reading of the source becomes time 0.
void Timing_Init();
// Microseconds since Timing_Init.
int64_t Timing_GetMicroseconds();
// A monotonic microsecond source; null restores the system's monotonic clock.
using TimingClockSource = int64_t (*)();
void Timing_SetClockSource(TimingClockSource source);

// The range of periods the platform timer accepts, in ms.
struct TimerCapabilities {
    uint32_t minimumPeriod;
    uint32_t maximumPeriod;
};
TimerCapabilities Timing_GetCapabilities();

// Requests a scheduler period of `period` ms: releases an outstanding one
// first; a period <= 0 only releases. While a period is held the frame wait's
// sleep margin is capped to it, and put back when it is released.
void Timing_SetSchedulerResolution(int32_t period);
// The held period, or -1.
int32_t Timing_GetSchedulerResolution();

// The frame wait's sleep margin in ms (10 at start; "-sleepmargin" and the
// option file set it).
void Timing_SetSleepMargin(int32_t milliseconds);
int32_t Timing_GetSleepMargin();
