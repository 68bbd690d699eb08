#include "runner/instance_variable_sources.h"

#include "graphics/display_device.h"
#include "net/async/async_events.h"
#include "runner/input/gestures.h"
#include "runner/run_main.h"
#include "runtime/builtin_variables.h"
#include "runtime/instance_variables.h"

void Runner_InstallInstanceVariables()
{
    InstanceVariableSources sources;
    sources.asyncMap = &Async_GetCurrentMap;
    sources.deltaTime = &Run_GetDeltaTime;
    sources.eventDataMap = &Gesture_GetEventData;
    // display_aa: the multisample counts the device offers (bits 2, 4, 8, 16).
    sources.displayAA = [] { return static_cast<int32_t>(Display_Device().multisampleSupport); };
    InstanceVariables_SetSources(sources);
    Variable_BuiltIn_SetModuleRoutine(BUILTIN_VARIABLES_INSTANCE, &Variable_BuiltIn_RegisterInstance);
}

void Runner_RemoveInstanceVariables()
{
    Variable_BuiltIn_SetModuleRoutine(BUILTIN_VARIABLES_INSTANCE, nullptr);
    InstanceVariables_SetSources(InstanceVariableSources{});
}
