#include "audio/kval/gain_ramp.h"

#include <algorithm>

#include "audio/kval/hooks.h"

namespace {
struct RampNode {
    RampNode* next;
    GainRamp* ramp;
};
RampNode* g_moving = nullptr;
}  // namespace

void GainRamp_Unlink(GainRamp* ramp)
{
    RampNode** link = &g_moving;
    while (*link) {
        if ((*link)->ramp == ramp) {
            RampNode* dead = *link;
            *link = dead->next;
            delete dead;
        } else {
            link = &(*link)->next;
        }
    }
}

void GainRamp::Set(float value, float milliseconds)
{
    GainRamp_Unlink(this);
    target = value;
    int64_t now = KVAL_Now();
    if (milliseconds <= 0) {
        current = value;
        endTime = now;
        return;
    }
    start = current;
    delta = value - start;
    startTime = now;
    double duration = static_cast<double>(milliseconds) * 1000000.0;
    endTime = startTime + static_cast<int64_t>(duration);
    inverseDuration = static_cast<float>(1.0 / duration);
    g_moving = new RampNode{g_moving, this};
}

bool GainRamp::Update()
{
    int64_t now = KVAL_Now();
    if (now >= endTime) {
        current = target;
        return false;
    }
    float t = std::clamp(static_cast<float>(now - startTime) * inverseDuration, 0.0f, 1.0f);
    current = start + t * delta;
    return true;
}

void GainRamp_UpdateAll()
{
    RampNode** link = &g_moving;
    while (*link) {
        if (!(*link)->ramp->Update()) {
            RampNode* dead = *link;
            *link = dead->next;
            delete dead;
        } else {
            link = &(*link)->next;
        }
    }
}

int GainRamp_MovingCount()
{
    int count = 0;
    for (RampNode* node = g_moving; node; node = node->next) ++count;
    return count;
}
