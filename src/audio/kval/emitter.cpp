#include "audio/kval/emitter.h"

#include "audio/kval/al_context.h"
#include "audio/kval/core.h"
#include "audio/kval/mixer.h"

namespace {
void Defaults(AudioEmitter* emitter)
{
    for (int i = 0; i < 3; ++i) emitter->position[i] = emitter->velocity[i] = 0.0f;
    emitter->active = 0;
    emitter->referenceDistance = 100.0f;
    emitter->maxDistance = 100000.0f;
    emitter->falloffFactor = 1.0f;
    emitter->pitch = 1.0f;
    emitter->listenerMask = KVAL_DefaultListenerMask();
}
}  // namespace

AudioEmitter* Emitter_Create()
{
    auto* emitter = new AudioEmitter();
    Defaults(emitter);
    if (AudioMixer* mixer = KVAL_GetMixer()) mixer->RouteEmitterToMainBus(emitter);
    return emitter;
}

void Emitter_Reset(AudioEmitter* emitter)
{
    Defaults(emitter);
    emitter->voices.clear();
    emitter->gain.Set(1.0f, 0.0f);
    if (AudioMixer* mixer = KVAL_GetMixer()) mixer->RouteEmitterToMainBus(emitter);
}

void Emitter_Destroy(AudioEmitter* emitter)
{
    if (!emitter) return;
    GainRamp_Unlink(&emitter->gain);
    if (emitter->bus) {
        auto& list = emitter->bus->emitters;
        std::erase(list, emitter);
    }
    delete emitter;
}

int Emitter_AddVoice(AudioEmitter* emitter, AudioNoise* voice)
{
    for (size_t i = 0; i < emitter->voices.size(); ++i) {
        if (!emitter->voices[i] || !emitter->voices[i]->active) {
            emitter->voices[i] = voice;
            return static_cast<int>(i);
        }
    }
    emitter->voices.push_back(voice);
    return static_cast<int>(emitter->voices.size() - 1);
}

void Emitter_RemoveVoice(AudioEmitter* emitter, AudioNoise* voice)
{
    for (AudioNoise*& slot : emitter->voices) {
        if (slot == voice) {
            slot = nullptr;
            voice->emitter = nullptr;
            return;
        }
    }
}

void Emitter_SetBus(AudioEmitter* emitter, AudioBus* bus)
{
    emitter->bus = bus;
    for (AudioNoise* voice : emitter->voices) {
        if (voice && voice->sourceIndex >= 0) {
            kvalSourcePtr(Audio_SourceName(voice->sourceIndex), KVAL_SOURCE_BUS, bus);
        }
    }
}
