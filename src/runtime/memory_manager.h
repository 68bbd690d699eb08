// The engine's memory manager: every engine allocation goes through it with
// its source file and line. Small blocks come from fixed-size pools, larger
// ones from the system heap behind a guarded header that feeds the usage
// counters. The frame-scoped nursery sits beside it.
#pragma once

#include <cstddef>
#include <cstdint>

class CBucketBase;

void* MemoryManager_Alloc(size_t size, const char* file, int line, bool zero);
void* MemoryManager_RawAlloc(size_t size, const char* file, int line, bool zero);
void* MemoryManager_AllocAligned(size_t size, size_t alignment, const char* file, int line);
void* MemoryManager_Realloc(void* block, size_t size, const char* file, int line, bool zero);
void MemoryManager_ReallocPtr(void** pointer, size_t size, const char* file, int line);
// flag 0 takes the block's address lock, flag 1 does not (the realloc path).
void MemoryManager_Free(void* block, int flag = 0);
bool MemoryManager_IsOwnBlock(const void* block);
CBucketBase* MemoryManager_FindPool(const void* block);
int64_t MemoryManager_PoolBytes();
void MemoryManager_ReportStats(void (*callback)(void* context, const char* name, int64_t value), void* context,
                               bool quiet);
void MemoryManager_GetStats(int64_t* used, int64_t* freeBytes, int64_t* peak);
void MemoryManager_EnablePools();
bool MemoryManager_PoolsEnabled();

// The recursive "MemoryManagerMutex". String-record counts are atomic and
// do not take it.
void MemoryManager_InitLock();
void MemoryManager_Lock();
void MemoryManager_Unlock();

// Raises the runtime's allocation-failure error for a request of `bytes`.
// The manager's own failures end here, and so do callers that refuse a size
// no block could have before asking for one. Returns when errors are suppressed.
void MemoryManager_RaiseAllocationFailed(uint64_t bytes);

// Usage counters of the heap path (pool blocks are not counted).
int64_t MemoryManager_BytesInUse();
int32_t MemoryManager_BlocksInUse();
int64_t MemoryManager_PeakBytes();

// Frame-scoped bump allocator, reset once per frame.
void* Nursery_Alloc(size_t n);
void Nursery_Free(void* block);
void Nursery_Reset();

// The runtime's own growable blocks (texts, argument arrays, element storage).
void* Code_Alloc(size_t size);
void* Code_Realloc(void* block, size_t size);
void MemFree(void* block);

// Scoped holder of the memory-manager lock.
struct MemoryManagerLockGuard {
    MemoryManagerLockGuard() { MemoryManager_Lock(); }
    ~MemoryManagerLockGuard() { MemoryManager_Unlock(); }
    MemoryManagerLockGuard(const MemoryManagerLockGuard&) = delete;
    MemoryManagerLockGuard& operator=(const MemoryManagerLockGuard&) = delete;
};
