// Surfaces: off-screen colour targets scripts draw into and draw from, each
// a colour texture page (and, while the depth switch is on, a depth page)
// of the texture table, filed by id in a 128-bucket table. The surface stack
// sits on the render-target stack and brings back, at each reset, the
// targets, viewport and view that the matching set replaced.
//
// The texture pages live above this library: their creation, freeing and
// device textures are reached through the graphics seams, and the camera
// the view belongs to through SurfaceCameraHooks. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/lifecycle.h"

struct D3DTexture;

// The application surface id while there is none.
constexpr int32_t kNoApplicationSurface = static_cast<int32_t>(0xFEEEDEADu);
constexpr int32_t kSurfaceStackLevels = 17;
constexpr int32_t kSurfaceDefaultFormat = 6;
constexpr int32_t kSurfaceDepthFormat = 8;
constexpr int32_t kSurfaceMaxSide = 8192;

struct SurfaceRecord {
    int32_t id;
    int32_t texture;       // colour page, -1 none
    int32_t depthTexture;  // depth page, -1 none
    int32_t width;
    int32_t height;
};

// What the stack needs of the camera layer; an entry left null acts as if
// no camera were active.
struct SurfaceCameraState {
    int32_t id = -1;
    float view[5] = {-1, -1, -1, -1, -1};  // x, y, width, height, angle
    float viewMatrix[16] = {};
    float projMatrix[16] = {};
};
struct SurfaceCameraHooks {
    // The active camera's id, view rectangle and matrices; false when none.
    bool (*captureActive)(SurfaceCameraState* out) = nullptr;
    // Makes the camera current with the saved matrices and applies it;
    // false when the camera no longer exists.
    bool (*restoreCamera)(const SurfaceCameraState& saved) = nullptr;
    // A 2D view on the active camera (or the device's view without one).
    void (*setView2D)(const float view[5]) = nullptr;
    // A 2D view of a surface on the engine's surface camera, made current.
    void (*setSurfaceView)(float x, float y, float width, float height, float angle) = nullptr;
    // The id of the engine's surface camera, -1 none.
    int32_t (*surfaceCameraId)() = nullptr;
    // Whether the frame's GUI pass is being drawn, and restoring its view.
    bool (*inGuiPass)() = nullptr;
    void (*setGuiView)() = nullptr;
};
SurfaceCameraHooks& Surface_CameraHooks();

// --- The table ---

// A new surface (id < 0) or new textures for an existing record (id >= 0);
// the id, or -1 (the surface is gone when its textures could not be made).
int32_t GR_Surface_Create(int32_t width, int32_t height, int32_t id, int32_t format);
void GR_Surface_Free(int32_t id, bool force);
// Resets the target if the surface is one, frees its textures; the record stays.
SurfaceRecord* GR_Surface_ReleaseTextures(int32_t id);
void GR_Surface_FreeAll();
bool GR_Surface_Resize(int32_t id, int32_t width, int32_t height);
bool GR_Surface_IsOnStack(int32_t id);

bool GR_Surface_Exists(int32_t id);
SurfaceRecord* GR_Surface_Get(int32_t id);
int32_t GR_Surface_GetTexture(int32_t id);
int32_t GR_Surface_GetDepthTexture(int32_t id);
bool GR_Surface_HasDepth(int32_t id);
int32_t GR_Surface_GetWidth(int32_t id);
int32_t GR_Surface_GetHeight(int32_t id);
int32_t GR_Surface_GetFormat(int32_t id);
// The device texture of the surface's colour (or depth) page; none when it
// has none.
D3DTexture* GR_Surface_GetD3D(int32_t id);
D3DTexture* GR_Surface_GetDepthD3D(int32_t id);
int32_t GR_Surface_Count();
// Every id ever handed out is below it (what a surface reference may name).
int32_t Surface_SlotCount();

bool GR_Surface_IsValidFormat(int32_t format);
const char* GR_Surface_FormatName(int32_t format);

// The switch that gives new surfaces a depth buffer (on at start).
void GR_Surface_SetDepthEnabled(bool on);
bool GR_Surface_GetDepthEnabled();

// The application surface id (kNoApplicationSurface when none) and its
// cached size.
int32_t GR_Surface_GetApplicationSurface();
void GR_Surface_SetApplicationSurface(int32_t id);
// A size a script asked of the application surface, carried out by the
// frame's drawing; false when none is pending. Taking it clears it.
void GR_Surface_RequestApplicationResize(int32_t width, int32_t height);
bool GR_Surface_TakeApplicationResize(int32_t* width, int32_t* height);

// --- Targets ---

bool GR_Surface_SetTarget(int32_t stage, int32_t id, int32_t depthId);
bool GR_Surface_SetTargetDirect(int32_t id, int32_t depthId);
bool GR_Surface_ResetTarget();
int32_t GR_Surface_GetTarget();
int32_t GR_Surface_GetTargetDepth();
int32_t GR_Surface_GetTargetExt(int32_t stage);
int32_t GR_Surface_StackCount();
void GR_Surface_ForgetCamera(int32_t cameraId);

// --- Read-back ---

// The rectangle's RGBA8 pixels (width x height x 4 bytes, transparent black
// where the surface is not); none without a device texture, for another
// format than rgba8unorm, a side <= 0 or a block above the read-back bound.
std::unique_ptr<uint8_t[]> GR_Surface_ReadPart(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);

// Everything back to the start (tests); frees nothing.
void Surfaces_ResetState();
// Its row of the engine's lifecycle table: every surface goes at the end of a game.
Subsystem Surfaces_Subsystem();
