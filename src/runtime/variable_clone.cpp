#include "runtime/variable_clone.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

#include "runtime/array.h"
#include "runtime/builtin_variables.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/gc.h"
#include "runtime/object_base.h"
#include "runtime/runtime_settings.h"
#include "runtime/script_ref.h"
#include "runtime/variable_access.h"
#include "runtime/variable_map.h"

namespace {

// The clone map never reserves more than this up front: the depth argument
// says how deep the copy may go, not how many containers there are.
constexpr size_t kCloneMapReserveLimit = 64;
constexpr int32_t kStaticStructKind = OBJECT_KIND_NATIVE_PROTOTYPE;

// A container whose clone still waits for its elements or members.
struct PendingContainer {
    bool isArray;
    RValueArray* sourceArray;
    KVObjectBase* sourceObject;
    uint32_t next;       // array: elements left (filled from the last); object: next slot
    RValue clone;        // a counted reference to the clone being filled
    int32_t childDepth;  // the depth the elements are cloned with
};

// One clone operation: the map from source containers to their clones (the
// clone map; its values are the clone values, kept alive by the clone
// itself), the origin map the rebinding reads, and the work list.
class CloneRun {
public:
    explicit CloneRun(ObjectMap* origins, int32_t depth) : m_origins(origins)
    {
        m_clones.reserve(std::min<size_t>(static_cast<size_t>(std::max(depth, 0)), kCloneMapReserveLimit));
    }
    ~CloneRun()
    {
        for (PendingContainer& pending : m_work) RValue_Release(&pending.clone);
    }
    CloneRun(const CloneRun&) = delete;
    CloneRun& operator=(const CloneRun&) = delete;

    // Clones source into out (which the caller has made unset) and then
    // fills every container that clone started.
    void CloneInto(RValue* out, const RValue* source, int32_t depth)
    {
        CloneOne(out, source, depth);
        Drain();
    }

    void ForgetClones() { m_clones.clear(); }

private:
    static const void* Key(const RValue* value)
    {
        switch (RValue_Kind(value)) {
        case VALUE_ARRAY: return value->arr;
        case VALUE_OBJECT: return value->obj;
        default: return nullptr;
        }
    }

    void Remember(const RValue* source, const RValue* clone, const void* originKey, void* originClone)
    {
        m_clones.emplace(Key(source), *clone);
        m_origins->Insert(originKey, originClone);
    }

    static void CopyMethodFields(CScriptRef* copy, const CScriptRef* source)
    {
        copy->m_bytecodeFunction = source->m_bytecodeFunction;
        copy->m_builtinFunction = source->m_builtinFunction;
        copy->m_builtinArgumentCount = source->m_builtinArgumentCount;
        copy->m_compiledFunction = source->m_compiledFunction;
        GC_PushRoot(copy);
        RValue_Release(&copy->m_scope);
        RValue_Copy(&copy->m_scope, &source->m_scope);
        RValue_Release(&copy->m_boundSelf);
        RValue_Copy(&copy->m_boundSelf, &source->m_boundSelf);
        GC_PopRoot();
        copy->m_staticStruct = source->m_staticStruct;
        if (copy->m_staticStruct != nullptr) GC_WriteBarrier(copy, copy->m_staticStruct);
        copy->m_extensionIndex = source->m_extensionIndex;
        copy->m_instanceOfHook = source->m_instanceOfHook;
        copy->m_constructHook = source->m_constructHook;
    }

    // One value: what the clone step does before it turns to the elements.
    void CloneOne(RValue* out, const RValue* source, int32_t depth)
    {
        if (const void* key = Key(source); key != nullptr) {
            auto found = m_clones.find(key);
            if (found != m_clones.end()) {
                RValue_Assign(out, &found->second);
                return;
            }
        }
        if (depth < 0) {
            RValue_Assign(out, source);
            return;
        }
        switch (RValue_Kind(source)) {
        case VALUE_UNSET:
            Error_Raise("variable_clone :: argument is unset");
            return;
        case VALUE_VEC3:
        case VALUE_VEC4:
        case VALUE_VEC44:
        case VALUE_ACCESSOR:
        case VALUE_NULL:
        case VALUE_ITERATOR:
            return;
        case VALUE_ARRAY:
            CloneArray(out, source, depth);
            return;
        case VALUE_OBJECT:
            CloneObject(out, source, depth);
            return;
        default:
            RValue_Assign(out, source);
            return;
        }
    }

    void CloneArray(RValue* out, const RValue* source, int32_t depth)
    {
        if (source->arr == nullptr) {
            RValue_Assign(out, source);
            return;
        }
        RValue_Release(out);
        out->flags = 0;
        out->kind = VALUE_ARRAY;
        out->arr = Array_Create();
        out->arr->owner = g_CurrentOwnerToken;
        Remember(source, out, source->arr->holder, out->arr->holder);
        PendingContainer pending{true, source->arr, nullptr, static_cast<uint32_t>(source->arr->length), {}, depth - 1};
        RValue_InitUnset(&pending.clone);
        RValue_Assign(&pending.clone, out);
        m_work.push_back(pending);
    }

    void CloneObject(RValue* out, const RValue* source, int32_t depth)
    {
        KVObjectBase* object = source->obj;
        if (object == nullptr) {
            Error_Raise("variable_clone(): Trying to clone variable of object type but object pointer is null");
            RValue_Assign(out, source);
            return;
        }
        KVObjectBase* clone = nullptr;
        switch (object->Kind()) {
        case OBJECT_KIND_STRUCT:
            clone = Struct_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
            Struct_InitObjectPrototype(clone);
            break;
        case OBJECT_KIND_METHOD: {
            auto* method = new CScriptRef(object->m_indexedCount, object->m_defaultMemberKind);
            CopyMethodFields(method, static_cast<const CScriptRef*>(object));
            clone = method;
            break;
        }
        case kStaticStructKind:
            // Nothing is made: the value stays a reference to the static
            // struct, the one result that leaves no half-made object.
            Error_Raise("variable_clone(): Unable to clone a static structure");
            RValue_Assign(out, source);
            return;
        default:
            g_pDebugConsole->Output(
                "variable_clone(): Trying to clone unsupported object type - object will only be shallow copied\n");
            RValue_Assign(out, source);
            return;
        }
        RValue_SetObject(out, clone);
        clone->m_className = object->m_className;
        clone->m_prototype = object->m_prototype;
        if (clone->m_prototype != nullptr) GC_WriteBarrier(clone, clone->m_prototype);
        Remember(source, out, object, clone);
        if (object->m_variableMap == nullptr) return;
        PendingContainer pending{false, nullptr, object, 0, {}, depth - 1};
        RValue_InitUnset(&pending.clone);
        RValue_Assign(&pending.clone, out);
        m_work.push_back(pending);
    }

    // Fills the containers on the work list, newest first: a container met
    // inside another is finished before its parent goes on, as a recursive
    // copy would do it.
    void Drain()
    {
        while (!m_work.empty()) {
            PendingContainer& top = m_work.back();
            if (top.isArray) {
                if (top.next == 0) {
                    Pop();
                    continue;
                }
                const int32_t index = static_cast<int32_t>(--top.next);
                RValue target = top.clone;  // the list may grow below
                const int32_t childDepth = top.childDepth;
                RValue element;
                RValue_InitUnset(&element);
                CloneOne(&element, &top.sourceArray->items[index], childDepth);
                Array_SetAt(&target, &element, nullptr, index);
                RValue_Release(&element);
                continue;
            }
            const VariableMap* map = top.sourceObject->m_variableMap;
            uint32_t slot = top.next;
            while (map != nullptr && slot < map->capacity &&
                   (map->entries[slot].hash == 0 || RValue_Kind(map->entries[slot].cell) == VALUE_UNSET))
                ++slot;
            if (map == nullptr || slot >= map->capacity) {
                Pop();
                continue;
            }
            top.next = slot + 1;
            KVObjectBase* target = top.clone.obj;
            const int32_t childDepth = top.childDepth;
            const int32_t id = map->entries[slot].id;
            RValue member;
            RValue_InitUnset(&member);
            CloneOne(&member, map->entries[slot].cell, childDepth);
            Variable_SetOnObject(target, id, ARRAY_INDEX_NONE, &member);
            RValue_Release(&member);
        }
    }

    void Pop()
    {
        RValue_Release(&m_work.back().clone);
        m_work.pop_back();
    }

    ObjectMap* m_origins;
    std::unordered_map<const void*, RValue> m_clones;
    std::vector<PendingContainer> m_work;
};

ObjectMap NewObjectMap()
{
    ObjectMap map{};
    map.Init(8);
    return map;
}

bool IsMethod(const RValue* value)
{
    return RValue_Kind(value) == VALUE_OBJECT && value->obj != nullptr && value->obj->Kind() == OBJECT_KIND_METHOD;
}

// A container of the clone whose elements the rebinding still has to visit.
struct FixupFrame {
    const RValue* container;  // array or object value
    uint32_t next;            // array: elements left; object: next slot
    int32_t depth;
};

// The element step of the rebinding: a method is rebound; anything else is
// handed back to be visited with the next depth.
bool RebindMethod(const RValue* element, ObjectMap* origins, ObjectMap* visited)
{
    if (!IsMethod(element)) return false;
    auto* method = static_cast<CScriptRef*>(element->obj);
    visited->Insert(method, method);
    if (RValue_Kind(&method->m_boundSelf) == VALUE_OBJECT && method->m_boundSelf.obj != nullptr) {
        if (auto* clone = static_cast<KVObjectBase*>(origins->Find(method->m_boundSelf.obj))) {
            method->m_boundSelf.obj = clone;
            GC_WriteBarrier(method, clone);
        }
    }
    return true;
}

// Enters a container in the visited set; false when it was handled already
// or has nothing behind it.
bool Enter(const RValue* value, ObjectMap* visited)
{
    const void* key = nullptr;
    if (RValue_Kind(value) == VALUE_ARRAY) {
        if (value->arr == nullptr || value->arr->holder == nullptr) {
            Error_Raise("Fixup_Scriptrefs: NULL array pointer");
            return false;
        }
        key = value->arr->holder;
    } else {
        if (value->obj == nullptr) {
            Error_Raise("Fixup_Scriptrefs: NULL object pointer");
            return false;
        }
        key = value->obj;
    }
    if (visited->Contains(key)) return false;
    visited->Insert(key, const_cast<void*>(key));
    return true;
}

bool IsContainer(const RValue* value)
{
    const uint32_t kind = RValue_Kind(value);
    return kind == VALUE_ARRAY || kind == VALUE_OBJECT;
}

}  // namespace

void Fixup_Scriptrefs(const RValue* value, int32_t depth, ObjectMap* origins, ObjectMap* visited)
{
    if (depth <= 0 || !IsContainer(value) || !Enter(value, visited)) return;
    std::vector<FixupFrame> work;
    auto push = [&](const RValue* container, int32_t frameDepth) {
        const uint32_t next = RValue_Kind(container) == VALUE_ARRAY ? static_cast<uint32_t>(container->arr->length) : 0;
        work.push_back(FixupFrame{container, next, frameDepth});
    };
    push(value, depth);
    while (!work.empty()) {
        FixupFrame& top = work.back();
        const RValue* element = nullptr;
        if (RValue_Kind(top.container) == VALUE_ARRAY) {
            if (top.next == 0) {
                work.pop_back();
                continue;
            }
            element = &top.container->arr->items[--top.next];
        } else {
            const VariableMap* map = top.container->obj->m_variableMap;
            uint32_t slot = top.next;
            while (map != nullptr && slot < map->capacity && map->entries[slot].hash == 0) ++slot;
            if (map == nullptr || slot >= map->capacity) {
                work.pop_back();
                continue;
            }
            top.next = slot + 1;
            element = map->entries[slot].cell;
        }
        const int32_t childDepth = top.depth - 1;
        if (RebindMethod(element, origins, visited)) continue;
        if (childDepth > 0 && IsContainer(element) && Enter(element, visited)) push(element, childDepth);
    }
}

void Variable_Clone(RValue* result, const RValue* source, int32_t depth)
{
    ObjectMap origins = NewObjectMap();
    ObjectMap visited = NewObjectMap();
    {
        CloneRun run(&origins, depth);
        RValue clone;
        RValue_InitUnset(&clone);
        run.CloneInto(&clone, source, depth);
        if (RValue_Kind(&clone) != VALUE_UNSET) {
            RValue_Release(result);
            RValue_Copy(result, &clone);
            RValue_Release(&clone);
        }
    }
    Fixup_Scriptrefs(result, depth, &origins, &visited);
    origins.Release();
    visited.Release();
}

void Variable_CloneInto(KVObjectBase* target, KVObjectBase* source, int32_t depth, RValue* (*newCell)())
{
    if (target == nullptr || source == nullptr || source->m_variableMap == nullptr || target == source) return;
    ObjectMap origins = NewObjectMap();
    ObjectMap visited = NewObjectMap();
    origins.Insert(source, target);
    if (target->m_variableMap == nullptr) target->m_variableMap = VariableMap::Create();
    const bool instanceTarget = target->Kind() == OBJECT_KIND_INSTANCE;
    {
        CloneRun run(&origins, depth);
        const VariableMap* map = source->m_variableMap;
        for (uint32_t slot = 0; slot < map->capacity; ++slot) {
            if (map->entries[slot].hash == 0) continue;
            const int32_t id = map->entries[slot].id;
            const RValue* value = map->entries[slot].cell;
            RValue* cell = newCell();
            RValue_InitUnset(cell);
            // An unset member stays unset in the copy; it is not an error to
            // copy an instance that declared a variable it never wrote.
            if (RValue_Kind(value) != VALUE_UNSET) run.CloneInto(cell, value, depth);
            if (instanceTarget && id > 0 && Variable_BuiltIn_IsInstanceVariable(id)) {
                Variable_SetOnObject(target, id, ARRAY_INDEX_NONE, cell);
                RValue_Release(cell);
                VariableCell_Free(cell, nullptr);
                continue;
            }
            if (RValue* old = target->m_variableMap->Remove(id)) {
                RValue_Release(old);
                VariableCell_Free(old, nullptr);
            }
            target->m_variableMap->Insert(id, cell);
            if (RValue_Kind(cell) == VALUE_OBJECT && cell->obj != nullptr) GC_WriteBarrier(target, cell->obj);
            if (RValue_Kind(cell) == VALUE_ARRAY && cell->arr != nullptr) GC_WriteBarrier(target, cell->arr->holder);
        }
        GC_ChildrenMoved(target);
        run.ForgetClones();
    }
    RValue targetValue;
    RValue_InitObject(&targetValue, target);
    Fixup_Scriptrefs(&targetValue, depth, &origins, &visited);
    origins.Release();
    visited.Release();
}
