#include "audio/kval/decoder.h"

#include <atomic>
#include <mutex>

#include "audio/kval/al_context.h"
#include "audio/kval/buffer_queue.h"
#include "audio/kval/compressed_stream.h"
#include "audio/kval/core.h"
#include "audio/kval/library_state.h"

namespace {
std::atomic<bool> g_manual{false};
}

struct DecoderWorker {
    DecoderPool* pool = nullptr;
    AudioThread thread;
    AudioMutex lock;
    std::vector<DecodingTask*> active;
    std::vector<DecodingTask*> fresh;
    std::vector<DecodingTask*> finished;
    std::deque<std::pair<uint32_t, DecoderMessage>> inbox;
    ~DecoderWorker();
};

class DecoderPool {
public:
    std::vector<DecoderWorker*> workers;
    // Raised to cut the workers' sleep short (the frame's sub-tick), so that
    // seeks and stops reach the streams within the frame.
    std::atomic<uint64_t> wakeGeneration{0};
    // Steps the worker threads have made (what the sub-tick's effect shows).
    std::atomic<uint64_t> threadSteps{0};
};

DecodingTask::~DecodingTask() { delete stream; }

const char* DecodingTask::ErrorText() const { return stream ? stream->errorText.c_str() : ""; }

DecoderWorker::~DecoderWorker()
{
    thread.Join();
    for (auto* list : {&active, &fresh, &finished}) {
        for (DecodingTask* task : *list) delete task;
    }
}

DecodingTask* DecodingTask_CreateForStream(CompressedAudioStream* stream, uint32_t voiceId, BufferQueue* queue)
{
    auto* task = new DecodingTask();
    task->stream = stream;
    task->queue = queue;
    task->voiceId = voiceId;
    return task;
}

DecodingTask* DecodingTask_Create(const AudioNoise& voice, const AudioAsset& sound)
{
    auto* task = new DecodingTask();
    task->queue = AudioState_TakeBufferQueue();
    task->voiceId = voice.id;
    if (task->queue) task->queue->NameBuffers(sound);
    if (!sound.streamedFromFile) task->stream = new VorbisMemoryStream(sound.data, sound.dataSize);
    else if (sound.compressed) task->stream = new VorbisFileStream(sound.path);
    else task->stream = new WavFileStream(sound.path);
    kvalSourcePtr(Audio_SourceName(voice.sourceIndex), KVAL_SOURCE_BUFFER_QUEUE, task->queue);
    DecoderMessage message;
    message.kind = DecoderMessage::kLooping;
    message.value.flag = voice.loop;
    task->messages.push_back(message);
    message = DecoderMessage();
    message.kind = DecoderMessage::kLoopStart;
    message.value.seconds = voice.loopStart;
    task->messages.push_back(message);
    message.kind = DecoderMessage::kLoopEnd;
    message.value.seconds = voice.loopEnd;
    task->messages.push_back(message);
    message.kind = DecoderMessage::kSeek;
    if (voice.offset == -1.0f && sound.defaultStart > 0) {
        message.value.seconds = sound.defaultStart;
        task->messages.push_back(message);
    } else if (voice.offset > 0) {
        message.value.seconds = voice.offset;
        task->messages.push_back(message);
    }
    return task;
}

namespace {

void Apply(DecodingTask* task, const DecoderMessage& message)
{
    CompressedAudioStream* stream = task->stream;
    switch (message.kind) {
    case DecoderMessage::kLooping: stream->SetLooping(message.value.flag != 0); break;
    case DecoderMessage::kLoopStart: stream->SetLoopStartTime(message.value.seconds); break;
    case DecoderMessage::kLoopEnd: stream->SetLoopEndTime(message.value.seconds); break;
    case DecoderMessage::kSeek: stream->Seek(message.value.seconds); break;
    case DecoderMessage::kStop: stream->Close(); break;
    default: break;
    }
}

void Process(DecodingTask* task)
{
    CompressedAudioStream* stream = task->stream;
    BufferQueue* queue = task->queue;
    while (!task->messages.empty() && stream->IsOpen()) {
        DecoderMessage message = task->messages.front();
        task->messages.pop_front();
        Apply(task, message);
    }
    if (stream->IsOpen() && (queue->GetFlags() & BufferQueue::SourceReleased)) stream->Close();
    switch (stream->state) {
    case kStreamClosed:
        queue->SetFlags(BufferQueue::DecoderDone);
        task->state = DecodingTask::kFinished;
        break;
    case kStreamOpen:
        queue->ClearAtEnd();
        while (QueueBuffer* buffer = queue->PopFree()) {
            stream->Decode(buffer);
            if (stream->state == kStreamOpen) {
                queue->ClearAtEnd();
                queue->PushFilled(buffer);
            } else if (stream->state == kStreamEnded) {
                if (buffer->fill > 0) queue->PushFilled(buffer);
                else queue->ReturnFree(buffer);
                queue->SetFlags(BufferQueue::AtEnd);
                break;
            } else {
                queue->ReturnFree(buffer);
                queue->SetFlags(BufferQueue::DecoderDone);
                task->state = DecodingTask::kFailed;
                break;
            }
        }
        break;
    case kStreamEnded: queue->SetFlags(BufferQueue::AtEnd); break;
    case kStreamFailed:
        queue->SetFlags(BufferQueue::DecoderDone);
        task->state = DecodingTask::kFailed;
        break;
    default: break;
    }
}

void Step(DecoderWorker* worker)
{
    {
        std::lock_guard lock(worker->lock);
        worker->active.insert(worker->active.end(), worker->fresh.begin(), worker->fresh.end());
        worker->fresh.clear();
        for (auto& [voiceId, message] : worker->inbox) {
            for (DecodingTask* task : worker->active) {
                if (task->voiceId == voiceId) {
                    task->messages.push_back(message);
                    break;
                }
            }
        }
        worker->inbox.clear();
    }
    std::vector<DecodingTask*> snapshot;
    {
        std::lock_guard lock(worker->lock);
        snapshot = worker->active;
    }
    for (DecodingTask* task : snapshot) {
        if (task->state == DecodingTask::kCreated) {
            task->state = DecodingTask::kOpening;
            task->stream->Open();
        }
        if (task->state == DecodingTask::kOpening) {
            if (task->stream->state == kStreamOpen) {
                task->state = DecodingTask::kRunning;
            } else if (task->stream->state == kStreamFailed) {
                if (task->queue) task->queue->SetFlags(BufferQueue::DecoderDone);
                task->state = DecodingTask::kFailed;
            }
        }
        if (task->state == DecodingTask::kRunning) Process(task);
        if (task->Done()) {
            std::lock_guard lock(worker->lock);
            std::erase(worker->active, task);
            worker->finished.push_back(task);
        }
    }
}

int WorkerMain(void* argument)
{
    auto* worker = static_cast<DecoderWorker*>(argument);
    while (!worker->thread.ShouldStop()) {
        int64_t deadline = KVAL_Now() + 16000000;
        // Taken before the step: a wake that comes during the step starts the
        // next one at once.
        const uint64_t seen = worker->pool->wakeGeneration.load();
        Step(worker);
        worker->pool->threadSteps.fetch_add(1);
        // Paced sleep through the library's sleep hook, 1 ms at a time, so
        // that a stop request or a wake is seen within a millisecond.
        while (KVAL_Now() < deadline && !worker->thread.ShouldStop() && worker->pool->wakeGeneration.load() == seen)
            AudioThread::Sleep(1);
    }
    return 0;
}

DecoderWorker* MakeWorker(DecoderPool* pool)
{
    auto* worker = new DecoderWorker();
    worker->pool = pool;
    if (!g_manual.load()) worker->thread.Start(WorkerMain, worker);
    return worker;
}

}  // namespace

void DecoderPool_SetManualMode(bool manual) { g_manual.store(manual); }

void DecoderPool_Wake(DecoderPool* pool)
{
    if (pool) pool->wakeGeneration.fetch_add(1);
}

uint64_t DecoderPool_ThreadStepCount(DecoderPool* pool) { return pool ? pool->threadSteps.load() : 0; }

DecoderPool* DecoderPool_Create()
{
    auto* pool = new DecoderPool();
    DecoderPool_StartWorkers(pool);
    return pool;
}

void DecoderPool_Destroy(DecoderPool* pool)
{
    if (!pool) return;
    DecoderPool_StopWorkers(pool);
    delete pool;
}

void DecoderPool_StartWorkers(DecoderPool* pool)
{
    while (pool->workers.size() < 4) pool->workers.push_back(MakeWorker(pool));
}

void DecoderPool_StopWorkers(DecoderPool* pool)
{
    for (DecoderWorker* worker : pool->workers) delete worker;
    pool->workers.clear();
}

void DecoderPool_Add(DecoderPool* pool, DecodingTask* task)
{
    DecoderWorker* best = nullptr;
    size_t bestLoad = 0;
    for (DecoderWorker* worker : pool->workers) {
        std::lock_guard lock(worker->lock);
        size_t load = worker->active.size() + worker->fresh.size();
        if (!best || load < bestLoad) {
            best = worker;
            bestLoad = load;
        }
    }
    if (!best) {
        delete task;
        return;
    }
    std::lock_guard lock(best->lock);
    best->fresh.push_back(task);
}

void DecoderPool_Post(DecoderPool* pool, uint32_t voiceId, const DecoderMessage& message)
{
    for (DecoderWorker* worker : pool->workers) {
        std::lock_guard lock(worker->lock);
        auto has = [&](const std::vector<DecodingTask*>& list) {
            for (DecodingTask* task : list) {
                if (task->voiceId == voiceId) return true;
            }
            return false;
        };
        if (has(worker->active) || has(worker->fresh)) {
            worker->inbox.emplace_back(voiceId, message);
            return;
        }
        if (has(worker->finished)) {
            KVAL_Log(3,
                     "Warning: Message for sound with id %d was rejected as it has finished and is waiting to "
                     "deinitialise\n",
                     static_cast<int>(voiceId));
            return;
        }
    }
    KVAL_Log(2, "Error: Could not find decoding task for sound with id %d\n", static_cast<int>(voiceId));
}

std::vector<DecodingTask*> DecoderPool_CollectFinished(DecoderPool* pool)
{
    std::vector<DecodingTask*> done;
    for (DecoderWorker* worker : pool->workers) {
        std::lock_guard lock(worker->lock);
        done.insert(done.end(), worker->finished.begin(), worker->finished.end());
        worker->finished.clear();
    }
    return done;
}

void DecoderPool_StepAll(DecoderPool* pool)
{
    for (DecoderWorker* worker : pool->workers) Step(worker);
}

int DecoderPool_WorkerLoad(DecoderPool* pool, int index)
{
    DecoderWorker* worker = pool->workers.at(static_cast<size_t>(index));
    std::lock_guard lock(worker->lock);
    return static_cast<int>(worker->active.size() + worker->fresh.size());
}
