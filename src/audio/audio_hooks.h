// The engine's services handed to the audio library: its memory goes through
// the engine's memory manager, its locks are engine mutexes and its threads
// engine threads (named, with the engine's stop flag), so that the library
// shows up in the engine's accounting and tools like the engine's own code.
#pragma once

#include <cstddef>
#include <cstdint>

void* AudioHook_Alloc(size_t size);
void* AudioHook_AllocAligned(size_t alignment, size_t size);
void AudioHook_Free(void* block);
void* AudioHook_MutexCreate();
void AudioHook_MutexDestroy(void* mutex);
void AudioHook_MutexLock(void* mutex);
void AudioHook_MutexUnlock(void* mutex);
void AudioHook_ThreadCreate(void** outThread, int (*function)(void* argument), void* argument);
void AudioHook_ThreadJoin(void* thread);
void AudioHook_Sleep(int milliseconds);
uint8_t AudioHook_ThreadShouldStop(void* thread);

// Installs the allocator, mutex and thread hooks, each result through the
// caller's check. The library's objects keep the hooks they were made with,
// so the tables are installed once per process and only while the library
// holds no state; later calls install nothing and answer 0.
int AudioHooks_InstallAllocator();
int AudioHooks_InstallMutexes();
int AudioHooks_InstallThreads();
// Whether the engine's tables are the installed ones.
bool AudioHooks_Installed();
