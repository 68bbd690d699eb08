#include "audio/audio_output.h"

#include <string>

#include "audio/kval/device.h"
#include "audio/kval/hooks.h"
#include "platform/audio_device/audio_output.h"

namespace {

void* OpenOutput(KVAL_OutputFormat* format)
{
    PlatformAudioFormat have;
    std::string reason;
    PlatformAudioOutput* output = PlatformAudio_OpenOutput(&have, &reason);
    if (!output) {
        // The library's fallback says what happens next; the cause is detail.
        KVAL_Log(5, "Audio output: %s\n", reason.c_str());
        return nullptr;
    }
    format->frequency = have.frequency;
    format->channels = have.channels;
    format->isFloat = have.isFloat ? 1 : 0;
    format->bitsPerSample = have.bitsPerSample;
    return output;
}

int QueueOutput(void* handle, const void* data, uint32_t bytes)
{
    std::string reason;
    if (PlatformAudio_Queue(static_cast<PlatformAudioOutput*>(handle), data, bytes, &reason)) return 0;
    KVAL_Log(5, "Audio output: %s\n", reason.c_str());
    return -1;
}

uint32_t QueuedOutput(void* handle) { return PlatformAudio_QueuedBytes(static_cast<PlatformAudioOutput*>(handle)); }

void CloseOutput(void* handle) { PlatformAudio_CloseOutput(static_cast<PlatformAudioOutput*>(handle)); }

const KVAL_OutputBackend kSoundCard = {OpenOutput, QueueOutput, QueuedOutput, CloseOutput};

}  // namespace

void Audio_SelectOutput(bool headless)
{
    if (headless) {
        KVAL_SetOutputBackend(nullptr);
        PlatformAudio_WatchRemoval(nullptr);
        return;
    }
    KVAL_SetOutputBackend(&kSoundCard);
    // A removed endpoint is this port's only default-device-change notice.
    PlatformAudio_WatchRemoval(KVAL_SignalDeviceChange);
}
