// The audio library's per-frame tick with 128 voices playing (each one's gain
// written, a ramp moving on every other voice). Goal: under 1 % of a 60 fps
// frame (0.17 ms).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "audio/kval/al_context.h"
#include "audio/kval/audio_main.h"
#include "audio/kval/decoder.h"
#include "audio/kval/device.h"
#include "audio/kval/hooks.h"

namespace {

std::vector<uint8_t> SilentWav(uint32_t frames)
{
    std::vector<uint8_t> out;
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
    };
    auto u16 = [&](uint16_t v) {
        out.push_back(static_cast<uint8_t>(v));
        out.push_back(static_cast<uint8_t>(v >> 8));
    };
    auto tag = [&](const char* t) {
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(t[i]));
    };
    tag("RIFF");
    u32(36 + frames * 2);
    tag("WAVE");
    tag("fmt ");
    u32(16);
    u16(1);
    u16(1);
    u32(48000);
    u32(96000);
    u16(2);
    u16(16);
    tag("data");
    u32(frames * 2);
    out.resize(out.size() + frames * 2, 0);
    return out;
}

void BM_TickWith128PlayingVoices(benchmark::State& state)
{
    DecoderPool_SetManualMode(true);
    ALCdevice_struct* device = kvalcOpenLoopbackDevice();
    AudioContext* context = kvalcCreateContext(device, nullptr);
    kvalcMakeContextCurrent(context);
    KVAL_Init();
    std::vector<uint8_t> wav = SilentWav(480000);
    AudioAssetDesc desc;
    desc.name = "tone";
    desc.kind = 101;
    desc.duration = 10.0f;
    int32_t sound = -1;
    KVAL_AudioCreate(&desc, &sound);
    KVAL_AudioSetData(sound, wav.data(), static_cast<uint32_t>(wav.size()));
    AudioPlayParams params;
    params.soundId = sound;
    params.loop = true;
    for (int i = 0; i < KVAL_DEFAULT_VOICES; ++i) {
        int32_t id = -1;
        KVAL_AudioPlay(&params, &id);
        if (i % 2 == 0) KVAL_AudioSetGain(id, 0.0f, 1000000);
    }
    std::vector<int16_t> block(1600 * 2);
    kvalcRenderSamples(device, block.data(), 1600);
    for (auto _ : state) KVAL_Tick();
    KVAL_Quit();
    kvalcDestroyContext(context);
    kvalcCloseDevice(device);
    DecoderPool_SetManualMode(false);
}
BENCHMARK(BM_TickWith128PlayingVoices)->Unit(benchmark::kMicrosecond);

}  // namespace
