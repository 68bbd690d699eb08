#include "platform/system/thread.h"

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>

#include "platform/system/mutex.h"

// The record a thread sleeps on. The holder count tracks how many times the
// lock is held, so that Wait can give up every hold of the caller before it
// sleeps (the condition variable releases only one).
struct ThreadSync {
    std::recursive_mutex lock;
    std::condition_variable_any wake;
    std::atomic<int32_t> holders{0};
    // Set by Signal while the thread waits, so a spurious wake-up of the
    // condition variable is not taken for a signal. Guarded by the lock.
    bool signalled = false;
};

namespace {

// Nice offsets from the process's own nice value. Lowering priority always
// works; raising it needs privileges that a game usually lacks, which is fine:
// the thread then keeps its default priority.
constexpr int kBelowNormalNiceStep = 5;
constexpr int kTimeCriticalNiceStep = -10;

void ApplyPriority(int kind)
{
    int step;
    switch (kind) {
    case THREAD_PRIORITY_KIND_BELOW_NORMAL: step = kBelowNormalNiceStep; break;
    case THREAD_PRIORITY_KIND_NORMAL: step = 0; break;
    case THREAD_PRIORITY_KIND_TIME_CRITICAL: step = kTimeCriticalNiceStep; break;
    default: return;  // keep what the thread inherited
    }
    errno = 0;
    int processNice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    if (processNice == -1 && errno != 0) return;
    int nice = std::clamp(processNice + step, -20, 19);
    setpriority(PRIO_PROCESS, static_cast<id_t>(gettid()), nice);
}

}  // namespace

Thread::Thread()
{
    m_termMutex = new Mutex{};
    Mutex_Create(m_termMutex, "TermMutex");
}

Thread::~Thread()
{
    Release();
    Mutex_Destroy(m_termMutex);
    delete m_termMutex;
}

void Thread::Lock()
{
    if (m_sync == nullptr) return;
    m_sync->lock.lock();
    m_sync->holders.fetch_add(1);
}

void Thread::Unlock()
{
    if (m_sync == nullptr) return;
    m_sync->holders.fetch_sub(1);
    m_sync->lock.unlock();
}

bool Thread::TryLock()
{
    if (m_sync == nullptr || !m_sync->lock.try_lock()) return false;
    m_sync->holders.fetch_add(1);
    return true;
}

int32_t Thread::HolderCount() const { return m_sync ? m_sync->holders.load() : 0; }

int Thread::Wait(int64_t timeoutMicros)
{
    ThreadSync* sync = m_sync;
    if (sync == nullptr) return -1;
    const bool unlimited = timeoutMicros < 0;
    const auto timeout = std::chrono::milliseconds(unlimited ? 0 : static_cast<uint64_t>(timeoutMicros) / 1000);

    Lock();
    // Keep exactly one hold so that the sleep below releases the lock entirely.
    while (sync->holders.load() > 1) Unlock();

    m_waiting.exchange(1);
    int result;
    try {
        auto woken = [sync] { return sync->signalled; };
        if (unlimited) {
            sync->wake.wait(sync->lock, woken);
            result = 0;
        } else {
            result = sync->wake.wait_for(sync->lock, timeout, woken) ? 0 : 1;
        }
    } catch (...) {
        result = -1;
    }
    sync->signalled = false;
    m_waiting.exchange(0);
    Unlock();
    return result;
}

void Thread::Signal()
{
    if (m_sync == nullptr) return;
    Lock();
    if (m_waiting.load() != 0) {
        m_sync->signalled = true;
        m_sync->wake.notify_one();
        m_waiting.exchange(0);
    }
    Unlock();
}

int Thread::Join()
{
    if (!m_hasHandle) return ESRCH;
    if (m_joined) return 0;
    int result = pthread_join(m_handle, nullptr);
    if (result == 0) m_joined = true;
    return result;
}

void Thread::Release()
{
    if (m_hasHandle) {
        if (!m_joined) pthread_detach(m_handle);
        m_hasHandle = false;
        m_joined = false;
    }
    delete m_sync;
    m_sync = nullptr;
}

void Thread::RequestStop()
{
    MutexGuard guard(m_termMutex);
    m_stop = true;
}

bool Thread::StopRequested()
{
    MutexGuard guard(m_termMutex);
    return m_stop;
}

bool Thread_Start(Thread* thread, ThreadFunction function, void* data, const char* name, int priorityKind)
{
    if (thread == nullptr) return false;
    if (function == nullptr) {
        thread->m_lastError = EINVAL;
        return false;
    }
    if (thread->IsRunning() || thread->m_hasHandle) {
        thread->m_lastError = EBUSY;
        return false;
    }
    thread->m_data = data;
    thread->m_function = function;
    thread->m_priorityKind = priorityKind;
    thread->m_exitValue = 0;
    thread->m_running.store(1, std::memory_order_release);

    // The wait record exists before the thread function can first run.
    thread->m_sync = new (std::nothrow) ThreadSync;
    if (thread->m_sync == nullptr) {
        thread->m_lastError = ENOMEM;
        thread->m_running.store(0, std::memory_order_release);
        return false;
    }

    pthread_t handle;
    int error = pthread_create(&handle, nullptr, Thread_Trampoline, thread);
    if (error != 0) {
        thread->m_lastError = static_cast<uint32_t>(error);
        thread->m_running.store(0, std::memory_order_release);
        delete thread->m_sync;
        thread->m_sync = nullptr;
        return false;
    }
    thread->m_handle = handle;
    thread->m_hasHandle = true;
    thread->m_joined = false;

    if (name != nullptr) {
        char shortName[16];  // the system keeps at most 15 characters
        std::strncpy(shortName, name, sizeof shortName - 1);
        shortName[sizeof shortName - 1] = '\0';
        pthread_setname_np(handle, shortName);
    }
    return true;
}

void* Thread_Trampoline(void* argument)
{
    auto* thread = static_cast<Thread*>(argument);
    ApplyPriority(thread->m_priorityKind);
    int64_t result = thread->m_function(thread->m_passSelf ? static_cast<void*>(thread) : thread->m_data);
    thread->m_exitValue = result;
    thread->m_running.store(0, std::memory_order_release);
    return reinterpret_cast<void*>(static_cast<intptr_t>(result));
}

void Thread_Stop(Thread* thread)
{
    if (thread == nullptr) return;
    // The flag goes up before the wake: a body that checks the flag under
    // Thread::Lock and then waits can then never miss both.
    thread->RequestStop();
    thread->Signal();
    thread->Join();
    thread->Release();
}

unsigned Thread_HardwareConcurrency()
{
    unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : count;
}

void Thread_Sleep(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }
