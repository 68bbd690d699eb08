// The event phases of a step: alarms, Begin Step, Step and End Step, and the
// asynchronous stage that fires the Other events of completed requests. Each
// phase walks the objects listed for its event and, per object, its own
// instances in creation order; instances made after the phase began, and
// destroyed, deactivated or destroy-pending ones, sit it out.
#pragma once

#include <cstdint>

// Counts every listed instance's alarms down and fires those that reach 0.
void Run_AlarmEvents();
// Step event `number`: 1 Begin Step, 0 Step, 2 End Step.
void Run_StepEvents(int32_t number);
// After a stage: activation changes and destroyed instances are carried out.
void Run_EndStage();

// Fires asynchronous event `number` (60..80 but 65 and 76..79) on every
// instance whose object has it.
void Run_DispatchAsyncEvent(int32_t number);
// The asynchronous stage: each queued request is looked at once, in posting
// order; completed ones fire their event while their map is `async_load`.
// Requests posted meanwhile wait for the next step.
void Run_ProcessAsyncQueue();
