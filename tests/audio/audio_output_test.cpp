// The sound-card output on SDL's "dummy" driver (plays into nothing at real
// speed, needs no sound server), the removal notice, and the choice between
// the sound card and the library's null device.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "audio/audio_output.h"
#include "audio/kval/al_context.h"
#include "audio/kval/device.h"
#include "audio/kval/mixer.h"
#include "audio/kval/playback_end_tracker.h"
#include "audio/subsystems.h"
#include "platform/system/headless.h"
#include "platform/audio_device/audio_output.h"

namespace {

std::vector<std::string> g_lines;
void Capture(int, const char* text) { g_lines.emplace_back(text); }

int Count(const std::string& text)
{
    int count = 0;
    for (const std::string& line : g_lines) count += line == text;
    return count;
}

const char kFallback[] = "Warning: Could not initialize audio output device. Falling back to dummy device.\n";
const char kNoAudio[] = "Note: No audio will be heard.\n";

int g_removals = 0;
void CountRemoval() { ++g_removals; }

class AudioOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        // SDL reads the driver when its audio starts; every test stops it again.
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        g_lines.clear();
        KVAL_LogHook hook{Capture};
        KVAL_SetLogHook(&hook);
        KVAL_ResetDeviceChangeSignal();
        g_removals = 0;
    }
    void TearDown() override
    {
        Audio_SelectOutput(true);
        PlatformAudio_WatchRemoval(nullptr);
        KVAL_SetLogHook(nullptr);
    }
};

TEST_F(AudioOutput, DummyDriverOpensStereoFloatTakesBlocksAndCloses)
{
    PlatformAudioFormat have;
    std::string reason;
    PlatformAudioOutput* output = PlatformAudio_OpenOutput(&have, &reason);
    if (!output) GTEST_SKIP() << "SDL audio cannot start here: " << reason;
    EXPECT_EQ(PlatformAudio_DriverName(), "dummy");
    EXPECT_EQ(have.frequency, 48000u);
    EXPECT_EQ(have.channels, 2u);
    EXPECT_TRUE(have.isFloat);
    EXPECT_EQ(have.bitsPerSample, 32);
    KVAL_OutputFormat format{have.frequency, have.channels, 1, have.bitsPerSample};
    EXPECT_EQ(Device_FormatFromOutput(format), 0x10011);

    std::vector<float> block(2 * 4800, 0.25f);
    const uint32_t bytes = static_cast<uint32_t>(block.size() * sizeof(float));
    ASSERT_TRUE(PlatformAudio_Queue(output, block.data(), bytes, &reason)) << reason;
    EXPECT_LE(PlatformAudio_QueuedBytes(output), bytes);
    PlatformAudio_CloseOutput(output);
    EXPECT_EQ(PlatformAudio_DriverName(), "");  // the last close stopped SDL's audio
}

TEST_F(AudioOutput, OnlyTheRemovalOfAnOutputInUseIsANotice)
{
    PlatformAudioFormat have;
    std::string reason;
    PlatformAudioOutput* output = PlatformAudio_OpenOutput(&have, &reason);
    if (!output) GTEST_SKIP() << "SDL audio cannot start here: " << reason;
    PlatformAudio_WatchRemoval(CountRemoval);
    const uint32_t id = PlatformAudio_EndpointId(output);
    EXPECT_FALSE(PlatformAudio_OnEndpointRemoved(id, true));       // a capture endpoint
    EXPECT_FALSE(PlatformAudio_OnEndpointRemoved(id + 100, false));  // not ours
    EXPECT_EQ(g_removals, 0);
    EXPECT_TRUE(PlatformAudio_OnEndpointRemoved(id, false));
    EXPECT_EQ(g_removals, 1);
    PlatformAudio_CloseOutput(output);
    EXPECT_FALSE(PlatformAudio_OnEndpointRemoved(id, false));  // closed: nobody uses it
    EXPECT_EQ(g_removals, 1);
}

// The library's render device on the sound card: it opens without falling
// back, its thread renders and queues, a short sound plays to its end, and
// the device stops and closes.
TEST_F(AudioOutput, RenderDeviceOnTheDummyDriverPlaysASoundToItsEnd)
{
    PlatformAudioFormat probe;
    std::string reason;
    PlatformAudioOutput* output = PlatformAudio_OpenOutput(&probe, &reason);
    if (!output) GTEST_SKIP() << "SDL audio cannot start here: " << reason;
    PlatformAudio_CloseOutput(output);

    KVAL_SetClock(nullptr);
    Audio_SelectOutput(false);
    ALCdevice_struct* device = kvalcOpenDevice(nullptr);
    ASSERT_FALSE(device->IsNull());
    EXPECT_EQ(device->format, 0x10011);
    EXPECT_EQ(Count(kFallback), 0);
    AudioContext* context = kvalcCreateContext(device, nullptr);
    kvalcMakeContextCurrent(context);
    KVAL_CreateMixer();
    KVAL_CreateTracker();

    std::vector<int16_t> samples(480, 8000);  // 10 ms
    int32_t buffer = 0, source = 0;
    kvalGenBuffers(1, &buffer);
    kvalBufferData(buffer, KVAL_FORMAT_MONO16, samples.data(), static_cast<int32_t>(samples.size() * 2), 48000);
    kvalGenSources(1, &source);
    kvalSourcei(source, KVAL_BUFFER, buffer);
    kvalSourcei(source, KVAL_SOURCE_TYPE, KVAL_STATIC);
    kvalSourcePlay(source);
    // A bounded wait on the device thread's progress (the driver plays at
    // real speed), not a sleep: it ends as soon as the source has stopped.
    int32_t state = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    do {
        std::this_thread::yield();
        kvalGetSourcei(source, KVAL_SOURCE_STATE, &state);
    } while (state != KVAL_STOPPED && std::chrono::steady_clock::now() < deadline);
    EXPECT_EQ(state, KVAL_STOPPED);

    kvalcCloseDevice(device);
    kvalcSetContextsDevice(context, nullptr);
    kvalcDestroyContext(context);
    KVAL_DestroyTracker();
    KVAL_DestroyMixer();
    EXPECT_EQ(PlatformAudio_DriverName(), "");
}

TEST_F(AudioOutput, RemovedEndpointRaisesTheLibrarysChangeSignal)
{
    PlatformAudioFormat probe;
    std::string reason;
    PlatformAudioOutput* output = PlatformAudio_OpenOutput(&probe, &reason);
    if (!output) GTEST_SKIP() << "SDL audio cannot start here: " << reason;
    PlatformAudio_CloseOutput(output);

    KVAL_SetClock(nullptr);
    Audio_SelectOutput(false);
    ALCdevice_struct* device = kvalcOpenDevice(nullptr);
    ASSERT_FALSE(device->IsNull());
    auto* render = static_cast<ALCdevice_render*>(device);
    EXPECT_FALSE(KVAL_ConsumeDeviceChange());
    EXPECT_TRUE(PlatformAudio_OnEndpointRemoved(
        PlatformAudio_EndpointId(static_cast<PlatformAudioOutput*>(render->handle)), false));
    EXPECT_TRUE(KVAL_ConsumeDeviceChange());
    EXPECT_TRUE(KVAL_DeviceChangedSinceStart());
    kvalcCloseDevice(device);
}

// Headless (chosen once), and a sound card that cannot be had, both end on
// the null device with the two lines once.
TEST_F(AudioOutput, HeadlessAndUnusableOutputFallBackToTheNullDevice)
{
    struct Case {
        bool headless;
        const char* driver;
    };
    for (const Case& c : {Case{true, "dummy"}, Case{false, "no_such_driver"}}) {
        SCOPED_TRACE(c.driver);
        setenv("SDL_AUDIODRIVER", c.driver, 1);
        g_lines.clear();
        Audio_SelectOutput(c.headless);
        ALCdevice_struct* device = kvalcOpenDevice(nullptr);
        EXPECT_TRUE(device->IsNull());
        EXPECT_EQ(Count(kFallback), 1);
        EXPECT_EQ(Count(kNoAudio), 1);
        EXPECT_EQ(device->updateSize, 1600u);
        kvalcCloseDevice(device);
        EXPECT_EQ(PlatformAudio_DriverName(), "");
    }
}

// The engine's start-up chooses once from the platform's form: a headless
// run gets the null device even where a sound card (here SDL's dummy) opens.
TEST_F(AudioOutput, StartUpChoosesTheOutputFromThePlatformForm)
{
    struct Case {
        bool headless;
        bool null;
    };
    for (const Case& c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.headless);
        Platform_SelectHeadless(c.headless);
        Lifecycle_Start(Audio_Subsystems());
        ALCdevice_struct* device = kvalcOpenDevice(nullptr);
        const bool null = device->IsNull();
        kvalcCloseDevice(device);
        Lifecycle_Free(Audio_Subsystems());
        Platform_SelectHeadless(false);
        if (!c.headless && null) GTEST_SKIP() << "SDL audio cannot start here";
        EXPECT_EQ(null, c.null);
    }
}

}  // namespace
