#include "runtime/gc_thread.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include "platform/system/clock.h"
#include "platform/system/thread.h"
#include "runtime/array.h"
#include "runtime/console.h"
#include "runtime/memory_manager.h"
#include "runtime/runtime_settings.h"
#include "runtime/rvalue.h"

namespace {
constexpr const char* kThreadFile = "Runtime/GCThread";
constexpr int64_t kLongestSleep = 40000;

struct RecycleList {
    KVObjectBase* head = nullptr;
    KVObjectBase* tail = nullptr;
};

Thread* s_thread = nullptr;
std::atomic<int32_t> s_request{0};
std::atomic<int32_t> s_completion{0};
// Written by the main thread only while the thread is idle.
std::vector<KVObjectBase*> s_swept;
int32_t s_threadCount = 0;
// Written by the thread while it works a batch; read by the main thread only
// while the thread is idle.
GCThreadRecord s_record;
RecycleList s_recycle[OBJECT_KIND_COUNT];
std::atomic<int64_t> s_batchTime{0};
std::atomic<double> s_frameRate{30.0};

int64_t ThreadMicroseconds() { return Timing_GetMicroseconds(); }

template <typename T>
void Grow(T** array, int32_t* capacity, int32_t needed)
{
    if (needed <= *capacity) return;
    int32_t grown = std::max(needed, *capacity == 0 ? 16 : *capacity * 2);
    void* block = *array;
    MemoryManager_ReallocPtr(&block, sizeof(T) * static_cast<size_t>(grown), kThreadFile, __LINE__);
    *array = static_cast<T*>(block);
    *capacity = grown;
}

// Deletes the array holders of the previous batch: the main thread has
// released what their elements held in between.
void DeleteWaitingHolders(GCThreadRecord* record)
{
    for (int32_t i = record->holderCount - 1; i >= 0; --i) {
        GCArrayThing* holder = record->holders[i];
        if (holder == nullptr) {
            g_pDebugConsole->Output("NULL array found in free list\n");
            continue;
        }
        if (holder->Array()->holder != holder) g_pDebugConsole->Output("Array in free list is malformed\n");
        delete holder;
    }
    record->holderCount = 0;
}

void RunBatch()
{
    DeleteWaitingHolders(&s_record);
    for (int32_t i = 0; i < s_threadCount; ++i) GC_ThreadFreeObject(s_swept[static_cast<size_t>(i)], &s_record);
    s_completion.fetch_add(1, std::memory_order_release);
}

bool RequestPending()
{
    // Acquire on both: the thread must see the swept list the main thread
    // filled, the main thread the lists the thread filled.
    return s_request.load(std::memory_order_acquire) != s_completion.load(std::memory_order_acquire);
}

// Releases a deferred cell on the main thread.
void ReleaseDeferred(RValue* cell)
{
    switch (RValue_Kind(cell)) {
    case VALUE_STRING:
        RValue_FreePayload(cell);
        break;
    case VALUE_ARRAY:
        if (g_ArrayCopyOnWrite && cell->arr) --cell->arr->count;
        break;
    default:
        g_pDebugConsole->Output("Invalid rval found in decref list\n");
        break;
    }
    RValue_InitUnset(cell);
}
}  // namespace

void DeferredReleaseList::Push(RValue* cell, uint8_t flag)
{
    int32_t capacity = this->capacity;
    Grow(&cells, &capacity, count + 1);
    int32_t flagCapacity = this->capacity;
    Grow(&flags, &flagCapacity, count + 1);
    this->capacity = capacity;
    cells[count] = cell;
    flags[count] = flag;
    ++count;
}

void GCThreadRecord::PushHolder(GCArrayThing* holder)
{
    Grow(&holders, &holderCapacity, holderCount + 1);
    holders[holderCount++] = holder;
}

// --- The thread ---

int64_t GC_ThreadMain(void* argument)
{
    auto* thread = static_cast<Thread*>(argument);
    bool firstPass = true;
    bool firstSleep = true;
    int64_t previousStart = 0;
    double sleep = 0.0;
    while (!thread->StopRequested()) {
        const int64_t start = ThreadMicroseconds();
        int64_t deadline = start;
        const bool pending = RequestPending();
        if (!firstPass) {
            int32_t fps = std::max(Real_ToIntClamped<int32_t>(s_frameRate.load(std::memory_order_relaxed)), 1);
            int64_t framePeriod = 1000000 / fps;
            int64_t period = pending ? std::min(start - previousStart, framePeriod) : framePeriod;
            deadline = start + std::min(period, kLongestSleep);
        }
        if (pending) {
            RunBatch();
            s_batchTime.store(ThreadMicroseconds() - start, std::memory_order_relaxed);
        }
        if (!firstPass) {
            // Sleep towards the time left before the deadline: at most 0.7 of
            // it, moving 2 % of the difference otherwise.
            double left = static_cast<double>(deadline - ThreadMicroseconds());
            if (firstSleep) sleep = 0.0;
            else if (sleep > left * 0.7) sleep = left * 0.7;
            else sleep += (left - sleep) * 0.02;
            firstSleep = false;
            sleep = std::max(sleep, 0.0);
            // A request or a stop wakes the thread early.
            thread->Lock();
            if (!thread->StopRequested() && !RequestPending()) thread->Wait(static_cast<int64_t>(sleep));
            else thread->Unlock();
        }
        previousStart = start;
        firstPass = false;
    }
    return 0;
}

void GC_StartThread()
{
    if (s_thread != nullptr) return;
    auto* thread = new Thread();
    if (!Thread_Start(thread, GC_ThreadMain, nullptr, "GC Thread", THREAD_PRIORITY_KIND_NORMAL)) {
        delete thread;
        return;
    }
    s_thread = thread;
}

void GC_StopThread()
{
    if (s_thread == nullptr) return;
    GC_DrainThread();
    Thread_Stop(s_thread);
    delete s_thread;
    s_thread = nullptr;
}

bool GC_ThreadRunning() { return s_thread != nullptr; }

void GC_ThreadFreeObject(KVObjectBase* object, GCThreadRecord* record)
{
    const int32_t kind = object->m_kind;
    object->ThreadFree(false, record);  // deletes every kind that is not recycled
    if (!Object_IsRecycledKind(kind)) return;
    RecycleList& list = s_recycle[kind];
    object->m_freePrevious = nullptr;
    object->m_freeNext = list.head;
    if (list.head != nullptr) list.head->m_freePrevious = object;
    else list.tail = object;
    list.head = object;
}

void GC_FlushDeferredReleases()
{
    for (int32_t kind = 0; kind < OBJECT_KIND_COUNT; ++kind) {
        RecycleList& list = s_recycle[kind];
        if (list.head == nullptr) continue;
        Struct_PrependRecycled(kind, list.head, list.tail);
        list = RecycleList{};
    }
    DeferredReleaseList& deferred = s_record.deferred;
    for (int32_t i = deferred.count - 1; i >= 0; --i) {
        RValue* cell = deferred.cells[i];
        ReleaseDeferred(cell);
        if (deferred.flags[i] == 1) VariableCell_Free(cell, &s_record.cells);
    }
    deferred.count = 0;
    VariableCells_Splice(&s_record.cells);
    // Only the batch the thread worked: a sweep in progress may have swept
    // more since, for its next batch.
    s_swept.erase(s_swept.begin(), s_swept.begin() + s_threadCount);
    s_threadCount = 0;
}

// --- Main thread's side ---

bool GC_ThreadBusy() { return RequestPending(); }

void GC_WaitForThread()
{
    while (RequestPending()) std::this_thread::yield();
}

void GC_DrainThread()
{
    if (s_thread == nullptr) {
        // Nothing runs batches any more: finish what is left here.
        GC_FlushDeferredReleases();
        DeleteWaitingHolders(&s_record);
        return;
    }
    GC_WaitForThread();
    GC_FlushDeferredReleases();
    if (s_record.holderCount > 0) {
        GC_HandOver();
        GC_WaitForThread();
        GC_FlushDeferredReleases();
    }
}

void GC_AppendSwept(KVObjectBase* object) { s_swept.push_back(object); }

bool GC_ArrayHoldersWaiting() { return s_record.holderCount > 0; }

void GC_HandOver()
{
    if (s_swept.empty() && s_record.holderCount == 0) {
        s_batchTime.store(0, std::memory_order_relaxed);
        return;
    }
    if (s_thread == nullptr) {
        // No thread to hand to: free the batch here, the same way.
        s_threadCount = static_cast<int32_t>(s_swept.size());
        RunBatch();
        s_request.fetch_add(1, std::memory_order_release);
        GC_FlushDeferredReleases();
        return;
    }
    s_threadCount = static_cast<int32_t>(s_swept.size());
    s_request.fetch_add(1, std::memory_order_release);
    s_thread->Signal();
}

int64_t GC_ThreadBatchTime() { return s_batchTime.load(std::memory_order_relaxed); }

void GC_SetThreadFrameRate(double fps) { s_frameRate.store(fps, std::memory_order_relaxed); }
