#include "runtime/variable_access.h"

#include <vector>

#include "runtime/array.h"
#include "runtime/builtin_variables.h"
#include "runtime/error.h"
#include "runtime/gc.h"
#include "runtime/instance.h"
#include "runtime/object_base.h"
#include "runtime/object_runtime.h"
#include "runtime/primitive_conversions.h"
#include "runtime/property.h"
#include "runtime/rollback_checks.h"
#include "runtime/runner_hooks.h"
#include "runtime/runtime_settings.h"
#include "runtime/script_calls.h"
#include "runtime/variable_map.h"
#include "runtime/variable_names.h"

namespace {

constexpr int32_t kMaxChain = 1024;

bool s_noInstance = false;

// Restores the access context's container on every exit.
class ContainerScope {
public:
    explicit ContainerScope(KVObjectBase* container) : m_saved(Array_AccessContext().container)
    {
        Array_AccessContext().container = container;
    }
    ~ContainerScope() { Array_AccessContext().container = m_saved; }
    ContainerScope(const ContainerScope&) = delete;
    ContainerScope& operator=(const ContainerScope&) = delete;

private:
    KVObjectBase* m_saved;
};

CInstance* AsInstance(KVObjectBase* object)
{
    return object != nullptr && object->Kind() == OBJECT_KIND_INSTANCE ? static_cast<CInstance*>(object) : nullptr;
}

// Live for a look-up by instance id.
bool QualifiesById(const CInstance* instance)
{
    return instance != nullptr && (instance->m_instFlags & INSTANCE_FLAGS_EXCLUDED) == 0;
}

// The id a target value names: the low 32 bits of an int32 or reference, a
// real truncated, anything else converted.
int32_t TargetId(const RValue* target)
{
    switch (RValue_Kind(target)) {
    case VALUE_INT32:
    case VALUE_REF:
        return RValue_Low32(target);
    case VALUE_REAL:
        return Real_ToInt32(target->real);
    default:
        return RValue_ToInt32(target);
    }
}

CInstance* FirstOfObject(int32_t objectIndex)
{
    const WorldHooks& world = Runtime_WorldHooks();
    return world.firstOf != nullptr ? world.firstOf(objectIndex, false) : nullptr;
}

CInstance* FirstActive() { return FirstOfObject(INSTANCE_ID_ALL); }

CInstance* FindById(int32_t id)
{
    const WorldHooks& world = Runtime_WorldHooks();
    return world.findById != nullptr ? world.findById(id) : nullptr;
}

bool RoomExists()
{
    const WorldHooks& world = Runtime_WorldHooks();
    return world.roomExists != nullptr && world.roomExists();
}

const CObjectDef* FindObject(int32_t objectIndex)
{
    const WorldHooks& world = Runtime_WorldHooks();
    return world.findObject != nullptr ? world.findObject(objectIndex) : nullptr;
}

// Every instance a write through -3 or an object index reaches, each once.
std::vector<CInstance*> WriteTargets(int32_t target, bool withActivations)
{
    std::vector<CInstance*> found;
    const WorldHooks& world = Runtime_WorldHooks();
    if (world.everyOf != nullptr) world.everyOf(target, withActivations, &found);
    return found;
}

// An object's name for the write reports: "(null)" when there is no object.
const char* WriteName(int32_t objectIndex)
{
    const CObjectDef* object = objectIndex >= 0 ? FindObject(objectIndex) : nullptr;
    return object != nullptr ? Runtime_WorldHooks().objectName(object) : "(null)";
}

// The start of a read that reports: no flag of an earlier operation may
// speak for it.
void ClearReadFlags()
{
    s_noInstance = false;
    Array_ClearPendingIndexError();
}

// A failed read, reported by what went wrong. `object` is the object a
// target value held, null for reads through an id.
void ReportReadFailure(int32_t target, int32_t id, int32_t arrayIndex, const KVObjectBase* object)
{
    const ArrayIndexError indexError = Array_PendingIndexError();
    if (indexError.set) {
        Array_ClearPendingIndexError();
        Error_Raise("Variable Index [%d] out of range [%d] - %d.%d(%d,%d)", indexError.index, indexError.length, target,
                    id, id, arrayIndex);
        return;
    }
    if (s_noInstance) {
        Error_Raise("Unable to find any instance for object index '%d' name '%s'", target, Object_GetName(target));
        return;
    }
    if (object != nullptr) {
        Error_Raise("Unable to get variable %s from object %p\n", Variable_GetName(id), static_cast<const void*>(object));
        return;
    }
    Error_Raise("Variable Get %d (%d, %d)", target, id, arrayIndex);
}

// The cell a read finds on the object or along its prototype chain.
RValue* FindReadCell(KVObjectBase* object, int32_t id, KVObjectBase** holder)
{
    int32_t hops = 0;
    for (KVObjectBase* h = object; h != nullptr && hops < kMaxChain; ++hops) {
        if (RValue* cell = h->FindVariable(id)) {
            *holder = h;
            return cell;
        }
        KVObjectBase* next = h->m_prototype;
        // Bytecode looks through the running function's statics last.
        if (h == object && next == nullptr) {
            const BytecodeExceptionHooks* hooks = Exception_BytecodeHooks();
            if (hooks != nullptr && hooks->runningStatics != nullptr) next = hooks->runningStatics();
            if (next == object) next = nullptr;
        }
        h = next;
    }
    return nullptr;
}

// Managed objects refuse some writes while rollback multiplayer checks them;
// true when this write is refused (and reported). The world is asked only
// while the checks are on.
bool RefusedByManagedChecks(CInstance* instance, int32_t id, const RValue* value)
{
    if (!Rollback_ManagedChecks().active || instance == nullptr || instance->m_pObject == nullptr) return false;
    const WorldHooks& world = Runtime_WorldHooks();
    return world.writeRefused != nullptr && world.writeRefused(instance, id, value);
}

// Writes an instance's own cell, with no checks.
void AssignOwn(CInstance* instance, int32_t id, int32_t arrayIndex, const RValue* value)
{
    GCRootScope root(instance);
    Variable_AssignIndexed(instance->OwnVariable(id), value, instance, arrayIndex);
}

}  // namespace

// --- Failure flags ---

bool Variable_NoInstanceFlag() { return s_noInstance; }
void Variable_ClearNoInstanceFlag() { s_noInstance = false; }

// --- Reads ---

bool Variable_GetOnObject(KVObjectBase* object, int32_t id, int32_t arrayIndex, RValue* out, bool create, bool read)
{
    if (object == nullptr) {
        RValue_Release(out);
        RValue_InitUnset(out);
        return false;
    }
    if (CInstance* instance = AsInstance(object); instance != nullptr && Variable_BuiltIn_IsInstanceVariable(id)) {
        RValue_Release(out);
        return Variable_BuiltIn_Get(instance, id, arrayIndex, out);
    }
    KVObjectBase* holder = object;
    RValue* cell = FindReadCell(object, id, &holder);
    if (cell == nullptr) {
        if (!create) {
            RValue_Release(out);
            RValue_InitUnset(out);
            return false;
        }
        GCRootScope root(object);
        cell = object->OwnVariable(id);
        RValue_Release(cell);
        cell->flags = 0;
        cell->kind = VALUE_ARRAY;
        cell->arr = Array_Create();
        cell->arr->owner = g_CurrentOwnerToken;
        GC_WriteBarrier(object, cell->arr->holder);
        holder = object;
    }
    ContainerScope container(holder);
    // An accessor runs on the object that was asked, wherever it was found.
    KVObjectBase* context = Property_IsAccessor(cell) ? object : holder;
    return Array_WriteSlot(out, cell, context, arrayIndex, create, read);
}

bool Variable_GetOnObjectIndex(int32_t objectIndex, int32_t id, int32_t arrayIndex, RValue* out, bool create,
                               bool read)
{
    CInstance* instance = FirstOfObject(objectIndex);
    if (instance == nullptr) {
        s_noInstance = true;
        return false;
    }
    return Variable_GetOnObject(instance, id, arrayIndex, out, create, read);
}

bool Variable_GetOnIdOrObjectIndex(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool create,
                                   bool read)
{
    s_noInstance = false;
    CInstance* instance = nullptr;
    if (target == INSTANCE_ID_ALL) {
        instance = FirstActive();
    } else if (target >= 0 && target < INSTANCE_ID_FIRST) {
        return Variable_GetOnObjectIndex(target, id, arrayIndex, out, create, read);
    } else if (target >= INSTANCE_ID_FIRST) {
        instance = FindById(target);
        if (!QualifiesById(instance)) instance = nullptr;
    }
    if (instance == nullptr) {
        s_noInstance = true;
        return false;
    }
    return Variable_GetOnObject(instance, id, arrayIndex, out, create, read);
}

bool Variable_GetFromIdOrObjectIndex(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool create,
                                     bool read)
{
    ClearReadFlags();
    bool ok = false;
    if (target >= INSTANCE_ID_FIRST) {
        CInstance* instance = FindById(target);
        // A destroyed or missing instance reads as nothing.
        if (!QualifiesById(instance)) return true;
        ok = Variable_GetOnObject(instance, id, arrayIndex, out, create, read);
    } else if (target >= 0) {
        ok = Variable_GetOnObjectIndex(target, id, arrayIndex, out, create, read);
    } else if (target == INSTANCE_ID_GLOBAL) {
        ok = Variable_GetOnObject(GC_GlobalObject(), id, arrayIndex, out, create, read);
    } else if (target == INSTANCE_ID_NOONE) {
        RValue_SetUndefined(out);
        return true;
    } else if (target == INSTANCE_ID_ALL) {
        if (!RoomExists()) return false;
        CInstance* instance = FirstActive();
        if (instance == nullptr) s_noInstance = true;
        else ok = Variable_GetOnObject(instance, id, arrayIndex, out, create, read);
    }
    if (!ok) ReportReadFailure(target, id, arrayIndex, nullptr);
    return ok;
}

bool Variable_GetByIdOrReport(int32_t target, int32_t id, int32_t arrayIndex, RValue* out)
{
    Array_ClearPendingIndexError();
    bool ok = Variable_GetOnIdOrObjectIndex(target, id, arrayIndex, out, false, false);
    if (!ok) ReportReadFailure(target, id, arrayIndex, nullptr);
    return ok;
}

bool Variable_GetFromTarget(const RValue* target, int32_t id, int32_t arrayIndex, RValue* out, bool create,
                            bool read)
{
    if (target->kind == VALUE_OBJECT) {
        ClearReadFlags();
        KVObjectBase* object = target->obj;
        bool ok = Variable_GetOnObject(object, id, arrayIndex, out, create, read);
        if (!ok) {
            CInstance* instance = AsInstance(object);
            ReportReadFailure(instance != nullptr ? instance->m_objectIndex : -1, id, arrayIndex,
                              object != nullptr ? object : GC_GlobalObject());
        }
        return ok;
    }
    return Variable_GetFromIdOrObjectIndex(TargetId(target), id, arrayIndex, out, create, read);
}

bool Variable_GetByTargetId(const RValue* target, int32_t id, int32_t arrayIndex, RValue* out, KVObjectBase* self,
                            KVObjectBase* other)
{
    uint32_t kind = RValue_Kind(target);
    if (kind == VALUE_OBJECT) return Variable_GetOnObject(target->obj, id, arrayIndex, out, false, false);
    if (!Kind_IsNumeric(kind)) return true;
    int32_t targetId = RValue_ToInt32(target);
    if (targetId == INSTANCE_ID_SELF || targetId == INSTANCE_ID_OTHER) {
        KVObjectBase* object = targetId == INSTANCE_ID_SELF ? self : other;
        CInstance* instance = AsInstance(object);
        // A struct as self or other has no instance id: it is read directly.
        if (instance == nullptr) return Variable_GetOnObject(object, id, arrayIndex, out, false, false);
        targetId = instance->m_id;
    }
    return Variable_GetByIdOrReport(targetId, id, arrayIndex, out);
}

// --- Writes ---

bool Variable_SetOnObject(KVObjectBase* object, int32_t id, int32_t arrayIndex, const RValue* value)
{
    if (object == nullptr) return false;
    CInstance* instance = AsInstance(object);
    if (RefusedByManagedChecks(instance, id, value)) return true;
    if (instance != nullptr && Variable_BuiltIn_IsInstanceVariable(id))
        return Variable_BuiltIn_SetOnInstance(instance, id, arrayIndex, const_cast<RValue*>(value));
    GCRootScope root(object);
    RValue* cell = object->FindVariable(id);
    if (cell == nullptr) {
        int32_t hops = 0;
        for (KVObjectBase* p = object->m_prototype; p != nullptr && hops < kMaxChain; p = p->m_prototype, ++hops) {
            RValue* inherited = p->FindVariable(id);
            if (inherited == nullptr) continue;
            // An accessor of a prototype serves the write; any other
            // inherited member is shadowed by a new own one.
            if (Property_IsAccessor(inherited)) cell = inherited;
            break;
        }
    }
    if (cell == nullptr) cell = object->OwnVariable(id);
    Variable_AssignIndexed(cell, value, object, arrayIndex);
    return true;
}

bool Variable_SetOnIdOrObjectIndex(int32_t target, int32_t id, int32_t arrayIndex, const RValue* value)
{
    if (target == INSTANCE_ID_ALL && !RoomExists()) return false;
    if (target < 0 && target != INSTANCE_ID_ALL) return false;
    std::vector<CInstance*> instances;
    if (target >= INSTANCE_ID_FIRST) {
        CInstance* instance = FindById(target);
        if (QualifiesById(instance)) instances.push_back(instance);
    } else {
        instances = WriteTargets(target, true);
    }
    if (instances.empty()) {
        if (target >= 0 && target < INSTANCE_ID_FIRST)
            Error_Raise("Unable to find any instance for object index '%d' name '%s'", target, WriteName(target));
        else Error_Raise("Unable to find any instance for object index '%d'", target);
        return false;
    }
    bool result = false;
    for (CInstance* instance : instances) result = Variable_SetOnObject(instance, id, arrayIndex, value);
    return result;
}

bool Variable_AssignOnIdOrObjectIndex(int32_t target, int32_t id, int32_t arrayIndex, const RValue* value)
{
    if (target < 0 && target != INSTANCE_ID_ALL) return false;
    if (target >= INSTANCE_ID_FIRST) {
        CInstance* instance = FindById(target);
        if (QualifiesById(instance)) AssignOwn(instance, id, arrayIndex, value);
        return true;
    }
    for (CInstance* instance : WriteTargets(target, false)) AssignOwn(instance, id, arrayIndex, value);
    return true;
}

bool Variable_SetOnTarget(const RValue* target, int32_t id, int32_t arrayIndex, const RValue* value)
{
    if (RValue_Kind(target) == VALUE_OBJECT) return Variable_SetOnObject(target->obj, id, arrayIndex, value);
    return Variable_AssignOnIdOrObjectIndex(RValue_ToInt32(target), id, arrayIndex, value);
}

bool Variable_SetByTargetId(const RValue* target, int32_t id, int32_t arrayIndex, const RValue* value)
{
    uint32_t kind = RValue_Kind(target);
    if (Kind_IsNumeric(kind)) return Variable_SetOnIdOrObjectIndex(RValue_ToInt32(target), id, arrayIndex, value);
    if (kind == VALUE_OBJECT) return Variable_SetOnObject(target->obj, id, arrayIndex, value);
    return false;
}

bool Variable_SetGlobal(int32_t id, int32_t arrayIndex, const RValue* value)
{
    KVObjectBase* global = GC_GlobalObject();
    if (global == nullptr) return false;
    GCRootScope root(global);
    if (global->m_variableMap == nullptr || global->m_variableMap->count == 0) return false;
    RValue* cell = global->OwnVariable(id);
    const bool wasUnset = RValue_Kind(cell) == VALUE_UNSET;
    const uint32_t flags = cell->flags;
    Variable_AssignIndexed(cell, value, global, arrayIndex);
    cell->flags = wasUnset ? (PROPERTY_ENUMERABLE | PROPERTY_CONFIGURABLE | PROPERTY_WRITABLE) : flags;
    return true;
}

CInstance* Instance_FindFirstOrReport(int32_t target)
{
    if (target >= 0) {
        if (target < INSTANCE_ID_FIRST) {
            const WorldHooks& world = Runtime_WorldHooks();
            if (CInstance* first = world.firstOf != nullptr ? world.firstOf(target, true) : nullptr) return first;
        }
        CInstance* instance = FindById(target);
        if (QualifiesById(instance)) return instance;
    }
    Error_Raise("Unable to find any instance for object index '%d' name '%s'", target, WriteName(target));
    return nullptr;
}
