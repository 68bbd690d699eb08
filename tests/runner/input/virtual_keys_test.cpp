// Virtual keys: the handle table and its built-ins, the per-frame hit test
// that turns pointers into key and button states, the debug vertices, the
// saved-game section and the clearing at room end.
#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <vector>

#include "data/buffers/buffer.h"
#include "data/buffers/buffer_table.h"
#include "runner/game_state.h"
#include "runner/input/input_builtins.h"
#include "runner/input/interaction_builtins.h"
#include "runner/kavo_functions.h"
#include "runner/input/input_state.h"
#include "runner/input/virtual_keys.h"
#include "runner/room_state.h"
#include "runner/run_main.h"
#include "runner/runner_state.h"
#include "runner/startup.h"
#include "runner/window/window_procedure.h"
#include "runtime/function_registry.h"
#include "runtime/runner_hooks.h"
#include "world/instance_lists.h"
#include "world/world_fixture.h"

namespace {

using brennik::test::RaisedMessage;
using brennik::test::Value;

// Calls a registered built-in with real arguments; its result.
double Call(const char* name, std::initializer_list<double> arguments)
{
    std::vector<Value> values;
    for (double a : arguments) values.push_back(Value::Real(a));
    Value result = brennik::test::CallByName(name, std::move(values));
    return RValue_Kind(result.get()) == VALUE_REAL ? result->real : -999.0;
}

double AddKey(double x, double y, double w, double h, double key) { return Call("virtual_key_add", {x, y, w, h, key}); }

bool NoSystemKeys(int32_t) { return false; }

void ResetInput()
{
    IO_SetSystemKeyQuery(&NoSystemKeys);
    Window_ResetProcState();
    IO_FrameState() = IOFrameState();
    IO_WindowState() = IOWindowState();
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    std::copy(identity, identity + 16, GR_ScreenToRoomMatrix());
}

// A pointer held down at a window point, as the window procedure keeps it.
void Touch(int slot, int32_t x, int32_t y)
{
    PointerSlot& p = Window_ProcState().pointers[slot];
    p.state = kPointerWentDown;
    p.x = x;
    p.y = y;
    p.id = slot;
}

void Lift(int slot) { Window_ProcState().pointers[slot] = PointerSlot{}; }

class VirtualKeysTest : public brennik::test::RunnerTest {
protected:
    void SetUp() override
    {
        RunnerTest::SetUp();
        Runtime_SetStarted(true);
        Function_Interaction_Init();
        KavoFunctions_Register();
        ResetInput();
        IO_Init();
    }
    void TearDown() override
    {
        IO_Free();
        ResetInput();
        IO_SetSystemKeyQuery(nullptr);
        Buffer_DeleteAll();
        RunnerTest::TearDown();
    }
};

TEST_F(VirtualKeysTest, AddTakesTheLowestFreeRecord)
{
    EXPECT_EQ(AddKey(1, 2, 30, 40, 'A'), 1.0);
    const VirtualKey* key = VirtualKeys_Get(0);
    EXPECT_EQ(key->flags, kVirtualKeyInUse) << "in use, not visible";
    EXPECT_EQ(key->right, 31);
    EXPECT_EQ(key->bottom, 42);
    EXPECT_EQ(key->width, 30);
    EXPECT_EQ(key->keyCode, 'A');
    EXPECT_EQ(key->button, 0);

    for (int i = 2; i <= 5; ++i) EXPECT_EQ(AddKey(0, 0, 1, 1, 'B'), i);
    Call("virtual_key_delete", {3});
    EXPECT_EQ(AddKey(0, 0, 1, 1, 'C'), 3.0);
    EXPECT_EQ(AddKey(0, 0, 1, 1, 'D'), 6.0);

    for (int i = 7; i <= kVirtualKeyTableSize; ++i) ASSERT_EQ(AddKey(0, 0, 1, 1, 'E'), i);
    EXPECT_EQ(AddKey(0, 0, 1, 1, 'F'), -1.0) << "full table";
    Call("virtual_key_delete", {5});
    EXPECT_EQ(AddKey(0, 0, 1, 1, 'G'), 5.0);
}

TEST_F(VirtualKeysTest, HandlesOutsideTheTableRaiseAndIndexesAreIgnored)
{
    AddKey(0, 0, 10, 10, 'A');
    for (const char* name : {"virtual_key_delete", "virtual_key_show", "virtual_key_hide"}) {
        for (double handle : {0.0, -3.0, 129.0}) {
            EXPECT_EQ(RaisedMessage([&] { Call(name, {handle}); }), "Illegal virtual key handle")
                << name << " " << handle;
        }
    }
    VirtualKeys_FreeRow(-1);
    VirtualKeys_FreeRow(kVirtualKeyTableSize);
    EXPECT_EQ(VirtualKeys_Get(0)->flags, kVirtualKeyInUse);
}

TEST_F(VirtualKeysTest, ShowingAFreedKeyKeepsItOutOfUse)
{
    AddKey(10, 10, 10, 10, 'A');
    Call("virtual_key_show", {1});
    EXPECT_EQ(VirtualKeys_Get(0)->flags, kVirtualKeyInUse | kVirtualKeyVisible);
    Call("virtual_key_hide", {1});
    EXPECT_EQ(VirtualKeys_Get(0)->flags, kVirtualKeyInUse);

    // Hidden, it still acts on the pointers.
    Touch(0, 15, 15);
    IO_Update();
    EXPECT_TRUE(IO_KeyIsDown('A'));
    Lift(0);
    IO_Update();

    Call("virtual_key_delete", {1});
    Call("virtual_key_show", {1});
    EXPECT_EQ(VirtualKeys_Get(0)->flags, kVirtualKeyVisible);
    EXPECT_EQ(VirtualKeys_Get(0)->left, 10) << "freeing changes only the flags";
    Touch(0, 15, 15);
    IO_Update();
    EXPECT_FALSE(IO_KeyIsDown('A')) << "shown but not in use";
    EXPECT_EQ(AddKey(0, 0, 1, 1, 'B'), 2.0) << "not handed out while shown";
    Call("virtual_key_hide", {1});
    EXPECT_EQ(AddKey(0, 0, 1, 1, 'C'), 1.0);
}

TEST_F(VirtualKeysTest, RectanglesAreHalfOpenInRoomCoordinates)
{
    struct Case {
        float scale;
        int32_t x, y;
        bool hit;
    };
    // Key [10, 20) x [10, 20); the window point goes through the stored
    // window-to-room matrix and is truncated.
    const Case cases[] = {
        {1.0f, 10, 10, true},  {1.0f, 19, 19, true},  {1.0f, 20, 15, false}, {1.0f, 15, 20, false},
        {1.0f, 9, 15, false},  {0.5f, 39, 39, true},  {0.5f, 41, 30, false}, {0.5f, 19, 30, false},
        {0.5f, 20, 30, true},
    };
    AddKey(10, 10, 10, 10, 'K');
    for (const Case& c : cases) {
        GR_ScreenToRoomMatrix()[0] = c.scale;
        GR_ScreenToRoomMatrix()[5] = c.scale;
        Touch(0, c.x, c.y);
        IO_Update();
        EXPECT_EQ(IO_KeyIsDown('K'), c.hit) << c.scale << " (" << c.x << ", " << c.y << ")";
        Lift(0);
        IO_Update();
    }
}

TEST_F(VirtualKeysTest, AKeyPressesHoldsAndReleasesItsKey)
{
    AddKey(0, 0, 50, 50, 'Z');
    Touch(3, 5, 5);
    IO_Update();
    EXPECT_TRUE(IO_KeyWasPressed('Z'));
    EXPECT_TRUE(IO_KeyIsDown('Z'));
    EXPECT_TRUE(IO_FrameState().anyKeyPressed);
    EXPECT_EQ(IO_FramePointers()[3].state, 0) << "seen in the frame's copy";
    EXPECT_EQ(Window_ProcState().pointers[3].state, kPointerWentDown) << "the window's copy is untouched";

    IO_Update();
    EXPECT_FALSE(IO_KeyWasPressed('Z'));
    EXPECT_TRUE(IO_KeyIsDown('Z')) << "held while the pointer stays";

    // Two pointers on one key count once.
    Touch(4, 6, 6);
    IO_Update();
    EXPECT_FALSE(IO_KeyWasPressed('Z'));

    Lift(3);
    Lift(4);
    IO_Update();
    EXPECT_TRUE(IO_KeyWasReleased('Z'));
    EXPECT_FALSE(IO_KeyIsDown('Z'));
    IO_Update();
    EXPECT_FALSE(IO_KeyWasReleased('Z'));
}

TEST_F(VirtualKeysTest, EveryRecordOfTheTableCanRegister)
{
    // Keys 0..127 side by side, each 10 wide; the last ones lie past any
    // 32-bit mask.
    for (int i = 0; i < kVirtualKeyTableSize; ++i) AddKey(i * 10, 0, 10, 10, 'A' + i % 26);
    VirtualKeys_Get(127)->keyCode = 0x70;
    Touch(0, 1275, 5);
    IO_Update();
    EXPECT_TRUE(IO_KeyWasPressed(0x70));
    Lift(0);
    IO_Update();
    EXPECT_TRUE(IO_KeyWasReleased(0x70));
}

TEST_F(VirtualKeysTest, MouseModeDrivesDeviceZeroAndBadCodesDriveNothing)
{
    AddKey(0, 0, 10, 10, 0);
    AddKey(20, 0, 10, 10, 0);
    VirtualKeys_Get(1)->button = 2;
    AddKey(40, 0, 10, 10, 300);
    AddKey(60, 0, 10, 10, -4);
    VirtualKeys_Get(3)->button = 2;

    Touch(0, 5, 5);     // key code 0 with button 0, as added: nothing
    Touch(1, 25, 5);    // button 2
    Touch(2, 45, 5);    // key code past the keyboard
    Touch(3, 65, 5);    // negative key code
    IO_Update();
    EXPECT_TRUE(Mouse_CheckButtonPressed(0, 2));
    EXPECT_FALSE(Mouse_CheckButton(0, 2)) << "the first frame only presses";
    EXPECT_FALSE(Mouse_CheckButtonPressed(0, 1));
    EXPECT_FALSE(IO_FrameState().anyKeyHeld);
    IO_Update();
    EXPECT_TRUE(Mouse_CheckButton(0, 2));
    EXPECT_FALSE(Mouse_CheckButtonPressed(0, 2));
    Lift(1);
    IO_Update();
    EXPECT_TRUE(Mouse_CheckButtonReleased(0, 2));
}

TEST_F(VirtualKeysTest, DebugVerticesMapVisibleKeysIntoTheSurface)
{
    AddKey(10, 20, 30, 40, 'A');
    AddKey(0, 0, 5, 5, 'B');  // not visible
    std::vector<VirtualKeyVertex> vertices;
    const VirtualKeyDrawArea area{640, 480, 80, 0, 560, 360};
    EXPECT_EQ(VirtualKeys_DebugDraw(area, &vertices), 0);
    EXPECT_TRUE(vertices.empty());

    Call("virtual_key_show", {1});
    ASSERT_EQ(VirtualKeys_DebugDraw(area, &vertices), 1);
    ASSERT_EQ(vertices.size(), 6u);
    // Scale 480 / 640 = 0.75 both ways, shifted by the letterbox.
    const float expected[6][2] = {{87.5f, 15}, {110, 15}, {110, 45}, {110, 45}, {87.5f, 45}, {87.5f, 15}};
    for (int i = 0; i < 6; ++i) {
        EXPECT_FLOAT_EQ(vertices[i].x, expected[i][0]) << i;
        EXPECT_FLOAT_EQ(vertices[i].y, expected[i][1]) << i;
        EXPECT_FLOAT_EQ(vertices[i].z, 0.5f);
        EXPECT_EQ(vertices[i].colour, 0xFFFFFFFFu);
    }
}

TEST_F(VirtualKeysTest, SavedSectionRoundTripsAndRejectsDamage)
{
    AddKey(1, 2, 3, 4, 'A');
    AddKey(5, 6, 7, 8, 'B');
    Call("virtual_key_show", {2});
    VirtualKeys_Get(1)->button = 3;
    const int32_t saved = Buffer_Create(64, buffer_grow, 1);
    IBuffer* buffer = Buffer_GetFromIndex(saved);
    ASSERT_TRUE(VirtualKeys_Save(buffer));
    EXPECT_EQ(buffer->UsedSize(), 8 + kVirtualKeyTableSize * 44);

    VirtualKeys_Release();
    AddKey(9, 9, 9, 9, 'C');
    buffer->SetPosition(0);
    ASSERT_TRUE(VirtualKeys_Load(buffer));
    EXPECT_EQ(VirtualKeys_Count(), kVirtualKeyTableSize);
    const VirtualKey* b = VirtualKeys_Get(1);
    EXPECT_EQ(b->flags, kVirtualKeyInUse | kVirtualKeyVisible);
    EXPECT_EQ(b->right, 12);
    EXPECT_EQ(b->keyCode, 'B');
    EXPECT_EQ(b->button, 3);
    EXPECT_EQ(VirtualKeys_Get(0)->keyCode, 'A');
    EXPECT_EQ(AddKey(0, 0, 1, 1, 'D'), 3.0);

    // Damaged sections leave the table as it is.
    auto section = [](std::initializer_list<int32_t> values) {
        const int32_t index = Buffer_Create(16, buffer_grow, 1);
        IBuffer* b = Buffer_GetFromIndex(index);
        for (int32_t v : values) {
            RValue value;
            RValue_InitReal(&value, v);
            b->Write(buffer_s32, &value);
        }
        b->SetPosition(0);
        return b;
    };
    EXPECT_FALSE(VirtualKeys_Load(section({853, 0})));
    EXPECT_FALSE(VirtualKeys_Load(section({854, 129})));
    EXPECT_FALSE(VirtualKeys_Load(section({854, -1})));
    EXPECT_FALSE(VirtualKeys_Load(section({854, 2, 0x00000001, 5})));  // cut short
    EXPECT_EQ(VirtualKeys_Count(), kVirtualKeyTableSize);
    EXPECT_EQ(VirtualKeys_Get(2)->keyCode, 'D');

    // A smaller saved table limits every later loop.
    EXPECT_TRUE(VirtualKeys_Load(section({854, 0})));
    EXPECT_EQ(VirtualKeys_Count(), 0);
    EXPECT_EQ(AddKey(0, 0, 1, 1, 'E'), -1.0);
}

// Room end and saved games need a running world.
class VirtualKeysWorldTest : public brennik::test::WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        Run_SetRoomState(ROOM_STATE_NONE);
        ResetInput();
        IO_Init();
        m_writer.AddObject({.name = "A"});
        m_writer.AddRoom({.name = "r0", .instances = {{.object = 0, .id = 100001}}});
        m_writer.AddRoom({.name = "r1"});
        m_writer.header.roomOrder = {0, 1};
        m_writer.header.lastInstanceId = 100010;
        ASSERT_TRUE(LoadWorld()) << m_loadError;
        Runner_State().running = true;
        ASSERT_TRUE(Run_GameStart(false));
    }
    void TearDown() override
    {
        IO_Free();
        ResetInput();
        IO_SetSystemKeyQuery(nullptr);
        Game_ClearPendingLoad();
        Buffer_DeleteAll();
        Run_SetRoomArrayLength(0);
        Run_FreeCarriedInstances();
        Room_SetCurrent(nullptr);
        Room_SetCurrentIndex(-1);
        Run_SetRoomState(ROOM_STATE_NONE);
        Runner_State().running = false;
        Run_InitState();
        WorldTest::TearDown();
    }
};

TEST_F(VirtualKeysWorldTest, ARoomChangeFreesEveryKey)
{
    AddKey(10, 10, 10, 10, 'A');
    AddKey(20, 10, 10, 10, 'B');
    Call("virtual_key_show", {2});
    Run_SetRoomState(1);
    Run_ProcessRoomState();
    ASSERT_EQ(Room_CurrentIndex(), 1);
    EXPECT_EQ(VirtualKeys_Get(0)->flags, 0);
    EXPECT_EQ(VirtualKeys_Get(1)->flags, 0);
    EXPECT_EQ(VirtualKeys_Get(1)->left, 20) << "only the flags are cleared";
    EXPECT_EQ(AddKey(0, 0, 1, 1, 'C'), 1.0);
}

TEST_F(VirtualKeysWorldTest, ASavedGameBringsTheKeysBack)
{
    AddKey(10, 10, 10, 10, 'A');
    AddKey(30, 10, 10, 10, 'B');
    Call("virtual_key_show", {2});
    const int32_t saved = Buffer_Create(64, buffer_grow, 1);
    ASSERT_TRUE(Game_SaveBuffer(saved));

    Call("virtual_key_delete", {1});
    Call("virtual_key_hide", {2});
    ASSERT_TRUE(Game_LoadBuffer(saved));
    ASSERT_TRUE(Game_ProcessPendingLoad());
    EXPECT_EQ(VirtualKeys_Get(0)->flags, kVirtualKeyInUse);
    EXPECT_EQ(VirtualKeys_Get(0)->keyCode, 'A');
    EXPECT_EQ(VirtualKeys_Get(1)->flags, kVirtualKeyInUse | kVirtualKeyVisible);
    Touch(0, 15, 15);
    IO_Update();
    EXPECT_TRUE(IO_KeyWasPressed('A')) << "the restored key acts on pointers";
}

}  // namespace
