// The base of every collectable object that script code can see: structs,
// instances, methods, weak references, array holders, engine proxies. Each
// one has a slot in the global object table, a collector generation and a
// map from variable ids to value cells holding its members.
#pragma once

#include <cstdint>

#include "runtime/rvalue.h"

struct VariableMap;
struct GCThreadRecord;
class CWeakRef;
class KVObjectBase;

enum ObjectKind : int32_t {
    OBJECT_KIND_STRUCT = 0,
    OBJECT_KIND_INSTANCE = 1,
    OBJECT_KIND_PROPERTY_PAIR = 2,
    OBJECT_KIND_METHOD = 3,
    OBJECT_KIND_ACCESSOR = 4,
    OBJECT_KIND_ARRAY_HOLDER = 5,
    OBJECT_KIND_WEAKREF = 6,
    OBJECT_KIND_CONTAINER = 7,
    OBJECT_KIND_SEQUENCE = 8,
    OBJECT_KIND_SEQUENCE_INSTANCE = 9,
    OBJECT_KIND_SEQUENCE_TRACK = 10,
    OBJECT_KIND_ANIM_CURVE = 11,
    OBJECT_KIND_ANIM_CURVE_CHANNEL = 12,
    OBJECT_KIND_CURVE_POINT = 13,
    OBJECT_KIND_KEYFRAME_STORE = 14,
    OBJECT_KIND_KEYFRAME = 15,
    OBJECT_KIND_TRACK_KEY = 16,
    OBJECT_KIND_TRACK_EVAL_NODE = 18,
    OBJECT_KIND_NINE_SLICE = 20,
    OBJECT_KIND_FILTER_HOST = 21,
    OBJECT_KIND_EFFECT_INSTANCE = 22,
    OBJECT_KIND_SKELETON_SKIN = 23,
    OBJECT_KIND_AUDIO_BUS = 26,
    OBJECT_KIND_AUDIO_EFFECT = 27,
    OBJECT_KIND_ZIP_FILE = 28,
    OBJECT_KIND_NATIVE_PROTOTYPE = 29,
};
constexpr int32_t OBJECT_KIND_COUNT = 30;

// Object flags.
constexpr int32_t OBJECT_FLAG_EXTENSIBLE = 0x1;
constexpr int32_t OBJECT_FLAG_DISPOSED = 0x2;
constexpr int32_t OBJECT_FLAG_QUEUED = 0x10;
constexpr int32_t OBJECT_FLAG_REMEMBERED = 0x20;
constexpr int32_t OBJECT_FLAG_REMEMBERED_MANY = 0x40;
// The collector's own bits: the object waits in the mark queue, or is in one
// (or several) remembered sets. They say where the collector keeps the
// object, so the collector alone clears them (it lets go of the object then);
// code that sets an object's flags afresh keeps them (ResetFlags).
constexpr int32_t OBJECT_FLAGS_OF_COLLECTOR = OBJECT_FLAG_QUEUED | OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_REMEMBERED_MANY;

// Property flags of a member cell.
constexpr uint32_t PROPERTY_ENUMERABLE = 0x1;
constexpr uint32_t PROPERTY_CONFIGURABLE = 0x2;
constexpr uint32_t PROPERTY_WRITABLE = 0x4;

// The property hooks every script-visible object carries. Null means the
// object uses the nearest hook along its prototype chain.
using ObjectGetHook = void (*)(KVObjectBase* object, RValue* out, const char* name);
using ObjectDeleteHook = void (*)(KVObjectBase* object, RValue* out, const char* name, bool strict);
using ObjectPutHook = int32_t (*)(KVObjectBase* object, const char* name, RValue* value, bool throwFlag);

class CInstanceBase {
public:
    virtual ~CInstanceBase() = default;
    // The cell to read for a variable id.
    virtual RValue* LookupVariable(int32_t id) = 0;
    // The cell in the object's own map, created when missing.
    virtual RValue* OwnVariable(int32_t id) = 0;
};

class KVObjectBase : public CInstanceBase {
public:
    // A collectable base; the creator registers it (Register) right after.
    KVObjectBase(uint32_t indexedCount, uint32_t defaultMemberKind);
    // An object of the given kind that stays outside the collector: never
    // registered, deleted by whoever made it.
    explicit KVObjectBase(ObjectKind kind);
    ~KVObjectBase() override;
    KVObjectBase(const KVObjectBase&) = delete;
    KVObjectBase& operator=(const KVObjectBase&) = delete;

    // --- The ten virtual operations, in slot order (destructor above) ---
    // Own map, then the prototype chain, else a new own cell. A member that
    // holds a "Property" accessor reads through its getter into a fresh
    // nursery cell.
    RValue* LookupVariable(int32_t id) override;
    RValue* OwnVariable(int32_t id) override;
    // True when the object was newly marked in this cycle; queues what it
    // references.
    virtual bool Mark(uint32_t* bitmap, int32_t slotCount);
    virtual void MarkLeaf(uint32_t* bitmap, int32_t slotCount);
    virtual void MarkChildrenShallow(uint32_t* bitmap, int32_t slotCount);
    // Releases the object on the main thread.
    virtual void Free(bool keepMap);
    // Releases the object's members on the collector thread.
    virtual void ThreadFree(bool keepMap, GCThreadRecord* record);
    virtual void ClearWeakRefs();
    // The "@@Dispose@@" member's cell while the game runs, else null.
    virtual RValue* GetDisposeMethod();

    ObjectKind Kind() const { return static_cast<ObjectKind>(m_kind); }
    bool IsExtensible() const { return (m_flags & OBJECT_FLAG_EXTENSIBLE) != 0; }
    // Sets the object's own flags afresh, keeping the collector's bits: a
    // write barrier may already have put the object in a remembered set, and
    // without its bit the sweep that frees it would leave it there.
    void ResetFlags(int32_t flags) { m_flags = (m_flags & OBJECT_FLAGS_OF_COLLECTOR) | flags; }

    // Puts the object in the object table with the current allocation
    // generation and cycle.
    void Register();
    RValue* GetOrAddVariable(int32_t id) { return OwnVariable(id); }
    // Own map only; null when absent.
    RValue* FindVariable(int32_t id) const;
    // Frees at once on the main thread: deleted, or recycled (kinds 0, 2, 4).
    void FreeNow(bool keepMap);
    // Releases the members; a small map is kept (emptied) when asked. With a
    // collector-thread record, strings and arrays are deferred to the main
    // thread and the cells gathered in the record.
    void ReleaseMap(bool keepMap, GCThreadRecord* record = nullptr);
    // ReleaseMap, and the prototype is let go.
    void FreeVariables(bool keepMap, GCThreadRecord* record);

    static void QueueForMark(KVObjectBase* object, bool force);
    static void AddWeakRef(KVObjectBase* target, CWeakRef* weakRef);
    void RemoveWeakRef(CWeakRef* weakRef);

    // One property row of a native class: a member served by accessors.
    struct NativeProperty {
        const char* name;
        RValue* (*getter)(KVObjectBase*, KVObjectBase*, RValue*, int32_t, RValue**);
        RValue* (*setter)(KVObjectBase*, KVObjectBase*, RValue*, int32_t, RValue**);
    };
    // Makes the object script-visible with the class's shared prototype,
    // built into *prototypeCell on first use.
    void BindNativePrototype(KVObjectBase** prototypeCell, const char* className, const char* prototypeClassName,
                             const NativeProperty* rows, int32_t rowCount);

    VariableMap* m_variableMap = nullptr;
    KVObjectBase* m_freeNext = nullptr;
    KVObjectBase* m_freePrevious = nullptr;
    KVObjectBase* m_prototype = nullptr;
    const char* m_className = nullptr;
    ObjectGetHook m_getHook = nullptr;
    ObjectDeleteHook m_deleteHook = nullptr;
    ObjectPutHook m_putHook = nullptr;
    CWeakRef** m_weakRefs = nullptr;
    uint32_t m_weakRefCount = 0;
    uint32_t m_indexedCount = 0;
    int32_t m_flags = OBJECT_FLAG_EXTENSIBLE;
    uint32_t m_indexedCapacity = 0;
    uint32_t m_markStamp = 0;
    int32_t m_generation = 0;
    uint32_t m_creationStamp = 0;
    int32_t m_slot = -1;
    int32_t m_kind = OBJECT_KIND_STRUCT;
    uint32_t m_defaultMemberKind = VALUE_UNSET;

private:
    RValue* AddMember(int32_t id);
};

RValue* Object_GetOrAddVariable(KVObjectBase* object, int32_t id);
// Structs, property pairs and accessors go back to a free list of their kind
// when freed; every other kind is deleted.
inline bool Object_IsRecycledKind(int32_t kind)
{
    return kind == OBJECT_KIND_STRUCT || kind == OBJECT_KIND_PROPERTY_PAIR || kind == OBJECT_KIND_ACCESSOR;
}

// --- Structs ---

// A struct from its kind's free list, else a new one; registered, flags 1.
KVObjectBase* Struct_Alloc(uint32_t indexedCount, uint32_t defaultMemberKind, int32_t kind);
// Deletes every object waiting on the per-kind free lists.
void Struct_FreeRecycledObjects();
// Objects waiting on a kind's free list.
int32_t Struct_RecycledCount(int32_t kind);
// Puts a list of recycled objects (linked through m_freeNext) in front of a
// kind's free list.
void Struct_PrependRecycled(int32_t kind, KVObjectBase* head, KVObjectBase* tail);

RValue* Struct_GetOrAddMember(KVObjectBase* object, const char* name);
RValue* Struct_FindMember(KVObjectBase* object, const char* name);
bool Struct_HasMember(KVObjectBase* object, const char* name);

// Makes a new struct a plain "Object" under the shared struct prototype.
void Struct_InitObjectPrototype(KVObjectBase* object);
// The prototype shared by plain structs (made on first use) and the one
// shared by methods; both forgotten when the collector shuts down.
KVObjectBase* Prototype_SharedStruct();
KVObjectBase* Prototype_SharedMethod();
// Puts the shared prototypes made so far into the root container.
void Prototype_KeepShared();
void Prototype_ForgetShared();

// --- Member setters: the member's cell, or null when the object is not
// extensible. The flags word is the member's property flags. ---
RValue* Struct_SetValueById(KVObjectBase* object, int32_t id, const RValue* value, uint32_t flags);
RValue* Struct_SetValue(KVObjectBase* object, const char* name, const RValue* value, uint32_t flags);
RValue* Struct_SetIntById(KVObjectBase* object, int32_t id, int32_t value, uint32_t flags);
RValue* Struct_SetInt(KVObjectBase* object, const char* name, int32_t value, uint32_t flags);
RValue* Struct_SetRealById(KVObjectBase* object, int32_t id, double value, uint32_t flags);
RValue* Struct_SetReal(KVObjectBase* object, const char* name, double value, uint32_t flags);
RValue* Struct_SetObjectById(KVObjectBase* object, int32_t id, KVObjectBase* value, uint32_t flags);
RValue* Struct_SetObject(KVObjectBase* object, const char* name, KVObjectBase* value, uint32_t flags);
RValue* Struct_SetStringById(KVObjectBase* object, int32_t id, const char* text, uint32_t flags);
RValue* Struct_SetString(KVObjectBase* object, const char* name, const char* text, uint32_t flags);
RValue* Struct_SetPtr(KVObjectBase* object, const char* name, void* pointer, uint32_t flags);
RValue* Struct_SetInt64ById(KVObjectBase* object, int32_t id, int64_t value, uint32_t flags);
RValue* Struct_SetInt64(KVObjectBase* object, const char* name, int64_t value, uint32_t flags);
RValue* Struct_SetBoolById(KVObjectBase* object, int32_t id, int32_t value, uint32_t flags);
RValue* Struct_SetBool(KVObjectBase* object, const char* name, int32_t value, uint32_t flags);
RValue* Struct_SetRefById(KVObjectBase* object, int32_t id, int64_t reference, uint32_t flags);
RValue* Struct_SetRef(KVObjectBase* object, const char* name, int64_t reference, uint32_t flags);

// Takes a counted reference for a value just copied into a member of `owner`
// (RValue_CountReference with `owner` as the write barrier's container).
void Struct_CopyRef(KVObjectBase* owner, RValue* cell, const RValue* source);

// --- The object table ---

class ObjectTable {
public:
    static constexpr int32_t kInitialCapacity = 128;

    void Init();
    // Frees the table's own storage (not the objects).
    void Release();
    bool IsReady() const { return m_slots != nullptr; }
    int32_t Add(KVObjectBase* object);
    void Remove(int32_t slot);
    // Moves the object in `from` into the free slot `to`.
    void Move(int32_t from, int32_t to);
    // The free-range hints become the single range [from, to], or none.
    void ResetFreeRanges(int32_t from, int32_t to);

    KVObjectBase* At(int32_t slot) const { return m_slots[slot]; }
    int32_t Capacity() const { return m_capacity; }
    int32_t LiveCount() const { return m_liveCount; }
    // Objects added since the table was made (wraps around).
    uint32_t AddCount() const { return m_addCount; }
    const uint32_t* Occupancy() const { return m_occupancy; }
    int32_t FreeRangeCount() const { return m_rangeCount; }

private:
    bool Grow();

    KVObjectBase** m_slots = nullptr;
    int32_t m_capacity = 0;
    int32_t m_liveCount = 0;
    uint32_t m_addCount = 0;
    int32_t m_scanStart = 0;
    int32_t* m_ranges = nullptr;  // {from, to} pairs
    int32_t m_rangeCount = 0;     // pairs
    int32_t m_rangeCapacity = 0;  // pairs
    uint32_t* m_occupancy = nullptr;
    int32_t m_occupancyWords = 0;
};

// The one table every collectable object is registered in.
ObjectTable& ObjectTable_Global();
int32_t ObjectTable_Add(KVObjectBase* object);
void ObjectTable_Remove(int32_t slot);

// An instance's id, for the integer and real conversions of object values.
int32_t Object_InstanceId(const KVObjectBase* instance);

// Reads the object's "toString" member and, when it is a method, calls it
// with the object as self. False when there is nothing to call.
bool Object_CallToString(KVObjectBase* object, RValue* result);
