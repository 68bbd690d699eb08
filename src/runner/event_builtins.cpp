#include "runner/event_builtins.h"

#include "net/async/async_events.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/instance.h"
#include "runtime/instance_events.h"
#include "runtime/object_def.h"

namespace {
bool IsInstance(const CInstance* self) { return self != nullptr && self->m_kind == OBJECT_KIND_INSTANCE; }
}  // namespace

void F_EventInherited(RValue*, CInstance* self, CInstance* other, int, RValue*) { Event_Inherited(self, other); }

void F_EventPerform(RValue* result, CInstance* self, CInstance* other, int, RValue* args)
{
    const int32_t type = KVGI32(args, 0);
    const int32_t number = KVGI32(args, 1);
    RValue_SetBool(result, Instance_PerformEvent(IsInstance(self) ? self : nullptr, other, type, number));
}

void F_EventPerformAsync(RValue*, CInstance*, CInstance*, int, RValue* args)
{
    const int32_t number = KVGI32(args, 0);
    const int32_t map = KVGI32(args, 1);
    ExtIfc_CreateAsyncEvent(map, number);
}

void F_EventUser(RValue*, CInstance* self, CInstance* other, int, RValue* args)
{
    const int32_t n = KVGI32(args, 0);
    if (IsInstance(self)) Instance_PerformEvent(self, other, EVENT_OTHER, 10 + n);
}

void F_EventPerformObject(RValue* result, CInstance* self, CInstance* other, int, RValue* args)
{
    const int32_t object = KVGI32(args, 0);
    const int32_t type = KVGI32(args, 1);
    const int32_t number = KVGI32(args, 2);
    CInstance* target = IsInstance(self) ? self : nullptr;
    RValue_SetBool(result, PerformEvent(target, other, Object_FindByIndex(object), type, number));
}

void F_AlarmSet(RValue*, CInstance* self, CInstance*, int, RValue* args)
{
    if (!IsInstance(self)) {
        Error_Raise("alarm_set() can only be called from an instance\n");
        return;
    }
    self->SetAlarm(KVGI32(args, 0), KVGI32(args, 1));
}

void F_AlarmGet(RValue* result, CInstance* self, CInstance*, int, RValue* args)
{
    if (!IsInstance(self)) {
        Error_Raise("alarm_get() can only be called from an instance\n");
        return;
    }
    RValue_SetReal(result, self->GetAlarm(KVGI32(args, 0)));
}

void Function_Event_Init()
{
    Function_Add("event_inherited", F_EventInherited, 0, true);
    Function_Add("event_perform", F_EventPerform, 2, true);
    Function_Add("event_perform_async", F_EventPerformAsync, 2, true);
    Function_Add("event_user", F_EventUser, 1, true);
    Function_Add("event_perform_object", F_EventPerformObject, 3, true);
    Function_Add("alarm_set", F_AlarmSet, 2, true);
    Function_Add("alarm_get", F_AlarmGet, 1, true);
}
