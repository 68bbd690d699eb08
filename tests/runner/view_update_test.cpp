// The frame's view update: the port slots the mouse mapping reads come from
// the running room's visible views and their cameras.
#include <gtest/gtest.h>

#include "graphics/display_device.h"
#include "runner/display_gui.h"
#include "runner/shared_runner_block.h"
#include "runner/view_update.h"
#include "runner/window/view_mapping.h"
#include "world/cameras.h"
#include "world/instance_lists.h"

namespace {

class ViewUpdateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        SharedRunnerBlock_Get().clientWidth = 1280;
        SharedRunnerBlock_Get().clientHeight = 720;
        Display_Device().backBufferWidth = 1280;
        Display_Device().backBufferHeight = 720;
        m_room.m_width = 2560;
        m_room.m_height = 1440;
        Room_SetCurrent(&m_room);
    }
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
    // A visible view at the port whose camera looks at (vx, vy) with the port's size.
    CCamera* View(int32_t i, int32_t px, int32_t py, int32_t pw, int32_t ph, float vx, float vy)
    {
        CCamera* camera = Camera_Manager().Create();
        camera->viewX = vx;
        camera->viewY = vy;
        camera->viewWidth = static_cast<float>(pw);
        camera->viewHeight = static_cast<float>(ph);
        camera->dirty = true;
        RoomView& view = m_room.m_views[i];
        view = RoomView{};
        view.visible = true;
        view.xport = px, view.yport = py, view.wport = pw, view.hport = ph;
        view.cameraID = camera->id;
        return camera;
    }
    CRoom m_room;
};

TEST_F(ViewUpdateTest, VisibleViewsFillTheirSlotsFromTheirCameras)
{
    m_room.m_enableViews = true;
    View(0, 0, 0, 640, 720, 100, 50);
    View(2, 640, 0, 640, 720, 900, 0)->angle = 15;
    View_UpdateAll();

    ASSERT_EQ(ViewPort_InUseCount(), 2);
    const ViewPortSlot* left = ViewPort_Get(0);
    ASSERT_TRUE(left->inUse);
    EXPECT_EQ(left->xview, 100);
    EXPECT_EQ(left->yview, 50);
    EXPECT_EQ(left->wport, 640);
    EXPECT_EQ(left->camera, m_room.m_views[0].cameraID);
    EXPECT_FALSE(ViewPort_Get(1)->inUse);
    EXPECT_EQ(ViewPort_Get(2)->xport, 640);
    EXPECT_EQ(ViewPort_Get(2)->angle, 15);

    // The mouse now maps through the view under it, camera included.
    float x = 0, y = 0;
    View_WindowToRoom(10, 20, &x, &y, true);
    EXPECT_EQ(x, 110);
    EXPECT_EQ(y, 70);
    EXPECT_EQ(View_FindAtWindowPoint(650, 20), 2);

    // A view switched off leaves its slot on the next update.
    m_room.m_views[2].visible = false;
    View_UpdateAll();
    EXPECT_EQ(ViewPort_InUseCount(), 1);
    EXPECT_EQ(View_FindAtWindowPoint(650, 20), 0);
}

TEST_F(ViewUpdateTest, PortsSmallerThanTheSurfaceAreScaledUpToIt)
{
    // One 640 x 360 port on a 1280 x 720 back buffer (no surface made yet):
    // the port is stretched over the window, so window points halve.
    m_room.m_enableViews = true;
    View(0, 0, 0, 640, 360, 0, 0);
    View_UpdateAll();
    float x = 0, y = 0;
    View_WindowToRoom(640, 360, &x, &y, true);
    EXPECT_EQ(x, 320);
    EXPECT_EQ(y, 180);
}

TEST_F(ViewUpdateTest, WithoutViewsOrRoomTheSlotsAreCleared)
{
    m_room.m_enableViews = true;
    View(0, 0, 0, 640, 360, 0, 0);
    View_UpdateAll();
    ASSERT_EQ(ViewPort_InUseCount(), 1);

    m_room.m_enableViews = false;
    View_UpdateAll();
    EXPECT_EQ(ViewPort_InUseCount(), 0);
    // The room stretched over the client: 2560 x 1440 over 1280 x 720.
    float x = 0, y = 0;
    View_WindowToRoom(640, 360, &x, &y, true);
    EXPECT_EQ(x, 1280);
    EXPECT_EQ(y, 720);

    m_room.m_enableViews = true;
    View_UpdateAll();
    Room_SetCurrent(nullptr);
    View_UpdateAll();
    EXPECT_EQ(ViewPort_InUseCount(), 0);
}

}  // namespace
