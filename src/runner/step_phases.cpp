#include "runner/step_phases.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "net/async/async_events.h"
#include "runtime/code_object.h"
#include "runtime/error.h"
#include "runtime/instance.h"
#include "world/instance_events.h"
#include "world/cameras.h"
#include "world/instance_lists.h"
#include "world/object_def.h"
#include "world/object_event_lists.h"
#include "runtime/rvalue.h"

namespace {

bool AcceptedAsyncEvent(int32_t number)
{
    if (number < 60 || number > 80) return false;
    return number != 65 && (number < 76 || number > 79);
}

bool HasShape(const CInstance* instance) { return instance->m_spriteIndex >= 0 || instance->m_maskIndex >= 0; }

// The bounding box in whole numbers, refreshed when stale.
BoundingBox WholeBox(CInstance* instance)
{
    if (instance->m_instFlags & INSTANCE_FLAG_BBOX_DIRTY) instance->RefreshBoundingBox();
    const BoundingBox& b = instance->m_bbox;
    return BoundingBox{std::trunc(b.left), std::trunc(b.top), std::trunc(b.right), std::trunc(b.bottom)};
}

void PerformAsync(int32_t eventNumber, int32_t /*map*/, void* /*user*/) { Run_DispatchAsyncEvent(eventNumber); }

}  // namespace

void Event_PerformListed(int32_t type, int32_t number, int64_t stamp, const std::function<bool(CInstance*)>& admit)
{
    for (int32_t index : Object_EventList(type, number)) {
        CObjectDef* object = Object_FindByIndex(index);
        if (object == nullptr) continue;
        // A handler may create or destroy instances of this object: walk a
        // copy and check each instance again when its turn comes.
        const std::vector<CInstance*> instances = object->m_ownInstances;
        for (CInstance* instance : instances) {
            if (!Event_Passes(instance, stamp) || instance->m_pObject != object) continue;
            if (!admit(instance)) continue;
            PerformEvent(instance, instance, object, type, number);
        }
    }
}

void Run_AlarmEvents()
{
    for (int32_t alarm = 0; alarm < INSTANCE_ALARM_COUNT; ++alarm) {
        const int64_t stamp = Event_TakeStamp();
        Event_PerformListed(EVENT_ALARM, alarm, stamp, [alarm](CInstance* instance) {
            int32_t value = instance->GetAlarm(alarm);
            if (value < 0) return false;
            --value;
            instance->SetAlarm(alarm, value);
            return value == 0;
        });
    }
}

void Run_StepEvents(int32_t number)
{
    const int64_t stamp = Event_TakeStamp();
    Event_PerformListed(EVENT_STEP, number, stamp, [](CInstance*) { return true; });
}

namespace {

// Where a view looks in the room: the corners of its camera's view (the
// inverse view-projection of the clip square), their axis-aligned extent
// and the edges between them. A view without camera has an empty extent
// and no corners.
struct ViewExtent {
    BoundingBox box;
    bool hasCamera = false;
    float cx[4] = {}, cy[4] = {};
    float ex[4] = {}, ey[4] = {};

    // Which side of edge l the point lies on: >= 0 outside of it.
    float Side(float x, float y, int l) const { return ex[l] * (y - cy[l]) - ey[l] * (x - cx[l]); }
};

ViewExtent View_GetCameraExtent(const RoomView& view)
{
    ViewExtent e;
    CCamera* camera = Camera_Manager().GetCamera(view.cameraID);
    if (camera == nullptr) return e;
    if (camera->dirty) camera->Update();
    const float* m = camera->invViewProjMat;
    const float r0[2] = {m[0], m[1]}, r1[2] = {m[4], m[5]}, r3[2] = {m[12], m[13]};
    const float sx[4] = {-1, 1, 1, -1}, sy[4] = {1, 1, -1, -1};
    for (int k = 0; k < 4; ++k) {
        e.cx[k] = r3[0] + sy[k] * r1[0] + sx[k] * r0[0];
        e.cy[k] = r3[1] + sy[k] * r1[1] + sx[k] * r0[1];
    }
    for (int k = 0; k < 4; ++k) {
        e.ex[k] = e.cx[(k + 1) % 4] - e.cx[k];
        e.ey[k] = e.cy[(k + 1) % 4] - e.cy[k];
    }
    e.box.left = std::trunc(*std::min_element(e.cx, e.cx + 4));
    e.box.right = std::trunc(*std::max_element(e.cx, e.cx + 4));
    e.box.top = std::trunc(*std::min_element(e.cy, e.cy + 4));
    e.box.bottom = std::trunc(*std::max_element(e.cy, e.cy + 4));
    e.hasCamera = true;
    return e;
}

// Whether all four corners of a box lie on the outer side of one edge.
bool BoxBeyondAnEdge(const ViewExtent& e, const BoundingBox& b)
{
    const float xs[4] = {b.left, b.right, b.right, b.left}, ys[4] = {b.top, b.top, b.bottom, b.bottom};
    for (int l = 0; l < 4; ++l) {
        bool all = true;
        for (int k = 0; k < 4 && all; ++k) all = e.Side(xs[k], ys[k], l) >= 0;
        if (all) return true;
    }
    return false;
}

bool BoxInsideAllEdges(const ViewExtent& e, const BoundingBox& b)
{
    const float xs[4] = {b.left, b.right, b.right, b.left}, ys[4] = {b.top, b.top, b.bottom, b.bottom};
    for (int l = 0; l < 4; ++l)
        for (int k = 0; k < 4; ++k)
            if (e.Side(xs[k], ys[k], l) > 0) return false;
    return true;
}

}  // namespace

void Run_BoundaryEvents()
{
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    const auto width = static_cast<float>(room->m_width);
    const auto height = static_cast<float>(room->m_height);
    auto pointOutside = [&](const CInstance* i) { return i->m_x < 0 || i->m_x > width || i->m_y < 0 || i->m_y > height; };

    Event_PerformListed(EVENT_OTHER, EVENT_OTHER_OUTSIDE_ROOM, Event_TakeStamp(), [&](CInstance* i) {
        bool outside;
        if (HasShape(i)) {
            const BoundingBox b = WholeBox(i);
            outside = b.right < 0 || b.left > width || b.bottom < 0 || b.top > height;
        } else {
            outside = pointOutside(i);
        }
        if (!outside) {
            i->m_instFlags &= ~INSTANCE_FLAG_OUTSIDE_ROOM;
            return false;
        }
        const bool fire = (i->m_instFlags & INSTANCE_FLAG_OUTSIDE_ROOM) == 0;
        i->m_instFlags |= INSTANCE_FLAG_OUTSIDE_ROOM;
        return fire;
    });

    Event_PerformListed(EVENT_OTHER, EVENT_OTHER_INTERSECT_BOUNDARY, Event_TakeStamp(), [&](CInstance* i) {
        if (i->m_instFlags & INSTANCE_FLAG_UI_SPACE) return false;
        if (!HasShape(i)) return pointOutside(i);
        const BoundingBox b = WholeBox(i);
        return b.left < 0 || b.right > width || b.top < 0 || b.bottom > height;
    });

    if (!room->m_enableViews) return;
    ViewExtent extents[ROOM_VIEW_COUNT];
    for (int32_t k = 0; k < ROOM_VIEW_COUNT; ++k)
        if (room->m_views[k].visible) extents[k] = View_GetCameraExtent(room->m_views[k]);
    for (int32_t k = 0; k < ROOM_VIEW_COUNT; ++k) {
        if (!room->m_views[k].visible) continue;
        const ViewExtent& ve = extents[k];
        const BoundingBox& e = ve.box;
        Event_PerformListed(EVENT_OTHER, EVENT_OTHER_OUTSIDE_VIEW + k, Event_TakeStamp(), [&](CInstance* i) {
            if (i->m_instFlags & INSTANCE_FLAG_UI_SPACE) return false;
            if (HasShape(i)) {
                const BoundingBox b = WholeBox(i);
                if (b.right < e.left || b.left > e.right || b.bottom < e.top || b.top > e.bottom) return true;
                return ve.hasCamera && BoxBeyondAnEdge(ve, b);
            }
            if (i->m_x < e.left || i->m_x > e.right || i->m_y < e.top || i->m_y > e.bottom) return true;
            if (!ve.hasCamera) return false;
            for (int l = 0; l < 4; ++l)
                if (ve.Side(i->m_x, i->m_y, l) >= 0) return true;
            return false;
        });
    }
    for (int32_t k = 0; k < ROOM_VIEW_COUNT; ++k) {
        if (!room->m_views[k].visible) continue;
        const ViewExtent& ve = extents[k];
        const BoundingBox& e = ve.box;
        Event_PerformListed(EVENT_OTHER, EVENT_OTHER_BOUNDARY_VIEW + k, Event_TakeStamp(), [&](CInstance* i) {
            if ((i->m_instFlags & INSTANCE_FLAG_UI_SPACE) || !HasShape(i)) return false;
            const BoundingBox b = WholeBox(i);
            if (b.right < e.left || b.left > e.right || b.bottom < e.top || b.top > e.bottom) return false;
            if (ve.hasCamera) return !BoxInsideAllEdges(ve, b) && !BoxBeyondAnEdge(ve, b);
            return b.right >= e.right || b.left <= e.left || b.bottom >= e.bottom || b.top <= e.top;
        });
    }
}

void Run_TimelineStep()
{
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    const int64_t stamp = Event_TakeStamp();
    for (CInstance* instance = room->m_pFirstActive; instance != nullptr;) {
        CInstance* next = instance->m_pNext;
        CInstancePath* record = instance->m_pPath;
        CTimeLine* timeline = record != nullptr ? TimeLine_Get(record->timelineIndex) : nullptr;
        if (!Event_Passes(instance, stamp) || !(instance->m_instFlags & INSTANCE_FLAG_TIMELINE_RUNNING) ||
            timeline == nullptr || timeline->m_moments.empty()) {
            instance = next;
            continue;
        }
        const int32_t index = record->timelineIndex;
        const double p = record->timelinePosition;
        const double v = record->timelineSpeed;
        // Which moments run: by index, as the walk is over the sorted list.
        std::vector<int32_t> moments;
        const int32_t count = static_cast<int32_t>(timeline->m_moments.size());
        auto timeOf = [&](int32_t m) { return timeline->m_moments[static_cast<size_t>(m)].step; };
        if (v > 0) {
            for (int32_t m = timeline->FindMomentAtOrAfter(p); m >= 0 && m < count && timeOf(m) < p + v; ++m)
                moments.push_back(m);
        } else if (v < 0) {
            for (int32_t m = timeline->FindMomentAtOrBefore(p); m >= 0 && timeOf(m) > p + v; --m) moments.push_back(m);
        } else {
            const double from = record->timelinePositionPrevious;
            for (int32_t m = timeline->FindMomentAtOrAfter(from); m >= 0 && m < count && timeOf(m) < p; ++m)
                moments.push_back(m);
        }
        bool moved = false;
        for (int32_t m : moments) {
            Timeline_PerformMoment(instance, index, m);
            // A moment's code may end the timeline or free the record.
            record = instance->m_pPath;
            if (record == nullptr) break;
            if (record->timelinePosition != static_cast<float>(p)) moved = true;
        }
        if (record != nullptr) {
            if (!moved) record->timelinePosition = static_cast<float>(p + v);
            record->timelinePositionPrevious = static_cast<float>(p);
            if (instance->m_instFlags & INSTANCE_FLAG_TIMELINE_LOOPS) {
                const double last = std::trunc(timeOf(count - 1));
                if (v >= 0 && record->timelinePosition > last) record->timelinePosition = 0.0f;
                else if (v < 0 && record->timelinePosition < 0) record->timelinePosition = static_cast<float>(last);
            }
        }
        instance = next;
    }
}

void TimeSource_UpdateAll()
{
    // Time sources are a subsystem of their own, still to come: no roots yet.
}

void Run_EndStage()
{
    CRoom* room = Room_Current();
    if (room == nullptr) return;
    room->ApplyActivationChanges();
    room->RemoveDestroyedInstances(false);
}

void Run_DispatchAsyncEvent(int32_t number)
{
    if (!AcceptedAsyncEvent(number)) return;
    const int64_t stamp = Event_TakeStamp();
    Event_PerformListed(EVENT_OTHER, number, stamp, [](CInstance*) { return true; });
}

void Run_ProcessAsyncQueue() { Async_ProcessQueue(&PerformAsync, nullptr); }
