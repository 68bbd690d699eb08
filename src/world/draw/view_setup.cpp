#include "world/draw/view_setup.h"

#include <cmath>
#include <cstring>
#include <numbers>

#include "graphics/matrices.h"
#include "graphics/surfaces/surfaces.h"
#include "graphics/vertex_builder.h"
#include "graphics/view_culling.h"
#include "runtime/runtime_settings.h"
#include "world/cameras.h"
#include "world/draw/layer_draw.h"

namespace {

// Built orthographic views kept for reuse; the stamp is the frame counter
// of the last use, -1 never used.
struct CachedView {
    int64_t stamp = -1;
    float x = 0, y = 0, width = 0, height = 0, angle = 0;
    float viewMat[16] = {};
    float projMat[16] = {};
};
constexpr int kCacheSize = 16;
CachedView s_cache[kCacheSize];
bool s_lastFromCache = false;
float s_lastView2D[5] = {0, 0, 0, 0, 0};

bool Near(float a, float b, double epsilon) { return std::fabs(static_cast<double>(a) - b) <= epsilon; }

// --- Surface stack hooks ---

bool CaptureActive(SurfaceCameraState* out)
{
    const CCamera* camera = Camera_Manager().GetActiveCamera();
    if (camera == nullptr) return false;
    out->id = camera->id;
    out->view[0] = camera->viewX, out->view[1] = camera->viewY;
    out->view[2] = camera->viewWidth, out->view[3] = camera->viewHeight;
    out->view[4] = camera->angle;
    std::memcpy(out->viewMatrix, camera->viewMat, sizeof out->viewMatrix);
    std::memcpy(out->projMatrix, camera->projMat, sizeof out->projMatrix);
    return true;
}

bool RestoreCamera(const SurfaceCameraState& saved)
{
    CCamera* camera = Camera_Manager().GetCamera(saved.id);
    if (camera == nullptr) return false;
    Camera_Manager().SetActiveCamera(camera);
    camera->SetViewMat(saved.viewMatrix);
    camera->SetProjMat(saved.projMatrix);
    camera->dirty = false;
    camera->Apply();
    return true;
}

void SetView2DHook(const float view[5])
{
    CCamera* camera = Camera_Manager().GetActiveCamera();
    if (camera == nullptr) {
        GR_SetView2D(view[0], view[1], view[2], view[3], view[4]);
        return;
    }
    Camera_SetView2D(view[0], view[1], view[2], view[3], view[4], camera);
}

void SetSurfaceViewHook(float x, float y, float width, float height, float angle)
{
    GR_SetSurfaceView(x, y, width, height, angle);
}

int32_t SurfaceCameraId() { return Camera_SurfaceCamera()->id; }
bool InGuiPass() { return RoomDraw_State().inGuiPass; }

}  // namespace

void Camera_SetView2D(float x, float y, float width, float height, float angle, CCamera* camera)
{
    s_lastFromCache = false;
    if (camera == nullptr) return;
    const float radians = -angle * std::numbers::pi_v<float> / 180.0f;
    if (camera->projMat[11] != 0.0f) {
        // A perspective camera looks at the rectangle from its width away.
        float view[16], projection[16];
        const float cx = x + width / 2, cy = y + height / 2;
        Matrix_BuildLookAt(view, {cx, cy, -width}, {cx, cy, 0.0f}, {std::sin(radians), std::cos(radians), 0.0f});
        Matrix_BuildPerspective(projection, 1.0f, -height / width, 1.0f, 32000.0f);
        camera->SetViewMat(view);
        camera->SetProjMat(projection);
        camera->dirty = false;
        camera->Apply();
        s_lastView2D[0] = x, s_lastView2D[1] = y, s_lastView2D[2] = width, s_lastView2D[3] = height;
        s_lastView2D[4] = angle;
        GR_SetCullRect(x, y, width, height, angle);
        return;
    }
    const double epsilon = Runtime_GetEpsilon();
    const int64_t now = VertexBuilder_FrameCounter();
    for (CachedView& c : s_cache) {
        if (c.stamp < 0 || !Near(c.height, height, epsilon) || !Near(c.width, width, epsilon) ||
            !Near(c.x, x, epsilon) || !Near(c.y, y, epsilon) || !Near(c.angle, angle, epsilon))
            continue;
        c.stamp = now;
        camera->viewX = c.x, camera->viewY = c.y, camera->viewWidth = c.width, camera->viewHeight = c.height;
        camera->angle = c.angle;
        camera->SetViewMat(c.viewMat);
        camera->SetProjMat(c.projMat);
        camera->dirty = false;
        camera->Apply();
        s_lastFromCache = true;
        return;
    }
    camera->viewX = x, camera->viewY = y, camera->viewWidth = width, camera->viewHeight = height;
    camera->angle = angle;
    camera->Build2DView(x + width / 2, y + height / 2);
    camera->Apply();
    CachedView* slot = &s_cache[0];
    for (CachedView& c : s_cache) {
        if (c.stamp < 0) {
            slot = &c;
            break;
        }
        if (c.stamp < slot->stamp) slot = &c;
    }
    slot->stamp = now;
    slot->x = x, slot->y = y, slot->width = width, slot->height = height, slot->angle = angle;
    std::memcpy(slot->viewMat, camera->viewMat, sizeof slot->viewMat);
    std::memcpy(slot->projMat, camera->projMat, sizeof slot->projMat);
}

CCamera* Camera_SurfaceCamera() { return Camera_Manager().GetInternalCamera(); }

CCamera* GR_SetSurfaceView(float x, float y, float width, float height, float angle)
{
    CCameraManager& cameras = Camera_Manager();
    CCamera* previous = cameras.GetActiveCamera();
    CCamera* camera = Camera_SurfaceCamera();
    Camera_SetView2D(x, y, width, height, angle, camera);
    cameras.SetActiveCamera(camera);
    return previous;
}

bool Camera_LastViewFromCache() { return s_lastFromCache; }
void Camera_GetLastView2D(float out[5]) { std::memcpy(out, s_lastView2D, sizeof s_lastView2D); }

void ViewSetup_InstallSurfaceHooks(void (*setGuiView)())
{
    SurfaceCameraHooks& hooks = Surface_CameraHooks();
    hooks.captureActive = &CaptureActive;
    hooks.restoreCamera = &RestoreCamera;
    hooks.setView2D = &SetView2DHook;
    hooks.setSurfaceView = &SetSurfaceViewHook;
    hooks.surfaceCameraId = &SurfaceCameraId;
    hooks.inGuiPass = &InGuiPass;
    hooks.setGuiView = setGuiView;
}

void ViewSetup_ResetState()
{
    for (CachedView& c : s_cache) c = CachedView();
    s_lastFromCache = false;
    for (float& v : s_lastView2D) v = 0;
}
