#include "runtime/gc_builtins.h"

#include "runtime/array.h"
#include "runtime/builtin_args.h"
#include "runtime/builtin_variables.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/gc.h"
#include "runtime/instance.h"
#include "runtime/object_base.h"
#include "runtime/primitive_conversions.h"
#include "runtime/runner_hooks.h"
#include "runtime/struct_reflection.h"
#include "runtime/variable_map.h"
#include "runtime/variable_names.h"
#include "runtime/weak_ref.h"

namespace {
// The object a target argument names: a struct or instance value; -1 self
// and -2 other (which may be structs); -5 the global struct; otherwise the
// first instance the id names (an instance id, or an object index and its
// descendants' instances).
KVObjectBase* TargetOf(const RValue* value, CInstance* self, CInstance* other)
{
    if (RValue_Kind(value) == VALUE_OBJECT) return value->obj;
    if (!Kind_IsNumeric(RValue_Kind(value))) return nullptr;
    const int32_t id = RValue_ToInt32(value);
    switch (id) {
    case INSTANCE_ID_SELF: return self;
    case INSTANCE_ID_OTHER: return other;
    case INSTANCE_ID_GLOBAL: return GC_GlobalObject();
    default: break;
    }
    const WorldHooks& world = Runtime_WorldHooks();
    return world.firstNamed != nullptr ? world.firstNamed(id, self, other) : nullptr;
}
}  // namespace

BUILTIN(F_GCCollect)
{
    RValue_SetUndefined(result);
    GC_RequestCollection();
}

BUILTIN(F_GCEnable)
{
    RValue_SetUndefined(result);
    if (argc >= 1) GC_SetEnabled(KVGB(args, 0));
}

BUILTIN(F_GCIsEnabled)
{
    RValue_SetReal(result, GC_IsEnabled() ? 1.0 : 0.0);
}

BUILTIN(F_GCGetStats)
{
    GCStats stats;
    GC_GetStats(&stats);
    KVObjectBase* object = Struct_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    Struct_InitObjectPrototype(object);
    RValue_SetObject(result, object);
    GC_PushRoot(object);
    Struct_SetReal(object, "objects_touched", stats.objectsTouched, 0);
    Struct_SetReal(object, "objects_collected", stats.objectsCollected, 0);
    Struct_SetReal(object, "traversal_time", static_cast<double>(stats.traversalTime), 0);
    Struct_SetReal(object, "collection_time", static_cast<double>(stats.collectionTime), 0);
    Struct_SetReal(object, "gc_frame", stats.frame, 0);
    Struct_SetReal(object, "generation_collected", stats.generationCollected, 0);
    Struct_SetReal(object, "num_generations", GC_GENERATION_COUNT, 0);
    RValue* counts = Struct_GetOrAddMember(object, "num_objects_in_generation");
    RValue_SetUndefined(counts);
    for (int32_t g = GC_GENERATION_COUNT - 1; g >= 0; --g)
        RValue_SetReal(Array_PrepareWrite(counts, g), stats.objectsInGeneration[g]);
    GC_PopRoot();
}

BUILTIN(F_GCTargetFrameTime)
{
    RValue_SetUndefined(result);
    if (argc >= 1) GC_SetStepBudget(KVGI64(args, 0));
}

BUILTIN(F_GCGetTargetFrameTime)
{
    RValue_SetInt64(result, GC_GetStepBudget());
}

BUILTIN(F_WeakRefCreate)
{
    RValue_SetUndefined(result);
    if (argc != 1) {
        Error_Raise("incorrect number of arguments to weak_ref_create");
        return;
    }
    KVObjectBase* target = TargetOf(&args[0], self, other);
    if (target == nullptr) {
        Error_Raise("invalid argument passed to weak_ref_create");
        return;
    }
    auto* weakRef = new CWeakRef();
    weakRef->SetTarget(target);
    RValue_SetObject(result, weakRef);
}

BUILTIN(F_StructRemove)
{
    RValue_SetUndefined(result);
    if (argc < 2) return;
    Variable_StructRemove(self, other, &args[0], KVGS(args, 1));
}
