#pragma once
// Effect objects: the base every bus effect derives from, the gain effect
// (also each bus's own gain stage) and the factory by type number.
#include <atomic>
#include <cstdint>
#include <memory>

struct DeviceFormat {
    uint32_t frequency = 48000;
    uint32_t channels = 2;
};

// Objects that react to a change of the output device's format.
class DeviceDependent {
public:
    virtual ~DeviceDependent() = default;
    virtual void OnDeviceChange(const DeviceFormat& format) = 0;
};

class AudioEffect : public DeviceDependent {
public:
    AudioEffect();
    ~AudioEffect() override = default;
    virtual void Process(float* samples, int channels, int frames) = 0;
    virtual void SetParameter(int32_t index, double value) = 0;
    // Parameter 0 of every kind: limited to 0..1, bypass when not 0.
    void SetBypass(double value);
    int32_t Id() const { return m_id; }
    bool Bypassed() const { return m_bypass != 0; }

private:
    int32_t m_id;
    uint8_t m_bypass = 0;
};

// A parameter that moves towards its target a little every frame.
// The target is set on the main thread while the mixing thread moves towards it.
struct SmoothedValue {
    std::atomic<double> target{0.0};
    double current = 0.0;
    void Reset(double value)
    {
        target = value;
        current = value;
    }
    double Advance();
};

class GainEffect final : public AudioEffect {
public:
    // A bus's gain stage: gain 1.
    GainEffect();
    explicit GainEffect(const double* parameters);
    void OnDeviceChange(const DeviceFormat&) override {}
    void Process(float* samples, int channels, int frames) override;
    void SetParameter(int32_t index, double value) override;
    double Gain() const { return m_gain.target; }

private:
    SmoothedValue m_gain;
};

enum AudioEffectType : int32_t {
    kEffectBitcrusher = 0,
    kEffectDelay = 1,
    kEffectGain = 2,
    kEffectHPF2 = 3,
    kEffectLPF2 = 4,
    kEffectReverb1 = 5,
    kEffectTremolo = 6,
    kEffectPeakEQ = 7,
    kEffectHiShelf = 8,
    kEffectLoShelf = 9,
    kEffectEQ = 10,
    kEffectCompressor = 11,
};

// Makes an effect of a type. Only the gain effect exists so far: the other
// eleven kinds answer an empty reference, as an unknown type does, until
// their processing is built (the seam is this function).
std::shared_ptr<AudioEffect> AudioEffect_Create(int32_t type, const double* parameters, const DeviceFormat& format);
