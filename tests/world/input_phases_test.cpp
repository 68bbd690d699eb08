// The keyboard and mouse phases on a running room: the order of a click's
// events, instances made during a pass, the mouse point of each collision
// space and the debug overlay holding the mouse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graphics/display_device.h"
#include "runner/display_gui.h"
#include "runner/input/input_phases.h"
#include "runner/input/input_state.h"
#include "runner/input/legacy_joystick.h"
#include "runner/run_main.h"
#include "runner/shared_runner_block.h"
#include "runner/window/view_mapping.h"
#include "runtime/instance.h"
#include "runtime/runner_hooks.h"
#include "world/cameras.h"
#include "world/instance_events.h"
#include "world/instance_lists.h"
#include "world/instance_operations.h"
#include "world/object_def.h"
#include "world_fixture.h"

namespace {

using namespace brennik::datafile;
using brennik::test::Self;
using brennik::test::Tag;
using brennik::test::Trace;
using brennik::test::WorldTest;

void Tracer(KVObjectBase* self, KVObjectBase*)
{
    const CurrentEvent& e = Event_Current();
    Trace().push_back(std::to_string(e.type) + "/" + std::to_string(e.number) + " " + Tag(Self(self)));
}

// Makes another instance of its own object from its Key Press A.
void Spawn(KVObjectBase* self, KVObjectBase* other)
{
    Tracer(self, other);
    Instance_CreateAtDepth(0, 0, 0, Self(self)->m_pObject->m_index);
}

class InputPhasesTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        Run_SetRoomState(ROOM_STATE_NONE);
        Input_SetEventPerformer(&Run_PerformInputEvent);
        Input_SetEnterLeavePerformer(&Run_MouseEnterLeave);
        // One pixel of window is one of room: client, back buffer and
        // application surface all 640 x 480.
        SharedRunnerBlock_Get().clientWidth = 640;
        SharedRunnerBlock_Get().clientHeight = 480;
        Display_Device().backBufferWidth = 640;
        Display_Device().backBufferHeight = 480;
        AppSurface_Settings().width = 640;
        AppSurface_Settings().height = 480;
        IO_FrameState() = IOFrameState();
        IO_WindowState() = IOWindowState();
        IO_Init();
    }
    void TearDown() override
    {
        // No button stays down for the tests after this one.
        for (int32_t b = 1; b <= kInputMouseButtons; ++b) IO_OnMouseUp(b, 0, 0);
        IO_Update();
        IO_FrameState() = IOFrameState();
        IO_WindowState() = IOWindowState();
        IO_Init();
        Input_SetOverlayCapture(false, false);
        Input_SetEventPerformer(nullptr);
        Input_SetEnterLeavePerformer(nullptr);
        const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
        std::memcpy(GR_ScreenToRoomMatrix(), identity, sizeof identity);
        ViewPort_ResetAll();
        Camera_Manager().DestroyAll();
        Display_Device() = DisplayDevice{};
        AppSurface_Settings() = ApplicationSurfaceSettings{};
        SharedRunnerBlock_Reset();
        Room_SetCurrent(nullptr);
        WorldTest::TearDown();
    }

    // Object M traces the left-button mouse events (instance and global)
    // and Mouse 10; object S traces Key Press A and makes another S there.
    // Room r0 (640 x 480) places M#100001 at (10, 10) and S#100002.
    void BuildWorld()
    {
        std::vector<ObjectEvent> events;
        for (int32_t number : {0, 3, 4, 7, 50, 53, 56})
            events.push_back({EVENT_MOUSE, number, AddEvent("bsl_Object_M_6_" + std::to_string(number), &Tracer)});
        m_writer.AddObject({.name = "M", .events = events});
        m_writer.AddObject({.name = "S", .events = {{EVENT_KEYPRESS, 'A', AddEvent("bsl_Object_S_9_65", &Spawn)}}});
        m_writer.AddRoom({.name = "r0",
                          .width = 640,
                          .height = 480,
                          .instances = {{.x = 10, .y = 10, .object = 0, .id = 100001}, {.object = 1, .id = 100002}}});
        m_writer.header.roomOrder = {0};
        m_writer.header.lastInstanceId = 100010;
        ASSERT_TRUE(LoadWorld()) << m_loadError;
        EnterRoom(0);
        Trace().clear();
    }

    static void Frame()
    {
        IO_Update();
        Run_KeyboardEvents();
        HandleMouse();
    }
};

TEST_F(InputPhasesTest, AClickWithinOneStepRunsPressedButtonReleasedInOrder)
{
    BuildWorld();
    GiveBoxMasks({InstanceIdMap_Find(100001)});
    IO_SetWindowMouse(12, 12);
    IO_OnMouseDown(1, 12, 12);
    IO_OnMouseUp(1, 12, 12);
    IO_Update();
    HandleMouse();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"6/4 M#100001", "6/53 M#100001", "6/0 M#100001", "6/50 M#100001",
                                                 "6/7 M#100001", "6/56 M#100001"}));
    // Away from the mask only the global events run, and without a button
    // the no-button event needs the pointer over the instance too.
    Trace().clear();
    IO_SetWindowMouse(300, 300);
    IO_OnMouseDown(1, 300, 300);
    IO_Update();
    HandleMouse();
    IO_OnMouseUp(1, 300, 300);
    IO_Update();
    HandleMouse();
    IO_SetWindowMouse(12, 12);
    IO_Update();
    HandleMouse();
    EXPECT_EQ(Trace(), (std::vector<std::string>{"6/53 M#100001", "6/50 M#100001", "6/56 M#100001", "6/3 M#100001"}));
}

TEST_F(InputPhasesTest, InstancesMadeDuringAPassSitItOut)
{
    BuildWorld();
    IO_OnKeyDown('A', 0, false);
    Frame();
    EXPECT_EQ(Trace(), std::vector<std::string>{"9/65 S#100002"});
    // The next press reaches both.
    Trace().clear();
    IO_OnKeyUp('A', 0);
    IO_Update();
    IO_OnKeyDown('A', 0, false);
    Frame();
    EXPECT_EQ(Trace().size(), 2u);
}

TEST_F(InputPhasesTest, EachCollisionSpaceTestsItsOwnPoint)
{
    BuildWorld();
    CRoom* room = Room_Current();
    ASSERT_NE(room, nullptr);
    // One view over the whole window whose camera looks at (50, 50): the
    // window point (210, 210) is the room point (260, 260) and the
    // view-relative point (210, 210). The GUI transform moves by 300.
    CCamera* camera = Camera_Manager().Create();
    camera->viewX = 50;
    camera->viewY = 50;
    camera->viewWidth = 640;
    camera->viewHeight = 480;
    camera->RebuildView();
    room->m_enableViews = true;
    room->m_views[0].visible = true;
    room->m_views[0].cameraID = camera->id;
    ViewPort_Set(0, 0, 0, 640, 480, 50, 50, 640, 480, 0, -1, camera->id);
    float* gui = GR_ScreenToRoomMatrix();
    gui[12] = 300.0f;
    gui[13] = 300.0f;

    CInstance* roomSpace = InstanceIdMap_Find(100001);
    roomSpace->m_x = roomSpace->m_y = 255;
    CInstance* viewSpace = Instance_CreateAtDepth(205, 205, 0, 0);
    viewSpace->m_instFlags |= INSTANCE_FLAG_UI_SPACE;
    CInstance* guiSpace = Instance_CreateAtDepth(505, 505, 0, 0);
    guiSpace->m_instFlags |= INSTANCE_FLAG_UI_DISPLAY_SPACE;
    CInstance* missed = Instance_CreateAtDepth(205, 205, 0, 0);  // room space: (260, 260) is not on it
    GiveBoxMasks({roomSpace, viewSpace, guiSpace, missed});

    IO_SetWindowMouse(210, 210);
    IO_Update();
    Input_StoreMousePositions();
    float x = 0, y = 0;
    Mouse_ViewSpacePoint(Input_StoredMouseRoomX(), Input_StoredMouseRoomY(), &x, &y);
    EXPECT_EQ(x, 210.0f);
    EXPECT_EQ(y, 210.0f);
    Trace().clear();
    IO_OnMouseDown(1, 210, 210);
    IO_Update();
    HandleMouse();
    std::vector<std::string> pressed;
    for (const std::string& line : Trace())
        if (line.rfind("6/4 ", 0) == 0) pressed.push_back(line.substr(4));
    std::sort(pressed.begin(), pressed.end());
    std::vector<std::string> expected = {Tag(roomSpace), Tag(viewSpace), Tag(guiSpace)};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(pressed, expected);
}

TEST_F(InputPhasesTest, TheOverlayHoldingTheMouseStopsTheMousePhase)
{
    BuildWorld();
    GiveBoxMasks({InstanceIdMap_Find(100001)});
    Input_SetOverlayCapture(false, true);
    IO_SetWindowMouse(12, 12);
    IO_OnMouseDown(1, 12, 12);
    IO_Update();
    HandleMouse();
    EXPECT_TRUE(Trace().empty());
    Input_SetOverlayCapture(false, false);
    HandleMouse();
    EXPECT_FALSE(Trace().empty());
}

LegacyJoystickState s_joystick;
bool s_joystickPresent = false;
bool FakeJoystick(int32_t index, LegacyJoystickState* state)
{
    if (index != 0 || !s_joystickPresent) return false;
    *state = s_joystick;
    return true;
}

// Object J traces the joystick events of joystick 0: the four directions
// (16..19) and buttons 1..8 (21..28).
class JoystickPhaseTest : public InputPhasesTest {
protected:
    void SetUp() override
    {
        InputPhasesTest::SetUp();
        Joystick_Reset();
        Joystick_SetReader(&FakeJoystick);
        s_joystick = LegacyJoystickState{};
        s_joystickPresent = true;
    }
    void TearDown() override
    {
        Joystick_Reset();
        Joystick_SetReader(nullptr);
        InputPhasesTest::TearDown();
    }
    void BuildJoystickWorld()
    {
        std::vector<ObjectEvent> events;
        for (int32_t number = 16; number <= 28; ++number)
            if (number != 20)
                events.push_back(
                    {EVENT_MOUSE, number, AddEvent("bsl_Object_J_6_" + std::to_string(number), &Tracer)});
        m_writer.AddObject({.name = "J", .events = events});
        m_writer.AddRoom({.name = "r0", .instances = {{.object = 0, .id = 100001}}});
        m_writer.header.roomOrder = {0};
        m_writer.header.lastInstanceId = 100010;
        ASSERT_TRUE(LoadWorld()) << m_loadError;
        EnterRoom(0);
        Trace().clear();
    }
};

TEST_F(JoystickPhaseTest, DirectionsAndButtonsBecomeMouseEvents)
{
    BuildJoystickWorld();
    struct Case {
        int32_t x, y;
        uint32_t buttons;
        std::vector<std::string> fired;
    };
    const Case cases[] = {
        {32768, 32768, 1u << 2, {"6/23 J#100001"}},  // button 3 (bit 2) alone: only its event
        {0, 32768, 0, {"6/16 J#100001"}},            // x at the left end
        {65535, 0, 0, {"6/17 J#100001", "6/18 J#100001"}},
        {32768, 50000, 1u | 1u << 7, {"6/19 J#100001", "6/21 J#100001", "6/28 J#100001"}},
        {20000, 44000, 0, {}},  // the edges themselves are the middle
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        Trace().clear();
        s_joystick = {c.x, c.y, c.buttons};
        Run_JoystickEvents();
        EXPECT_EQ(Trace(), c.fired);
    }
    EXPECT_EQ(Joystick_Presence(), 1u);
    // Presence is probed once; a device change asks again.
    s_joystickPresent = false;
    Joystick_UpdatePresence();
    EXPECT_EQ(Joystick_Presence(), 0u);
    Trace().clear();
    s_joystick = {0, 0, 0xFF};
    Run_JoystickEvents();
    EXPECT_TRUE(Trace().empty());
}

TEST_F(JoystickPhaseTest, WithoutJoystickEventsNothingIsAsked)
{
    BuildWorld();  // objects M and S have no joystick events
    Run_JoystickEvents();
    EXPECT_EQ(Joystick_Presence(), 0u) << "never probed";
}

}  // namespace
