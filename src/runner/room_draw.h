// The draw phase of a frame: the application surface kept from frame to
// frame, the room drawn once per visible view (or once without views) into
// it, Post Draw and the copy to the back buffer, then the GUI pass in
// window coordinates.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "graphics/view_culling.h"

void DrawRoom();
// One pass over the room: Draw Begin, the layers with their Draw events,
// Draw End. The rectangle is what the pass sees; width and height its size.
void DrawTheRoom(const CullRect& visible, float width, float height);

// The GUI transform: view matrix, its inverse (window to GUI), the scales
// and offsets; returns the GUI rectangle.
CullRect GUI_BuildViewMatrices(float view[16], float inverse[16], float* xScale, float* yScale, float* xOffset,
                               float* yOffset);
// The viewport, projection, view and visible rectangle of the GUI pass.
void GR_SetGUIView();
// Copies the surface to the back buffer rectangle, letterboxed when asked.
void AppSurface_DrawToBackBuffer(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height, bool keepAspect,
                                 bool restoreStates);
// The letterbox switch of the copy (from the game's options).
void AppSurface_SetKeepAspect(bool keep);

// Installs the drawing hooks (clear colour, surface cameras, GUI view).
void RoomDraw_Install();
// The frame-to-frame state back to the start (a new game, tests).
void RoomDraw_ResetFrameState();
