#include "runner/game_speed.h"

#include <atomic>

#include "runner/timing.h"
#include "runtime/runtime_settings.h"
#include "runtime/rvalue.h"

namespace {

struct GameSpeedClock {
    std::atomic<int64_t> gameTime{0};
    std::atomic<int64_t> lastStamp{0};
    std::atomic<bool> hold{false};
    std::atomic<bool> fixedStep{true};
    std::atomic<double> speed{0.0};
    std::atomic<int64_t> lastDelta{0};
};

// Built before anything can read it: speed 0, fixed-step flag set, then a
// reset (which, with no speed, leaves the stamp at 0 and reads no clock).
GameSpeedClock& Clock()
{
    static GameSpeedClock clock;
    return clock;
}

struct InitialReset {
    InitialReset()
    {
        g_GameSpeedFixedStep = true;
        GameSpeed_ResetClock();
    }
} s_initialReset;

}  // namespace

int64_t GameSpeed_ResetClock()
{
    GameSpeedClock& c = Clock();
    c.gameTime.store(0);
    int64_t previous = c.lastStamp.exchange(c.speed.load() > 0.0 ? Timing_GetMicroseconds() : 0);
    c.lastDelta.store(0);
    c.hold.store(false);
    return previous;
}

void GameSpeed_SetFPS(double speed)
{
    Clock().speed.store(speed);
    GameSpeed_ResetClock();
}

void GameSpeed_Advance()
{
    GameSpeedClock& c = Clock();
    double speed = c.speed.load();
    int64_t last = c.lastStamp.load();
    int64_t stamp = (speed > 0.0 && c.fixedStep.load()) ? last + Real_ToIntClamped<int32_t>(1000000.0 / speed)
                                                         : Timing_GetMicroseconds();
    int64_t delta = stamp - last;
    c.lastDelta.store(delta);
    if (!c.hold.load()) c.gameTime.fetch_add(delta);
    c.lastStamp.store(stamp);
}

double GameSpeed_GetFPS()
{
    GameSpeedClock& c = Clock();
    double speed = c.speed.load();
    if (speed > 0.0 && c.fixedStep.load()) return speed;
    int64_t delta = c.lastDelta.load();
    if (delta < 1) return 30.0;
    return 1000000.0 / static_cast<double>(delta);
}

void GameSpeed_SetTimingMethod(int32_t method)
{
    if (method == 0 || method == 1 || method == 3) GameSpeed_SetFixedStep(true);
    else if (method == 2) GameSpeed_SetFixedStep(false);
}

void GameSpeed_SetFixedStep(bool fixedStep)
{
    Clock().fixedStep.store(fixedStep);
    // The collector's frame budget reads the flag through the runtime.
    g_GameSpeedFixedStep = fixedStep;
}

void GameSpeed_SetHold(bool hold) { Clock().hold.store(hold); }

int64_t GameSpeed_GetGameTime() { return Clock().gameTime.load(); }
int64_t GameSpeed_GetLastDelta() { return Clock().lastDelta.load(); }
double GameSpeed_GetSpeed() { return Clock().speed.load(); }
bool GameSpeed_IsFixedStep() { return Clock().fixedStep.load(); }

GameSpeedClockState GameSpeed_Snapshot()
{
    GameSpeedClock& c = Clock();
    return GameSpeedClockState{c.gameTime.load(), c.lastStamp.load(), c.hold.load(),
                               c.fixedStep.load(), c.speed.load(), c.lastDelta.load()};
}
