// The game speed clock: the game's speed in frames per second and the game
// time in microseconds, advanced once per frame by the frame loop.
//
// One record serves every reader. Its fields are written only on the main
// thread, each with an atomic store, so the collector thread (which reads the
// speed for its frame budget) never sees a torn value.
//
// Field names, as the readers know them:
// - game time: microseconds accumulated while the clock ran;
// - last stamp (the clock's start time after a reset): the clock reading of
//   the last advance, 0 while no speed is set;
// - hold flag (pending flag): while set, advances do not add game time;
// - fixed-step flag (rate flag): while set and the speed is above 0, every
//   advance moves the clock by exactly one frame at the set speed;
// - speed: frames per second, 0 or less meaning none;
// - last delta (microseconds per frame): the length of the last advance.
#pragma once

#include <cstdint>

struct GameSpeedClockState {
    int64_t gameTime;
    int64_t lastStamp;
    bool hold;
    bool fixedStep;
    double speed;
    int64_t lastDelta;
};

// Stores the speed and restarts the clock: game time 0, last stamp = now
// when the speed is above 0 (else 0), last delta 0, hold flag cleared.
void GameSpeed_SetFPS(double speed);
// The restart without changing the speed; returns the previous last stamp.
int64_t GameSpeed_ResetClock();
// Advances the clock by one frame.
void GameSpeed_Advance();
// The set speed while it is above 0 and the fixed-step flag is set;
// otherwise 1,000,000 / last delta, or 30 when the last delta is below 1.
double GameSpeed_GetFPS();

// display_set_timing_method: methods 0, 1 and 3 step the clock by whole
// frames, method 2 follows the real clock.
void GameSpeed_SetTimingMethod(int32_t method);
void GameSpeed_SetFixedStep(bool fixedStep);
void GameSpeed_SetHold(bool hold);

int64_t GameSpeed_GetGameTime();
int64_t GameSpeed_GetLastDelta();
double GameSpeed_GetSpeed();
bool GameSpeed_IsFixedStep();
GameSpeedClockState GameSpeed_Snapshot();
