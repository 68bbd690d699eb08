// The job manager: worker count, task tokens and dependent jobs, the token
// errors, and main-thread jobs that run only while the frame waits.
#include <gtest/gtest.h>

#include <atomic>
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

// Waits (with a generous bound, so a broken build fails instead of hanging)
// until the predicate holds.
template <typename Predicate>
bool WaitFor(Predicate done)
{
    for (int i = 0; i < 20000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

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
};

void WaitAtGate(void* data)
{
    auto* gate = static_cast<Gate*>(data);
    std::unique_lock<std::mutex> lock(gate->mutex);
    gate->opened.wait(lock, [&] { return gate->open; });
    ++gate->finished;
}

struct Order {
    std::atomic<int> decoded{0};
    std::atomic<int> decodedWhenFinalRan{-1};
    std::atomic<bool> mainThreadRan{false};
    std::thread::id mainThreadJobThread;
};

void FinalJob(void* data)
{
    auto* order = static_cast<Order*>(data);
    order->decodedWhenFinalRan = order->decoded.load();
}

void DecodeJob(void* data)
{
    auto* gate = static_cast<Gate*>(data);
    WaitAtGate(gate);
}

TEST_F(JobManagerTest, AJobThatDependsOnATokenWaitsForEveryHolder)
{
    m_manager.Init(4);  // two workers
    Gate gate;
    Order order;
    const int32_t token = m_manager.CreateTaskToken();
    for (int i = 0; i < 2; ++i) ASSERT_GE(m_manager.SubmitJob(&DecodeJob, &gate, token, nullptr, 0, false), 0);
    m_manager.ReleaseTaskToken(token);
    EXPECT_TRUE(m_manager.TokenAlive(token)) << "the two decode jobs hold it";
    ASSERT_GE(m_manager.SubmitJob(&FinalJob, &order, -1, &token, 1, false), 0);

    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(order.decodedWhenFinalRan.load(), -1) << "the final job must not run while the token is held";
    {
        std::lock_guard<std::mutex> lock(gate.mutex);
        gate.open = true;
    }
    gate.opened.notify_all();
    ASSERT_TRUE(WaitFor([&] { return order.decodedWhenFinalRan.load() != -1; }));
    EXPECT_EQ(gate.finished.load(), 2);
    EXPECT_FALSE(m_manager.TokenAlive(token));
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
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_FALSE(order.mainThreadRan.load()) << "no worker thread takes it";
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
    EXPECT_EQ(order.decodedWhenFinalRan.load(), -1);
    m_manager.ReleaseTaskToken(token);
    m_manager.RunWhileWaiting(1000000);
    EXPECT_EQ(order.decodedWhenFinalRan.load(), 0);
}

void CountJob(void* data) { ++*static_cast<std::atomic<int>*>(data); }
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
    JobManager* manager;
    std::atomic<int> ran{0};
};

void QueueTwoMore(void* data)
{
    auto* relay = static_cast<Relay*>(data);
    for (int i = 0; i < 2; ++i) relay->manager->SubmitJob(&CountJob, &relay->ran, -1, nullptr, 0, false);
    ++relay->ran;
}

TEST_F(JobManagerTest, AJobQueuesMoreJobsFromItsWorker)
{
    m_manager.Init(3);
    Relay relay{&m_manager};
    ASSERT_GE(m_manager.SubmitJob(&QueueTwoMore, &relay, -1, nullptr, 0, false), 0);
    EXPECT_TRUE(WaitFor([&] { return relay.ran.load() == 3; }));
}

}  // namespace
