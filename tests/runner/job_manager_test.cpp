// The job manager: worker count, task tokens and dependent jobs, the token
// errors, and main-thread jobs that run only while the frame waits.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "runner/job_manager.h"
#include "runner/runner_test_support.h"
#include "runtime/error.h"

namespace {

using brennik::test::RunnerTest;

class JobManagerTest : public RunnerTest {
protected:
    void TearDown() override
    {
        m_manager.StopAll();
        RunnerTest::TearDown();
    }
    JobManager m_manager;
};

// A count that jobs raise from their threads and a test waits on, woken by
// each raise (the bound only turns a broken build into a failure instead of
// a hang).
struct Counter {
    std::mutex mutex;
    std::condition_variable raised;
    int value = 0;

    // Notifies under the lock: the waiter may destroy the counter as soon as
    // it sees the new value.
    void Raise()
    {
        std::lock_guard<std::mutex> lock(mutex);
        ++value;
        raised.notify_all();
    }
    int Get()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return value;
    }
    bool WaitUntil(int target)
    {
        std::unique_lock<std::mutex> lock(mutex);
        return raised.wait_for(lock, std::chrono::seconds(60), [&] { return value >= target; });
    }
};

TEST_F(JobManagerTest, WorkersAreTheHardwareThreadsLessTwoAndAtLeastOne)
{
    const std::pair<unsigned, int32_t> cases[] = {{1, 1}, {2, 1}, {3, 1}, {4, 2}, {16, 14}};
    for (auto [threads, workers] : cases) {
        m_manager.Init(threads);
        EXPECT_EQ(m_manager.WorkerCount(), workers) << threads;
        EXPECT_EQ(m_manager.MainWorker()->Index(), -1);
    }
}

struct Gate {
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    std::atomic<int> finished{0};

    void Open()
    {
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        opened.notify_all();
    }
};

void WaitAtGate(void* data)
{
    auto* gate = static_cast<Gate*>(data);
    std::unique_lock<std::mutex> lock(gate->mutex);
    gate->opened.wait(lock, [&] { return gate->open; });
    ++gate->finished;
}

struct Order {
    std::atomic<bool> finalRan{false};
    std::atomic<bool> mainThreadRan{false};
    std::thread::id mainThreadJobThread;
};

void FinalJob(void* data)
{
    auto* order = static_cast<Order*>(data);
    order->finalRan = true;
}

void DecodeJob(void* data)
{
    auto* gate = static_cast<Gate*>(data);
    WaitAtGate(gate);
}

// A final job that notes how many decode jobs had finished when it ran.
struct Final {
    explicit Final(Gate* g) : gate(g) {}
    Gate* gate;
    std::atomic<int> finishedWhenRun{-1};
    Counter ran;
};

void NoteFinished(void* data)
{
    auto* final = static_cast<Final*>(data);
    final->finishedWhenRun = final->gate->finished.load();
    final->ran.Raise();
}

// A final job on a worker thread and one on the main thread both wait for
// the token the two decode jobs hold. The main thread's is tried while the
// decode jobs are held at their gate, and must be passed over.
TEST_F(JobManagerTest, AJobThatDependsOnATokenWaitsForEveryHolder)
{
    m_manager.Init(4);  // two workers
    Gate gate;
    const int32_t token = m_manager.CreateTaskToken();
    for (int i = 0; i < 2; ++i) ASSERT_GE(m_manager.SubmitJob(&DecodeJob, &gate, token, nullptr, 0, false), 0);
    m_manager.ReleaseTaskToken(token);
    EXPECT_TRUE(m_manager.TokenAlive(token)) << "the two decode jobs hold it";
    Final onWorker{&gate};
    Final onMain{&gate};
    ASSERT_GE(m_manager.SubmitJob(&NoteFinished, &onWorker, -1, &token, 1, false), 0);
    ASSERT_GE(m_manager.SubmitJob(&NoteFinished, &onMain, -1, &token, 1, true), 0);

    m_manager.RunWhileWaiting(0);  // one look at the main thread's queue
    EXPECT_EQ(onMain.ran.Get(), 0) << "the final job must not run while the token is held";
    EXPECT_EQ(m_manager.MainWorker()->QueuedCount(), 1);

    gate.Open();
    ASSERT_TRUE(onWorker.ran.WaitUntil(1));
    EXPECT_EQ(onWorker.finishedWhenRun.load(), 2);
    EXPECT_FALSE(m_manager.TokenAlive(token));
    m_manager.RunWhileWaiting(0);
    EXPECT_EQ(onMain.ran.Get(), 1);
    EXPECT_EQ(onMain.finishedWhenRun.load(), 2);
}

TEST_F(JobManagerTest, TokenErrorsUseTheirMessages)
{
    m_manager.Init(4);
    Error_SetSuppressed(true);
    const int32_t token = m_manager.CreateTaskToken();
    m_manager.ReleaseTaskToken(token);
    EXPECT_FALSE(Error_PendingWhileSuppressed());
    m_manager.ReleaseTaskToken(token);
    EXPECT_TRUE(Error_PendingWhileSuppressed()) << "releasing a dead token";
    Error_ClearPending();
    Order order;
    m_manager.SubmitJob(&FinalJob, &order, token, nullptr, 0, true);
    EXPECT_TRUE(Error_PendingWhileSuppressed()) << "acquiring a dead token";
    Error_ClearPending();
    Error_SetSuppressed(false);
    EXPECT_EQ(m_manager.SubmitJob(nullptr, nullptr, -1, nullptr, 0, false), -1) << "a job without function";
}

void RecordThread(void* data)
{
    auto* order = static_cast<Order*>(data);
    order->mainThreadJobThread = std::this_thread::get_id();
    order->mainThreadRan = true;
}

TEST_F(JobManagerTest, MainThreadJobsRunOnlyWhileTheFrameWaits)
{
    m_manager.Init(4);
    Order order;
    ASSERT_GE(m_manager.SubmitJob(&RecordThread, &order, -1, nullptr, 0, true), 0);
    // A worker's thread starts with the worker's first job: none started, so
    // none can take it.
    for (int32_t i = 0; i < m_manager.WorkerCount(); ++i) {
        EXPECT_EQ(m_manager.Worker(i)->State(), JOB_WORKER_NO_THREAD) << i;
        EXPECT_EQ(m_manager.Worker(i)->QueuedCount(), 0) << i;
    }
    EXPECT_EQ(m_manager.MainWorker()->QueuedCount(), 1);
    EXPECT_FALSE(order.mainThreadRan.load());
    EXPECT_GE(m_manager.RunWhileWaiting(1000000), 0);
    EXPECT_TRUE(order.mainThreadRan.load());
    EXPECT_EQ(order.mainThreadJobThread, std::this_thread::get_id());
    EXPECT_EQ(m_manager.MainWorker()->QueuedCount(), 0);
}

TEST_F(JobManagerTest, AWaitingHeadJobDoesNotBlockTheJobsBehindIt)
{
    m_manager.Init(1);
    Order order;
    const int32_t token = m_manager.CreateTaskToken();
    m_manager.SubmitJob(&FinalJob, &order, -1, &token, 1, true);
    m_manager.SubmitJob(&RecordThread, &order, -1, nullptr, 0, true);
    m_manager.RunWhileWaiting(2000);
    EXPECT_TRUE(order.mainThreadRan.load());
    EXPECT_FALSE(order.finalRan.load());
    m_manager.ReleaseTaskToken(token);
    m_manager.RunWhileWaiting(1000000);
    EXPECT_TRUE(order.finalRan.load());
}

void CountJob(void* data) { static_cast<Counter*>(data)->Raise(); }
void DoNothing(void*) {}

// Each push below starts the worker's thread, which may run and free the job
// before the push returns; the sanitizer builds catch a push that still reads
// the job then.
TEST_F(JobManagerTest, APushThatStartsTheThreadReturnsTheIdOfItsOwnJob)
{
    int64_t previous = -1;
    for (int i = 0; i < 200; ++i) {
        m_manager.Init(3);  // one worker, no thread yet
        // No data: the last job may still run after this test has returned.
        const int64_t id = m_manager.SubmitJob(&DoNothing, nullptr, -1, nullptr, 0, false);
        EXPECT_GT(id, previous);
        previous = id;
    }
}

struct Relay {
    explicit Relay(JobManager* m) : manager(m) {}
    JobManager* manager;
    Counter ran;
};

void QueueTwoMore(void* data)
{
    auto* relay = static_cast<Relay*>(data);
    for (int i = 0; i < 2; ++i) relay->manager->SubmitJob(&CountJob, &relay->ran, -1, nullptr, 0, false);
    relay->ran.Raise();
}

TEST_F(JobManagerTest, AJobQueuesMoreJobsFromItsWorker)
{
    m_manager.Init(3);
    Relay relay{&m_manager};
    ASSERT_GE(m_manager.SubmitJob(&QueueTwoMore, &relay, -1, nullptr, 0, false), 0);
    EXPECT_TRUE(relay.ran.WaitUntil(3));
}

}  // namespace
