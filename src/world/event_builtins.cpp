#include "world/event_builtins.h"

#include "net/async/async_events.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/instance.h"
#include "world/instance_events.h"
#include "world/object_def.h"
#include "world/world_seams.h"

namespace {
bool IsInstance(const CInstance* self) { return self != nullptr && self->m_kind == OBJECT_KIND_INSTANCE; }
}  // namespace

BUILTIN(F_EventInherited) { Event_Inherited(self, other); }

BUILTIN(F_EventPerform)
{
    const int32_t type = KVGI32(args, 0);
    const int32_t number = KVGI32(args, 1);
    RValue_SetBool(result, Instance_PerformEvent(IsInstance(self) ? self : nullptr, other, type, number));
}

BUILTIN(F_EventPerformAsync)
{
    const int32_t number = KVGI32(args, 0);
    const int32_t map = KVGI32(args, 1);
    ExtIfc_CreateAsyncEvent(map, number);
}

BUILTIN(F_EventUser)
{
    const int32_t n = KVGI32(args, 0);
    if (IsInstance(self)) Instance_PerformEvent(self, other, EVENT_OTHER, EVENT_OTHER_USER0 + n);
}

BUILTIN(F_EventPerformObject)
{
    const int32_t object = KVGI32(args, 0);
    const int32_t type = KVGI32(args, 1);
    const int32_t number = KVGI32(args, 2);
    CInstance* target = IsInstance(self) ? self : nullptr;
    RValue_SetBool(result, PerformEvent(target, other, Object_FindByIndex(object), type, number));
}

BUILTIN(F_AlarmSet)
{
    if (!IsInstance(self)) {
        Error_Raise("alarm_set() can only be called from an instance\n");
        return;
    }
    self->SetAlarm(KVGI32(args, 0), KVGI32(args, 1));
}

BUILTIN(F_AlarmGet)
{
    if (!IsInstance(self)) {
        Error_Raise("alarm_get() can only be called from an instance\n");
        return;
    }
    RValue_SetReal(result, self->GetAlarm(KVGI32(args, 0)));
}

// --- Extension queries ---
// No extension package is loaded by this engine yet (Extension_FindByName
// finds none): the queries check their arguments and answer as for an
// unknown extension.

namespace {
int32_t Extension_FindByName(const char* /*name*/) { return -1; }

bool ExtensionArgs(int argc, int wanted, const char* message)
{
    if (argc == wanted) return true;
    Error_Raise("%s", message);
    return false;
}
}  // namespace

BUILTIN(F_ExtensionExists)
{
    RValue_SetUndefined(result);
    if (!ExtensionArgs(argc, 1, "extension_exists() - requires one argument to be passed in")) return;
    RValue_SetReal(result, Extension_FindByName(KVGS(args, 0)) >= 0 ? 1.0 : 0.0);
}

#define BRENNIK_EXTENSION_QUERY(function, name)                                                        \
    BUILTIN(function)                                                                                  \
    {                                                                                                  \
        RValue_SetUndefined(result);                                                                   \
        if (!ExtensionArgs(argc, 1, name "() - requires one argument to be passed in")) return;        \
        Extension_FindByName(KVGS(args, 0));                                                           \
    }
BRENNIK_EXTENSION_QUERY(F_ExtensionGetVersion, "extension_get_version")
BRENNIK_EXTENSION_QUERY(F_ExtensionGetOptions, "extension_get_options")
BRENNIK_EXTENSION_QUERY(F_ExtensionGetOptionCount, "extension_get_option_count")
BRENNIK_EXTENSION_QUERY(F_ExtensionGetOptionNames, "extension_get_option_names")
#undef BRENNIK_EXTENSION_QUERY

BUILTIN(F_ExtensionGetOptionValue)
{
    RValue_SetUndefined(result);
    if (!ExtensionArgs(argc, 2, "extension_get_option_value() - requires two arguments to be passed in")) return;
    Extension_FindByName(KVGS(args, 0));
}

// --- External functions ---
// Native libraries are not loaded by this engine yet: a definition that
// passes every argument check fails as a failed definition does.

BUILTIN(F_ExternalDefine)
{
    RValue_SetReal(result, -1.0);
    if (argc <= 4) {
        Error_Raise("Wrong number of arguments to external_define()");
        return;
    }
    const int32_t n = KVGI32(args, 4);
    if (argc != n + 5) {
        Error_Raise("Wrong number of arguments to external_define()");
        return;
    }
    if (n > 16) {
        Error_Raise("DLL functions can have at most 16 arguments");
        return;
    }
    if (n > 4)
        for (int32_t k = 0; k < n; ++k)
            if (KVGI32(args, 5 + k) != 0) {
                Error_Raise("DLL functions with more than 4 arguments cannot have string arguments");
                return;
            }
    Error_Raise("Error defining an external function.");
}

BUILTIN(F_ExternalCall)
{
    // No function can be defined, so no id names one.
    RValue_SetReal(result, -1.0);
    (void)argc;
}

BUILTIN(F_ExternalFree) { RValue_SetUndefined(result); }
