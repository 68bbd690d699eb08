// The surface built-ins (life, queries, targets, copies and pixel reads):
// argument reading with their error texts over the surface table.
#pragma once

#include "runtime/builtin_signature.h"

BUILTIN(F_SurfaceCreate);
BUILTIN(F_SurfaceCreateExt);
BUILTIN(F_SurfaceFree);
BUILTIN(F_SurfaceExists);
BUILTIN(F_SurfaceFormatIsSupported);
BUILTIN(F_SurfaceGetFormat);
BUILTIN(F_SurfaceGetWidth);
BUILTIN(F_SurfaceGetHeight);
BUILTIN(F_SurfaceGetTexture);
BUILTIN(F_SurfaceGetTextureDepth);
BUILTIN(F_SurfaceHasDepth);
BUILTIN(F_SurfaceDepthDisable);
BUILTIN(F_SurfaceGetDepthDisable);
BUILTIN(F_SurfaceResize);
BUILTIN(F_SurfaceSetTarget);
BUILTIN(F_SurfaceSetTargetExt);
BUILTIN(F_SurfaceResetTarget);
BUILTIN(F_SurfaceGetTarget);
BUILTIN(F_SurfaceGetTargetDepth);
BUILTIN(F_SurfaceGetTargetExt);
BUILTIN(F_SurfaceCopy);
BUILTIN(F_SurfaceCopyPart);
BUILTIN(F_SurfaceGetPixel);
BUILTIN(F_SurfaceGetPixelExt);

// The graphics module's surface block, and the pixel and copy rows of its
// surface-file block (the saving rows stand on the texture pages).
void Surface_AddRows();
void Surface_AddPixelRows();
// Both (tests).
void Function_Surface_Init();
