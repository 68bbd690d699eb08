#include <algorithm>
#include <cmath>
#include <mutex>

#include "audio/kval/al_context.h"
#include "audio/kval/buffer_queue.h"
#include "audio/kval/core.h"

namespace {

// Runs body(context, source) under the registry lock for a known source.
template <typename Body>
void WithSource(int32_t name, Body body, bool unknownIsError = false)
{
    AudioContext* context = kvalcGetCurrentContext();
    if (!context) return;
    std::lock_guard lock(context->registry.lock);
    ALsource* source = Source_Find(context, name);
    if (!source) {
        if (unknownIsError) KVAL_RecordError(KVAL_INVALID_NAME);
        return;
    }
    body(context, source);
}

void SetStartFields(AudioContext* context, ALsource* source)
{
    source->listenerMask = context->startListenerMask;
    source->startTime = KVAL_TickTime();
    source->restart = 1;
    source->firstBlockFrames = 0;
}

void Play(AudioContext* context, ALsource* source)
{
    switch (source->state) {
    case KVAL_INITIAL:
    case KVAL_STOPPED:
        source->state = KVAL_WAITING;
        source->resumeState = KVAL_PLAYING;
        SetStartFields(context, source);
        break;
    case KVAL_PAUSED:
        source->state = KVAL_PLAYING;
        SetStartFields(context, source);
        Source_AddToPlaying(context, source);
        break;
    case KVAL_WAITING: source->resumeState = KVAL_PLAYING; break;
    default: break;
    }
}

void Pause(AudioContext* context, ALsource* source)
{
    Source_RemoveFromPlaying(context, source);
    if (source->state == KVAL_PLAYING) source->state = KVAL_PAUSED;
    else if (source->state == KVAL_WAITING) source->resumeState = KVAL_PAUSED;
}

void FadeStop(AudioContext* context, ALsource* source, uint8_t* stopped)
{
    if (source->state == KVAL_PLAYING && source->gain != 0.0f) {
        source->state = KVAL_STOPPING;
        source->targetGain = 0.0f;
        if (stopped) *stopped = 0;
    } else if (source->state == KVAL_PLAYING || source->state == KVAL_PAUSED || source->state == KVAL_WAITING) {
        Context_StopSource(context, source);
        if (stopped) *stopped = 1;
    }
}

void ForceStop(AudioContext* context, ALsource* source)
{
    Source_RemoveFromPlaying(context, source);
    if (source->state == KVAL_PLAYING || source->state == KVAL_PAUSED || source->state == KVAL_WAITING ||
        source->state == KVAL_STOPPING) {
        Context_StopSource(context, source);
    }
}

void Suspend(AudioContext* context, ALsource* source)
{
    if (source->state != KVAL_PLAYING && source->state != KVAL_PAUSED) return;
    if (source->state == KVAL_PLAYING) Source_RemoveFromPlaying(context, source);
    source->resumeState = source->state;
    source->state = KVAL_WAITING;
}

void Resume(AudioContext* context, ALsource* source)
{
    if (source->state != KVAL_WAITING) return;
    source->state = source->resumeState;
    source->resumeState = 0;
    if (source->state == KVAL_PLAYING) Source_AddToPlaying(context, source);
}

void QueueBufferOn(AudioContext* context, ALsource* source, int32_t bufferName)
{
    ALbuffer* buffer = Buffer_Find(context, bufferName);
    if (!buffer) return;
    buffer->queueNext = nullptr;
    buffer->queuePrev = source->queueTail;
    if (source->queueTail) source->queueTail->queueNext = buffer;
    else source->queueHead = buffer;
    source->queueTail = buffer;
    ++source->buffersQueued;
}

void SetOffsetFrames(ALsource* source, double frames)
{
    if (!source->currentBuffer) return;
    double limit = source->currentBuffer->frameCount;
    source->offset = static_cast<uint32_t>(std::min(std::max(frames, 0.0), limit));
    source->offsetFraction = 0;
}

}  // namespace

ALsource* Source_Find(AudioContext* context, int32_t name)
{
    for (ALsource* source : context->registry.all) {
        if (source->name == name) return source;
    }
    return nullptr;
}

void Source_RemoveFromPlaying(AudioContext* context, ALsource* source)
{
    auto& playing = context->registry.playing;
    playing.erase(std::remove(playing.begin(), playing.end(), source), playing.end());
}

void Source_AddToPlaying(AudioContext* context, ALsource* source)
{
    auto& playing = context->registry.playing;
    if (std::find(playing.begin(), playing.end(), source) == playing.end()) playing.push_back(source);
}

void Source_UnqueueProcessed(AudioContext* context, ALsource* source)
{
    while (source->buffersProcessed > 0 && source->queueHead) {
        ALbuffer* head = source->queueHead;
        source->queueHead = head->queueNext;
        if (source->queueHead) source->queueHead->queuePrev = nullptr;
        else source->queueTail = nullptr;
        head->queueNext = head->queuePrev = nullptr;
        if (source->currentBuffer == head) source->currentBuffer = nullptr;
        --source->buffersQueued;
        --source->buffersProcessed;
        if (source->bufferQueue) source->bufferQueue->ReturnPlayed(head->name);
        if (source->notifications) context->registry.processedBuffers[source->name].push_back(head->name);
    }
    if (!source->queueHead) source->buffersProcessed = 0;
}

void Source_ReleaseBufferQueue(ALsource* source)
{
    if (!source->bufferQueue) return;
    source->bufferQueue->SetFlags(BufferQueue::SourceReleased);
    source->bufferQueue = nullptr;
}

void Source_BufferNewData(AudioContext* context, ALsource* source)
{
    std::lock_guard lock(context->registry.lock);
    if (BufferQueue* queue = source->bufferQueue) {
        while (QueueBuffer* block = queue->PopFilled()) {
            Buffer_LoadFromQueueBuffer(context, *block);
            KVAL_CHECK("Buffering data", "BufferNewData");
            QueueBufferOn(context, source, block->bufferName);
            if (!source->currentBuffer) source->currentBuffer = source->queueHead;
            KVAL_CHECK("Queueing buffer", "BufferNewData");
        }
    }
    ALsource* leader = source->leader ? source->leader : (!source->followers.empty() ? source : nullptr);
    if (!leader) {
        if (source->state != KVAL_WAITING) return;
        if (source->currentBuffer) {
            Resume(context, source);
        } else if (source->bufferQueue &&
                   (source->bufferQueue->GetFlags() & (BufferQueue::AtEnd | BufferQueue::DecoderDone))) {
            Context_StopSource(context, source);
        }
        return;
    }
    bool ready = leader->currentBuffer != nullptr;
    for (ALsource* follower : leader->followers) ready = ready && follower->currentBuffer != nullptr;
    if (ready) {
        Resume(context, leader);
        for (ALsource* follower : leader->followers) Resume(context, follower);
    } else {
        Suspend(context, leader);
        for (ALsource* follower : leader->followers) Suspend(context, follower);
    }
}

float Source_OffsetSeconds(const ALsource* source)
{
    const ALbuffer* buffer = source->currentBuffer;
    if (!buffer || source->state == KVAL_INITIAL || source->state == KVAL_STOPPED || source->state == KVAL_STOPPING ||
        buffer->frequency <= 0) {
        return 0.0f;
    }
    if (source->sourceType != KVAL_STATIC && buffer->marks && !buffer->marks->empty()) {
        const SeekMark* last = nullptr;
        for (const SeekMark& mark : *buffer->marks) {
            if (mark.blockFrame <= source->offset) last = &mark;
        }
        if (last) {
            return static_cast<float>((static_cast<double>(source->offset) - static_cast<double>(last->blockFrame) +
                                       static_cast<double>(last->streamFrame)) /
                                      buffer->frequency);
        }
    }
    return static_cast<float>(static_cast<double>(source->offset) / buffer->frequency);
}

void kvalGenSources(int count, int32_t* names)
{
    AudioContext* context = kvalcGetCurrentContext();
    if (!context) return;
    std::lock_guard lock(context->registry.lock);
    for (int i = 0; i < count; ++i) {
        ALsource* source;
        if (!context->registry.freeRecords.empty()) {
            source = context->registry.freeRecords.front();
            context->registry.freeRecords.erase(context->registry.freeRecords.begin());
        } else {
            source = new ALsource();
            source->name = context->registry.nextSourceName++;
        }
        context->registry.all.push_back(source);
        names[i] = source->name;
    }
}

void kvalDeleteSources(int count, const int32_t* names)
{
    AudioContext* context = kvalcGetCurrentContext();
    if (!context) return;
    std::lock_guard lock(context->registry.lock);
    auto& all = context->registry.all;
    for (auto it = all.begin(); it != all.end();) {
        if (std::find(names, names + count, (*it)->name) != names + count) {
            Source_RemoveFromPlaying(context, *it);
            context->registry.freeRecords.push_back(*it);
            it = all.erase(it);
        } else {
            ++it;
        }
    }
}

void kvalSourcef(int32_t name, int32_t code, float value)
{
    WithSource(name, [&](AudioContext*, ALsource* s) {
        auto range = [&](float& field, float low, float high) {
            if (value >= low && value <= high) field = value;
            else KVAL_RecordError(KVAL_INVALID_VALUE);
        };
        const float kMax = 3.4028235e38f;
        switch (code) {
        case KVAL_CONE_INNER_ANGLE: range(s->coneInnerAngle, 0, 360); break;
        case KVAL_CONE_OUTER_ANGLE: range(s->coneOuterAngle, 0, 360); break;
        case KVAL_PITCH: range(s->pitch, 0, kMax); break;
        case KVAL_GAIN:
            // A fade-out cannot be cancelled by a gain change.
            if (s->state == KVAL_STOPPING) break;
            range(s->targetGain, 0, kMax);
            break;
        case KVAL_MIN_GAIN: range(s->minGain, 0, 1); break;
        case KVAL_MAX_GAIN: range(s->maxGain, 0, 1); break;
        case KVAL_REFERENCE_DISTANCE: range(s->referenceDistance, 0, kMax); break;
        case KVAL_ROLLOFF_FACTOR: range(s->rolloffFactor, 0, kMax); break;
        case KVAL_CONE_OUTER_GAIN: range(s->coneOuterGain, 0, 1); break;
        case KVAL_MAX_DISTANCE: range(s->maxDistance, 0, kMax); break;
        case KVAL_DOPPLER_FACTOR: range(s->dopplerFactor, 0, 1); break;
        case KVAL_SEC_OFFSET:
        case KVAL_SAMPLE_OFFSET:
        case KVAL_BYTE_OFFSET:
            if (!(value >= 0)) {
                KVAL_RecordError(KVAL_INVALID_VALUE);
                break;
            }
            if (code == KVAL_SEC_OFFSET && s->currentBuffer) {
                SetOffsetFrames(s, std::floor(static_cast<double>(s->currentBuffer->frequency) * value));
            } else if (code == KVAL_SAMPLE_OFFSET) {
                SetOffsetFrames(s, std::floor(value));
            }
            break;
        default: KVAL_RecordError(KVAL_INVALID_ENUM); break;
        }
    });
}

void kvalSource3f(int32_t name, int32_t code, float x, float y, float z)
{
    WithSource(name, [&](AudioContext*, ALsource* s) {
        float* target = code == KVAL_POSITION ? s->position
                        : code == KVAL_DIRECTION ? s->direction
                        : code == KVAL_VELOCITY  ? s->velocity
                                                 : nullptr;
        if (!target) {
            KVAL_RecordError(KVAL_INVALID_ENUM);
            return;
        }
        target[0] = x;
        target[1] = y;
        target[2] = z;
    });
}

void kvalSourcei(int32_t name, int32_t code, int32_t value)
{
    WithSource(name, [&](AudioContext* context, ALsource* s) {
        auto flag = [&](uint8_t& field) {
            if (value == 0 || value == 1) field = static_cast<uint8_t>(value);
            else KVAL_RecordError(KVAL_INVALID_VALUE);
        };
        switch (code) {
        case KVAL_SOURCE_RELATIVE: flag(s->relative); break;
        case KVAL_LOOPING: flag(s->looping); break;
        case KVAL_SOURCE_NOTIFICATIONS: flag(s->notifications); break;
        case KVAL_BUFFER: {
            if (s->state != KVAL_INITIAL && s->state != KVAL_STOPPED) {
                KVAL_RecordError(KVAL_INVALID_VALUE);
                break;
            }
            ALbuffer* buffer = value != 0 ? Buffer_Find(context, value) : nullptr;
            s->currentBuffer = buffer;
            s->offset = 0;
            if (!buffer) s->buffersProcessed = 0;
            break;
        }
        case KVAL_SOURCE_TYPE:
            if (value == KVAL_STATIC || value == KVAL_STREAMING || value == KVAL_UNDETERMINED) s->sourceType = value;
            else KVAL_RecordError(KVAL_INVALID_VALUE);
            break;
        case KVAL_SOURCE_LEADER: {
            ALsource* leader = Source_Find(context, value);
            if (!leader) {
                KVAL_RecordError(KVAL_INVALID_VALUE);
                break;
            }
            if (s->leader) {
                auto& set = s->leader->followers;
                set.erase(std::remove(set.begin(), set.end(), s), set.end());
                s->leader = nullptr;
            }
            if (leader != s) {
                s->leader = leader;
                leader->followers.push_back(s);
            }
            break;
        }
        case KVAL_DISTANCE_MODEL: s->distanceModel = value; break;
        case KVAL_SOURCE_DIRECT: s->direct = value != 0; break;
        case KVAL_SAMPLE_OFFSET:
        case KVAL_SEC_OFFSET:
        case KVAL_BYTE_OFFSET:
        case KVAL_PITCH:
        case KVAL_GAIN:
        case KVAL_CONE_INNER_ANGLE:
        case KVAL_CONE_OUTER_ANGLE:
        case KVAL_REFERENCE_DISTANCE:
        case KVAL_ROLLOFF_FACTOR:
        case KVAL_MAX_DISTANCE: kvalSourcef(name, code, static_cast<float>(value)); break;
        default: KVAL_RecordError(KVAL_INVALID_ENUM); break;
        }
    });
}

void kvalSourced(int32_t name, int32_t code, double value)
{
    WithSource(name, [&](AudioContext*, ALsource* s) {
        if (code != KVAL_LOOP_START && code != KVAL_LOOP_END) {
            KVAL_RecordError(KVAL_INVALID_ENUM);
            return;
        }
        if (!s->currentBuffer) return;
        if (code == KVAL_LOOP_START) Buffer_SetLoopStartSeconds(s->currentBuffer, value);
        else Buffer_SetLoopEndSeconds(s->currentBuffer, value);
    });
}

void kvalSourcePtr(int32_t name, int32_t code, void* pointer)
{
    WithSource(
        name,
        [&](AudioContext*, ALsource* s) {
            if (code == KVAL_SOURCE_BUS) s->bus = static_cast<AudioBus*>(pointer);
            else if (code == KVAL_SOURCE_BUFFER_QUEUE) s->bufferQueue = static_cast<BufferQueue*>(pointer);
            else KVAL_RecordError(KVAL_INVALID_ENUM);
        },
        true);
}

void kvalSourceListenerMask(int32_t name, uint32_t mask)
{
    WithSource(name, [&](AudioContext*, ALsource* s) { s->listenerMask = mask; });
}

void kvalGetSourcef(int32_t name, int32_t code, float* out)
{
    WithSource(
        name,
        [&](AudioContext*, ALsource* s) {
            if (!out) {
                KVAL_RecordError(KVAL_INVALID_VALUE);
                return;
            }
            switch (code) {
            case KVAL_CONE_INNER_ANGLE: *out = s->coneInnerAngle; break;
            case KVAL_CONE_OUTER_ANGLE: *out = s->coneOuterAngle; break;
            case KVAL_PITCH: *out = s->pitch; break;
            case KVAL_GAIN: *out = s->gain; break;
            case KVAL_MIN_GAIN: *out = s->minGain; break;
            case KVAL_MAX_GAIN: *out = s->maxGain; break;
            case KVAL_REFERENCE_DISTANCE: *out = s->referenceDistance; break;
            case KVAL_ROLLOFF_FACTOR: *out = s->rolloffFactor; break;
            case KVAL_CONE_OUTER_GAIN: *out = s->coneOuterGain; break;
            case KVAL_MAX_DISTANCE: *out = s->maxDistance; break;
            case KVAL_DOPPLER_FACTOR: *out = s->dopplerFactor; break;
            case KVAL_SEC_OFFSET: *out = Source_OffsetSeconds(s); break;
            case KVAL_SAMPLE_OFFSET:
                *out = (s->state == KVAL_PLAYING || s->state == KVAL_PAUSED) ? static_cast<float>(s->offset) : 0.0f;
                break;
            case KVAL_BYTE_OFFSET: *out = 0.0f; break;
            default: KVAL_RecordError(KVAL_INVALID_ENUM); break;
            }
        },
        true);
}

void kvalGetSourcei(int32_t name, int32_t code, int32_t* out)
{
    WithSource(
        name,
        [&](AudioContext*, ALsource* s) {
            if (!out) {
                KVAL_RecordError(KVAL_INVALID_VALUE);
                return;
            }
            switch (code) {
            case KVAL_SOURCE_RELATIVE: *out = s->relative; break;
            case KVAL_LOOPING: *out = s->looping; break;
            case KVAL_BUFFER: *out = s->currentBuffer ? 1 : 0; break;
            case KVAL_SOURCE_STATE: *out = s->state; break;
            case KVAL_BUFFERS_QUEUED: *out = s->buffersQueued; break;
            case KVAL_BUFFERS_PROCESSED: *out = s->buffersProcessed; break;
            case KVAL_RESUME_STATE: *out = s->resumeState; break;
            case KVAL_SOURCE_TYPE: *out = s->sourceType; break;
            case KVAL_SOURCE_LEADER: *out = s->leader ? s->leader->name : -1; break;
            case KVAL_SOURCE_NOTIFICATIONS: *out = s->notifications; break;
            case KVAL_DISTANCE_MODEL: *out = s->distanceModel; break;
            case KVAL_CONE_INNER_ANGLE:
            case KVAL_CONE_OUTER_ANGLE:
            case KVAL_REFERENCE_DISTANCE:
            case KVAL_ROLLOFF_FACTOR:
            case KVAL_MAX_DISTANCE:
            case KVAL_DOPPLER_FACTOR:
            case KVAL_SEC_OFFSET:
            case KVAL_SAMPLE_OFFSET:
            case KVAL_BYTE_OFFSET: {
                float value = 0.0f;
                kvalGetSourcef(name, code, &value);
                *out = static_cast<int32_t>(value);
                break;
            }
            default: KVAL_RecordError(KVAL_INVALID_ENUM); break;
            }
        },
        true);
}

void kvalSourcePlay(int32_t name) { WithSource(name, Play); }
void kvalSourcePlayv(int count, const int32_t* names)
{
    for (int i = 0; i < count; ++i) kvalSourcePlay(names[i]);
}
void kvalSourcePause(int32_t name) { WithSource(name, Pause); }
void kvalSourcePausev(int count, const int32_t* names)
{
    for (int i = 0; i < count; ++i) kvalSourcePause(names[i]);
}
void kvalSourceStop(int32_t name, uint8_t* stopped)
{
    WithSource(name, [&](AudioContext* context, ALsource* s) { FadeStop(context, s, stopped); });
}
void kvalSourceStopv(int count, const int32_t* names, uint8_t* stopped)
{
    for (int i = 0; i < count; ++i) kvalSourceStop(names[i], stopped ? &stopped[i] : nullptr);
}
void kvalSourceForceStop(int32_t name) { WithSource(name, ForceStop); }
void kvalSourceForceStopv(int count, const int32_t* names)
{
    for (int i = 0; i < count; ++i) kvalSourceForceStop(names[i]);
}

void kvalSourceFlush(int32_t name)
{
    WithSource(
        name,
        [&](AudioContext* context, ALsource* s) {
            if (s->bufferQueue) s->bufferQueue->ReturnAllFilled();
            s->buffersProcessed = s->buffersQueued;
            Source_UnqueueProcessed(context, s);
            s->offset = 0;
            s->offsetFraction = 0;
            if (s->state != KVAL_WAITING) {
                Source_RemoveFromPlaying(context, s);
                s->resumeState = s->state;
                s->state = KVAL_WAITING;
            }
        },
        true);
}

void kvalSourceQueueBuffers(int32_t name, int count, const int32_t* buffers)
{
    WithSource(name, [&](AudioContext* context, ALsource* s) {
        for (int i = 0; i < count; ++i) {
            if (buffers[i] != 0) QueueBufferOn(context, s, buffers[i]);
        }
        if (!s->currentBuffer) s->currentBuffer = s->queueHead;
    });
}

void kvalDistanceModel(int32_t model)
{
    AudioContext* context = kvalcGetCurrentContext();
    if (!context) return;
    std::lock_guard lock(context->registry.lock);
    if (model == 0 || (model >= KVAL_INVERSE_DISTANCE && model <= KVAL_EXPONENT_DISTANCE_FADE)) {
        context->distanceModel = static_cast<uint32_t>(model);
    } else {
        KVAL_RecordError(KVAL_INVALID_VALUE);
    }
}

bool kvalSourceTakeProcessedBuffer(int32_t name, int32_t* buffer)
{
    AudioContext* context = kvalcGetCurrentContext();
    if (!context) return false;
    std::lock_guard lock(context->registry.lock);
    auto it = context->registry.processedBuffers.find(name);
    if (it == context->registry.processedBuffers.end() || it->second.empty()) return false;
    *buffer = it->second.front();
    it->second.pop_front();
    return true;
}
