#include "platform/system/mutex.h"

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <new>

struct MutexSection {
    std::recursive_mutex lock;
};

namespace {

[[noreturn]] void Fatal(const char* text)
{
    std::fputs(text, stderr);
    std::fflush(stderr);
    std::abort();
}

MutexSection* SectionOf(Mutex* mutex, const char* operation)
{
    if (mutex == nullptr || mutex->m_section == nullptr) {
        std::fprintf(stderr, "%s: the mutex was never created or is already destroyed\n", operation);
        std::fflush(stderr);
        std::abort();
    }
    return mutex->m_section;
}

void FutexWait(std::atomic<uint32_t>* word, uint32_t expected)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
}

void FutexWakeOne(std::atomic<uint32_t>* word)
{
    syscall(SYS_futex, reinterpret_cast<uint32_t*>(word), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0);
}

inline void CpuRelax()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
}

}  // namespace

// The lock lives in the system heap: the memory manager is guarded by a Mutex,
// so a Mutex must never allocate through it.
Mutex* Mutex_Create(Mutex* mutex, const char* name)
{
    Mutex_Init(mutex, name);
    return mutex;
}

void Mutex_Init(Mutex* mutex, const char* /*name*/)
{
    if (mutex == nullptr) Fatal("Mutex_Init: no mutex record\n");
    void* memory = std::malloc(sizeof(MutexSection));
    if (memory == nullptr) Fatal("Mutex_Init: out of memory\n");
    mutex->m_section = new (memory) MutexSection;
}

bool Mutex_Lock(Mutex* mutex)
{
    SectionOf(mutex, "Mutex_Lock")->lock.lock();
    return true;
}

bool Mutex_TryLock(Mutex* mutex) { return SectionOf(mutex, "Mutex_TryLock")->lock.try_lock(); }

void Mutex_Unlock(Mutex* mutex) { SectionOf(mutex, "Mutex_Unlock")->lock.unlock(); }

void Mutex_Destroy(Mutex* mutex)
{
    if (mutex == nullptr || mutex->m_section == nullptr) return;
    mutex->m_section->~MutexSection();
    std::free(mutex->m_section);
    mutex->m_section = nullptr;
}

void LightMutex_Init(LightMutex* lock) { lock->m_state.store(0, std::memory_order_relaxed); }

// Contended path: spin briefly (the hot-path holders keep the lock for a few
// instructions), then sleep on the word with state 2 so the holder knows to wake.
void LightMutex_LockSlow(LightMutex* lock)
{
    for (int spin = 0; spin < 100; ++spin) {
        uint32_t expected = 0;
        if (lock->m_state.load(std::memory_order_relaxed) == 0 &&
            lock->m_state.compare_exchange_weak(expected, 1, std::memory_order_acquire, std::memory_order_relaxed))
            return;
        CpuRelax();
    }
    while (lock->m_state.exchange(2, std::memory_order_acquire) != 0) FutexWait(&lock->m_state, 2);
}

void LightMutex_UnlockWake(LightMutex* lock, uint32_t previous)
{
    if (previous == 0) Fatal("LightMutex_Unlock: the lock was not held\n");
    FutexWakeOne(&lock->m_state);
}
