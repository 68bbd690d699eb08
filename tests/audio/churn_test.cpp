#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "audio/kval/al_context.h"
#include "audio/kval/device.h"
#include "audio/kval/mixer.h"
#include "audio/kval/mixing.h"
#include "audio/kval/playback_end_tracker.h"
#include "kval_fixture.h"

namespace {

// The main thread plays, pauses, stops and re-buffers sources and sets bus
// gains while the null device's own thread renders on the steady clock (a
// block every 33 ms); under ThreadSanitizer any unguarded share shows.
TEST(KvalChurn, MainThreadChangesSourcesWhileTheDeviceMixes)
{
    KVAL_SetClock(nullptr);
    ALCdevice_struct* device = kvalcOpenDevice(nullptr);
    AudioContext* context = kvalcCreateContext(device, nullptr);
    kvalcMakeContextCurrent(context);
    AudioMixer* mixer = KVAL_CreateMixer();
    KVAL_CreateTracker();
    std::vector<int16_t> samples(4800, 1200);
    int32_t buffers[2];
    kvalGenBuffers(2, buffers);
    for (int32_t buffer : buffers) {
        kvalBufferData(buffer, KVAL_FORMAT_MONO16, samples.data(), static_cast<int32_t>(samples.size() * 2), 48000);
    }
    int32_t sources[8];
    kvalGenSources(8, sources);
    int32_t bus = mixer->CreateBus();
    // Until the device thread has mixed a few blocks in between.
    int mixes = 0;
    int64_t lastMix = Device_LastMixTime();
    for (int round = 0; round < 200 || (mixes < 4 && round < 2000000); ++round) {
        if (Device_LastMixTime() != lastMix) {
            lastMix = Device_LastMixTime();
            ++mixes;
        }
        int32_t s = sources[round % 8];
        switch (round % 5) {
        case 0:
            kvalSourceForceStop(s);
            kvalSourcei(s, KVAL_BUFFER, buffers[round % 2]);
            kvalSourcePlay(s);
            break;
        case 1: kvalSourcePause(s); break;
        case 2: kvalSourcePlay(s); break;
        case 3: {
            uint8_t stopped = 0;
            kvalSourceStop(s, &stopped);
            break;
        }
        default: mixer->FindBus(round % 2 ? bus : 0)->SetGain(0.5 + (round % 3) * 0.25); break;
        }
        PlaybackEndTracker* tracker = KVAL_GetTracker();
        tracker->Drain();
        PlaybackEndRecord record;
        while (tracker->TakeOutput(&record)) {
        }
    }
    kvalcCloseDevice(device);
    kvalcDestroyContext(context);
    KVAL_DestroyTracker();
    KVAL_DestroyMixer();
}

}  // namespace
