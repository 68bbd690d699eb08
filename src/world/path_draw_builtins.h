// draw_path: a path asset drawn as a line strip in the draw colour.
#pragma once

#include "runtime/builtin_signature.h"

BUILTIN(F_DrawPath);
