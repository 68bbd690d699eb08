// The per-kind index tables through which scripts and engine code reach the
// containers, the lock "DsMutex" that guards the map and list tables, the
// cascade that destroys nested structures with their parent, and the release
// of everything at the end of the game.
//
// A table is an array of container pointers with a used length and a
// capacity, grown 16 slots at a time. A new container takes the lowest empty
// slot, else the slot at the used length; destroying empties the slot and the
// length never shrinks, so indexes are reused lowest first.
#pragma once

#include <cstdint>

class CDS_Map;
class CDS_List;
class CDS_Grid;
class CDS_Queue;
class CDS_Stack;
class CDS_Priority;
struct RValue;

// --- "DsMutex": recursive, made on first use ---

void DsMutex_Lock();
void DsMutex_Unlock();

class DsMutexGuard {
public:
    DsMutexGuard() { DsMutex_Lock(); }
    ~DsMutexGuard() { DsMutex_Unlock(); }
    DsMutexGuard(const DsMutexGuard&) = delete;
    DsMutexGuard& operator=(const DsMutexGuard&) = delete;
};

// --- Tables: the slot array and its used length ---
// Map and list tables are read under "DsMutex"; the pointer is valid until
// the next container of that kind is filed.

CDS_Map** DsMap_GetTable(int32_t* used);
CDS_List** DsList_GetTable(int32_t* used);
CDS_Grid** DsGrid_GetTable(int32_t* used);
CDS_Queue** DsQueue_GetTable(int32_t* used);
CDS_Stack** DsStack_GetTable(int32_t* used);
CDS_Priority** DsPriority_GetTable(int32_t* used);

// --- Filing a map or list built elsewhere (JSON, other threads): stores it in
// the lowest free slot, returns the index (-1, the container still the
// caller's, when the table cannot grow). The other kinds are only made by
// their Create routines below. ---

// Takes "DsMutex".
int32_t DsMap_AllocIndex(CDS_Map* map);
// Takes "DsMutex" too (it is recursive, so a caller that holds it may call).
int32_t DsList_AllocIndex(CDS_List* list);

// --- Look-ups: the container of an index, or null for an index outside the
// table or an empty slot. Nothing is raised. ---

// Reads the slot under "DsMutex".
CDS_Map* DsMap_GetFromIndex(int32_t index);
CDS_List* DsList_Find(int32_t index);
CDS_Grid* DsGrid_Find(int32_t index);
CDS_Queue* DsQueue_Find(int32_t index);
CDS_Stack* DsStack_Find(int32_t index);
CDS_Priority* DsPriority_Find(int32_t index);
// The same for lists, raising "Data structure with index does not exist."
// for a bad index.
CDS_List* DsList_GetFromIndex(int32_t index);

// Whether a container of the kind number (1 map .. 6 priority) lives at the index.
bool Ds_Exists(int32_t kind, int32_t index);

// --- Creating and destroying by index ---

// A new map with the bucket count (below 1: the default), filed under "DsMutex".
int32_t DsMap_Create(int32_t bucketCount);
int32_t DsList_Create();
// Negative sizes raise "ds_grid_create :: invalid ds_grid size (%d, %d)" and give -1.
int32_t DsGrid_Create(int32_t width, int32_t height);
int32_t DsQueue_Create();
int32_t DsStack_Create();
int32_t DsPriority_Create();

// Each destroys the container of the index (nested structures of maps and
// lists go with it) and empties the slot; false when there was none.
bool DsMap_Destroy(int32_t index);
bool DsList_Destroy(int32_t index);
bool DsGrid_Destroy(int32_t index);
bool DsQueue_Destroy(int32_t index);
bool DsStack_Destroy(int32_t index);
bool DsPriority_Destroy(int32_t index);

// Releases every container (maps, lists, stacks, queues, grids, priority
// queues, in that order) at the end of the game; the used lengths stay.
void Ds_FreeAll();

// --- Statistics: the number of live containers; `last` gets the highest live
// index (-1 when none) and `slots` the used length. ---

int32_t DsMap_GetStats(int32_t* last, int32_t* slots);
int32_t DsList_GetStats(int32_t* last, int32_t* slots);
int32_t DsGrid_GetStats(int32_t* last, int32_t* slots);
int32_t DsQueue_GetStats(int32_t* last, int32_t* slots);
int32_t DsStack_GetStats(int32_t* last, int32_t* slots);
int32_t DsPriority_GetStats(int32_t* last, int32_t* slots);

// --- Nested structures ---

// A clear or destroy of a map or list runs inside a cascade: the outermost
// one takes a fresh mark from a shared counter, and every structure the
// cascade reaches is stamped with it, so a structure met again (a self
// reference, a cycle, a child named twice) is destroyed only once. The scope
// holds "DsMutex" and stamps `destroyMark`.
class DsCascadeScope {
public:
    explicit DsCascadeScope(uint32_t* destroyMark);
    ~DsCascadeScope();
    DsCascadeScope(const DsCascadeScope&) = delete;
    DsCascadeScope& operator=(const DsCascadeScope&) = delete;
};

// Inside a cascade: destroys the map (bit 31) or list (bit 30) a marked value
// names, unless its slot is empty or the cascade already reached it. The slot
// empties at once; the structure is destroyed before the outermost scope of
// the cascade ends, one structure after another rather than recursively.
void Ds_DestroyMarked(const RValue* value);
