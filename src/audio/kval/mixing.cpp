#include "audio/kval/mixing.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <mutex>
#include <vector>

#include "audio/kval/al_context.h"
#include "audio/kval/buffer_queue.h"
#include "audio/kval/device.h"
#include "audio/kval/library_state.h"
#include "audio/kval/mixer.h"
#include "audio/kval/playback_end_tracker.h"
#include "audio/kval/spatialisation.h"

namespace {

std::atomic<int64_t> g_lastMixTime{0};
constexpr uint32_t kFractionBits = 14;
constexpr uint32_t kFractionOne = 1u << kFractionBits;
constexpr uint32_t kFractionMask = kFractionOne - 1;

float SampleAt(const ALbuffer* buffer, int channels, int bytes, uint32_t frame, int channel)
{
    const uint8_t* at = buffer->data + (static_cast<size_t>(frame) * channels + channel) * bytes;
    switch (bytes) {
    case 1: return (static_cast<float>(*at) - 128.0f) / 128.0f;
    case 2: {
        int16_t value;
        memcpy(&value, at, 2);
        return static_cast<float>(value) / 32768.0f;
    }
    default: {
        float value;
        memcpy(&value, at, 4);
        return value;
    }
    }
}

bool Loops(const ALsource* source, const ALbuffer* buffer)
{
    return source->looping && buffer->loopEnd > buffer->loopStart;
}

// The frame after (buffer, position), for interpolation.
void FollowingFrame(const ALsource* source, const ALbuffer* buffer, uint32_t position, const ALbuffer** outBuffer,
                    uint32_t* outFrame)
{
    uint64_t next = static_cast<uint64_t>(position) + 1;
    if (Loops(source, buffer) && position < buffer->loopEnd && next >= buffer->loopEnd) {
        *outBuffer = buffer;
        *outFrame = buffer->loopStart;
    } else if (next >= buffer->frameCount) {
        const ALbuffer* following = buffer->queueNext;
        uint64_t into = next - buffer->frameCount;
        if (following && into < following->frameCount) {
            *outBuffer = following;
            *outFrame = static_cast<uint32_t>(into);
        } else {
            *outBuffer = buffer;
            *outFrame = position;
        }
    } else {
        *outBuffer = buffer;
        *outFrame = static_cast<uint32_t>(next);
    }
}

// Writes up to `frames` resampled frames (interleaved by source channel) and
// returns how many count; the source itself is not changed.
uint32_t MixFunction(float* scratch, uint32_t frames, const ALbuffer* start, const ALsource* source,
                     const ALCdevice_struct* device)
{
    const int channels = Format_Channels(start->format);
    const int bytes = Format_BytesPerSample(start->format);
    const uint32_t step = Mix_Step(source, start, device);
    const ALbuffer* buffer = start;
    uint32_t position = source->offset;
    uint32_t fraction = source->offsetFraction;
    for (uint32_t i = 0; i < frames; ++i) {
        const ALbuffer* nextBuffer;
        uint32_t nextFrame;
        FollowingFrame(source, buffer, position, &nextBuffer, &nextFrame);
        const float w = static_cast<float>(fraction) / static_cast<float>(kFractionOne);
        const bool valid = position < buffer->frameCount;
        for (int c = 0; c < channels; ++c) {
            float current = valid ? SampleAt(buffer, channels, bytes, position, c) : 0.0f;
            float following = Format_Channels(nextBuffer->format) == channels && nextFrame < nextBuffer->frameCount
                                  ? SampleAt(nextBuffer, channels, bytes, nextFrame, c)
                                  : current;
            scratch[static_cast<size_t>(i) * channels + c] = (1.0f - w) * current + w * following;
        }
        const uint32_t previous = position;
        uint64_t sum = static_cast<uint64_t>(fraction) + step;
        uint64_t advanced = static_cast<uint64_t>(position) + (sum >> kFractionBits);
        fraction = static_cast<uint32_t>(sum & kFractionMask);
        if (Loops(source, buffer) && previous < buffer->loopEnd && advanced >= buffer->loopEnd) {
            advanced = advanced - buffer->loopEnd + buffer->loopStart;
            if (advanced >= buffer->loopEnd) advanced = buffer->loopStart;
        } else {
            while (advanced >= buffer->frameCount) {
                const ALbuffer* following = buffer->queueNext;
                if (!following || Format_Channels(following->format) != channels ||
                    Format_BytesPerSample(following->format) != bytes) {
                    return i;
                }
                advanced -= buffer->frameCount;
                buffer = following;
            }
        }
        position = static_cast<uint32_t>(advanced);
    }
    return frames;
}

void AddWithGains(const ALCdevice_struct* device, int sourceChannels, const float* scratch, int outputChannels,
                  float* output, const float* startGains, const float* endGains, int rampFrames, int frames)
{
    for (int j = 0; j < sourceChannels; ++j) {
        for (int k = 0; k < outputChannels; ++k) {
            const float f = Mix_ChannelFactor(device, sourceChannels, outputChannels, j, k);
            if (f == 0.0f) continue;
            const float start = f * startGains[k];
            const float end = f * endGains[k];
            const float increment = rampFrames < 1 ? 0.0f : (end - start) / static_cast<float>(rampFrames);
            float gain = start;
            int i = 0;
            if (std::fabs(increment) > 1.1920929e-7f) {
                const int ramped = std::min(rampFrames, frames);
                for (; i < ramped; ++i) {
                    output[static_cast<size_t>(i) * outputChannels + k] +=
                        gain * scratch[static_cast<size_t>(i) * sourceChannels + j];
                    gain += increment;
                }
                if (rampFrames <= frames) gain = end;
            }
            for (; i < frames; ++i) {
                output[static_cast<size_t>(i) * outputChannels + k] +=
                    gain * scratch[static_cast<size_t>(i) * sourceChannels + j];
            }
        }
    }
}

}  // namespace

uint32_t Mix_Step(const ALsource* source, const ALbuffer* buffer, const ALCdevice_struct* device)
{
    float step = source->pitchFactor * source->pitch * static_cast<float>(buffer->frequency) /
                 static_cast<float>(device->frequency) * 16384.0f;
    if (!(step > 0.0f)) return 0;
    if (step >= 4294967295.0f) return 0xFFFFFFFFu;
    return static_cast<uint32_t>(step);
}

float Mix_ChannelFactor(const ALCdevice_struct* device, int sourceChannels, int outputChannels, int sourceChannel,
                        int outputPosition)
{
    if (sourceChannels == 1) return 1.0f;
    if (sourceChannels != 2) return 0.0f;
    const int c = device->speakerOrder[outputPosition];
    const bool left = sourceChannel == 0;
    switch (outputChannels) {
    case 1: return 0.707f;
    case 2: return (left ? c == 0 : c == 1) ? 1.0f : 0.0f;
    case 4: return (left ? (c == 0 || c == 4) : (c == 1 || c == 5)) ? 1.0f : 0.0f;
    case 6:
        if (left ? (c == 0 || c == 4) : (c == 1 || c == 5)) return 1.0f;
        return c == 2 ? 0.707f : 0.0f;
    case 7:
        if (left ? (c == 0 || c == 4) : (c == 1 || c == 5)) return 1.0f;
        return (c == 2 || c == 6) ? 0.707f : 0.0f;
    case 8:
        if (left ? (c == 0 || c == 4) : (c == 1 || c == 5)) return 1.0f;
        if (c == 2) return 0.707f;
        return (left ? c == 7 : c == 8) ? 0.5f : 0.0f;
    default: return 0.0f;
    }
}

int64_t Device_LastMixTime() { return g_lastMixTime.load(); }
void Device_ResetLastMixTime() { g_lastMixTime.store(0); }

void Device_Mix(ALCdevice_struct* device, void* output, uint32_t frames)
{
    AudioContext* context = kvalcGetCurrentContext();
    AudioMixer* mixer = KVAL_GetMixer();
    if (!context || !mixer || !mixer->MainBus()) return;
    const int outputChannels = device->channels;
    const int n = static_cast<int>(frames);
    float* mix = nullptr;
    {
        std::lock_guard mixerLock(mixer->Lock());
        {
            std::lock_guard registryLock(context->registry.lock);
            for (size_t i = 0; i < context->registry.all.size(); ++i) {
                ALsource* source = context->registry.all[i];
                if (source->state != KVAL_INITIAL && source->state != KVAL_STOPPED) {
                    Source_BufferNewData(context, source);
                }
            }
            std::vector<ALsource*> audible;
            int sourceChannels = 0;
            for (ALsource* source : context->registry.playing) {
                if (!(source->listenerMask & device->listenerMask)) continue;
                audible.push_back(source);
                if (source->currentBuffer) {
                    sourceChannels = std::max(sourceChannels, Format_Channels(source->currentBuffer->format));
                }
            }
            mixer->PrepareBlock(sourceChannels, outputChannels, n);
            const int64_t lastMix = g_lastMixTime.load();
            for (ALsource* source : audible) {
                if (!source->bus) source->bus = mixer->MainBus();
                AudioBuffer& target = device->listenerMask == 1 ? source->bus->mix : mixer->DirectBlock();
                ALbuffer* buffer = source->currentBuffer;
                if (!buffer) continue;
                int startOffset = 0;
                int sourceFrames = n;
                source->firstBlockFrames = 0;
                if (source->offset == 0 && lastMix > 0) {
                    double offset = std::trunc(static_cast<double>(source->startTime - lastMix) / 1e9 *
                                               buffer->frequency);
                    if (offset >= 1.0 && offset <= n - 1) {
                        startOffset = static_cast<int>(offset);
                        sourceFrames = n - startOffset;
                        source->firstBlockFrames = sourceFrames;
                    }
                }
                const bool firstMix = source->restart != 0;
                if (firstMix) {
                    source->gain = source->targetGain;
                    Source_CalcGains(source, context, device, source->targetGain, &source->lastGains, true);
                    source->restart = 0;
                }
                SourceGains gains;
                Source_CalcGains(source, context, device, source->targetGain, &gains, true);
                const int channels = Format_Channels(buffer->format);
                const int bytes = Format_BytesPerSample(buffer->format);
                if ((channels != 1 && channels != 2) || (bytes != 1 && bytes != 2 && bytes != 4)) {
                    KVAL_Log(2, "no mixing function for %d source channels %d source bytes\n", channels, bytes);
                    continue;
                }
                source->pitchFactor = gains.pitchFactor;
                float* scratch = mixer->SourceBlock().Data();
                uint32_t produced = MixFunction(scratch, static_cast<uint32_t>(sourceFrames), buffer, source, device);
                AddWithGains(device, channels, scratch, outputChannels,
                             target.Data() + static_cast<size_t>(startOffset) * outputChannels,
                             source->lastGains.gains, gains.gains, firstMix ? 0 : sourceFrames,
                             std::min(sourceFrames, static_cast<int>(produced)));
                source->lastGains = gains;
                source->gain = source->targetGain;
            }
        }
        if (device->listenerMask == 1) {
            AudioBuffer& out = mixer->SourceBlock();
            out.Resize(outputChannels, n);
            mixer->MixBuses(out.Data(), outputChannels, n);
            mix = out.Data();
            if (AudioState_GetDebugMode()) AudioState_WriteDebugSignal(out);
        } else {
            mix = mixer->DirectBlock().Data();
        }
        const int bytes = Format_BytesPerSample(device->format);
        const size_t count = static_cast<size_t>(outputChannels) * frames;
        if (bytes == 2) {
            auto* samples = static_cast<int16_t*>(output);
            for (size_t i = 0; i < count; ++i) {
                float v = std::clamp(mix[i] * 32768.0f, -32768.0f, 32767.0f);
                samples[i] = static_cast<int16_t>(v);
            }
        } else if (bytes == 4) {
            memcpy(output, mix, count * sizeof(float));
        }
        if (device->listenerMask == 1) {
            g_lastMixTime.store(KVAL_Now());
            KVAL_MixClockSet(frames, device->frequency);
        }
    }
}

void Device_AdvanceSources(ALCdevice_struct* device, uint32_t frames)
{
    AudioContext* context = kvalcGetCurrentContext();
    if (!context) return;
    std::vector<int32_t> stopped;
    {
        std::lock_guard lock(context->registry.lock);
        for (size_t i = 0; i < context->registry.all.size(); ++i) {
            ALsource* source = context->registry.all[i];
            if (source->state == KVAL_PLAYING && source->currentBuffer) {
                const uint64_t n = source->firstBlockFrames > 0 ? static_cast<uint64_t>(source->firstBlockFrames)
                                                                : frames;
                source->firstBlockFrames = 0;
                // In 64 bits: at high pitch one block alone exceeds 2^32 steps.
                const uint64_t total = source->offsetFraction + n * Mix_Step(source, source->currentBuffer, device);
                uint64_t position = source->offset + (total >> kFractionBits);
                source->offsetFraction = static_cast<uint32_t>(total & kFractionMask);
                const uint64_t before = source->offset;
                while (ALbuffer* buffer = source->currentBuffer) {
                    if (source->looping && buffer->loopEnd > buffer->loopStart && position >= buffer->loopEnd &&
                        before < buffer->loopEnd) {
                        position = (position - buffer->loopEnd) % (buffer->loopEnd - buffer->loopStart) +
                                   buffer->loopStart;
                        continue;
                    }
                    if (position < buffer->frameCount) break;
                    if (source->sourceType != KVAL_STREAMING) {
                        Context_StopSource(context, source);
                        position = 0;
                        break;
                    }
                    position -= buffer->frameCount;
                    if (buffer->queueNext) {
                        source->currentBuffer = buffer->queueNext;
                        ++source->buffersProcessed;
                        Source_UnqueueProcessed(context, source);
                        continue;
                    }
                    BufferQueue* queue = source->bufferQueue;
                    if (!queue || (queue->GetFlags() & (BufferQueue::AtEnd | BufferQueue::DecoderDone))) {
                        Context_StopSource(context, source);
                        position = 0;
                        break;
                    }
                    ++source->buffersProcessed;
                    Source_UnqueueProcessed(context, source);
                    source->currentBuffer = nullptr;
                    position = 0;
                    source->offsetFraction = 0;
                    Source_RemoveFromPlaying(context, source);
                    source->resumeState = KVAL_PLAYING;
                    source->state = KVAL_WAITING;
                    break;
                }
                if (source->state == KVAL_PLAYING || source->state == KVAL_WAITING) {
                    source->offset = static_cast<uint32_t>(std::min<uint64_t>(position, 0xFFFFFFFFu));
                }
            } else if (source->state == KVAL_STOPPING && source->gain == 0.0f) {
                Context_StopSource(context, source);
            }
        }
        stopped.swap(context->registry.stoppedNames);
    }
    if (!stopped.empty()) PlaybackEndTracker_ReportEnded(stopped);
}

int64_t Device_CatchUp(ALCdevice_struct* device, uint32_t frames)
{
    if (!device->catchUp) return frames;
    int64_t excess = KVAL_MixClockWait(frames, device->frequency);
    if (excess > 0) Device_AdvanceSources(device, static_cast<uint32_t>(std::min<int64_t>(excess, 0x7FFFFFFF)));
    device->catchUp = 0;
    return excess;
}
