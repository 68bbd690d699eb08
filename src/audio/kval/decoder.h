#pragma once
// Decoding tasks feed streamed voices: each owns its stream, holds the
// voice's buffer queue and keeps it topped up. Four workers run the tasks,
// each waking every 16 ms; callers add tasks and post messages by voice id.
#include <cstdint>
#include <deque>
#include <vector>

#include "audio/kval/hooks.h"

class BufferQueue;
class CompressedAudioStream;
class DecoderPool;
struct AudioAsset;
struct AudioNoise;

struct DecoderMessage {
    enum Kind : uint32_t { kLooping = 0, kLoopStart = 1, kLoopEnd = 2, kSeek = 3, kStop = 4 };
    uint32_t kind = 0;
    union {
        uint8_t flag;
        double seconds;
    } value{};
};

struct DecodingTask {
    enum State : int32_t { kCreated = 0, kOpening = 1, kRunning = 2, kFinished = 3, kFailed = 4 };
    ~DecodingTask();
    CompressedAudioStream* stream = nullptr;
    BufferQueue* queue = nullptr;
    int32_t state = kCreated;
    std::deque<DecoderMessage> messages;
    uint32_t voiceId = 0;
    bool Done() const { return state == kFinished || state == kFailed; }
    const char* ErrorText() const;
};

// A task for a streamed voice; sets the voice source's buffer queue.
DecodingTask* DecodingTask_Create(const AudioNoise& voice, const AudioAsset& sound);
// A task on a stream of the caller's (tests, tools).
DecodingTask* DecodingTask_CreateForStream(CompressedAudioStream* stream, uint32_t voiceId, BufferQueue* queue);

// Tests run the pool without threads and step the workers themselves.
void DecoderPool_SetManualMode(bool manual);
DecoderPool* DecoderPool_Create();
void DecoderPool_Destroy(DecoderPool* pool);
void DecoderPool_Add(DecoderPool* pool, DecodingTask* task);
void DecoderPool_Post(DecoderPool* pool, uint32_t voiceId, const DecoderMessage& message);
std::vector<DecodingTask*> DecoderPool_CollectFinished(DecoderPool* pool);
void DecoderPool_StopWorkers(DecoderPool* pool);
void DecoderPool_StartWorkers(DecoderPool* pool);
// One step of every worker, in order (manual mode).
void DecoderPool_StepAll(DecoderPool* pool);
// Cuts the workers' current sleep short: each steps again within a millisecond.
void DecoderPool_Wake(DecoderPool* pool);
// Steps made by the worker threads so far.
uint64_t DecoderPool_ThreadStepCount(DecoderPool* pool);
int DecoderPool_WorkerLoad(DecoderPool* pool, int worker);
