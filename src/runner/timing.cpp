#include "runner/timing.h"

#include "runtime/console.h"

namespace {

// Linux has no process-wide timer period to request: the scheduler already
// wakes sleepers at high resolution. The request is still recorded, with the
// same clamping and sleep-margin rule, so the built-ins and the frame wait
// see the same state as everywhere else.
constexpr TimerCapabilities kCapabilities{1, 1000000};

bool s_resolutionSet = false;
uint32_t s_period = 0;
int32_t s_savedSleepMargin = 0;
int32_t s_sleepMargin = 10;

}  // namespace

void Timing_Init()
{
    Timing_Start();
    Timing_SetSleepMarginSource(&Timing_GetSleepMargin);
}

TimerCapabilities Timing_GetCapabilities() { return kCapabilities; }

void Timing_SetSchedulerResolution(int32_t period)
{
    if (s_resolutionSet) {
        s_resolutionSet = false;
        g_pErrorConsole->Output("Unsetting previous scheduler resolution of %d\n", static_cast<int>(s_period));
        s_sleepMargin = s_savedSleepMargin;
    }
    if (period <= 0) return;
    uint32_t clamped = static_cast<uint32_t>(period);
    if (clamped > kCapabilities.maximumPeriod) clamped = kCapabilities.maximumPeriod;
    if (clamped < kCapabilities.minimumPeriod) clamped = kCapabilities.minimumPeriod;
    s_period = clamped;
    s_resolutionSet = true;
    g_pErrorConsole->Output("Setting scheduler resolution to %d\n", static_cast<int>(clamped));
    s_savedSleepMargin = s_sleepMargin;
    // Compared unsigned, as the margin is a count of milliseconds.
    if (static_cast<uint32_t>(s_sleepMargin) > clamped) s_sleepMargin = static_cast<int32_t>(clamped);
}

int32_t Timing_GetSchedulerResolution() { return s_resolutionSet ? static_cast<int32_t>(s_period) : -1; }

void Timing_SetSleepMargin(int32_t milliseconds) { s_sleepMargin = milliseconds; }
int32_t Timing_GetSleepMargin() { return s_sleepMargin; }
