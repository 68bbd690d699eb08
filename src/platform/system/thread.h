// Engine threads. Every engine thread ("GC Thread", "Job Worker Thread", ...)
// is a Thread started by Thread_Start. Its owner asks it to finish through the
// stop flag, guarded by the thread's own "TermMutex", and wakes it from
// Thread::Wait with Thread::Signal.
//
// Owners stop a thread in this order: set the stop flag under the
// "TermMutex", Signal, Join, Release, then delete the Thread (which destroys
// its "TermMutex"). Thread_Stop does the first four. A body that sleeps checks
// the flag while it holds Thread::Lock and then calls Wait, so a stop request
// can never slip in between the check and the sleep.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>

struct Mutex;
struct ThreadSync;

using ThreadFunction = int64_t (*)(void* argument);

// Priority kinds of Thread_Start; any other value keeps the system default.
enum ThreadPriorityKind : int {
    THREAD_PRIORITY_KIND_BELOW_NORMAL = 0,
    THREAD_PRIORITY_KIND_NORMAL = 1,
    THREAD_PRIORITY_KIND_TIME_CRITICAL = 2,
};

class Thread {
public:
    // Pass-self on, not waiting, no wait record, a new "TermMutex".
    Thread();
    // Releases what is left and destroys the "TermMutex".
    ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    // Enter and leave the wait record's lock (recursive).
    void Lock();
    void Unlock();
    bool TryLock();
    // Sleeps until signalled: 0 when woken, 1 when the time-out (microseconds,
    // negative = none) passed, -1 on another failure. Returns with the wait
    // record's lock not held, however often the caller held it before.
    int Wait(int64_t timeoutMicros);
    // Wakes the thread when it is waiting; a signal to a thread that is not
    // waiting is not remembered.
    void Signal();
    // Waits without limit for the thread to end; 0 or the system error code.
    int Join();
    // Gives up the system thread (detaching it when it was never joined) and
    // frees the wait record.
    void Release();

    // The stop flag, read and written under the "TermMutex".
    void RequestStop();
    bool StopRequested();

    bool IsRunning() const { return m_running.load(std::memory_order_acquire) != 0; }
    // How many times the wait record's lock is held right now.
    int32_t HolderCount() const;

    pthread_t m_handle{};
    bool m_hasHandle = false;
    bool m_joined = false;
    uint32_t m_lastError = 0;
    bool m_stop = false;
    std::atomic<uint8_t> m_running{0};
    uint8_t m_passSelf = 1;
    void* m_data = nullptr;
    ThreadFunction m_function = nullptr;
    Mutex* m_termMutex = nullptr;
    std::atomic<uint8_t> m_waiting{0};
    ThreadSync* m_sync = nullptr;
    int m_priorityKind = THREAD_PRIORITY_KIND_NORMAL;
    int64_t m_exitValue = 0;
};

// Starts the thread on Thread_Trampoline. On failure the system error is kept
// in m_lastError, nothing is left created and the result is false. The name
// labels the system thread for debuggers.
bool Thread_Start(Thread* thread, ThreadFunction function, void* data, const char* name, int priorityKind);
// The system entry of every engine thread; its argument is the Thread.
void* Thread_Trampoline(void* thread);
// Set the stop flag, Signal, Join and Release.
void Thread_Stop(Thread* thread);

unsigned Thread_HardwareConcurrency();
void Thread_Sleep(uint32_t milliseconds);
