// The OpenGL core-profile entry points, for the files of this layer only.
// The GL vendor-neutral dispatch library exports every core function, so the
// prototypes are called directly whichever context (EGL or SDL) is current.
#pragma once

#ifndef GL_GLEXT_PROTOTYPES
#define GL_GLEXT_PROTOTYPES 1
#endif
#include <GL/glcorearb.h>
