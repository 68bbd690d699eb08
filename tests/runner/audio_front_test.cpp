#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <utility>
#include <vector>

#include "audio/audio_front.h"
#include "audio/audio_hooks.h"
#include "audio/kval/hooks.h"
#include "runtime/memory_manager.h"
#include "runner/room_state.h"
#include "runtime/object_base.h"
#include "runner/runner_test_support.h"

namespace {

using brennik::test::CallByName;
using brennik::test::ConsoleCapture;
using brennik::test::RaisedByName;
using brennik::test::RunnerTest;
using brennik::test::Value;

// A mono 16-bit WAV image of one second of silence.
std::vector<uint8_t> Wav()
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
    const uint32_t frames = 48000;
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

// A game with one sound, its front end started on the headless output.
class AudioFrontTest : public RunnerTest {
protected:
    void SetUp() override
    {
        RunnerTest::SetUp();
        auto writer = brennik::test::SmallGame();
        brennik::datafile::SoundEntry entry;
        entry.name = "snd_click";
        entry.audioIndex = writer.AddAudioData(Wav());
        entry.duration = 1.0f;
        writer.AddSound(entry);
        ASSERT_EQ(Load(writer).outcome, LoadOutcome::Ok);
        Audio_SetThrowOnError(true);
    }
    void TearDown() override
    {
        if (Audio_IsRunning()) Audio_Quit();
        Audio_FreeSounds();
        Audio_SetDisabled(false);
        Audio_SetThrowOnError(true);
        RunnerTest::TearDown();
    }
    static double Real(const Value& v) { return RValue_ToReal(v.get()); }
};

TEST_F(AudioFrontTest, PlaybackBuiltinsReachTheLibraryWithTheirErrors)
{
    Audio_Init();
    ASSERT_TRUE(Audio_IsRunning());
    double id = Real(CallByName("audio_play_sound", {Value::Real(0), Value::Real(0), Value::Bool(false)}));
    EXPECT_GE(id, 400001);
    EXPECT_EQ(Real(CallByName("audio_is_playing", {Value::Real(id)})), 1);
    EXPECT_EQ(Real(CallByName("audio_exists", {Value::Real(0)})), 1);
    EXPECT_EQ(Real(CallByName("audio_exists", {Value::Undefined()})), 0);
    EXPECT_EQ(Real(CallByName("audio_sound_length", {Value::Real(0)})), 1.0);
    CallByName("audio_pause_sound", {Value::Real(id)});
    EXPECT_EQ(Real(CallByName("audio_is_paused", {Value::Real(id)})), 1);
    CallByName("audio_resume_sound", {Value::Real(id)});
    CallByName("audio_sound_gain", {Value::Real(id), Value::Real(0.5)});
    EXPECT_EQ(Real(CallByName("audio_sound_get_gain", {Value::Real(id)})), 0.5);
    CallByName("audio_stop_sound", {Value::Real(id)});
    EXPECT_EQ(Real(CallByName("audio_is_playing", {Value::Real(id)})), 0);

    EXPECT_EQ(RaisedByName("audio_play_sound", {Value::Real(0), Value::Real(0)}),
              "audio_play_sound requires at least 3 arguments");
    // A position at the duration is an error raised in the script, or printed
    // once the game turns raising off.
    EXPECT_EQ(RaisedByName("audio_sound_set_track_position", {Value::Real(0), Value::Real(1.0)}),
              "Audio playback position cannot be greater than its duration\n");
    ConsoleCapture console;
    CallByName("audio_throw_on_error", {Value::Bool(false)});
    EXPECT_EQ(RaisedByName("audio_sound_set_track_position", {Value::Real(0), Value::Real(1.0)}), "");
    EXPECT_TRUE(console.Contains("Error: Audio playback position cannot be greater than its duration\n"));
    // An unknown instance is printed in either mode.
    CallByName("audio_throw_on_error", {Value::Bool(true)});
    EXPECT_EQ(RaisedByName("audio_pause_sound", {Value::Real(499999)}), "");
    EXPECT_TRUE(console.Contains("Error: Index did not map to an existing sound instance\n"));
    CallByName("audio_play_music", {Value::Real(0), Value::Bool(false)});
    EXPECT_TRUE(console.Contains("audio_play_music :: deprecated function\n"));

    Audio_Quit();
    console.Clear();
    EXPECT_EQ(Real(CallByName("audio_is_playing", {Value::Real(id)})), 0);
    EXPECT_TRUE(console.Contains("Warning: Prevented call into an uninitialised kval from Audio_SoundIsPlaying\n"));
    console.Clear();
    Audio_Quit();
    EXPECT_EQ(console.Text(), "");
}

TEST_F(AudioFrontTest, LoopsMasksAndTheOtherSoundSettings)
{
    Audio_Init();
    ConsoleCapture console;
    double id = Real(CallByName("audio_play_sound", {Value::Real(0), Value::Real(0), Value::Bool(false)}));
    ASSERT_GE(id, 400001);
    CallByName("audio_sound_loop", {Value::Real(id), Value::Bool(true)});
    EXPECT_EQ(Real(CallByName("audio_sound_get_loop", {Value::Real(id)})), 1);
    CallByName("audio_sound_set_listener_mask", {Value::Real(id), Value::Real(6)});
    EXPECT_EQ(Real(CallByName("audio_sound_get_listener_mask", {Value::Real(id)})), 6);
    EXPECT_EQ(Real(CallByName("audio_get_type", {Value::Real(0)})), 0);
    Value asset = CallByName("audio_sound_get_asset", {Value::Real(id)});
    EXPECT_EQ(asset.kind(), static_cast<uint32_t>(VALUE_REF));
    EXPECT_EQ(CallByName("audio_sound_get_asset", {Value::Real(499999)}).kind(), static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_DOUBLE_EQ(Real(CallByName("lin_to_db", {Value::Real(10)})), 20.0);
    EXPECT_DOUBLE_EQ(Real(CallByName("db_to_lin", {Value::Real(-20)})), 0.1);
    EXPECT_EQ(Real(CallByName("audio_system_is_available", {})), 1);

    // Loop points of an asset stay inside its duration.
    console.Clear();
    CallByName("audio_sound_loop_start", {Value::Real(0), Value::Real(5)});
    EXPECT_TRUE(console.Contains(
        "Warning: Loop start (5.000000) was clipped to 1.000000 as it cannot be greater than the loop end (1.000000)\n"));
    EXPECT_EQ(Real(CallByName("audio_sound_get_loop_start", {Value::Real(0)})), 1.0);
    CallByName("audio_sound_loop_end", {Value::Real(0), Value::Real(2)});
    EXPECT_EQ(Real(CallByName("audio_sound_get_loop_end", {Value::Real(0)})), 1.0);

    // The struct form of a play, and a play on an emitter that does not exist.
    KVObjectBase* params = Struct_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    Struct_InitObjectPrototype(params);
    Value holder = Value::Object(params);
    Value sound = Value::Real(0), gain = Value::Real(-2);
    Struct_SetValue(params, "sound", sound.get(), 0);
    Struct_SetValue(params, "gain", gain.get(), 0);
    double ext = Real(CallByName("audio_play_sound_ext", {holder}));
    EXPECT_GT(ext, id);
    EXPECT_EQ(Real(CallByName("audio_sound_get_gain", {Value::Real(ext)})), 0.0);
    EXPECT_EQ(RaisedByName("audio_play_sound_ext", {Value::Real(0)}),
              "Error: audio_play_sound_ext -> argument must be a struct");
    EXPECT_EQ(Real(CallByName("audio_play_sound_on",
                              {Value::Real(3), Value::Real(0), Value::Bool(false), Value::Real(0)})),
              -1);
    EXPECT_TRUE(console.Contains("Error: No emitter found for index 3\n"));
    EXPECT_EQ(RaisedByName("audio_play_sound_on", {Value::Real(3), Value::Real(0), Value::Bool(false)}),
              "audio_play_sound_on requires at least 4 arguments");
}

TEST_F(AudioFrontTest, TheGamesEndStopsEverySoundAtOnce)
{
    Audio_Init();
    double id = Real(CallByName("audio_play_sound", {Value::Real(0), Value::Real(0), Value::Bool(true)}));
    ASSERT_GE(id, 400001);
    Run_EndGame();
    EXPECT_EQ(Real(CallByName("audio_is_playing", {Value::Real(id)})), 0);
    EXPECT_EQ(Real(CallByName("audio_exists", {Value::Real(id)})), 0);
}

TEST_F(AudioFrontTest, WithAudioOffEveryEntryIsNeutralAndQuiet)
{
    Audio_SetDisabled(true);
    ConsoleCapture console;
    Audio_Init();
    EXPECT_FALSE(Audio_IsRunning());
    EXPECT_EQ(Real(CallByName("audio_play_sound", {Value::Real(0), Value::Real(0), Value::Bool(false)})), -1);
    EXPECT_EQ(Real(CallByName("audio_is_playing", {Value::Real(0)})), 0);
    EXPECT_EQ(Real(CallByName("audio_sound_get_pitch", {Value::Real(0)})), 1);
    Audio_Tick();
    Audio_Quit();
    EXPECT_EQ(console.Text(), "");
}

TEST_F(AudioFrontTest, OptionBit33TurnsRaisingOff)
{
    auto writer = brennik::test::SmallGame();
    writer.SetOptions(uint64_t{1} << 33);
    ASSERT_EQ(Load(writer).outcome, LoadOutcome::Ok);
    EXPECT_FALSE(Audio_ThrowOnError());
    ASSERT_EQ(Load(brennik::test::SmallGame()).outcome, LoadOutcome::Ok);
    EXPECT_TRUE(Audio_ThrowOnError());
}

}  // namespace

namespace {

int RunUntilStopped(void* argument)
{
    auto* state = static_cast<std::pair<AudioThread*, std::atomic<int>*>*>(argument);
    // The thread's handle is stored after it starts: wait for it, then for the stop.
    while (!state->first->ShouldStop()) AudioThread::Sleep(1);
    state->second->store(1);
    return 0;
}

}  // namespace

TEST_F(AudioFrontTest, TheLibraryRunsOnTheEnginesMemoryLocksAndThreads)
{
    Audio_Init();
    ASSERT_TRUE(Audio_IsRunning());
    // Installed once per process, before the library made anything.
    ASSERT_TRUE(AudioHooks_Installed());

    void* block = KVAL_Alloc(100);
    ASSERT_NE(block, nullptr);
    EXPECT_TRUE(MemoryManager_IsOwnBlock(block) || MemoryManager_FindPool(block) != nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(block)[99], 0);
    KVAL_Free(block);

    AudioMutex lock;
    lock.lock();
    lock.lock();  // recursive by contract
    lock.unlock();
    lock.unlock();

    std::atomic<int> stopped{0};
    AudioThread thread;
    std::pair<AudioThread*, std::atomic<int>*> state{&thread, &stopped};
    thread.Start(RunUntilStopped, &state);
    EXPECT_TRUE(thread.Running());
    thread.Join();  // sets the engine thread's stop flag and waits for it
    EXPECT_EQ(stopped.load(), 1);
    EXPECT_FALSE(thread.Running());
}
