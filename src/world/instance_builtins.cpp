#include "world/instance_builtins.h"

#include "world/instance_lists.h"
#include "world/layers/layers.h"

#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/instance.h"
#include "runtime/object_base.h"
#include "world/instance_operations.h"

namespace {

void SetInstanceRef(RValue* result, int32_t id) { RValue_SetRefValue(result, REFTYPE_INSTANCE, id); }

// The id of the instance found, or noone.
void SetFound(RValue* result, const CInstance* found)
{
    SetInstanceRef(result, found != nullptr ? found->m_id : INSTANCE_ID_NOONE);
}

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

bool IsInstance(const CInstance* self) { return self != nullptr && self->m_kind == OBJECT_KIND_INSTANCE; }

// The space argument at n, else the calling instance's (0 without one).
int32_t SpaceArg(CInstance* self, int argc, RValue* args, int n)
{
    if (argc > n) return KVGI32(args, n);
    return Instance_SpaceOf(self);
}

InstanceRegion ReadRegion(RValue* args)
{
    InstanceRegion r{};
    r.left = KVGF(args, 0);
    r.top = KVGF(args, 1);
    r.right = r.left + KVGF(args, 2);
    r.bottom = r.top + KVGF(args, 3);
    r.inside = KVGB(args, 4);
    return r;
}

}  // namespace

BUILTIN(F_InstanceCreateDepth)
{
    SetInstanceRef(result, -1);
    if (argc < 4) {
        Error_Raise("Insufficient arguments for instance_create_depth");
        return;
    }
    RValue* variables = nullptr;
    if (argc >= 5 && RValue_Kind(&args[4]) == VALUE_OBJECT) variables = &args[4];
    else if (argc >= 5 && RValue_Kind(&args[4]) != VALUE_UNDEFINED) Error_Raise("argument 5 needs to be a struct");
    CInstance* instance = Instance_CreateAtDepth(KVGF(args, 0), KVGF(args, 1), KVGI32(args, 2), KVGI32(args, 3),
                                                 variables);
    if (instance != nullptr) SetInstanceRef(result, instance->m_id);
}

BUILTIN(F_InstanceDestroy)
{
    if (argc == 0) {
        if (IsInstance(self)) Instance_DestroyById(self, other, INSTANCE_ID_SELF, true);
        return;
    }
    const bool runDestroyEvent = argc < 2 || RValue_ToBool(&args[1]);
    Instance_DestroyById(self, other, IdOf(args, 0), runDestroyEvent);
}

BUILTIN(F_InstanceExists)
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
    if (id == INSTANCE_ID_OTHER) RValue_SetBool(result, Instance_IsActive(other));
    else if (id == INSTANCE_ID_SELF) RValue_SetBool(result, Instance_IsActive(self));
    else RValue_SetBool(result, Instance_Number(self, other, id) != 0);
}

BUILTIN(F_InstanceNumber)
{
    RValue_SetReal(result, Instance_Number(self, other, IdOf(args, 0)));
}

BUILTIN(F_InstanceFind)
{
    SetInstanceRef(result, INSTANCE_ID_NOONE);
    const int32_t id = IdOf(args, 0);
    const int32_t n = KVGI32(args, 1);
    SetFound(result, Instance_FindNth(self, other, id, n));
}

BUILTIN(F_InstanceCreateLayer)
{
    SetInstanceRef(result, -1);
    if (argc < 4) {
        Error_Raise("Insufficient arguments for instance_create_layer");
        return;
    }
    if (argc >= 5 && RValue_Kind(&args[4]) != VALUE_OBJECT && RValue_Kind(&args[4]) != VALUE_UNDEFINED)
        Error_Raise("argument 5 needs to be a struct");
    SetInstanceRef(result, INSTANCE_ID_NOONE);
    RValue* variables = argc >= 5 && RValue_Kind(&args[4]) == VALUE_OBJECT ? &args[4] : nullptr;
    CRoom* room = Room_Current();
    CLayer* layer = nullptr;
    if (RValue_Kind(&args[2]) == VALUE_STRING) {
        const char* name = KVGS(args, 2);
        layer = Layer_FindByName(room, name);
        if (layer == nullptr) {
            Error_Raise("instance_create_layer :: specified layer \"%s\" does not exist", name);
            return;
        }
    } else {
        const int32_t id = RValue_Kind(&args[2]) == VALUE_REF ? Ref_Index(&args[2]) : KVGI32(args, 2);
        layer = Layer_FindById(room, id);
        if (layer == nullptr) {
            Error_Raise("instance_create_layer :: specified layer (%d) does not exist", id);
            return;
        }
    }
    CInstance* instance = Instance_CreateOnLayer(KVGF(args, 0), KVGF(args, 1), layer, KVGI32(args, 3), variables);
    if (instance != nullptr) SetInstanceRef(result, instance->m_id);
}

BUILTIN(F_InstanceNearest)
{
    SetInstanceRef(result, INSTANCE_ID_NOONE);
    SetFound(result, Instance_Nearest(KVGF(args, 0), KVGF(args, 1), IdOf(args, 2)));
}

BUILTIN(F_InstanceFurthest)
{
    SetInstanceRef(result, INSTANCE_ID_NOONE);
    SetFound(result, Instance_Furthest(KVGF(args, 0), KVGF(args, 1), IdOf(args, 2)));
}

BUILTIN(F_InstanceCopy)
{
    RValue_SetReal(result, -1.0);
    if (!Instance_CopyAllowed(self)) return;
    if (CInstance* copy = Instance_CopyOf(self, KVGB(args, 0))) SetInstanceRef(result, copy->m_id);
}

BUILTIN(F_InstanceChange)
{
    if (!Instance_AllowDeprecated()) {
        Error_Raise("Calling instance_change when it is marked as deprecated");
        return;
    }
    if (!IsInstance(self)) {
        Error_Raise("instance_change() can only be called from an instance\n");
        return;
    }
    Instance_ChangeObject(self, KVGI32(args, 0), KVGB(args, 1));
}

BUILTIN(F_PositionChange)
{
    if (!Instance_AllowDeprecated()) {
        Error_Raise("Calling position_change when it is marked as deprecated");
        return;
    }
    Instance_ChangeAtPosition(KVGF(args, 0), KVGF(args, 1), KVGI32(args, 2), KVGB(args, 3));
}

BUILTIN(F_PositionDestroy)
{
    Instance_DestroyAtPosition(KVGF(args, 0), KVGF(args, 1));
}

BUILTIN(F_InstanceIdGet)
{
    SetFound(result, Instance_ActiveAt(KVGI32(args, 0)));
}

BUILTIN(F_InstanceDeactivateAll)
{
    const bool notMe = KVGB(args, 0);
    Instance_DeactivateAll(self, SpaceArg(self, argc, args, 1), notMe);
}

BUILTIN(F_InstanceDeactivateObject)
{
    const int32_t space = SpaceArg(self, argc, args, 1);
    Instance_DeactivateById(self, other, IdOf(args, 0), space);
}

BUILTIN(F_InstanceDeactivateRegion)
{
    const InstanceRegion region = ReadRegion(args);
    const bool notMe = KVGB(args, 5);
    Instance_DeactivateRegion(self, region, SpaceArg(self, argc, args, 6), notMe);
}

BUILTIN(F_InstanceActivateAll)
{
    Instance_ActivateAll(SpaceArg(self, argc, args, 0));
}

BUILTIN(F_InstanceActivateObject)
{
    Instance_ActivateById(self, other, IdOf(args, 0), SpaceArg(self, argc, args, 1));
}

BUILTIN(F_InstanceActivateRegion)
{
    const InstanceRegion region = ReadRegion(args);
    Instance_ActivateRegion(region, SpaceArg(self, argc, args, 5));
}
