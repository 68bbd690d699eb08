// Bringing the graphics up, bracketing each frame's drawing, and the
// viewport, scissor and display size the drawing code works in. The 2D view
// and the cull rectangle are view_culling.h.
#pragma once

#include <cstdint>

#include "runtime/lifecycle.h"

struct PlatformWindow;

struct ViewportRect {
    int32_t x = -1;
    int32_t y = -1;
    int32_t width = -1;
    int32_t height = -1;
};

struct FrameSetupState {
    int32_t displayWidth = 640;
    int32_t displayHeight = 480;
    ViewportRect viewport;        // last set through GR_SetViewport, GR_D3D_Init or GR_SetDisplaySize
    ViewportRect deviceViewport;  // last given to the device
    ViewportRect scissor;
    int32_t whiteTexture = -1;  // the 1 x 1 white texture's index; -1 none
    bool inFrame = false;
    int64_t drawEndTime = 0;  // clock at the end of the frame's drawing
    int64_t presentTime = 0;
};
FrameSetupState& FrameSetup_State();

// The graphics start-up; false without a device (the game does not start).
bool GR_D3D_Init(PlatformWindow* window, int32_t width, int32_t height, uint32_t screenFlags);
bool GR_ResetDisplay();
bool GR_D3D_StartFrame();
bool GR_D3D_EndFrame(bool present);
void GR_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void GR_SetDisplaySize(int32_t width, int32_t height);
void GR_GetDisplaySize(int32_t* width, int32_t* height);
// The device viewport (the scissor follows it) and the device scissor; no
// clamping here, negative sizes become 0 at the device.
void GR_D3D_SetViewport(int32_t x, int32_t y, int32_t width, int32_t height);
void GR_D3D_SetScissor(int32_t x, int32_t y, int32_t width, int32_t height);

// What the texture side makes and binds for the frame; installed by it.
struct FrameSetupHooks {
    // The 1 x 1 opaque white RGBA8 texture (GR_Texture_Create); its index or -1.
    int32_t (*createWhiteTexture)() = nullptr;
    void (*freeTexture)(int32_t index) = nullptr;  // GR_Texture_Free
    void (*emptyTextureTable)() = nullptr;         // GR_Texture_ClearTable
    // Frame begin: reset the 8 stage bindings and make the window-sized
    // colour target the render target.
    void (*beginFrameTargets)() = nullptr;
    // The end of the frame's batch (VertexBuilder_EndFrame).
    void (*endBatchFrame)() = nullptr;
    // The default state block of the device (blending on and the rest).
    void (*setupStateBlock)() = nullptr;
};
FrameSetupHooks& FrameSetup_Hooks();
void FrameSetup_FreeWhiteTexture();

// The debug overlay's and the profiler's places in the frame (nothing yet).
void GR_D3D_InitDebugOverlay();
void DebugOverlay_BeginFrame();
void DebugOverlay_EndFrame();
void DebugOverlay_Reset();
void Profiler_BeginBlock(int32_t block);
void Profiler_EndBlock(int32_t block);

// Back to the start values (tests).
void FrameSetup_ResetState();

// Its row of the engine's lifecycle table: the device and what it made, at the end of a game.
Subsystem GraphicsDevice_Subsystem();
