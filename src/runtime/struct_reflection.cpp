#include "runtime/struct_reflection.h"

#include <cstring>
#include <vector>

#include "runtime/array.h"
#include "runtime/builtin_variables.h"
#include "runtime/error.h"
#include "runtime/gc.h"
#include "runtime/instance.h"
#include "runtime/object_base.h"
#include "runtime/object_runtime.h"
#include "runtime/primitive_conversions.h"
#include "runtime/runner_hooks.h"
#include "runtime/variable_access.h"
#include "runtime/variable_map.h"
#include "runtime/variable_names.h"

namespace {

// Prototype chains are short; a longer one is a loop.
constexpr int32_t kMaxPrototypeHops = 10000;

bool IsLive(const CInstance* instance) { return instance != nullptr && (instance->m_instFlags & INSTANCE_FLAGS_GONE) == 0; }

bool IsNumber(const RValue* value) { return Kind_IsNumeric(RValue_Kind(value)); }

// Every active instance a number names, for the existence test.
std::vector<KVObjectBase*> EveryNamed(int32_t id, KVObjectBase* self, KVObjectBase* other)
{
    std::vector<KVObjectBase*> objects;
    const WorldHooks& world = Runtime_WorldHooks();
    switch (id) {
    case INSTANCE_ID_SELF:
    case INSTANCE_ID_OTHER:
    case INSTANCE_ID_GLOBAL:
        if (KVObjectBase* object = Instance_FindFirstById(id, self, other)) objects.push_back(object);
        return objects;
    default: break;
    }
    if (id >= INSTANCE_ID_FIRST) {
        CInstance* instance = world.findById != nullptr ? world.findById(id) : nullptr;
        if (IsLive(instance)) objects.push_back(instance);
        return objects;
    }
    if (id != INSTANCE_ID_ALL && id < 0) return objects;
    if (world.everyOf == nullptr) return objects;
    std::vector<CInstance*> instances;
    world.everyOf(id, false, &instances);
    for (CInstance* instance : instances)
        if (IsLive(instance)) objects.push_back(instance);
    return objects;
}

}  // namespace

KVObjectBase* Reflection_Target(const RValue* target, KVObjectBase* self, KVObjectBase* other)
{
    if (RValue_Kind(target) == VALUE_OBJECT) return target->obj;
    if (!IsNumber(target)) return nullptr;
    return Instance_FindFirstById(RValue_ToInt32(target), self, other);
}

int32_t Reflection_ReadId(const char* name)
{
    const int32_t builtin = Variable_BuiltIn_Find(name);
    return builtin >= 0 ? builtin : Variable_FindSlot(name);
}

int32_t Reflection_WriteId(const char* name)
{
    const int32_t builtin = Variable_BuiltIn_Find(name);
    return builtin >= 0 ? builtin : Variable_FindOrAddSlot(name);
}

bool Struct_HasVariableId(KVObjectBase* object, int32_t id)
{
    if (object == nullptr || id < 0) return false;
    if (object->Kind() != OBJECT_KIND_INSTANCE) {
        int32_t hops = 0;
        for (KVObjectBase* holder = object; holder != nullptr && hops < kMaxPrototypeHops;
             holder = holder->m_prototype, ++hops) {
            if (const RValue* cell = holder->FindVariable(id)) return RValue_Kind(cell) != VALUE_UNSET;
        }
        return false;
    }
    RValue value;
    RValue_InitUnset(&value);
    const bool read = Variable_GetOnObject(object, id, ARRAY_INDEX_NONE, &value, false, false);
    const bool exists = read && RValue_Kind(&value) != VALUE_UNSET;
    RValue_Release(&value);
    return exists;
}

bool Struct_HasVariable(KVObjectBase* object, const char* name)
{
    return Struct_HasVariableId(object, Reflection_ReadId(name));
}

bool Reflection_Exists(const RValue* target, int32_t id, KVObjectBase* self, KVObjectBase* other)
{
    if (id < 0) return false;
    if (RValue_Kind(target) == VALUE_OBJECT) return Struct_HasVariableId(target->obj, id);
    if (!IsNumber(target)) return false;
    for (KVObjectBase* object : EveryNamed(RValue_ToInt32(target), self, other))
        if (Struct_HasVariableId(object, id)) return true;
    return false;
}

bool Reflection_ExistsByName(const RValue* target, const char* name, KVObjectBase* self, KVObjectBase* other)
{
    return Reflection_Exists(target, Reflection_ReadId(name), self, other);
}

void Reflection_Get(KVObjectBase* object, int32_t id, RValue* out)
{
    RValue_Release(out);
    RValue_InitUndefined(out);
    if (object == nullptr || id < 0) return;
    RValue value;
    RValue_InitUnset(&value);
    if (Variable_GetOnObject(object, id, ARRAY_INDEX_NONE, &value, false, false) &&
        RValue_Kind(&value) != VALUE_UNSET) {
        RValue_Copy(out, &value);
    }
    RValue_Release(&value);
}

void Reflection_CheckName(const char* name, const char* emptyNameMessage)
{
    if (std::strncmp(name, "@@", 2) == 0) Error_Raise("illegal to use internal names (names that start with @@)");
    if (name[0] == '\0') Error_Raise("%s", emptyNameMessage);
}

void Variable_StructSet(KVObjectBase* self, KVObjectBase* other, const RValue* target, const char* name,
                        const RValue* value)
{
    KVObjectBase* object = Reflection_Target(target, self, other);
    Reflection_CheckName(name, "variable_struct_set: illegal to use empty names");
    if (object == nullptr) return;
    Variable_SetOnObject(object, Reflection_WriteId(name), ARRAY_INDEX_NONE, value);
}

bool Reflection_RemoveId(KVObjectBase* object, int32_t id)
{
    if (object == nullptr || object->m_variableMap == nullptr || id < 0) return false;
    RValue* cell = object->m_variableMap->Remove(id);
    if (cell == nullptr) return false;
    RValue_Release(cell);
    RValue_InitUndefined(cell);
    GC_ChildrenMoved(object);
    VariableCell_Free(cell, nullptr);
    return true;
}

void Variable_StructRemove(KVObjectBase* self, KVObjectBase* other, const RValue* target, const char* name)
{
    KVObjectBase* object = Reflection_Target(target, self, other);
    if (object == nullptr || object->m_variableMap == nullptr) return;
    const int32_t id = Reflection_ReadId(name);
    if (id < 0) return;
    if (Reflection_RemoveId(object, id)) return;
    // A member that shares a built-in variable's name is a named variable.
    if (id < VARIABLE_NAMED_BASE) Reflection_RemoveId(object, Variable_FindRunTimeSlot(name));
}

namespace {

// The names a listing shows of a live entry, or null for one it skips.
const char* ListedName(const VariableMapEntry& entry)
{
    if (entry.hash == 0 || RValue_Kind(entry.cell) == VALUE_UNSET) return nullptr;
    if (entry.id == VARIABLE_ID_STATIC_INITIALISED) return nullptr;
    const char* name = Variable_GetName(entry.id);
    if (std::strcmp(name, "<unknown variable>") == 0) return nullptr;
    return name;
}

}  // namespace

void Reflection_GetNames(KVObjectBase* object, RValue* out)
{
    RValue_SetNewArray(out);
    if (object == nullptr || object->m_variableMap == nullptr) return;
    const VariableMap* map = object->m_variableMap;
    int32_t written = 0;
    for (uint32_t slot = 0; slot < map->capacity; ++slot) {
        const char* name = ListedName(map->entries[slot]);
        if (name == nullptr) continue;
        RValue text;
        RValue_InitString(&text, name);
        Array_SetAt(out, &text, nullptr, written++);
        RValue_Release(&text);
    }
}

int32_t Reflection_NamesCount(KVObjectBase* object)
{
    if (object == nullptr) return -1;
    if (object->m_variableMap == nullptr) return 0;
    const VariableMap* map = object->m_variableMap;
    int32_t count = 0;
    // The count, unlike the listing, does not leave out the static marker.
    for (uint32_t slot = 0; slot < map->capacity; ++slot) {
        const VariableMapEntry& entry = map->entries[slot];
        if (entry.hash == 0 || RValue_Kind(entry.cell) == VALUE_UNSET) continue;
        if (std::strcmp(Variable_GetName(entry.id), "<unknown variable>") != 0) ++count;
    }
    return count;
}
