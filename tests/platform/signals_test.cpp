#include <gtest/gtest.h>

#include <signal.h>

#include "platform/system/signals.h"

namespace {

// The first stop signal is only noted, once; the second ends the process
// by the signal's default action.
TEST(SignalsDeathTest, TheFirstStopIsARequestAndTheSecondEndsAtOnce)
{
    for (int number : {SIGTERM, SIGINT}) {
        EXPECT_EXIT(
            {
                PlatformSignals_InstallStopHandlers();
                if (PlatformSignals_TakeStopRequest()) _exit(2);
                raise(number);
                if (!PlatformSignals_TakeStopRequest()) _exit(3);
                if (PlatformSignals_TakeStopRequest()) _exit(4);
                raise(number);
                _exit(5);
            },
            ::testing::KilledBySignal(number), "");
    }
}

// Removing the handlers gives the default action back and forgets the stop
// already seen: installed again, the next stop is a request once more.
TEST(SignalsDeathTest, RemovedHandlersStartAfreshWhenInstalledAgain)
{
    EXPECT_EXIT(
        {
            PlatformSignals_InstallStopHandlers();
            raise(SIGTERM);
            PlatformSignals_RemoveStopHandlers();
            if (PlatformSignals_TakeStopRequest()) _exit(2);
            PlatformSignals_InstallStopHandlers();
            raise(SIGTERM);
            if (!PlatformSignals_TakeStopRequest()) _exit(3);
            PlatformSignals_RemoveStopHandlers();
            raise(SIGTERM);
            _exit(4);
        },
        ::testing::KilledBySignal(SIGTERM), "");
}

}  // namespace
