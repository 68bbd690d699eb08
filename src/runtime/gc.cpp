#include "runtime/gc.h"

#include <algorithm>
#include <bit>
#include <thread>

#include "platform/system/clock.h"
#include "runtime/array.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/gc_object_container.h"
#include "runtime/gc_thread.h"
#include "runtime/object_base.h"
#include "runtime/runtime_settings.h"
#include "runtime/script_ref.h"
#include "runtime/variable_names.h"
#include "runtime/weak_ref.h"

namespace {
constexpr const char* kBarrierOffThread =
    "You are copying a struct/array to another struct/array or a data structure on a thread";
constexpr int32_t kQueueLimitIdle = 5;
// Units of work (an object marked, a bitmap word swept, a slot compacted)
// between two looks at the clock, so a step ends close to its budget.
constexpr uint32_t kClockCheckInterval = 256;
// The minimum amount of marking that keeps a collection ahead of the game's
// allocation may stretch a step past its budget, but by no more than this
// many budgets; the allowance doubles for every kOverrunDoublingSteps steps
// a collection lasts, so one that keeps falling behind still ends.
constexpr int64_t kMinimumOverrunBudgets = 4;
constexpr int32_t kOverrunDoublingSteps = 256;
// What a dead object counts for in the sweep's units of work.
constexpr uint32_t kSweepObjectUnits = 1;
constexpr int32_t kInitialRememberedCapacity = 16;

// Work a step does between looks at the clock is bounded: a remembered set
// is walked and a large object's children are queued this many at a time.
constexpr uint32_t kScanChunk = 512;
// A partial scan restarted this often (its object keeps being reordered)
// finishes in one go, so marking always ends.
constexpr int32_t kScanRestartLimit = 3;

struct MarkEntry {
    KVObjectBase* object;
    bool force;
};

enum class ScanKind { Array, Members, Container, Scanner };

// A large object whose children are queued a chunk at a time. An edit that
// moves children between positions (a struct member added or removed, a
// root-container change, an array reordered in place) restarts the scan:
// what was queued already is skipped cheaply, nothing is missed.
struct PartialScan {
    KVObjectBase* object;
    ScanKind kind;
    uint32_t next;
    const void* storage;  // the table scanned, to notice a rehash
    int32_t restarts;
    const GCChildScanner* scanner = nullptr;
};

// The resumable walk over the remembered set of the generation being
// collected. While it runs, the set keeps its layout: objects added go to a
// side list and are queued for marking by the barrier, objects taken out
// leave a null value behind; both are settled when the walk ends.
struct RememberedWalk {
    RememberedSet* set = nullptr;
    uint32_t next = 0;
    std::vector<KVObjectBase*> added;
    std::vector<const void*> removed;
};

// The part of a collection after marking, resumable across steps: the
// dispose pass and the free pass walk the mark bitmap over the collected slot
// range with a cursor (the free pass from the top down, like the dead list it
// replaces); compaction walks the slots upwards. The dead are fixed when
// marking ends: nothing unmarked can be reached again, except through a weak
// reference, which reads such a target as gone (GC_AwaitingSweep). Objects
// made meanwhile carry this cycle's creation stamp and are left alone.
enum class SweepPhase { None, Dispose, Free, Compact };

struct SweepState {
    SweepPhase phase = SweepPhase::None;
    int32_t low = 0;
    int32_t high = 0;
    int32_t word = 0;           // the next bitmap word of the dispose or free pass
    bool disposeRan = false;    // a dispose method ran in this collection's pass
    bool threadReady = false;   // the collector thread's last batch is settled
    bool handOver = false;      // the free pass hands its objects to the thread
    int32_t live = 0;
    int32_t firstDead = -1;
    std::vector<KVObjectBase*> holders;  // dead array holders, deleted when the free pass ends
    // Compaction: slots [next, highest] are still to be visited; [start,
    // cursor] is dense. Objects of a generation below promoteBelow that the
    // walk has not reached yet are promoted when it does.
    int32_t next = 0;
    int32_t highest = -1;
    int32_t cursor = -1;
    int32_t promoteBelow = 0;
};

struct Collector {
    bool initialised = false;
    bool enabled = true;
    bool forceRequest = false;
    bool headless = false;
    bool gameRunning = false;
    int32_t planned = 0;
    int32_t lastCollected = 0;
    int32_t state = GC_STATE_IDLE;
    uint32_t cycle = 1;
    int32_t collecting = 0;
    int32_t queueLimit = kQueueLimitIdle;
    size_t resume = 0;
    int32_t rangeLow = 0;
    int32_t rangeHigh = 0;
    std::vector<uint32_t> bitmap;
    std::vector<MarkEntry> queue;
    std::vector<PartialScan> scans;
    RememberedWalk walk;
    SweepState sweep;
    // Objects made during a promoting collection that an object of their own
    // generation, about to be promoted, took in: remembered once the
    // promotion is done.
    std::vector<KVObjectBase*> pendingRemember;
    int32_t collectionSteps = 0;
    std::vector<KVObjectBase*> rootStack;
    bool forceFlag = false;
    int32_t markedThisCollection = 0;
    int32_t touched = -1;
    int32_t allocationGeneration = 0;
    int64_t budget = 100;
    int32_t frame = 0;
    int32_t previousLive = -1;
    uint32_t previousAdded = 0;
    float smoothedMinimum = 0.0f;
    bool useThread = true;
    bool threadSetting = true;
    bool statsValid = false;
    int64_t stepTime = 0;
    int64_t stepOffset = 0;
    int32_t disposeId = -1;
    int64_t frameStart = 0;
    int64_t frameWorkTime = -1;
    KVObjectBase* global = nullptr;
    KVObjectBase* engineRoots[GC_ENGINE_ROOT_COUNT] = {};
    GCClockFunction clock = nullptr;
    GCGameSpeedFunction gameSpeed = nullptr;
    GCGeneration generations[GC_GENERATION_COUNT];
    RememberedSet sets[GC_GENERATION_COUNT] = {};
};

Collector s_gc;
const std::thread::id s_mainThread = std::this_thread::get_id();

GCGeneration& Gen(int32_t index) { return s_gc.generations[index]; }

bool MarkedThisCycle(const KVObjectBase* object) { return object->m_markStamp == s_gc.cycle; }
bool CreatedThisCycle(const KVObjectBase* object) { return object->m_creationStamp == s_gc.cycle; }

// An object's generation, counting the promotion that a compaction in
// progress has still to give it: the barrier files objects by this, so the
// remembered sets (already moved up for the promotion) stay right while the
// walk is part done.
int32_t GenerationNow(const KVObjectBase* object)
{
    const SweepState& sweep = s_gc.sweep;
    int32_t generation = object->m_generation;
    if (sweep.phase == SweepPhase::Compact && generation < sweep.promoteBelow && !CreatedThisCycle(object) &&
        object->m_slot >= sweep.next && object->m_slot <= sweep.highest)
        ++generation;
    return generation;
}

// --- Remembered sets while one is walked ---

void SetInsert(RememberedSet* set, KVObjectBase* object)
{
    if (set != s_gc.walk.set) {
        set->Insert(object, object);
        return;
    }
    if (set->Find(object) != nullptr) return;
    // Present with a null value (taken out during the walk): filling the
    // value back in moves nothing.
    for (const void* key : s_gc.walk.removed) {
        if (key == object) {
            set->Insert(object, object);
            return;
        }
    }
    if (std::find(s_gc.walk.added.begin(), s_gc.walk.added.end(), object) == s_gc.walk.added.end())
        s_gc.walk.added.push_back(object);
}

void SetRemove(RememberedSet* set, KVObjectBase* object)
{
    if (set != s_gc.walk.set) {
        set->Remove(object);
        return;
    }
    std::erase(s_gc.walk.added, object);
    if (set->Find(object) == nullptr) return;
    set->Insert(object, nullptr);
    s_gc.walk.removed.push_back(object);
}

// Ends the walk and settles what changed during it.
void FinishWalk()
{
    RememberedWalk& walk = s_gc.walk;
    if (walk.set == nullptr) return;
    RememberedSet* set = walk.set;
    walk.set = nullptr;
    walk.next = 0;
    for (const void* key : walk.removed)
        if (set->Find(key) == nullptr) set->Remove(key);
    for (KVObjectBase* object : walk.added) set->Insert(object, object);
    walk.removed.clear();
    walk.added.clear();
}

// Queues the next chunk of the remembered set; false when the walk is over.
bool WalkSome()
{
    RememberedWalk& walk = s_gc.walk;
    if (walk.set == nullptr) return false;
    RememberedSet* set = walk.set;
    const uint32_t end = std::min(set->capacity, walk.next + kScanChunk);
    for (uint32_t i = walk.next; i < end; ++i) {
        const ObjectMapEntry& entry = set->entries[i];
        if (entry.hash == 0 || entry.value == nullptr) continue;
        auto* object = static_cast<KVObjectBase*>(const_cast<void*>(entry.key));
        if (!(object->m_flags & OBJECT_FLAG_QUEUED) && !MarkedThisCycle(object)) KVObjectBase::QueueForMark(object, true);
    }
    walk.next = end;
    if (end >= set->capacity) FinishWalk();
    return true;
}

// --- Partial scans of large objects ---

const void* ScanStorage(const PartialScan& scan)
{
    switch (scan.kind) {
    case ScanKind::Members: return scan.object->m_variableMap ? scan.object->m_variableMap->entries : nullptr;
    case ScanKind::Container: return static_cast<GCObjectContainer*>(scan.object)->m_objects.entries;
    case ScanKind::Scanner: return scan.scanner->storage(scan.object);
    case ScanKind::Array: break;
    }
    return nullptr;
}

// Queues the next chunk of the object's children; true when all are queued.
bool ScanSome(PartialScan& scan)
{
    if (ScanStorage(scan) != scan.storage) {
        scan.storage = ScanStorage(scan);
        scan.next = 0;
        ++scan.restarts;
    }
    const bool whole = scan.restarts >= kScanRestartLimit;
    switch (scan.kind) {
    case ScanKind::Array: {
        RValueArray* array = static_cast<GCArrayThing*>(scan.object)->Array();
        const auto length = static_cast<uint32_t>(std::max(array->length, 0));
        const uint32_t end = whole ? length : std::min(length, scan.next + kScanChunk);
        for (uint32_t i = scan.next; i < end; ++i) RValue_QueueForMark(&array->items[i]);
        scan.next = end;
        return end >= length;
    }
    case ScanKind::Members: {
        const VariableMap* map = scan.object->m_variableMap;
        if (map == nullptr) return true;
        const uint32_t end = whole ? map->capacity : std::min(map->capacity, scan.next + kScanChunk);
        for (uint32_t i = scan.next; i < end; ++i)
            if (map->entries[i].hash != 0) RValue_QueueForMark(map->entries[i].cell);
        scan.next = end;
        return end >= map->capacity;
    }
    case ScanKind::Scanner:
        return scan.scanner->queue(scan.object, &scan.next, whole ? UINT32_MAX : kScanChunk);
    case ScanKind::Container: {
        const ObjectMap& map = static_cast<GCObjectContainer*>(scan.object)->m_objects;
        const uint32_t end = whole ? map.capacity : std::min(map.capacity, scan.next + kScanChunk);
        for (uint32_t i = scan.next; i < end; ++i)
            if (map.entries[i].hash != 0)
                KVObjectBase::QueueForMark(static_cast<KVObjectBase*>(map.entries[i].value), false);
        scan.next = end;
        return end >= map.capacity;
    }
    }
    return true;
}

void ClearMarkWork()
{
    FinishWalk();
    s_gc.scans.clear();
}

void ShrinkRememberedSet(RememberedSet* set)
{
    if (set->capacity > 16 && set->count * 16 < set->capacity)
        set->Resize(ObjectMap_ShrunkCapacity(set->count, 16));
}

void RunCollection(int32_t n, int32_t frame, bool complete);

// Sweeps one collection's dead objects at once on the main thread. Array
// holders are deleted last: another dead object may still drop a count on
// their records while it is released.
void FreeDeadNow(std::vector<KVObjectBase*>& holders)
{
    for (KVObjectBase* holder : holders) holder->FreeNow(false);
    holders.clear();
}

// The minimum amount of work a step does before it may end at its budget:
// three times the smoothed growth of the objects, counted as the larger of
// the live count's growth and the objects made since the last step (while a
// sweep frees as many as the game makes, the live count stays flat, yet the
// sweep must keep up with them).
uint32_t MinimumWork()
{
    const ObjectTable& table = ObjectTable_Global();
    const int32_t live = table.LiveCount();
    const uint32_t added = table.AddCount();
    if (s_gc.previousLive >= 0) {
        const auto made = static_cast<float>(added - s_gc.previousAdded);
        const float growth = std::max(static_cast<float>(std::max(live - s_gc.previousLive, 0)), made);
        s_gc.smoothedMinimum = 0.02f * 3.0f * growth + 0.98f * s_gc.smoothedMinimum;
    }
    s_gc.previousLive = live;
    s_gc.previousAdded = added;
    return static_cast<uint32_t>(s_gc.smoothedMinimum);
}

// Takes a dead object out of the remembered sets it is in.
void ForgetDead(KVObjectBase* object)
{
    if (object->m_flags & OBJECT_FLAG_REMEMBERED_MANY) {
        GC_ForgetObject(object);
    } else if (object->m_flags & OBJECT_FLAG_REMEMBERED) {
        Gen(object->m_generation).Forget(object);
        object->m_flags &= ~OBJECT_FLAG_REMEMBERED;
    }
}

// Counts a step's work and looks at the clock every kClockCheckInterval
// units. A step ends past its deadline once it has done its minimum work, or
// past the ceiling that bounds what the minimum may add; a complete step
// never runs out of time.
struct StepClock {
    int64_t start = 0;
    int64_t deadline = 0;
    int64_t ceiling = 0;
    uint32_t minimum = 0;
    bool complete = false;
    uint32_t units = 0;
    uint32_t nextCheck = kClockCheckInterval;

    // True when the step has used its budget.
    bool Spend(uint32_t work)
    {
        units += work;
        if (complete || units < nextCheck) return false;
        nextCheck = units + kClockCheckInterval;
        const int64_t t = GC_Now();
        return t > deadline && (units >= minimum || t > ceiling);
    }
};

// The occupied, unmarked slots of one bitmap word within the sweep's range;
// `marked` receives the marked ones.
uint32_t DeadBits(int32_t word, uint32_t* marked)
{
    const SweepState& sweep = s_gc.sweep;
    uint32_t range = ~0u;
    if (word == (sweep.low >> 5)) range &= ~0u << (sweep.low & 31);
    if (word == ((sweep.high - 1) >> 5) && (sweep.high & 31) != 0) range &= (1u << (sweep.high & 31)) - 1;
    *marked = s_gc.bitmap[static_cast<size_t>(word)] & range;
    if (*marked == range) return 0;
    return ObjectTable_Global().Occupancy()[word] & range & ~*marked;
}

// Calls the object's "@@Dispose@@" when it has one and was not yet disposed.
void DisposeOne(KVObjectBase* object, int32_t n)
{
    if (object->m_generation > n || CreatedThisCycle(object) || (object->m_flags & OBJECT_FLAG_DISPOSED)) return;
    RValue* cell = object->GetDisposeMethod();
    if (cell == nullptr) return;
    RValue method = *cell;
    // Marked before the call, so a method that raises is not run again.
    object->m_flags |= OBJECT_FLAG_DISPOSED;
    s_gc.sweep.disposeRan = true;
    RValue result;
    RValue_InitUndefined(&result);
    try {
        Method_CallAsSelf(object, &result, &method, 0, nullptr);
    } catch (...) {
        // The error goes on to the script error handling; the collection
        // ends as after any dispose pass, freeing nothing, so the next
        // one starts afresh.
        RValue_Release(&result);
        s_gc.state = GC_STATE_IDLE;
        s_gc.sweep = SweepState{};
        s_gc.lastCollected = s_gc.planned;
        s_gc.rangeLow = s_gc.rangeHigh = 0;
        ++s_gc.frame;
        throw;
    }
    RValue_Release(&result);
}

// The dispose pass, in slot order: dying objects get one chance to run
// "@@Dispose@@". True when the pass is over.
bool DisposeSome(int32_t n, StepClock& clock)
{
    SweepState& sweep = s_gc.sweep;
    const ObjectTable& table = ObjectTable_Global();
    while (sweep.high > sweep.low && sweep.word <= (sweep.high - 1) >> 5) {
        const int32_t word = sweep.word++;
        uint32_t marked = 0;
        uint32_t dead = DeadBits(word, &marked);
        uint32_t work = 1;
        while (dead != 0) {
            const int32_t slot = word * 32 + std::countr_zero(dead);
            dead &= dead - 1;
            if (KVObjectBase* object = table.At(slot)) DisposeOne(object, n);
            work += kSweepObjectUnits;
        }
        if (clock.Spend(work)) return false;
    }
    return true;
}

// Frees one dead object, or hands it to the collector thread.
bool FreeOne(KVObjectBase* object, int32_t n)
{
    if (CreatedThisCycle(object) || object->m_generation > n) return false;
    ForgetDead(object);
    if (!s_gc.sweep.handOver) {
        if (object->m_kind == OBJECT_KIND_ARRAY_HOLDER) {
            ObjectTable_Remove(object->m_slot);
            object->ClearWeakRefs();
            static_cast<GCArrayThing*>(object)->ReleaseElements();
            s_gc.sweep.holders.push_back(object);
        } else {
            object->FreeNow(false);
        }
    } else {
        object->ClearWeakRefs();
        ObjectTable_Remove(object->m_slot);
        object->m_generation = 0;
        object->m_className = nullptr;
        object->m_flags = OBJECT_FLAG_EXTENSIBLE;
        GC_AppendSwept(object);
    }
    return true;
}

// The free pass, from the top slot down. The swept objects go to the thread
// in one batch when the pass ends (a batch deletes the array holders of the
// one before, which dead objects of this pass may still count on). True
// when the pass is over.
bool FreeSome(int32_t n, StepClock& clock)
{
    SweepState& sweep = s_gc.sweep;
    GCGeneration& generation = Gen(n);
    const ObjectTable& table = ObjectTable_Global();
    while (sweep.high > sweep.low && sweep.word >= (sweep.low >> 5)) {
        const int32_t word = sweep.word--;
        uint32_t marked = 0;
        uint32_t dead = DeadBits(word, &marked);
        sweep.live += std::popcount(marked);
        uint32_t work = 1;
        while (dead != 0) {
            const int32_t bit = 31 - std::countl_zero(dead);
            dead &= ~(1u << bit);
            const int32_t slot = word * 32 + bit;
            sweep.firstDead = slot;
            KVObjectBase* object = table.At(slot);
            if (object != nullptr && FreeOne(object, n)) {
                ++generation.m_freed;
                work += kSweepObjectUnits;
            }
        }
        if (clock.Spend(work)) return false;
    }
    FreeDeadNow(sweep.holders);
    if (sweep.handOver) GC_HandOver();
    return true;
}

// Remembered sets follow the promotion of a collection of generation n >= 2.
// Objects made during the collection are not promoted (they have survived
// nothing yet): the move carried some of them into an older set, and they
// go back to their own generation's set, as do those that an object about to
// be promoted took in meanwhile.
void PromoteRememberedSets(int32_t n)
{
    RememberedSet* younger = Gen(n - 2).m_remembered;
    RememberedSet* older = Gen(n - 1).m_remembered;
    younger->ForEach([older](const ObjectMapEntry& entry) { older->Insert(entry.key, entry.value); });
    for (int32_t g = n - 2; g >= 1; --g) Gen(g).m_remembered = Gen(g - 1).m_remembered;
    younger->Clear();
    Gen(0).m_remembered = younger;

    std::vector<KVObjectBase*> stayed;
    for (int32_t g = 1; g <= n - 1; ++g) {
        stayed.clear();
        Gen(g).m_remembered->ForEach([&stayed, g](const ObjectMapEntry& entry) {
            auto* object = static_cast<KVObjectBase*>(const_cast<void*>(entry.key));
            if (CreatedThisCycle(object) && object->m_generation < g) stayed.push_back(object);
        });
        for (KVObjectBase* object : stayed) {
            Gen(g).m_remembered->Remove(object);
            Gen(object->m_generation).m_remembered->Insert(object, object);
        }
    }
    for (KVObjectBase* object : s_gc.pendingRemember) {
        object->m_flags |= OBJECT_FLAG_REMEMBERED;
        Gen(object->m_generation).m_remembered->Insert(object, object);
    }
    s_gc.pendingRemember.clear();
}

// Sets up the compaction that moves the young objects down into free slots,
// so that the slot ranges stay dense, promoting them on the way. False when
// there is none.
bool BeginCompaction(int32_t n, int32_t live, int32_t firstDead)
{
    int32_t span = s_gc.rangeHigh - s_gc.rangeLow;
    int32_t widest;
    if (n >= 2) widest = n - 2;
    else if (live > 0 && static_cast<double>(span) / live > 2.0) widest = n;
    else return false;

    int32_t lowest = INT_MAX;
    int32_t highest = -1;
    for (int32_t g = 0; g <= widest; ++g) {
        lowest = std::min(lowest, Gen(g).m_lowestSlot);
        highest = std::max(highest, Gen(g).m_highestSlot);
        Gen(g).m_lowestSlot = INT_MAX;
        Gen(g).m_highestSlot = -1;
    }
    int32_t start = lowest;
    if (firstDead >= 0) start = std::min(start, firstDead);
    if (start == INT_MAX) return false;
    SweepState& sweep = s_gc.sweep;
    sweep.next = start;
    sweep.cursor = start - 1;
    sweep.highest = std::min(highest, ObjectTable_Global().Capacity() - 1);
    sweep.promoteBelow = n - 1;
    sweep.phase = SweepPhase::Compact;
    return true;
}

// Compacts and promotes the next slots; true when the walk is over. Objects
// made during the collection are moved but not promoted.
bool CompactSome(StepClock& clock)
{
    ObjectTable& table = ObjectTable_Global();
    SweepState& sweep = s_gc.sweep;
    while (sweep.next <= sweep.highest) {
        const int32_t slot = sweep.next;
        KVObjectBase* object = table.At(slot);
        if (object != nullptr) {
            if (object->m_generation < sweep.promoteBelow && !CreatedThisCycle(object)) ++object->m_generation;
            ++sweep.cursor;
            while (sweep.cursor < slot && table.At(sweep.cursor) != nullptr) ++sweep.cursor;
            if (sweep.cursor < slot) table.Move(slot, sweep.cursor);
            Gen(object->m_generation).IncludeSlot(std::min(sweep.cursor, slot));
        }
        sweep.next = slot + 1;
        if (clock.Spend(1)) return false;
    }
    table.ResetFreeRanges(std::max(sweep.cursor, 0), table.Capacity() - 1);
    return true;
}

void RecordStatistics(int32_t n, int32_t frame);

// Marking waits on memory: an object, its member table and the cells lie
// apart. The queue says which objects come next, so their tables and cells
// are asked for some entries ahead, and their loads overlap.
constexpr size_t kPrefetchTables = 12;
constexpr size_t kPrefetchCells = 6;

void PrefetchAhead()
{
    const size_t resume = s_gc.resume;
    const size_t size = s_gc.queue.size();
    if (resume + kPrefetchTables < size) {
        const KVObjectBase* ahead = s_gc.queue[resume + kPrefetchTables].object;
        if (ahead != nullptr && ahead->m_variableMap != nullptr) __builtin_prefetch(ahead->m_variableMap->entries);
    }
    if (resume + kPrefetchCells < size) {
        const KVObjectBase* ahead = s_gc.queue[resume + kPrefetchCells].object;
        const VariableMap* map = ahead != nullptr ? ahead->m_variableMap : nullptr;
        if (map != nullptr && map->capacity <= VariableMap::kInitialCapacity) {
            for (uint32_t i = 0; i < map->capacity; ++i)
                if (map->entries[i].hash != 0) __builtin_prefetch(map->entries[i].cell);
        }
    }
}

// Marking is over: the sweep starts with the dispose pass when dispose
// methods can exist, else with the free pass. False while the collector
// thread is still busy with its previous batch (the step ends; the next one
// tries again).
bool BeginSweep(int32_t n, bool complete)
{
    if (GC_ThreadRunning()) {
        if (!complete && GC_ThreadBusy()) return false;
        GC_WaitForThread();
        GC_FlushDeferredReleases();
    }
    s_gc.useThread = s_gc.threadSetting && GC_ThreadRunning();
    s_gc.queueLimit = kQueueLimitIdle;
    s_gc.state = GC_STATE_SWEEPING;
    SweepState& sweep = s_gc.sweep;
    sweep = SweepState{};
    const auto slotCount = static_cast<int32_t>(s_gc.bitmap.size() * 32);
    sweep.low = std::max(s_gc.rangeLow, 0);
    sweep.high = std::min({s_gc.rangeHigh, ObjectTable_Global().Capacity(), slotCount});
    if (sweep.high < sweep.low) sweep.high = sweep.low;
    sweep.word = sweep.low >> 5;
    // Looked up on every pass, never kept from an earlier one: each load
    // starts the name tables anew, so an id held over from before the last
    // load (or a relaunch) would name another variable or none.
    s_gc.disposeId = Variable_FindRunTimeSlot("@@Dispose@@");
    sweep.phase = s_gc.disposeId >= 0 ? SweepPhase::Dispose : SweepPhase::Free;
    if (sweep.phase == SweepPhase::Free) {
        sweep.word = (sweep.high - 1) >> 5;
        sweep.handOver = s_gc.useThread && !complete;
        Gen(n).m_freed = 0;
    }
    return true;
}

enum class SweepOutcome { Paused, Disposed, Finished };

// Works the sweep, the free and the compaction until they end or the step's
// budget runs out.
SweepOutcome SweepSome(int32_t n, StepClock& clock)
{
    SweepState& sweep = s_gc.sweep;
    for (;;) {
        switch (sweep.phase) {
        case SweepPhase::Dispose:
            if (!DisposeSome(n, clock)) return SweepOutcome::Paused;
            // Nothing is freed after a dispose method ran: it may have made
            // objects reachable again.
            if (sweep.disposeRan) return SweepOutcome::Disposed;
            sweep.phase = SweepPhase::Free;
            sweep.word = (sweep.high - 1) >> 5;
            sweep.handOver = s_gc.useThread && !clock.complete;
            Gen(n).m_freed = 0;
            break;
        case SweepPhase::Free:
            if (!FreeSome(n, clock)) return SweepOutcome::Paused;
            if (n >= 2) PromoteRememberedSets(n);
            if (!BeginCompaction(n, sweep.live, sweep.firstDead)) return SweepOutcome::Finished;
            break;
        case SweepPhase::Compact:
            if (!CompactSome(clock)) return SweepOutcome::Paused;
            return SweepOutcome::Finished;
        case SweepPhase::None:
            return SweepOutcome::Finished;
        }
    }
}

// Ends the collection in progress after its sweep: statistics, state idle.
void FinishCollection(int32_t n, int32_t frame, int64_t stepStart)
{
    s_gc.sweep.phase = SweepPhase::None;
    s_gc.sweep.holders.clear();
    s_gc.pendingRemember.clear();
    RecordStatistics(n, frame);
    s_gc.state = GC_STATE_IDLE;
    int64_t elapsed = GC_Now() - stepStart;
    Gen(n).m_time += elapsed;
    s_gc.stepTime = elapsed;
    s_gc.rangeLow = s_gc.rangeHigh = 0;
    s_gc.statsValid = true;
}

// Before a collection is abandoned or the collector reset: a sweep that has
// freed or promoted part of its objects is finished (the rest depend on it);
// one still in its dispose pass has freed nothing and is dropped.
void SettleSweep()
{
    if (s_gc.state != GC_STATE_SWEEPING) return;
    if (s_gc.sweep.phase == SweepPhase::Dispose || s_gc.sweep.phase == SweepPhase::None) {
        s_gc.sweep = SweepState{};
        s_gc.pendingRemember.clear();
        s_gc.state = GC_STATE_IDLE;
        s_gc.rangeLow = s_gc.rangeHigh = 0;
        return;
    }
    StepClock clock;
    clock.start = GC_Now();
    clock.complete = true;
    SweepSome(s_gc.collecting, clock);
    FinishCollection(s_gc.collecting, s_gc.frame, clock.start);
}

void RecordStatistics(int32_t n, int32_t frame)
{
    GCGeneration& generation = Gen(n);
    int32_t marked = s_gc.markedThisCollection;
    if (generation.m_lastCollectionFrame == -1) {
        generation.m_baselineFreed = generation.m_freed;
        generation.m_baselineMarked = marked;
    } else if (frame > generation.m_lastCollectionFrame + 1) {
        // An older collection ran since this generation's last one: its
        // numbers become the new baseline.
        for (int32_t j = n + 1; j < GC_GENERATION_COUNT; ++j) {
            if (Gen(j).m_lastCollectionFrame <= generation.m_lastCollectionFrame) continue;
            generation.m_baselineMarked = marked;
            generation.m_survivalRatio =
                marked == 0 ? 4096.0f : static_cast<float>(generation.m_freed) / static_cast<float>(marked);
        }
    }
    generation.m_lastCollectionFrame = frame;
    generation.m_marked = marked;
}

}  // namespace

// The generation the next automatic collection starts with.
int32_t GC_NextPlannedGeneration(int32_t n)
{
    GCGeneration& g = Gen(n);
    int32_t next = 0;
    double baseline = static_cast<double>(g.m_baselineMarked) - g.m_baselineFreed;
    double growth = baseline > 0 ? (static_cast<double>(g.m_marked) - g.m_freed) / baseline : 0.0;
    if (g.m_marked <= 200 && g.m_time <= 500) {
        next = 0;
    } else if (growth > 2.0) {
        next = n + 1;
    } else {
        bool decided = false;
        if (n < 3 && g.m_marked > 0) {
            float ratio = g.m_survivalRatio;
            if (ratio == 0.0f) {
                next = n + 1;
                decided = true;
            } else if (ratio > 0.0f) {
                g.m_survivalRatio *= 1.1f;
                double freedShare = static_cast<double>(g.m_freed) / g.m_marked;
                if (freedShare < 4.0 && freedShare / ratio < 0.5) {
                    next = n + 1;
                    decided = true;
                }
            }
        }
        if (!decided) {
            bool slower = (n == 1 || n == 2) && Gen(n - 1).m_time > 0 &&
                          static_cast<double>(g.m_time) / static_cast<double>(Gen(n - 1).m_time) > 2.0;
            next = slower ? n + 1 : 0;
        }
    }
    if (next >= GC_OLDEST_GENERATION) {
        next = GC_HIGHEST_AUTOMATIC_GENERATION;
        Gen(3).m_baselineMarked = Gen(3).m_marked;
    }
    return next;
}

namespace {

void RunCollection(int32_t n, int32_t frame, bool complete)
{
    ObjectTable& table = ObjectTable_Global();
    const bool fresh = s_gc.state == GC_STATE_IDLE;

    // 1. Size the mark bitmap to the table.
    size_t words = (static_cast<size_t>(table.Capacity()) + 31) / 32;
    if (fresh) s_gc.bitmap.assign(words, 0);
    else s_gc.bitmap.resize(words, 0);

    // 2. A new collection starts, or the one in progress continues.
    if (fresh) {
        if (n > GC_OLDEST_GENERATION) {
            s_gc.stepOffset = GC_Now() - s_gc.frameStart;
            return;
        }
        ++s_gc.cycle;
        s_gc.collecting = n;
        Gen(n).m_previousTime = Gen(n).m_time;
        Gen(n).m_time = 0;
        int32_t low = INT_MAX;
        int32_t high = -1;
        for (int32_t g = 0; g <= n; ++g) {
            low = std::min(low, Gen(g).m_lowestSlot);
            high = std::max(high, Gen(g).m_highestSlot);
        }
        s_gc.rangeLow = high < 0 ? 0 : low;
        s_gc.rangeHigh = high < 0 ? 0 : high + 1;
        for (size_t i = s_gc.resume; i < s_gc.queue.size(); ++i)
            if (s_gc.queue[i].object) s_gc.queue[i].object->m_flags &= ~OBJECT_FLAG_QUEUED;
        s_gc.queue.clear();
        s_gc.state = GC_STATE_MARKING;
        s_gc.markedThisCollection = 0;
        s_gc.queueLimit = n;
        s_gc.resume = 0;
        s_gc.collectionSteps = 0;
        s_gc.sweep = SweepState{};
        s_gc.pendingRemember.clear();
        ClearMarkWork();
        // Walked a chunk at a time by the mark loop below.
        s_gc.walk.set = Gen(n).m_remembered;
    } else {
        n = s_gc.collecting;
    }
    ++s_gc.collectionSteps;

    // 3. The budget of this step.
    int64_t now = GC_Now();
    int64_t budget = s_gc.budget;
    if (budget < 0) {
        budget = -budget;
        if (g_GameSpeedFixedStep) {
            double fps = std::max(GC_GameSpeedFPS(), 1.0);
            int64_t left = s_gc.frameStart + static_cast<int64_t>(1000000.0 / fps) - now;
            if (s_gc.frameWorkTime >= 0) {
                int64_t afterStep = s_gc.frameWorkTime - s_gc.stepOffset - s_gc.stepTime;
                if (afterStep > 0) left -= afterStep;
            }
            left -= 2000;
            budget = std::max(budget, left);
        }
    }
    const int64_t stepStart = now;
    s_gc.stepOffset = stepStart - s_gc.frameStart;
    const int64_t deadline = stepStart + budget;
    GC_SetThreadFrameRate(GC_GameSpeedFPS());
    GCGeneration& generation = Gen(n);
    // The minimum work that keeps the collection ahead of the game's
    // allocation, and how far past the budget it may take the step.
    StepClock clock;
    clock.start = stepStart;
    clock.deadline = deadline;
    clock.complete = complete;
    clock.minimum = MinimumWork();
    const int32_t doublings = std::min(s_gc.collectionSteps / kOverrunDoublingSteps, 16);
    clock.ceiling = deadline + (std::max<int64_t>(budget, 1) * kMinimumOverrunBudgets << doublings);

    if (s_gc.state == GC_STATE_MARKING) {
        // The worked part of the queue is dropped once it is the larger
        // half, so a collection that queues a million objects never holds
        // (and copies, as the queue grows) a million entries at once.
        if (s_gc.resume >= kScanChunk && s_gc.resume * 2 >= s_gc.queue.size()) {
            s_gc.queue.erase(s_gc.queue.begin(), s_gc.queue.begin() + static_cast<std::ptrdiff_t>(s_gc.resume));
            s_gc.resume = 0;
        }

        // 4. Roots of this step.
        generation.ClearRoots();
        for (KVObjectBase* root : s_gc.engineRoots) generation.AddRoot(root, true);
        for (KVObjectBase* root : generation.m_roots)
            if (!(root->m_flags & OBJECT_FLAG_QUEUED) && !MarkedThisCycle(root)) KVObjectBase::QueueForMark(root, true);

        // 5. Mark: the queue first, then the remembered set's walk, then the
        // large objects' partial scans, which both feed the queue again.
        // Each unit of work is bounded, and the clock is looked at every
        // kClockCheckInterval units.
        const auto slotCount = static_cast<int32_t>(s_gc.bitmap.size() * 32);
        for (;;) {
            uint32_t work = 0;
            if (s_gc.resume < s_gc.queue.size()) {
                PrefetchAhead();
                MarkEntry entry = s_gc.queue[s_gc.resume++];  // the queue grows while it is worked
                if (entry.object == nullptr) continue;
                if (entry.force) s_gc.forceFlag = true;
                entry.object->Mark(s_gc.bitmap.data(), slotCount);
                entry.object->m_flags &= ~OBJECT_FLAG_QUEUED;
                work = 1;
            } else if (WalkSome()) {
                work = kClockCheckInterval;
            } else if (!s_gc.scans.empty()) {
                if (ScanSome(s_gc.scans.back())) s_gc.scans.pop_back();
                work = kClockCheckInterval;
            } else {
                break;
            }
            if (clock.Spend(work)) {
                int64_t t = GC_Now();
                generation.m_time += t - stepStart;
                s_gc.stepTime = t - stepStart;
                return;
            }
        }
        s_gc.queue.clear();
        s_gc.resume = 0;

        // 7. The collector thread must be done with its previous batch.
        if (!BeginSweep(n, complete)) {
            int64_t t = GC_Now();
            generation.m_time += t - stepStart;
            s_gc.stepTime = t - stepStart;
            return;
        }
    }

    // 8. Sweep, free, compact and promote, resumable at any point.
    switch (SweepSome(n, clock)) {
    case SweepOutcome::Paused: {
        int64_t t = GC_Now();
        generation.m_time += t - stepStart;
        s_gc.stepTime = t - stepStart;
        return;
    }
    case SweepOutcome::Disposed:
        s_gc.sweep = SweepState{};
        s_gc.state = GC_STATE_DISPOSED;
        s_gc.rangeLow = s_gc.rangeHigh = 0;
        s_gc.stepTime = GC_Now() - stepStart;
        return;
    case SweepOutcome::Finished:
        break;
    }
    FinishCollection(n, frame, stepStart);
}
}  // namespace

// --- Marking ---

void KVObjectBase::QueueForMark(KVObjectBase* object, bool force)
{
    if (object == nullptr || (object->m_flags & OBJECT_FLAG_QUEUED) || MarkedThisCycle(object)) return;
    if (!force && object->m_generation > s_gc.queueLimit) return;
    object->m_flags |= OBJECT_FLAG_QUEUED;
    s_gc.queue.push_back(MarkEntry{object, force});
    if (object->m_variableMap != nullptr) __builtin_prefetch(object->m_variableMap);
}

void RValue_QueueForMark(const RValue* value)
{
    switch (RValue_Kind(value)) {
    case VALUE_ARRAY:
        if (value->arr) KVObjectBase::QueueForMark(value->arr->holder, false);
        break;
    case VALUE_OBJECT:
    case VALUE_ACCESSOR:
        KVObjectBase::QueueForMark(value->obj, false);
        break;
    default:
        break;
    }
}

bool KVObjectBase::Mark(uint32_t* bitmap, int32_t slotCount)
{
    if (!s_gc.forceFlag && m_generation > s_gc.queueLimit) return false;
    s_gc.forceFlag = false;
    if (m_markStamp >= s_gc.cycle) return false;
    m_markStamp = s_gc.cycle;
    ++s_gc.markedThisCollection;
    m_flags &= ~OBJECT_FLAG_DISPOSED;
    if (m_kind == OBJECT_KIND_METHOD) {
        if (auto* method = dynamic_cast<CScriptRef*>(this)) {
            RValue_QueueForMark(&method->m_scope);
            RValue_QueueForMark(&method->m_boundSelf);
            QueueForMark(method->m_staticStruct, false);
        }
    }
    if (m_slot >= 0 && m_slot < slotCount) bitmap[m_slot >> 5] |= 1u << (m_slot & 31);
    QueueForMark(m_prototype, false);
    if (m_variableMap != nullptr) {
        const VariableMap* map = m_variableMap;
        if (map->capacity > kScanChunk) {
            GC_ScanLater(this, GC_SCAN_MEMBERS);
        } else {
            for (uint32_t i = 0; i < map->capacity; ++i)
                if (map->entries[i].hash != 0) RValue_QueueForMark(map->entries[i].cell);
        }
    }
    for (uint32_t i = 0; i < m_weakRefCount; ++i) QueueForMark(m_weakRefs[i], false);
    return true;
}

void GC_ScanLater(KVObjectBase* object, int32_t kind)
{
    PartialScan scan{object, static_cast<ScanKind>(kind), 0, nullptr, 0, nullptr};
    scan.storage = ScanStorage(scan);
    s_gc.scans.push_back(scan);
}

void GC_ScanLaterWith(KVObjectBase* object, const GCChildScanner* scanner)
{
    PartialScan scan{object, ScanKind::Scanner, 0, nullptr, 0, scanner};
    scan.storage = ScanStorage(scan);
    s_gc.scans.push_back(scan);
}

uint32_t GC_ScanChunk() { return kScanChunk; }

void GC_ChildrenMoved(KVObjectBase* object)
{
    if (object == nullptr || s_gc.scans.empty() || !GC_IsMainThread() || !MarkedThisCycle(object)) return;
    for (PartialScan& scan : s_gc.scans) {
        if (scan.object != object) continue;
        scan.next = 0;
        ++scan.restarts;
    }
}

void KVObjectBase::MarkLeaf(uint32_t* bitmap, int32_t slotCount)
{
    if (MarkedThisCycle(this)) return;
    m_markStamp = s_gc.cycle;
    if (m_slot >= 0 && m_slot < slotCount) bitmap[m_slot >> 5] |= 1u << (m_slot & 31);
}

void KVObjectBase::MarkChildrenShallow(uint32_t* bitmap, int32_t slotCount)
{
    if (m_prototype != nullptr) m_prototype->MarkLeaf(bitmap, slotCount);
    if (m_variableMap == nullptr) return;
    for (uint32_t i = 0; i < m_variableMap->capacity; ++i) {
        if (m_variableMap->entries[i].hash == 0) continue;
        RValue* cell = m_variableMap->entries[i].cell;
        uint32_t kind = RValue_Kind(cell);
        if ((kind == VALUE_OBJECT || kind == VALUE_ACCESSOR) && cell->obj) cell->obj->MarkLeaf(bitmap, slotCount);
    }
}

RValue* KVObjectBase::GetDisposeMethod()
{
    if (!s_gc.gameRunning || s_gc.disposeId < 0) return nullptr;
    RValue* cell = FindVariable(s_gc.disposeId);
    return (cell != nullptr && RValue_Kind(cell) == VALUE_OBJECT) ? cell : nullptr;
}

// --- Barriers and roots ---

void GC_WriteBarrier(KVObjectBase* container, KVObjectBase* stored)
{
    GC_AssertMainThread(kBarrierOffThread);
    if (container == nullptr || stored == nullptr) return;
    const bool marking = s_gc.state == GC_STATE_MARKING && !CreatedThisCycle(stored) && !MarkedThisCycle(stored) &&
                         stored->m_generation <= s_gc.collecting;
    if (marking && (MarkedThisCycle(container) || CreatedThisCycle(container)))
        KVObjectBase::QueueForMark(stored, false);
    const int32_t young = GenerationNow(stored);
    const int32_t old = GenerationNow(container);
    if (young == old && s_gc.state != GC_STATE_IDLE && s_gc.sweep.phase != SweepPhase::Compact &&
        young < s_gc.collecting - 1 && CreatedThisCycle(stored) && !CreatedThisCycle(container)) {
        // The container will be promoted by this collection and the object
        // made during it will not: an old-to-young store once that is done.
        if (s_gc.pendingRemember.empty() || s_gc.pendingRemember.back() != stored)
            s_gc.pendingRemember.push_back(stored);
    }
    if (young >= old || young < 0 || old >= GC_GENERATION_COUNT) return;
    stored->m_flags |= OBJECT_FLAG_REMEMBERED;
    SetInsert(Gen(young).m_remembered, stored);
    // The remembered sets were read when the collection started: an object
    // that an older one takes in now is marked through the queue instead,
    // whether or not the older one has been marked.
    if (marking) KVObjectBase::QueueForMark(stored, false);
    for (int32_t g = young + 1; g < old; ++g) Gen(g).Remember(container);
}

void GC_TouchGeneration(KVObjectBase* object)
{
    if (object != nullptr) s_gc.touched = std::max(s_gc.touched, GenerationNow(object));
}

void GC_PushRoot(KVObjectBase* object) { s_gc.rootStack.push_back(object); }

void GC_PopRoot() { GC_PopRoots(1); }

void GC_PopRoots(int32_t count)
{
    size_t n = count > 0 ? static_cast<size_t>(count) : 0;
    s_gc.rootStack.resize(s_gc.rootStack.size() > n ? s_gc.rootStack.size() - n : 0);
}

KVObjectBase* GC_PeekRoot() { return s_gc.rootStack.empty() ? nullptr : s_gc.rootStack.back(); }

KVObjectBase* GC_GlobalObject() { return s_gc.global; }

// --- Generations ---

void GCGeneration::Remember(KVObjectBase* object)
{
    object->m_flags |= OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_REMEMBERED_MANY;
    SetInsert(m_remembered, object);
}

void GCGeneration::RememberObject(KVObjectBase* object) { SetInsert(m_remembered, object); }

void GCGeneration::Forget(KVObjectBase* object) { SetRemove(m_remembered, object); }

void GCGeneration::IncludeSlot(int32_t slot)
{
    m_lowestSlot = std::min(m_lowestSlot, slot);
    m_highestSlot = std::max(m_highestSlot, slot);
}

void GCGeneration::AddRoot(KVObjectBase* object, bool force)
{
    if (object == nullptr || (!force && object->m_generation != m_index)) return;
    m_roots.push_back(object);
}

void GCGeneration::Reset()
{
    if (m_remembered == s_gc.walk.set) ClearMarkWork();
    m_remembered->Clear();
    m_roots.clear();
    m_lowestSlot = INT_MAX;
    m_highestSlot = -1;
    m_baselineMarked = m_baselineFreed = 0;
    m_marked = m_freed = 0;
    m_survivalRatio = 4096.0f;
}

GCGeneration* GC_Generation(int32_t index)
{
    GC_Init();
    return (index >= 0 && index < GC_GENERATION_COUNT) ? &s_gc.generations[index] : nullptr;
}

// --- Start-up and shut-down ---

void GC_Init()
{
    if (s_gc.initialised) return;
    s_gc.initialised = true;
    for (int32_t i = 0; i < GC_GENERATION_COUNT; ++i) {
        s_gc.sets[i].Init(kInitialRememberedCapacity);
        s_gc.generations[i].m_remembered = &s_gc.sets[i];
        s_gc.generations[i].m_index = i;
    }
    if (!ObjectTable_Global().IsReady()) ObjectTable_Global().Init();
}

void GC_InitGlobalObject(bool startThread)
{
    GC_Init();
    s_gc.allocationGeneration = GC_OLDEST_GENERATION;
    KVObjectBase* global = Struct_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    global->m_prototype = Prototype_SharedStruct();
    GC_WriteBarrier(global, global->m_prototype);
    s_gc.global = global;
    auto* container = new GCObjectContainer();
    GCObjectContainer_SetRoot(container);
    Struct_SetObject(global, "@@ObjectContainer@@", container, 0);
    Prototype_KeepShared();
    Gen(GC_OLDEST_GENERATION).RememberObject(global);
    // The global files the container under a variable id, and the data file's
    // variable chunk rebuilds the name tables after this: that id can then
    // name a game variable, whose first write would drop the container with
    // everything it keeps. The container is therefore a root of its own.
    Gen(GC_OLDEST_GENERATION).RememberObject(container);
    if (startThread) GC_StartThread();
    s_gc.allocationGeneration = 0;
}

void GC_CollectNow()
{
    if (!s_gc.headless) {
        bool enabled = s_gc.enabled;
        s_gc.enabled = true;
        GC_Collect(GC_OLDEST_GENERATION);
        s_gc.enabled = enabled;
    }
    GC_DrainThread();
}

void GC_Reset()
{
    GC_Init();
    SettleSweep();
    GC_DrainThread();
    // The pace of marking is learnt anew from the allocation that follows.
    s_gc.smoothedMinimum = 0.0f;
    ClearMarkWork();
    s_gc.planned = 0;
    s_gc.frame = 0;
    for (GCGeneration& generation : s_gc.generations) generation.Reset();
}

void GC_Shutdown()
{
    SettleSweep();
    GC_DrainThread();
    ClearMarkWork();
    GC_ForgetObject(s_gc.global);
    s_gc.global = nullptr;
    if (GCObjectContainer_Root() != nullptr) GC_ForgetObject(GCObjectContainer_Root());
    GCObjectContainer_SetRoot(nullptr);
    Prototype_ForgetShared();
}

// --- Collection ---

void GC_Collect(int32_t generation)
{
    GC_Init();
    s_gc.statsValid = false;
    if (!s_gc.enabled && !s_gc.forceRequest) return;
    if (generation > GC_OLDEST_GENERATION) {
        // No such generation: nothing to collect, and nothing to plan from.
        s_gc.stepOffset = GC_Now() - s_gc.frameStart;
        return;
    }
    bool complete = false;
    if (s_gc.forceRequest || generation >= 0) {
        SettleSweep();
        s_gc.state = GC_STATE_IDLE;  // a collection in progress is abandoned and restarted
        complete = true;
    }
    s_gc.forceRequest = false;

    int32_t g = generation;
    if (s_gc.state == GC_STATE_IDLE) {
        if (g < 0) {
            g = std::max(s_gc.planned, std::min(s_gc.touched + 1, GC_HIGHEST_AUTOMATIC_GENERATION));
            s_gc.touched = -1;
        }
        // The generation actually collected is the one its statistics and
        // the escalation rules look at.
        s_gc.planned = g;
        for (int32_t i = 0; i < std::min(g, GC_GENERATION_COUNT); ++i) ShrinkRememberedSet(Gen(i).m_remembered);
    } else {
        g = s_gc.planned;
    }

    RunCollection(g, s_gc.frame, complete);

    if (s_gc.state == GC_STATE_MARKING || s_gc.state == GC_STATE_SWEEPING) return;
    if (s_gc.state == GC_STATE_DISPOSED) {
        s_gc.lastCollected = s_gc.planned;
        s_gc.state = GC_STATE_IDLE;
        ++s_gc.frame;
        return;
    }
    int32_t n = s_gc.lastCollected = s_gc.planned;
    s_gc.planned = GC_NextPlannedGeneration(n);
    ++s_gc.frame;
}

void GC_ForgetObject(KVObjectBase* object)
{
    if (object == nullptr) return;
    int32_t top = std::min(GenerationNow(object), GC_OLDEST_GENERATION);
    for (int32_t g = 0; g <= top; ++g) Gen(g).Forget(object);
    object->m_flags &= ~(OBJECT_FLAG_REMEMBERED | OBJECT_FLAG_REMEMBERED_MANY);
}

void GC_ObjectDeleted(KVObjectBase* object)
{
    if (!GC_IsMainThread()) return;
    GC_ForgetObject(object);
    if (object->m_slot >= 0) ObjectTable_Remove(object->m_slot);
    if (object->m_flags & OBJECT_FLAG_QUEUED) {
        for (MarkEntry& entry : s_gc.queue)
            if (entry.object == object) entry.object = nullptr;
        object->m_flags &= ~OBJECT_FLAG_QUEUED;
    }
    std::erase_if(s_gc.scans, [object](const PartialScan& scan) { return scan.object == object; });
    std::erase(s_gc.pendingRemember, object);
    for (KVObjectBase*& root : s_gc.rootStack)
        if (root == object) root = nullptr;
    for (KVObjectBase*& root : s_gc.engineRoots)
        if (root == object) root = nullptr;
    for (GCGeneration& generation : s_gc.generations)
        std::erase(generation.m_roots, object);
    if (s_gc.global == object) s_gc.global = nullptr;
}

// --- Settings ---

void GC_SetEnabled(bool enabled) { s_gc.enabled = enabled; }
bool GC_IsEnabled() { return s_gc.enabled; }

void GC_RequestCollection()
{
    s_gc.forceRequest = true;
    s_gc.planned = GC_HIGHEST_AUTOMATIC_GENERATION;
}

void GC_SetStepBudget(int64_t microseconds) { s_gc.budget = microseconds; }
int64_t GC_GetStepBudget() { return s_gc.budget; }
void GC_SetThreadSetting(bool useThread) { s_gc.threadSetting = useThread; }
bool GC_GetThreadSetting() { return s_gc.threadSetting; }
void GC_SetHeadless(bool headless) { s_gc.headless = headless; }
void GC_SetAllocationGeneration(int32_t generation) { s_gc.allocationGeneration = generation; }
int32_t GC_AllocationGeneration() { return s_gc.allocationGeneration; }
uint32_t GC_CycleStamp() { return s_gc.cycle; }
void GC_SetGameRunning(bool running) { s_gc.gameRunning = running; }

void GC_SetEngineRoot(int32_t index, KVObjectBase* object)
{
    if (index >= 0 && index < GC_ENGINE_ROOT_COUNT) s_gc.engineRoots[index] = object;
}

// --- Time ---

void GC_SetClock(GCClockFunction clock) { s_gc.clock = clock; }
// The engine's clock by default: the frame start handed over by the frame
// loop is a reading of the same clock, so the two can be compared.
int64_t GC_Now() { return s_gc.clock ? s_gc.clock() : Timing_GetMicroseconds(); }
void GC_SetGameSpeedSource(GCGameSpeedFunction source) { s_gc.gameSpeed = source; }
double GC_GameSpeedFPS() { return s_gc.gameSpeed ? s_gc.gameSpeed() : 30.0; }

void GC_SetFrameTiming(int64_t frameStart, int64_t previousFrameWorkTime)
{
    s_gc.frameStart = frameStart;
    s_gc.frameWorkTime = previousFrameWorkTime;
}

// --- State and statistics ---

void GC_GetStats(GCStats* stats)
{
    *stats = GCStats{};
    int32_t last = s_gc.lastCollected;
    if (s_gc.statsValid && last >= 0 && last < GC_GENERATION_COUNT) {
        stats->objectsTouched = Gen(last).m_marked;
        stats->objectsCollected = Gen(last).m_freed;
        stats->traversalTime = Gen(last).m_time;
    }
    stats->collectionTime = GC_ThreadBatchTime();
    stats->frame = s_gc.frame;
    stats->generationCollected = last;
    const ObjectTable& table = ObjectTable_Global();
    if (!table.IsReady()) return;
    int32_t seen = 0;
    for (int32_t slot = 0; slot < table.Capacity() && seen < table.LiveCount(); ++slot) {
        const KVObjectBase* object = table.At(slot);
        if (object == nullptr) continue;
        ++seen;
        if (object->m_generation >= 0 && object->m_generation < GC_GENERATION_COUNT)
            ++stats->objectsInGeneration[object->m_generation];
    }
}

bool GC_AwaitingSweep(const KVObjectBase* object)
{
    const SweepState& sweep = s_gc.sweep;
    if (object == nullptr || s_gc.state != GC_STATE_SWEEPING) return false;
    if (sweep.phase != SweepPhase::Free && !(sweep.phase == SweepPhase::Dispose && !sweep.disposeRan)) return false;
    const int32_t slot = object->m_slot;
    if (slot < sweep.low || slot >= sweep.high || CreatedThisCycle(object) || object->m_generation > s_gc.collecting)
        return false;
    return (s_gc.bitmap[static_cast<size_t>(slot >> 5)] & (1u << (slot & 31))) == 0;
}

int32_t GC_IncrementalState() { return s_gc.state; }
int32_t GC_PlannedGeneration() { return s_gc.planned; }
int32_t GC_CollectingGeneration() { return s_gc.collecting; }
int32_t GC_FrameCounter() { return s_gc.frame; }
int64_t GC_LastStepTime() { return s_gc.stepTime; }

bool GC_IsMainThread() { return std::this_thread::get_id() == s_mainThread; }

void GC_AssertMainThread(const char* text)
{
    if (GC_IsMainThread()) return;
    g_pDebugConsole->Output("THREAD SAFETY ERROR, this code can only be executed on the main thread:\n%s\n", text);
}
