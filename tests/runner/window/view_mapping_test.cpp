// Window points into room points through the ports and cameras of the last
// frame's views, and the letterbox of a kept aspect ratio.
#include <gtest/gtest.h>

#include <array>

#include "graphics/display_device.h"
#include "runner/display_gui.h"
#include "runner/shared_runner_block.h"
#include "runner/window/view_mapping.h"
#include "world/cameras.h"
#include "world/instance_lists.h"

namespace {

class ViewMappingTest : public ::testing::Test {
protected:
    void SetUp() override { Frame(1280, 720, 1280, 720, 1280, 720, false); }
    void TearDown() override
    {
        Room_SetCurrent(nullptr);
        ViewPort_ResetAll();
        ViewPort_SetScale(1, 1);
        Display_Device() = DisplayDevice{};
        SharedRunnerBlock_Reset();
        DisplayGui_Reset();
        AppSurface_Settings() = ApplicationSurfaceSettings{};
        Camera_Manager().DestroyAll();
    }
    static void Frame(int32_t client, int32_t clientH, int32_t back, int32_t backH, int32_t app, int32_t appH,
                      bool keepAspect)
    {
        SharedRunnerBlock_Get().clientWidth = client;
        SharedRunnerBlock_Get().clientHeight = clientH;
        Display_Device().backBufferWidth = back;
        Display_Device().backBufferHeight = backH;
        Display_Device().keepAspect = keepAspect;
        AppSurface_Settings().width = app;
        AppSurface_Settings().height = appH;
    }
    // A visible view drawn at the port through a new camera over the view rectangle.
    void View(int32_t i, float px, float py, float pw, float ph, float vx, float vy, int32_t surface = -1)
    {
        CCamera* camera = Camera_Manager().Create();
        camera->viewX = vx;
        camera->viewY = vy;
        camera->viewWidth = pw;
        camera->viewHeight = ph;
        camera->RebuildView();
        m_room.m_views[i].visible = true;
        m_room.m_views[i].surfaceId = surface;
        m_room.m_views[i].cameraID = camera->id;
        ViewPort_Set(i, px, py, pw, ph, vx, vy, pw, ph, 0, surface, camera->id);
    }
    std::pair<float, float> Map(float wx, float wy)
    {
        float x = 99999, y = 99999;
        View_WindowToRoom(wx, wy, &x, &y, true);
        return {x, y};
    }
    CRoom m_room;
};

using P = std::pair<float, float>;

TEST_F(ViewMappingTest, WithoutViewsTheRoomIsStretchedOverTheClient)
{
    m_room.m_width = 640;
    m_room.m_height = 360;
    Room_SetCurrent(&m_room);
    EXPECT_EQ(Map(640, 360), P(320, 180));
    EXPECT_EQ(View_FindAtWindowPoint(640, 360), -1);
    SharedRunnerBlock_Get().clientWidth = 0;
    SharedRunnerBlock_Get().clientHeight = 0;
    EXPECT_EQ(Map(7, 9), P(7, 9)) << "a client with no area maps one to one";
    Room_SetCurrent(nullptr);
    EXPECT_EQ(Map(640, 360), P(640, 360)) << "without a room the window point itself";
    EXPECT_EQ(View_FindAtWindowPoint(1, 1), -1);
}

TEST_F(ViewMappingTest, TheTopmostVisibleViewOnTheApplicationSurfaceWins)
{
    m_room.m_width = 4000;
    m_room.m_height = 1000;
    Room_SetCurrent(&m_room);
    View(0, 0, 0, 640, 360, 0, 0);
    View(1, 320, 0, 640, 360, 1000, 0);
    const struct {
        float wx, wy;
        int32_t view;
        P room;
    } cases[] = {
        {100, 100, 0, {100, 100}},
        {400, 100, 1, {1080, 100}},   // in both ports: the higher index
        {900, 300, 1, {1580, 300}},
        {1000, 700, -1, {1000, 700}},  // in none: through the last one tried, view 0
    };
    for (const auto& c : cases) {
        EXPECT_EQ(View_FindAtWindowPoint(c.wx, c.wy), c.view) << c.wx;
        EXPECT_EQ(Map(c.wx, c.wy), c.room) << c.wx;
    }
    float x = 0, y = 0;
    EXPECT_EQ(View_GetAtWindowPoint(400, 100, &x, &y, true), &m_room.m_views[1]);

    m_room.m_views[1].surfaceId = 3;
    EXPECT_EQ(View_FindAtWindowPoint(400, 100), 0) << "a view drawing to a surface is never used";
    EXPECT_EQ(Map(400, 100), P(400, 100));
}

TEST_F(ViewMappingTest, PositionsAreRoundedTowardsTheNearestWholeNumber)
{
    m_room.m_width = 640;
    m_room.m_height = 360;
    Room_SetCurrent(&m_room);
    Frame(640, 360, 640, 360, 640, 360, false);
    View(0, 0, 0, 640, 360, -0.7f, 0);
    EXPECT_EQ(Map(0, 0).first, 0.0f) << "-0.7 becomes 0, not -1";
    float x = 0, y = 0;
    ASSERT_TRUE(ViewPort_WindowToRoom(0, 10, 20, &x, &y, false));
    EXPECT_EQ(P(x, y), P(10, 20)) << "without the camera: port pixels";
    EXPECT_FALSE(ViewPort_WindowToRoom(5, 10, 20, &x, &y, true)) << "a slot not set up";
    EXPECT_EQ(Mouse_GetViewX(40), 0.0f);
}

TEST_F(ViewMappingTest, TheLetterboxShiftsPointsAndTheSurfaceRectangle)
{
    Frame(740, 360, 740, 360, 640, 360, true);
    int32_t x1, y1, x2, y2;
    Window_GetAppSurfaceRect(&x1, &y1, &x2, &y2);
    EXPECT_EQ((std::array<int32_t, 4>{x1, y1, x2, y2}), (std::array<int32_t, 4>{50, 0, 690, 360}));
    m_room.m_width = 640;
    m_room.m_height = 360;
    Room_SetCurrent(&m_room);
    EXPECT_EQ(Map(10, 100), P(-40, 100)) << "the left bar lies left of the room";
    EXPECT_EQ(Map(50, 0), P(0, 0));

    Frame(640, 460, 640, 460, 640, 360, true);
    Window_GetAppSurfaceRect(&x1, &y1, &x2, &y2);
    EXPECT_EQ((std::array<int32_t, 4>{x1, y1, x2, y2}), (std::array<int32_t, 4>{0, 50, 640, 410}));
    ViewPort_SetAppSurfaceInUse(false);
    Window_GetAppSurfaceRect(&x1, &y1, &x2, &y2);
    EXPECT_EQ((std::array<int32_t, 4>{x1, y1, x2, y2}), (std::array<int32_t, 4>{0, 0, 640, 460}));
}

TEST_F(ViewMappingTest, RoomPointsProjectIntoThePortThroughTheCamera)
{
    m_room.m_width = 4000;
    m_room.m_height = 1000;
    Room_SetCurrent(&m_room);
    View(2, 100, 50, 640, 360, 1000, 200);
    int32_t x = 0, y = 0;
    ViewPort_RoomToPort(2, 1320, 380, &x, &y);
    EXPECT_EQ(x, 420);
    EXPECT_EQ(y, 230);
    ViewPort_RoomToPort(40, 2.5f, 3.5f, &x, &y);
    EXPECT_EQ(x, 2) << "ties to even";
    EXPECT_EQ(y, 4);
}

}  // namespace
