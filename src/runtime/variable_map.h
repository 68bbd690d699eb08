// The member maps of collectable objects and the value cells their members
// live in, plus the two small hash maps of the object model: the
// pointer-keyed ObjectMap (root container, remembered sets) and the int-keyed
// IntObjectMap.
//
// All three maps use open addressing with Robin Hood probing over a
// power-of-two table; a hash of 0 marks an empty entry, and removal shifts the
// displaced followers back, so there are no tombstones.
#pragma once

#include <cstdint>

#include "runtime/rvalue.h"

// --- Value cells ---
//
// Every member of a struct or instance lives in its own cell, so a member's
// address stays valid while its map grows. Free cells are threaded through
// their first word. The global free list belongs to the main thread; the
// collector thread gathers the cells it frees on a list of its own, which the
// main thread splices back in one go.

struct ThreadCellList {
    RValue* head = nullptr;
    RValue* tail = nullptr;
    int32_t count = 0;
};

// A cell from the global free list, else from the cell pool. Its content is
// whatever the previous user left; callers initialise it.
RValue* VariableCell_Alloc();
// Back onto the thread's list when one is given, else onto the global list.
void VariableCell_Free(RValue* cell, ThreadCellList* threadList);
// Puts a thread-side list in front of the global free list and empties it.
void VariableCells_Splice(ThreadCellList* list);
// Bytes held by free cells (global list and pool), for memory statistics.
int64_t VariableCells_Bytes();
int32_t VariableCells_FreeListCount();

// --- Hash functions ---

uint32_t Hash_Pointer(const void* pointer);
uint32_t Hash_IntGolden(int32_t n);
inline bool HashKey_EqualInt(int32_t a, int32_t b) { return a == b; }

// --- VariableMap: variable id -> value cell ---

struct VariableMapEntry {
    RValue* cell;
    int32_t id;
    uint32_t hash;  // 0 = empty
};

struct VariableMap {
    uint32_t capacity;
    uint32_t count;
    uint32_t mask;
    uint32_t threshold;
    VariableMapEntry* entries;

    static constexpr uint32_t kInitialCapacity = 8;

    // A new map of the given capacity (a power of two), and its disposal
    // (entries and header; the cells are the caller's).
    static VariableMap* Create(uint32_t capacity = kInitialCapacity);
    static void Destroy(VariableMap* map);

    void Init(uint32_t newCapacity);
    RValue* Find(int32_t id) const;
    void Insert(int32_t id, RValue* cell);
    // Takes the entry out and returns its cell, or null when the id is absent.
    RValue* Remove(int32_t id);
    // Empties the map without touching the cells.
    void Clear();

    static uint32_t HashOf(int32_t id) { return (static_cast<uint32_t>(id) + 1) & 0x7FFFFFFF; }
};

// --- ObjectMap: pointer -> pointer ---

struct ObjectMapEntry {
    void* value;
    const void* key;
    uint32_t hash;  // 0 = empty
};

struct ObjectMap;
// Called with an entry that is replaced or removed.
using ObjectMapReplaceCallback = void (*)(ObjectMap* map, ObjectMapEntry* entry);

struct ObjectMap {
    uint32_t capacity;
    uint32_t count;
    uint32_t mask;
    uint32_t threshold;
    ObjectMapEntry* entries;
    ObjectMapReplaceCallback replace;
    uint32_t longestProbe;
    uint32_t threshold2;

    void Init(uint32_t newCapacity);
    void Insert(const void* key, void* value);
    bool Remove(const void* key);
    void* Find(const void* key) const;
    bool Contains(const void* key) const { return Find(key) != nullptr; }
    // Re-inserts the live entries into a table of the new capacity.
    void Resize(uint32_t newCapacity);
    // Calls the replace callback for each live entry and empties the map at
    // its capacity.
    void Clear();
    // Frees the entries; the map must be initialised again before use.
    void Release();

    template <typename F>
    void ForEach(F&& visit) const
    {
        for (uint32_t i = 0; i < capacity; ++i)
            if (entries[i].hash != 0) visit(entries[i]);
    }
};

// The remembered sets of the collector's generations are ObjectMaps.
using RememberedSet = ObjectMap;

// The capacity an ObjectMap of `count` entries shrinks to: the next power of
// two at or above count x 1.6666666 (in single precision), at least `minimum`.
uint32_t ObjectMap_ShrunkCapacity(uint32_t count, uint32_t minimum);

// --- IntObjectMap: int -> object ---

class KVObjectBase;

struct IntObjectMapEntry {
    KVObjectBase* object;
    int32_t key;
    uint32_t hash;  // 0 = empty
};

struct IntObjectMap {
    uint32_t capacity;
    uint32_t count;
    uint32_t mask;
    uint32_t threshold;
    IntObjectMapEntry* entries;
    void (*replace)(IntObjectMap* map, IntObjectMapEntry* entry);
    uint32_t longestProbe;
    uint32_t threshold2;

    void Init(uint32_t newCapacity);
    void Insert(int32_t key, KVObjectBase* object);
    KVObjectBase* Find(int32_t key) const;
    void Release();
};
