// Touch gestures: the held state and window positions of the ten pointer
// devices (0 the mouse, 1..9 further touches) become taps, double taps,
// drags, flicks, pinches and rotations, raised as Gesture events. Instance
// events (0..12) go to the instances under the gesture, global events
// (64..76) to every instance of every object that has them; while one runs,
// event_data names a ds_map with the gesture's data.
//
// The recogniser runs once per step at the start of the mouse phase and
// does nothing at all in a game whose objects have no Gesture event.
// Main thread only.
#pragma once

#include <cstdint>
#include <vector>

// Event kinds (the instance event number; the global one is 64 + kind).
enum GestureKind : int32_t {
    GESTURE_TAP = 0,
    GESTURE_DOUBLE_TAP = 1,
    GESTURE_DRAG_START = 2,
    GESTURE_DRAGGING = 3,
    GESTURE_DRAG_END = 4,
    GESTURE_FLICK = 5,
    GESTURE_PINCH_START = 6,
    GESTURE_PINCH_IN = 7,
    GESTURE_PINCH_OUT = 8,
    GESTURE_PINCH_END = 9,
    GESTURE_ROTATE_START = 10,
    GESTURE_ROTATING = 11,
    GESTURE_ROTATE_END = 12,
};
constexpr int32_t kGestureKindCount = 13;
constexpr int32_t kGestureGlobalOffset = 64;

// The event number of a kind: itself for the instance event, 64 + kind for
// the global one; -1 for a kind outside 0..12.
int32_t Gesture_EventNumber(int32_t kind, bool global);

// The thresholds, shared by all gestures.
struct GestureSettings {
    int64_t dragTime = 160000;  // microseconds
    float dragDistance = 0.1f;  // inches
    float flickSpeed = 2.0f;    // inches per second
    int64_t doubleTapTime = 100000;
    float doubleTapDistance = 0.1f;
    float pinchDistance = 0.1f;
    float pinchAngleTowards = 45.0f;  // degrees
    float pinchAngleAway = 45.0f;
    int64_t rotateTime = 160000;
    float rotateAngle = 5.0f;  // degrees
    bool tapCount = true;
};
GestureSettings& Gesture_Settings();

// A pixel offset's length in inches at the screen's pixels per inch.
float Gesture_Inches(float dx, float dy);

// --- Touch histories ---

struct TouchSample {
    int64_t time = 0;
    int32_t x = 0;
    int32_t y = 0;
    float xIn = 0.0f;
    float yIn = 0.0f;
    float vx = 0.0f;  // inches per second against the sample before
    float vy = 0.0f;
};

constexpr int32_t kTouchHistorySlots = 64;

struct TouchHistory {
    int32_t touch = 0;
    int32_t id = 0;
    TouchSample first;
    TouchSample samples[kTouchHistorySlots];
    int32_t head = 0;
    int32_t tail = 0;
    bool released = false;
    int64_t releaseTime = -1;

    bool Empty() const { return head == tail; }
    int32_t Count() const { return (head - tail + kTouchHistorySlots) % kTouchHistorySlots; }
    // Writes at head; a full ring drops its oldest sample (63 are kept).
    void Add(int64_t time, int32_t x, int32_t y);
    // The slot of the newest sample; -1 when empty.
    int32_t LatestSlot() const;
    const TouchSample* Latest() const;
    // The slot before `slot` while it is still kept; -1 past the oldest.
    int32_t PreviousSlot(int32_t slot) const;
};

// --- Gestures ---

class CGesture {
public:
    CGesture() = default;
    virtual ~CGesture() = default;
    CGesture(const CGesture&) = delete;
    CGesture& operator=(const CGesture&) = delete;

    virtual void Update(int64_t now) = 0;
    virtual bool UsesTouch(int32_t device) const = 0;
    virtual bool UsesHistory(int32_t id) const = 0;
    virtual int32_t TouchCount() const = 0;

    int32_t id = 0;
    int32_t type = -1;  // 0 unknown, 1 tap, 2 double tap, 3 drag, 4 pinch, 5 rotate
    std::vector<int32_t> hitIds;
    int32_t state = -2;  // -2 constructed, 0 new, 1 running, 2 second touch held, -1 finished
    int64_t startTime = 0;
    int64_t lastTime = 0;
};

// The types of the active gestures in list order, and how many touch
// histories are kept.
std::vector<int32_t> Gesture_ActiveTypes();
int32_t Gesture_HistoryCount();

// --- The frame ---

// Once per step, from the mouse phase.
void Gesture_ProcessFrame();
// The map of the Gesture event running; -1 outside one.
int32_t Gesture_GetEventData();
// Deletes every history, active gesture and pending event with its map;
// the next game counts its Gesture objects afresh.
void Gesture_FreeAll();
// Puts the thresholds back to their defaults (the next game of a restart).
void Gesture_ResetSettings();

// Adds to (or, without `add`, replaces) the list the ids of the instances
// whose object has Gesture event `number` and that contain the window point.
void Gesture_CollectInstances(int32_t number, float windowX, float windowY, std::vector<int32_t>* list, bool add);

// The engine's microsecond clock and the screen's pixels per inch; null
// restores the engine's own.
using GestureClock = int64_t (*)();
using GestureDpiSource = void (*)(float* x, float* y);
void Gesture_SetClock(GestureClock clock);
void Gesture_SetDpiSource(GestureDpiSource source);
