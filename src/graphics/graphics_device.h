// The graphics start as the start-up calls it: the device on the main window,
// its adapter logged on the debug console. The drawing code that will own the
// device builds on platform/gfx.
#pragma once

#include <cstdint>

#include "runtime/lifecycle.h"

class GfxDevice;
struct PlatformWindow;

// Creates the device. A windowed run without a device cannot go on (false);
// a headless run logs the reason and goes on without one, since it never
// presents a frame.
bool GR_D3D_Init(PlatformWindow* window, int32_t width, int32_t height, uint32_t infoFlags);
void GR_D3D_Free();
GfxDevice* GR_Device();
// Starts and ends a frame on the device (no drawing yet): clear, present.
void GR_D3D_StartFrame();
void GR_D3D_EndFrame(bool present);

// Its row of the engine's lifecycle table: the device and the textures it made, at the end of a game.
Subsystem GraphicsDevice_Subsystem();
