// One frame's view work with all eight views in use: the view update (each
// camera's update and the port slots) and mapping window points through the
// views, as the mouse variables do several times a frame.
#include <benchmark/benchmark.h>

#include "graphics/display_device.h"
#include "runner/shared_runner_block.h"
#include "runner/view_update.h"
#include "runner/window/view_mapping.h"
#include "world/cameras.h"
#include "world/instance_lists.h"

namespace {

struct EightViews {
    CRoom room;
    EightViews()
    {
        SharedRunnerBlock_Get().clientWidth = 1280;
        SharedRunnerBlock_Get().clientHeight = 720;
        Display_Device().backBufferWidth = 1280;
        Display_Device().backBufferHeight = 720;
        room.m_width = 4000;
        room.m_height = 4000;
        room.m_enableViews = true;
        for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) {
            CCamera* camera = Camera_Manager().Create();
            camera->viewX = static_cast<float>(i * 100);
            camera->viewWidth = 320;
            camera->viewHeight = 360;
            camera->dirty = true;
            RoomView& view = room.m_views[i];
            view.visible = true;
            view.xport = (i % 4) * 320;
            view.yport = (i / 4) * 360;
            view.wport = 320;
            view.hport = 360;
            view.cameraID = camera->id;
        }
        Room_SetCurrent(&room);
    }
    ~EightViews()
    {
        Room_SetCurrent(nullptr);
        ViewPort_ResetAll();
        Camera_Manager().DestroyAll();
    }
};

void BM_ViewUpdate(benchmark::State& state)
{
    EightViews views;
    for (auto _ : state) View_UpdateAll();
}
BENCHMARK(BM_ViewUpdate);

void BM_WindowToRoomThroughEightViews(benchmark::State& state)
{
    EightViews views;
    View_UpdateAll();
    float wx = 0;
    for (auto _ : state) {
        float x = 0, y = 0;
        View_WindowToRoom(wx, 400, &x, &y, true);
        benchmark::DoNotOptimize(x);
        wx = wx >= 1279 ? 0 : wx + 7;
    }
}
BENCHMARK(BM_WindowToRoomThroughEightViews);

}  // namespace
