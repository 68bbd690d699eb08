#include "runner/instance_builtins.h"

#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/instance.h"
#include "runtime/instance_events.h"
#include "runtime/instance_lists.h"
#include "runtime/object_def.h"

namespace {

constexpr uint32_t kInactive = INSTANCE_FLAG_DESTROYED | INSTANCE_FLAG_DEACTIVATED | INSTANCE_FLAG_BEING_DESTROYED;

bool Active(const CInstance* instance) { return instance != nullptr && (instance->m_instFlags & kInactive) == 0; }

void SetInstanceRef(RValue* result, int32_t id) { RValue_SetRefValue(result, REFTYPE_INSTANCE, id); }

// The id an argument names: an instance object by its id, a reference by its
// index, anything else read as an integer.
int32_t IdOf(RValue* args, int n)
{
    RValue* v = &args[n];
    if (RValue_Kind(v) == VALUE_OBJECT && v->obj != nullptr && v->obj->m_kind == OBJECT_KIND_INSTANCE)
        return static_cast<CInstance*>(v->obj)->m_id;
    if (RValue_Kind(v) == VALUE_REF) return Ref_Index(v);
    return KVGI32(args, n);
}

}  // namespace

CInstance* Instance_CreateAtDepth(float x, float y, int32_t depth, int32_t objectIndex)
{
    CRoom* room = Room_Current();
    if (room == nullptr) return nullptr;
    if (!Object_Exists(objectIndex)) {
        Error_Raise("Creating instance for non-existing object: %d", objectIndex);
        return nullptr;
    }
    CInstance* instance = room->CreateInstanceAtDepth(x, y, static_cast<float>(depth), objectIndex);
    Instance_PerformEvent(instance, instance, EVENT_PRECREATE, 0);
    Instance_PerformEvent(instance, instance, EVENT_CREATE, 0);
    return instance;
}

void Instance_DestroyById(CInstance* self, CInstance* other, int32_t id, bool runDestroyEvent)
{
    // Destroy handlers may make or destroy instances: collect first.
    std::vector<CInstance*> targets;
    for (CInstanceIterator it(id, self, other); CInstance* instance = it.Get(); it.Next()) targets.push_back(instance);
    for (CInstance* instance : targets) {
        if (instance->m_instFlags & (INSTANCE_FLAG_DESTROYED | INSTANCE_FLAG_DEACTIVATED)) continue;
        Instance_Destroy(instance, runDestroyEvent);
    }
}

bool Instance_ExistsById(CInstance* self, CInstance* other, int32_t id)
{
    for (CInstanceIterator it(id, self, other); CInstance* instance = it.Get(); it.Next())
        if (Active(instance)) return true;
    return false;
}

int32_t Instance_Number(CInstance* self, CInstance* other, int32_t id)
{
    if (id == INSTANCE_ID_OTHER) return Active(other) ? 1 : 0;
    if (id == INSTANCE_ID_SELF) return Active(self) ? 1 : 0;
    int32_t count = 0;
    for (CInstanceIterator it(id, self, other); CInstance* instance = it.Get(); it.Next())
        if (Active(instance)) ++count;
    return count;
}

void F_InstanceCreateDepth(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    SetInstanceRef(result, -1);
    if (argc < 4) {
        Error_Raise("Insufficient arguments for instance_create_depth");
        return;
    }
    // Variables handed over in a struct arrive with the variable built-ins.
    if (argc >= 5 && RValue_Kind(&args[4]) != VALUE_OBJECT && RValue_Kind(&args[4]) != VALUE_UNDEFINED)
        Error_Raise("argument 5 needs to be a struct");
    CInstance* instance = Instance_CreateAtDepth(KVGF(args, 0), KVGF(args, 1), KVGI32(args, 2), KVGI32(args, 3));
    if (instance != nullptr) SetInstanceRef(result, instance->m_id);
}

void F_InstanceDestroy(RValue*, CInstance* self, CInstance* other, int argc, RValue* args)
{
    if (argc == 0) {
        if (self != nullptr && self->m_kind == OBJECT_KIND_INSTANCE) Instance_DestroyById(self, other, INSTANCE_ID_SELF, true);
        return;
    }
    const bool runDestroyEvent = argc < 2 || RValue_ToBool(&args[1]);
    Instance_DestroyById(self, other, IdOf(args, 0), runDestroyEvent);
}

void F_InstanceExists(RValue* result, CInstance* self, CInstance* other, int, RValue* args)
{
    RValue_SetBool(result, false);
    RValue* v = &args[0];
    switch (RValue_Kind(v)) {
    case VALUE_UNDEFINED:
    case VALUE_ARRAY:
        return;
    case VALUE_OBJECT:
        if (v->obj != nullptr && v->obj->m_kind == OBJECT_KIND_INSTANCE)
            RValue_SetBool(result, Instance_ExistsById(self, other, static_cast<CInstance*>(v->obj)->m_id));
        return;
    case VALUE_REF: {
        const int32_t type = Ref_TypeCode(v);
        if (type != REFTYPE_INSTANCE && type != REFTYPE_OBJECT) return;
        RValue_SetBool(result, Instance_ExistsById(self, other, Ref_Index(v)));
        return;
    }
    default:
        break;
    }
    const int32_t id = KVGI32(args, 0);
    if (id == INSTANCE_ID_OTHER) RValue_SetBool(result, Active(other));
    else if (id == INSTANCE_ID_SELF) RValue_SetBool(result, Active(self));
    else RValue_SetBool(result, Instance_Number(self, other, id) != 0);
}

void F_InstanceNumber(RValue* result, CInstance* self, CInstance* other, int, RValue* args)
{
    RValue_SetReal(result, Instance_Number(self, other, IdOf(args, 0)));
}

void F_InstanceFind(RValue* result, CInstance* self, CInstance* other, int, RValue* args)
{
    SetInstanceRef(result, INSTANCE_ID_NOONE);
    const int32_t id = IdOf(args, 0);
    const int32_t n = KVGI32(args, 1);
    int32_t count = 0;
    for (CInstanceIterator it(id, self, other); CInstance* instance = it.Get(); it.Next()) {
        if (!Active(instance)) continue;
        if (count == n) {
            SetInstanceRef(result, instance->m_id);
            return;
        }
        ++count;
    }
}

void Function_Instance_Init()
{
    Function_Add("instance_create_depth", F_InstanceCreateDepth, -1, true);
    Function_Add("instance_destroy", F_InstanceDestroy, -1, true);
    Function_Add("instance_exists", F_InstanceExists, 1, true);
    Function_Add("instance_number", F_InstanceNumber, 1, true);
    Function_Add("instance_find", F_InstanceFind, 2, true);
}
