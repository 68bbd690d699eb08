#include "graphics/draw_values.h"

#include <algorithm>

namespace {
float s_depth = 0.0f;
bool s_spriteCullOff = false;
}  // namespace

float Draw_GetCurrentDepth() { return s_depth; }
void Draw_SetCurrentDepth(float depth) { s_depth = std::clamp(depth, -16000.0f, 16000.0f); }
void Draw_SetCurrentDepthRaw(float depth) { s_depth = depth; }
bool Draw_SpriteCullOff() { return s_spriteCullOff; }
void Draw_SetSpriteCullOff(bool off) { s_spriteCullOff = off; }
void Draw_ResetValues()
{
    s_depth = 0.0f;
    s_spriteCullOff = false;
}
