#pragma once
// A point in space that voices attach to: its position, falloff, gain, pitch,
// listener mask, voices and the bus its voices are mixed into.
#include <cstdint>
#include <vector>

#include "audio/kval/gain_ramp.h"

struct AudioBus;
struct AudioNoise;

struct AudioEmitter {
    float position[3] = {0, 0, 0};
    float velocity[3] = {0, 0, 0};
    uint8_t active = 0;
    float referenceDistance = 100.0f;
    float maxDistance = 100000.0f;
    float falloffFactor = 1.0f;
    GainRamp gain{1.0f};
    float pitch = 1.0f;
    uint32_t listenerMask = 1;
    std::vector<AudioNoise*> voices;
    AudioBus* bus = nullptr;
};

// New emitter with the defaults, routed to the main bus (when a mixer exists).
AudioEmitter* Emitter_Create();
void Emitter_Reset(AudioEmitter* emitter);
void Emitter_Destroy(AudioEmitter* emitter);
int Emitter_AddVoice(AudioEmitter* emitter, AudioNoise* voice);
void Emitter_RemoveVoice(AudioEmitter* emitter, AudioNoise* voice);
// Only the mixer's routing calls this; every attached voice's source follows.
void Emitter_SetBus(AudioEmitter* emitter, AudioBus* bus);
