// The job manager: short pieces of engine work (decoding pages, loading
// files) run on a small pool of worker threads, or on a queue of the main
// thread that runs only while the frame waits. A job may hold a task token
// (a reference-counted ticket) and may wait for other tokens to disappear,
// so that a final job starts only after a group of jobs has finished.
//
// Locks, in this order: "JobWorkerThread" (the worker's hold on its thread
// object), a worker thread's wait lock, "JobWorker", then "JobManager" (the
// manager lock alone for token work).
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/system/mutex.h"

class Thread;

using JobFunction = void (*)(void* data);

struct Job {
    int64_t id;
    JobFunction function;
    void* data;
    int32_t token;  // -1 none
    std::vector<int32_t> dependencies;
};

class JobManager;

// Worker states.
constexpr int32_t JOB_WORKER_NO_THREAD = 0;
constexpr int32_t JOB_WORKER_RUNNING = 1;
constexpr int32_t JOB_WORKER_IDLE = 2;
constexpr int32_t JOB_WORKER_STOPPING = 3;
constexpr int32_t JOB_WORKER_EXITED = 4;

class JobWorker {
public:
    JobWorker(JobManager* manager, int32_t index, bool hasThread);
    ~JobWorker();
    JobWorker(const JobWorker&) = delete;
    JobWorker& operator=(const JobWorker&) = delete;

    // Queues a job (starting the thread when needed); its id, -1 for a job
    // without function.
    int64_t PushJob(JobFunction function, void* data, int32_t token, const int32_t* dependencies, int32_t count);
    // Runs the first runnable job; false when every queued job waits on a
    // token, true otherwise (also with nothing queued).
    bool RunNextJob();
    // One turn of the worker: a job, or going idle (and, after 10 s idle,
    // stopping the thread).
    void Step();
    // Waits for the thread when it has exited, and forgets it.
    void ReapThread();
    // Stops and forgets the thread (the manager's end).
    void StopThread();

    int32_t Index() const { return m_index; }
    int32_t QueuedCount() const { return m_queued.load(); }
    int32_t State() const { return m_state.load(); }
    int64_t RunningJobId() const { return m_runningJob.load(); }

private:
    friend int64_t JobWorker_ThreadMain(void* data);
    // ReapThread's work, with "JobWorkerThread" held and the thread seen exited.
    void ReapExited();
    JobManager* m_manager;
    int32_t m_index;
    bool m_hasThread;
    Thread* m_thread = nullptr;
    std::deque<Job*> m_jobs;
    std::atomic<int32_t> m_queued{0};
    std::atomic<int32_t> m_state{JOB_WORKER_NO_THREAD};
    std::atomic<int64_t> m_runningJob{-1};
    int64_t m_idleSince = 0;
    Mutex m_lock{};
    // Held by whoever starts, reaps, stops or (from another thread) uses
    // m_thread, so that nobody frees the thread another caller is using.
    Mutex m_threadLock{};
};

int64_t JobWorker_ThreadMain(void* data);

class JobManager {
public:
    JobManager() = default;
    ~JobManager();
    JobManager(const JobManager&) = delete;
    JobManager& operator=(const JobManager&) = delete;

    // max(hardware threads - 2, 1) workers (hardwareThreads 0: the machine's
    // own count), the main-thread worker, no tokens. Threads start with
    // their first job.
    void Init(unsigned hardwareThreads = 0);
    int64_t SubmitJob(JobFunction function, void* data, int32_t token, const int32_t* dependencies,
                      int32_t dependencyCount, bool onMainThread);
    int32_t CreateTaskToken();
    void AcquireTaskToken(int32_t token);
    void ReleaseTaskToken(int32_t token);
    // Whether the token is still held.
    bool TokenAlive(int32_t token);
    // Runs main-thread jobs until the budget (microseconds) is spent or none
    // is left, and looks after one worker's exited thread; the budget left.
    int64_t RunWhileWaiting(int64_t budgetMicros);
    // Nothing to do: the workers' threads stop with StopAll or the manager.
    void Shutdown() {}
    // Stops every worker thread (the end of the process, tests).
    void StopAll();

    int32_t WorkerCount() const { return static_cast<int32_t>(m_workers.size()); }
    JobWorker* Worker(int32_t index) { return m_workers[static_cast<size_t>(index)].get(); }
    JobWorker* MainWorker() { return m_mainWorker.get(); }

private:
    std::vector<std::unique_ptr<JobWorker>> m_workers;
    std::unique_ptr<JobWorker> m_mainWorker;
    int32_t m_tokenCounter = 0;
    std::unordered_map<int32_t, int32_t> m_tokens;
    Mutex m_lock{};
    int64_t m_frame = 0;
};

// The process's job manager, made on first use.
JobManager* JobManager_Get();
// Queues a job with no task token and no dependencies on any worker thread
// of the process's job manager; true when it was queued. This is the shape of
// the file sandbox's submitter (File_SetJobSubmitter), which start-up
// installs.
bool JobManager_SubmitWorkerJob(JobFunction function, void* data);
