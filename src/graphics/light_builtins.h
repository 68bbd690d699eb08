// The script built-ins of the fixed-function lights: argument reading with
// their error texts; the lights live in lights.h.
#pragma once

#include "runtime/builtin_signature.h"

BUILTIN(F_DrawLightDefineAmbient);
BUILTIN(F_DrawLightDefineDirection);
BUILTIN(F_DrawLightDefinePoint);
BUILTIN(F_DrawLightEnable);
BUILTIN(F_DrawSetLighting);
BUILTIN(F_DrawLightGetAmbient);
BUILTIN(F_DrawLightGet);
BUILTIN(F_DrawGetLighting);
