// One 1,600-frame block of the audio library's mixer (stereo 16-bit, 48 kHz,
// the null device's block) with 128 sources playing 44,100 Hz sounds, so
// every one is resampled, some looping, spread around the listener. Goal:
// well under a tenth of the block's real time (3.3 ms).
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "audio/kval/al_context.h"
#include "audio/kval/device.h"
#include "audio/kval/mixer.h"
#include "audio/kval/playback_end_tracker.h"

namespace {

void BM_MixBlockOf128ResampledSources(benchmark::State& state)
{
    const int kSources = 128;
    ALCdevice_struct* device = kvalcOpenLoopbackDevice();
    AudioContext* context = kvalcCreateContext(device, nullptr);
    kvalcMakeContextCurrent(context);
    KVAL_CreateMixer();
    KVAL_CreateTracker();

    // Ten seconds of a tone, long enough that no source runs out while timed.
    std::vector<int16_t> samples(441000);
    for (size_t i = 0; i < samples.size(); ++i) {
        samples[i] = static_cast<int16_t>(8000.0 * std::sin(static_cast<double>(i) * 0.03));
    }
    int32_t buffer = 0;
    kvalGenBuffers(1, &buffer);
    kvalBufferData(buffer, KVAL_FORMAT_MONO16, samples.data(), static_cast<int32_t>(samples.size() * 2), 44100);
    std::vector<int32_t> sources(kSources);
    kvalGenSources(kSources, sources.data());
    for (int i = 0; i < kSources; ++i) {
        const int32_t source = sources[static_cast<size_t>(i)];
        kvalSourcei(source, KVAL_BUFFER, buffer);
        kvalSourcei(source, KVAL_SOURCE_TYPE, KVAL_STATIC);
        kvalSourcei(source, KVAL_LOOPING, 1);
        kvalSourcef(source, KVAL_PITCH, 0.75f + 0.005f * static_cast<float>(i));
        const double angle = 6.283185307179586 * i / kSources;
        kvalSource3f(source, KVAL_POSITION, static_cast<float>(3 * std::sin(angle)), 0.0f,
                     static_cast<float>(-3 * std::cos(angle)));
        kvalSourcePlay(source);
    }
    std::vector<int16_t> block(2 * 1600);
    kvalcRenderSamples(device, block.data(), 1600);  // the waiting sources start here
    for (auto _ : state) {
        kvalcRenderSamples(device, block.data(), 1600);
        benchmark::DoNotOptimize(block.data());
    }
    state.counters["blocks_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()),
                                                        benchmark::Counter::kIsRate);
    kvalDeleteSources(kSources, sources.data());
    kvalDeleteBuffers(1, &buffer);
    KVAL_DestroyTracker();
    KVAL_DestroyMixer();
    kvalcDestroyContext(context);
    kvalcCloseDevice(device);
}
BENCHMARK(BM_MixBlockOf128ResampledSources)->Unit(benchmark::kMicrosecond);

}  // namespace
