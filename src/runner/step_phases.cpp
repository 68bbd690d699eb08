#include "runner/step_phases.h"

#include <vector>

#include "net/async/async_events.h"
#include "runtime/instance.h"
#include "runtime/instance_events.h"
#include "runtime/instance_lists.h"
#include "runtime/object_def.h"
#include "runtime/object_event_lists.h"

namespace {

// Performs (type, number) on every own instance of every listed object that
// passes the stamp; `before` may veto an instance (alarms count down there).
template <typename Filter>
void RunListedEvent(int32_t type, int32_t number, int64_t stamp, Filter before)
{
    for (int32_t index : Object_EventList(type, number)) {
        CObjectDef* object = Object_FindByIndex(index);
        if (object == nullptr) continue;
        // A handler may create or destroy instances of this object: walk a
        // copy and check each instance again when its turn comes.
        const std::vector<CInstance*> instances = object->m_ownInstances;
        for (CInstance* instance : instances) {
            if (!Event_Passes(instance, stamp) || instance->m_pObject != object) continue;
            if (!before(instance)) continue;
            PerformEvent(instance, instance, object, type, number);
        }
    }
}

bool AcceptedAsyncEvent(int32_t number)
{
    if (number < 60 || number > 80) return false;
    return number != 65 && (number < 76 || number > 79);
}

void PerformAsync(int32_t eventNumber, int32_t /*map*/, void* /*user*/) { Run_DispatchAsyncEvent(eventNumber); }

}  // namespace

void Run_AlarmEvents()
{
    for (int32_t alarm = 0; alarm < INSTANCE_ALARM_COUNT; ++alarm) {
        const int64_t stamp = Event_TakeStamp();
        RunListedEvent(EVENT_ALARM, alarm, stamp, [alarm](CInstance* instance) {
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
    RunListedEvent(EVENT_STEP, number, stamp, [](CInstance*) { return true; });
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
    RunListedEvent(EVENT_OTHER, number, stamp, [](CInstance*) { return true; });
}

void Run_ProcessAsyncQueue() { Async_ProcessQueue(&PerformAsync, nullptr); }
