#include "audio/kval/effect.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>

namespace {
std::atomic<int32_t> g_nextEffectId{0};
const double kSmoothing = std::exp(-0.02617993950843811);
}  // namespace

AudioEffect::AudioEffect() : m_id(g_nextEffectId.fetch_add(1)) {}

void AudioEffect::SetBypass(double value)
{
    double limited = value > 1.0 ? 1.0 : (value > 0.0 ? value : 0.0);
    m_bypass = limited != 0.0 ? 1 : 0;
}

double SmoothedValue::Advance()
{
    current = (1.0 - kSmoothing) * target + kSmoothing * current;
    return current;
}

GainEffect::GainEffect() { m_gain.Reset(1.0); }

GainEffect::GainEffect(const double* parameters)
{
    m_gain.Reset(0.5);
    if (parameters) {
        SetBypass(parameters[0]);
        SetParameter(1, parameters[1]);
        m_gain.current = m_gain.target;
    }
}

void GainEffect::Process(float* samples, int channels, int frames)
{
    for (int f = 0; f < frames; ++f) {
        double gain = m_gain.Advance();
        if (Bypassed()) continue;
        float* frame = samples + static_cast<size_t>(f) * channels;
        for (int c = 0; c < channels; ++c) frame[c] = static_cast<float>(frame[c] * gain);
    }
}

void GainEffect::SetParameter(int32_t index, double value)
{
    if (index == 0) {
        SetBypass(value);
    } else if (index == 1) {
        // Maximum first, then minimum: NaN ends at the minimum.
        double v = std::min(value, std::numeric_limits<double>::max());
        m_gain.target = v >= 0.0 ? v : 0.0;
    }
}

std::shared_ptr<AudioEffect> AudioEffect_Create(int32_t type, const double* parameters, const DeviceFormat&)
{
    switch (type) {
    case kEffectGain: return std::make_shared<GainEffect>(parameters);
    default: return nullptr;
    }
}
