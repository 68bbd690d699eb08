#include "audio/kval/al_context.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

namespace {
std::atomic<AudioContext*> g_current{nullptr};

uint32_t ReadU32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
}  // namespace

AudioContext* kvalcCreateContext(ALCdevice_struct* device, const int*)
{
    auto* context = new AudioContext();
    context->device = device;
    return context;
}

void kvalcDestroyContext(AudioContext* context)
{
    if (!context) return;
    AudioContext* expected = context;
    g_current.compare_exchange_strong(expected, nullptr);
    for (ALsource* source : context->registry.all) delete source;
    for (ALsource* source : context->registry.freeRecords) delete source;
    for (ALbuffer* buffer : context->buffers) {
        if (buffer->ownsData) KVAL_Free(const_cast<uint8_t*>(buffer->data));
        delete buffer;
    }
    delete context;
}

bool kvalcMakeContextCurrent(AudioContext* context)
{
    g_current = context;
    return true;
}

AudioContext* kvalcGetCurrentContext() { return g_current; }
ALCdevice_struct* kvalcGetContextsDevice(AudioContext* context) { return context ? context->device : nullptr; }
void kvalcSetContextsDevice(AudioContext* context, ALCdevice_struct* device)
{
    if (context) context->device = device;
}

void Context_SetStartListenerMask(uint32_t mask)
{
    if (AudioContext* context = g_current.load()) context->startListenerMask = mask;
}

void kvalListener3f(int32_t parameter, float x, float y, float z)
{
    AudioContext* context = g_current.load();
    if (!context) return;
    std::lock_guard lock(context->registry.lock);
    float* target = parameter == KVAL_POSITION ? context->listenerPosition
                    : parameter == KVAL_VELOCITY ? context->listenerVelocity
                                                 : nullptr;
    if (!target) {
        KVAL_RecordError(KVAL_INVALID_ENUM);
        return;
    }
    target[0] = x;
    target[1] = y;
    target[2] = z;
}

void kvalListenerf(int32_t parameter, float value)
{
    AudioContext* context = g_current.load();
    if (!context) return;
    std::lock_guard lock(context->registry.lock);
    if (parameter != KVAL_GAIN) {
        KVAL_RecordError(KVAL_INVALID_ENUM);
        return;
    }
    if (!(value >= 0.0f)) {
        KVAL_RecordError(KVAL_INVALID_VALUE);
        return;
    }
    context->listenerGain = value;
}

void kvalListenerfv(int32_t parameter, const float* values)
{
    AudioContext* context = g_current.load();
    if (!context) return;
    std::lock_guard lock(context->registry.lock);
    if (parameter == KVAL_POSITION || parameter == KVAL_VELOCITY) {
        kvalListener3f(parameter, values[0], values[1], values[2]);
    } else if (parameter == KVAL_GAIN) {
        kvalListenerf(parameter, values[0]);
    } else if (parameter == KVAL_ORIENTATION) {
        std::copy(values, values + 3, context->listenerFacing);
        std::copy(values + 3, values + 6, context->listenerUp);
    } else {
        KVAL_RecordError(KVAL_INVALID_ENUM);
    }
}

void Context_StopSource(AudioContext* context, ALsource* source)
{
    if (source->sourceType == KVAL_STREAMING) {
        source->buffersProcessed = source->buffersQueued;
        Source_UnqueueProcessed(context, source);
    } else {
        source->currentBuffer = nullptr;
    }
    source->state = KVAL_STOPPED;
    source->resumeState = 0;
    source->offset = 0;
    source->offsetFraction = 0;
    source->sourceType = KVAL_UNDETERMINED;
    source->bus = nullptr;
    if (source->leader) {
        auto& set = source->leader->followers;
        set.erase(std::remove(set.begin(), set.end(), source), set.end());
        source->leader = nullptr;
    }
    for (ALsource* follower : source->followers) follower->leader = nullptr;
    source->followers.clear();
    Source_RemoveFromPlaying(context, source);
    context->registry.stoppedNames.push_back(source->name);
}

void QueueBuffer::SetFormat(int32_t sampleRate, int channels, int bytesPerSample)
{
    static const int32_t kTable[6][4] = {
        {0x1100, 0x1101, 0x10010, 0x10012}, {0x1102, 0x1103, 0x10011, 0x10013}, {0x1204, 0x1205, 0x1206, -1},
        {0x120A, 0x120B, 0x120C, -1},       {0x120D, 0x120E, 0x120F, -1},       {0x1210, 0x1211, 0x1212, -1},
    };
    rate = sampleRate;
    int row = channels == 1 ? 0 : channels == 2 ? 1 : channels == 4 ? 2 : channels == 6 ? 3 : channels == 7 ? 4
              : channels == 8 ? 5 : -1;
    int column = bytesPerSample == 1 ? 0 : bytesPerSample == 2 ? 1 : bytesPerSample == 4 ? 2
                 : bytesPerSample == 8 ? 3 : -1;
    format = (row < 0 || column < 0) ? -1 : kTable[row][column];
    if (format == -1) KVAL_Log(2, "Error: Failed to set buffer format\n");
}

int32_t Buffer_CreateFromWaveImage(const uint8_t* image, size_t size)
{
    // Every chunk header and payload must lie inside the image: a chunk near
    // the end that claims more than is left would otherwise be read past it.
    if (!image || size < 12 || memcmp(image, "RIFF", 4) != 0 || memcmp(image + 8, "WAVE", 4) != 0) return 0;
    bool haveFormat = false;
    uint16_t tag = 0, channels = 0, bits = 0;
    uint32_t rate = 0;
    size_t at = 12;
    while (at < size) {
        if (size - at < 8) return 0;
        const uint8_t* header = image + at;
        uint32_t chunkSize = ReadU32(header + 4);
        if (chunkSize > size - at - 8) return 0;
        const uint8_t* payload = header + 8;
        if (memcmp(header, "fmt ", 4) == 0) {
            if (chunkSize < 16) return 0;
            tag = ReadU16(payload);
            channels = ReadU16(payload + 2);
            rate = ReadU32(payload + 4);
            bits = ReadU16(payload + 14);
            if (tag != 1) return 0;
            haveFormat = true;
        } else if (memcmp(header, "data", 4) == 0) {
            if (!haveFormat) return 0;
            int32_t format = channels == 1 && bits == 8    ? KVAL_FORMAT_MONO8
                             : channels == 1 && bits == 16 ? KVAL_FORMAT_MONO16
                             : channels == 2 && bits == 8  ? KVAL_FORMAT_STEREO8
                             : channels == 2 && bits == 16 ? KVAL_FORMAT_STEREO16
                                                           : 0;
            if (format == 0 || rate > 0x7FFFFFFF || chunkSize > 0x7FFFFFFF) return 0;
            int32_t name = 0;
            kvalGenBuffers(1, &name);
            if (kvalGetError() != 0) return 0;
            kvalBufferData(name, format, payload, static_cast<int32_t>(chunkSize), static_cast<int32_t>(rate));
            if (kvalGetError() != 0) {
                kvalDeleteBuffers(1, &name);
                return 0;
            }
            return name;
        }
        at += 8 + static_cast<size_t>(chunkSize) + (chunkSize & 1);
    }
    return 0;
}
