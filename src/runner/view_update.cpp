#include "runner/view_update.h"

#include <algorithm>

#include "graphics/display_device.h"
#include "runner/display_gui.h"
#include "runner/startup.h"
#include "runner/window/view_mapping.h"
#include "world/cameras.h"
#include "world/instance_lists.h"

namespace {

void ClearRoomSlots()
{
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) ViewPort_Clear(i);
    ViewPort_SetScale(1.0f, 1.0f);
}

}  // namespace

void View_UpdateAll()
{
    const ApplicationSurfaceSettings& app = AppSurface_Settings();
    ViewPort_SetAppSurfaceInUse(app.enabled);
    CRoom* room = Room_Current();
    if (room == nullptr || !room->m_enableViews) {
        ClearRoomSlots();
        return;
    }

    CCameraManager& cameras = Camera_Manager();
    int32_t& viewCurrent = Run_Variables().viewCurrent;
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) {
        // An update script may switch views off or destroy cameras: read afresh each time.
        if (!room->m_views[i].visible) continue;
        CCamera* camera = cameras.GetCamera(room->m_views[i].cameraID);
        if (camera == nullptr) continue;
        viewCurrent = i;
        camera->Update();
        viewCurrent = 0;
    }

    bool anyPort = false;
    float left = 0, top = 0, right = 0, bottom = 0;
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) {
        const RoomView& view = room->m_views[i];
        if (!view.visible) {
            ViewPort_Clear(i);
            continue;
        }
        // The camera holds the view rectangle scripts see; a view without one
        // keeps its own.
        float vx = view.xview, vy = view.yview, vw = view.wview, vh = view.hview, angle = view.angle;
        if (const CCamera* camera = cameras.GetCamera(view.cameraID)) {
            vx = camera->viewX;
            vy = camera->viewY;
            vw = camera->viewWidth;
            vh = camera->viewHeight;
            angle = camera->angle;
        }
        const float px = static_cast<float>(view.xport), py = static_cast<float>(view.yport);
        const float pw = static_cast<float>(view.wport), ph = static_cast<float>(view.hport);
        ViewPort_Set(i, px, py, pw, ph, vx, vy, vw, vh, angle, view.surfaceId, view.cameraID);
        if (!anyPort) {
            left = px, top = py, right = px + pw, bottom = py + ph;
            anyPort = true;
        } else {
            left = std::min(left, px), top = std::min(top, py);
            right = std::max(right, px + pw), bottom = std::max(bottom, py + ph);
        }
    }

    // Before the surface is made it has the back buffer's size.
    const DisplayDevice& device = Display_Device();
    const float appW = static_cast<float>(app.width > 0 ? app.width : device.backBufferWidth);
    const float appH = static_cast<float>(app.height > 0 ? app.height : device.backBufferHeight);
    const float boxW = right - left, boxH = bottom - top;
    ViewPort_SetScale(anyPort && boxW > 0 && appW > 0 ? appW / boxW : 1.0f,
                      anyPort && boxH > 0 && appH > 0 ? appH / boxH : 1.0f);
}
