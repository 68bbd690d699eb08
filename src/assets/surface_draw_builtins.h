// The surface rows that stand on the texture pages: drawing a surface
// through the textured-quad routines, saving one (or the screen) as a PNG. The surface
// table itself is the graphics library's.
#pragma once

#include <cstdint>
#include <memory>

#include "runtime/builtin_signature.h"

class TBitmap;

// What screen saving asks of the window (the runner installs them): the
// application surface's rectangle in the back buffer, and the client size.
// Without them the screen-saving rows save nothing.
struct ScreenSaveHooks {
    void (*appSurfaceRect)(int32_t* x1, int32_t* y1, int32_t* x2, int32_t* y2) = nullptr;
    void (*clientSize)(int32_t* width, int32_t* height) = nullptr;
};
ScreenSaveHooks& ScreenSave_Hooks();

// The rectangle of an rgba8unorm surface as a new 32-bit bitmap (transparent
// black where the surface is not); none for an unknown surface, another
// format, a side <= 0 or a block above the read-back bound.
std::unique_ptr<TBitmap> GR_Surface_Screenshot_Part(int32_t id, int32_t x, int32_t y, int32_t width, int32_t height);

// The surface drawn through the texture page routines; false (nothing
// drawn) for an unknown surface.
bool GR_Surface_Draw(int32_t id, float x, float y);
bool GR_Surface_DrawExt(int32_t id, float x, float y, float xscale, float yscale, float angle, uint32_t colour,
                        float alpha);
bool GR_Surface_DrawStretched(int32_t id, float x, float y, float width, float height, uint32_t colour, float alpha);
// Raises "Trying to use non-existing surface." for an unknown surface.
bool GR_Surface_DrawPart(int32_t id, float left, float top, float width, float height, float x, float y,
                         float xscale, float yscale, uint32_t colour, float alpha);
bool GR_Surface_DrawGeneral(int32_t id, float left, float top, float width, float height, float x, float y,
                            float xscale, float yscale, float angle, uint32_t c1, uint32_t c2, uint32_t c3,
                            uint32_t c4, float alpha);

BUILTIN(F_DrawSurface);
BUILTIN(F_DrawSurfaceExt);
BUILTIN(F_DrawSurfaceStretched);
BUILTIN(F_DrawSurfaceStretchedExt);
BUILTIN(F_DrawSurfacePart);
BUILTIN(F_DrawSurfacePartExt);
BUILTIN(F_DrawSurfaceGeneral);
BUILTIN(F_DrawSurfaceTiled);
BUILTIN(F_DrawSurfaceTiledExt);
BUILTIN(F_SurfaceSave);
BUILTIN(F_SurfaceSavePart);

BUILTIN(F_ScreenSave);
BUILTIN(F_ScreenSavePart);

// The graphics module's blocks: screen capture, surface drawing, and the two
// surface-saving rows of the surface-file block.
void ScreenSave_AddRows();
void SurfaceDraw_AddRows();
void SurfaceSave_AddRows();
// All three (tests).
void Function_SurfaceDraw_Init();
