#include "platform/system/thread.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <thread>

#include "platform/system/mutex.h"

namespace {

// A time-out the waits below must reach: nothing signals them while they
// wait, so its length only decides how long the test takes.
constexpr int64_t kShortTimeoutMicros = 1000;

void SpinUntil(const std::atomic<bool>& flag)
{
    while (!flag.load()) std::this_thread::yield();
}

int NiceOfCallingThread()
{
    errno = 0;
    return getpriority(PRIO_PROCESS, static_cast<id_t>(gettid()));
}

int NiceOfProcess() { return getpriority(PRIO_PROCESS, static_cast<id_t>(getpid())); }

// Fixture: one Thread record, stopped and released whatever the test did.
class ThreadTest : public ::testing::Test {
protected:
    void TearDown() override { Thread_Stop(&m_thread); }
    Thread m_thread;
};

int64_t ReturnArgument(void* argument) { return reinterpret_cast<intptr_t>(argument); }

}  // namespace

TEST_F(ThreadTest, PassSelfChoosesBetweenTheRecordAndTheData)
{
    int data = 0;
    struct Case {
        uint8_t passSelf;
        void* expected;
    } cases[] = {{1, &m_thread}, {0, &data}};
    for (const Case& c : cases) {
        m_thread.m_passSelf = c.passSelf;
        ASSERT_TRUE(Thread_Start(&m_thread, ReturnArgument, &data, "ArgumentThread", THREAD_PRIORITY_KIND_NORMAL));
        EXPECT_EQ(m_thread.Join(), 0);
        EXPECT_EQ(m_thread.m_exitValue, reinterpret_cast<intptr_t>(c.expected)) << "pass-self " << int(c.passSelf);
        m_thread.Release();
    }
}

TEST_F(ThreadTest, RunningFlagCoversTheThreadFunction)
{
    static std::atomic<bool> s_finish;
    s_finish = false;
    auto body = [](void*) -> int64_t {
        SpinUntil(s_finish);
        return 42;
    };
    ASSERT_TRUE(Thread_Start(&m_thread, body, nullptr, "RunningThread", THREAD_PRIORITY_KIND_NORMAL));
    EXPECT_TRUE(m_thread.IsRunning());
    EXPECT_FALSE(Thread_Start(&m_thread, body, nullptr, "Again", THREAD_PRIORITY_KIND_NORMAL)) << "started once";
    EXPECT_EQ(m_thread.m_lastError, uint32_t(EBUSY));
    s_finish = true;
    EXPECT_EQ(m_thread.Join(), 0);
    EXPECT_FALSE(m_thread.IsRunning());
    EXPECT_EQ(m_thread.m_exitValue, 42);
    EXPECT_EQ(m_thread.Join(), 0) << "joining an ended thread again is harmless";
}

TEST_F(ThreadTest, StartWithoutAFunctionFailsAndCreatesNothing)
{
    EXPECT_FALSE(Thread_Start(&m_thread, nullptr, nullptr, "NoFunction", THREAD_PRIORITY_KIND_NORMAL));
    EXPECT_EQ(m_thread.m_lastError, uint32_t(EINVAL));
    EXPECT_FALSE(m_thread.IsRunning());
    EXPECT_EQ(m_thread.m_sync, nullptr);
    EXPECT_NE(m_thread.Join(), 0) << "nothing to join";
}

TEST_F(ThreadTest, PriorityKindSetsTheThreadsNiceValue)
{
    const int process = NiceOfProcess();
    const int creator = NiceOfCallingThread();
    struct Case {
        int kind;
        int expected;
    } cases[] = {
        {THREAD_PRIORITY_KIND_BELOW_NORMAL, std::min(process + 5, 19)},
        {THREAD_PRIORITY_KIND_NORMAL, process},
        {3, creator},  // not a kind: the system default, inherited from the creator
    };
    auto body = [](void*) -> int64_t { return NiceOfCallingThread(); };
    for (const Case& c : cases) {
        ASSERT_TRUE(Thread_Start(&m_thread, body, nullptr, "PriorityThread", c.kind));
        m_thread.Join();
        EXPECT_EQ(m_thread.m_exitValue, c.expected) << "kind " << c.kind;
        m_thread.Release();
    }

    // Raising priority needs privileges; without them the thread still starts.
    ASSERT_TRUE(Thread_Start(&m_thread, body, nullptr, "TimeCritical", THREAD_PRIORITY_KIND_TIME_CRITICAL));
    m_thread.Join();
    EXPECT_LE(m_thread.m_exitValue, process);
}

TEST_F(ThreadTest, WaitWithoutLimitReturnsOnceSignalled)
{
    static std::atomic<bool> s_aboutToWait;
    s_aboutToWait = false;
    auto body = [](void* self) -> int64_t {
        auto* thread = static_cast<Thread*>(self);
        thread->Lock();  // held until the sleep releases it, so the signal cannot come too early
        s_aboutToWait = true;
        return thread->Wait(-1);
    };
    ASSERT_TRUE(Thread_Start(&m_thread, body, nullptr, "WaitThread", THREAD_PRIORITY_KIND_NORMAL));
    SpinUntil(s_aboutToWait);
    m_thread.Signal();
    EXPECT_EQ(m_thread.Join(), 0);
    EXPECT_EQ(m_thread.m_exitValue, 0) << "woken, not timed out";
}

TEST_F(ThreadTest, SignalBeforeTheWaitIsForgottenAndTheWaitTimesOut)
{
    static std::atomic<bool> s_go;
    s_go = false;
    auto body = [](void* self) -> int64_t {
        SpinUntil(s_go);
        return static_cast<Thread*>(self)->Wait(kShortTimeoutMicros);
    };
    ASSERT_TRUE(Thread_Start(&m_thread, body, nullptr, "LateWaitThread", THREAD_PRIORITY_KIND_NORMAL));
    m_thread.Signal();  // the thread is not waiting yet
    EXPECT_EQ(m_thread.m_waiting.load(), 0);
    s_go = true;
    m_thread.Join();
    EXPECT_EQ(m_thread.m_exitValue, 1);
}

TEST_F(ThreadTest, WaitGivesUpEveryHoldOfTheCaller)
{
    static std::atomic<bool> s_waited;
    static std::atomic<bool> s_checked;
    static std::atomic<int> s_holdsBefore;
    static std::atomic<int> s_holdsAfter;
    s_waited = s_checked = false;
    auto body = [](void* self) -> int64_t {
        auto* thread = static_cast<Thread*>(self);
        thread->Lock();
        thread->Lock();
        s_holdsBefore = thread->HolderCount();
        int result = thread->Wait(kShortTimeoutMicros);
        s_holdsAfter = thread->HolderCount();
        s_waited = true;
        SpinUntil(s_checked);  // stay alive while the owner probes the lock
        return result;
    };
    ASSERT_TRUE(Thread_Start(&m_thread, body, nullptr, "HoldThread", THREAD_PRIORITY_KIND_NORMAL));
    SpinUntil(s_waited);
    const bool ownerCouldLock = m_thread.TryLock();
    if (ownerCouldLock) m_thread.Unlock();
    s_checked = true;
    m_thread.Join();

    EXPECT_EQ(s_holdsBefore.load(), 2);
    EXPECT_EQ(m_thread.m_exitValue, 1);
    EXPECT_EQ(s_holdsAfter.load(), 0);
    EXPECT_TRUE(ownerCouldLock) << "the waiting thread still held the wait record lock";
}

// The owner's stop sequence must reach a thread that checks its stop flag and
// sleeps in a loop, however the two interleave.
TEST_F(ThreadTest, StopReachesASleepingWorkerEveryTime)
{
    auto body = [](void* self) -> int64_t {
        auto* thread = static_cast<Thread*>(self);
        for (;;) {
            thread->Lock();
            if (thread->StopRequested()) {
                thread->Unlock();
                return 7;
            }
            thread->Wait(-1);
        }
    };
    for (int round = 0; round < 200; ++round) {
        ASSERT_TRUE(Thread_Start(&m_thread, body, nullptr, "Job Worker Thread", THREAD_PRIORITY_KIND_NORMAL));
        Thread_Stop(&m_thread);
        ASSERT_EQ(m_thread.m_exitValue, 7) << "round " << round;
        EXPECT_EQ(m_thread.m_sync, nullptr);
        MutexGuard guard(m_thread.m_termMutex);
        m_thread.m_stop = false;
    }
}

TEST(ThreadSystemTest, HardwareConcurrencyIsAtLeastOne) { EXPECT_GE(Thread_HardwareConcurrency(), 1u); }
