#include "audio/audio_hooks.h"

#include <cstring>

#include "audio/kval/al_context.h"
#include "audio/kval/hooks.h"
#include "audio/kval/library_state.h"
#include "audio/kval/mixer.h"
#include "platform/system/mutex.h"
#include "platform/system/thread.h"
#include "runtime/memory_manager.h"

namespace {

// What the trampoline needs; freed by the thread once it has started.
struct ThreadStart {
    int (*function)(void* argument);
    void* argument;
};

int64_t ThreadEntry(void* data)
{
    auto* start = static_cast<ThreadStart*>(data);
    int (*function)(void*) = start->function;
    void* argument = start->argument;
    delete start;
    return function(argument);
}

bool s_allocatorInstalled = false;
bool s_mutexesInstalled = false;
bool s_threadsInstalled = false;

// Objects made with one table must be destroyed with it: a table goes in
// only before the library has made anything that outlives a call.
bool MayInstall(bool* installed)
{
    if (*installed || AudioState_Exists() || kvalcGetCurrentContext() != nullptr || KVAL_GetMixer() != nullptr)
        return false;
    *installed = true;
    return true;
}

}  // namespace

// The library counts on zeroed blocks (its default allocator zeroes them).
void* AudioHook_Alloc(size_t size) { return MemoryManager_Alloc(size, __FILE__, __LINE__, true); }

void* AudioHook_AllocAligned(size_t alignment, size_t size)
{
    void* block = MemoryManager_AllocAligned(size, alignment, __FILE__, __LINE__);
    if (block != nullptr) std::memset(block, 0, size);
    return block;
}

void AudioHook_Free(void* block)
{
    if (block != nullptr) MemoryManager_Free(block);
}

void* AudioHook_MutexCreate()
{
    auto* mutex = new Mutex{};
    Mutex_Create(mutex, "AudioMutex");
    return mutex;
}

void AudioHook_MutexDestroy(void* mutex)
{
    if (mutex == nullptr) return;
    Mutex_Destroy(static_cast<Mutex*>(mutex));
    delete static_cast<Mutex*>(mutex);
}

void AudioHook_MutexLock(void* mutex) { Mutex_Lock(static_cast<Mutex*>(mutex)); }
void AudioHook_MutexUnlock(void* mutex) { Mutex_Unlock(static_cast<Mutex*>(mutex)); }

void AudioHook_ThreadCreate(void** outThread, int (*function)(void* argument), void* argument)
{
    auto* thread = new Thread();
    thread->m_passSelf = 0;
    *outThread = thread;
    auto* start = new ThreadStart{function, argument};
    if (!Thread_Start(thread, ThreadEntry, start, "Audio Thread", THREAD_PRIORITY_KIND_NORMAL)) delete start;
}

void AudioHook_ThreadJoin(void* handle)
{
    auto* thread = static_cast<Thread*>(handle);
    if (thread == nullptr) return;
    Thread_Stop(thread);
    delete thread;
}

void AudioHook_Sleep(int milliseconds)
{
    if (milliseconds > 0) Thread_Sleep(static_cast<uint32_t>(milliseconds));
}

uint8_t AudioHook_ThreadShouldStop(void* handle)
{
    auto* thread = static_cast<Thread*>(handle);
    return thread != nullptr && thread->StopRequested() ? 1 : 0;
}

int AudioHooks_InstallAllocator()
{
    if (!MayInstall(&s_allocatorInstalled)) return 0;
    const KVAL_AllocatorHooks hooks{AudioHook_Alloc, AudioHook_AllocAligned, AudioHook_Free};
    return KVAL_SetAllocatorHooks(&hooks);
}

int AudioHooks_InstallMutexes()
{
    if (!MayInstall(&s_mutexesInstalled)) return 0;
    const KVAL_MutexHooks hooks{AudioHook_MutexCreate, AudioHook_MutexDestroy, AudioHook_MutexLock,
                                AudioHook_MutexUnlock};
    return KVAL_SetMutexHooks(&hooks);
}

int AudioHooks_InstallThreads()
{
    if (!MayInstall(&s_threadsInstalled)) return 0;
    const KVAL_ThreadHooks hooks{AudioHook_ThreadCreate, AudioHook_ThreadJoin, AudioHook_Sleep,
                                 AudioHook_ThreadShouldStop};
    return KVAL_SetThreadHooks(&hooks);
}

bool AudioHooks_Installed()
{
    return KVAL_Allocator().alloc == AudioHook_Alloc && KVAL_Mutexes().create == AudioHook_MutexCreate &&
           KVAL_Threads().create == AudioHook_ThreadCreate;
}
