// The garbage collector: a generational, incremental mark-and-sweep collector
// over the object table. Five generations (0 youngest, 4 for what the data
// file's loading made), a remembered set per generation filled by the write
// barrier, a mark queue worked within a time budget per frame, a dispose pass
// that lets dying objects run "@@Dispose@@" once, and a collector thread that
// releases what the sweep found dead.
//
// Everything here runs on the main thread unless it says otherwise.
#pragma once

#include <climits>
#include <cstdint>
#include <vector>

#include "runtime/variable_map.h"

class KVObjectBase;
struct RValue;

constexpr int32_t GC_GENERATION_COUNT = 5;
constexpr int32_t GC_OLDEST_GENERATION = 4;
// Automatic and forced collections reach at most this generation.
constexpr int32_t GC_HIGHEST_AUTOMATIC_GENERATION = 3;

// --- Barriers and the root stack ---

// Records that `container` now references `stored`.
void GC_WriteBarrier(KVObjectBase* container, KVObjectBase* stored);
// A reference to the object was dropped: the next automatic collection
// reaches at least the generation after the object's.
void GC_TouchGeneration(KVObjectBase* object);
// The stack of objects about to receive a value; the copy routines use its
// top as the container of their write barrier. It is not a set of roots.
void GC_PushRoot(KVObjectBase* object);
void GC_PopRoot();
void GC_PopRoots(int32_t count);
KVObjectBase* GC_PeekRoot();
// The global object, the container of last resort for write barriers.
KVObjectBase* GC_GlobalObject();
// Queues the object a value refers to: an array's holder, an object.
void RValue_QueueForMark(const RValue* value);

// --- Marking of large objects ---

// Objects with more children than GC_ScanChunk() have them queued a chunk at
// a time across steps; Mark methods hand such an object over here.
constexpr int32_t GC_SCAN_ARRAY = 0;      // a GCArrayThing's elements
constexpr int32_t GC_SCAN_MEMBERS = 1;    // an object's member map
constexpr int32_t GC_SCAN_CONTAINER = 2;  // the root container's objects
void GC_ScanLater(KVObjectBase* object, int32_t kind);
// Children kept outside the object model (an engine container's values):
// `queue` queues up to `limit` of them from position *next on, moves *next
// past them and says whether none are left; `storage` names the memory they
// live in, so that a reallocation restarts the scan.
struct GCChildScanner {
    bool (*queue)(KVObjectBase* object, uint32_t* next, uint32_t limit);
    const void* (*storage)(KVObjectBase* object);
};
void GC_ScanLaterWith(KVObjectBase* object, const GCChildScanner* scanner);
uint32_t GC_ScanChunk();
// The object's children changed places (a member added or removed, an
// array reordered in place): a partial scan of it starts over.
void GC_ChildrenMoved(KVObjectBase* object);

// --- Generations ---

class GCGeneration {
public:
    // Flags the object remembered (in more than one set) and adds it to this
    // generation's remembered set.
    void Remember(KVObjectBase* object);
    // Adds the object to the remembered set without touching its flags.
    void RememberObject(KVObjectBase* object);
    void Forget(KVObjectBase* object);
    void IncludeSlot(int32_t slot);
    // A root for the next step; without force only objects of this generation.
    void AddRoot(KVObjectBase* object, bool force);
    void ClearRoots() { m_roots.clear(); }
    // Empties the remembered set and the statistics (not the last collection
    // frame or the times).
    void Reset();

    RememberedSet* m_remembered = nullptr;
    std::vector<KVObjectBase*> m_roots;
    int32_t m_index = 0;
    int32_t m_lowestSlot = INT_MAX;
    int32_t m_highestSlot = -1;
    int32_t m_lastCollectionFrame = -1;
    int32_t m_baselineMarked = 0;
    int32_t m_baselineFreed = 0;
    int32_t m_marked = 0;
    int32_t m_freed = 0;
    float m_survivalRatio = 4096.0f;
    int64_t m_time = -1;
    int64_t m_previousTime = -1;
};

GCGeneration* GC_Generation(int32_t index);

// --- Start-up and shut-down ---

// Builds the generations and the object table; later calls do nothing.
void GC_Init();
// The loader's part: the global object (generation 4) with the root
// container in "@@ObjectContainer@@", recorded in generation 4's remembered
// set; then the collector thread (when asked) and allocation generation 0.
void GC_InitGlobalObject(bool startThread);
// Collects generation 4 to completion (not when headless), then drains the
// collector thread.
void GC_CollectNow();
// Drains the thread; planned generation and frame counter 0; generations reset.
void GC_Reset();
// Drains the thread and forgets the global object, the root container and
// the shared prototypes.
void GC_Shutdown();

// --- Collection ---

// One collector step: -1 an automatic step (within the budget unless a
// collection was requested), 0..4 a complete collection of that generation.
void GC_Collect(int32_t generation);
// Whether the object was found dead by the collection in progress and waits
// for its sweep: a weak reference reads it as gone.
bool GC_AwaitingSweep(const KVObjectBase* object);
// Takes the object out of the remembered sets of generations 0..its own.
void GC_ForgetObject(KVObjectBase* object);
// A registered object is being deleted by its owner, outside the collector:
// the collector lets go of every reference it keeps to it.
void GC_ObjectDeleted(KVObjectBase* object);

// --- Settings ---

void GC_SetEnabled(bool enabled);
bool GC_IsEnabled();
// gc_collect: the next step is a complete collection of generation 3.
void GC_RequestCollection();
// Microseconds per step; negative = at least its magnitude, more when the
// frame has time left.
void GC_SetStepBudget(int64_t microseconds);
int64_t GC_GetStepBudget();
// Whether the sweep hands its objects to the collector thread.
void GC_SetThreadSetting(bool useThread);
bool GC_GetThreadSetting();
void GC_SetHeadless(bool headless);
void GC_SetAllocationGeneration(int32_t generation);
int32_t GC_AllocationGeneration();
uint32_t GC_CycleStamp();
// Dispose methods run only while the game runs (first room start to game end).
void GC_SetGameRunning(bool running);
// Up to three engine-held instances that only engine globals reference (set
// while a room is current); each step adds them as roots.
constexpr int32_t GC_ENGINE_ROOT_COUNT = 3;
void GC_SetEngineRoot(int32_t index, KVObjectBase* object);

// --- Time ---

// A monotonic microsecond clock; null restores the engine clock
// (Timing_GetMicroseconds), which the frame loop's timing below also reads.
using GCClockFunction = int64_t (*)();
void GC_SetClock(GCClockFunction clock);
int64_t GC_Now();
// The game speed in frames per second; null restores the default (30).
using GCGameSpeedFunction = double (*)();
void GC_SetGameSpeedSource(GCGameSpeedFunction source);
double GC_GameSpeedFPS();
// The frame loop's timing: when the frame started and how long the previous
// frame worked (negative when unknown).
void GC_SetFrameTiming(int64_t frameStart, int64_t previousFrameWorkTime);

// --- State and statistics ---

enum GCIncrementalState : int32_t {
    GC_STATE_IDLE = 0,
    GC_STATE_MARKING = 1,
    GC_STATE_DISPOSED = 2,
    // Marking is over; the dead are being disposed, freed and the young
    // compacted, a budget's worth per step.
    GC_STATE_SWEEPING = 3,
};

struct GCStats {
    int32_t objectsTouched;
    int32_t objectsCollected;
    int64_t traversalTime;
    int64_t collectionTime;
    int32_t frame;
    int32_t generationCollected;
    int32_t objectsInGeneration[GC_GENERATION_COUNT];
};
void GC_GetStats(GCStats* stats);

int32_t GC_IncrementalState();
int32_t GC_PlannedGeneration();
// The escalation rules run after a completed collection of generation n:
// the generation the next automatic collection plans, from the statistics
// in the generation records (the survival ratio of n may grow).
int32_t GC_NextPlannedGeneration(int32_t n);
int32_t GC_CollectingGeneration();
int32_t GC_FrameCounter();
int64_t GC_LastStepTime();

// The main-thread check of the object model: off the main thread it prints
// the report on the debug console and lets the caller go on.
bool GC_IsMainThread();
void GC_AssertMainThread(const char* text);

// Removes one entry from the root stack, never below empty: the clean-up when
// an error leaves a region that pushed a root.
inline void GC_PopRootGuard() { GC_PopRoots(1); }

// Keeps an object on the collector's root stack for a scope, also when a
// raised error leaves it.
class GCRootScope {
public:
    explicit GCRootScope(KVObjectBase* object) { GC_PushRoot(object); }
    ~GCRootScope() { GC_PopRootGuard(); }
    GCRootScope(const GCRootScope&) = delete;
    GCRootScope& operator=(const GCRootScope&) = delete;
};
