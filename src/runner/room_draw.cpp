#include "runner/room_draw.h"

#include <cmath>
#include <cstring>

#include "assets/surface_draw_builtins.h"
#include "assets/sprite.h"
#include "graphics/display_device.h"
#include "graphics/draw_state.h"
#include "graphics/frame_setup.h"
#include "graphics/matrices.h"
#include "graphics/primitives.h"
#include "graphics/render_state_ids.h"
#include "graphics/render_state_manager.h"
#include "graphics/shaders/shader_manager.h"
#include "graphics/surfaces/surfaces.h"
#include "graphics/vertex_builder.h"
#include "runner/display_gui.h"
#include "runner/input/input_state.h"
#include "runner/run_main.h"
#include "runner/startup.h"
#include "runner/view_update.h"
#include "runner/window/main_window.h"
#include "runner/window/view_mapping.h"
#include "runtime/error.h"
#include "world/cameras.h"
#include "world/draw/layer_draw.h"
#include "world/draw/text_draw.h"
#include "world/draw/view_setup.h"
#include "world/instance_lists.h"
#include "world/object_def.h"

namespace {

constexpr int32_t kPreDraw = 76, kPostDraw = 77, kDrawBegin = 72, kDrawEnd = 73;
constexpr int32_t kDrawGui = 64, kDrawGuiBegin = 74, kDrawGuiEnd = 75;

bool s_enabledLastFrame = true;
// The cursor sprite's image, one further each frame.
int32_t s_cursorImage = 0;
bool s_keepAspect = false;

int32_t WindowWidth() { return Display_Device().backBufferWidth; }
int32_t WindowHeight() { return Display_Device().backBufferHeight; }

void ClearToWindowColour() { GR_Draw_Clear(Window_GetColour()); }

// Makes, keeps, resizes or frees the application surface; true when the
// frame draws into it.
bool PrepareApplicationSurface()
{
    ApplicationSurfaceSettings& app = AppSurface_Settings();
    if (app.enabled) {
        if (!s_enabledLastFrame) {
            app.width = app.savedWidth;
            app.height = app.savedHeight;
        }
        if (app.width <= 0 || app.height <= 0) {
            app.width = WindowWidth();
            app.height = WindowHeight();
        }
        if (app.surfaceId < 0 || !GR_Surface_Exists(app.surfaceId)) {
            app.surfaceId = GR_Surface_Create(app.width, app.height, -1, kSurfaceDefaultFormat);
            GR_Surface_SetApplicationSurface(app.surfaceId >= 0 ? app.surfaceId : kNoApplicationSurface);
            if (app.surfaceId < 0) app.surfaceId = APPLICATION_SURFACE_NONE;
        }
        int32_t w = 0, h = 0;
        if (GR_Surface_TakeApplicationResize(&w, &h) && app.surfaceId >= 0) {
            GR_Surface_Resize(app.surfaceId, w, h);
            app.width = w;
            app.height = h;
        }
    } else {
        app.width = WindowWidth();
        app.height = WindowHeight();
        if (app.surfaceId >= 0 && GR_Surface_Exists(app.surfaceId)) GR_Surface_Free(app.surfaceId, true);
        app.surfaceId = APPLICATION_SURFACE_NONE;
        GR_Surface_SetApplicationSurface(kNoApplicationSurface);
    }
    s_enabledLastFrame = app.enabled;
    return app.enabled && app.surfaceId >= 0 && GR_Surface_Exists(app.surfaceId);
}

void SetWholeWindowPass(CullRect* r)
{
    const int32_t w = WindowWidth(), h = WindowHeight();
    *r = CullRect{0, 0, static_cast<float>(w), static_cast<float>(h)};
    GR_SetViewport(0, 0, w, h);
    GR_SetSurfaceView(0, 0, static_cast<float>(w), static_cast<float>(h), 0);
}

// Views enabled: each visible view into its port (or its surface).
void DrawViews(CRoom* room)
{
    RoomDrawState& state = RoomDraw_State();
    CCameraManager& cameras = Camera_Manager();
    if (room->m_clearViewportBackground) ClearToWindowColour();
    for (int32_t i = 0; i < ROOM_VIEW_COUNT; ++i) {
        state.viewIndex = i;
        const RoomView& view = room->m_views[i];
        if (!view.visible) continue;
        const float sx = state.viewScaleX, sy = state.viewScaleY;
        bool onSurface = false;
        float portW = static_cast<float>(view.wport), portH = static_cast<float>(view.hport);
        if (view.surfaceId != -1 && GR_Surface_Exists(view.surfaceId)) {
            VertexBuilder_Flush();
            cameras.SetActive(view.cameraID);
            GR_Surface_SetTarget(0, view.surfaceId, -1);
            onSurface = true;
            portW = static_cast<float>(GR_Surface_GetWidth(view.surfaceId));
            portH = static_cast<float>(GR_Surface_GetHeight(view.surfaceId));
            GR_SetViewport(0, 0, static_cast<int32_t>(portW), static_cast<int32_t>(portH));
        } else {
            GR_SetViewport(static_cast<int32_t>(view.xport * sx + 0.5f), static_cast<int32_t>(view.yport * sy + 0.5f),
                           static_cast<int32_t>(view.wport * sx + 0.5f), static_cast<int32_t>(view.hport * sy + 0.5f));
        }
        cameras.SetActive(view.cameraID);
        float passW = portW, passH = portH;
        if (CCamera* camera = cameras.GetActiveCamera()) {
            camera->RunBeginScript();
            camera->Apply();
            passW = camera->viewWidth;
            passH = camera->viewHeight;
        }
        DrawTheRoom(GR_GetCullRect(), passW, passH);
        cameras.SetActive(view.cameraID);
        if (CCamera* camera = cameras.GetActiveCamera()) camera->RunEndScript();
        cameras.SetActiveCamera(nullptr);
        if (onSurface) {
            VertexBuilder_Flush();
            GR_Surface_ResetTarget();
        }
        state.viewScaleX = sx, state.viewScaleY = sy;
    }
    state.viewIndex = 0;
    VertexBuilder_Flush();
}

void DrawWithoutViews(CRoom* room)
{
    const ApplicationSurfaceSettings& app = AppSurface_Settings();
    CCameraManager& cameras = Camera_Manager();
    RoomDraw_State().viewIndex = 0;
    VertexBuilder_Flush();
    GR_SetViewport(0, 0, app.width, app.height);
    GR_SetSurfaceView(0, 0, static_cast<float>(room->m_width), static_cast<float>(room->m_height), 0);
    float passW = static_cast<float>(app.width), passH = static_cast<float>(app.height);
    if (CCamera* camera = cameras.GetActiveCamera()) {
        camera->RunBeginScript();
        camera->Apply();
        passW = camera->viewWidth;
        passH = camera->viewHeight;
    }
    DrawTheRoom(GR_GetCullRect(), passW, passH);
    Camera_SurfaceCamera()->RunEndScript();
    cameras.SetActiveCamera(nullptr);
}

void GuiProjection()
{
    float projection[16];
    Matrix_BuildOrtho(projection, static_cast<float>(WindowWidth()), -static_cast<float>(WindowHeight()), 1.0f,
                      32000.0f);
    GR_Matrix_Set(1, projection);
}

// The GUI view matrix set, its inverse stored as the window-to-GUI mapping;
// the GUI rectangle.
CullRect ApplyGuiView()
{
    float view[16], inverse[16], sx, sy, ox, oy;
    const CullRect r = GUI_BuildViewMatrices(view, inverse, &sx, &sy, &ox, &oy);
    GR_Matrix_Set(0, view);
    std::memcpy(GR_ScreenToRoomMatrix(), inverse, sizeof inverse);
    return r;
}

void GuiPass()
{
    RoomDrawState& state = RoomDraw_State();
    state.inGuiPass = true;
    GR_SetViewport(0, 0, WindowWidth(), WindowHeight());
    GuiProjection();
    const CullRect r = ApplyGuiView();
    state.visible = r;
    // UI layers laid out in GUI space come with the UI layer module.
    Layer_PerformDrawEvent(r, EVENT_DRAW, kDrawBegin, LAYER_MASK_GUI);
    UpdateActiveLists();
    Layer_PerformDrawEvent(r, EVENT_DRAW, kDrawGuiBegin, LAYER_MASK_ROOM);
    UpdateActiveLists();
    state.visible = r;
    Layer_DrawAll(LAYER_MASK_GUI);
    UpdateActiveLists();
    Layer_PerformDrawEvent(r, EVENT_DRAW, kDrawGui, LAYER_MASK_ROOM);
    UpdateActiveLists();
    Layer_PerformDrawEvent(r, EVENT_DRAW, kDrawEnd, LAYER_MASK_GUI);
    UpdateActiveLists();
    Layer_PerformDrawEvent(r, EVENT_DRAW, kDrawGuiEnd, LAYER_MASK_ROOM);
    UpdateActiveLists();
    state.inGuiPass = false;
}

// The cursor sprite at the mouse, in window pixels, never culled.
void DrawCursor()
{
    const int32_t image = s_cursorImage++;
    const CSprite* sprite = Sprite_Lookup(Run_Variables().cursorSprite);
    if (sprite == nullptr) return;
    float view[16];
    Matrix_Identity(view);
    view[12] = -static_cast<float>(WindowWidth()) * 0.5f;
    view[13] = -static_cast<float>(WindowHeight()) * 0.5f;
    view[14] = 16000.0f;
    GR_Matrix_Set(0, view);
    const bool cullOff = Draw_SpriteCullOff();
    Draw_SetSpriteCullOff(true);
    sprite->DrawGeneral(static_cast<float>(image), static_cast<float>(Window_GetMouseX()),
                        static_cast<float>(Window_GetMouseY()), 1, 1, 0, 0xFFFFFF, 1);
    Draw_SetSpriteCullOff(cullOff);
}

}  // namespace

void DrawTheRoom(const CullRect& visible, float /*width*/, float /*height*/)
{
    RoomDrawState& state = RoomDraw_State();
    state.visible = visible;
    CRoom* room = Room_Current();
    if (room != nullptr && room->m_clearDisplayBuffer) GR_D3D_Clear(0, 1.0f, 0, 6);
    // View-space UI layers are laid out by the UI layer module, when it exists.
    Layer_PerformDrawEvent(visible, EVENT_DRAW, kDrawBegin, LAYER_MASK_ROOM);
    UpdateActiveLists();
    state.visible = visible;
    Layer_DrawAll(LAYER_MASK_ROOM);
    UpdateActiveLists();
    Layer_PerformDrawEvent(visible, EVENT_DRAW, kDrawEnd, LAYER_MASK_ROOM);
    UpdateActiveLists();
}

void DrawRoom()
{
    RoomDrawState& state = RoomDraw_State();
    const bool onSurface = PrepareApplicationSurface();
    const ApplicationSurfaceSettings& app = AppSurface_Settings();
    CRoom* room = Room_Current();

    CullRect whole;
    SetWholeWindowPass(&whole);
    state.viewScaleX = state.viewScaleY = 1.0f;
    const bool clearBuffer = room != nullptr && room->m_clearDisplayBuffer;
    const bool preCleared = Layer_PerformPreDraw(whole, EVENT_DRAW, kPreDraw, clearBuffer);
    UpdateActiveLists();
    bool deferredClear = false;
    if (clearBuffer && !preCleared) {
        if (onSurface) deferredClear = true;
        else ClearToWindowColour();
    }
    if (onSurface) GR_Surface_SetTarget(0, app.surfaceId, -1);

    View_UpdateAll();
    ViewPort_GetScale(&state.viewScaleX, &state.viewScaleY);
    if (room != nullptr) {
        if (room->m_enableViews) DrawViews(room);
        else DrawWithoutViews(room);
    }
    if (onSurface) GR_Surface_ResetTarget();

    // Post Draw on the back buffer.
    GR_SetViewport(0, 0, WindowWidth(), WindowHeight());
    GR_SetView2D(0, 0, static_cast<float>(WindowWidth()), static_cast<float>(WindowHeight()), 0);
    SetWholeWindowPass(&whole);
    const float keptX = state.viewScaleX, keptY = state.viewScaleY;
    state.viewScaleX = state.viewScaleY = 1.0f;
    if (deferredClear) ClearToWindowColour();
    Layer_PerformDrawEvent(whole, EVENT_DRAW, kPostDraw, LAYER_MASK_ROOM);
    UpdateActiveLists();
    state.viewScaleX = keptX, state.viewScaleY = keptY;
    Draw_SetCurrentDepth(0);

    if (app.drawEnabled && onSurface)
        AppSurface_DrawToBackBuffer(app.surfaceId, 0, 0, WindowWidth(), WindowHeight(), s_keepAspect, true);

    GuiPass();

    if (GR_Surface_StackCount() != 0) {
        Error_Raise("Unbalanced surface stack. You MUST use surface_reset_target() for each set. {%d}\n",
                    GR_Surface_StackCount());
        return;
    }
    DrawCursor();
    state.viewIndex = 0;
}

CullRect GUI_BuildViewMatrices(float view[16], float inverse[16], float* xScale, float* yScale, float* xOffset,
                               float* yOffset)
{
    const GuiSettings& gui = Gui_Settings();
    const ApplicationSurfaceSettings& app = AppSurface_Settings();
    const bool hasSurface = app.enabled && app.surfaceId >= 0;
    const float W = static_cast<float>(WindowWidth()), H = static_cast<float>(WindowHeight());
    float wg = static_cast<float>(gui.width), hg = static_cast<float>(gui.height);
    if (wg < 0) wg = hasSurface ? static_cast<float>(app.width) : W;
    if (hg < 0) hg = hasSurface ? static_cast<float>(app.height) : H;
    int32_t l, t, rt, b;
    Window_GetAppSurfaceRect(&l, &t, &rt, &b);
    float sx, sy, ox, oy;
    if (!gui.maximise) {
        sx = wg > 0 ? (rt - l) / wg : 1.0f;
        sy = hg > 0 ? (b - t) / hg : 1.0f;
        ox = -(rt - l) * 0.5f;
        oy = -(b - t) * 0.5f;
    } else {
        sx = gui.xScale, sy = gui.yScale;
        ox = gui.xOffset != -1.0f ? gui.xOffset - std::floor(W * 0.5f) : -std::floor(W * 0.5f);
        oy = gui.yOffset != -1.0f ? gui.yOffset - std::floor(H * 0.5f) : -std::floor(H * 0.5f);
    }
    if (sx == 0) sx = 1;
    if (sy == 0) sy = 1;
    for (int k = 0; k < 16; ++k) view[k] = inverse[k] = (k % 5 == 0) ? 1.0f : 0.0f;
    view[0] = sx, view[5] = sy;
    view[12] = ox, view[13] = oy, view[14] = 16000.0f;
    inverse[0] = 1 / sx, inverse[5] = 1 / sy;
    inverse[12] = -(W * 0.5f + ox) / sx;
    inverse[13] = -(H * 0.5f + oy) / sy;
    inverse[14] = -1.0f;
    *xScale = sx, *yScale = sy, *xOffset = ox, *yOffset = oy;
    const auto whole = [](double v) { return static_cast<float>(static_cast<int64_t>(v)); };
    return CullRect{whole(std::floor((-W / 2 - ox) / sx)), whole(std::floor((-H / 2 - oy) / sy)),
                    whole(std::ceil((W / 2 - ox) / sx)), whole(std::ceil((H / 2 - oy) / sy))};
}

void GR_SetGUIView()
{
    GR_SetViewport(0, 0, WindowWidth(), WindowHeight());
    GuiProjection();
    RoomDraw_State().visible = ApplyGuiView();
}

void AppSurface_DrawToBackBuffer(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, bool keepAspect,
                                 bool restoreStates)
{
    VertexBuilder_Flush();
    if (GR_Surface_GetD3D(id) == nullptr) return;
    const float sw = static_cast<float>(GR_Surface_GetWidth(id)), sh = static_cast<float>(GR_Surface_GetHeight(id));
    if (sw <= 0 || sh <= 0) return;
    ShaderAsset* previous = Shader_GetPending();
    if (restoreStates) {
        static constexpr int32_t kOff[] = {RS_CULLMODE, RS_ZTESTENABLE, RS_LIGHTINGENABLE, RS_FOGENABLE,
                                           RS_BLENDENABLE, RS_ALPHATESTENABLE, RS_STENCILENABLE};
        // Pushed, so that the game's own states come back whole afterwards.
        RenderStateManager::PushStates();
        for (int32_t state : kOff) RenderStateManager::SetRenderState(state, 0);
        Shader_SetCurrent(nullptr);
        GR_Shader_Reset();
    }
    float dx = static_cast<float>(x), dy = static_cast<float>(y);
    float dw = static_cast<float>(width), dh = static_cast<float>(height);
    if (keepAspect) {
        const float fit = dw / (sw / sh);
        if (dh > fit) {
            dh = sh / sw * static_cast<float>(width);
            dy = y + (height - dh) / 2;
        } else if (dh < fit) {
            dw = sw / sh * static_cast<float>(height);
            dx = x + (width - dw) / 2;
        }
    }
    GR_Surface_DrawStretched(id, dx, dy, dw, dh, 0xFFFFFF, 1.0f);
    VertexBuilder_Flush();
    if (restoreStates) {
        RenderStateManager::PopStates(true);
        Shader_SetCurrent(previous);
        GR_Shader_Reset();
    }
}

void AppSurface_SetKeepAspect(bool keep) { s_keepAspect = keep; }

void RoomDraw_Install()
{
    LayerDraw_Hooks().clearColour = &Window_GetColour;
    TextDraw_Install();
    ViewSetup_InstallSurfaceHooks(&GR_SetGUIView);
}

void RoomDraw_ResetFrameState()
{
    s_enabledLastFrame = true;
    s_cursorImage = 0;
    RoomDraw_ResetState();
}
