// The surface rows that stand on the texture pages: drawing a surface
// through the textured-quad routines, and saving one as a PNG. The surface
// table itself is the graphics library's.
#pragma once

#include <cstdint>

#include "runtime/builtin_signature.h"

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

void Function_SurfaceDraw_Init();
