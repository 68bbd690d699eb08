#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "audio/audio_front.h"
#include "data/files/file_roots.h"
#include "data/json/json_value.h"
#include "graphics/shaders/shader_assets.h"
#include "runner/chunk_loaders.h"
#include "runner/command_line.h"
#include "runner/data_file.h"
#include "runner/window/main_window.h"
#include "runner/game_speed.h"
#include "runner/run_main.h"
#include "runner/runner_state.h"
#include "runner/runner_test_support.h"
#include "runner/startup.h"
#include "runner/timing.h"
#include "runtime/compiled_code.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/game_options.h"
#include "runtime/runtime_settings.h"
#include "runtime/script_calls.h"
#include "runtime/variable_names.h"

namespace {

using brennik::datafile::ChunkPlace;
using brennik::datafile::DataFileWriter;
using brennik::test::ConsoleCapture;
using brennik::test::ReadU32;
using brennik::test::RunnerTest;
using brennik::test::SmallGame;
using brennik::test::WriteU32;

class DataFileTest : public RunnerTest {};

TEST_F(DataFileTest, ASmallGameLoadsInBothPassesWithOneLinePerChunk)
{
    ConsoleCapture console;
    DataFileWriter writer = SmallGame();
    writer.header.windowWidth = 800;
    writer.header.windowHeight = 600;
    writer.header.caption = "Small Caption";
    LoadResult result = Load(writer);
    ASSERT_EQ(result.outcome, LoadOutcome::Ok) << result.fatalText;

    const GameHeader& h = Game_Header();
    EXPECT_EQ(h.gameName, "Small");
    EXPECT_EQ(h.caption, "Small Caption");
    EXPECT_EQ(h.configName, "Default") << "configuration-name offset 0";
    EXPECT_EQ(h.windowWidth, 800);
    EXPECT_EQ(h.windowHeight, 600);
    EXPECT_EQ(h.roomOrder, (std::vector<int32_t>{0, 1}));
    EXPECT_TRUE(h.read);
    EXPECT_DOUBLE_EQ(GameSpeed_GetSpeed(), 30.0);
    EXPECT_TRUE(console.Contains("Get Header Information\n"));
    EXPECT_TRUE(console.Contains("InitBSLFunctions\n"));
    EXPECT_TRUE(console.Contains("ID_STRG\n"));
    EXPECT_TRUE(console.Contains("VARI_Load()\n"));
    EXPECT_TRUE(console.Contains("Code_Load()\n"));
    for (const auto& [tag, place] : writer.Places())
        EXPECT_EQ(console.Count("Process Chunk: " + tag + "   " + std::to_string(place.length) + "  ("), 1) << tag;
    EXPECT_EQ(Game_Loaded().globalInitCode, (std::vector<int32_t>{0}));
    EXPECT_GT(Function_Count(), 0) << "the header pass registered the built-ins";
}

TEST_F(DataFileTest, AContainerLengthOneByteShortIsRefusedAndNoChunkIsRead)
{
    ConsoleCapture console;
    DataFileWriter writer = SmallGame();
    writer.SetFormLengthDelta(-1);
    std::vector<uint8_t> file = writer.Build();
    LoadResult first = FirstPass(file);
    EXPECT_EQ(first.outcome, LoadOutcome::Refused);
    char expected[128];
    std::snprintf(expected, sizeof expected, "Error attempting to load wad file with unexpected size %d szFORM %d\n",
                  static_cast<int>(file.size()), static_cast<int>(file.size() - 9));
    EXPECT_TRUE(console.Contains(expected)) << console.Text();
    EXPECT_FALSE(console.Contains("Get Header Information"));
    EXPECT_TRUE(Error_Occurred()) << "a fatal report";
    console.Clear();
    EXPECT_EQ(SecondPass().outcome, LoadOutcome::Ok) << "the second pass skips its walk";
    EXPECT_FALSE(console.Contains("Process Chunk"));
}

TEST_F(DataFileTest, AnUnknownTagIsReportedAndTheLoadFailsAfterTheWalk)
{
    ConsoleCapture console;
    DataFileWriter writer = SmallGame();
    writer.AddRawChunk("ZZZZ", {1, 2, 3, 4});
    ASSERT_EQ(FirstPass(writer.Build()).outcome, LoadOutcome::Ok);
    EXPECT_EQ(SecondPass().outcome, LoadOutcome::Refused);
    uint32_t tag;
    std::memcpy(&tag, "ZZZZ", 4);
    EXPECT_TRUE(console.Contains("unknown Chunk ZZZZ:" + std::to_string(static_cast<int>(tag)) + "\n"));
    EXPECT_TRUE(console.Contains("Process Chunk: STRG")) << "the walk goes on past the unknown tag";
}

TEST_F(DataFileTest, AnEmptyChunkIsSkippedButStillLogged)
{
    ConsoleCapture console;
    DataFileWriter writer = SmallGame();
    writer.AddRawChunk("ZZZZ", {});  // unknown, but empty: never dispatched
    ASSERT_EQ(Load(writer).outcome, LoadOutcome::Ok);
    EXPECT_TRUE(console.Contains("Process Chunk: ZZZZ   0  (0.00MB)\n"));
    EXPECT_FALSE(console.Contains("unknown Chunk"));
}

TEST_F(DataFileTest, AnOlderHeaderTakesItsRoomOrderFromItsOwnPlaceAndHasNoSpeed)
{
    DataFileWriter writer = SmallGame();
    writer.header.version = 13;
    writer.header.roomOrder = {4, 2, 7};
    while (writer.AddRoom({}) < 7) {
    }
    GameSpeed_SetFPS(99.0);
    ASSERT_EQ(Load(writer).outcome, LoadOutcome::Ok);
    EXPECT_EQ(ReadU32(m_file, writer.Places().at("GEN8").payload + 124), 3u) << "the writer put the count at 124";
    EXPECT_EQ(Game_Header().roomOrder, (std::vector<int32_t>{4, 2, 7}));
    Game_Prepare();
    EXPECT_DOUBLE_EQ(GameSpeed_GetSpeed(), 0.0) << "no set speed";
}

TEST_F(DataFileTest, InAWindowClearsTheFullScreenBitOfTheHeaderAndTheOptions)
{
    DataFileWriter writer = SmallGame();
    writer.header.infoFlags = 0x1 | 0x40;
    writer.SetOptions((uint64_t{1} << 29) | 1);
    Runner_Options().inAWindow = true;
    ASSERT_EQ(Load(writer).outcome, LoadOutcome::Ok);
    EXPECT_EQ(Game_Header().infoFlags, 0x40u);
    EXPECT_EQ(Option_Flags() & 1, 0u);
}

TEST_F(DataFileTest, TheOptionChunkSetsTheWindowColour)
{
    DataFileWriter writer = SmallGame();
    writer.SetOptions(0, 0xAB123456);
    ASSERT_EQ(Load(writer).outcome, LoadOutcome::Ok);
    EXPECT_EQ(Window_GetColour(), 0x123456u);
    Window_SetColour(0);
}

TEST_F(DataFileTest, TheOptionChunkSetsTheRuntimeSwitches)
{
    DataFileWriter writer = SmallGame();
    writer.SetOptions(uint64_t{1} << 31);  // copy-on-write off, lenient number text
    ASSERT_EQ(Load(writer).outcome, LoadOutcome::Ok);
    EXPECT_FALSE(g_ArrayCopyOnWrite);
    EXPECT_FALSE(g_StrictNumberText);
    EXPECT_TRUE(JSON_StrictEnd());

    EXPECT_FALSE(GameOption_LegacyCollision());
    EXPECT_TRUE(Method_BoundOtherIsCallerSelf());

    DataFileWriter switches = SmallGame();
    switches.SetOptions((uint64_t{1} << 15) | (uint64_t{1} << 27) | (uint64_t{1} << 32) | (uint64_t{1} << 34));
    ASSERT_EQ(Load(switches).outcome, LoadOutcome::Ok);
    EXPECT_TRUE(Run_FrameSettings().runOnlyWhileFocused);
    Run_FrameSettings().runOnlyWhileFocused = false;
    EXPECT_TRUE(GameOption_LegacyCollision());
    EXPECT_FALSE(Method_BoundOtherIsCallerSelf());
    GameOption_SetLegacyCollision(false);
    Method_SetBoundOtherIsCallerSelf(true);

    DataFileWriter lenientJson = SmallGame();
    lenientJson.SetOptions(uint64_t{1} << 30);  // text after a JSON value allowed
    ASSERT_EQ(Load(lenientJson).outcome, LoadOutcome::Ok);
    EXPECT_FALSE(JSON_StrictEnd());
    JSON_SetStrictEnd(true);

    DataFileWriter badVersion = SmallGame();
    badVersion.Damage("OPTN", [](std::vector<uint8_t>& f, const ChunkPlace& p) { WriteU32(f, p.payload + 4, 3); });
    EXPECT_EQ(Load(badVersion).outcome, LoadOutcome::Refused) << "a new-layout chunk must be version 2";
}

// Every offset and count is checked against the file: a damaged field ends
// the load with an error naming the chunk and the field.
TEST_F(DataFileTest, DamagedOffsetsAndCountsEndTheLoadWithANamedError)
{
    struct Case {
        const char* tag;
        uint32_t offsetInPayload;
        uint32_t value;
        const char* expected;
    };
    const Case cases[] = {
        {"GEN8", 40, 0xFFFFFF00u, "Error on load\nBad game name in chunk GEN8\n"},
        {"GEN8", 128, 0x40000000u, "Error on load\nBad room count in chunk GEN8\n"},
        {"STRG", 0, 0x7FFFFFFFu, "Error on load\nBad string count in chunk STRG\n"},
        {"VARI", 0, 0x10000000u, "Error on load\nBad global count in chunk VARI\n"},
        {"VARI", 12, 0xFFFFFFF0u, "Error on load\nBad variable name in chunk VARI\n"},
        {"VARI", 28, 0x7FFFFFF0u, "Error on load\nBad use offset in chunk VARI\n"},
        {"VARI", 24, 0xFFFFFFFFu, "Error on load\nBad use count in chunk VARI\n"},
        {"FUNC", 0, 0x10000000u, "Error on load\nBad function count in chunk FUNC\n"},
        {"FUNC", 12, 0xFFFFFFF0u, "Error on load\nBad use offset in chunk FUNC\n"},
        {"CODE", 4, 0xFFFFFFF0u, "Error on load\nBad code length in chunk CODE\n"},
        {"GLOB", 0, 0x20000000u, "Error on load\nBad code index count in chunk GLOB\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " +" + std::to_string(c.offsetInPayload));
        DataFileWriter writer = SmallGame();
        writer.Damage(c.tag, [&](std::vector<uint8_t>& f, const ChunkPlace& p) {
            WriteU32(f, p.payload + c.offsetInPayload, c.value);
        });
        LoadResult result = Load(writer);
        EXPECT_EQ(result.outcome, LoadOutcome::Fatal);
        EXPECT_EQ(result.fatalText, c.expected);
        Function_Clear();
        Runner_RegisterModules();
    }
}

// Shaders: every kind of entry loads; a damaged offset ends the load.
TEST_F(DataFileTest, ShaderEntriesLoadAndDamagedOnesAreNamed)
{
    using brennik::datafile::ShaderEntryFields;
    auto shaders = [] {
        DataFileWriter w = SmallGame();
        ShaderEntryFields blobs;
        blobs.name = "sh_blobs";
        blobs.attributes = {"in_Position"};
        blobs.extension = true;
        w.AddShader(blobs);
        w.AddShaderGap();
        ShaderEntryFields text;
        text.name = "sh_text";
        text.vertex = ShaderEntryFields::STAGE_NONE;
        text.pixel = ShaderEntryFields::STAGE_TEXT;
        text.pixelText = "error: pixel";
        w.AddShader(text);
        ShaderEntryFields glsl;
        glsl.name = "sh_glsl";
        glsl.vertexGlsl = "#version 330 core\nvoid main() {}\n";
        glsl.fragmentGlsl = "#version 330 core\nout vec4 o;\nvoid main() { o = vec4(1.0); }\n";
        w.AddShader(glsl);
        return w;
    };
    ASSERT_EQ(Load(shaders()).outcome, LoadOutcome::Ok);
    ASSERT_EQ(Shader_Count(), 4);
    // GLSL sources are read from the first two further offsets; without a
    // device the program waits for one, and the shader counts as compiled.
    EXPECT_EQ(Shader_Lookup(3)->vertexGlsl, "#version 330 core\nvoid main() {}\n");
    EXPECT_FALSE(Shader_Lookup(3)->hasCompileText);
    EXPECT_GE(Shader_Lookup(3)->gpuIndex, 0);
    EXPECT_FALSE(Shader_Exists(1));
    EXPECT_EQ(Shader_Lookup(0)->compileText, "Vertex shader not compatible with this device");
    EXPECT_EQ(Shader_Lookup(0)->attributes, std::vector<std::string>{"in_Position"});
    EXPECT_NE(Shader_Lookup(0)->pairs[1][0], 0u);
    EXPECT_EQ(Shader_Lookup(0)->pairs[1][1], 8u);
    EXPECT_EQ(Shader_Lookup(2)->compileText, "error: pixel");
    EXPECT_EQ(Shader_Lookup(2)->failingStage, 1);
    EXPECT_EQ(Shader_FindByName("sh_text"), 2);

    struct Case {
        uint32_t offsetInPayload;
        uint32_t value;
        const char* field;
    };
    // The first entry lies after the count and four offsets.
    const Case cases[] = {
        {0, 0x10000000u, "count"},          {4, 0x7FFFFFF0u, "entry"},
        {20, 0xFFFFFFF0u, "name"},           {20 + 8, 0xFFFFFFF0u, "further offset"},
        {20 + 32, 0xFFFFFFF0u, "vertex stage"}, {20 + 40, 0x40000000u, "attribute count"},
        {20 + 44, 0xFFFFFFF0u, "attribute"}, {20 + 52, 0xFFFFFFF0u, "extension pair"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        DataFileWriter writer = shaders();
        writer.Damage("SHDR", [&](std::vector<uint8_t>& f, const ChunkPlace& p) {
            WriteU32(f, p.payload + c.offsetInPayload, c.value);
        });
        LoadResult result = Load(writer);
        EXPECT_EQ(result.outcome, LoadOutcome::Fatal);
        EXPECT_EQ(result.fatalText, std::string("Error on load\nBad ") + c.field + " in chunk SHDR\n");
        Function_Clear();
        Runner_RegisterModules();
    }
    Shader_FreeAssets();
}

TEST_F(DataFileTest, AChunkLengthPastTheEndIsAnError)
{
    DataFileWriter writer = SmallGame();
    writer.Damage("SCPT", [](std::vector<uint8_t>& f, const ChunkPlace& p) { WriteU32(f, p.header + 4, 0x7FFFFFFF); });
    LoadResult result = FirstPass(writer.Build());
    EXPECT_EQ(result.outcome, LoadOutcome::Fatal);
    EXPECT_EQ(result.fatalText, "Error on load\nBad chunk length in chunk FORM\n");
}

TEST_F(DataFileTest, ASecondScriptTableIsAnError)
{
    DataFileWriter writer = SmallGame();
    writer.AddRawChunk("SCPT", {0, 0, 0, 0});
    LoadResult result = Load(writer);
    EXPECT_EQ(result.outcome, LoadOutcome::Fatal);
    EXPECT_EQ(result.fatalText, "Error on load\nBad repeated chunk in chunk SCPT\n");
}

TEST_F(DataFileTest, AnUnknownFunctionNameIsFatal)
{
    DataFileWriter writer = SmallGame();
    writer.AddFunctionUse(0, "no_such_builtin");
    LoadResult result = Load(writer);
    EXPECT_EQ(result.outcome, LoadOutcome::Fatal);
    EXPECT_EQ(result.fatalText, "Error on load\nUnable to find function no_such_builtin\n");
}

TEST_F(DataFileTest, TheFilesBytesInAnErrorTextAreEscaped)
{
    DataFileWriter writer = SmallGame();
    writer.AddFunctionUse(0, "bad\x1b[2J\x01\xff\\name");
    LoadResult result = Load(writer);
    EXPECT_EQ(result.outcome, LoadOutcome::Fatal);
    EXPECT_EQ(result.fatalText, "Error on load\nUnable to find function bad\\x1B[2J\\x01\\xFF\\\\name\n");

    DataFileWriter tagged = SmallGame();
    tagged.AddRawChunk(std::string("Q\nQ\x7f", 4), {1, 2, 3, 4});
    ConsoleCapture console;
    Load(tagged);
    EXPECT_TRUE(console.Contains("unknown Chunk Q\\x0AQ\\x7F:")) << console.Text();
}

// The game starts in the first room of the order: an index that names no
// room ends the load, however large (the running-room array was once sized by
// it, or its successor overflowed).
TEST_F(DataFileTest, ARoomOrderNamingNoRoomIsALoadError)
{
    for (int32_t room : {2, -1, 0x10000000, 0x7FFFFFFE, 0x7FFFFFFF}) {
        SCOPED_TRACE(room);
        DataFileWriter writer = SmallGame();
        writer.header.roomOrder = {room, 0};
        LoadResult result = Load(writer);
        EXPECT_EQ(result.outcome, LoadOutcome::Fatal);
        EXPECT_EQ(result.fatalText, "Error on load\nBad room order in chunk GEN8\n");
        writer.header.roomOrder = {0, room};
        EXPECT_EQ(Load(writer).fatalText, "Error on load\nBad room order in chunk GEN8\n");
    }
}

TEST_F(DataFileTest, TheOptionFileIsClampedAndReadAsTheCommandLineAllows)
{
    std::string dir = ::testing::TempDir() + "/brennik_ini";
    std::filesystem::create_directories(dir);
    std::string ini = dir + "/options.ini";
    {
        std::FILE* f = std::fopen(ini.c_str(), "w");
        std::fputs("[Windows]\nSleepMargin=-5\n[DEFAULT]\nDebug=2\nTrace=yes\n", f);
        std::fclose(f);
    }
    Runner_ApplyIniOptions(ini.c_str());
    EXPECT_EQ(Timing_GetSleepMargin(), 0) << "negative margins become 0";
    EXPECT_TRUE(Runner_Options().debugMode) << "2 reads as true";
    EXPECT_EQ(Runner_Options().debugFlags, 0x40000002u);
    EXPECT_FALSE(Runner_Options().trace) << "the word yes has the integer value 0";

    // Comments, spaces around keys and values and CRLF lines read alike;
    // the margin is only looked for in its own section.
    {
        std::FILE* f = std::fopen(ini.c_str(), "w");
        std::fputs("; comment\r\n[Windows]\r\n SleepMargin = 3 \r\n[DEFAULT]\r\nSleepMargin=9\r\n", f);
        std::fclose(f);
    }
    Runner_ApplyIniOptions(ini.c_str());
    EXPECT_EQ(Timing_GetSleepMargin(), 3);

    Timing_SetSleepMargin(4);
    Runner_Options().sleepMarginGiven = true;
    Runner_ApplyIniOptions(ini.c_str());
    EXPECT_EQ(Timing_GetSleepMargin(), 4) << "-sleepmargin keeps the key from overriding it";
    Timing_SetSleepMargin(10);
    std::filesystem::remove_all(dir);
}

void NoEvent(KVObjectBase*, KVObjectBase*) {}

// The debug-information file beside the data file: its tables are indexed,
// and a damaged one is dropped without touching the game that goes with it.
TEST_F(DataFileTest, TheDebugInformationFileIsIndexedAndADamagedOneLeavesTheGameAlone)
{
    char pattern[] = "/tmp/brennik-kvdebug-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const std::filesystem::path dir = std::filesystem::canonical(pattern);
    const std::string game = (dir / "game.win").string();
    ASSERT_TRUE(SmallGame().WriteFile(game));
    // Compiled code the loader fetches first: a damaged file must not make it
    // forget the code.
    static const CompiledScriptRow kRows[] = {{"bsl_Object_obj_a_Create_0", CompiledFunction(&NoEvent), nullptr}};
    static NameSlot* const kNoSlots[] = {nullptr};
    const CompiledCodeDescriptor descriptor{nullptr, 0, 0, 0, 1, kNoSlots, kNoSlots, kRows, nullptr};
    Code_RegisterCompiled(&descriptor);

    // DBGI: code 0 -> entry 1, code 1 -> entry 0; entry offsets 0x10, 0x20.
    // INST: three instances.
    auto writeDebugFile = [&](uint32_t entryCount) {
        std::vector<uint8_t> file(8, 0);
        std::memcpy(file.data(), "FORM", 4);
        auto chunk = [&](const char* tag, const std::vector<uint32_t>& words) {
            const size_t at = file.size();
            file.resize(at + 8 + 4 * words.size());
            std::memcpy(file.data() + at, tag, 4);
            WriteU32(file, static_cast<uint32_t>(at + 4), static_cast<uint32_t>(4 * words.size()));
            for (size_t i = 0; i < words.size(); ++i) WriteU32(file, static_cast<uint32_t>(at + 8 + 4 * i), words[i]);
        };
        chunk("DBGI", {entryCount, 1, 0, 2, 0x10, 0x20});
        chunk("INST", {3, 0});
        WriteU32(file, 4, static_cast<uint32_t>(file.size() - 8));
        std::FILE* f = std::fopen((dir / "game.kvdebug").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(file.data(), 1, file.size(), f);
        std::fclose(f);
    };
    auto load = [&] {
        Runner_SetGameFilePath(game);
        RunnerLoadGame();
    };

    writeDebugFile(2);
    {
        ConsoleCapture console;
        load();
        EXPECT_TRUE(console.Contains("Process Chunk: DBGI   24\n")) << console.Text();
        EXPECT_TRUE(console.Contains("Process Chunk: INST   8\n"));
    }
    EXPECT_EQ(Game_DebugInfo().entryOfCode, (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(DebugInfo_FindCode(0), 0x20u);
    EXPECT_EQ(DebugInfo_FindCode(1), 0x10u);
    EXPECT_EQ(DebugInfo_FindCode(2), 0u) << "a code index without an entry";
    EXPECT_EQ(Game_DebugInfo().instanceCount, 3u);
    LoadGame_Release();

    writeDebugFile(0x10000000);  // an entry count running past its chunk
    load();
    EXPECT_EQ(Game_DebugInfo().data, nullptr) << "the damaged file is dropped";
    EXPECT_TRUE(Game_DebugInfo().entryOfCode.empty());
    EXPECT_TRUE(Code_HasCompiled()) << "the compiled code stays";
    EXPECT_EQ(Game_Loaded().optionFilePath, (dir / "options.ini").string());
    EXPECT_FALSE(Game_Loaded().workingDirectory.empty());
    ASSERT_NE(Game_Loaded().data, nullptr);
    EXPECT_EQ(std::memcmp(Game_Loaded().data, "FORM", 4), 0);

    LoadGame_Release();
    Code_RegisterCompiled(nullptr);
    Runner_SetGameFilePath("");
    FileRoots_Reset();
    std::filesystem::remove_all(dir);
}

}  // namespace

// The sound chunks: an empty entry keeps its index, names and durations are
// read, and a damaged entry ends the load naming the chunk.
TEST_F(DataFileTest, SoundChunksRegisterSoundsAndRefuseDamage)
{
    auto sound = [](const char* name, uint32_t kind, const char* file, int32_t audioIndex, float duration) {
        brennik::datafile::SoundEntry entry;
        entry.name = name;
        entry.kind = kind;
        entry.fileName = file;
        entry.audioIndex = audioIndex;
        entry.duration = duration;
        return entry;
    };
    auto withSounds = [&] {
        DataFileWriter writer = SmallGame();
        int32_t data = writer.AddAudioData({'R', 'I', 'F', 'F'});
        writer.AddSound(sound("snd_hit", 101, "", data, 0.5f));
        writer.AddSoundGap();
        writer.AddSound(sound("snd_music", 100, "music.ogg", -1, 90.0f));
        writer.AddSound(sound("snd_hit", 101, "", data, 2.0f));
        writer.AddAudioGroup("audiogroup_default", "");
        writer.AddAudioGroup("music", "audiogroup1.dat");
        return writer;
    };
    DataFileWriter good = withSounds();
    ASSERT_EQ(Load(good).outcome, LoadOutcome::Ok);
    EXPECT_EQ(Audio_Find("snd_hit"), 0) << "the first sound of a name";
    EXPECT_EQ(Audio_Find("unused"), 1);
    EXPECT_EQ(Audio_Find("snd_music"), 2);
    EXPECT_EQ(Audio_Find("snd_none"), -1);
    EXPECT_EQ(Audio_AllSounds(), (std::vector<int32_t>{0, 1, 2, 3}));
    int32_t group = -1, index = -1;
    ASSERT_TRUE(Audio_SoundGroupAndIndex(3, &group, &index));
    EXPECT_EQ(group, 0);
    EXPECT_EQ(index, 0);

    struct Case {
        const char* tag;
        uint32_t offsetInPayload;
        uint32_t value;
        const char* expected;
    };
    const Case cases[] = {
        {"SOND", 0, 0x10000000u, "Error on load\nBad sound entry in chunk SOND\n"},
        {"SOND", 4, 0x7FFFFFF0u, "Error on load\nBad sound entry in chunk SOND\n"},
        {"AUDO", 4, 0x7FFFFFF0u, "Error on load\nBad audio entry in chunk AUDO\n"},
        {"AGRP", 4, 0x7FFFFFF0u, "Error on load\nBad audio group entry in chunk AGRP\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " +" + std::to_string(c.offsetInPayload));
        DataFileWriter writer = withSounds();
        writer.Damage(c.tag, [&](std::vector<uint8_t>& f, const ChunkPlace& p) {
            WriteU32(f, p.payload + c.offsetInPayload, c.value);
        });
        LoadResult result = Load(writer);
        EXPECT_EQ(result.outcome, LoadOutcome::Fatal);
        EXPECT_EQ(result.fatalText, c.expected);
        Function_Clear();
        Runner_RegisterModules();
    }
    // A length that runs past the chunk end.
    DataFileWriter longAudio = withSounds();
    longAudio.Damage("AUDO", [](std::vector<uint8_t>& f, const ChunkPlace& p) {
        uint32_t entry = 0;
        std::memcpy(&entry, f.data() + p.payload + 4, 4);
        WriteU32(f, entry, 0x10000);
    });
    EXPECT_EQ(Load(longAudio).fatalText, "Error on load\nBad audio length in chunk AUDO\n");
    Audio_FreeSounds();  // the last load's sounds, as the game's end frees them
}
