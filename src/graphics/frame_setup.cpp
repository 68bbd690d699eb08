#include "graphics/frame_setup.h"

#include <algorithm>

#include "graphics/display_device.h"
#include "graphics/graphics_seams.h"
#include "graphics/matrices.h"
#include "graphics/presentation.h"
#include "graphics/render_state_block.h"
#include "graphics/render_state_ids.h"
#include "graphics/render_state_manager.h"
#include "graphics/view_culling.h"

namespace {

FrameSetupState s_frame;
FrameSetupHooks s_hooks;

int64_t Now() { return Display_Backend().clock ? Display_Backend().clock() : 0; }

// Reduces a size to the window's client size.
void FitToClient(int32_t* width, int32_t* height)
{
    const DisplayWindowState w = Display_ReadWindow();
    *width = std::min(*width, w.clientWidth);
    *height = std::min(*height, w.clientHeight);
}

void ClearAll()
{
    GfxDevice* device = GR_Device();
    if (device && Display_Backend().clearBackBuffer)
        Display_Backend().clearBackBuffer(device, 7, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0);
}

void EndFrameDrawing()
{
    if (s_frame.inFrame) DebugOverlay_EndFrame();
    if (GR_Device()) {
        Graphics_FlushBatch();
        if (s_hooks.endBatchFrame) s_hooks.endBatchFrame();
    }
    s_frame.inFrame = false;
}

}  // namespace

FrameSetupState& FrameSetup_State() { return s_frame; }
FrameSetupHooks& FrameSetup_Hooks() { return s_hooks; }
void FrameSetup_ResetState() { s_frame = FrameSetupState(); }

void GR_D3D_InitDebugOverlay() {}
void DebugOverlay_BeginFrame() {}
void DebugOverlay_EndFrame() {}
void DebugOverlay_Reset() {}
void Profiler_BeginBlock(int32_t) {}
void Profiler_EndBlock(int32_t) {}

bool GR_D3D_Init(PlatformWindow* window, int32_t width, int32_t height, uint32_t screenFlags)
{
    FitToClient(&width, &height);
    s_frame.displayWidth = width;
    s_frame.displayHeight = height;
    const bool ok = GR_D3D_InitDisplay(window, width, height, screenFlags);
    float identity[16];
    Matrix_Identity(identity);
    GR_Matrix_SetAll(identity, nullptr, nullptr);
    if (s_hooks.emptyTextureTable) s_hooks.emptyTextureTable();
    RenderStateManager::Init();
    const DisplayDevice& d = Display_Device();
    if (d.device) {
        RenderState_SetDefaults();
        if (s_hooks.setupStateBlock) s_hooks.setupStateBlock();
        RenderStateManager::SetRenderState(RS_BLENDENABLE, 1);
        if (Graphics_Seams().setTexture) Graphics_Seams().setTexture(0, nullptr);
        else RenderStateManager::SetTexture(0, nullptr);
        GR_SetTextureFiltering((screenFlags & kScreenFlagLinearFiltering) != 0);
        Graphics_FlushBatch();
        RenderStateManager::ApplyAllStates();
    }
    ClearAll();
    if (d.device) {
        Graphics_FlushBatch();
        s_frame.viewport = {0, 0, d.backBufferWidth, d.backBufferHeight};
        GR_D3D_SetViewport(0, 0, d.backBufferWidth, d.backBufferHeight);
    }
    GR_SetView2D(0.0f, 0.0f, static_cast<float>(d.backBufferWidth), static_cast<float>(d.backBufferHeight), 0.0f);
    GR_D3D_InitDebugOverlay();
    // The white texture that untextured drawing samples (the texture side makes it).
    if (s_frame.whiteTexture < 0 && s_hooks.createWhiteTexture) s_frame.whiteTexture = s_hooks.createWhiteTexture();
    return ok;
}

void FrameSetup_FreeWhiteTexture()
{
    if (s_frame.whiteTexture >= 0 && s_hooks.freeTexture) s_hooks.freeTexture(s_frame.whiteTexture);
    s_frame.whiteTexture = -1;
}

bool GR_ResetDisplay()
{
    if (Display_Hooks().freeAllSurfaces) Display_Hooks().freeAllSurfaces();
    GR_D3D_Reset();
    ClearAll();
    RenderStateManager::ApplyAllStates();
    return true;
}

bool GR_D3D_StartFrame()
{
    if (GR_Device() == nullptr) return false;
    Profiler_BeginBlock(25);
    Presentation_State().flippedThisFrame = false;
    if (!s_frame.inFrame) {
        if (s_hooks.beginFrameTargets) s_hooks.beginFrameTargets();
        s_frame.inFrame = true;
        DebugOverlay_BeginFrame();
    }
    Profiler_EndBlock(25);
    return true;
}

bool GR_D3D_EndFrame(bool present)
{
    if (GR_Device() == nullptr) return false;
    Profiler_BeginBlock(26);
    EndFrameDrawing();
    s_frame.drawEndTime = Now();
    if (present) {
        const int64_t start = Now();
        Flip();
        s_frame.presentTime = Now() - Presentation_State().presentWait - start;
    } else {
        FramePacing_Sleep();
        s_frame.presentTime = 0;
    }
    Profiler_EndBlock(26);
    return true;
}

void GR_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    if (GR_Device() == nullptr) return;
    Graphics_FlushBatch();
    s_frame.viewport = {x, y, width, height};
    GR_D3D_SetViewport(x, y, width, height);
}

void GR_SetDisplaySize(int32_t width, int32_t height)
{
    FitToClient(&width, &height);
    if (width == s_frame.displayWidth && height == s_frame.displayHeight) return;
    s_frame.displayWidth = width;
    s_frame.displayHeight = height;
    if (GR_Device()) {
        Graphics_FlushBatch();
        s_frame.viewport = {0, 0, width, height};
        GR_D3D_SetViewport(0, 0, width, height);
    }
    GR_SetView2D(0.0f, 0.0f, static_cast<float>(width), static_cast<float>(height), 0.0f);
}

void GR_GetDisplaySize(int32_t* width, int32_t* height)
{
    if (width) *width = s_frame.displayWidth;
    if (height) *height = s_frame.displayHeight;
}

void GR_D3D_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height)
{
    s_frame.deviceViewport = {x, y, width, height};
    if (GR_Device() && Display_Backend().setViewport) Display_Backend().setViewport(GR_Device(), x, y, width, height);
    // Every viewport change also resets the scissor to it.
    GR_D3D_SetScissor(x, y, width, height);
}

void GR_D3D_SetScissor(int32_t x, int32_t y, int32_t width, int32_t height)
{
    s_frame.scissor = {x, y, width, height};
    if (GR_Device() && Display_Backend().setScissor) Display_Backend().setScissor(GR_Device(), x, y, width, height);
}

Subsystem GraphicsDevice_Subsystem() { return {.name = "graphics device", .free = &GR_D3D_Finalise}; }
