// The drawing state every primitive and textured quad reads: the draw
// colour packed with the draw alpha, the corner colours of textured quads
// (with the corner ids a shader may ask for), the depth written into every
// vertex, and the global texture scale that shrinks scalable images when
// they are decoded. Main thread only.
#pragma once

#include <cstdint>

// The packed draw colour: the draw alpha byte in bits 24..31 over the
// colour's 0xBBGGRR. Opaque black at start.
void GR_Draw_SetColour(uint32_t colour);
// The colour (0xBBGGRR) a reset of the drawing state returns to, opaque;
// -1 for the start colour. The game's options set it.
void DrawState_SetResetColour(int64_t colour);
int64_t DrawState_ResetColour();
// Alpha clamped to 0..1; the byte is alpha x 255 truncated.
void GR_Draw_SetAlpha(double alpha);
uint32_t GR_Draw_GetColour();
double GR_Draw_GetAlpha();
int32_t GR_Draw_GetAlphaByte();

// alpha << 24 | (colour & 0xFFFFFF).
uint32_t Colour_CombineAlpha(uint32_t colour, int32_t alphaByte);
// Alpha clamped to 0..1, times 255, truncated.
int32_t Colour_AlphaToByte(double alpha);

// Whether four-colour quads carry their corner number in the lowest bits of
// red (bit 0) and blue (bit 1).
void GR_Draw_SetCornerIdFlag(bool on);
bool GR_Draw_GetCornerIdFlag();
// The four corner colours (top-left, top-right, bottom-right, bottom-left)
// of a quad drawn in the colour (0xBBGGRR) at the alpha (0..1), with corner
// ids when the flag is on. Valid until the next call.
const uint32_t* GR_Draw_MakeQuadColours(uint32_t colour, double alpha);

// The depth clamped to -16000 .. 16000.
float Depth_Clamp(float depth);
// Stores the clamped depth as the z of every vertex drawn from now on.
void Draw_SetCurrentDepth(float depth);
// Unclamped, as gpu_set_depth sets it.
void Draw_SetCurrentDepthRaw(float depth);
float Draw_GetCurrentDepth();
// The switch that stops sprites being culled against the view (off at start).
bool Draw_SpriteCullOff();
void Draw_SetSpriteCullOff(bool off);

// The global texture scale: a power of two, 1 at start. Scalable images are
// halved while it (halved each time) is at least 2.
void Texture_SetGlobalScale(int32_t scale);
int32_t Texture_GetGlobalScale();

// Everything back to the start values (a new game of the restart loop).
void DrawState_Reset();
