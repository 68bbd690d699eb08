#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "graphics/display_device.h"
#include "graphics/matrices.h"
#include "runner/shared_runner_block.h"
#include "runner/command_line.h"
#include "runner/input/input_builtins.h"
#include "runner/input/input_phases.h"
#include "runner/input/input_state.h"
#include "runner/runner_test_support.h"
#include "runner/window/window_procedure.h"
#include "runtime/builtin_variables.h"
#include "runtime/runner_hooks.h"
#include "runtime/rvalue.h"
#include "world/instance_lists.h"

namespace {

bool s_leftShiftDown = false;
bool s_rightShiftDown = false;

bool FakeSystemKey(int32_t key)
{
    if (key == 0xA0) return s_leftShiftDown;
    if (key == 0xA1) return s_rightShiftDown;
    return false;
}

class InputStateTest : public brennik::test::RunnerTest {
protected:
    void SetUp() override
    {
        RunnerTest::SetUp();
        s_leftShiftDown = s_rightShiftDown = false;
        IO_SetSystemKeyQuery(&FakeSystemKey);
        IO_FrameState() = IOFrameState();
        IO_WindowState() = IOWindowState();
        IO_Init();
    }
    void TearDown() override
    {
        IO_CloseRecordFile();
        IO_SetSystemKeyQuery(nullptr);
        RunnerTest::TearDown();
    }

    static std::string Utf8(const char* text) { return text; }
};

TEST_F(InputStateTest, KeyPressedAndReleasedInOneFrameIsNotHeld)
{
    IO_OnKeyDown('A', 0, false);
    IO_OnKeyUp('A', 0);
    IO_Update();
    EXPECT_TRUE(IO_KeyWasPressed('A'));
    EXPECT_TRUE(IO_KeyWasReleased('A'));
    EXPECT_FALSE(IO_KeyIsDown('A'));
    EXPECT_EQ(IO_GetLastKey(), 'A');
    IO_Update();
    EXPECT_FALSE(IO_KeyWasPressed('A'));
    EXPECT_FALSE(IO_KeyWasReleased('A'));
}

TEST_F(InputStateTest, AutoRepeatDoesNotPressAgain)
{
    IO_OnKeyDown('W', 0, false);
    IO_Update();
    EXPECT_TRUE(IO_KeyWasPressed('W'));
    IO_OnKeyDown('W', 0, true);
    IO_Update();
    EXPECT_FALSE(IO_KeyWasPressed('W'));
    EXPECT_TRUE(IO_KeyIsDown('W'));
}

TEST_F(InputStateTest, CurrentKeyFallsBackToTheOneStillHeld)
{
    IO_OnKeyDown('A', 0, false);
    IO_OnKeyDown('B', 0, false);
    IO_OnKeyUp('B', 0);
    IO_Update();
    EXPECT_EQ(IO_GetKey(), 'A');
    EXPECT_EQ(IO_GetLastKey(), 'B');
    IO_OnKeyUp('A', 0);
    IO_Update();
    EXPECT_EQ(IO_GetKey(), 0);
}

TEST_F(InputStateTest, KeyMapAppliesAndOutOfRangeKeysAreIgnored)
{
    IO_SetKeyMap('A', 'B');
    IO_OnKeyDown('A', 0, false);
    IO_OnKeyDown(300, 0, false);
    IO_Update();
    EXPECT_TRUE(IO_KeyIsDown('B'));
    EXPECT_FALSE(IO_KeyIsDown('A'));
    EXPECT_EQ(IO_MapKey(300), 300);
    EXPECT_FALSE(IO_KeyIsDown(300));
    EXPECT_FALSE(IO_KeyIsDown(-1));
}

TEST_F(InputStateTest, LeftShiftAloneHoldsOnlyTheLeftSide)
{
    s_leftShiftDown = true;
    IO_OnKeyDown(0x10, 1, false);
    IO_Update();
    EXPECT_TRUE(IO_KeyIsDown(0x10));
    EXPECT_TRUE(IO_KeyIsDown(0xA0));
    EXPECT_TRUE(IO_KeyWasPressed(0xA0));
    EXPECT_FALSE(IO_KeyIsDown(0xA1));
    s_leftShiftDown = false;
    IO_OnKeyUp(0x10, 0);
    IO_Update();
    EXPECT_FALSE(IO_KeyIsDown(0xA0));
    EXPECT_TRUE(IO_KeyWasReleased(0xA0));
}

TEST_F(InputStateTest, TypingFillsTheKeyboardString)
{
    for (uint32_t c : {0x68u, 0xE9u, 0x20ACu, 7u, 0x78u, 8u}) IO_OnChar(c);
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "h\xC3\xA9\xE2\x82\xAC");
    EXPECT_EQ(IO_GetLastChar(), 8);
}

TEST_F(InputStateTest, TypingPastTheCapacityRestartsWithTheLastCharacters)
{
    for (int i = 0; i < 1030; ++i) IO_OnChar('a' + i % 26);
    IO_Update();
    std::string text = IO_GetKeyboardString();
    ASSERT_FALSE(text.empty());
    ASSERT_LT(text.size(), 1024u);
    // The string ends with the last characters typed, in order.
    std::string expected;
    for (int i = 1030 - static_cast<int>(text.size()); i < 1030; ++i) expected += static_cast<char>('a' + i % 26);
    EXPECT_EQ(text, expected);
}

TEST_F(InputStateTest, SettersKeepTheirRanges)
{
    IO_SetLastKey(65);
    IO_SetLastKey(300);
    EXPECT_EQ(IO_GetLastKey(), 65);
    IO_SetLastChar(0x141);
    EXPECT_EQ(IO_GetLastChar(), 0x41);
    IO_SetLastChar(0xE9);
    EXPECT_EQ(IO_GetLastChar(), -23);
    IO_SetKeyboardString(std::string(1030, 'x').c_str());
    EXPECT_EQ(std::strlen(IO_GetKeyboardString()), 1024u);
    // Both copies changed: the next frame's hand-over keeps them.
    IO_SetKeyboardString("d\xC3\xA9j\xC3\xA0");
    IO_SetKey('Q');
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "d\xC3\xA9j\xC3\xA0");
    EXPECT_EQ(IO_GetKey(), 'Q');
    EXPECT_EQ(IO_GetLastKey(), 0);
    IO_OnChar('!');
    IO_Update();
    EXPECT_STREQ(IO_GetKeyboardString(), "d\xC3\xA9j\xC3\xA0!");
}

TEST_F(InputStateTest, DeviceButtonChecks)
{
    struct Case {
        int32_t device, button;
        bool idle, leftHeld;
    };
    const Case cases[] = {
        {0, 0, true, false}, {0, -1, false, true}, {0, 1, false, true}, {0, 2, false, false},
        {0, 7, false, false}, {10, 0, false, false}, {-1, 1, false, false}, {1, 0, true, true},
    };
    IO_Update();
    for (const Case& c : cases) EXPECT_EQ(Mouse_CheckButton(c.device, c.button), c.idle) << c.device << "," << c.button;
    IO_OnMouseDown(1, 10, 20);
    IO_Update();
    for (const Case& c : cases)
        EXPECT_EQ(Mouse_CheckButton(c.device, c.button), c.leftHeld) << c.device << "," << c.button;
    EXPECT_TRUE(Mouse_CheckButtonPressed(0, 1));
    EXPECT_EQ(IO_TouchSlots()[0].state, kTouchSlotMoved);
    IO_OnMouseUp(1, 10, 20);
    IO_Update();
    EXPECT_TRUE(Mouse_CheckButtonReleased(0, 1));
    EXPECT_FALSE(Mouse_CheckButton(0, 1));
    EXPECT_EQ(IO_TouchSlots()[0].state, 0);
    IO_Update();
    EXPECT_FALSE(Mouse_CheckButtonReleased(0, 1));
}

TEST_F(InputStateTest, ClearedButtonIsNotReportedReleased)
{
    IO_OnMouseDown(1, 0, 0);
    IO_Update();
    IO_ClearMouseButton(1, 0);
    IO_OnMouseUp(1, 0, 0);
    IO_Update();
    EXPECT_FALSE(Mouse_CheckButton(0, 1));
    EXPECT_FALSE(IO_TouchSlots()[0].buttonWord & kButtonWordChanged);
}

TEST_F(InputStateTest, ClearEmptiesKeyboardAndMouseButKeepsTheKeyMap)
{
    IO_SetKeyMap('A', 'C');
    IO_OnChar('z');
    IO_OnKeyDown('A', 0, false);
    IO_OnMouseDown(2, 0, 0);
    IO_Update();
    IO_Clear();
    EXPECT_FALSE(IO_KeyIsDown('C'));
    EXPECT_FALSE(Mouse_CheckButton(0, 2));
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    IO_Update();
    EXPECT_FALSE(IO_KeyIsDown('C'));
    EXPECT_STREQ(IO_GetKeyboardString(), "");
    EXPECT_EQ(IO_MapKey('A'), 'C');
}

TEST_F(InputStateTest, FrameRecordLayout)
{
    IOFrameState state;
    state.lastChar = 0x41;
    state.keyboardString[0] = 0x20AC;
    state.currentKey = 0x42;
    state.lastKey = 0x43;
    state.keyHeld[5] = 1;
    state.keyReleased[6] = 1;
    state.keyPressed[7] = 1;
    state.currentButton[9] = 3;
    state.mouseHeld[49] = 1;
    state.wheelDown[9] = 1;
    state.mouseX = -5;
    state.mouseY = 70000;
    std::vector<uint8_t> record(kInputFrameRecordSize);
    IO_WriteFrameRecord(state, record.data());
    auto at32 = [&](size_t offset) {
        int32_t v;
        std::memcpy(&v, &record[offset], 4);
        return v;
    };
    EXPECT_EQ(at32(0), 0x41);
    EXPECT_EQ(at32(4), 0x20AC);
    EXPECT_EQ(at32(4104), 0x42);
    EXPECT_EQ(at32(4108), 0x43);
    EXPECT_EQ(record[4112 + 5], 1);
    EXPECT_EQ(record[4368 + 6], 1);
    EXPECT_EQ(record[4624 + 7], 1);
    EXPECT_EQ(at32(4880 + 36), 3);
    EXPECT_EQ(record[4960 + 49], 1);
    EXPECT_EQ(record[5120 + 9], 1);
    EXPECT_EQ(at32(5130), -5);
    EXPECT_EQ(at32(5134), 70000);
    IOFrameState back;
    IO_ReadFrameRecord(record.data(), &back);
    std::vector<uint8_t> again(kInputFrameRecordSize);
    IO_WriteFrameRecord(back, again.data());
    EXPECT_EQ(record, again);
    EXPECT_EQ(back.keyboardStringLength, 1);
    EXPECT_TRUE(back.anyKeyHeld);
}

TEST_F(InputStateTest, RecordThenPlaybackReplaysTheSameFrames)
{
    std::string path = (std::filesystem::temp_directory_path() /
                        ("brennik_input_" + std::to_string(::getpid()) + ".rec"))
                           .string();
    // The options come from the command line, as in a real run.
    Runner_ParseCommandLine(("brennik -record " + path).c_str());
    ASSERT_TRUE(Runner_Options().recording);
    IO_Init();
    std::vector<std::vector<uint8_t>> recorded;
    auto snapshot = [&] {
        std::vector<uint8_t> record(kInputFrameRecordSize);
        IO_WriteFrameRecord(IO_FrameState(), record.data());
        return record;
    };
    IO_OnKeyDown('A', 0, false);
    IO_OnChar('a');
    IO_Update();
    recorded.push_back(snapshot());
    IO_OnMouseDown(1, 12, 34);
    IO_SetWindowMouse(12, 34);
    IO_Update();
    recorded.push_back(snapshot());
    IO_OnKeyUp('A', 0);
    IO_OnChar('b');
    IO_Update();
    recorded.push_back(snapshot());
    IO_CloseRecordFile();
    EXPECT_EQ(std::filesystem::file_size(path), 3u * kInputFrameRecordSize);

    IO_FrameState() = IOFrameState();
    IO_WindowState() = IOWindowState();
    Runner_ParseCommandLine(("brennik -playback " + path).c_str());
    ASSERT_TRUE(Runner_Options().playback);
    ASSERT_FALSE(Runner_Options().recording) << "each parse starts from the defaults";
    IO_Init();
    for (int frame = 0; frame < 3; ++frame) {
        // Live input while playing back is not seen.
        IO_OnKeyDown('Z', 0, false);
        IO_Update();
        EXPECT_EQ(snapshot(), recorded[frame]) << "frame " << frame;
        EXPECT_FALSE(IO_KeyIsDown('Z'));
    }
    EXPECT_TRUE(IO_KeyWasReleased('A'));
    EXPECT_STREQ(IO_GetKeyboardString(), "ab");
    // After the last record live input comes back, built on the replayed
    // state.
    IO_Update();
    IO_OnKeyDown('Y', 0, false);
    IO_Update();
    EXPECT_TRUE(IO_KeyIsDown('Y'));
    EXPECT_FALSE(IO_KeyIsDown('A'));
    EXPECT_STREQ(IO_GetKeyboardString(), "ab");
    std::filesystem::remove(path);
}

TEST_F(InputStateTest, MissingPlaybackFileLeavesInputLive)
{
    brennik::test::ConsoleCapture console;
    EXPECT_FALSE(IO_OpenRecordFile("/nonexistent-dir/none.rec", true));
    EXPECT_TRUE(console.Contains("none.rec"));
    IO_OnKeyDown('K', 0, false);
    IO_Update();
    EXPECT_TRUE(IO_KeyIsDown('K'));
}

TEST_F(InputStateTest, KeyboardVariablesReadAndWriteTheFrameState)
{
    IO_RegisterVariables();
    int32_t key = Variable_BuiltIn_Find("keyboard_key");
    int32_t lastChar = Variable_BuiltIn_Find("keyboard_lastchar");
    int32_t text = Variable_BuiltIn_Find("keyboard_string");
    ASSERT_GE(key, 0);
    ASSERT_GE(lastChar, 0);
    ASSERT_GE(text, 0);
    IO_OnKeyDown('G', 0, false);
    IO_OnChar(0xE9);
    IO_Update();
    brennik::test::Value out;
    ASSERT_TRUE(Variable_BuiltIn_Get(nullptr, key, ARRAY_INDEX_NONE, out.get()));
    EXPECT_EQ(RValue_ToReal(out.get()), 'G');
    ASSERT_TRUE(Variable_BuiltIn_Get(nullptr, lastChar, ARRAY_INDEX_NONE, out.get()));
    EXPECT_STREQ(RValue_TextOrEmpty(out.get()), "\xC3\xA9");
    ASSERT_TRUE(Variable_BuiltIn_Get(nullptr, text, ARRAY_INDEX_NONE, out.get()));
    EXPECT_STREQ(RValue_TextOrEmpty(out.get()), "\xC3\xA9");
    brennik::test::Value value;
    RValue_SetString(value.get(), "hi");
    ASSERT_TRUE(Variable_BuiltIn_Set(nullptr, text, ARRAY_INDEX_NONE, value.get()));
    EXPECT_STREQ(IO_GetKeyboardString(), "hi");
}

TEST_F(InputStateTest, DeviceMouseBuiltIns)
{
    auto call = [](void (*function)(RValue*, CInstance*, CInstance*, int, RValue*), std::vector<double> args) {
        std::vector<brennik::test::Value> values;
        for (double a : args) values.push_back(brennik::test::Value::Real(a));
        brennik::test::Value result;
        function(result.get(), nullptr, nullptr, static_cast<int>(values.size()), values.empty() ? nullptr : values[0].get());
        return RValue_ToReal(result.get());
    };
    // Arguments sit side by side, as the dispatcher passes them.
    auto call2 = [](void (*function)(RValue*, CInstance*, CInstance*, int, RValue*), double a, double b) {
        RValue args[2];
        RValue_InitReal(&args[0], a);
        RValue_InitReal(&args[1], b);
        brennik::test::Value result;
        function(result.get(), nullptr, nullptr, 2, args);
        return RValue_ToReal(result.get());
    };
    IO_SetWindowMouse(40, 30);
    IO_Update();
    EXPECT_EQ(call2(&F_DeviceMouseCheckButton, 0, 0), 1.0) << "no button held";
    EXPECT_EQ(call2(&F_DeviceMouseCheckButton, 0, 7), 0.0);
    IO_OnMouseDown(3, 40, 30);
    IO_Update();
    EXPECT_EQ(call2(&F_DeviceMouseCheckButton, 0, 0), 0.0);
    EXPECT_EQ(call2(&F_DeviceMouseCheckButton, 0, -1), 1.0);
    EXPECT_EQ(call2(&F_DeviceMouseCheckButtonPressed, 0, 3), 1.0);
    EXPECT_EQ(call2(&F_DeviceMouseCheckButtonReleased, 0, 3), 0.0);

    EXPECT_EQ(call(&F_DeviceMouseX, {0}), 40.0) << "without a room: the window position";
    EXPECT_EQ(call(&F_DeviceMouseY, {0}), 30.0);
    EXPECT_EQ(call(&F_DeviceMouseX, {10}), 0.0);
    EXPECT_EQ(call(&F_DeviceMouseY, {-1}), 0.0);
    // In a room the position goes through the views; with none, the room
    // is stretched over the client area.
    CRoom room;
    room.m_width = 320;
    room.m_height = 240;
    Room_SetCurrent(&room);
    SharedRunnerBlock_Get().clientWidth = 640;
    SharedRunnerBlock_Get().clientHeight = 480;
    EXPECT_EQ(call(&F_DeviceMouseX, {0}), 20.0);
    EXPECT_EQ(call(&F_DeviceMouseY, {0}), 15.0);
    Room_SetCurrent(nullptr);
    // The stored window-to-room matrix still maps GUI points.
    float* r = GR_ScreenToRoomMatrix();
    r[0] = 2.0f;   // x' = 2x + 0.5y + 100
    r[4] = 0.5f;
    r[12] = 100.0f;
    r[5] = 1.0f;   // y' = y - 7
    r[13] = -7.0f;
    EXPECT_EQ(Point_ScreenToRoomX(1.0f, 2.0f), 103.0f);
    EXPECT_EQ(Point_ScreenToRoomY(1.0f, 2.0f), -5.0f);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::memcpy(r, identity, sizeof identity);
}

TEST_F(InputStateTest, WorldPointsGoThroughTheViewMatrixToTheBufferCentre)
{
    // x' = 2x + 0.5y + 10 + 641 / 2 rounded down; y' = y - 7 + 480 / 2.
    const float view[16] = {2, 0, 0, 0, 0.5f, 1, 0, 0, 0, 0, 1, 0, 10, -7, 0, 1};
    // No device here to set it through: the stored matrix is written directly.
    float* stored = const_cast<float*>(GR_Matrix_GetPtr(MATRIX_VIEW));
    float saved[16];
    std::memcpy(saved, stored, sizeof saved);
    std::memcpy(stored, view, sizeof view);
    Display_Device().backBufferWidth = 641;
    Display_Device().backBufferHeight = 480;
    EXPECT_EQ(Point_WorldToScreenX(1.0f, 2.0f), 2 + 1 + 10 + 320.0f);
    EXPECT_EQ(Point_WorldToScreenY(1.0f, 2.0f), 2 - 7 + 240.0f);
    std::memcpy(stored, saved, sizeof saved);
    Display_Device() = DisplayDevice{};
}

TEST_F(InputStateTest, ALockedMouseIsMeasuredFromTheClientCentre)
{
    Window_ResetProcState();
    Window_ProcState().clientWidth = 641;
    Window_ProcState().clientHeight = 480;
    IO_SetWindowMouse(300, 200);
    IO_Update();
    IO_SetWindowMouse(310, 195);
    IO_Update();
    EXPECT_EQ(IO_FrameState().mouseDeltaX, 10);
    EXPECT_EQ(IO_FrameState().mouseDeltaY, -5);

    Mouse_SetLocked(true);
    EXPECT_TRUE(Mouse_IsLocked());
    IO_SetWindowMouse(330, 250);
    for (int frame = 0; frame < kMouseLockSettleFrames; ++frame) {
        IO_Update();
        EXPECT_EQ(IO_FrameState().mouseDeltaX, 0) << "settling frame " << frame;
    }
    Mouse_SetLocked(true);  // no change: the settling does not restart
    IO_Update();
    EXPECT_EQ(IO_FrameState().mouseDeltaX, 330 - 320);
    EXPECT_EQ(IO_FrameState().mouseDeltaY, 250 - 240);

    Mouse_SetLocked(false);
    IO_SetWindowMouse(335, 250);
    IO_Update();
    EXPECT_EQ(IO_FrameState().mouseDeltaX, 5);
    EXPECT_EQ(IO_FrameState().mouseDeltaY, 0);
    Window_ResetProcState();
}

struct PerformedEvent {
    int32_t type, number;
    bool pointTest;
    bool operator==(const PerformedEvent&) const = default;
};
std::vector<PerformedEvent> s_performed;
void RecordEvent(int32_t type, int32_t number, bool pointTest) { s_performed.push_back({type, number, pointTest}); }

TEST_F(InputStateTest, KeyboardAndMousePhasesRaiseTheirEvents)
{
    s_performed.clear();
    Input_SetEventPerformer(&RecordEvent);
    IO_Update();
    Run_KeyboardEvents();
    EXPECT_EQ(s_performed, (std::vector<PerformedEvent>{{5, 0, false}, {9, 0, false}, {10, 0, false}}));
    s_performed.clear();
    IO_OnKeyDown('A', 0, false);
    IO_OnKeyDown(0x05, 0, false);  // below 8: no event of its own
    IO_Update();
    Run_KeyboardEvents();
    EXPECT_EQ(s_performed,
              (std::vector<PerformedEvent>{{5, 65, false}, {9, 65, false}, {5, 1, false}, {9, 1, false}, {10, 0, false}}));
    s_performed.clear();
    IO_OnMouseDown(2, 0, 0);
    IO_OnWheelDown(0, 0, 0);
    IO_Update();
    HandleMouse();
    EXPECT_EQ(s_performed, (std::vector<PerformedEvent>{{6, 5, true}, {6, 54, false}, {6, 1, true}, {6, 51, false},
                                                        {6, 61, false}}));
    s_performed.clear();
    IO_OnMouseUp(2, 0, 0);
    IO_Update();
    HandleMouse();
    EXPECT_EQ(s_performed, (std::vector<PerformedEvent>{{6, 3, true}, {6, 8, true}, {6, 57, false}}));
    Input_SetEventPerformer(nullptr);
}

}  // namespace
