// Two drawing values that scripts read and write directly: the depth new
// vertices are drawn at, and the switch that stops sprites being culled
// against the view. Both start at 0. Main thread only.
#pragma once

float Draw_GetCurrentDepth();
// Clamped to -16000 .. 16000.
void Draw_SetCurrentDepth(float depth);
// Unclamped, as gpu_set_depth sets it.
void Draw_SetCurrentDepthRaw(float depth);
bool Draw_SpriteCullOff();
void Draw_SetSpriteCullOff(bool off);
// Both back to 0 (a new game).
void Draw_ResetValues();
