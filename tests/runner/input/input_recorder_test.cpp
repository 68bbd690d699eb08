// The debug input recorder: what a recorded frame holds for each set of
// flags, the saved file, playback over live input with the recorded random
// generator state, the end-of-playback event, and every refusal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "data/buffers/buffer.h"
#include "data/buffers/buffer_table.h"
#include "data/containers/ds_map.h"
#include "data/containers/ds_tables.h"
#include "data/files/file_roots.h"
#include "data/files/file_sandbox.h"
#include "data/maths/random.h"
#include "net/async/async_events.h"
#include "runner/input/input_builtins.h"
#include "runner/input/interaction_builtins.h"
#include "runner/kavo_functions.h"
#include "runner/input/input_recorder.h"
#include "runner/input/input_state.h"
#include "runner/runner_test_support.h"
#include "runner/window/window_procedure.h"
#include "runtime/function_registry.h"
#include "runtime/memory_manager.h"

namespace {

namespace fs = std::filesystem;
using brennik::test::CallByName;
using brennik::test::ConsoleCapture;
using brennik::test::Value;

constexpr int32_t kHeaderBytes = 89;  // 22 words and the empty name's terminator
constexpr int32_t kDeviceBytes = 84;  // 21 words per mouse device
constexpr int32_t kKeyboardBytes = 3100;  // 775 words with no typed characters

bool NoSystemKeys(int32_t) { return false; }

void Call(const char* name, const Value& argument) { CallByName(name, {argument}); }

int32_t At32(const uint8_t* data, int32_t offset)
{
    int32_t v;
    std::memcpy(&v, data + offset, 4);
    return v;
}

bool SameRandomState(const RandomState& a, const RandomState& b)
{
    return a.seed == b.seed && a.index == b.index && std::memcmp(a.words, b.words, sizeof a.words) == 0;
}

class InputRecorderTest : public brennik::test::RunnerTest {
protected:
    void SetUp() override
    {
        RunnerTest::SetUp();
        Function_Interaction_Init();
        KavoFunctions_Register();
        char pattern[] = "/tmp/brennik-recorder-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_root = pattern;
        fs::create_directories(m_root / "save");
        fs::create_directories(m_root / "game");
        FileRoots_Reset();
        FileRoots_OverrideSaveDirectory((m_root / "save").c_str());
        FileRoots_OverrideBundleDirectory((m_root / "game").c_str());
        File_SetSandboxOff(false);
        Random_SaveState(&m_random);
        IO_SetSystemKeyQuery(&NoSystemKeys);
        Window_ResetProcState();
        IO_FrameState() = IOFrameState();
        IO_WindowState() = IOWindowState();
        IO_Init();
    }
    void TearDown() override
    {
        IO_Free();
        IO_SetSystemKeyQuery(nullptr);
        Async_FreeAll();
        Ds_FreeAll();
        Buffer_DeleteAll();
        Random_RestoreState(&m_random);
        FileRoots_Reset();
        fs::remove_all(m_root);
        RunnerTest::TearDown();
    }

    static IBuffer* Recording() { return Buffer_GetFromIndex(InputRecorder_Get().recordBuffer); }

    // The decompressed bytes of a saved recording.
    static std::vector<uint8_t> SavedBytes(const char* name)
    {
        int32_t length = 0;
        char* file = File_LoadFromSaveArea(name, &length);
        if (file == nullptr) return {};
        IBuffer* packed = Buffer_GetFromIndex(Buffer_CreateFromData(file, length, true, buffer_grow, 1));
        int32_t size = 0;
        uint8_t* bytes = packed->Decompress(&size);
        std::vector<uint8_t> out(bytes, bytes + size);
        MemoryManager_Free(bytes);
        return out;
    }

    // Writes bytes compressed as a recording file in the save area.
    static void WriteRecording(const char* name, const std::vector<uint8_t>& bytes)
    {
        auto* copy = static_cast<uint8_t*>(MemoryManager_Alloc(bytes.size(), __FILE__, __LINE__, true));
        std::memcpy(copy, bytes.data(), bytes.size());
        const int32_t index = Buffer_CreateFromData(copy, static_cast<int32_t>(bytes.size()), true, buffer_grow, 1);
        int32_t length = 0;
        uint8_t* packed = Buffer_GetFromIndex(index)->Compress(0, -1, &length);
        ASSERT_TRUE(File_WriteToSaveArea(name, packed, static_cast<size_t>(length)));
        MemoryManager_Free(packed);
        Buffer_Delete(index);
    }

    // The system events one asynchronous step fires, as their "event_type".
    static std::vector<std::string> FiredSystemEvents()
    {
        std::vector<std::string> fired;
        Async_ProcessQueue(
            [](int32_t number, int32_t map, void* user) {
                auto* out = static_cast<std::vector<std::string>*>(user);
                CDS_Map* m = DsMap_GetFromIndex(map);
                if (number != ASYNC_EVENT_SYSTEM || m == nullptr) return;
                RValue key;
                RValue_InitString(&key, "event_type");
                const DsMapEntry* entry = m->Find(&key);
                RValue_Release(&key);
                out->push_back(entry ? RValue_TextOrEmpty(&entry->value) : "<none>");
            },
            &fired);
        return fired;
    }

    fs::path m_root;
    RandomState m_random{};
};

TEST_F(InputRecorderTest, TheFlagsChooseWhatAFrameHolds)
{
    struct Case {
        int32_t flags;
        int32_t frameBytes;
    };
    const Case cases[] = {
        {0, 0},
        {kInputRecordMouse0, kDeviceBytes},
        {kInputRecordAllMice, 10 * kDeviceBytes},
        {kInputRecordMouse0 | kInputRecordAllMice, 10 * kDeviceBytes},
        {kInputRecordKeyboard, kKeyboardBytes},
        {kInputRecordMouse0 | kInputRecordKeyboard, kDeviceBytes + kKeyboardBytes},
    };
    for (const Case& c : cases) {
        InputRecorder_Reset();
        ASSERT_TRUE(InputRecorder_StartRecording(c.flags));
        IO_Update();
        IO_Update();
        EXPECT_EQ(Recording()->UsedSize(), kHeaderBytes + 2 * c.frameBytes) << "flags " << c.flags;
        EXPECT_EQ(InputRecorder_Get().frameCount, 2);
    }
}

TEST_F(InputRecorderTest, HeaderAndMouseFrameLayout)
{
    Random_SetSeed(1234);
    Random_Next();
    RandomState random;
    Random_SaveState(&random);
    ASSERT_TRUE(InputRecorder_StartRecording(kInputRecordMouse0));
    IO_SetWindowMouse(12, 34);
    IO_OnMouseDown(1, 12, 34);
    IO_Update();
    const uint8_t* data = Recording()->Data();
    EXPECT_EQ(At32(data, 0), kInputRecordingVersion);
    EXPECT_EQ(static_cast<uint32_t>(At32(data, 4)), random.seed);
    EXPECT_EQ(static_cast<uint32_t>(At32(data, 8)), random.index);
    EXPECT_EQ(std::memcmp(data + 12, random.words, sizeof random.words), 0);
    EXPECT_EQ(At32(data, 76), 0) << "reserved";
    EXPECT_EQ(At32(data, 80), 0) << "frame count, patched when saved";
    EXPECT_EQ(At32(data, 84), kInputRecordMouse0);
    EXPECT_EQ(data[88], 0) << "empty name";
    const int32_t expected[] = {12, 34, 1, 1, /* button 1 */ 1, 0, 1, /* buttons 2..5 */ 0, 0, 0, 0, 0, 0,
                                0,  0,  0, 0, 0,           0, /* wheel */ 0, 0};
    for (int i = 0; i < 21; ++i) EXPECT_EQ(At32(data, kHeaderBytes + 4 * i), expected[i]) << "word " << i;
}

TEST_F(InputRecorderTest, ARecordingPlaysBackOverLiveInputWithItsRandomState)
{
    Random_SetSeed(77);
    RandomState recordedRandom;
    Random_SaveState(&recordedRandom);
    Call("debug_input_record", Value::Real(kInputRecordMouse0 | kInputRecordKeyboard));
    ASSERT_TRUE(InputRecorder_Get().recording);

    IO_OnKeyDown('A', 0, false);
    IO_Update();
    // Three characters typed between two recorded frames.
    IO_OnChar('x');
    IO_OnChar('y');
    IO_OnChar('z');
    IO_Update();
    IO_OnKeyUp('A', 0);
    IO_Update();

    const uint8_t* data = Recording()->Data();
    const int32_t second = kHeaderBytes + kDeviceBytes + kKeyboardBytes + kDeviceBytes;
    EXPECT_EQ(At32(data, second + 12), 3) << "n";
    EXPECT_EQ(At32(data, second + 16), 'x');
    EXPECT_EQ(At32(data, second + 20), 'y');
    EXPECT_EQ(At32(data, second + 24), 'z');

    Call("debug_input_save", Value::String("run.rec"));
    EXPECT_FALSE(InputRecorder_Get().recording);
    EXPECT_EQ(InputRecorder_Get().recordBuffer, -1);
    const std::vector<uint8_t> saved = SavedBytes("run.rec");
    ASSERT_GE(saved.size(), 84u);
    EXPECT_EQ(At32(saved.data(), 80), 3) << "the frame count is patched in";

    // Start over with other input and another generator state.
    IO_SetKeyboardString("");
    Random_SetSeed(5);
    ConsoleCapture console;
    Call("debug_input_playback", Value::String("run.rec"));
    EXPECT_TRUE(console.Contains("Found input playback of 3 frames \n"));
    RandomState now;
    Random_SaveState(&now);
    EXPECT_TRUE(SameRandomState(now, recordedRandom));
    ASSERT_TRUE(InputRecorder_Get().playing);

    struct Expected {
        bool pressed, held, released;
        const char* text;
    };
    const Expected frames[] = {{true, true, false, ""}, {false, true, false, "xyz"}, {false, false, true, "xyz"}};
    for (const Expected& e : frames) {
        IO_OnKeyDown('Q', 0, false);  // live input is replaced by the recording
        IO_Update();
        EXPECT_EQ(IO_KeyWasPressed('A'), e.pressed);
        EXPECT_EQ(IO_KeyIsDown('A'), e.held);
        EXPECT_EQ(IO_KeyWasReleased('A'), e.released);
        EXPECT_FALSE(IO_KeyIsDown('Q'));
        EXPECT_STREQ(IO_GetKeyboardString(), e.text);
    }
    EXPECT_EQ(InputRecorder_Get().frameCounter, 3);
    EXPECT_TRUE(FiredSystemEvents().empty());

    IO_Update();
    EXPECT_FALSE(InputRecorder_Get().playing);
    EXPECT_TRUE(console.Contains("Ending playback as we have reached the end of the buffer " +
                                 std::to_string(saved.size()) + "\n"));
    EXPECT_EQ(FiredSystemEvents(), std::vector<std::string>{"debug_input_playback_stopped"});
    IO_Update();
    EXPECT_TRUE(IO_KeyIsDown('Q')) << "live input is back";
}

TEST_F(InputRecorderTest, AVersionMismatchPlaysNothing)
{
    ASSERT_TRUE(InputRecorder_StartRecording(kInputRecordKeyboard));
    IO_Update();
    ASSERT_TRUE(InputRecorder_Save("old.rec"));
    std::vector<uint8_t> bytes = SavedBytes("old.rec");
    const int32_t old = kInputRecordingVersion - 1;
    std::memcpy(bytes.data(), &old, 4);
    WriteRecording("old.rec", bytes);

    RandomState before, after;
    Random_SaveState(&before);
    ConsoleCapture console;
    Call("debug_input_playback", Value::String("old.rec"));
    EXPECT_TRUE(console.Contains("Version mismatch in input playback 20832 to 20833 \n"));
    EXPECT_EQ(InputRecorder_Get().playBuffer, -1);
    Random_SaveState(&after);
    EXPECT_TRUE(SameRandomState(before, after));

    IO_OnKeyDown('K', 0, false);
    IO_Update();
    IO_Update();
    EXPECT_TRUE(IO_KeyIsDown('K')) << "input stays live";
    EXPECT_EQ(console.Count("Unable to find PlayBuffer, can't playback frame\n"), 1);
    EXPECT_FALSE(InputRecorder_Get().playing);
}

TEST_F(InputRecorderTest, ARecordingCutInsideAFrameEndsWithoutHalfAFrame)
{
    ASSERT_TRUE(InputRecorder_StartRecording(kInputRecordKeyboard));
    IO_OnKeyDown('A', 0, false);
    IO_Update();
    IO_OnKeyDown('B', 0, false);
    IO_Update();
    ASSERT_TRUE(InputRecorder_Save("cut.rec"));
    std::vector<uint8_t> bytes = SavedBytes("cut.rec");
    ASSERT_EQ(bytes.size(), static_cast<size_t>(kHeaderBytes + 2 * kKeyboardBytes));
    bytes.resize(kHeaderBytes + kKeyboardBytes + 1000);
    WriteRecording("cut.rec", bytes);

    IO_FrameState() = IOFrameState();
    IO_WindowState() = IOWindowState();
    ConsoleCapture console;
    ASSERT_TRUE(InputRecorder_Load("cut.rec"));
    ASSERT_TRUE(InputRecorder_StartPlayback());
    IO_Update();
    EXPECT_TRUE(IO_KeyIsDown('A'));
    IO_Update();
    EXPECT_FALSE(InputRecorder_Get().playing);
    EXPECT_TRUE(console.Contains("Ending playback as we have reached the end of the buffer"));
    EXPECT_FALSE(IO_KeyIsDown('B')) << "the broken frame is not applied";
    EXPECT_EQ(FiredSystemEvents().size(), 1u);
}

TEST_F(InputRecorderTest, MisuseIsRefusedWithItsMessage)
{
    ConsoleCapture console;
    auto expect = [&](bool result, const char* message) {
        EXPECT_FALSE(result) << message;
        EXPECT_TRUE(console.Contains(message)) << message;
        console.Clear();
    };
    expect(InputRecorder_RecordFrame(), "Not recording, can't record frame\n");
    expect(InputRecorder_Save("x.rec"), "Unable to find RecordBuffer, can't save recording\n");
    expect(InputRecorder_Load("missing.rec"), "Unable to load file unable to playback input missing.rec\n");

    ASSERT_TRUE(InputRecorder_StartRecording(0));
    expect(InputRecorder_StartRecording(0), "Input already recording, can't record\n");
    expect(InputRecorder_StartPlayback(), "Input already recording, can't playback\n");
    expect(InputRecorder_PlayFrame(), "Recording, can't playback frame\n");

    // A recording that cannot be written stays for another try.
    expect(InputRecorder_Save("../outside.rec"), "Unable to save input recording ../outside.rec\n");
    EXPECT_NE(Recording(), nullptr);
    expect(InputRecorder_StartRecording(0), "Record buffer already set, can't record\n");
    EXPECT_TRUE(InputRecorder_Save("kept.rec"));
    EXPECT_TRUE(File_ExistsInSaveArea("kept.rec"));

    ASSERT_TRUE(InputRecorder_StartPlayback());
    expect(InputRecorder_StartPlayback(), "Input already playing back\n");
    expect(InputRecorder_StartRecording(0), "Input already playing back, can't record\n");
}

}  // namespace
