#include "runtime/variable_builtins.h"

#include <cstring>

#include "runtime/array.h"
#include "runtime/builtin_args.h"
#include "runtime/builtin_variables.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/gc.h"
#include "runtime/gc_builtins.h"
#include "runtime/instance.h"
#include "runtime/object_base.h"
#include "runtime/object_runtime.h"
#include "runtime/script_calls.h"
#include "runtime/script_ref.h"
#include "runtime/struct_reflection.h"
#include "runtime/variable_access.h"
#include "runtime/variable_clone.h"
#include "runtime/variable_map.h"
#include "runtime/variable_names.h"

namespace {

constexpr int32_t kMaxPrototypeHops = 10000;

bool IsInstanceBuiltin(int32_t id) { return id >= 0 && id < Variable_BuiltIn_GlobalBoundary(); }
bool IsGlobalBuiltin(int32_t id) { return id >= Variable_BuiltIn_GlobalBoundary() && id < BUILTIN_VARIABLE_ID_LIMIT; }

// A variable of the global object as the global reflection reads it: global
// built-ins through their getters, per-instance built-ins not at all.
void ReadGlobal(int32_t id, RValue* out)
{
    RValue_Release(out);
    RValue_InitUndefined(out);
    if (id < 0 || IsInstanceBuiltin(id)) return;
    if (IsGlobalBuiltin(id)) {
        RValue value;
        RValue_InitUnset(&value);
        if (Variable_BuiltIn_Get(nullptr, id, ARRAY_INDEX_NONE, &value) && RValue_Kind(&value) != VALUE_UNSET)
            RValue_Copy(out, &value);
        RValue_Release(&value);
        return;
    }
    Reflection_Get(GC_GlobalObject(), id, out);
}

// The pre and post forms of the struct write: the value is stored straight
// into the member's cell (no read-only checks) unless it is a built-in
// variable or the target is the global object.
void StoreMember(KVObjectBase* object, int32_t id, const RValue* value)
{
    if (object == GC_GlobalObject() || id <= Variable_BuiltIn_GlobalBoundary()) {
        Variable_SetOnObject(object, id, ARRAY_INDEX_NONE, value);
        return;
    }
    GC_PushRoot(object);
    RValue* cell = Object_GetOrAddVariable(object, id);
    Variable_AssignIndexed(cell, value, object, ARRAY_NO_INDEX);
    GC_PopRoots(1);
}

}  // namespace

BUILTIN(F_VariableGlobalExists)
{
    const int32_t id = Reflection_ReadId(KVGS(args, 0));
    bool exists = false;
    if (IsGlobalBuiltin(id)) {
        RValue value;
        RValue_InitUnset(&value);
        exists = Variable_BuiltIn_Get(nullptr, id, ARRAY_INDEX_NONE, &value) && RValue_Kind(&value) != VALUE_UNSET;
        RValue_Release(&value);
    } else if (!IsInstanceBuiltin(id)) {
        exists = Struct_HasVariableId(GC_GlobalObject(), id);
    }
    RValue_SetBool(result, exists);
}

BUILTIN(F_VariableGlobalGet) { ReadGlobal(Reflection_ReadId(KVGS(args, 0)), result); }

BUILTIN(F_VariableGlobalSet)
{
    RValue_SetUndefined(result);
    const char* name = KVGS(args, 0);
    const int32_t builtin = Variable_BuiltIn_Find(name);
    if (builtin >= 0) {
        if (IsGlobalBuiltin(builtin)) Variable_BuiltIn_Set(nullptr, builtin, ARRAY_INDEX_NONE, &args[1]);
        return;
    }
    const int32_t id = Variable_FindOrAddSlot(name);
    // The global write refuses an empty global object; a new game's first
    // global then still lands in its own cell.
    if (!Variable_SetGlobal(id, ARRAY_INDEX_NONE, &args[1]))
        Variable_SetOnObject(GC_GlobalObject(), id, ARRAY_INDEX_NONE, &args[1]);
}

BUILTIN(F_StructExists)
{
    RValue_SetBool(result, Reflection_ExistsByName(&args[0], KVGS(args, 1), self, other));
}

BUILTIN(F_StructExistsFromHash)
{
    RValue_SetBool(result, Reflection_Exists(&args[0], KVGI32(args, 1), self, other));
}

BUILTIN(F_StructGet)
{
    KVObjectBase* object = Reflection_Target(&args[0], self, other);
    Reflection_Get(object, Reflection_ReadId(KVGS(args, 1)), result);
}

BUILTIN(F_StructGetFromHash)
{
    KVObjectBase* object = Reflection_Target(&args[0], self, other);
    Reflection_Get(object, KVGI32(args, 1), result);
}

BUILTIN(F_StructSet)
{
    RValue_SetUndefined(result);
    Variable_StructSet(self, other, &args[0], KVGS(args, 1), &args[2]);
}

BUILTIN(F_StructSetFromHash)
{
    RValue_SetUndefined(result);
    KVObjectBase* object = Reflection_Target(&args[0], self, other);
    if (object != nullptr) Variable_SetOnObject(object, KVGI32(args, 1), ARRAY_INDEX_NONE, &args[2]);
}

BUILTIN(F_VariableStructSetPre)
{
    RValue_SetUndefined(result);
    KVObjectBase* object = Reflection_Target(&args[0], self, other);
    const char* name = KVGS(args, 1);
    Reflection_CheckName(name, "illegal to use empty names");
    if (object == nullptr) return;
    StoreMember(object, Reflection_WriteId(name), &args[2]);
    RValue_Assign(result, &args[2]);
}

BUILTIN(F_VariableStructSetPost)
{
    RValue_SetUndefined(result);
    KVObjectBase* object = Reflection_Target(&args[0], self, other);
    const char* name = KVGS(args, 1);
    Reflection_CheckName(name, "variable_struct_set: illegal to use empty names");
    if (object == nullptr) return;
    const int32_t id = Reflection_WriteId(name);
    RValue previous;
    RValue_InitUnset(&previous);
    Variable_GetOnObject(object, id, ARRAY_INDEX_NONE, &previous, false, false);
    StoreMember(object, id, &args[2]);
    // A member that did not exist gives undefined, the script-visible form
    // of unset.
    if (RValue_Kind(&previous) != VALUE_UNSET) RValue_Assign(result, &previous);
    RValue_Release(&previous);
}

BUILTIN(F_StructGetNames) { Reflection_GetNames(Reflection_Target(&args[0], self, other), result); }

BUILTIN(F_StructNamesCount)
{
    RValue_SetReal(result, Reflection_NamesCount(Reflection_Target(&args[0], self, other)));
}

BUILTIN(F_StructRemoveFromHash)
{
    RValue_SetUndefined(result);
    const int32_t id = KVGI32(args, 1);
    if (id < 0) return;
    Reflection_RemoveId(Reflection_Target(&args[0], self, other), id);
}

BUILTIN(F_StructForeach)
{
    RValue_SetUndefined(result);
    if (RValue_Kind(&args[0]) != VALUE_OBJECT || args[0].obj == nullptr) {
        Error_Raise("struct_foreach :: argument 0 should be of type struct");
        return;
    }
    KVObjectBase* object = args[0].obj;
    RValue* callable = Arg_GetCallable(args, 1, self, other);
    if (callable == nullptr) return;
    RValue method;
    RValue_InitUndefined(&method);
    RValue_Assign(&method, callable);
    GC_PushRoot(object);
    // The callback may add or remove members: the map is read again before
    // every step.
    for (uint32_t slot = 0; object->m_variableMap != nullptr && slot < object->m_variableMap->capacity; ++slot) {
        const VariableMapEntry& entry = object->m_variableMap->entries[slot];
        if (entry.hash == 0) continue;
        RValue pair[2];
        RValue_InitString(&pair[0], Variable_GetName(entry.id));
        RValue_InitUndefined(&pair[1]);
        RValue_Assign(&pair[1], entry.cell);
        RValue answer;
        RValue_InitUndefined(&answer);
        Method_CallSelfOther(self, other, &answer, &method, 2, pair);
        RValue_Release(&answer);
        RValue_Release(&pair[0]);
        RValue_Release(&pair[1]);
    }
    GC_PopRoots(1);
    RValue_Release(&method);
}

BUILTIN(F_VariableGetHash)
{
    const char* name = KVGS(args, 0);
    if (std::strcmp(name, "@@Dispose@@") == 0) {
        RValue_SetReal(result, -1);
        return;
    }
    RValue_SetReal(result, Variable_FindOrAddSlot(name));
}

BUILTIN(F_VariableClone)
{
    int32_t depth = VARIABLE_CLONE_DEFAULT_DEPTH;
    if (argc >= 2) {
        depth = KVGI32(args, 1);
        if (depth < 0) depth = 0;
    }
    if (argc < 1) return;
    Variable_Clone(result, &args[0], depth);
}

BUILTIN(F_StaticGet)
{
    KVObjectBase* found = nullptr;
    if (RValue_Kind(&args[0]) == VALUE_OBJECT && args[0].obj != nullptr &&
        args[0].obj->Kind() != OBJECT_KIND_INSTANCE) {
        KVObjectBase* object = args[0].obj;
        if (object->Kind() == OBJECT_KIND_METHOD) found = static_cast<CScriptRef*>(object)->m_staticStruct;
        else found = object->m_prototype;
    } else {
        found = Script_GetStatic(KVGI32(args, 0));
    }
    if (found != nullptr) RValue_SetObject(result, found);
    else RValue_SetUndefined(result);
}

BUILTIN(F_StaticSet)
{
    RValue_SetUndefined(result);
    KVObjectBase* target = Arg_GetStruct(args, 0);
    KVObjectBase* prototype = Arg_GetStruct(args, 1);
    if (target == nullptr) return;
    int32_t hops = 0;
    for (KVObjectBase* p = prototype; p != nullptr && hops < kMaxPrototypeHops; p = p->m_prototype, ++hops) {
        if (p == target) {
            Error_Raise("static_set :: infinite loop detected, unable to set");
            return;
        }
    }
    target->m_prototype = prototype;
    if (prototype != nullptr) GC_WriteBarrier(target, prototype);
}
