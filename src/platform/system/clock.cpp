#include "platform/system/clock.h"

#include <time.h>

#include <atomic>
#include <cerrno>

namespace {

constexpr int64_t kMaxSleepMicroseconds = 3000000;
constexpr int32_t kDefaultSleepMargin = 10;

int64_t SystemMicroseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000 + now.tv_nsec / 1000;
}

// Sleeps until an absolute deadline, so that a signal that interrupts the
// wait does not stretch it.
void SystemWait(int64_t microseconds)
{
    timespec deadline{};
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    int64_t nanoseconds = static_cast<int64_t>(deadline.tv_nsec) + (microseconds % 1000000) * 1000;
    deadline.tv_sec += static_cast<time_t>(microseconds / 1000000 + nanoseconds / 1000000000);
    deadline.tv_nsec = static_cast<long>(nanoseconds % 1000000000);
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr) == EINTR) {
    }
}

int32_t DefaultSleepMargin() { return kDefaultSleepMargin; }

std::atomic<TimingClockSource> s_source{&SystemMicroseconds};
std::atomic<TimingSleepMarginSource> s_marginSource{&DefaultSleepMargin};
std::atomic<TimingWaitFunction> s_wait{&SystemWait};
std::atomic<int64_t> s_start{0};

int64_t ReadSource() { return s_source.load(std::memory_order_acquire)(); }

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
    int64_t margin = s_marginSource.load(std::memory_order_acquire)();
    int64_t milliseconds = (microseconds - margin * 1000) / 1000;
    if (milliseconds < 0) milliseconds = 0;
    if (milliseconds != 0) wait(milliseconds * 1000);
    // A clock that steps backwards ends the spin rather than trapping it.
    for (int64_t now = Timing_GetMicroseconds(); now >= start && now < start + microseconds;
         now = Timing_GetMicroseconds()) {
    }
}

void Timing_Delay(int64_t microseconds, bool precise) { Timing_Sleep(microseconds, precise); }

void Timing_SetClockSource(TimingClockSource source)
{
    s_source.store(source ? source : &SystemMicroseconds, std::memory_order_release);
}

void Timing_SetSleepMarginSource(TimingSleepMarginSource source)
{
    s_marginSource.store(source ? source : &DefaultSleepMargin, std::memory_order_release);
}

void Timing_SetWaitFunction(TimingWaitFunction wait)
{
    s_wait.store(wait ? wait : &SystemWait, std::memory_order_release);
}
