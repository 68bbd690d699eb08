#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <vector>

#include "audio/kval/audio_main.h"
#include "audio/kval/core.h"
#include "audio/kval/library_state.h"
#include "kval_fixture.h"

namespace {

// A library started on the test's loopback device, with sounds made here.
class KvalCore : public KvalTest {
protected:
    void SetUp() override
    {
        KvalTest::SetUp();
        ASSERT_EQ(KVAL_Init(), 0);
    }
    void TearDown() override
    {
        KVAL_Quit();
        KvalTest::TearDown();
    }

    // A mono 16-bit WAV sound of `frames` samples of one value.
    int32_t WavSound(const char* name, int frames, int16_t value = 16384, int32_t group = 0)
    {
        std::vector<uint8_t> pcm;
        for (int i = 0; i < frames; ++i) {
            pcm.push_back(static_cast<uint8_t>(value & 0xFF));
            pcm.push_back(static_cast<uint8_t>((value >> 8) & 0xFF));
        }
        return Sound(name, 101, MakeWav({}, pcm), group, frames / 48000.0f);
    }
    int32_t Sound(const char* name, int32_t kind, std::vector<uint8_t> data, int32_t group = 0, float duration = 1.0f)
    {
        m_blocks.push_back(std::move(data));
        AudioAssetDesc desc;
        desc.name = name;
        desc.kind = kind;
        desc.groupId = group;
        desc.duration = duration;
        int32_t index = -1;
        EXPECT_EQ(KVAL_AudioCreate(&desc, &index), 0);
        EXPECT_EQ(KVAL_AudioSetData(index, m_blocks.back().data(), static_cast<uint32_t>(m_blocks.back().size())), 0);
        return index;
    }
    int32_t Play(int32_t sound, double priority = 0.0)
    {
        AudioPlayParams params;
        params.soundId = sound;
        params.priority = priority;
        int32_t id = 0;
        EXPECT_EQ(KVAL_AudioPlay(&params, &id), 0);
        return id;
    }
    std::vector<AudioEndOfPlayback> Ended()
    {
        std::vector<AudioEndOfPlayback> out;
        AudioEndOfPlayback record;
        while (KVAL_PopEndOfPlaybackEvent(&record) == 0) out.push_back(record);
        return out;
    }

    std::vector<std::vector<uint8_t>> m_blocks;
};

TEST_F(KvalCore, PlainPlaySitsAtTheListenerAndEndsOnce)
{
    int32_t wav = WavSound("click", 2000);
    // Ids count on from 400001 over the whole process, whatever the asset.
    int32_t first = Play(wav);
    EXPECT_GE(first, static_cast<int32_t>(KVAL_FIRST_INSTANCE_ID));
    EXPECT_EQ(Play(WavSound("other", 100)), first + 1);
    KVAL_AudioStop(first + 1);
    std::vector<int16_t> out = Render(1000);
    const int expected = static_cast<int>(0.5f * (1.0f / std::sqrt(2.0f)) * 32768.0f);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_NEAR(out[2 * i], expected, 1) << i;
        ASSERT_EQ(out[2 * i], out[2 * i + 1]) << i;
    }
    bool playing = false;
    KVAL_AudioIsPlaying(first, &playing);
    EXPECT_TRUE(playing);
    Render(1600);
    KVAL_Tick();
    KVAL_AudioIsPlaying(first, &playing);
    EXPECT_FALSE(playing);
    std::vector<AudioEndOfPlayback> ended = Ended();
    ASSERT_EQ(ended.size(), 2u);
    EXPECT_EQ(ended[0].instanceId, static_cast<uint32_t>(first + 1));
    EXPECT_EQ(ended[0].wasStopped, 1);
    EXPECT_EQ(ended[1].instanceId, static_cast<uint32_t>(first));
    EXPECT_EQ(ended[1].assetIndex, wav);
    EXPECT_EQ(ended[1].wasStopped, 0);
    EXPECT_TRUE(Ended().empty());
}

TEST_F(KvalCore, StealingTakesTheFirstLowestPriorityVoiceOnly)
{
    int32_t wav = WavSound("loop", 48000);
    int32_t first = Play(wav, 5.0);
    for (int i = 1; i < KVAL_DEFAULT_VOICES; ++i) ASSERT_EQ(Play(wav, 5.0), first + i);
    EXPECT_EQ(Play(wav, 5.0), -1);
    EXPECT_EQ(Play(wav, 6.0), first + KVAL_DEFAULT_VOICES);
    Render(10);
    KVAL_Tick();
    std::vector<AudioEndOfPlayback> ended = Ended();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].instanceId, static_cast<uint32_t>(first));
    EXPECT_EQ(ended[0].wasStopped, 1);
}

TEST_F(KvalCore, StreamedVoicesAreKeptAndFadingVoicesGoFirst)
{
    ASSERT_EQ(KVAL_EngineSetNumVoices(2), 0);
    int32_t wav = WavSound("hit", 48000);
    int32_t ogg = Sound("music", 102, EncodeVorbis(1, 48000, 48000));
    int32_t streamed = Play(ogg, 1.0);
    int32_t held = Play(wav, 1.0);
    ASSERT_GT(streamed, 0);
    ASSERT_GT(held, 0);
    // A sound held in memory never takes the streamed voice, whatever its priority.
    int32_t second = Play(wav, 100.0);
    ASSERT_GT(second, 0);
    EXPECT_EQ(Play(wav, 50.0), -1) << "the stream sits at priority 1, the other voice at 100";
    bool playing = true;
    KVAL_AudioIsPlaying(streamed, &playing);
    EXPECT_TRUE(playing);

    Render(1600);  // the held sound is playing now, so a stop fades
    KVAL_AudioStop(second);
    KVAL_AudioIsPlaying(second, &playing);
    EXPECT_FALSE(playing);
    // Priority 0 is above the fading voice's lowest priority, not above the stream's 1.
    EXPECT_GT(Play(wav, 0.0), 0);
}

TEST_F(KvalCore, VoiceCountClampsAndLogsOnlyAChange)
{
    int32_t wav = WavSound("a", 480);
    Play(wav);
    EXPECT_EQ(KVAL_EngineSetNumVoices(-3), 0);
    EXPECT_EQ(AudioState_GetVoiceCount(), 0);
    EXPECT_EQ(LogCapture::Count("Setting audio channel count to 0\n"), 1);
    EXPECT_EQ(Play(wav), -1);
    EXPECT_EQ(KVAL_EngineSetNumVoices(0), 0);
    EXPECT_EQ(LogCapture::Count("Setting audio channel count to 0\n"), 1);
    std::vector<AudioEndOfPlayback> ended = Ended();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].wasStopped, 1);
}

TEST_F(KvalCore, AssetTableKeepsIndexesNamesAndDurations)
{
    int32_t first = WavSound("snd", 480);
    AudioAssetDesc unused;
    unused.name = "unused";
    unused.kind = 104;
    unused.groupId = -1;
    int32_t hole = -1;
    ASSERT_EQ(KVAL_AudioCreate(&unused, &hole), 0);
    int32_t dup = WavSound("snd", 96000);
    EXPECT_EQ(hole, first + 1);
    EXPECT_EQ(dup, first + 2);
    int32_t found = -1;
    EXPECT_EQ(KVAL_Find("snd", &found), 0);
    EXPECT_EQ(found, first);
    EXPECT_EQ(KVAL_Find("nothing", &found), 7);
    EXPECT_STREQ(Audio_GetLastError(), "Name did not map to an existing audio asset\n");
    int32_t count = 0;
    KVAL_AudioGetCount(&count);
    EXPECT_EQ(count, 2);
    std::vector<int32_t> list(2);
    KVAL_AudioList(list.data());
    EXPECT_EQ(list, (std::vector<int32_t>{first, dup}));
    float duration = 0;
    EXPECT_EQ(KVAL_AudioGetDuration(dup, &duration), 0);
    EXPECT_FLOAT_EQ(duration, 2.0f);
    const char* name = nullptr;
    EXPECT_EQ(KVAL_AudioGetName(99, &name), 5);
    EXPECT_STREQ(Audio_GetLastError(), "Index did not map to an existing audio asset\n");
    EXPECT_EQ(KVAL_AudioSetPlaybackPosition(dup, 2.0f), 7);
    EXPECT_STREQ(Audio_GetLastError(), "Audio playback position cannot be greater than its duration\n");
    EXPECT_EQ(KVAL_AudioSetPlaybackPosition(dup, 1.5f), 0);
}

TEST_F(KvalCore, InstanceControlsAndTheirErrors)
{
    int32_t wav = WavSound("s", 48000);
    int32_t id = Play(wav);
    Render(100);
    struct Case {
        int (*action)(int32_t);
        bool paused;
    } cases[] = {{KVAL_AudioPause, true}, {KVAL_AudioResume, false}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.action(id), 0);
        Render(10);
        bool paused = !c.paused, playing = false;
        KVAL_AudioIsPaused(id, &paused);
        KVAL_AudioIsPlaying(id, &playing);
        EXPECT_EQ(paused, c.paused);
        EXPECT_TRUE(playing) << "a paused instance still counts as playing";
    }
    EXPECT_EQ(KVAL_AudioPause(499999), 6);
    EXPECT_STREQ(Audio_GetLastError(), "Index did not map to an existing sound instance\n");
    EXPECT_EQ(KVAL_AudioStop(499999), 0);

    EXPECT_EQ(KVAL_AudioSetPitch(id, 0.0f), 0);
    float pitch = 0;
    KVAL_AudioGetPitch(id, &pitch);
    EXPECT_EQ(pitch, FLT_MIN);
    EXPECT_EQ(LogCapture::Count("Warning: Source pitch was clipped to 0.003906\n"), 1);

    EXPECT_EQ(KVAL_AudioSetGain(id, -2.0f, 0), 0);
    float gain = 1;
    KVAL_AudioGetGain(id, &gain);
    EXPECT_EQ(gain, 0.0f);
    KVAL_AudioSetGain(id, 1.0f, 1000);
    ManualClock::now += 500'000'000;
    KVAL_Tick();
    KVAL_AudioGetGain(id, &gain);
    EXPECT_NEAR(gain, 0.5f, 1e-4);
    KVAL_AudioSetGain(id, 0.25f, -100);
    KVAL_AudioGetGain(id, &gain);
    EXPECT_EQ(gain, 0.25f);
}

TEST_F(KvalCore, AGroupLoadsAtTheTickAndUnloadsOnceItsVoicesAreFree)
{
    int32_t group = -1;
    ASSERT_EQ(KVAL_GroupCreate("audiogroup_default", "", &group), 0);
    EXPECT_EQ(group, 0);
    ASSERT_EQ(KVAL_GroupCreate("music", "music.dat", &group), 0);
    EXPECT_EQ(group, 1);
    ASSERT_EQ(KVAL_GroupCreate("empty", "empty.dat", &group), 0);
    int32_t wav = WavSound("far", 48000, 100, 1);
    EXPECT_EQ(Play(wav), -1);
    EXPECT_EQ(LogCapture::Count("Error: Audio group for far (1) is not loaded\n"), 1);

    // The data file's own group, an unknown group and one without sounds
    // cannot load.
    static const uint8_t block[4] = {};
    for (int32_t refused : {0, 2, 9}) EXPECT_EQ(KVAL_GroupLoad(refused, block), 4) << refused;
    double progress = -1;
    KVAL_GroupGetLoadProgress(0, &progress);
    EXPECT_EQ(progress, 100.0);
    KVAL_GroupGetLoadProgress(9, &progress);
    EXPECT_EQ(progress, 0.0);

    ASSERT_EQ(KVAL_GroupLoad(1, block), 0);
    int32_t state = -1;
    KVAL_GroupGetState(1, &state);
    EXPECT_EQ(state, kGroupLoading);
    EXPECT_EQ(KVAL_GroupLoad(1, block), 4);
    int32_t loaded = -1;
    EXPECT_EQ(KVAL_GroupGetNextLoaded(&loaded), 8);
    KVAL_Tick();
    EXPECT_EQ(KVAL_GroupGetNextLoaded(&loaded), 0);
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(KVAL_GroupGetNextLoaded(&loaded), 8);

    // The group's gain reaches its voices.
    int32_t id = Play(wav);
    ASSERT_GT(id, 0);
    KVAL_GroupSetGain(1, 0.5f, 0);
    KVAL_Tick();
    Render(4800);
    float gain = 0;
    kvalGetSourcef(Audio_SourceName(Audio_FindNoiseById(static_cast<uint32_t>(id))->sourceIndex), KVAL_GAIN, &gain);
    EXPECT_FLOAT_EQ(gain, 0.5f);

    // Unloading fades the voice out; the group waits for it.
    EXPECT_EQ(KVAL_GroupUnload(0), 4);
    ASSERT_EQ(KVAL_GroupUnload(1), 0);
    KVAL_GroupGetState(1, &state);
    EXPECT_EQ(state, kGroupUnloading);
    const uint8_t* data = nullptr;
    EXPECT_EQ(KVAL_GroupGetNextDataToFree(&data), 8);
    for (int i = 0; i < 10 && state != kGroupUnloaded; ++i) {
        Render(4800);
        KVAL_Tick();
        KVAL_GroupGetState(1, &state);
    }
    EXPECT_EQ(state, kGroupUnloaded);
    EXPECT_EQ(KVAL_GroupGetNextDataToFree(&data), 0);
    EXPECT_EQ(data, block);
    EXPECT_EQ(KVAL_GroupGetNextDataToFree(&data), 8);
    EXPECT_EQ(Play(wav), -1);
}

}  // namespace
