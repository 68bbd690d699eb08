#include "audio/kval/spatialisation.h"

#include <algorithm>
#include <cmath>

#include "audio/kval/device.h"

namespace {
struct Vec {
    float x, y, z;
};
float Dot(Vec a, Vec b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Vec Cross(Vec a, Vec b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
Vec Normalise(Vec v)
{
    double length = std::sqrt(static_cast<double>(v.x) * v.x + static_cast<double>(v.y) * v.y +
                              static_cast<double>(v.z) * v.z);
    if (length == 0.0) return v;
    return {static_cast<float>(v.x / length), static_cast<float>(v.y / length), static_cast<float>(v.z / length)};
}
Vec FromArray(const float* a) { return {a[0], a[1], a[2]}; }

float DistanceGain(const ALsource* s, float dist)
{
    const float ref = s->referenceDistance, max = s->maxDistance, k = s->rolloffFactor;
    const float c = std::min(max, std::max(ref, dist));
    auto inverse = [&](float d) {
        float denominator = (d - ref) * k + ref;
        return (ref > 0 && denominator > 0) ? ref / denominator : 1.0f;
    };
    auto linear = [&](float d) { return max == ref ? 1.0f : 1.0f - (std::min(d, max) - ref) * k / (max - ref); };
    auto exponent = [&](float d) {
        return (d > 0 && ref > 0) ? static_cast<float>(std::pow(static_cast<double>(d) / ref, -k)) : 1.0f;
    };
    auto fade = [&]() { return std::pow(static_cast<double>(max - c) / (max - ref), static_cast<double>(c) / max); };
    switch (s->distanceModel) {
    case KVAL_INVERSE_DISTANCE: return inverse(dist);
    case KVAL_INVERSE_DISTANCE_CLAMPED: return max < ref ? 1.0f : inverse(c);
    case KVAL_LINEAR_DISTANCE: return linear(dist);
    case KVAL_LINEAR_DISTANCE_CLAMPED: return max < ref ? 1.0f : linear(c);
    case KVAL_EXPONENT_DISTANCE: return exponent(dist);
    case KVAL_EXPONENT_DISTANCE_CLAMPED: return max < ref ? 1.0f : exponent(c);
    case KVAL_INVERSE_DISTANCE_FADE: {
        double denominator = static_cast<double>(c - ref) * k + ref;
        if (!(ref < max && ref > 0 && denominator > 0)) return 1.0f;
        return static_cast<float>(fade() * (ref / denominator));
    }
    case KVAL_EXPONENT_DISTANCE_FADE:
        if (!(ref < max && ref > 0)) return 1.0f;
        return static_cast<float>(fade() * std::pow(static_cast<double>(c) / ref, -static_cast<double>(k)));
    default: return 1.0f;
    }
}
}  // namespace

void Source_CalcGains(const ALsource* source, const AudioContext* context, const ALCdevice_struct* device, float gain,
                      SourceGains* out, bool panning)
{
    *out = SourceGains();
    Vec A = Normalise(FromArray(context->listenerFacing));
    Vec U = Normalise(FromArray(context->listenerUp));
    Vec R = Normalise(Cross(A, U));
    Vec p, d, v, lv;
    if (source->relative) {
        p = FromArray(source->position);
        d = FromArray(source->direction);
        v = FromArray(source->velocity);
        lv = {0, 0, 0};
    } else {
        Vec o{source->position[0] - context->listenerPosition[0], source->position[1] - context->listenerPosition[1],
              source->position[2] - context->listenerPosition[2]};
        Vec D = FromArray(source->direction), V = FromArray(source->velocity), LV = FromArray(context->listenerVelocity);
        p = {Dot(R, o), Dot(U, o), -Dot(A, o)};
        d = {Dot(R, D), Dot(U, D), -Dot(A, D)};
        v = {Dot(R, V), Dot(U, V), -Dot(A, V)};
        lv = {Dot(R, LV), Dot(U, LV), -Dot(A, LV)};
    }
    Vec s = Normalise({-p.x, -p.y, -p.z});
    d = Normalise(d);
    float dist = static_cast<float>(std::sqrt(static_cast<double>(p.x) * p.x + static_cast<double>(p.y) * p.y +
                                              static_cast<double>(p.z) * p.z));
    float gd = DistanceGain(source, dist);

    float angle = std::acos(std::clamp(Dot(s, d), -1.0f, 1.0f)) * (180.0f / 3.1415927f);
    float gc = 1.0f;
    const float inner = source->coneInnerAngle, outer = source->coneOuterAngle;
    if (inner <= angle && angle <= outer) {
        gc = outer > inner ? (angle - inner) / (outer - inner) * (source->coneOuterGain - 1.0f) + 1.0f : 1.0f;
    } else if (angle > outer) {
        gc = source->coneOuterGain;
    }
    float g = gd * gain * gc;
    if (g < source->minGain) g = source->minGain;
    g *= context->listenerGain;

    const int channels = std::clamp(device->channels, 0, 9);
    if (source->direct) {
        for (int i = 0; i < channels; ++i) out->gains[i] = g;
        out->pitchFactor = 1.0f;
        return;
    }

    float df = source->dopplerFactor * context->dopplerFactor;
    if (df == 0.0f) {
        out->pitchFactor = 1.0f;
    } else {
        float ss = context->speedOfSound * context->dopplerVelocity;
        float limit = ss / df;
        float vss = Dot(s, v), vls = Dot(s, lv);
        if (vss >= limit) vss = limit - 1;
        else if (vss <= -limit) vss = 1 - limit;
        if (vls >= limit) vls = limit - 1;
        else if (vls <= -limit) vls = 1 - limit;
        out->pitchFactor = (ss - vls * df) / (ss - vss * df);
    }

    float m = std::max(source->referenceDistance, dist);
    float x = p.x, z = p.z;
    if (m > 0) {
        x = p.x / m;
        z = p.z / m;
    }
    int row = Device_PanningIndex(-z, x);
    float spread = std::sqrt(x * x + z * z);
    float even = (1.0f - spread) / std::sqrt(static_cast<float>(channels > 0 ? channels : 1));
    for (int i = 0; i < channels; ++i) {
        int speaker = device->speakerOrder[i];
        if (speaker != 3 && panning) out->gains[i] = (spread * device->panning[row][speaker] + even) * g;
        else out->gains[i] = g;
    }
}
