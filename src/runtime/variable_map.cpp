#include "runtime/variable_map.h"

#include <bit>
#include <type_traits>
#include <utility>

#include "runtime/memory_manager.h"
#include "runtime/memory_pools.h"

namespace {
constexpr const char* kMapFile = "Runtime/VariableMap";

// 16-byte cells in 1 MiB pages: 65,535 cells a page.
constinit CBucket<16, 0x100000, true> s_cellPool;
RValue* s_freeCells = nullptr;
int32_t s_freeCellCount = 0;

RValue* NextFree(const RValue* cell) { return static_cast<RValue*>(cell->ptr); }

template <typename Entry>
Entry* AllocEntries(uint32_t capacity, int line)
{
    return static_cast<Entry*>(MemoryManager_Alloc(sizeof(Entry) * capacity, kMapFile, line, true));
}

uint32_t Threshold(uint32_t capacity, double factor) { return static_cast<uint32_t>(capacity * factor); }

uint32_t Displacement(uint32_t capacity, uint32_t mask, uint32_t slot, uint32_t hash)
{
    return (capacity + slot - (hash & mask)) & mask;
}

// Robin Hood insertion of an entry known not to be present under another
// key. `same` says whether a resident entry has the new entry's key; such an
// entry is handed to `onReplace` and overwritten. Returns true on a
// replacement. `longest`, when given, tracks the longest probe seen.
template <typename Entry, typename Same, typename OnReplace>
bool ProbeInsert(Entry* entries, uint32_t capacity, uint32_t mask, Entry entry, Same same, OnReplace onReplace,
                 uint32_t* longest)
{
    uint32_t slot = entry.hash & mask;
    uint32_t probe = 0;
    bool evicted = false;
    for (;;) {
        Entry& resident = entries[slot];
        if (resident.hash == 0) {
            resident = entry;
            if (longest && probe > *longest) *longest = probe;
            return false;
        }
        if (!evicted && resident.hash == entry.hash && same(resident, entry)) {
            onReplace(&resident);
            resident = entry;
            return true;
        }
        uint32_t residentProbe = Displacement(capacity, mask, slot, resident.hash);
        if (residentProbe < probe) {
            if (longest && probe > *longest) *longest = probe;
            std::swap(resident, entry);
            probe = residentProbe;
            evicted = true;
        }
        slot = (slot + 1) & mask;
        ++probe;
    }
}

// The slot of the entry with this hash and key, or -1. Stops early as soon as
// a resident sits closer to its home than the probe has come.
template <typename Entry, typename Same>
int64_t ProbeFind(const Entry* entries, uint32_t capacity, uint32_t mask, uint32_t hash, Same same)
{
    if (entries == nullptr) return -1;
    uint32_t slot = hash & mask;
    for (uint32_t probe = 0; probe <= mask; ++probe) {
        const Entry& resident = entries[slot];
        if (resident.hash == 0) return -1;
        if (resident.hash == hash && same(resident)) return slot;
        if (Displacement(capacity, mask, slot, resident.hash) < probe) return -1;
        slot = (slot + 1) & mask;
    }
    return -1;
}

// Removes the entry at `slot` by shifting its displaced followers back.
template <typename Entry>
void ShiftBack(Entry* entries, uint32_t capacity, uint32_t mask, uint32_t slot)
{
    uint32_t hole = slot;
    for (;;) {
        uint32_t next = (hole + 1) & mask;
        const Entry& follower = entries[next];
        if (follower.hash == 0 || Displacement(capacity, mask, next, follower.hash) == 0) break;
        entries[hole] = follower;
        hole = next;
    }
    entries[hole] = Entry{};
}

// A hash of 0 would read as an empty entry, so it is moved to 1; keys are
// compared as well, so the collision costs nothing but a probe.
uint32_t NonZero(uint32_t hash) { return hash == 0 ? 1 : hash; }

// Puts the live entries of an old table into the map's fresh one; no key
// occurs twice, so nothing is compared.
template <typename Entry>
void Reinsert(Entry* entries, uint32_t capacity, uint32_t mask, const Entry* old, uint32_t oldCapacity,
              uint32_t* longest)
{
    for (uint32_t i = 0; i < oldCapacity; ++i) {
        if (old[i].hash == 0) continue;
        ProbeInsert(entries, capacity, mask, old[i], [](auto&, auto&) { return false; }, [](auto*) {}, longest);
    }
}

// --- The shared body of ObjectMap and IntObjectMap ---

template <typename Map>
void InitProbedMap(Map* map, uint32_t newCapacity, int line)
{
    map->capacity = newCapacity;
    map->count = 0;
    map->mask = newCapacity - 1;
    map->threshold = Threshold(newCapacity, 0.6);
    map->threshold2 = Threshold(newCapacity, 0.4);
    map->longestProbe = 0;
    map->entries = AllocEntries<std::remove_pointer_t<decltype(map->entries)>>(newCapacity, line);
}

// Re-inserts the live entries into a table of the new capacity, keeping the
// count and the replace callback.
template <typename Map>
void ResizeProbedMap(Map* map, uint32_t newCapacity)
{
    auto* old = map->entries;
    const uint32_t oldCapacity = map->capacity;
    const uint32_t live = map->count;
    auto callback = map->replace;
    map->Init(newCapacity);
    map->replace = callback;
    Reinsert(map->entries, map->capacity, map->mask, old, oldCapacity, &map->longestProbe);
    map->count = live;
    MemoryManager_Free(old);
}

// Grows the table (creating it on first use) when it is too full or its
// probes run long.
template <typename Map>
void MakeRoomForInsert(Map* map)
{
    if (map->entries == nullptr) map->Init(8);
    if (map->count > map->threshold || (map->longestProbe > 16 && map->count > map->threshold2))
        ResizeProbedMap(map, map->capacity * 2);
}

template <typename Map>
void ReleaseProbedMap(Map* map)
{
    MemoryManager_Free(map->entries);
    map->entries = nullptr;
    map->capacity = map->count = map->mask = map->threshold = map->threshold2 = map->longestProbe = 0;
}
}  // namespace

// --- Value cells ---

RValue* VariableCell_Alloc()
{
    RValue* cell = s_freeCells;
    if (cell != nullptr) {
        s_freeCells = NextFree(cell);
        --s_freeCellCount;
        return cell;
    }
    cell = static_cast<RValue*>(s_cellPool.Alloc(false));
    if (cell == nullptr) {
        // The pool could not add a page; the heap may still have room.
        cell = static_cast<RValue*>(MemoryManager_Alloc(sizeof(RValue), kMapFile, __LINE__, true));
    }
    return cell;
}

void VariableCell_Free(RValue* cell, ThreadCellList* threadList)
{
    if (cell == nullptr) return;
    if (threadList != nullptr) {
        cell->ptr = threadList->head;
        if (threadList->head == nullptr) threadList->tail = cell;
        threadList->head = cell;
        ++threadList->count;
        return;
    }
    cell->ptr = s_freeCells;
    s_freeCells = cell;
    ++s_freeCellCount;
}

void VariableCells_Splice(ThreadCellList* list)
{
    if (list->head != nullptr) {
        list->tail->ptr = s_freeCells;
        s_freeCells = list->head;
        s_freeCellCount += list->count;
    }
    *list = ThreadCellList{};
}

int64_t VariableCells_Bytes() { return 16 * (static_cast<int64_t>(s_freeCellCount) + s_cellPool.FreeCount()); }

int32_t VariableCells_FreeListCount() { return s_freeCellCount; }

// --- Hash functions ---

uint32_t Hash_Pointer(const void* pointer)
{
    auto p = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(pointer));
    return static_cast<uint32_t>((p >> 6) * 7 + 1) & 0x7FFFFFFF;
}

uint32_t Hash_IntGolden(int32_t n)
{
    return 1u - static_cast<uint32_t>(n) * 1640531535u;
}

// --- VariableMap ---

VariableMap* VariableMap::Create(uint32_t capacity)
{
    auto* map = static_cast<VariableMap*>(MemoryManager_Alloc(sizeof(VariableMap), kMapFile, __LINE__, true));
    map->Init(capacity);
    return map;
}

void VariableMap::Destroy(VariableMap* map)
{
    if (map == nullptr) return;
    MemoryManager_Free(map->entries);
    MemoryManager_Free(map);
}

void VariableMap::Init(uint32_t newCapacity)
{
    capacity = newCapacity;
    count = 0;
    mask = newCapacity - 1;
    threshold = Threshold(newCapacity, 0.6);
    entries = AllocEntries<VariableMapEntry>(newCapacity, __LINE__);
}

RValue* VariableMap::Find(int32_t id) const
{
    if (HashOf(id) == 0) return nullptr;  // no valid id hashes to the empty mark
    int64_t slot = ProbeFind(entries, capacity, mask, HashOf(id), [id](const VariableMapEntry& e) { return e.id == id; });
    return slot < 0 ? nullptr : entries[slot].cell;
}

void VariableMap::Insert(int32_t id, RValue* cell)
{
    if (HashOf(id) == 0) return;
    if (count > threshold) {
        VariableMapEntry* old = entries;
        uint32_t oldCapacity = capacity;
        uint32_t live = count;
        Init(capacity * 2);
        Reinsert(entries, capacity, mask, old, oldCapacity, nullptr);
        count = live;
        MemoryManager_Free(old);
    }
    ++count;
    VariableMapEntry entry{cell, id, HashOf(id)};
    bool replaced = ProbeInsert(
        entries, capacity, mask, entry, [](const VariableMapEntry& a, const VariableMapEntry& b) { return a.id == b.id; },
        [](VariableMapEntry*) {}, nullptr);
    if (replaced) --count;
}

RValue* VariableMap::Remove(int32_t id)
{
    if (HashOf(id) == 0) return nullptr;
    int64_t slot = ProbeFind(entries, capacity, mask, HashOf(id), [id](const VariableMapEntry& e) { return e.id == id; });
    if (slot < 0) return nullptr;
    RValue* cell = entries[slot].cell;
    ShiftBack(entries, capacity, mask, static_cast<uint32_t>(slot));
    --count;
    return cell;
}

void VariableMap::Clear()
{
    for (uint32_t i = 0; i < capacity; ++i) entries[i] = VariableMapEntry{};
    count = 0;
}

// --- ObjectMap ---

void ObjectMap::Init(uint32_t newCapacity) { InitProbedMap(this, newCapacity, __LINE__); }

void ObjectMap::Resize(uint32_t newCapacity) { ResizeProbedMap(this, newCapacity); }

void ObjectMap::Insert(const void* key, void* value)
{
    MakeRoomForInsert(this);
    ++count;
    ObjectMapEntry entry{value, key, NonZero(Hash_Pointer(key))};
    bool replaced = ProbeInsert(
        entries, capacity, mask, entry, [](const ObjectMapEntry& a, const ObjectMapEntry& b) { return a.key == b.key; },
        [this](ObjectMapEntry* old) {
            if (replace) replace(this, old);
        },
        &longestProbe);
    if (replaced) --count;
}

void* ObjectMap::Find(const void* key) const
{
    int64_t slot = ProbeFind(entries, capacity, mask, NonZero(Hash_Pointer(key)),
                             [key](const ObjectMapEntry& e) { return e.key == key; });
    return slot < 0 ? nullptr : entries[slot].value;
}

bool ObjectMap::Remove(const void* key)
{
    int64_t slot = ProbeFind(entries, capacity, mask, NonZero(Hash_Pointer(key)),
                             [key](const ObjectMapEntry& e) { return e.key == key; });
    if (slot < 0) return false;
    if (replace) replace(this, &entries[slot]);
    ShiftBack(entries, capacity, mask, static_cast<uint32_t>(slot));
    --count;
    return true;
}

void ObjectMap::Clear()
{
    if (entries == nullptr) return;
    for (uint32_t i = 0; i < capacity; ++i) {
        if (entries[i].hash == 0) continue;
        if (replace) replace(this, &entries[i]);
        entries[i] = ObjectMapEntry{};
    }
    count = 0;
    longestProbe = 0;
}

void ObjectMap::Release() { ReleaseProbedMap(this); }

uint32_t ObjectMap_ShrunkCapacity(uint32_t count, uint32_t minimum)
{
    auto wanted = static_cast<uint32_t>(static_cast<float>(count) * 1.6666666f);
    if (wanted < minimum) wanted = minimum;
    return std::bit_ceil(wanted);
}

// --- IntObjectMap ---

void IntObjectMap::Init(uint32_t newCapacity) { InitProbedMap(this, newCapacity, __LINE__); }

void IntObjectMap::Insert(int32_t key, KVObjectBase* object)
{
    MakeRoomForInsert(this);
    ++count;
    IntObjectMapEntry entry{object, key, NonZero(Hash_IntGolden(key) & 0x7FFFFFFF)};
    bool replaced = ProbeInsert(
        entries, capacity, mask, entry,
        [](const IntObjectMapEntry& a, const IntObjectMapEntry& b) { return HashKey_EqualInt(a.key, b.key); },
        [this](IntObjectMapEntry* old) {
            if (replace) replace(this, old);
        },
        &longestProbe);
    if (replaced) --count;
}

KVObjectBase* IntObjectMap::Find(int32_t key) const
{
    int64_t slot = ProbeFind(entries, capacity, mask, NonZero(Hash_IntGolden(key) & 0x7FFFFFFF),
                             [key](const IntObjectMapEntry& e) { return HashKey_EqualInt(e.key, key); });
    return slot < 0 ? nullptr : entries[slot].object;
}

void IntObjectMap::Release() { ReleaseProbedMap(this); }
