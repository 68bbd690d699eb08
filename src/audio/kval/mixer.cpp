#include "audio/kval/mixer.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "audio/kval/emitter.h"

namespace {
std::atomic<int32_t> g_nextBusId{0};
std::atomic<AudioMixer*> g_mixer{nullptr};
}  // namespace

AudioBuffer::~AudioBuffer() { KVAL_Free(m_data); }

void AudioBuffer::Resize(int channels, int frames)
{
    channels = std::max(channels, 1);
    frames = std::max(frames, 1);
    if (channels > m_allocatedChannels || frames > m_allocatedFrames) {
        KVAL_Free(m_data);
        m_data = static_cast<float*>(KVAL_Alloc(sizeof(float) * static_cast<size_t>(channels) * frames));
        m_allocatedChannels = channels;
        m_allocatedFrames = frames;
    }
    m_channels = channels;
    m_frames = frames;
    memset(m_data, 0, sizeof(float) * static_cast<size_t>(channels) * frames);
}

float AudioBuffer::Get(int channel, int frame) const
{
    if (channel < 0 || frame < 0 || channel >= m_channels || frame >= m_frames) return 0.0f;
    return m_data[channel + static_cast<size_t>(frame) * m_channels];
}

void AudioBuffer::Set(int channel, int frame, float value)
{
    if (channel < 0 || frame < 0 || channel >= m_channels || frame >= m_frames) return;
    m_data[channel + static_cast<size_t>(frame) * m_channels] = value;
}

AudioBus::AudioBus() : id(g_nextBusId.fetch_add(1)) {}

AudioMixer::AudioMixer() : m_mainBus(new AudioBus()) {}

AudioMixer::~AudioMixer()
{
    for (AudioBus* bus : m_buses) delete bus;
    delete m_mainBus;
}

int32_t AudioMixer::CreateBus()
{
    auto* bus = new AudioBus();
    std::lock_guard lock(m_lock);
    m_buses.push_back(bus);
    return bus->id;
}

void AudioMixer::DestroyBus(AudioBus* bus)
{
    std::lock_guard lock(m_lock);
    auto it = std::find(m_buses.begin(), m_buses.end(), bus);
    if (it == m_buses.end()) return;
    std::vector<AudioEmitter*> emitters = bus->emitters;
    for (AudioEmitter* emitter : emitters) RouteEmitter(emitter, m_mainBus);
    m_buses.erase(std::find(m_buses.begin(), m_buses.end(), bus));
    delete bus;
}

AudioBus* AudioMixer::FindBus(int32_t id)
{
    if (id == 0) return m_mainBus;
    for (AudioBus* bus : m_buses) {
        if (bus->id == id) return bus;
    }
    return nullptr;
}

int32_t AudioMixer::CreateEffect(int32_t type, const double* parameters)
{
    std::shared_ptr<AudioEffect> effect = AudioEffect_Create(type, parameters, m_format);
    if (!effect) return -1;
    std::lock_guard lock(m_lock);
    m_registry[effect->Id()] = effect;
    return effect->Id();
}

void AudioMixer::DestroyEffect(int32_t id)
{
    std::lock_guard lock(m_lock);
    m_registry.erase(id);
}

std::shared_ptr<AudioEffect> AudioMixer::FindEffect(int32_t id)
{
    std::lock_guard lock(m_lock);
    auto it = m_registry.find(id);
    return it == m_registry.end() ? nullptr : it->second;
}

std::shared_ptr<AudioEffect> AudioMixer::GetSlot(AudioBus* bus, int index)
{
    if (!bus || index < 0 || index > 7) return nullptr;
    std::lock_guard lock(m_lock);
    return bus->slots[index];
}

void AudioMixer::SetSlot(AudioBus* bus, int index, std::shared_ptr<AudioEffect> effect)
{
    if (!bus || index < 0 || index > 7) return;
    std::lock_guard lock(m_lock);
    bus->slots[index].swap(effect);
}

void AudioMixer::RouteEmitter(AudioEmitter* emitter, AudioBus* bus)
{
    if (emitter->bus == bus) return;
    std::lock_guard lock(m_lock);
    if (AudioBus* old = emitter->bus) {
        old->emitters.erase(std::remove(old->emitters.begin(), old->emitters.end(), emitter), old->emitters.end());
    }
    if (std::find(bus->emitters.begin(), bus->emitters.end(), emitter) == bus->emitters.end()) {
        bus->emitters.push_back(emitter);
    }
    Emitter_SetBus(emitter, bus);
}

void AudioMixer::OutputFormatChanged(const DeviceFormat& format)
{
    std::lock_guard lock(m_lock);
    m_format = format;
    for (auto& [id, effect] : m_registry) effect->OnDeviceChange(format);
}

void AudioMixer::PrepareBlock(int sourceChannels, int outputChannels, int frames)
{
    m_sourceBlock.Resize(sourceChannels, frames);
    m_directBlock.Resize(outputChannels, frames);
    m_mainBus->mix.Resize(outputChannels, frames);
    for (AudioBus* bus : m_buses) bus->mix.Resize(outputChannels, frames);
}

namespace {
void RunEffects(AudioBus* bus, int channels, int frames)
{
    for (auto& slot : bus->slots) {
        if (slot) slot->Process(bus->mix.Data(), channels, frames);
    }
    bus->gainStage.Process(bus->mix.Data(), channels, frames);
}
}  // namespace

void AudioMixer::MixBuses(float* output, int channels, int frames)
{
    const size_t count = static_cast<size_t>(channels) * frames;
    float* main = m_mainBus->mix.Data();
    for (AudioBus* bus : m_buses) {
        if (bus->bypass != 1 && !bus->emitters.empty()) RunEffects(bus, channels, frames);
        const float* samples = bus->mix.Data();
        for (size_t i = 0; i < count; ++i) main[i] += samples[i];
    }
    if (m_mainBus->bypass != 1) RunEffects(m_mainBus, channels, frames);
    for (size_t i = 0; i < count; ++i) output[i] += main[i];
}

AudioMixer* KVAL_CreateMixer()
{
    if (!g_mixer.load()) g_mixer.store(new AudioMixer());
    return g_mixer.load();
}
AudioMixer* KVAL_GetMixer() { return g_mixer; }
void KVAL_DestroyMixer()
{
    delete g_mixer.exchange(nullptr);
}
