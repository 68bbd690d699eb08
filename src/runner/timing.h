// The runner's side of timing: starting the engine's microsecond clock
// (platform/system/clock.h) and the scheduler-resolution switch with the sleep
// margin it caps.
#pragma once

#include <cstdint>

#include "platform/system/clock.h"

// Starts the clock (the current reading becomes time 0) and hands it the
// runner's sleep margin.
void Timing_Init();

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
