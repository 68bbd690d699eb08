// The event phases of a step: alarms, Begin Step, Step and End Step, and the
// asynchronous stage that fires the Other events of completed requests. Each
// phase walks the objects listed for its event and, per object, its own
// instances in creation order; instances made after the phase began, and
// destroyed, deactivated or destroy-pending ones, sit it out.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "runtime/lifecycle.h"
#include "world/timeline.h"

class CInstance;

// Performs (type, number) on every own instance of every object listed for
// the event, objects in list order and instances in creation order, skipping
// instances that do not pass the stamp or that `admit` turns away.
void Event_PerformListed(int32_t type, int32_t number, int64_t stamp, const std::function<bool(CInstance*)>& admit);
// Counts every listed instance's alarms down and fires those that reach 0.
void Run_AlarmEvents();
// Step event `number`: 1 Begin Step, 0 Step, 2 End Step.
void Run_StepEvents(int32_t number);
// Outside Room (once per exit), Intersect Boundary (every step while it
// holds), and with views enabled Outside View k and Boundary View k.
void Run_BoundaryEvents();
// Advances the running timelines of the room's active instances.
void Run_TimelineStep();

// Time sources pass on their time (none exist yet).
void TimeSource_UpdateAll();
// After a stage: activation changes and destroyed instances are carried out.
void Run_EndStage();

// Fires asynchronous event `number` (60..80 but 65 and 76..79) on every
// instance whose object has it.
void Run_DispatchAsyncEvent(int32_t number);
// The asynchronous stage: each queued request is looked at once, in posting
// order; completed ones fire their event while their map is `async_load`.
// Requests posted meanwhile wait for the next step.
void Run_ProcessAsyncQueue();
