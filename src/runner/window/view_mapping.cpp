#include "runner/window/view_mapping.h"

#include <cmath>

#include "graphics/display_device.h"
#include "runner/display_gui.h"
#include "runner/shared_runner_block.h"
#include "world/cameras.h"
#include "world/instance_lists.h"

namespace {

ViewPortSlot s_slots[kViewPortSlots];
int32_t s_inUse = 0;
float s_scaleX = 1.0f;
float s_scaleY = 1.0f;
bool s_appSurfaceInUse = true;

// What the mapping reads of the window, the back buffer and the surface.
struct Frame {
    float appW, appH, backW, backH, clientW, clientH;
    bool letterbox;
};

Frame CurrentFrame()
{
    const DisplayDevice& d = Display_Device();
    const ApplicationSurfaceSettings& app = AppSurface_Settings();
    const SharedRunnerBlock& block = SharedRunnerBlock_Get();
    Frame f{};
    f.backW = static_cast<float>(d.backBufferWidth);
    f.backH = static_cast<float>(d.backBufferHeight);
    // Before the surface is made it has the back buffer's size.
    f.appW = app.width > 0 ? static_cast<float>(app.width) : f.backW;
    f.appH = app.height > 0 ? static_cast<float>(app.height) : f.backH;
    f.clientW = static_cast<float>(block.clientWidth);
    f.clientH = static_cast<float>(block.clientHeight);
    f.letterbox = d.keepAspect && s_appSurfaceInUse && f.appW > 0 && f.appH > 0;
    return f;
}

void Offsets(const Frame& f, float* offX, float* offY)
{
    *offX = *offY = 0.0f;
    if (!f.letterbox) return;
    const float r = f.appW / f.appH;
    if (f.backH > f.backW / r) *offY = std::nearbyint((f.backH - f.appH / f.appW * f.backW) * 0.5f);
    else *offX = std::nearbyint((f.backW - r * f.backH) * 0.5f);
}

// A zero or negative divisor (a window with no client area) maps 1:1 rather
// than through an infinite factor.
float Factor(float size, float divisor) { return divisor > 0.0f ? size / divisor : 1.0f; }

void WindowToPort(const Frame& f, float wx, float wy, float* px, float* py)
{
    float offX, offY;
    Offsets(f, &offX, &offY);
    *px = std::trunc((wx - offX) * Factor(f.appW, f.clientW - 2 * offX) / s_scaleX);
    *py = std::trunc((wy - offY) * Factor(f.appH, f.clientH - 2 * offY) / s_scaleY);
}

bool IsCandidate(const CRoom* room, int32_t i)
{
    if (i >= ROOM_VIEW_COUNT || !s_slots[i].inUse) return false;
    const RoomView& view = room->m_views[i];
    return view.visible && view.surfaceId == -1;
}

bool Contains(const ViewPortSlot& s, float px, float py)
{
    return px >= s.xport && px < s.xport + s.wport && py >= s.yport && py < s.yport + s.hport;
}

// The topmost candidate whose port holds the point; -1 when none, with the
// outputs (when given) mapped through every candidate tried.
int32_t Search(const CRoom* room, float wx, float wy, float* x, float* y, bool applyCamera)
{
    const Frame f = CurrentFrame();
    float px, py;
    WindowToPort(f, wx, wy, &px, &py);
    for (int32_t i = kViewPortSlots - 1; i >= 0; --i) {
        if (!IsCandidate(room, i)) continue;
        if (x != nullptr) ViewPort_WindowToRoom(i, wx, wy, x, y, applyCamera);
        if (Contains(s_slots[i], px, py)) return i;
    }
    return -1;
}

bool AnyCandidate(const CRoom* room)
{
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i)
        if (IsCandidate(room, i)) return true;
    return false;
}

}  // namespace

void ViewPort_Set(int32_t index, float xport, float yport, float wport, float hport, float xview, float yview,
                  float wview, float hview, float angle, int32_t surface, int32_t camera)
{
    if (index < 0 || index >= kViewPortSlots) return;
    ViewPortSlot& s = s_slots[index];
    if (!s.inUse) ++s_inUse;
    s = {true, xview, yview, wview, hview, xport, yport, wport, hport, angle, surface, camera};
}

void ViewPort_Clear(int32_t index)
{
    if (index < 0 || index >= kViewPortSlots) return;
    if (s_slots[index].inUse) --s_inUse;
    s_slots[index].inUse = false;
}

void ViewPort_ResetAll()
{
    for (ViewPortSlot& s : s_slots) s.inUse = false;
    s_inUse = 0;
    s_appSurfaceInUse = true;
    AppSurface_Settings().enabled = true;
}

const ViewPortSlot* ViewPort_Get(int32_t index)
{
    return index >= 0 && index < kViewPortSlots ? &s_slots[index] : nullptr;
}

int32_t ViewPort_InUseCount() { return s_inUse; }

void ViewPort_SetScale(float scaleX, float scaleY)
{
    s_scaleX = scaleX != 0.0f ? scaleX : 1.0f;
    s_scaleY = scaleY != 0.0f ? scaleY : 1.0f;
}

void ViewPort_GetScale(float* scaleX, float* scaleY)
{
    *scaleX = s_scaleX;
    *scaleY = s_scaleY;
}

void ViewPort_SetAppSurfaceInUse(bool inUse) { s_appSurfaceInUse = inUse; }

void Window_GetAppSurfaceRect(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2)
{
    const Frame f = CurrentFrame();
    float rx1 = 0, ry1 = 0, rx2 = f.backW, ry2 = f.backH;
    if (f.letterbox) {
        const float r = f.appW / f.appH;
        if (f.backH > f.backW / r) {
            const float g = f.appH / f.appW * f.backW;
            ry1 = std::nearbyint((f.backH - g) * 0.5f);
            rx2 = std::nearbyint(f.backW);
            ry2 = std::nearbyint(g + ry1);
        } else {
            rx1 = std::nearbyint((f.backW - r * f.backH) * 0.5f);
            rx2 = std::nearbyint(r * f.backH + rx1);
            ry2 = std::nearbyint(f.backH);
        }
    }
    *x1 = static_cast<int32_t>(rx1);
    *y1 = static_cast<int32_t>(ry1);
    *x2 = static_cast<int32_t>(rx2);
    *y2 = static_cast<int32_t>(ry2);
}

bool ViewPort_WindowToRoom(int32_t slot, float wx, float wy, float* x, float* y, bool applyCamera)
{
    if (slot < 0 || slot >= kViewPortSlots) return false;
    const ViewPortSlot& s = s_slots[slot];
    if (!s.inUse || s.wport == 0 || s.hport == 0) return false;
    float px, py;
    WindowToPort(CurrentFrame(), wx, wy, &px, &py);
    float rx = px - std::trunc(s.xport);
    float ry = py - std::trunc(s.yport);
    *x = rx;
    *y = ry;
    CCamera* camera = Camera_Manager().GetCamera(s.camera);
    if (camera == nullptr || !applyCamera) return true;
    if (camera->dirty) camera->RebuildView();
    const float nx = 2 * rx / s.wport - 1;
    const float ny = 2 * ry / s.hport - 1;
    const float* m = camera->invViewProjMat;
    *x = std::trunc(m[0] * nx + m[4] * ny + m[12] + 0.5f);
    *y = std::trunc(m[1] * nx + m[5] * ny + m[13] + 0.5f);
    return true;
}

void View_WindowToRoom(float wx, float wy, float* x, float* y, bool applyCamera)
{
    CRoom* room = Room_Current();
    if (room != nullptr && AnyCandidate(room)) {
        Search(room, wx, wy, x, y, applyCamera);
        return;
    }
    const Frame f = CurrentFrame();
    float offX, offY;
    Offsets(f, &offX, &offY);
    if (room == nullptr) {
        *x = wx - offX;
        *y = wy - offY;
        return;
    }
    *x = std::trunc((wx - offX) * Factor(static_cast<float>(room->m_width), f.clientW - 2 * offX));
    *y = std::trunc((wy - offY) * Factor(static_cast<float>(room->m_height), f.clientH - 2 * offY));
}

int32_t View_FindAtWindowPoint(float wx, float wy)
{
    CRoom* room = Room_Current();
    if (room == nullptr || !AnyCandidate(room)) return -1;
    return Search(room, wx, wy, nullptr, nullptr, false);
}

RoomView* View_GetAtWindowPoint(float wx, float wy, float* x, float* y, bool applyCamera)
{
    CRoom* room = Room_Current();
    if (room == nullptr) return nullptr;
    float mx = 0, my = 0;
    const int32_t index = Search(room, wx, wy, &mx, &my, applyCamera);
    if (index < 0) return nullptr;
    *x = mx;
    *y = my;
    return &room->m_views[index];
}

float Mouse_GetViewX(int32_t view)
{
    float x = 0, y = 0;
    ViewPort_WindowToRoom(view, static_cast<float>(Input_GetRawMouseX(0)), static_cast<float>(Input_GetRawMouseY(0)),
                          &x, &y, true);
    return x;
}

float Mouse_GetViewY(int32_t view)
{
    float x = 0, y = 0;
    ViewPort_WindowToRoom(view, static_cast<float>(Input_GetRawMouseX(0)), static_cast<float>(Input_GetRawMouseY(0)),
                          &x, &y, true);
    return y;
}

void ViewPort_RoomToPort(int32_t slot, float rx, float ry, int32_t* x, int32_t* y)
{
    *x = static_cast<int32_t>(std::nearbyint(rx));
    *y = static_cast<int32_t>(std::nearbyint(ry));
    if (slot < 0 || slot >= kViewPortSlots) return;
    const ViewPortSlot& s = s_slots[slot];
    if (!s.inUse || s.wview == 0 || s.hview == 0) return;
    CCamera* camera = Camera_Manager().GetCamera(s.camera);
    if (camera == nullptr) return;
    if (camera->dirty) camera->RebuildView();
    const float* v = camera->viewProjMat;
    const float w = v[3] * rx + v[7] * ry + v[15];
    if (w == 0.0f) return;
    *x = static_cast<int32_t>(std::trunc(((v[0] * rx + v[4] * ry + v[12]) / w * 0.5f + 0.5f) * s.wport + s.xport));
    *y = static_cast<int32_t>(std::trunc(((v[1] * rx + v[5] * ry + v[13]) / w * 0.5f + 0.5f) * s.hport + s.yport));
}
