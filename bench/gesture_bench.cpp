// One step of the touch-gesture recogniser with ten fingers held and turning
// slowly about the window centre: histories, drag updates with their event
// maps, and the pinch and rotate tests over every pair of fingers.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "runner/input/gestures.h"
#include "runner/input/input_state.h"
#include "runtime/code_object.h"
#include "world/object_def.h"
#include "world/object_event_lists.h"

namespace {

int64_t s_now = 0;
int64_t Clock() { return s_now; }
void Dpi(float* x, float* y) { *x = *y = 96.0f; }

struct TenTouches {
    TenTouches()
    {
        // One object with a global Gesture event (no instances) switches the
        // recogniser on.
        Object_SetCount(1);
        Object_Add(0, "gestures")->AddOwnEvent(EVENT_GESTURE, Gesture_EventNumber(GESTURE_DRAGGING, true), code.get());
        Object_BuildEventLists();
        Gesture_FreeAll();
        Gesture_SetClock(&Clock);
        Gesture_SetDpiSource(&Dpi);
        IO_FrameState() = IOFrameState();
        for (int32_t device = 0; device < kInputMouseDevices; ++device)
            IO_FrameState().mouseHeld[device * kInputMouseButtons] = 1;
    }
    ~TenTouches()
    {
        Gesture_FreeAll();
        Gesture_SetClock(nullptr);
        Gesture_SetDpiSource(nullptr);
        IO_FrameState() = IOFrameState();
        Object_FreeAll();
        Object_BuildEventLists();
    }
    std::unique_ptr<CCode> code = std::make_unique<CCode>(-1, 0);
    // Each finger on a circle of its own, a degree further every step.
    void Move(int64_t step)
    {
        IOFrameState& frame = IO_FrameState();
        for (int32_t device = 0; device < kInputMouseDevices; ++device) {
            const double angle = (device * 36.0 + static_cast<double>(step)) * 3.14159265358979 / 180.0;
            const double radius = 50.0 + 20.0 * device;
            frame.deviceX[device] = static_cast<int32_t>(640.0 + radius * std::cos(angle));
            frame.deviceY[device] = static_cast<int32_t>(360.0 + radius * std::sin(angle));
        }
    }
};

void BM_GestureFrameTenTouches(benchmark::State& state)
{
    TenTouches touches;
    int64_t step = 0;
    // Fill the histories first, so every frame walks full rings.
    for (; step < 80; ++step) {
        touches.Move(step);
        s_now = step * 16667;
        Gesture_ProcessFrame();
    }
    if (Gesture_HistoryCount() != kInputMouseDevices) state.SkipWithError("the recogniser is not running");
    for (auto _ : state) {
        touches.Move(step);
        s_now = step * 16667;
        ++step;
        Gesture_ProcessFrame();
    }
    state.counters["gestures"] = static_cast<double>(Gesture_ActiveTypes().size());
}
BENCHMARK(BM_GestureFrameTenTouches);

}  // namespace
