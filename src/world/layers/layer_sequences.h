// The running sequences that sequence elements play, and the sequence assets
// they are made from, in the least form the layer built-ins need: head
// position and direction, speed, paused and finished. The sequence playback
// (advancing the head, tracks, events) will build on this table.
// Also the look-up of a running particle system's asset.
#pragma once

#include <cstdint>
#include <string>

struct CSequenceAsset {
    std::string name;
    float length = 0.0f;
};

struct CSequenceInstance {
    int32_t id = -1;
    int32_t sequence = -1;
    float headPosition = 0.0f;
    float lastHeadPosition = 0.0f;
    float headDirection = 1.0f;
    float speedScale = 1.0f;
    bool paused = false;
    bool finished = false;

    void Pause() { paused = true; }
    void Resume() { paused = false; }
};

// Assets: appended by the sequence loader (and tests); index order.
int32_t SequenceAsset_Add(const char* name, float length);
const CSequenceAsset* SequenceAsset_Get(int32_t index);
int32_t SequenceAsset_Find(const char* name);
int32_t SequenceAsset_Count();

// Running instances, by id.
CSequenceInstance* SequenceInstance_Create(int32_t sequence, float headPosition, float speedScale);
CSequenceInstance* SequenceInstance_Get(int32_t id);
void SequenceInstance_Free(int32_t id);
int32_t SequenceInstance_Count();

// Game end: instances and assets go.
void Sequence_ResetAll();

// The asset a running particle system was made from; LAYER_NO_PARTICLE_SYSTEM
// when no system runs with that id. The particle systems install the look-up.
constexpr int32_t LAYER_NO_PARTICLE_SYSTEM = -1;
using ParticleSystemAssetLookup = int32_t (*)(int32_t systemId);
void Layer_SetParticleSystemLookup(ParticleSystemAssetLookup lookup);
int32_t Layer_RunningParticleSystemAsset(int32_t systemId);
