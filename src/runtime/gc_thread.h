// The collector thread ("GC Thread") and the hand-over between it and the
// main thread. The sweep gives the thread the dead objects; the thread
// releases their members and deletes them while the game goes on. Strings and
// arrays are counted without locks, so the thread only defers them; the main
// thread releases them in GC_FlushDeferredReleases, together with handing
// back the recycled structs and the freed cells.
//
// The two threads share no lock: the main thread fills the swept list and
// then raises the request counter; the thread works the batch and raises the
// completion counter. The main thread touches the thread's lists only while
// the two counters are equal.
#pragma once

#include <cstdint>

#include "runtime/object_base.h"
#include "runtime/variable_map.h"

class GCArrayThing;

// Cells holding a string or an array, released later on the main thread.
struct DeferredReleaseList {
    RValue** cells = nullptr;
    uint8_t* flags = nullptr;  // 1: the cell goes back to the cell list afterwards
    int32_t count = 0;
    int32_t capacity = 0;

    void Push(RValue* cell, uint8_t flag);
};

// What the thread gathers while it frees a batch.
struct GCThreadRecord {
    ThreadCellList cells;
    DeferredReleaseList deferred;
    GCArrayThing** holders = nullptr;  // deleted at the next batch
    int32_t holderCount = 0;
    int32_t holderCapacity = 0;

    void PushHolder(GCArrayThing* holder);
};

// Starts "GC Thread" once.
void GC_StartThread();
// Drains and stops the thread (tests and shut-down).
void GC_StopThread();
bool GC_ThreadRunning();
// The thread's body.
int64_t GC_ThreadMain(void* thread);
// Frees one swept object on the thread's side.
void GC_ThreadFreeObject(KVObjectBase* object, GCThreadRecord* record);
// Main thread, thread idle: releases the deferred cells, hands back the
// recycled objects and the cells.
void GC_FlushDeferredReleases();

// --- The main thread's side of the hand-over ---

// Whether the thread is still working on a batch.
bool GC_ThreadBusy();
// Spins until the thread is idle.
void GC_WaitForThread();
// Waits, flushes and, when array holders still wait for deletion, runs one
// more batch so that nothing stays behind.
void GC_DrainThread();
// Appends a swept object (already out of the object table).
void GC_AppendSwept(KVObjectBase* object);
bool GC_ArrayHoldersWaiting();
// Starts a batch with the swept list, or records an empty batch when there
// is nothing to do.
void GC_HandOver();
// Duration of the thread's last batch in microseconds.
int64_t GC_ThreadBatchTime();
// The frames per second the thread paces itself by, refreshed by each step.
void GC_SetThreadFrameRate(double fps);
