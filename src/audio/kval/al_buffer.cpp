#include <algorithm>
#include <mutex>

#include "audio/kval/al_context.h"

int Format_Channels(int32_t format)
{
    switch (format) {
    case 0x1100: case 0x1101: case 0x10010: case 0x10012: return 1;
    case 0x1102: case 0x1103: case 0x10011: case 0x10013: return 2;
    case 0x1204: case 0x1205: case 0x1206: case 0x10004: case 0x10005: return 4;
    case 0x120A: case 0x120B: case 0x120C: return 6;
    case 0x120D: case 0x120E: case 0x120F: return 7;
    case 0x1210: case 0x1211: case 0x1212: return 8;
    default: return 0;
    }
}

int Format_BytesPerSample(int32_t format)
{
    switch (format) {
    case 0x1100: case 0x1102: case 0x1204: case 0x120A: case 0x120D: case 0x1210: case 0x10004: return 1;
    case 0x1101: case 0x1103: case 0x1205: case 0x120B: case 0x120E: case 0x1211: case 0x10005: return 2;
    case 0x1206: case 0x120C: case 0x120F: case 0x1212: case 0x10010: case 0x10011: return 4;
    case 0x10012: case 0x10013: return 8;
    default: return 0;
    }
}

namespace {
bool FillAccepted(int32_t format)
{
    return (format >= 0x1100 && format <= 0x1103) || (format >= 0x10010 && format <= 0x10013);
}
}  // namespace

ALbuffer* Buffer_Find(AudioContext* context, int32_t name)
{
    if (!context || name == 0) return nullptr;
    for (ALbuffer* buffer : context->buffers) {
        if (buffer->name == name) return buffer;
    }
    return nullptr;
}

void kvalGenBuffers(int count, int32_t* names)
{
    AudioContext* context = kvalcGetCurrentContext();
    if (!context) return;
    std::lock_guard lock(context->registry.lock);
    for (int i = 0; i < count; ++i) {
        auto* buffer = new ALbuffer();
        buffer->name = context->nextBufferName++;
        context->buffers.push_back(buffer);
        names[i] = buffer->name;
    }
}

void kvalDeleteBuffers(int count, const int32_t* names)
{
    AudioContext* context = kvalcGetCurrentContext();
    if (!context) return;
    std::lock_guard lock(context->registry.lock);
    for (int i = 0; i < count; ++i) {
        auto it = std::find_if(context->buffers.begin(), context->buffers.end(),
                               [&](ALbuffer* b) { return b->name == names[i]; });
        if (it == context->buffers.end()) continue;
        ALbuffer* buffer = *it;
        context->buffers.erase(it);
        if (buffer->ownsData) KVAL_Free(const_cast<uint8_t*>(buffer->data));
        delete buffer;
    }
}

bool kvalIsBuffer(int32_t name)
{
    AudioContext* context = kvalcGetCurrentContext();
    if (!context || name == 0) return false;
    std::lock_guard lock(context->registry.lock);
    return Buffer_Find(context, name) != nullptr;
}

int32_t Buffer_SetData(ALbuffer* buffer, const void* data, int32_t size, int32_t frequency, int32_t format)
{
    int frameBytes = Format_Channels(format) * Format_BytesPerSample(format);
    if (frameBytes == 0 || size % frameBytes != 0) return KVAL_INVALID_VALUE;
    buffer->frameCount = static_cast<uint32_t>(size / frameBytes);
    buffer->loopStart = 0;
    buffer->loopEnd = buffer->frameCount;
    buffer->data = static_cast<const uint8_t*>(data);
    buffer->size = size;
    buffer->frequency = frequency;
    buffer->format = format;
    return 0;
}

void kvalBufferData(int32_t name, int32_t format, const void* data, int32_t size, int32_t frequency)
{
    AudioContext* context = kvalcGetCurrentContext();
    if (!context) return;
    std::lock_guard lock(context->registry.lock);
    ALbuffer* buffer = Buffer_Find(context, name);
    if (!buffer || size <= 0) {
        KVAL_RecordError(KVAL_INVALID_VALUE);
        return;
    }
    if (!FillAccepted(format)) {
        KVAL_RecordError(KVAL_INVALID_ENUM);
        return;
    }
    if (int32_t error = Buffer_SetData(buffer, data, size, frequency, format)) KVAL_RecordError(error);
}

void kvalBufferLabel(int32_t name, const char* text)
{
    AudioContext* context = kvalcGetCurrentContext();
    if (!context) return;
    std::lock_guard lock(context->registry.lock);
    if (ALbuffer* buffer = Buffer_Find(context, name)) buffer->label = text ? text : "";
}

void kvalBufferSetOwned(int32_t name)
{
    AudioContext* context = kvalcGetCurrentContext();
    if (!context) return;
    std::lock_guard lock(context->registry.lock);
    if (ALbuffer* buffer = Buffer_Find(context, name)) buffer->ownsData = true;
}

int32_t Buffer_LoadFromQueueBuffer(AudioContext* context, const QueueBuffer& block)
{
    std::lock_guard lock(context->registry.lock);
    ALbuffer* buffer = Buffer_Find(context, block.bufferName);
    int32_t error = 0;
    if (!buffer || block.fill == 0 || block.fill > 0x7FFFFFFF) error = KVAL_INVALID_VALUE;
    else if (!FillAccepted(block.format)) error = KVAL_INVALID_ENUM;
    else error = Buffer_SetData(buffer, block.data, static_cast<int32_t>(block.fill), block.rate, block.format);
    if (error) {
        KVAL_RecordError(error);
        return error;
    }
    buffer->ownsData = false;
    buffer->marks = &block.marks;
    return 0;
}

void Buffer_SetLoopStartSeconds(ALbuffer* buffer, double seconds)
{
    uint32_t end = buffer->loopEnd ? buffer->loopEnd : buffer->frameCount;
    double frames = buffer->frequency * seconds;
    uint32_t wanted = frames <= 0 ? 0u : frames >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(frames);
    uint32_t limit = end > 0 ? end - 1 : 0;
    buffer->loopStart = std::min(wanted, limit);
}

void Buffer_SetLoopEndSeconds(ALbuffer* buffer, double seconds)
{
    double frames = buffer->frequency * seconds;
    uint32_t a = frames <= 0 ? 0u : frames >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(frames);
    if (a == 0) a = buffer->frameCount;
    if (a < buffer->loopStart + 1) a = std::min(buffer->loopStart + 1, buffer->frameCount);
    if (a > buffer->frameCount) a = buffer->frameCount;
    buffer->loopEnd = a;
}
