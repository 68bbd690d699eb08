#include "runner/input/gestures.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "data/containers/ds_map_index.h"
#include "data/containers/ds_tables.h"
#include "platform/system/clock.h"
#include "runner/input/input_phases.h"
#include "runner/input/input_state.h"
#include "runner/platform_support.h"
#include "runner/step_phases.h"
#include "runner/display_gui.h"
#include "runner/window/view_mapping.h"
#include "runtime/instance.h"
#include "world/instance_events.h"
#include "world/instance_lists.h"
#include "world/object_def.h"
#include "world/object_event_lists.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kDegreesPerRadian = 57.295776f;
constexpr float kOppositionDegrees = 45.0f;
constexpr int32_t kDevices = kInputMouseDevices;
// An event map holds at most 23 keys: a small table is plenty, and a frame
// with many fingers makes many maps.
constexpr int32_t kMapBuckets = 32;

GestureSettings s_settings;
GestureClock s_clock = nullptr;
GestureDpiSource s_dpi = nullptr;

// One pending event. It keeps its own copy of the hit list as it stood when
// raised: a drag that ends as a flick adds to its list after raising drag
// end, and that event must still go to the instances it was raised for.
struct GestureEvent {
    int32_t kind = -1;
    int32_t map = -1;
    std::vector<int32_t> hitIds;
};

std::vector<std::unique_ptr<TouchHistory>> s_histories;
std::vector<std::unique_ptr<CGesture>> s_gestures;
std::vector<GestureEvent> s_pending;
int32_t s_objectCount = -1;
int32_t s_nextHistoryId = 0;
int32_t s_nextGestureId = 0;
int32_t s_eventData = -1;

int64_t Now() { return s_clock != nullptr ? s_clock() : Timing_GetMicroseconds(); }

void Dpi(float* x, float* y)
{
    if (s_dpi != nullptr) {
        s_dpi(x, y);
    } else {
        *x = Platform_GetDpiX();
        *y = Platform_GetDpiY();
    }
    // A screen that reports nothing usable counts as 96 dots per inch.
    if (!(*x > 0.0f)) *x = 96.0f;
    if (!(*y > 0.0f)) *y = 96.0f;
}

bool Held(int32_t device) { return IO_Mouse_ButtonDown(1, device); }
int32_t DeviceX(int32_t device) { return IO_FrameState().deviceX[device]; }
int32_t DeviceY(int32_t device) { return IO_FrameState().deviceY[device]; }

TouchHistory* FindHistory(int32_t id)
{
    for (auto& history : s_histories)
        if (history->id == id) return history.get();
    return nullptr;
}

void Append(std::unique_ptr<CGesture> gesture)
{
    gesture->id = s_nextGestureId++;
    s_gestures.push_back(std::move(gesture));
}

void Raise(int32_t kind, int32_t map, const std::vector<int32_t>& hitIds)
{
    s_pending.push_back(GestureEvent{kind, map, hitIds});
}

// Room coordinates of a window point: through the view chosen for the
// gesture, else through whichever view lies under it; whole units.
void WindowToRoom(int32_t view, float wx, float wy, float* rx, float* ry)
{
    float x = wx, y = wy;
    if (view < 0 || !ViewPort_WindowToRoom(view, wx, wy, &x, &y, true)) View_WindowToRoom(wx, wy, &x, &y, true);
    *rx = static_cast<float>(static_cast<int32_t>(x));
    *ry = static_cast<float>(static_cast<int32_t>(y));
}

void Gui(float wx, float wy, float* gx, float* gy) { Gui_FromWindow(wx, wy, gx, gy); }

void Add(int32_t map, const char* key, double value) { DsMap_AddReal(map, key, value); }

// The angle of a vector in inches: from the y axis, all the way round.
bool VectorAngle(float dx, float dy, float* angle)
{
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length <= 0.0f) return false;
    float a = std::acos(std::clamp(dy / length, -1.0f, 1.0f));
    if (dx < 0.0f) a = 2.0f * kPi - a;
    *angle = a;
    return true;
}

float Normalise(float angle)
{
    while (angle > kPi) angle -= 2.0f * kPi;
    while (angle <= -kPi) angle += 2.0f * kPi;
    return angle;
}

// --- One finger ---

class CSingleFingerGesture : public CGesture {
public:
    bool UsesTouch(int32_t device) const override { return touch == device; }
    bool UsesHistory(int32_t) const override { return false; }
    int32_t TouchCount() const override { return 1; }

    // Follows the touch while it is held; the view under it is chosen once.
    virtual void TrackTouch(int64_t)
    {
        if (!Held(touch)) return;
        prevX = x;
        prevY = y;
        x = DeviceX(touch);
        y = DeviceY(touch);
        dx = x - prevX;
        dy = y - prevY;
        if (view == -1) view = View_FindAtWindowPoint(static_cast<float>(x), static_cast<float>(y));
    }

    virtual int32_t MakeEventMap(int32_t px, int32_t py, int32_t ppx, int32_t ppy, int64_t)
    {
        const auto fx = static_cast<float>(px), fy = static_cast<float>(py);
        const auto fpx = static_cast<float>(ppx), fpy = static_cast<float>(ppy);
        const auto fsx = static_cast<float>(startX), fsy = static_cast<float>(startY);
        float roomX, roomY, roomPX, roomPY, roomSX, roomSY, guiX, guiY, guiPX, guiPY, guiSX, guiSY;
        WindowToRoom(view, fx, fy, &roomX, &roomY);
        WindowToRoom(view, fpx, fpy, &roomPX, &roomPY);
        WindowToRoom(view, fsx, fsy, &roomSX, &roomSY);
        Gui(fx, fy, &guiX, &guiY);
        Gui(fpx, fpy, &guiPX, &guiPY);
        Gui(fsx, fsy, &guiSX, &guiSY);
        const int32_t map = DsMap_Create(kMapBuckets);
        Add(map, "gesture", id);
        Add(map, "touch", touch);
        Add(map, "posX", roomX);
        Add(map, "posY", roomY);
        Add(map, "rawposX", px);
        Add(map, "rawposY", py);
        Add(map, "guiposX", guiX);
        Add(map, "guiposY", guiY);
        Add(map, "diffX", roomX - roomPX);
        Add(map, "diffY", roomY - roomPY);
        Add(map, "rawdiffX", px - ppx);
        Add(map, "rawdiffY", py - ppy);
        Add(map, "guidiffX", guiX - guiPX);
        Add(map, "guidiffY", guiY - guiPY);
        Add(map, "rawstartposX", startX);
        Add(map, "rawstartposY", startY);
        Add(map, "guistartposX", guiSX);
        Add(map, "guistartposY", guiSY);
        Add(map, "viewstartposX", roomSX);
        Add(map, "viewstartposY", roomSY);
        return map;
    }

    void Begin(int32_t device, int64_t now, int32_t curX, int32_t curY, int32_t fromX, int32_t fromY)
    {
        touch = device;
        state = 0;
        startTime = lastTime = now;
        x = prevX = curX;
        y = prevY = curY;
        startX = fromX;
        startY = fromY;
    }

    bool MovedWithinDrag(int64_t now) const
    {
        return now - startTime <= s_settings.dragTime &&
               Gesture_Inches(static_cast<float>(dx), static_cast<float>(dy)) <= s_settings.dragDistance;
    }

    // Raises a tap-like event at a window point, its hit list collected there.
    void RaiseAt(int32_t kind, int32_t px, int32_t py, int32_t ppx, int32_t ppy, int64_t now, const char* extraKey,
                 double extra)
    {
        Gesture_CollectInstances(kind, static_cast<float>(px), static_cast<float>(py), &hitIds, false);
        const int32_t map = MakeEventMap(px, py, ppx, ppy, now);
        if (extraKey != nullptr) Add(map, extraKey, extra);
        Raise(kind, map, hitIds);
    }

    int32_t touch = 0;
    int32_t view = -1;
    int32_t x = 0, y = 0;
    int32_t prevX = 0, prevY = 0;
    int32_t startX = 0, startY = 0;
    int32_t dx = 0, dy = 0;
};

class CGestureDrag : public CSingleFingerGesture {
public:
    CGestureDrag() { type = 3; }

    void Update(int64_t now) override
    {
        TrackTouch(now);
        if (state == 0) {
            // One hit list for the whole drag, from where it started.
            const auto sx = static_cast<float>(startX), sy = static_cast<float>(startY);
            Gesture_CollectInstances(GESTURE_DRAG_START, sx, sy, &hitIds, false);
            Gesture_CollectInstances(GESTURE_DRAGGING, sx, sy, &hitIds, true);
            Gesture_CollectInstances(GESTURE_DRAG_END, sx, sy, &hitIds, true);
            Gesture_CollectInstances(GESTURE_FLICK, sx, sy, &hitIds, true);
            Raise(GESTURE_DRAG_START, MakeEventMap(startX, startY, startX, startY, now), hitIds);
            state = 1;
            return;
        }
        if (Held(touch)) {
            if (dx != 0 || dy != 0) Raise(GESTURE_DRAGGING, MakeEventMap(x, y, prevX, prevY, now), hitIds);
            return;
        }
        const double dt = static_cast<double>(now - lastTime) / 1000000.0;
        double vx = 0.0, vy = 0.0;
        if (dt != 0.0) {
            vx = (x - prevX) / dt;
            vy = (y - prevY) / dt;
        }
        const float speed = Gesture_Inches(static_cast<float>(static_cast<int32_t>(vx)),
                                           static_cast<float>(static_cast<int32_t>(vy)));
        const bool flick = speed > s_settings.flickSpeed;
        const int32_t map = MakeEventMap(x, y, prevX, prevY, now);
        Add(map, "isflick", flick ? 1.0 : 0.0);
        Raise(GESTURE_DRAG_END, map, hitIds);
        if (flick) {
            Gesture_CollectInstances(GESTURE_FLICK, static_cast<float>(x), static_cast<float>(y), &hitIds, true);
            Raise(GESTURE_FLICK, MakeEventMap(x, y, prevX, prevY, now), hitIds);
        }
        state = -1;
    }
};

void AppendDrag(int32_t touch, int64_t now, int32_t fromX, int32_t fromY)
{
    auto drag = std::make_unique<CGestureDrag>();
    drag->Begin(touch, now, fromX, fromY, fromX, fromY);
    Append(std::move(drag));
}

void AppendDoubleTap(int32_t touch, int64_t now, int32_t atX, int32_t atY);

class CGestureTap : public CSingleFingerGesture {
public:
    CGestureTap() { type = 1; }

    void Update(int64_t now) override
    {
        TrackTouch(now);
        const bool held = Held(touch);
        const float apart = Gesture_Inches(static_cast<float>(x - startX), static_cast<float>(y - startY));
        if (!s_settings.tapCount) {
            // Without tap counting a tap waits out the double-tap time first.
            if (now - startTime > s_settings.doubleTapTime) {
                RaiseTap(1, now);
                state = -1;
            } else if (held) {
                if (apart < s_settings.doubleTapDistance)
                    AppendDoubleTap(touch, now, x, y);
                else
                    RaiseTap(1, now);
                state = -1;
            }
            return;
        }
        switch (state) {
        case 0:
            tapCount = 1;
            RaiseTap(1, now);
            startTime = now;
            state = 1;
            return;
        case 1:
            if (now - startTime <= s_settings.doubleTapTime) {
                if (!held) return;
                if (apart < s_settings.doubleTapDistance) {
                    state = 2;
                    startTime = now;
                    if (tapCount == 1) AppendDoubleTap(touch, now, x, y);
                    return;
                }
            }
            state = -1;
            return;
        case 2:
            if (held) {
                if (MovedWithinDrag(now)) return;
                AppendDrag(touch, now, startX, startY);
                state = -1;
                return;
            }
            ++tapCount;
            RaiseTap(tapCount, now);
            startTime = now;
            state = 1;
            return;
        default: return;
        }
    }

    void RaiseTap(int32_t count, int64_t now) { RaiseAt(GESTURE_TAP, x, y, prevX, prevY, now, "tapcount", count); }

    int32_t tapCount = 0;
};

class CGestureDoubleTap : public CGestureTap {
public:
    CGestureDoubleTap() { type = 2; }

    void Update(int64_t now) override
    {
        TrackTouch(now);
        if (!Held(touch)) {
            RaiseAt(GESTURE_DOUBLE_TAP, x, y, prevX, prevY, now, nullptr, 0.0);
            state = -1;
            return;
        }
        if (MovedWithinDrag(now)) return;
        if (!s_settings.tapCount) {
            // The tap held back for this double tap turned out to be a
            // press that became a drag.
            AppendDrag(touch, now, startX, startY);
            RaiseAt(GESTURE_TAP, startX, startY, startX, startY, now, "tapcount", 1);
        }
        state = -1;
    }
};

void AppendDoubleTap(int32_t touch, int64_t now, int32_t atX, int32_t atY)
{
    auto tap = std::make_unique<CGestureDoubleTap>();
    tap->Begin(touch, now, atX, atY, atX, atY);
    Append(std::move(tap));
}

class CGestureUnknown : public CSingleFingerGesture {
public:
    CGestureUnknown() { type = 0; }

    void Update(int64_t now) override
    {
        TrackTouch(now);
        if (Held(touch)) {
            if (MovedWithinDrag(now)) return;
            AppendDrag(touch, now, startX, startY);
        } else {
            auto tap = std::make_unique<CGestureTap>();
            tap->Begin(touch, now, x, y, startX, startY);
            tap->prevX = prevX;
            tap->prevY = prevY;
            Append(std::move(tap));
        }
        state = -1;
    }
};

// --- Two fingers ---

struct PairState {
    const TouchHistory* a = nullptr;
    const TouchHistory* b = nullptr;
    bool ended = false;
};

class CTwoFingerGesture : public CGesture {
public:
    bool UsesTouch(int32_t device) const override
    {
        const TouchHistory* a = FindHistory(history1);
        const TouchHistory* b = FindHistory(history2);
        return (a != nullptr && a->touch == device) || (b != nullptr && b->touch == device);
    }
    bool UsesHistory(int32_t historyId) const override { return history1 == historyId || history2 == historyId; }
    int32_t TouchCount() const override { return 2; }

    // The two newest positions; a history gone or released ends the gesture
    // (its last known position stays).
    bool Track()
    {
        const TouchHistory* a = FindHistory(history1);
        const TouchHistory* b = FindHistory(history2);
        if (a != nullptr && !a->Empty()) {
            touch1 = a->touch;
            x1 = static_cast<float>(a->Latest()->x);
            y1 = static_cast<float>(a->Latest()->y);
        }
        if (b != nullptr && !b->Empty()) {
            touch2 = b->touch;
            x2 = static_cast<float>(b->Latest()->x);
            y2 = static_cast<float>(b->Latest()->y);
        }
        return a == nullptr || b == nullptr || a->released || b->released;
    }

    static bool Moved(const TouchHistory* history)
    {
        const int32_t latest = history->LatestSlot();
        const int32_t before = history->PreviousSlot(latest);
        if (latest < 0 || before < 0) return false;
        return history->samples[latest].x != history->samples[before].x ||
               history->samples[latest].y != history->samples[before].y;
    }

    // The keys both maps share, up to "guiposY2".
    int32_t BeginMap() const
    {
        float rx1, ry1, rx2, ry2, gx1, gy1, gx2, gy2;
        WindowToRoom(view, x1, y1, &rx1, &ry1);
        WindowToRoom(view, x2, y2, &rx2, &ry2);
        Gui(x1, y1, &gx1, &gy1);
        Gui(x2, y2, &gx2, &gy2);
        const int32_t map = DsMap_Create(kMapBuckets);
        Add(map, "gesture", id);
        Add(map, "touch1", touch1);
        Add(map, "touch2", touch2);
        Add(map, "posX1", rx1);
        Add(map, "posY1", ry1);
        Add(map, "rawposX1", x1);
        Add(map, "rawposY1", y1);
        Add(map, "guiposX1", gx1);
        Add(map, "guiposY1", gy1);
        Add(map, "posX2", rx2);
        Add(map, "posY2", ry2);
        Add(map, "rawposX2", x2);
        Add(map, "rawposY2", y2);
        Add(map, "guiposX2", gx2);
        Add(map, "guiposY2", gy2);
        return map;
    }

    // The centre in room, window and GUI coordinates, under its six keys.
    void AddCentre(int32_t map, const char* const (&keys)[6], float cx, float cy) const
    {
        float rx, ry, gx, gy;
        WindowToRoom(view, cx, cy, &rx, &ry);
        Gui(cx, cy, &gx, &gy);
        const float values[6] = {rx, ry, cx, cy, gx, gy};
        for (int32_t i = 0; i < 6; ++i) Add(map, keys[i], values[i]);
    }

    float InchesApart() const { return Gesture_Inches(x2 - x1, y2 - y1); }

    bool AngleApart(float* angle) const
    {
        float dpiX, dpiY;
        Dpi(&dpiX, &dpiY);
        return VectorAngle((x2 - x1) / dpiX, (y2 - y1) / dpiY, angle);
    }

    int32_t history1 = -1;
    int32_t history2 = -1;
    int32_t view = -1;
    int32_t touch1 = -1, touch2 = -1;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

class CGesturePinch : public CTwoFingerGesture {
public:
    CGesturePinch() { type = 4; }

    void Update(int64_t) override
    {
        const bool ended = Track();
        if (state == 0) {
            midX = (x1 + x2) / 2.0f;
            midY = (y1 + y2) / 2.0f;
            Gesture_CollectInstances(GESTURE_PINCH_IN, midX, midY, &hitIds, false);
            Gesture_CollectInstances(GESTURE_PINCH_OUT, midX, midY, &hitIds, true);
            Gesture_CollectInstances(GESTURE_PINCH_START, midX, midY, &hitIds, true);
            Gesture_CollectInstances(GESTURE_PINCH_END, midX, midY, &hitIds, true);
            startDistance = lastDistance = InchesApart();
            view = View_FindAtWindowPoint(midX, midY);
            Raise(GESTURE_PINCH_START, Map(1.0f, 1.0f), hitIds);
            state = 1;
            return;
        }
        if (ended) {
            Raise(GESTURE_PINCH_END, Map(1.0f, 1.0f), hitIds);
            state = -1;
            return;
        }
        if (!Moved(FindHistory(history1)) && !Moved(FindHistory(history2))) return;
        const float d = InchesApart();
        if (lastDistance <= 0.0f) return;
        const float relative = d / lastDistance;
        lastDistance = d;
        const float absolute = startDistance <= 0.0f ? 1.0f : d / startDistance;
        if (relative > 1.0f)
            Raise(GESTURE_PINCH_OUT, Map(relative, absolute), hitIds);
        else if (relative < 1.0f)
            Raise(GESTURE_PINCH_IN, Map(relative, absolute), hitIds);
    }

    int32_t Map(float relative, float absolute) const
    {
        const int32_t map = BeginMap();
        static const char* const kKeys[6] = {"midpointX",    "midpointY",    "rawmidpointX",
                                             "rawmidpointY", "guimidpointX", "guimidpointY"};
        AddCentre(map, kKeys, midX, midY);
        Add(map, "relativescale", relative);
        Add(map, "absolutescale", absolute);
        return map;
    }

    float midX = 0, midY = 0;
    float startDistance = 0, lastDistance = 0;
};

class CGestureRotate : public CTwoFingerGesture {
public:
    CGestureRotate() { type = 5; }

    void Update(int64_t) override
    {
        const bool ended = Track();
        if (state == 0) {
            pivotX = (x1 + x2) / 2.0f;
            pivotY = (y1 + y2) / 2.0f;
            Gesture_CollectInstances(GESTURE_ROTATING, pivotX, pivotY, &hitIds, false);
            Gesture_CollectInstances(GESTURE_ROTATE_START, pivotX, pivotY, &hitIds, true);
            Gesture_CollectInstances(GESTURE_ROTATE_END, pivotX, pivotY, &hitIds, true);
            float angle;
            if (AngleApart(&angle)) lastAngle = angle;
            view = View_FindAtWindowPoint(pivotX, pivotY);
            Raise(GESTURE_ROTATE_START, Map(0.0f, 0.0f), hitIds);
            state = 1;
            return;
        }
        if (ended) {
            Raise(GESTURE_ROTATE_END, Map(0.0f, totalAngle * kDegreesPerRadian), hitIds);
            state = -1;
            return;
        }
        float angle;
        if (!AngleApart(&angle) || angle == lastAngle) return;
        const float delta = Normalise(angle - lastAngle);
        totalAngle += delta;
        lastAngle = angle;
        Raise(GESTURE_ROTATING, Map(delta * kDegreesPerRadian, totalAngle * kDegreesPerRadian), hitIds);
    }

    int32_t Map(float relative, float absolute) const
    {
        const int32_t map = BeginMap();
        static const char* const kKeys[6] = {"pivotX", "pivotY", "rawpivotX", "rawpivotY", "guipivotX", "guipivotY"};
        AddCentre(map, kKeys, pivotX, pivotY);
        Add(map, "relativeangle", relative);
        Add(map, "absoluteangle", absolute);
        return map;
    }

    float pivotX = 0, pivotY = 0;
    float lastAngle = 0, totalAngle = 0;
};

template <class G>
void AppendPair(const TouchHistory* a, const TouchHistory* b, int64_t now)
{
    auto gesture = std::make_unique<G>();
    gesture->history1 = a->id;
    gesture->history2 = b->id;
    gesture->state = 0;
    gesture->startTime = gesture->lastTime = now;
    Append(std::move(gesture));
}

// A pair a gesture of type `type` already covers, or that any two-touch
// gesture holds one finger of, starts nothing.
bool PairTaken(int32_t type, int32_t idA, int32_t idB)
{
    for (const auto& gesture : s_gestures) {
        if (gesture->TouchCount() != 2) continue;
        const bool usesA = gesture->UsesHistory(idA);
        const bool usesB = gesture->UsesHistory(idB);
        if (usesA != usesB) return true;
        if (usesA && usesB && gesture->type == type) return true;
    }
    return false;
}

struct Inch2 {
    float x = 0.0f, y = 0.0f;
    float Length() const { return std::sqrt(x * x + y * y); }
    float Dot(const Inch2& o) const { return x * o.x + y * o.y; }
    Inch2 Unit() const
    {
        const float l = Length();
        return l > 0.0f ? Inch2{x / l, y / l} : Inch2{};
    }
};

Inch2 Movement(const TouchHistory* history)
{
    const TouchSample* latest = history->Latest();
    if (latest == nullptr) return {};
    return {latest->xIn - history->first.xIn, latest->yIn - history->first.yIn};
}

void DetectPinches(int64_t now)
{
    const float towards = std::cos(s_settings.pinchAngleTowards / kDegreesPerRadian);
    const float away = -std::cos(s_settings.pinchAngleAway / kDegreesPerRadian);
    const float oppose = -std::cos(kOppositionDegrees / kDegreesPerRadian);
    const float limit = s_settings.pinchDistance * s_settings.pinchDistance;
    const size_t count = s_histories.size();
    for (size_t i = 0; i < count; ++i) {
        for (size_t j = i + 1; j < count; ++j) {
            const TouchHistory* a = s_histories[i].get();
            const TouchHistory* b = s_histories[j].get();
            if (a->released || b->released || a->Empty() || b->Empty()) continue;
            if (PairTaken(4, a->id, b->id)) continue;
            const Inch2 mA = Movement(a), mB = Movement(b);
            const float lA = mA.Length(), lB = mB.Length();
            if (lA * lA <= limit && lB * lB <= limit) continue;
            const Inch2 n = Inch2{b->Latest()->xIn - a->Latest()->xIn, b->Latest()->yIn - a->Latest()->yIn}.Unit();
            const float dotA = mA.Unit().Dot(n);
            const float dotB = mB.Unit().Dot(Inch2{-n.x, -n.y});
            auto fits = [&](float dot) { return dot > towards || dot < away; };
            bool start = false;
            if (lA < 0.001f && lB >= 0.001f)
                start = fits(dotB);
            else if (lB < 0.001f)
                start = fits(dotA);
            else if (mA.Unit().Dot(mB.Unit()) < oppose)
                start = fits(dotA) || fits(dotB);
            if (start) AppendPair<CGesturePinch>(a, b, now);
        }
    }
}

// Whether two fingers have turned about each other by more than the rotate
// angle, steadily one way, over at least the rotate time.
bool Turned(const TouchHistory* a, const TouchHistory* b, int64_t now)
{
    const float limitAngle = s_settings.rotateAngle / kDegreesPerRadian;
    const int64_t t0 = now - s_settings.rotateTime;
    int32_t ia = a->LatestSlot(), ib = b->LatestSlot();
    int64_t tmin = now;
    bool haveAngle = false;
    float previous = 0.0f, sum = 0.0f;
    while (ia >= 0 && ib >= 0) {
        const TouchSample& sa = a->samples[ia];
        const TouchSample& sb = b->samples[ib];
        tmin = std::min(sa.time, sb.time);
        if (sa.time < t0 && sb.time < t0) break;
        float angle;
        if (VectorAngle(sb.xIn - sa.xIn, sb.yIn - sa.yIn, &angle)) {
            if (!haveAngle) {
                haveAngle = true;
                sum = 0.0f;
            } else {
                const float next = sum + Normalise(angle - previous);
                if ((sum > 0.0f && next < 0.0f) || (sum < 0.0f && next > 0.0f)) break;
                sum = next;
            }
            previous = angle;
        }
        const int32_t na = sa.time >= sb.time ? a->PreviousSlot(ia) : ia;
        const int32_t nb = sb.time >= sa.time ? b->PreviousSlot(ib) : ib;
        if (na < 0 || nb < 0) break;
        ia = na;
        ib = nb;
    }
    return tmin <= t0 && std::fabs(sum) > limitAngle;
}

void DetectRotations(int64_t now)
{
    const size_t count = s_histories.size();
    for (size_t i = 0; i < count; ++i) {
        for (size_t j = i + 1; j < count; ++j) {
            const TouchHistory* a = s_histories[i].get();
            const TouchHistory* b = s_histories[j].get();
            if (a->released || b->released || a->Empty() || b->Empty()) continue;
            if (PairTaken(5, a->id, b->id)) continue;
            if (Turned(a, b, now)) AppendPair<CGestureRotate>(a, b, now);
        }
    }
}

void UpdateHistories(int64_t now)
{
    std::erase_if(s_histories, [](const std::unique_ptr<TouchHistory>& history) { return history->released; });
    for (auto& history : s_histories) {
        if (Held(history->touch)) {
            history->Add(now, DeviceX(history->touch), DeviceY(history->touch));
        } else {
            history->released = true;
            history->releaseTime = now;
        }
    }
    for (int32_t device = 0; device < kDevices; ++device) {
        if (!Held(device)) continue;
        const bool known = std::any_of(s_histories.begin(), s_histories.end(),
                                       [device](const auto& history) { return history->touch == device; });
        if (known) continue;
        auto history = std::make_unique<TouchHistory>();
        history->touch = device;
        history->id = s_nextHistoryId++;
        history->Add(now, DeviceX(device), DeviceY(device));
        history->first = *history->Latest();
        s_histories.push_back(std::move(history));
    }
}

void DeletePending()
{
    for (const GestureEvent& event : s_pending) {
        DsMutexGuard lock;
        DsMap_Destroy(event.map);
    }
    s_pending.clear();
}

bool ObjectHas(const CInstance* instance, int32_t number)
{
    return instance->m_pObject != nullptr && instance->m_pObject->HasEvent(EVENT_GESTURE, number);
}

void DispatchEvents()
{
    for (size_t e = 0; e < s_pending.size(); ++e) {
        const int64_t stamp = Event_TakeStamp();
        const GestureEvent& event = s_pending[e];
        const int32_t kind = event.kind;
        s_eventData = event.map;
        const std::vector<int32_t> hits = event.hitIds;
        for (int32_t id : hits) {
            if (id < 0) continue;
            CInstance* instance = InstanceIdMap_Find(id);
            if (instance == nullptr || !Event_Passes(instance, stamp) || !ObjectHas(instance, kind)) continue;
            PerformEvent(instance, instance, instance->m_pObject, EVENT_GESTURE, kind);
        }
        Event_PerformListed(EVENT_GESTURE, kGestureGlobalOffset + kind, stamp, [](CInstance*) { return true; });
        s_eventData = -1;
    }
}

int32_t CountGestureObjects()
{
    int32_t total = 0;
    for (int32_t kind = 0; kind < kGestureKindCount; ++kind) {
        total += static_cast<int32_t>(Object_EventList(EVENT_GESTURE, kind).size());
        total += static_cast<int32_t>(Object_EventList(EVENT_GESTURE, kGestureGlobalOffset + kind).size());
    }
    return total;
}

}  // namespace

int32_t Gesture_EventNumber(int32_t kind, bool global)
{
    if (kind < 0 || kind >= kGestureKindCount) return -1;
    return global ? kGestureGlobalOffset + kind : kind;
}

GestureSettings& Gesture_Settings() { return s_settings; }
void Gesture_ResetSettings() { s_settings = GestureSettings(); }

float Gesture_Inches(float dx, float dy)
{
    float dpiX, dpiY;
    Dpi(&dpiX, &dpiY);
    const float x = dx / dpiX, y = dy / dpiY;
    return std::sqrt(x * x + y * y);
}

void TouchHistory::Add(int64_t time, int32_t x, int32_t y)
{
    float dpiX, dpiY;
    Dpi(&dpiX, &dpiY);
    TouchSample sample;
    sample.time = time;
    sample.x = x;
    sample.y = y;
    sample.xIn = static_cast<float>(x) / dpiX;
    sample.yIn = static_cast<float>(y) / dpiY;
    if (const TouchSample* before = Latest(); before != nullptr && before->time != time) {
        const float seconds = static_cast<float>(time - before->time) / 1000000.0f;
        sample.vx = (sample.xIn - before->xIn) / seconds;
        sample.vy = (sample.yIn - before->yIn) / seconds;
    }
    samples[head] = sample;
    head = (head + 1) % kTouchHistorySlots;
    if (head == tail) tail = (tail + 1) % kTouchHistorySlots;
}

int32_t TouchHistory::LatestSlot() const
{
    return Empty() ? -1 : (head + kTouchHistorySlots - 1) % kTouchHistorySlots;
}

const TouchSample* TouchHistory::Latest() const
{
    const int32_t slot = LatestSlot();
    return slot < 0 ? nullptr : &samples[slot];
}

int32_t TouchHistory::PreviousSlot(int32_t slot) const
{
    if (slot < 0 || slot == tail) return -1;
    return (slot + kTouchHistorySlots - 1) % kTouchHistorySlots;
}

std::vector<int32_t> Gesture_ActiveTypes()
{
    std::vector<int32_t> types;
    for (const auto& gesture : s_gestures) types.push_back(gesture->type);
    return types;
}

int32_t Gesture_HistoryCount() { return static_cast<int32_t>(s_histories.size()); }
int32_t Gesture_GetEventData() { return s_eventData; }

void Gesture_CollectInstances(int32_t number, float windowX, float windowY, std::vector<int32_t>* list, bool add)
{
    if (!add) list->clear();
    float roomX = 0.0f, roomY = 0.0f;
    View_WindowToRoom(windowX, windowY, &roomX, &roomY, true);
    const int64_t stamp = Event_TakeStamp();
    for (int32_t index : Object_EventList(EVENT_GESTURE, number)) {
        CObjectDef* object = Object_FindByIndex(index);
        if (object == nullptr) continue;
        for (CInstance* instance : object->m_ownInstances) {
            if (!Event_Passes(instance, stamp)) continue;
            float x = roomX, y = roomY;
            switch (Instance_CollisionSpace(instance)) {
            case 2:
                Gui_FromWindow(static_cast<float>(Input_StoredMouseWindowX()),
                               static_cast<float>(Input_StoredMouseWindowY()), &x, &y);
                break;
            case 1: Mouse_ViewSpacePoint(roomX, roomY, &x, &y); break;
            default: break;
            }
            if (!instance->CollidePoint(x, y, true)) continue;
            if (add && std::find(list->begin(), list->end(), instance->m_id) != list->end()) continue;
            list->push_back(instance->m_id);
        }
    }
}

void Gesture_ProcessFrame()
{
    if (s_objectCount < 0) s_objectCount = CountGestureObjects();
    if (s_objectCount == 0) return;
    DeletePending();
    const int64_t now = Now();
    UpdateHistories(now);
    // Updates may append gestures; those run in this same pass.
    for (size_t i = 0; i < s_gestures.size(); ++i) {
        CGesture* gesture = s_gestures[i].get();
        gesture->Update(now);
        gesture->lastTime = now;
    }
    DispatchEvents();
    std::erase_if(s_gestures, [](const std::unique_ptr<CGesture>& gesture) { return gesture->state == -1; });
    for (int32_t device = 0; device < kDevices; ++device) {
        if (!Held(device)) continue;
        const bool used = std::any_of(s_gestures.begin(), s_gestures.end(),
                                      [device](const auto& gesture) { return gesture->UsesTouch(device); });
        if (used) continue;
        auto unknown = std::make_unique<CGestureUnknown>();
        unknown->Begin(device, now, DeviceX(device), DeviceY(device), DeviceX(device), DeviceY(device));
        Append(std::move(unknown));
    }
    DetectPinches(now);
    DetectRotations(now);
}

void Gesture_FreeAll()
{
    DeletePending();
    s_gestures.clear();
    s_histories.clear();
    s_objectCount = -1;
    s_eventData = -1;
    s_nextHistoryId = 0;
    s_nextGestureId = 0;
}

void Gesture_SetClock(GestureClock clock) { s_clock = clock; }
void Gesture_SetDpiSource(GestureDpiSource source) { s_dpi = source; }
