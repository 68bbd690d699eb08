// The engine's two lock kinds.
//
// `Mutex` is the named, recursive module lock ("DsMutex", "TermMutex", ...).
// It is a one-pointer record: the lock behind it comes from the system heap,
// never from the engine's memory manager, so the memory manager itself can be
// guarded by one. The name given at creation only documents the call site.
//
// `LightMutex` is the small, non-recursive exclusive lock of the hot paths
// (memory pools, the collector's buckets). A zero-filled LightMutex is a valid
// unlocked lock, so locks in static storage work before any constructor runs.
#pragma once

#include <atomic>
#include <cstdint>

struct MutexSection;

struct Mutex {
    MutexSection* m_section;  // null until created, and again after destroy
};

// Creates the lock into the record and returns the record.
Mutex* Mutex_Create(Mutex* mutex, const char* name);
// The same, for a record embedded in another object.
void Mutex_Init(Mutex* mutex, const char* name);
// Blocks until held; a thread may lock again what it already holds. Always true.
bool Mutex_Lock(Mutex* mutex);
// Takes the lock when that needs no waiting.
bool Mutex_TryLock(Mutex* mutex);
void Mutex_Unlock(Mutex* mutex);
// Frees the lock; the one-pointer record stays with the caller.
void Mutex_Destroy(Mutex* mutex);

class MutexGuard {
public:
    explicit MutexGuard(Mutex* mutex) : m_mutex(mutex) { Mutex_Lock(m_mutex); }
    ~MutexGuard() { Mutex_Unlock(m_mutex); }
    MutexGuard(const MutexGuard&) = delete;
    MutexGuard& operator=(const MutexGuard&) = delete;

private:
    Mutex* m_mutex;
};

struct LightMutex {
    // 0 free, 1 held, 2 held with (possibly) sleeping waiters.
    std::atomic<uint32_t> m_state{0};

    constexpr LightMutex() = default;
    LightMutex(const LightMutex&) = delete;
    LightMutex& operator=(const LightMutex&) = delete;
};
static_assert(sizeof(LightMutex) == sizeof(uint32_t), "a LightMutex is one zero-valid word");

void LightMutex_Init(LightMutex* lock);
void LightMutex_LockSlow(LightMutex* lock);
void LightMutex_UnlockWake(LightMutex* lock, uint32_t previous);

inline void LightMutex_Lock(LightMutex* lock)
{
    uint32_t expected = 0;
    if (lock->m_state.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
        return;
    LightMutex_LockSlow(lock);
}

inline bool LightMutex_TryLock(LightMutex* lock)
{
    uint32_t expected = 0;
    return lock->m_state.compare_exchange_strong(expected, 1, std::memory_order_acquire, std::memory_order_relaxed);
}

// Releasing a lock that is not held ends the process.
inline void LightMutex_Unlock(LightMutex* lock)
{
    uint32_t previous = lock->m_state.exchange(0, std::memory_order_release);
    if (previous != 1) LightMutex_UnlockWake(lock, previous);
}

class LightMutexGuard {
public:
    explicit LightMutexGuard(LightMutex* lock) : m_lock(lock) { LightMutex_Lock(m_lock); }
    ~LightMutexGuard() { LightMutex_Unlock(m_lock); }
    LightMutexGuard(const LightMutexGuard&) = delete;
    LightMutexGuard& operator=(const LightMutexGuard&) = delete;

private:
    LightMutex* m_lock;
};
