#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "audio/audio_front.h"
#include "data/files/file_roots.h"
#include "runner/runner_test_support.h"

namespace {

using brennik::test::CallByName;
using brennik::test::ConsoleCapture;
using brennik::test::RaisedByName;
using brennik::test::RunnerTest;
using brennik::test::Value;
namespace fs = std::filesystem;

// A mono 16-bit WAV image of `frames` silent samples at 48 kHz.
std::vector<uint8_t> Wav(uint32_t frames = 4800)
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

std::vector<int32_t> s_loaded;
void RecordLoaded(int32_t group) { s_loaded.push_back(group); }

// A game with its own sound and four optional groups: "music" (two sounds in
// a good file), "voices" (one sound; the test writes its file), "ambience"
// (one sound, no file) and "empty" (no sounds).
class AudioGroupTest : public RunnerTest {
protected:
    void SetUp() override
    {
        RunnerTest::SetUp();
        m_dir = fs::temp_directory_path() / ("brennik_audio_groups_" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
        FileRoots_OverrideBundleDirectory(m_dir.string().c_str());
        auto writer = brennik::test::SmallGame();
        auto sound = [&](const char* name, int32_t group, int32_t index) {
            brennik::datafile::SoundEntry entry;
            entry.name = name;
            entry.group = group;
            entry.audioIndex = index;
            entry.duration = 0.1f;
            return writer.AddSound(entry);
        };
        sound("snd_click", 0, writer.AddAudioData(Wav()));
        m_theme = sound("mus_theme", 1, 0);
        sound("mus_battle", 1, 1);
        sound("vo_hello", 2, 0);
        sound("amb_wind", 3, 0);
        brennik::datafile::SoundEntry streamed;
        streamed.name = "mus_stream";
        streamed.kind = 100;
        streamed.fileName = "stream.ogg";
        m_stream = writer.AddSound(streamed);
        writer.AddAudioGroup("audiogroup_default", "");
        writer.AddAudioGroup("music", "audiogroup1.dat");
        writer.AddAudioGroup("voices", "audiogroup2.dat");
        writer.AddAudioGroup("ambience", "audiogroup3.dat");
        writer.AddAudioGroup("empty", "audiogroup4.dat");
        Write("audiogroup1.dat", brennik::datafile::AudioGroupFile({Wav(), Wav(9600)}));
        Write("audiogroup4.dat", brennik::datafile::AudioGroupFile({Wav()}));
        ASSERT_EQ(Load(writer).outcome, LoadOutcome::Ok);
        s_loaded.clear();
        Audio_SetGroupLoadedSink(&RecordLoaded);
        Audio_SetThrowOnError(true);
        Audio_Init();
    }
    void TearDown() override
    {
        // A group still loaded at the end gives its file back (the leak
        // checker watches this).
        if (Audio_IsRunning()) Audio_Quit();
        Audio_FreeSounds();
        Audio_SetGroupLoadedSink(nullptr);
        Audio_SetThrowOnError(true);
        FileRoots_OverrideBundleDirectory(nullptr);
        fs::remove_all(m_dir);
        RunnerTest::TearDown();
    }
    void Write(const char* name, const std::vector<uint8_t>& bytes)
    {
        std::ofstream(m_dir / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                             static_cast<std::streamsize>(bytes.size()));
    }
    static double Real(const Value& v) { return RValue_ToReal(v.get()); }
    static double Call(const char* name, std::vector<Value> args) { return Real(CallByName(name, std::move(args))); }

    fs::path m_dir;
    int32_t m_theme = -1;
    int32_t m_stream = -1;
};

TEST_F(AudioGroupTest, ALoadedGroupIsReportedOnceAndItsSoundsPlay)
{
    ConsoleCapture console;
    EXPECT_EQ(Call("audio_play_sound", {Value::Real(m_theme), Value::Real(0), Value::Bool(false)}), -1);
    EXPECT_TRUE(console.Contains("Error: Audio group for mus_theme (1) is not loaded\n"));

    EXPECT_EQ(Call("audio_group_load", {Value::Real(1)}), 1);
    EXPECT_EQ(Call("audio_group_is_loaded", {Value::Real(1)}), 0);
    EXPECT_EQ(Call("audio_group_load_progress", {Value::Real(1)}), 0);
    Audio_Tick();
    Audio_Tick();
    EXPECT_EQ(s_loaded, std::vector<int32_t>{1});
    EXPECT_EQ(Call("audio_group_is_loaded", {Value::Real(1)}), 1);
    EXPECT_EQ(Call("audio_group_load_progress", {Value::Real(1)}), 100);
    EXPECT_GE(Call("audio_play_sound", {Value::Real(m_theme), Value::Real(0), Value::Bool(false)}), 400001);

    console.Clear();
    EXPECT_EQ(Call("audio_group_load", {Value::Real(1)}), 0);
    EXPECT_EQ(console.Text(), "audio_group_load() -> Group 'music' is already loaded\n");
    // The data file's own group and groups past the last: false, quietly.
    console.Clear();
    EXPECT_EQ(Call("audio_group_load", {Value::Real(0)}), 0);
    EXPECT_EQ(Call("audio_group_load", {Value::Real(5)}), 0);
    EXPECT_EQ(Call("audio_group_load", {Value::Real(-1)}), 0);
    EXPECT_EQ(console.Text(), "");

    EXPECT_EQ(std::string(RValue_TextOrEmpty(CallByName("audio_group_name", {Value::Real(1)}).get())), "music");
    EXPECT_EQ(std::string(RValue_TextOrEmpty(CallByName("audio_group_name", {Value::Real(9)}).get())), "<undefined>");
    EXPECT_EQ(Call("audio_sound_get_audio_group", {Value::Real(m_theme)}), 1);
    EXPECT_EQ(Audio_GroupGetAssetIds(1), (std::vector<int32_t>{m_theme, m_theme + 1}));
    CallByName("audio_group_set_gain", {Value::Real(1), Value::Real(0.25), Value::Undefined()});
    EXPECT_EQ(Call("audio_group_get_gain", {Value::Real(1)}), 0.25);
}

TEST_F(AudioGroupTest, UnloadingHandsTheFileBackAndAllowsALoadAgain)
{
    ASSERT_EQ(Call("audio_group_load", {Value::Real(1)}), 1);
    Audio_Tick();
    EXPECT_EQ(Call("audio_group_unload", {Value::Real(1)}), 1);
    EXPECT_EQ(Call("audio_group_is_loaded", {Value::Real(1)}), 0);
    Audio_Tick();
    EXPECT_EQ(Call("audio_play_sound", {Value::Real(m_theme), Value::Real(0), Value::Bool(false)}), -1);
    // Unloaded: the file is read again and the sounds come back.
    EXPECT_EQ(Call("audio_group_load", {Value::Real(1)}), 1);
    Audio_Tick();
    EXPECT_EQ(s_loaded, (std::vector<int32_t>{1, 1}));
    EXPECT_GE(Call("audio_play_sound", {Value::Real(m_theme), Value::Real(0), Value::Bool(false)}), 400001);
}

TEST_F(AudioGroupTest, BadGroupFilesAreRefusedAndFreedWithoutAnEvent)
{
    std::vector<uint8_t> good = brennik::datafile::AudioGroupFile({Wav()});
    struct Case {
        const char* what;
        uint32_t at;
        uint32_t value;
        const char* message;
    };
    const Case cases[] = {
        {"first chunk not AUDO", 8, 0x54505247, "Format error loading audiogroup2.dat, id=54505247, size="},
        {"chunk size 0", 12, 0, "Format error loading audiogroup2.dat, id=4f445541, size=00000000\n"},
        {"count past the chunk", 16, 0x10000000, "Format error loading audiogroup2.dat, id=4f445541, size="},
        {"entry past the chunk", 20, 0x7FFFFFF0, "Format error loading audiogroup2.dat, id=4f445541, size="},
        {"length past the chunk", brennik::test::ReadU32(good, 20), 0x7FFFFFF0,
         "Format error loading audiogroup2.dat, id=4f445541, size="},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = good;
        brennik::test::WriteU32(bad, c.at, c.value);
        Write("audiogroup2.dat", bad);
        ConsoleCapture console;
        EXPECT_EQ(Call("audio_group_load", {Value::Real(2)}), 0);
        EXPECT_TRUE(console.Contains(c.message)) << console.Text();
        EXPECT_EQ(Call("audio_group_is_loaded", {Value::Real(2)}), 0);
        Audio_Tick();
    }
    EXPECT_TRUE(s_loaded.empty());

    ConsoleCapture console;
    EXPECT_EQ(Call("audio_group_load", {Value::Real(3)}), 0);
    EXPECT_TRUE(console.Contains("Failed to load audiogroup3.dat\n"));
    // A group without sounds is refused by the library: its file is freed
    // and the load reports failure.
    CallByName("audio_throw_on_error", {Value::Bool(false)});
    console.Clear();
    EXPECT_EQ(Call("audio_group_load", {Value::Real(4)}), 0);
    EXPECT_TRUE(console.Contains("Error: Failed to load audio group\n"));
    Audio_Tick();
    EXPECT_TRUE(s_loaded.empty());
}

TEST_F(AudioGroupTest, AStreamedSoundsFileIsLookedForUntilItIsFound)
{
    CallByName("audio_throw_on_error", {Value::Bool(false)});
    ConsoleCapture console;
    auto play = [&] { return Call("audio_play_sound", {Value::Real(m_stream), Value::Real(0), Value::Bool(false)}); };
    EXPECT_EQ(play(), -1);
    EXPECT_EQ(play(), -1);
    const std::string missing = "Error: Failed to find streamed sound with path '" + (m_dir / "stream.ogg").string() + "'\n";
    EXPECT_EQ(console.Count(missing), 2) << console.Text();
    Write("stream.ogg", {0});
    EXPECT_GE(play(), 400001);
    // Found once: later plays do not look again.
    fs::remove(m_dir / "stream.ogg");
    console.Clear();
    EXPECT_GE(play(), 400001);
    EXPECT_FALSE(console.Contains("Failed to find streamed sound"));
    EXPECT_EQ(RaisedByName("audio_throw_on_error", {Value::Bool(true)}), "");
}

TEST_F(AudioGroupTest, WithAudioOffGroupsAreNeutral)
{
    Audio_Quit();
    Audio_SetDisabled(true);
    ConsoleCapture console;
    EXPECT_EQ(Call("audio_group_load", {Value::Real(1)}), 0);
    EXPECT_EQ(std::string(RValue_TextOrEmpty(CallByName("audio_group_name", {Value::Real(1)}).get())), "<undefined>");
    EXPECT_EQ(Call("audio_system_is_available", {}), 0);
    EXPECT_EQ(console.Text(), "");
    Audio_SetDisabled(false);
}

}  // namespace
