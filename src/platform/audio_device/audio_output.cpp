#include "platform/audio_device/audio_output.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <vector>

struct PlatformAudioOutput {
    SDL_AudioDeviceID id = 0;
};

namespace {

// Two locks: SDL calls the removal watch under its own lock, so the list the
// watch reads must never be held across an SDL call.
std::mutex s_startLock;  // the start count and the watch's installation
std::mutex s_openLock;   // the open endpoints
int s_audioUsers = 0;
std::vector<SDL_AudioDeviceID> s_open;
std::atomic<void (*)()> s_onRemoved{nullptr};
bool s_watching = false;

int RemovalWatch(void*, SDL_Event* event)
{
    if (event->type == SDL_AUDIODEVICEREMOVED) {
        PlatformAudio_OnEndpointRemoved(event->adevice.which, event->adevice.iscapture != 0);
    }
    return 0;
}

bool StartAudio(std::string* error)
{
    std::lock_guard<std::mutex> hold(s_startLock);
    if (s_audioUsers > 0) {
        ++s_audioUsers;
        return true;
    }
    // The stop signals are the engine's own (platform/system/signals.h).
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        if (error) *error = SDL_GetError();
        return false;
    }
    if (!s_watching) {
        SDL_AddEventWatch(RemovalWatch, nullptr);
        s_watching = true;
    }
    ++s_audioUsers;
    return true;
}

void StopAudio()
{
    std::lock_guard<std::mutex> hold(s_startLock);
    if (s_audioUsers > 0 && --s_audioUsers == 0) {
        if (s_watching) {
            SDL_DelEventWatch(RemovalWatch, nullptr);
            s_watching = false;
        }
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
}

bool KnownInterleaving(int channels)
{
    return channels == 2 || channels == 4 || channels == 6 || channels == 7 || channels == 8;
}

}  // namespace

PlatformAudioOutput* PlatformAudio_OpenOutput(PlatformAudioFormat* have, std::string* error)
{
    if (!StartAudio(error)) return nullptr;
    SDL_AudioSpec want{};
    want.freq = 48000;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = nullptr;
    SDL_AudioSpec got{};
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(
        nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE | SDL_AUDIO_ALLOW_CHANNELS_CHANGE);
    if (id != 0 && !KnownInterleaving(got.channels)) {
        // SDL's channel orders for 4, 6, 7 and 8 channels are the mixer's;
        // for any other count ask for stereo and let SDL convert.
        SDL_CloseAudioDevice(id);
        id = SDL_OpenAudioDevice(nullptr, 0, &want, &got, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
    }
    if (id == 0) {
        if (error) *error = SDL_GetError();
        StopAudio();
        return nullptr;
    }
    auto* output = new PlatformAudioOutput();
    output->id = id;
    {
        std::lock_guard<std::mutex> hold(s_openLock);
        s_open.push_back(id);
    }
    have->frequency = static_cast<uint32_t>(got.freq);
    have->channels = got.channels;
    have->isFloat = true;  // no ALLOW_FORMAT_CHANGE: SDL converts from float
    have->bitsPerSample = 32;
    SDL_PauseAudioDevice(id, 0);
    return output;
}

bool PlatformAudio_Queue(PlatformAudioOutput* output, const void* data, uint32_t bytes, std::string* error)
{
    if (SDL_QueueAudio(output->id, data, bytes) == 0) return true;
    if (error) *error = SDL_GetError();
    return false;
}

uint32_t PlatformAudio_QueuedBytes(PlatformAudioOutput* output) { return SDL_GetQueuedAudioSize(output->id); }

void PlatformAudio_CloseOutput(PlatformAudioOutput* output)
{
    if (!output) return;
    {
        std::lock_guard<std::mutex> hold(s_openLock);
        s_open.erase(std::remove(s_open.begin(), s_open.end(), output->id), s_open.end());
    }
    SDL_CloseAudioDevice(output->id);
    delete output;
    StopAudio();
}

uint32_t PlatformAudio_EndpointId(const PlatformAudioOutput* output) { return output->id; }

std::string PlatformAudio_DriverName()
{
    std::lock_guard<std::mutex> hold(s_startLock);
    if (s_audioUsers == 0) return "";
    const char* name = SDL_GetCurrentAudioDriver();
    return name ? name : "";
}

void PlatformAudio_WatchRemoval(void (*on_removed)()) { s_onRemoved.store(on_removed); }

bool PlatformAudio_OnEndpointRemoved(uint32_t device_id, bool capture)
{
    if (capture) return false;
    {
        std::lock_guard<std::mutex> hold(s_openLock);
        if (std::find(s_open.begin(), s_open.end(), device_id) == s_open.end()) return false;
    }
    if (auto* routine = s_onRemoved.load()) routine();
    return true;
}
