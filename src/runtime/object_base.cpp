#include "runtime/object_base.h"

#include <cstring>

#include "runtime/array.h"
#include "runtime/builtin_variables.h"
#include "runtime/gc.h"
#include "runtime/gc_object_container.h"
#include "runtime/gc_thread.h"
#include "runtime/instance.h"
#include "runtime/memory_manager.h"
#include "runtime/object_runtime.h"
#include "runtime/primitive_conversions.h"
#include "runtime/property.h"
#include "runtime/property_model.h"
#include "runtime/runtime_settings.h"
#include "runtime/script_ref.h"
#include "runtime/variable_map.h"
#include "runtime/variable_names.h"
#include "runtime/weak_ref.h"

namespace {
constexpr const char* kObjectFile = "Runtime/ObjectBase";
constexpr const char* kAllocOffThread =
    "You are allocating a struct/array on a thread - this can also be caused by putting an object/array into a data "
    "structure (i.e. a ds_map) on a thread";

ObjectTable s_objectTable;
KVObjectBase* s_freeHeads[OBJECT_KIND_COUNT] = {};
KVObjectBase* s_structPrototype = nullptr;
KVObjectBase* s_methodPrototype = nullptr;

void PushFree(KVObjectBase* object)
{
    KVObjectBase*& head = s_freeHeads[object->m_kind];
    object->m_freePrevious = nullptr;
    object->m_freeNext = head;
    if (head != nullptr) head->m_freePrevious = object;
    head = object;
}

KVObjectBase* PopFree(int32_t kind)
{
    if (kind < 0 || kind >= OBJECT_KIND_COUNT) return nullptr;
    KVObjectBase* object = s_freeHeads[kind];
    if (object == nullptr) return nullptr;
    s_freeHeads[kind] = object->m_freeNext;
    if (object->m_freeNext != nullptr) object->m_freeNext->m_freePrevious = nullptr;
    object->m_freeNext = nullptr;
    object->m_freePrevious = nullptr;
    return object;
}

void SetBit(uint32_t* bits, int32_t slot) { bits[slot >> 5] |= 1u << (slot & 31); }
void ClearBit(uint32_t* bits, int32_t slot) { bits[slot >> 5] &= ~(1u << (slot & 31)); }

// The cell a setter writes: found or created, its counted content released,
// its kind and flags set; the caller stores the payload.
RValue* PrepareMember(KVObjectBase* object, int32_t id, uint32_t kind, uint32_t flags)
{
    if (object == nullptr || !object->IsExtensible() || id < 0) return nullptr;
    RValue* cell = object->GetOrAddVariable(id);
    if (RValue_IsCounted(cell)) RValue_FreePayload(cell);
    cell->kind = kind;
    cell->flags = flags;
    return cell;
}

int32_t NameId(const char* name) { return name ? Variable_FindOrAddSlot(name) : -1; }

// Searches the own map and then the prototype chain; creates nothing.
RValue* FindAlongChain(KVObjectBase* object, int32_t id)
{
    for (KVObjectBase* holder = object; holder != nullptr; holder = holder->m_prototype) {
        RValue* cell = holder->FindVariable(id);
        if (cell != nullptr) return cell;
    }
    return nullptr;
}
}  // namespace

// --- Object table ---

void ObjectTable::Init()
{
    m_capacity = kInitialCapacity;
    m_slots = static_cast<KVObjectBase**>(
        MemoryManager_Alloc(sizeof(KVObjectBase*) * m_capacity, kObjectFile, __LINE__, true));
    m_rangeCapacity = m_capacity;
    m_ranges = static_cast<int32_t*>(MemoryManager_Alloc(sizeof(int32_t) * 2 * m_rangeCapacity, kObjectFile, __LINE__, true));
    m_ranges[0] = 0;
    m_ranges[1] = m_capacity - 1;
    m_rangeCount = 1;
    m_occupancyWords = (m_capacity + 31) / 32;
    m_occupancy = static_cast<uint32_t*>(MemoryManager_Alloc(sizeof(uint32_t) * m_occupancyWords, kObjectFile, __LINE__, true));
    m_liveCount = 0;
    m_scanStart = 0;
}

void ObjectTable::Release()
{
    MemoryManager_Free(m_slots);
    MemoryManager_Free(m_ranges);
    MemoryManager_Free(m_occupancy);
    *this = ObjectTable{};
}

bool ObjectTable::Grow()
{
    int32_t oldCapacity = m_capacity;
    int32_t newCapacity = (oldCapacity * 3 + 3) / 2;
    void* slots = m_slots;
    MemoryManager_ReallocPtr(&slots, sizeof(KVObjectBase*) * newCapacity, kObjectFile, __LINE__);
    if (slots == nullptr) return false;
    m_slots = static_cast<KVObjectBase**>(slots);
    std::memset(m_slots + oldCapacity, 0, sizeof(KVObjectBase*) * (newCapacity - oldCapacity));
    m_capacity = newCapacity;

    if (m_rangeCapacity < newCapacity) {
        void* ranges = m_ranges;
        MemoryManager_ReallocPtr(&ranges, sizeof(int32_t) * 2 * newCapacity, kObjectFile, __LINE__);
        m_ranges = static_cast<int32_t*>(ranges);
        m_rangeCapacity = newCapacity;
    }
    ResetFreeRanges(oldCapacity, newCapacity - 1);

    int32_t words = (newCapacity + 31) / 32;
    void* bits = m_occupancy;
    MemoryManager_ReallocPtr(&bits, sizeof(uint32_t) * words, kObjectFile, __LINE__);
    m_occupancy = static_cast<uint32_t*>(bits);
    std::memset(m_occupancy + m_occupancyWords, 0, sizeof(uint32_t) * (words - m_occupancyWords));
    m_occupancyWords = words;
    return true;
}

int32_t ObjectTable::Add(KVObjectBase* object)
{
    GC_AssertMainThread(kAllocOffThread);
    if (m_slots == nullptr) Init();
    if (m_liveCount == m_capacity && !Grow()) return -1;

    int32_t slot = -1;
    while (m_rangeCount > 0) {
        int32_t* top = &m_ranges[2 * (m_rangeCount - 1)];
        int32_t candidate = top[0];
        if (top[1] < top[0] + 1) --m_rangeCount;
        else ++top[0];
        // The ranges are hints: a slot may have been taken since.
        if (candidate >= 0 && candidate < m_capacity && m_slots[candidate] == nullptr) {
            slot = candidate;
            break;
        }
    }
    if (slot < 0) {
        int32_t start = m_scanStart < m_capacity ? m_scanStart : 0;
        for (int32_t i = 0; i < m_capacity; ++i) {
            int32_t candidate = (start + i) % m_capacity;
            if (m_slots[candidate] == nullptr) {
                slot = candidate;
                break;
            }
        }
    }
    if (slot < 0) return -1;

    m_slots[slot] = object;
    m_scanStart = slot;
    SetBit(m_occupancy, slot);
    ++m_liveCount;
    ++m_addCount;
    return slot;
}

void ObjectTable::Remove(int32_t slot)
{
    if (m_slots == nullptr || slot < 0 || slot >= m_capacity) return;
    KVObjectBase* object = m_slots[slot];
    if (object == nullptr) return;
    m_slots[slot] = nullptr;
    if (m_rangeCount == m_rangeCapacity) {
        // Stale hints can pile up beyond the slot count; make room.
        void* ranges = m_ranges;
        MemoryManager_ReallocPtr(&ranges, sizeof(int32_t) * 4 * m_rangeCapacity, kObjectFile, __LINE__);
        m_ranges = static_cast<int32_t*>(ranges);
        m_rangeCapacity *= 2;
    }
    m_ranges[2 * m_rangeCount] = slot;
    m_ranges[2 * m_rangeCount + 1] = slot;
    ++m_rangeCount;
    if (slot < m_scanStart) m_scanStart = slot;
    ClearBit(m_occupancy, slot);
    --m_liveCount;
    object->m_slot = -1;
}

void ObjectTable::Move(int32_t from, int32_t to)
{
    KVObjectBase* object = m_slots[from];
    m_slots[to] = object;
    m_slots[from] = nullptr;
    ClearBit(m_occupancy, from);
    SetBit(m_occupancy, to);
    object->m_slot = to;
}

void ObjectTable::ResetFreeRanges(int32_t from, int32_t to)
{
    m_rangeCount = 0;
    if (from > to) return;
    m_ranges[0] = from;
    m_ranges[1] = to;
    m_rangeCount = 1;
}

ObjectTable& ObjectTable_Global() { return s_objectTable; }
int32_t ObjectTable_Add(KVObjectBase* object) { return s_objectTable.Add(object); }
void ObjectTable_Remove(int32_t slot) { s_objectTable.Remove(slot); }

// --- Construction ---

KVObjectBase::KVObjectBase(uint32_t indexedCount, uint32_t defaultMemberKind)
    : m_indexedCount(indexedCount),
      m_indexedCapacity(indexedCount),
      m_creationStamp(GC_CycleStamp()),
      m_defaultMemberKind(defaultMemberKind)
{
}

KVObjectBase::KVObjectBase(ObjectKind kind) : m_kind(kind) {}

KVObjectBase::~KVObjectBase()
{
    // Deleted by its owner while still registered: the collector must forget it.
    if (m_slot >= 0 || (m_flags & (OBJECT_FLAG_QUEUED | OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_REMEMBERED_MANY)))
        GC_ObjectDeleted(this);
    ReleaseMap(false);
    // A weak reference must never keep pointing at freed memory.
    KVObjectBase::ClearWeakRefs();
    m_indexedCount = 0;
    m_prototype = nullptr;
}

void KVObjectBase::Register()
{
    m_slot = ObjectTable_Add(this);
    m_generation = GC_AllocationGeneration();
    m_creationStamp = GC_CycleStamp();
    if (m_slot >= 0) GC_Generation(m_generation)->IncludeSlot(m_slot);
}

KVObjectBase* Struct_Alloc(uint32_t indexedCount, uint32_t defaultMemberKind, int32_t kind)
{
    KVObjectBase* object = PopFree(kind);
    if (object != nullptr) {
        if (object->m_indexedCapacity < indexedCount) object->m_indexedCapacity = indexedCount;
        object->m_indexedCount = indexedCount;
        object->m_prototype = nullptr;
        object->m_defaultMemberKind = defaultMemberKind;
        // Its creator sets the hooks it needs; none carry over from the last use.
        object->m_getHook = nullptr;
        object->m_deleteHook = nullptr;
        object->m_putHook = nullptr;
    } else {
        object = new KVObjectBase(indexedCount, defaultMemberKind);
    }
    object->m_kind = kind;
    object->Register();
    object->m_flags = OBJECT_FLAG_EXTENSIBLE;
    return object;
}

void Struct_FreeRecycledObjects()
{
    for (int32_t kind = 0; kind < OBJECT_KIND_COUNT; ++kind) {
        while (KVObjectBase* object = PopFree(kind)) delete object;
    }
}

int32_t Struct_RecycledCount(int32_t kind)
{
    if (kind < 0 || kind >= OBJECT_KIND_COUNT) return 0;
    int32_t count = 0;
    for (KVObjectBase* object = s_freeHeads[kind]; object != nullptr; object = object->m_freeNext) ++count;
    return count;
}

void Struct_PrependRecycled(int32_t kind, KVObjectBase* head, KVObjectBase* tail)
{
    if (head == nullptr || kind < 0 || kind >= OBJECT_KIND_COUNT) return;
    KVObjectBase* old = s_freeHeads[kind];
    tail->m_freeNext = old;
    if (old != nullptr) old->m_freePrevious = tail;
    head->m_freePrevious = nullptr;
    s_freeHeads[kind] = head;
}

// --- Members ---

RValue* KVObjectBase::AddMember(int32_t id)
{
    if (m_variableMap == nullptr) m_variableMap = VariableMap::Create();
    RValue* cell = VariableCell_Alloc();
    cell->i64 = 0;
    cell->flags = 0;
    cell->kind = m_defaultMemberKind;
    m_variableMap->Insert(id, cell);
    GC_ChildrenMoved(this);
    return cell;
}

RValue* KVObjectBase::LookupVariable(int32_t id)
{
    if (m_variableMap == nullptr) m_variableMap = VariableMap::Create();
    RValue* cell = FindAlongChain(this, id);
    if (cell == nullptr) return AddMember(id);
    if (Property_IsAccessor(cell)) {
        auto* out = static_cast<RValue*>(Nursery_Alloc(sizeof(RValue)));
        RValue_InitUndefined(out);
        Property_ReadCell(out, cell, this, PROPERTY_NO_INDEX);
        return out;
    }
    return cell;
}

RValue* KVObjectBase::OwnVariable(int32_t id)
{
    if (m_variableMap == nullptr) m_variableMap = VariableMap::Create();
    RValue* cell = m_variableMap->Find(id);
    return cell != nullptr ? cell : AddMember(id);
}

RValue* KVObjectBase::FindVariable(int32_t id) const
{
    return m_variableMap != nullptr ? m_variableMap->Find(id) : nullptr;
}

RValue* Object_GetOrAddVariable(KVObjectBase* object, int32_t id) { return object->GetOrAddVariable(id); }

RValue* Struct_GetOrAddMember(KVObjectBase* object, const char* name)
{
    int32_t id = NameId(name);
    return (object && id >= 0) ? object->GetOrAddVariable(id) : nullptr;
}

RValue* Struct_FindMember(KVObjectBase* object, const char* name)
{
    if (object == nullptr || name == nullptr) return nullptr;
    int32_t id = Variable_FindSlot(name);
    return id < 0 ? nullptr : object->FindVariable(id);
}

bool Struct_HasMember(KVObjectBase* object, const char* name)
{
    RValue* cell = Struct_FindMember(object, name);
    return cell != nullptr && RValue_Kind(cell) != VALUE_UNSET;
}

// --- Freeing ---

void KVObjectBase::ReleaseMap(bool keepMap, GCThreadRecord* record)
{
    VariableMap* map = m_variableMap;
    if (map == nullptr) return;
    ThreadCellList* cells = record ? &record->cells : nullptr;
    for (uint32_t i = 0; i < map->capacity; ++i) {
        if (map->entries[i].hash == 0) continue;
        RValue* cell = map->entries[i].cell;
        uint32_t kind = RValue_Kind(cell);
        if (record != nullptr && (kind == VALUE_STRING || kind == VALUE_ARRAY)) {
            // Counted without locks: the main thread releases these.
            record->deferred.Push(cell, 1);
            continue;
        }
        RValue_Release(cell);
        VariableCell_Free(cell, cells);
    }
    if (keepMap && map->capacity <= VariableMap::kInitialCapacity) {
        map->Clear();
    } else {
        VariableMap::Destroy(map);
        m_variableMap = nullptr;
    }
}

void KVObjectBase::Free(bool keepMap)
{
    ClearWeakRefs();
    ReleaseMap(keepMap);
    m_prototype = nullptr;
    // Structs, property pairs and accessors are recycled by the caller; any
    // other object ends here.
    if (!Object_IsRecycledKind(m_kind)) delete this;
}

void KVObjectBase::FreeVariables(bool keepMap, GCThreadRecord* record)
{
    ReleaseMap(keepMap, record);
    m_prototype = nullptr;
}

void KVObjectBase::ThreadFree(bool keepMap, GCThreadRecord* record)
{
    FreeVariables(keepMap, record);
    if (!Object_IsRecycledKind(m_kind)) delete this;
}

void KVObjectBase::FreeNow(bool keepMap)
{
    if (m_flags & (OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_REMEMBERED_MANY)) GC_ForgetObject(this);
    if (m_kind == OBJECT_KIND_METHOD) {
        ObjectTable_Remove(m_slot);
        ClearWeakRefs();
        delete this;
        return;
    }
    ObjectTable_Remove(m_slot);
    m_generation = 0;
    m_className = nullptr;
    m_prototype = nullptr;
    m_flags = OBJECT_FLAG_EXTENSIBLE;
    bool recycled = Object_IsRecycledKind(m_kind);
    Free(keepMap);  // deletes every kind that is not recycled
    if (recycled) PushFree(this);
}

// --- Weak references ---

void KVObjectBase::AddWeakRef(KVObjectBase* target, CWeakRef* weakRef)
{
    if (target == nullptr || weakRef == nullptr) return;
    void* list = target->m_weakRefs;
    MemoryManager_ReallocPtr(&list, sizeof(CWeakRef*) * (target->m_weakRefCount + 1), kObjectFile, __LINE__);
    target->m_weakRefs = static_cast<CWeakRef**>(list);
    target->m_weakRefs[target->m_weakRefCount++] = weakRef;
    GC_WriteBarrier(target, weakRef);
}

void KVObjectBase::RemoveWeakRef(CWeakRef* weakRef)
{
    for (uint32_t i = 0; i < m_weakRefCount; ++i) {
        if (m_weakRefs[i] != weakRef) continue;
        m_weakRefs[i] = m_weakRefs[m_weakRefCount - 1];
        --m_weakRefCount;
        return;
    }
}

void KVObjectBase::ClearWeakRefs()
{
    for (uint32_t i = 0; i < m_weakRefCount; ++i) m_weakRefs[i]->m_target = nullptr;
    MemoryManager_Free(m_weakRefs);
    m_weakRefs = nullptr;
    m_weakRefCount = 0;
}

// --- Setters ---

void Struct_CopyRef(KVObjectBase* owner, RValue* cell, const RValue* source)
{
    (void)cell;
    RValue_CountReference(source, owner);
}

RValue* Struct_SetValueById(KVObjectBase* object, int32_t id, const RValue* value, uint32_t flags)
{
    if (object == nullptr || !object->IsExtensible() || id < 0 || value == nullptr) return nullptr;
    RValue* cell = object->GetOrAddVariable(id);
    if (cell == value) {
        cell->flags = flags;
        return cell;
    }
    const RValue source = *value;  // the value may live in what the release frees
    const RValue old = *cell;
    GC_PushRoot(object);
    // The new reference is taken before the old one goes, so a value that
    // shares the old payload survives.
    if (RValue_IsCounted(&source)) Struct_CopyRef(object, cell, &source);
    if (RValue_IsCounted(cell)) RValue_FreePayload(cell);
    cell->kind = source.kind;
    cell->flags = source.flags;
    cell->i64 = source.i64;
    if (!RValue_IsCounted(&source) && RValue_Kind(&source) == VALUE_UNDEFINED) {
        uint32_t oldKind = RValue_Kind(&old);
        if (oldKind == VALUE_ARRAY && old.arr) GC_TouchGeneration(old.arr->holder);
        else if ((oldKind == VALUE_OBJECT || oldKind == VALUE_ACCESSOR) && old.obj) GC_TouchGeneration(old.obj);
    }
    GC_PopRoots(1);
    cell->flags = flags;
    return cell;
}

RValue* Struct_SetValue(KVObjectBase* object, const char* name, const RValue* value, uint32_t flags)
{
    return Struct_SetValueById(object, NameId(name), value, flags);
}

RValue* Struct_SetRealById(KVObjectBase* object, int32_t id, double value, uint32_t flags)
{
    RValue* cell = PrepareMember(object, id, VALUE_REAL, flags);
    if (cell != nullptr) cell->real = value;
    return cell;
}

RValue* Struct_SetReal(KVObjectBase* object, const char* name, double value, uint32_t flags)
{
    return Struct_SetRealById(object, NameId(name), value, flags);
}

RValue* Struct_SetIntById(KVObjectBase* object, int32_t id, int32_t value, uint32_t flags)
{
    return Struct_SetRealById(object, id, static_cast<double>(value), flags);
}

RValue* Struct_SetInt(KVObjectBase* object, const char* name, int32_t value, uint32_t flags)
{
    return Struct_SetIntById(object, NameId(name), value, flags);
}

RValue* Struct_SetObjectById(KVObjectBase* object, int32_t id, KVObjectBase* value, uint32_t flags)
{
    RValue* cell = PrepareMember(object, id, VALUE_OBJECT, flags);
    if (cell == nullptr) return nullptr;
    cell->obj = value;
    GC_WriteBarrier(object, value);
    return cell;
}

RValue* Struct_SetObject(KVObjectBase* object, const char* name, KVObjectBase* value, uint32_t flags)
{
    return Struct_SetObjectById(object, NameId(name), value, flags);
}

RValue* Struct_SetStringById(KVObjectBase* object, int32_t id, const char* text, uint32_t flags)
{
    RValue* cell = PrepareMember(object, id, VALUE_UNDEFINED, flags);
    if (cell != nullptr) RValue_InitString(cell, text);
    return cell;
}

RValue* Struct_SetString(KVObjectBase* object, const char* name, const char* text, uint32_t flags)
{
    return Struct_SetStringById(object, NameId(name), text, flags);
}

RValue* Struct_SetPtr(KVObjectBase* object, const char* name, void* pointer, uint32_t flags)
{
    RValue* cell = PrepareMember(object, NameId(name), VALUE_PTR, flags);
    if (cell != nullptr) cell->ptr = pointer;
    return cell;
}

RValue* Struct_SetInt64ById(KVObjectBase* object, int32_t id, int64_t value, uint32_t flags)
{
    RValue* cell = PrepareMember(object, id, VALUE_INT64, flags);
    if (cell != nullptr) cell->i64 = value;
    return cell;
}

RValue* Struct_SetInt64(KVObjectBase* object, const char* name, int64_t value, uint32_t flags)
{
    return Struct_SetInt64ById(object, NameId(name), value, flags);
}

RValue* Struct_SetBoolById(KVObjectBase* object, int32_t id, int32_t value, uint32_t flags)
{
    RValue* cell = PrepareMember(object, id, VALUE_BOOL, flags);
    if (cell != nullptr) cell->real = static_cast<double>(static_cast<uint8_t>(value));
    return cell;
}

RValue* Struct_SetBool(KVObjectBase* object, const char* name, int32_t value, uint32_t flags)
{
    return Struct_SetBoolById(object, NameId(name), value, flags);
}

RValue* Struct_SetRefById(KVObjectBase* object, int32_t id, int64_t reference, uint32_t flags)
{
    RValue* cell = PrepareMember(object, id, VALUE_REF, flags);
    if (cell != nullptr) cell->i64 = reference;
    return cell;
}

RValue* Struct_SetRef(KVObjectBase* object, const char* name, int64_t reference, uint32_t flags)
{
    return Struct_SetRefById(object, NameId(name), reference, flags);
}

// --- Prototypes ---

namespace {
KVObjectBase* MakeSharedPrototype(const char* className)
{
    KVObjectBase* prototype = Struct_Alloc(0, VALUE_UNSET, OBJECT_KIND_NATIVE_PROTOTYPE);
    prototype->m_className = className;
    GCObjectContainer_Add(prototype);
    return prototype;
}
}  // namespace

KVObjectBase* Prototype_SharedStruct()
{
    if (s_structPrototype == nullptr) {
        s_structPrototype = MakeSharedPrototype("struct");
        // Its members come after it is known, so that what they make finds it.
        Prototype_InitStruct(s_structPrototype);
    }
    return s_structPrototype;
}

KVObjectBase* Prototype_SharedMethod()
{
    if (s_methodPrototype == nullptr) s_methodPrototype = MakeSharedPrototype("[[Method]]");
    return s_methodPrototype;
}

void Prototype_KeepShared()
{
    GCObjectContainer_Add(s_structPrototype);
    GCObjectContainer_Add(s_methodPrototype);
}

void Prototype_ForgetShared()
{
    s_structPrototype = nullptr;
    s_methodPrototype = nullptr;
}

void Struct_InitObjectPrototype(KVObjectBase* object)
{
    if (object == nullptr) return;
    object->m_className = "Object";
    object->m_prototype = Prototype_SharedStruct();
    GC_WriteBarrier(object, object->m_prototype);
}

void KVObjectBase::BindNativePrototype(KVObjectBase** prototypeCell, const char* className,
                                       const char* prototypeClassName, const NativeProperty* rows, int32_t rowCount)
{
    m_flags |= OBJECT_FLAG_EXTENSIBLE;
    m_className = className;
    Object_SetDefaultHooks(this);
    if (prototypeCell == nullptr) return;
    if (*prototypeCell == nullptr) {
        KVObjectBase* shared = Prototype_SharedStruct();
        KVObjectBase* prototype = Struct_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
        prototype->m_flags |= OBJECT_FLAG_EXTENSIBLE;
        prototype->m_prototype = shared;
        GC_WriteBarrier(prototype, shared);
        prototype->m_className = prototypeClassName;
        prototype->m_kind = OBJECT_KIND_NATIVE_PROTOTYPE;
        prototype->m_getHook = KVObjectBase_GetOwnProperty;
        for (int32_t i = 0; i < rowCount; ++i) {
            KVObjectBase* accessor = Property_Create(nullptr, rows[i].getter, rows[i].setter);
            int32_t id = Variable_BuiltIn_Find(rows[i].name);
            if (id < 0) id = Variable_FindOrAddSlot(rows[i].name);
            Struct_SetObjectById(prototype, id, accessor, 0);
        }
        GCObjectContainer_Add(prototype);
        *prototypeCell = prototype;
    }
    m_prototype = *prototypeCell;
    GC_WriteBarrier(this, m_prototype);
}

// --- Conversions used by the value routines ---

int32_t Object_InstanceId(const KVObjectBase* instance)
{
    return static_cast<const CInstance*>(instance)->m_id;
}

bool Object_CallToString(KVObjectBase* object, RValue* result)
{
    if (object == nullptr) return false;
    int32_t id = Variable_FindSlot("toString");
    if (id < 0) return false;
    RValue* cell = FindAlongChain(object, id);
    if (cell == nullptr) return false;
    // The whole-variable read: an accessor's getter gives the member.
    RValue member;
    RValue_InitUndefined(&member);
    Array_WriteSlot(&member, cell, object, ARRAY_NO_INDEX, false, false);
    bool called = false;
    try {
        if (JS_IsCallable(&member)) called = Method_CallAsSelf(object, result, &member, 0, nullptr) == 0;
    } catch (...) {
        RValue_Release(&member);
        throw;
    }
    RValue_Release(&member);
    return called;
}
