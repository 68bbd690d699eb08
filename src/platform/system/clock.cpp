#include "platform/system/clock.h"

#include <time.h>

#include <atomic>
#include <cerrno>

namespace {

constexpr int64_t kMaxSleepMicroseconds = 3000000;
constexpr int32_t kDefaultSleepMargin = 10;
// Spun beyond the learned lateness, for the jitter of one wake to the next.
constexpr int64_t kSpinGuardMicroseconds = 30;
// The learned lateness moves by this much towards each wake's: up four
// times as far as down, so that it settles where one wake in five is later.
constexpr int64_t kLatenessStep = 4;

int64_t SystemMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Sleeps until a reading of the monotonic clock in microseconds; a signal
// that interrupts the wait does not stretch it.
void SystemWaitUntil(int64_t microseconds)
{
    timespec deadline{};
    deadline.tv_sec = static_cast<time_t>(microseconds / 1000000);
    deadline.tv_nsec = static_cast<long>((microseconds % 1000000) * 1000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

void SystemWait(int64_t microseconds) { SystemWaitUntil(SystemMicroseconds() + microseconds); }

int32_t DefaultSleepMargin() { return kDefaultSleepMargin; }

std::atomic<TimingClockSource> s_source{&SystemMicroseconds};
std::atomic<TimingSleepMarginSource> s_marginSource{&DefaultSleepMargin};
std::atomic<TimingWaitFunction> s_wait{&SystemWait};
std::atomic<int64_t> s_start{0};
// Changes with the clock source or the wait, so that each thread learns the
// lateness of the new pair afresh.
std::atomic<uint64_t> s_waiterGeneration{0};

// How late this thread's system waits wake; negative until one is measured.
struct LatenessEstimate {
    uint64_t generation = ~uint64_t{0};
    int64_t microseconds = -1;
};
thread_local LatenessEstimate t_lateness;

int64_t ReadSource() { return s_source.load(std::memory_order_acquire)(); }

LatenessEstimate& ThreadLateness()
{
    uint64_t generation = s_waiterGeneration.load(std::memory_order_acquire);
    if (t_lateness.generation != generation) t_lateness = LatenessEstimate{generation, -1};
    return t_lateness;
}

// Waits from `start` (engine microseconds, just read) until `until`: on the
// system clock to the absolute time, through a replaced wait for the span.
void WaitUntil(int64_t start, int64_t until)
{
    TimingWaitFunction wait = s_wait.load(std::memory_order_acquire);
    if (wait == &SystemWait && s_source.load(std::memory_order_acquire) == &SystemMicroseconds) {
        SystemWaitUntil(until + s_start.load(std::memory_order_acquire));
        return;
    }
    wait(until - start);
}

}  // namespace

void Timing_Start()
{
    s_start.store(ReadSource(), std::memory_order_release);
}

int64_t Timing_GetStartValue() { return s_start.load(std::memory_order_acquire); }

int64_t Timing_GetMicroseconds() { return ReadSource() - s_start.load(std::memory_order_acquire); }

void Timing_Sleep(int64_t microseconds, bool precise)
{
    if (microseconds <= 0) return;
    if (microseconds > kMaxSleepMicroseconds) microseconds = kMaxSleepMicroseconds;
    TimingWaitFunction wait = s_wait.load(std::memory_order_acquire);
    if (!precise) {
        wait(microseconds);
        return;
    }
    int64_t start = Timing_GetMicroseconds();
    int64_t deadline = start + microseconds;
    int64_t margin = static_cast<int64_t>(s_marginSource.load(std::memory_order_acquire)()) * 1000;
    LatenessEstimate& lateness = ThreadLateness();
    int64_t wakeAt = start;
    if (lateness.microseconds < 0) {
        // Nothing measured yet: the system waits all but the margin, in
        // whole milliseconds.
        int64_t milliseconds = (microseconds - margin) / 1000;
        if (milliseconds > 0) wakeAt = start + milliseconds * 1000;
    } else {
        wakeAt = deadline - Timing_SpinReserve(margin, lateness.microseconds);
    }
    if (wakeAt > start) {
        WaitUntil(start, wakeAt);
        int64_t woke = Timing_GetMicroseconds();
        if (woke >= start) {
            int64_t late = woke > wakeAt ? woke - wakeAt : 0;
            lateness.microseconds = Timing_NextLatenessEstimate(lateness.microseconds, late);
        }
    }
    // A clock that steps backwards ends the spin rather than trapping it.
    for (int64_t now = Timing_GetMicroseconds(); now >= start && now < deadline; now = Timing_GetMicroseconds()) {
    }
}

int64_t Timing_SpinReserve(int64_t marginMicroseconds, int64_t latenessMicroseconds)
{
    if (marginMicroseconds <= 0) return 0;
    if (latenessMicroseconds < 0) return marginMicroseconds;
    int64_t reserve = latenessMicroseconds + kSpinGuardMicroseconds;
    return reserve < marginMicroseconds ? reserve : marginMicroseconds;
}

int64_t Timing_NextLatenessEstimate(int64_t estimate, int64_t lateness)
{
    if (lateness < 0) lateness = 0;
    if (estimate < 0) return lateness;
    // Only whether the wake was later counts, so one very slow wake (the
    // machine busy) moves it no further than a slightly slow one.
    if (lateness > estimate) return estimate + 4 * kLatenessStep;
    return estimate >= kLatenessStep ? estimate - kLatenessStep : 0;
}

void Timing_Delay(int64_t microseconds, bool precise) { Timing_Sleep(microseconds, precise); }

void Timing_SetClockSource(TimingClockSource source)
{
    s_source.store(source ? source : &SystemMicroseconds, std::memory_order_release);
    s_waiterGeneration.fetch_add(1, std::memory_order_acq_rel);
}

void Timing_SetSleepMarginSource(TimingSleepMarginSource source)
{
    s_marginSource.store(source ? source : &DefaultSleepMargin, std::memory_order_release);
}

void Timing_SetWaitFunction(TimingWaitFunction wait)
{
    s_wait.store(wait ? wait : &SystemWait, std::memory_order_release);
    s_waiterGeneration.fetch_add(1, std::memory_order_acq_rel);
}
