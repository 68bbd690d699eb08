#include "runner/job_manager.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/system/thread.h"
#include "runner/timing.h"
#include "runtime/console.h"
#include "runtime/error.h"

namespace {
std::atomic<int64_t> s_nextJobId{0};
constexpr int64_t kIdleStopMicros = 9999999;
constexpr int64_t kIdleWaitMicros = 10000000;
constexpr int32_t kSampledWorkers = 8;
// The worker whose thread this is (null on every other thread).
thread_local const JobWorker* t_currentWorker = nullptr;
}  // namespace

// --- JobWorker ---

JobWorker::JobWorker(JobManager* manager, int32_t index, bool hasThread)
    : m_manager(manager), m_index(index), m_hasThread(hasThread)
{
    Mutex_Init(&m_lock, "JobWorker");
    Mutex_Init(&m_threadLock, "JobWorkerThread");
}

JobWorker::~JobWorker()
{
    StopThread();
    for (Job* job : m_jobs) delete job;
    Mutex_Destroy(&m_lock);
    Mutex_Destroy(&m_threadLock);
}

int64_t JobWorker::PushJob(JobFunction function, void* data, int32_t token, const int32_t* dependencies, int32_t count)
{
    if (function == nullptr) return -1;
    auto* job = new Job{s_nextJobId.fetch_add(1), function, data, token, {}};
    // Once queued, the job may run and be freed on its worker at any moment.
    const int64_t id = job->id;
    if (token >= 0) m_manager->AcquireTaskToken(token);
    if (dependencies != nullptr && count > 0) job->dependencies.assign(dependencies, dependencies + count);

    // The owner lock keeps m_thread from being reaped, replaced or deleted
    // below. The worker's own thread (a job queueing more work where it runs)
    // goes without: its thread cannot end under it, and the owner lock may be
    // held by a stop that is waiting for this very thread.
    const bool ownThread = t_currentWorker == this;
    if (!ownThread) Mutex_Lock(&m_threadLock);
    Thread* locked = m_thread;
    if (locked != nullptr) {
        // The worker goes from idle to stopping only with its wait lock held:
        // once we hold it in any other state, the worker cannot stop before
        // it sees this job.
        for (;;) {
            while (m_state.load() == JOB_WORKER_STOPPING) std::this_thread::yield();
            locked->Lock();
            if (m_state.load() != JOB_WORKER_STOPPING) break;
            locked->Unlock();
        }
    }
    Mutex_Lock(&m_lock);
    m_jobs.push_back(job);
    m_queued.fetch_add(1);

    if (m_state.load() == JOB_WORKER_EXITED && locked != nullptr) {
        locked->Unlock();
        locked = nullptr;
        ReapExited();
    }
    if (m_state.load() == JOB_WORKER_IDLE && m_thread != nullptr) {
        m_thread->Signal();
    } else if (m_state.load() == JOB_WORKER_NO_THREAD && m_hasThread) {
        if (m_thread != nullptr) {
            g_pErrorConsole->Output("Job worker thread %d being restarted incorrectly\n", m_index);
            Thread* old = m_thread;
            m_thread = nullptr;
            if (locked == old) {
                old->Unlock();
                locked = nullptr;
            }
            old->Signal();
            Thread_Stop(old);
            delete old;
        }
        m_thread = new Thread();
        m_state.store(JOB_WORKER_RUNNING);
        if (!Thread_Start(m_thread, &JobWorker_ThreadMain, this, "Job Worker Thread", THREAD_PRIORITY_KIND_NORMAL)) {
            delete m_thread;
            m_thread = nullptr;
            m_state.store(JOB_WORKER_NO_THREAD);
        }
    }
    Mutex_Unlock(&m_lock);
    if (locked != nullptr) locked->Unlock();
    if (!ownThread) Mutex_Unlock(&m_threadLock);
    return id;
}

bool JobWorker::RunNextJob()
{
    if (m_queued.load() == 0) return true;
    Mutex_Lock(&m_lock);
    size_t chosen = m_jobs.size();
    for (size_t k = 0; k < m_jobs.size(); ++k) {
        const Job* job = m_jobs[k];
        bool runnable = true;
        for (int32_t token : job->dependencies)
            if (m_manager->TokenAlive(token)) {
                runnable = false;
                break;
            }
        if (runnable) {
            chosen = k;
            break;
        }
    }
    if (chosen == m_jobs.size()) {
        Mutex_Unlock(&m_lock);
        return false;
    }
    // The head job moves into the taken job's slot.
    Job* job = m_jobs[chosen];
    if (chosen != 0) m_jobs[chosen] = m_jobs.front();
    m_jobs.pop_front();
    m_queued.fetch_sub(1);
    Mutex_Unlock(&m_lock);

    m_runningJob.store(job->id);
    job->function(job->data);
    if (job->token >= 0) m_manager->ReleaseTaskToken(job->token);
    m_runningJob.store(-1);
    delete job;
    return true;
}

void JobWorker::Step()
{
    if (m_queued.load() > 0) {
        m_state.store(JOB_WORKER_RUNNING);
        if (!RunNextJob() && m_thread != nullptr) std::this_thread::sleep_for(std::chrono::microseconds(250));
        return;
    }
    if (m_thread != nullptr) m_thread->Lock();
    Mutex_Lock(&m_lock);
    // A job pushed since the check above is run on the next turn.
    const bool stillEmpty = m_queued.load() == 0;
    if (stillEmpty) {
        if (m_state.load() != JOB_WORKER_IDLE) {
            m_idleSince = Timing_GetMicroseconds();
            m_state.store(JOB_WORKER_IDLE);
        } else if (m_thread != nullptr && Timing_GetMicroseconds() - m_idleSince > kIdleStopMicros) {
            m_state.store(JOB_WORKER_STOPPING);
            m_thread->RequestStop();
            Mutex_Unlock(&m_lock);
            m_thread->Unlock();
            return;
        }
    }
    Mutex_Unlock(&m_lock);
    if (m_thread != nullptr) {
        if (stillEmpty && m_state.load() == JOB_WORKER_IDLE && !m_thread->StopRequested()) m_thread->Wait(kIdleWaitMicros);
        else m_thread->Unlock();
    }
}

void JobWorker::ReapThread()
{
    MutexGuard owner(&m_threadLock);
    if (m_state.load() == JOB_WORKER_EXITED) ReapExited();
}

void JobWorker::ReapExited()
{
    if (m_thread == nullptr) return;
    m_thread->Join();
    m_thread->Release();
    delete m_thread;
    m_thread = nullptr;
    m_state.store(JOB_WORKER_NO_THREAD);
}

void JobWorker::StopThread()
{
    MutexGuard owner(&m_threadLock);
    if (m_thread == nullptr) return;
    Thread_Stop(m_thread);
    delete m_thread;
    m_thread = nullptr;
    m_state.store(JOB_WORKER_NO_THREAD);
}

int64_t JobWorker_ThreadMain(void* data)
{
    // Engine threads hand their body the thread itself; the worker is its data.
    auto* worker = static_cast<JobWorker*>(static_cast<Thread*>(data)->m_data);
    t_currentWorker = worker;
    while (!worker->m_thread->StopRequested()) worker->Step();
    worker->m_state.store(JOB_WORKER_EXITED);
    return 0;
}

// --- JobManager ---

JobManager::~JobManager()
{
    StopAll();
    if (m_lock.m_section != nullptr) Mutex_Destroy(&m_lock);
}

void JobManager::Init(unsigned hardwareThreads)
{
    StopAll();
    const unsigned threads = hardwareThreads != 0 ? hardwareThreads : Thread_HardwareConcurrency();
    const int32_t count = std::max(static_cast<int32_t>(threads) - 2, 1);
    m_workers.clear();
    for (int32_t i = 0; i < count; ++i) m_workers.push_back(std::make_unique<JobWorker>(this, i, true));
    m_mainWorker = std::make_unique<JobWorker>(this, -1, false);
    m_tokenCounter = 0;
    m_tokens.clear();
    if (m_lock.m_section == nullptr) Mutex_Init(&m_lock, "JobManager");
    m_frame = 0;
}

int64_t JobManager::SubmitJob(JobFunction function, void* data, int32_t token, const int32_t* dependencies,
                              int32_t dependencyCount, bool onMainThread)
{
    if (m_mainWorker == nullptr) Init();
    if (m_workers.empty() || onMainThread)
        return m_mainWorker->PushJob(function, data, token, dependencies, dependencyCount);
    const auto w = static_cast<int32_t>(m_workers.size());
    const int32_t n = std::min(w, kSampledWorkers);
    JobWorker* best = nullptr;
    for (int32_t i = 0; i < n; ++i) {
        JobWorker* candidate = m_workers[static_cast<size_t>(w > kSampledWorkers ? std::rand() % w : i)].get();
        if (candidate->QueuedCount() == 0 && candidate->State() == JOB_WORKER_IDLE) {
            best = candidate;
            break;
        }
        if (best == nullptr || candidate->QueuedCount() < best->QueuedCount()) best = candidate;
    }
    return best->PushJob(function, data, token, dependencies, dependencyCount);
}

int32_t JobManager::CreateTaskToken()
{
    MutexGuard lock(&m_lock);
    const int32_t token = m_tokenCounter++;
    if (m_tokenCounter < 0) m_tokenCounter = 0;
    m_tokens[token] = 1;
    return token;
}

void JobManager::AcquireTaskToken(int32_t token)
{
    MutexGuard lock(&m_lock);
    auto it = m_tokens.find(token);
    if (it == m_tokens.end()) {
        Error_Raise("JobManager::AcquireTaskToken() - token %d doesn't exist\n", token);
        return;
    }
    ++it->second;
}

void JobManager::ReleaseTaskToken(int32_t token)
{
    MutexGuard lock(&m_lock);
    auto it = m_tokens.find(token);
    if (it == m_tokens.end()) {
        Error_Raise("JobManager::ReleaseTaskToken() - token %d doesn't exist\n", token);
        return;
    }
    if (it->second == 1) {
        m_tokens.erase(it);
    } else if (it->second <= 0) {
        Error_Raise("JobManager::ReleaseTaskToken() - token %d has invalid refcount %d - have you missed an acquire?\n",
                    token, it->second - 1);
    } else {
        --it->second;
    }
}

bool JobManager::TokenAlive(int32_t token)
{
    MutexGuard lock(&m_lock);
    return m_tokens.count(token) != 0;
}

int64_t JobManager::RunWhileWaiting(int64_t budgetMicros)
{
    if (m_mainWorker == nullptr) Init();
    const int64_t deadline = Timing_GetMicroseconds() + budgetMicros;
    while (m_mainWorker->QueuedCount() > 0) {
        m_mainWorker->Step();
        if (Timing_GetMicroseconds() >= deadline) break;
    }
    if (!m_workers.empty()) {
        JobWorker* worker = m_workers[static_cast<size_t>(m_frame % static_cast<int64_t>(m_workers.size()))].get();
        if (worker->State() == JOB_WORKER_EXITED) worker->ReapThread();  // a push may have reaped it meanwhile
    }
    ++m_frame;
    return std::max<int64_t>(deadline - Timing_GetMicroseconds(), 0);
}

void JobManager::StopAll()
{
    for (auto& worker : m_workers) worker->StopThread();
}

JobManager* JobManager_Get()
{
    static JobManager manager;
    return &manager;
}

bool JobManager_SubmitWorkerJob(JobFunction function, void* data)
{
    return JobManager_Get()->SubmitJob(function, data, -1, nullptr, 0, false) >= 0;
}
