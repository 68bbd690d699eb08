#include "data/containers/ds_tables.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "data/containers/ds_grid.h"
#include "data/containers/ds_list.h"
#include "data/containers/ds_map.h"
#include "data/containers/ds_priority.h"
#include "data/containers/ds_queue.h"
#include "data/containers/ds_stack.h"
#include "platform/system/mutex.h"
#include "runtime/error.h"
#include "runtime/memory_manager.h"

namespace {
constexpr const char* kTablesFile = "data/containers/ds_tables";
constexpr int32_t kTableGrowth = 16;

template <typename T>
struct DsTable {
    T** slots = nullptr;
    int32_t used = 0;
    int32_t capacity = 0;
    // No slot below this one is empty: the scan for the lowest empty slot
    // starts here, and gives the same index as a scan from 0.
    int32_t firstFree = 0;

    T* At(int32_t index) const { return (index >= 0 && index < used) ? slots[index] : nullptr; }

    T** Slots(int32_t* usedOut) const
    {
        if (usedOut) *usedOut = used;
        return slots;
    }

    int32_t Alloc(T* container)
    {
        for (int32_t i = firstFree; i < used; ++i) {
            if (slots[i] == nullptr) {
                slots[i] = container;
                firstFree = i + 1;
                return i;
            }
        }
        if (used >= capacity) {
            // Growth in proportion to the table keeps a burst of new
            // containers (a map for each received packet) from copying the
            // whole table again every few containers.
            int32_t grown = used + std::max(kTableGrowth, used / 2);
            void* block = MemoryManager_Realloc(slots, sizeof(T*) * static_cast<size_t>(grown), kTablesFile, __LINE__,
                                                true);
            if (block == nullptr) return -1;  // the memory manager has reported it
            slots = static_cast<T**>(block);
            capacity = grown;
        }
        slots[used] = container;
        firstFree = used + 1;
        return used++;
    }

    // Files a new container; -1 (and the container deleted) when the table
    // cannot grow.
    int32_t File(T* container)
    {
        int32_t index = Alloc(container);
        if (index < 0) delete container;
        return index;
    }

    // Empties the slot and hands back what it held.
    T* Take(int32_t index)
    {
        T* container = At(index);
        if (container) Empty(index);
        return container;
    }

    // Deletes the container of the index (kinds without nested structures);
    // false when the slot held none.
    bool Delete(int32_t index)
    {
        T* container = Take(index);
        delete container;
        return container != nullptr;
    }

    void Empty(int32_t index)
    {
        slots[index] = nullptr;
        if (index < firstFree) firstFree = index;
    }

    int32_t Stats(int32_t* last, int32_t* slotCount) const
    {
        int32_t live = 0;
        int32_t highest = -1;
        for (int32_t i = 0; i < used; ++i) {
            if (slots[i] == nullptr) continue;
            ++live;
            highest = i;
        }
        if (last) *last = highest;
        if (slotCount) *slotCount = used;
        return live;
    }
};

DsTable<CDS_Map> s_maps;
DsTable<CDS_List> s_lists;
DsTable<CDS_Grid> s_grids;
DsTable<CDS_Queue> s_queues;
DsTable<CDS_Stack> s_stacks;
DsTable<CDS_Priority> s_priorities;

Mutex* DsMutex()
{
    static Mutex mutex{};
    static std::once_flag once;
    std::call_once(once, [] { Mutex_Create(&mutex, "DsMutex"); });
    return &mutex;
}

// The cascade of nested destroys (all under "DsMutex"). Structures the
// cascade reaches wait in a list and are destroyed one after another by the
// outermost scope, so that deeply nested data (a JSON document thousands of
// levels deep) does not recurse as deep on the stack.
uint32_t s_cascadeCounter = 1;
uint32_t s_cascadeMark = 0;
int32_t s_cascadeDepth = 0;

struct PendingDestroy {
    CDS_Map* map;
    CDS_List* list;
};
std::vector<PendingDestroy> s_pending;

void DestroyPending()
{
    while (!s_pending.empty()) {
        PendingDestroy next = s_pending.back();
        s_pending.pop_back();
        delete next.map;
        delete next.list;
    }
}

void DestroyGrid(CDS_Grid* grid)
{
    grid->Destroy();
    delete grid;
}
}  // namespace

void DsMutex_Lock() { Mutex_Lock(DsMutex()); }
void DsMutex_Unlock() { Mutex_Unlock(DsMutex()); }

// --- Tables ---

CDS_Map** DsMap_GetTable(int32_t* used) { return s_maps.Slots(used); }
CDS_List** DsList_GetTable(int32_t* used) { return s_lists.Slots(used); }
CDS_Grid** DsGrid_GetTable(int32_t* used) { return s_grids.Slots(used); }
CDS_Queue** DsQueue_GetTable(int32_t* used) { return s_queues.Slots(used); }
CDS_Stack** DsStack_GetTable(int32_t* used) { return s_stacks.Slots(used); }
CDS_Priority** DsPriority_GetTable(int32_t* used) { return s_priorities.Slots(used); }

// --- Filing ---

int32_t DsMap_AllocIndex(CDS_Map* map)
{
    DsMutexGuard lock;
    return s_maps.Alloc(map);
}

int32_t DsList_AllocIndex(CDS_List* list)
{
    DsMutexGuard lock;
    return s_lists.Alloc(list);
}

// --- Look-ups ---

CDS_Map* DsMap_GetFromIndex(int32_t index)
{
    // The bound is read under the lock too: another thread may be growing the table.
    DsMutexGuard lock;
    return s_maps.At(index);
}

CDS_List* DsList_Find(int32_t index) { return s_lists.At(index); }
CDS_Grid* DsGrid_Find(int32_t index) { return s_grids.At(index); }
CDS_Queue* DsQueue_Find(int32_t index) { return s_queues.At(index); }
CDS_Stack* DsStack_Find(int32_t index) { return s_stacks.At(index); }
CDS_Priority* DsPriority_Find(int32_t index) { return s_priorities.At(index); }

CDS_List* DsList_GetFromIndex(int32_t index)
{
    CDS_List* list = s_lists.At(index);
    if (list == nullptr) Error_Raise("Data structure with index does not exist.");
    return list;
}

bool Ds_Exists(int32_t kind, int32_t index)
{
    switch (kind) {
    case DS_KIND_MAP: {
        DsMutexGuard lock;
        return s_maps.At(index) != nullptr;
    }
    case DS_KIND_LIST: {
        DsMutexGuard lock;
        return s_lists.At(index) != nullptr;
    }
    case DS_KIND_STACK: return s_stacks.At(index) != nullptr;
    case DS_KIND_QUEUE: return s_queues.At(index) != nullptr;
    case DS_KIND_GRID: return s_grids.At(index) != nullptr;
    case DS_KIND_PRIORITY: return s_priorities.At(index) != nullptr;
    default: return false;
    }
}

// --- Creating and destroying ---

int32_t DsMap_Create(int32_t bucketCount)
{
    DsMutexGuard lock;
    return s_maps.File(new CDS_Map(bucketCount));
}

int32_t DsList_Create()
{
    DsMutexGuard lock;
    return s_lists.File(new CDS_List());
}

int32_t DsGrid_Create(int32_t width, int32_t height)
{
    if (width < 0 || height < 0) {
        Error_Raise("ds_grid_create :: invalid ds_grid size (%d, %d)", width, height);
        return -1;
    }
    return s_grids.File(new CDS_Grid(width, height));
}

int32_t DsQueue_Create() { return s_queues.File(new CDS_Queue()); }
int32_t DsStack_Create() { return s_stacks.File(new CDS_Stack()); }
int32_t DsPriority_Create() { return s_priorities.File(new CDS_Priority()); }

bool DsMap_Destroy(int32_t index)
{
    DsMutexGuard lock;
    // The slot empties first: within the cascade a structure that names this
    // map then finds nothing to destroy, while the map itself is being freed.
    CDS_Map* map = s_maps.Take(index);
    if (map == nullptr) return false;
    DsCascadeScope cascade(&map->m_destroyMark);
    delete map;
    return true;
}

bool DsList_Destroy(int32_t index)
{
    DsMutexGuard lock;
    CDS_List* list = s_lists.Take(index);
    if (list == nullptr) return false;
    DsCascadeScope cascade(&list->m_destroyMark);
    delete list;
    return true;
}

bool DsGrid_Destroy(int32_t index)
{
    CDS_Grid* grid = s_grids.Take(index);
    if (grid == nullptr) return false;
    DestroyGrid(grid);
    return true;
}

bool DsQueue_Destroy(int32_t index) { return s_queues.Delete(index); }
bool DsStack_Destroy(int32_t index) { return s_stacks.Delete(index); }
bool DsPriority_Destroy(int32_t index) { return s_priorities.Delete(index); }

void Ds_FreeAll()
{
    {
        DsMutexGuard lock;
        for (int32_t i = 0; i < s_maps.used; ++i) DsMap_Destroy(i);
        for (int32_t i = 0; i < s_lists.used; ++i) DsList_Destroy(i);
        for (int32_t i = 0; i < s_stacks.used; ++i) DsStack_Destroy(i);
        for (int32_t i = 0; i < s_queues.used; ++i) DsQueue_Destroy(i);
    }
    for (int32_t i = 0; i < s_grids.used; ++i) DsGrid_Destroy(i);
    for (int32_t i = 0; i < s_priorities.used; ++i) DsPriority_Destroy(i);
    DsMap_FreeSpareTables();
}

// --- Statistics ---

int32_t DsMap_GetStats(int32_t* last, int32_t* slots)
{
    DsMutexGuard lock;
    return s_maps.Stats(last, slots);
}

int32_t DsList_GetStats(int32_t* last, int32_t* slots)
{
    DsMutexGuard lock;
    return s_lists.Stats(last, slots);
}

int32_t DsGrid_GetStats(int32_t* last, int32_t* slots) { return s_grids.Stats(last, slots); }
int32_t DsQueue_GetStats(int32_t* last, int32_t* slots) { return s_queues.Stats(last, slots); }
int32_t DsStack_GetStats(int32_t* last, int32_t* slots) { return s_stacks.Stats(last, slots); }
int32_t DsPriority_GetStats(int32_t* last, int32_t* slots) { return s_priorities.Stats(last, slots); }

// --- Nested structures ---

DsCascadeScope::DsCascadeScope(uint32_t* destroyMark)
{
    DsMutex_Lock();
    if (s_cascadeDepth++ == 0) {
        // 0 is the mark of a structure no cascade has reached.
        if (++s_cascadeCounter == 0) ++s_cascadeCounter;
        s_cascadeMark = s_cascadeCounter;
    }
    *destroyMark = s_cascadeMark;
}

DsCascadeScope::~DsCascadeScope()
{
    if (s_cascadeDepth == 1) DestroyPending();
    --s_cascadeDepth;
    DsMutex_Unlock();
}

void Ds_DestroyMarked(const RValue* value)
{
    if (s_cascadeDepth == 0) {
        // Called on its own: it starts a cascade of its own.
        uint32_t unused = 0;
        DsCascadeScope cascade(&unused);
        Ds_DestroyMarked(value);
        return;
    }
    int32_t index = DsValue_MarkedIndex(value);
    // With both marks, the map mark wins.
    // The slot empties at once; the structure itself goes when the
    // outermost scope of the cascade ends.
    if (value->kind & DS_MARK_MAP) {
        CDS_Map* map = s_maps.At(index);
        if (map == nullptr || map->m_destroyMark == s_cascadeMark) return;
        map->m_destroyMark = s_cascadeMark;
        s_maps.Empty(index);
        s_pending.push_back(PendingDestroy{map, nullptr});
    } else if (value->kind & DS_MARK_LIST) {
        CDS_List* list = s_lists.At(index);
        if (list == nullptr || list->m_destroyMark == s_cascadeMark) return;
        list->m_destroyMark = s_cascadeMark;
        s_lists.Empty(index);
        s_pending.push_back(PendingDestroy{nullptr, list});
    }
}
