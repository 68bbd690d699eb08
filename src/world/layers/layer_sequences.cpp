#include "world/layers/layer_sequences.h"

#include <memory>
#include <unordered_map>
#include <vector>

namespace {

std::vector<CSequenceAsset> s_assets;
std::unordered_map<int32_t, std::unique_ptr<CSequenceInstance>> s_instances;
int32_t s_nextInstanceId = 0;
ParticleSystemAssetLookup s_particleLookup = nullptr;

}  // namespace

int32_t SequenceAsset_Add(const char* name, float length)
{
    s_assets.push_back({name != nullptr ? name : "", length});
    return static_cast<int32_t>(s_assets.size()) - 1;
}

const CSequenceAsset* SequenceAsset_Get(int32_t index)
{
    return index >= 0 && index < static_cast<int32_t>(s_assets.size()) ? &s_assets[static_cast<size_t>(index)] : nullptr;
}

int32_t SequenceAsset_Find(const char* name)
{
    if (name == nullptr) return -1;
    for (size_t k = 0; k < s_assets.size(); ++k)
        if (s_assets[k].name == name) return static_cast<int32_t>(k);
    return -1;
}

int32_t SequenceAsset_Count() { return static_cast<int32_t>(s_assets.size()); }

CSequenceInstance* SequenceInstance_Create(int32_t sequence, float headPosition, float speedScale)
{
    auto instance = std::make_unique<CSequenceInstance>();
    instance->id = s_nextInstanceId++;
    instance->sequence = sequence;
    instance->headPosition = headPosition;
    instance->lastHeadPosition = headPosition;
    if (SequenceAsset_Get(sequence) != nullptr) instance->speedScale = speedScale;
    CSequenceInstance* raw = instance.get();
    s_instances[raw->id] = std::move(instance);
    return raw;
}

CSequenceInstance* SequenceInstance_Get(int32_t id)
{
    auto it = s_instances.find(id);
    return it != s_instances.end() ? it->second.get() : nullptr;
}

void SequenceInstance_Free(int32_t id) { s_instances.erase(id); }
int32_t SequenceInstance_Count() { return static_cast<int32_t>(s_instances.size()); }

void Sequence_ResetAll()
{
    s_instances.clear();
    s_assets.clear();
    s_nextInstanceId = 0;
}

void Layer_SetParticleSystemLookup(ParticleSystemAssetLookup lookup) { s_particleLookup = lookup; }

int32_t Layer_RunningParticleSystemAsset(int32_t systemId)
{
    return s_particleLookup != nullptr ? s_particleLookup(systemId) : LAYER_NO_PARTICLE_SYSTEM;
}
