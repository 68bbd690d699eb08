#pragma once
// The blocks of float samples every mixing stage works on, the buses with
// their effect slots and gain stage, and the mixer that owns the buses, keeps
// the registry of effects and runs the buses in order for each block.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "audio/kval/effect.h"
#include "audio/kval/hooks.h"

struct AudioEmitter;

class AudioBuffer {
public:
    AudioBuffer() = default;
    virtual ~AudioBuffer();
    AudioBuffer(const AudioBuffer&) = delete;
    AudioBuffer& operator=(const AudioBuffer&) = delete;
    // Sizes the block in use (each argument at least 1) and clears it; the
    // memory grows only when more channels or frames are asked for.
    virtual void Resize(int channels, int frames);
    float* Data() { return m_data; }
    const float* Data() const { return m_data; }
    int Channels() const { return m_channels; }
    int Frames() const { return m_frames; }
    int AllocatedChannels() const { return m_allocatedChannels; }
    int AllocatedFrames() const { return m_allocatedFrames; }
    float Get(int channel, int frame) const;
    void Set(int channel, int frame, float value);

private:
    float* m_data = nullptr;
    int m_allocatedChannels = 0;
    int m_allocatedFrames = 0;
    int m_channels = 0;
    int m_frames = 0;
};

struct AudioBus {
    AudioBus();
    int32_t id;
    int32_t bypass = 0;
    GainEffect gainStage;
    std::shared_ptr<AudioEffect> slots[8];
    AudioBuffer mix;
    std::vector<AudioEmitter*> emitters;

    void SetBypass(double value) { bypass = value != 0.0 ? 1 : 0; }
    double Gain() const { return gainStage.Gain(); }
    void SetGain(double gain) { gainStage.SetParameter(1, gain); }
};

class AudioMixer {
public:
    AudioMixer();
    ~AudioMixer();
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    int32_t CreateBus();
    void DestroyBus(AudioBus* bus);
    AudioBus* FindBus(int32_t id);
    AudioBus* MainBus() { return m_mainBus; }
    int32_t CreateEffect(int32_t type, const double* parameters);
    void DestroyEffect(int32_t id);
    std::shared_ptr<AudioEffect> FindEffect(int32_t id);
    std::shared_ptr<AudioEffect> GetSlot(AudioBus* bus, int index);
    void SetSlot(AudioBus* bus, int index, std::shared_ptr<AudioEffect> effect);
    void RouteEmitter(AudioEmitter* emitter, AudioBus* bus);
    void RouteEmitterToMainBus(AudioEmitter* emitter) { RouteEmitter(emitter, m_mainBus); }
    // Tells the registry's effects (only those) of a new output format.
    void OutputFormatChanged(const DeviceFormat& format);
    const DeviceFormat& OutputFormat() const { return m_format; }

    // On the mixing thread, under the lock.
    void PrepareBlock(int sourceChannels, int outputChannels, int frames);
    void MixBuses(float* output, int channels, int frames);
    AudioBuffer& SourceBlock() { return m_sourceBlock; }
    AudioBuffer& DirectBlock() { return m_directBlock; }
    AudioMutex& Lock() { return m_lock; }

private:
    AudioMutex m_lock;
    AudioBus* m_mainBus;
    std::vector<AudioBus*> m_buses;
    AudioBuffer m_sourceBlock;
    AudioBuffer m_directBlock;
    std::unordered_map<int32_t, std::shared_ptr<AudioEffect>> m_registry;
    DeviceFormat m_format;
};

// The library's one mixer.
AudioMixer* KVAL_CreateMixer();
AudioMixer* KVAL_GetMixer();
void KVAL_DestroyMixer();
