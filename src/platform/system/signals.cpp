#include "platform/system/signals.h"

#include <signal.h>

#include <atomic>

namespace {

// Only lock-free atomics and async-signal-safe calls inside the handler.
std::atomic<int> s_requested{0};
std::atomic<bool> s_seen{false};
static_assert(std::atomic<int>::is_always_lock_free && std::atomic<bool>::is_always_lock_free);

void OnStopSignal(int number)
{
    if (s_seen.exchange(true)) {
        // The second stop: the default action, at once.
        signal(number, SIG_DFL);
        raise(number);
        return;
    }
    s_requested.store(1);
}

}  // namespace

void PlatformSignals_InstallStopHandlers()
{
    struct sigaction action{};
    action.sa_handler = &OnStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void PlatformSignals_RemoveStopHandlers()
{
    struct sigaction action{};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // Cleared once no handler can set them again.
    s_requested.store(0);
    s_seen.store(false);
}

bool PlatformSignals_TakeStopRequest() { return s_requested.exchange(0) != 0; }
