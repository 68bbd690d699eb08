#pragma once
// A gain that moves linearly to a target over a time. Ramps that are moving
// sit on one list, which the library tick walks once per frame (main thread
// only, so the list has no lock).
#include <cstdint>

struct GainRamp {
    float current = 1.0f;
    float start = 1.0f;
    float target = 1.0f;
    float delta = 0.0f;
    int64_t startTime = 0;
    int64_t endTime = 0;
    float inverseDuration = 0.0f;

    GainRamp() = default;
    explicit GainRamp(float value) : current(value), start(value), target(value) {}
    float Get() const { return current; }
    void Set(float target, float milliseconds);
    // True while still moving.
    bool Update();
};

void GainRamp_Unlink(GainRamp* ramp);
// Updates every moving ramp and drops the finished ones.
void GainRamp_UpdateAll();
int GainRamp_MovingCount();
