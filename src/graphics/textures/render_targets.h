// The render-target stack (a base level and up to eight pushed levels, each
// four colour targets and a depth target) and the eight texture stages as
// the device sees them, with the checks that keep a texture from being
// sampled while it is drawn into.
#pragma once

#include <cstdint>

#include "graphics/draw_bindings.h"

struct D3DTexture;

constexpr int32_t kRenderTargetLevels = 9;
constexpr int32_t kRenderTargetColourSlots = 4;

// The back buffer of the device (used when a level has no target): its
// framebuffer handle (0 = the window's own), the client size and whether it
// has depth. The display sets it when it makes or resizes the device.
void RenderTargets_SetBackBuffer(uint32_t framebuffer, int32_t width, int32_t height, bool hasDepth);
// The client size last given (the window-sized colour target's size).
void RenderTargets_BackBufferSize(int32_t* width, int32_t* height);
// The targets the batch and the clear draw into, for the top level.
// Applies the top level if needed (its targets set up for this device) and
// fills `out`; false without a device.
bool RenderTargets_Current(RenderTargetBinding* out);

// False when the current level is already 8.
bool PushRenderTarget();
// Drops one level above the base and applies the now current one; true.
bool RestoreRenderTarget();
// False for a stage above 3. Stage 0 also writes the depth slot: the depth
// texture, or the colour texture itself when none is given.
bool SetRenderTarget(int32_t stage, D3DTexture* colour, D3DTexture* depth = nullptr);
void ApplyRenderTargets();
int32_t RenderTargets_Level();
D3DTexture* RenderTargets_Colour(int32_t level, int32_t slot);
D3DTexture* RenderTargets_Depth(int32_t level);
// Whether the texture is a colour target on any level up to the current one.
bool RenderTargets_IsColourTarget(const D3DTexture* texture);
// Removes the texture from the slots of the levels 0..`upTo`.
void RenderTargets_Forget(const D3DTexture* texture, int32_t upTo);
// Back to one empty base level (start-up, tests).
void RenderTargets_Reset();
// The framebuffer attachments may refer to released objects: attach anew.
void RenderTargets_Invalidate();

// Records the texture for the stage with the render-state manager, then binds it.
void Graphics_SetTexture(int32_t stage, D3DTexture* texture);
// Binds a texture (or, for none, the white texture) to a stage. Unless
// forced, the texture the stage holds is not bound again, and a texture that
// is a target of a pushed level is refused with a "bailing" line.
void D3D_SetTextureStage(int32_t stage, D3DTexture* texture, bool force);
void ResetTextureStages();
D3DTexture* TextureStages_Get(int32_t stage);
// Texture binds since start (statistics).
uint32_t TextureStages_SwapCount();
