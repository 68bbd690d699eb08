#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "audio/kval/core.h"
#include "audio/kval/effect.h"
#include "audio/kval/mixer.h"
#include "audio/kval/mixing.h"
#include "audio/kval/playback_end_tracker.h"
#include "audio/kval/spatialisation.h"
#include "kval_fixture.h"

namespace {

std::vector<int16_t> Ramp(int count, int start = 1)
{
    std::vector<int16_t> samples(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) samples[static_cast<size_t>(i)] = static_cast<int16_t>((start + i * 7) % 30000);
    return samples;
}

ALsource* Find(AudioContext* context, int32_t name) { return Source_Find(context, name); }

class KvalMixing : public KvalTest {};

TEST_F(KvalMixing, DirectSourceComesOutSampleForSampleOnBothChannels)
{
    std::vector<int16_t> samples = Ramp(4000);
    int32_t source = NewSource(MonoBuffer(samples));
    kvalSourcePlay(source);
    int32_t state = 0;
    kvalGetSourcei(source, KVAL_SOURCE_STATE, &state);
    EXPECT_EQ(state, KVAL_WAITING);  // starts with the next rendered block
    for (int block = 0; block < 2; ++block) {
        std::vector<int16_t> out = Render(1600);
        for (int i = 0; i < 1600; ++i) {
            ASSERT_EQ(out[2 * i], samples[static_cast<size_t>(block * 1600 + i)]) << block << " " << i;
            ASSERT_EQ(out[2 * i + 1], samples[static_cast<size_t>(block * 1600 + i)]) << block << " " << i;
        }
    }
}

TEST_F(KvalMixing, SourceAtTheListenerIsSpreadEvenly)
{
    std::vector<int16_t> samples(2000, 16384);
    int32_t source = NewSource(MonoBuffer(samples), false);
    kvalSourcePlay(source);
    std::vector<int16_t> out = Render(1000);
    const int expected = static_cast<int>(0.5f * (1.0f / std::sqrt(2.0f)) * 32768.0f);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_NEAR(out[2 * i], expected, 1) << i;
        ASSERT_EQ(out[2 * i], out[2 * i + 1]);
    }
}

TEST_F(KvalMixing, ResampledSourceStepsBy15052PerFrame)
{
    int32_t source = NewSource(MonoBuffer(Ramp(44100), 44100));
    kvalSourcePlay(source);
    Render(1600);
    ALsource* s = Find(m_context, source);
    EXPECT_EQ(Mix_Step(s, s->currentBuffer, m_device), 15052u);
    const uint64_t total = 1600ull * 15052;
    EXPECT_EQ(s->offset, total >> 14);
    EXPECT_EQ(s->offsetFraction, total & 16383);
}

TEST_F(KvalMixing, HighPitchDoesNotWrapThePosition)
{
    int32_t source = NewSource(MonoBuffer(Ramp(48000)));
    kvalSourcef(source, KVAL_PITCH, 256.0f);
    kvalSourcei(source, KVAL_LOOPING, 1);
    kvalSourcePlay(source);
    Render(1600);
    ALsource* s = Find(m_context, source);
    // 1600 frames at 256 times the rate: 409,600 frames into a 48,000-frame loop.
    EXPECT_EQ(s->state, KVAL_PLAYING);
    EXPECT_EQ(s->offset, (1600u * 256u - 48000u) % 48000u);
}

TEST_F(KvalMixing, LateStartBeginsInsideTheNextBlockOnlyWhenItFits)
{
    struct Case {
        uint32_t block;
        int startFrame;
    } cases[] = {{1600, 480}, {400, 0}};
    for (const Case& c : cases) {
        std::vector<int16_t> samples = Ramp(4000);
        Render(c.block);  // the last mix time
        ManualClock::now += 10000000;
        KVAL_SetTickTime(ManualClock::now);
        int32_t source = NewSource(MonoBuffer(samples));
        kvalSourcePlay(source);
        std::vector<int16_t> out = Render(c.block);
        for (int i = 0; i < static_cast<int>(c.block); ++i) {
            int16_t expected = i < c.startFrame ? 0 : samples[static_cast<size_t>(i - c.startFrame)];
            ASSERT_EQ(out[2 * i], expected) << c.block << " " << i;
        }
        kvalSourceForceStop(source);
        Render(c.block);
    }
}

TEST_F(KvalMixing, SixteenBitOutputClamps)
{
    static const float samples[4] = {1.0f, -1.0f, 2.0f, 0.25f};
    int32_t buffer = 0;
    kvalGenBuffers(1, &buffer);
    kvalBufferData(buffer, KVAL_FORMAT_MONO_FLOAT32, samples, sizeof samples, 48000);
    int32_t source = NewSource(buffer);
    kvalSourcei(source, KVAL_LOOPING, 1);
    kvalSourcePlay(source);
    std::vector<int16_t> out = Render(4);
    EXPECT_EQ(out[0], 32767);
    EXPECT_EQ(out[2], -32768);
    EXPECT_EQ(out[4], 32767);
    EXPECT_EQ(out[6], 8192);
}

TEST_F(KvalMixing, FadingStopRampsToSilenceThenStops)
{
    std::vector<int16_t> samples(8000, 10000);
    int32_t source = NewSource(MonoBuffer(samples));
    kvalSourcePlay(source);
    Render(1600);
    uint8_t stopped = 9;
    kvalSourceStop(source, &stopped);
    EXPECT_EQ(stopped, 0);
    int32_t state = 0;
    kvalGetSourcei(source, KVAL_SOURCE_STATE, &state);
    EXPECT_EQ(state, KVAL_STOPPING);
    kvalSourcef(source, KVAL_GAIN, 1.0f);  // cannot cancel the fade
    std::vector<int16_t> out = Render(1600);
    EXPECT_EQ(out[0], 10000);
    EXPECT_LT(std::abs(out[2 * 1599]), 10);
    for (int i = 1; i < 1600; ++i) ASSERT_LE(out[2 * i], out[2 * (i - 1)]);
    kvalGetSourcei(source, KVAL_SOURCE_STATE, &state);
    EXPECT_EQ(state, KVAL_STOPPED);
    out = Render(100);
    EXPECT_EQ(out[0], 0);
}

TEST_F(KvalMixing, EachEndingVoiceYieldsExactlyOneRecord)
{
    Audio_CreateSources(2);
    PlaybackEndTracker* tracker = KVAL_GetTracker();
    int32_t buffer = MonoBuffer(Ramp(1000));
    for (int i = 0; i < 2; ++i) {
        kvalSourcei(Audio_SourceName(i), KVAL_BUFFER, buffer);
        kvalSourcei(Audio_SourceName(i), KVAL_SOURCE_TYPE, KVAL_STATIC);
        kvalSourcePlay(Audio_SourceName(i));
    }
    tracker->Add(0, 400001, 3);
    tracker->Add(1, 400002, 4);
    Render(100);
    tracker->MarkStopped(1);
    kvalSourceForceStop(Audio_SourceName(1));
    Render(1600);  // source 0 plays to its end; the mixer also hands on source 1
    int32_t state = 0;
    kvalGetSourcei(Audio_SourceName(0), KVAL_SOURCE_STATE, &state);
    EXPECT_EQ(state, KVAL_STOPPED);
    tracker->MarkStopped(0);  // already reported: adds nothing
    tracker->Drain();
    PlaybackEndRecord records[3];
    ASSERT_TRUE(tracker->TakeOutput(&records[0]));
    ASSERT_TRUE(tracker->TakeOutput(&records[1]));
    EXPECT_FALSE(tracker->TakeOutput(&records[2]));
    EXPECT_EQ(records[0].voiceId, 400002u);
    EXPECT_TRUE(records[0].stopped);
    EXPECT_EQ(records[1].voiceId, 400001u);
    EXPECT_FALSE(records[1].stopped);
}

TEST_F(KvalMixing, LinkedSourcesWaitUntilEveryMemberHasData)
{
    std::vector<int16_t> samples(4000, 1000);
    int32_t buffer = MonoBuffer(samples);
    int32_t a = NewSource(buffer), b = NewSource(buffer), c = NewSource(0);
    kvalSourcei(b, KVAL_SOURCE_LEADER, a);
    kvalSourcei(c, KVAL_SOURCE_LEADER, a);
    int32_t names[3] = {a, b, c};
    kvalSourcePlayv(3, names);
    for (int i = 0; i < 2; ++i) {
        std::vector<int16_t> out = Render(200);
        for (int16_t v : out) ASSERT_EQ(v, 0);
    }
    kvalSourceQueueBuffers(c, 1, &buffer);
    std::vector<int16_t> out = Render(200);
    EXPECT_EQ(out[0], 3000);
    int32_t leader = 0;
    kvalGetSourcei(a, KVAL_SOURCE_LEADER, &leader);
    EXPECT_EQ(leader, -1);
    EXPECT_EQ(kvalGetError(), 0);
}

TEST_F(KvalMixing, StreamingSourceCrossesIntoItsNextBufferWithoutAGap)
{
    std::vector<int16_t> samples = Ramp(2000);
    std::vector<int16_t> first(samples.begin(), samples.begin() + 1000), second(samples.begin() + 1000, samples.end());
    int32_t buffers[2] = {MonoBuffer(first), MonoBuffer(second)};
    int32_t source = 0;
    kvalGenSources(1, &source);
    kvalSourcei(source, KVAL_SOURCE_DIRECT, 1);
    kvalSourcei(source, KVAL_SOURCE_TYPE, KVAL_STREAMING);
    kvalSourceQueueBuffers(source, 2, buffers);
    kvalSourcePlay(source);
    std::vector<int16_t> out = Render(1600);
    for (int i = 0; i < 1600; ++i) ASSERT_EQ(out[2 * i], samples[static_cast<size_t>(i)]) << i;
    int32_t queued = 0;
    kvalGetSourcei(source, KVAL_BUFFERS_QUEUED, &queued);
    EXPECT_EQ(queued, 1);
    Render(1600);
    int32_t state = 0;
    kvalGetSourcei(source, KVAL_SOURCE_STATE, &state);
    EXPECT_EQ(state, KVAL_STOPPED);
}

TEST_F(KvalMixing, SourceControlsFollowTheStateRules)
{
    int32_t buffer = MonoBuffer(Ramp(100));
    int32_t source = NewSource(buffer);
    kvalSourcePlay(source);
    kvalSourcePause(source);
    kvalSourcePlay(source);
    int32_t value = 0;
    kvalGetSourcei(source, KVAL_RESUME_STATE, &value);
    EXPECT_EQ(value, KVAL_PLAYING);
    Render(10);
    kvalSourcei(source, KVAL_BUFFER, buffer);
    EXPECT_EQ(kvalGetError(), KVAL_INVALID_VALUE);
    kvalGetSourcei(9999, KVAL_SOURCE_STATE, &value);
    EXPECT_EQ(kvalGetError(), KVAL_INVALID_NAME);
    kvalSourcef(source, 0x7777, 1.0f);
    EXPECT_EQ(kvalGetError(), KVAL_INVALID_ENUM);
    kvalSourcef(source, KVAL_MIN_GAIN, 2.0f);
    EXPECT_EQ(kvalGetError(), KVAL_INVALID_VALUE);
    kvalSourceForceStop(source);
    kvalSourcef(source, KVAL_SEC_OFFSET, 10.0f);
    kvalSourcei(source, KVAL_BUFFER, buffer);
    kvalSourcef(source, KVAL_SEC_OFFSET, 10.0f);
    EXPECT_EQ(Find(m_context, source)->offset, 100u);
    // Deleted records are reused with their names.
    int32_t names[5];
    kvalGenSources(5, names);
    kvalDeleteSources(3, names);
    int32_t again[3];
    kvalGenSources(3, again);
    EXPECT_EQ(again[0], names[0]);
    EXPECT_EQ(again[2], names[2]);
}

TEST_F(KvalMixing, BusGainAndBypass)
{
    AudioMixer* mixer = KVAL_GetMixer();
    std::vector<int16_t> samples(2000, 8000);
    int32_t source = NewSource(MonoBuffer(samples));
    kvalSourcePlay(source);
    mixer->MainBus()->SetGain(0.5);
    std::vector<int16_t> out = Render(400);
    EXPECT_LT(out[2 * 399], 8000);  // the smoothed gain moves towards 0.5
    mixer->MainBus()->SetBypass(1);
    out = Render(10);
    EXPECT_EQ(out[0], 8000);
    EXPECT_FALSE(AudioEffect_Create(kEffectReverb1, nullptr, {}));
    EXPECT_FALSE(AudioEffect_Create(12, nullptr, {}));
    const double parameters[2] = {0.0, 2.0};
    int32_t id = mixer->CreateEffect(kEffectGain, parameters);
    EXPECT_GE(id, 0);
    auto effect = mixer->FindEffect(id);
    effect->SetParameter(0, 0.5);
    EXPECT_TRUE(effect->Bypassed());
    effect->SetParameter(0, std::nan(""));
    EXPECT_FALSE(effect->Bypassed());
    mixer->SetSlot(mixer->MainBus(), 8, effect);
    EXPECT_FALSE(mixer->GetSlot(mixer->MainBus(), 8));
}

TEST_F(KvalMixing, PanningAndDistanceOnTheStereoDevice)
{
    ALsource source;
    SourceGains gains;
    auto at = [&](float x, float y, float z) {
        source.position[0] = x;
        source.position[1] = y;
        source.position[2] = z;
        Source_CalcGains(&source, m_context, m_device, 1.0f, &gains, true);
    };
    at(0, 0, -1);  // straight ahead
    EXPECT_NEAR(gains.gains[0], std::cos(M_PI / 4), 1e-6);
    EXPECT_NEAR(gains.gains[1], std::cos(M_PI / 4), 1e-6);
    at(1, 0, 0);  // hard right
    EXPECT_NEAR(gains.gains[0], 0.0, 1e-6);
    EXPECT_NEAR(gains.gains[1], 1.0, 1e-6);
    at(0, 0, 1);  // behind
    EXPECT_NEAR(gains.gains[0], gains.gains[1], 1e-6);
    source.direct = 1;
    at(0, 0, -2);
    EXPECT_FLOAT_EQ(gains.gains[0], 0.5f);
    EXPECT_EQ(gains.pitchFactor, 1.0f);
    source.distanceModel = KVAL_INVERSE_DISTANCE_FADE;
    source.maxDistance = 10.0f;
    at(0, 0, -10);
    EXPECT_EQ(gains.gains[0], 0.0f);
    at(0, 0, -50);
    EXPECT_EQ(gains.gains[0], 0.0f);
    source.direct = 0;
    source.dopplerFactor = 0.0f;
    source.velocity[2] = 100.0f;
    at(0, 0, -3);
    EXPECT_EQ(gains.pitchFactor, 1.0f);
    EXPECT_EQ(Device_PanningIndex(1, 0), 0);
    EXPECT_EQ(Device_PanningIndex(0, 1), 128);
    EXPECT_EQ(Device_PanningIndex(-1, 0), 256);
    EXPECT_EQ(Device_PanningIndex(0, -1), 384);
}

TEST_F(KvalMixing, SpeakerLayoutsOfTheMultichannelFormats)
{
    ALCdevice_struct* device = Device_MakeRecord(true);
    device->format = KVAL_FORMAT_51CHN32;
    Device_SetupPanning(device);
    EXPECT_EQ(device->channels, 6);
    for (auto& row : device->panning) EXPECT_EQ(row[3], 0.0f);
    const int order51[6] = {0, 1, 2, 3, 4, 5};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(device->speakerOrder[i], order51[i]);
    device->format = KVAL_FORMAT_61CHN32;
    Device_SetupPanning(device);
    EXPECT_EQ(device->channels, 7);
    const float* row = device->panning[Device_PanningIndex(-1, -1)];  // -135 degrees
    for (int c = 0; c < 9; ++c) {
        if (c != 6 && c != 7) {
            EXPECT_EQ(row[c], 0.0f) << c;
        }
    }
    EXPECT_GT(row[6], 0.0f);
    EXPECT_GT(row[7], 0.0f);
    device->format = 0x4242;
    Device_SetupPanning(device);
    EXPECT_EQ(device->channels, 7);
    for (auto& r : device->panning) {
        for (float g : r) ASSERT_EQ(g, 0.0f);
    }
    delete device;
}

TEST_F(KvalMixing, NoUsableOutputFallsBackToTheNullDeviceOnce)
{
    ALCdevice_struct* device = kvalcOpenDevice(nullptr);
    EXPECT_TRUE(device->IsNull());
    EXPECT_EQ(device->updateSize, 1600u);
    EXPECT_EQ(device->format, KVAL_FORMAT_STEREO16);
    EXPECT_EQ(LogCapture::Count("Warning: Could not initialize audio output device. Falling back to dummy device.\n"),
              1);
    EXPECT_EQ(LogCapture::Count("Note: No audio will be heard.\n"), 1);
    EXPECT_STREQ(kvalcGetString(device, 0x1005), "VAZuvuDA Device");
    EXPECT_EQ(kvalcGetString(nullptr, 0x1005), nullptr);
    EXPECT_TRUE(kvalcCloseDevice(device));
}

TEST_F(KvalMixing, DeviceMadeAfterAChangeCatchesUpWithRealTime)
{
    std::vector<int16_t> samples = Ramp(48000);
    int32_t source = NewSource(MonoBuffer(samples));
    kvalSourcePlay(source);
    Render(1600);
    KVAL_SignalDeviceChange();
    EXPECT_TRUE(KVAL_ConsumeDeviceChange());
    EXPECT_FALSE(KVAL_ConsumeDeviceChange());
    ALCdevice_struct* device = kvalcOpenLoopbackDevice();
    EXPECT_EQ(device->catchUp, 1);
    // 100 ms after the block was mixed, 4,800 frames after its start.
    ManualClock::now += 100000000;
    EXPECT_EQ(Device_CatchUp(device, 480), 4800 - 1600 - 480);
    EXPECT_EQ(device->catchUp, 0);
    EXPECT_EQ(Find(m_context, source)->offset, 4800u - 480u);
    std::vector<int16_t> out(960);
    kvalcRenderSamples(device, out.data(), 480);
    EXPECT_EQ(out[0], samples[4800 - 480]);
    kvalcCloseDevice(device);
}

TEST_F(KvalMixing, WaveImagesAreCheckedChunkByChunk)
{
    std::vector<uint8_t> pcm = {1, 0, 2, 0, 3, 0, 4, 0};
    std::vector<uint8_t> good = MakeWav({}, pcm);
    int32_t name = Buffer_CreateFromWaveImage(good.data(), good.size());
    ASSERT_NE(name, 0);
    EXPECT_EQ(Buffer_Find(m_context, name)->frameCount, 4u);

    std::vector<uint8_t> lying = good;
    lying[good.size() - pcm.size() - 4] = 0xFF;  // the data chunk claims more than the image holds
    std::vector<uint8_t> cut(good.begin(), good.begin() + 40);  // ends inside the data chunk header
    std::vector<uint8_t> wide = MakeWav({.bits = 24}, pcm);
    std::vector<uint8_t> three = MakeWav({.channels = 3}, std::vector<uint8_t>(12, 0));
    std::vector<uint8_t> tiny(good.begin(), good.begin() + 8);
    const std::vector<uint8_t>* bad[] = {&lying, &cut, &wide, &three, &tiny};
    for (const auto* image : bad) EXPECT_EQ(Buffer_CreateFromWaveImage(image->data(), image->size()), 0);
}

// What the output opened maps onto the device format whose interleaving the
// mixer writes; a depth the mixer cannot write is taken as stereo float.
TEST(KvalDeviceFormat, OutputFormatsMapOntoDeviceFormats)
{
    struct Case {
        uint32_t channels;
        uint8_t isFloat;
        uint8_t bits;
        int32_t format;
    };
    const Case cases[] = {
        {2, 1, 32, 0x10011}, {4, 1, 32, 0x1206}, {6, 1, 32, 0x120C}, {7, 1, 32, 0x120F}, {8, 1, 32, 0x1212},
        {1, 1, 32, 0x10010}, {2, 0, 16, 0x1103}, {6, 0, 16, 0x120B}, {8, 0, 8, 0x1210},  {1, 0, 16, 0x1101},
        {2, 0, 24, 0x10011},
    };
    for (const Case& c : cases) {
        KVAL_OutputFormat output{48000, c.channels, c.isFloat, c.bits};
        EXPECT_EQ(Device_FormatFromOutput(output), c.format) << c.channels << " " << int{c.isFloat} << " " << int{c.bits};
    }
}

}  // namespace
