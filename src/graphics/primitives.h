// The shapes scripts draw (points, lines, rectangles, round rectangles,
// ellipses, triangles, arrows, buttons, health bars), the primitive a
// script builds vertex by vertex, and the clears of the current targets.
// Each writes straight into the draw batch with the white texture, in the
// packed draw colour or in colours given with the draw alpha, at the
// current drawing depth. Colours are 0xBBGGRR. Main thread only.
#pragma once

#include <cstdint>

struct D3DTexture;

// --- Settings ---

// Added to the coordinates of most shapes (1, 1 at start; the game's
// options usually set 0, 0).
void GR_Draw_SetPixelOffsets(float x, float y);
float GR_Draw_GetPixelOffsetX();
float GR_Draw_GetPixelOffsetY();
// Below 4 gives 4, up to 64 rounded down to a multiple of 4, above 64 gives
// 64; the cosine and sine tables are refilled.
void GR_Draw_SetCirclePrecision(int32_t n);
int32_t GR_Draw_GetCirclePrecision();
// Precision 24 and its tables (start-up).
void GR_Draw_InitCircleTables();
float GR_Draw_CircleCos(int32_t i);
float GR_Draw_CircleSin(int32_t i);
uint32_t GR_PackColourRGB(int32_t r, int32_t g, int32_t b);

// --- Shapes ---

void GR_Draw_Point(float x, float y);
void GR_Draw_PointColour(float x, float y, uint32_t colour);
void GR_Draw_Line(float x1, float y1, float x2, float y2);
void GR_Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2);
void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width);
void GR_Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2);
void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, bool outline);
void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, bool outline);
void GR_Draw_RoundRectColourAlpha(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t c1,
                                  uint32_t c2, bool outline);
// Packed colours (alpha included) as given.
void GR_Draw_RoundRectColour(float left, float top, float right, float bottom, float rx, float ry, uint32_t centre,
                             uint32_t edge, bool outline);
void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline);
void GR_Draw_EllipseColourAlpha(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, bool outline);
void GR_Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline);
void GR_Draw_Circle(float x, float y, float r, bool outline);
void GR_Draw_CircleColour(float x, float y, float r, uint32_t c1, uint32_t c2, bool outline);
void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline);
void GR_Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                            uint32_t c3, bool outline);
// amount 0..100; direction 0 from the left, 1 right, 2 top, 3 bottom.
void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t cMin,
                       uint32_t cMid, uint32_t cMax, int32_t direction, bool showBack, bool showBorder);
// A line with a filled head at its end whose length is the smaller of size
// and the line's length; nothing for a line of length 0.
void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size);
// A bevelled button: up raised (light top-left), down sunken.
void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up);

// --- Clears (the batch is drawn first) ---

void GR_Draw_Clear(uint32_t colour);
void GR_Draw_ClearAlpha(uint32_t colour, float alpha);
void GR_Draw_ClearDepth(float depth);
void GR_Draw_ClearStencil(int32_t stencil);
void GR_Draw_ClearExt(bool doColour, uint32_t colour, bool doDepth, float depth, bool doStencil, int32_t stencil);

// --- The primitive a script builds ---

constexpr int32_t kPrimitiveBuilderVertices = 1001;

// An entry's place on its page: u' = u * scaleU + offsetU, likewise v.
struct PrimitiveUVMap {
    float scaleU, offsetU, scaleV, offsetV;
};
// A new primitive of the type drawn with the texture page (-1: white); with
// a map, textured vertices are placed into the entry's rectangle.
void GR_Draw_PrimitiveBegin(int32_t type, int32_t page, const PrimitiveUVMap* map);
void GR_Draw_Vertex(float x, float y);
void GR_Draw_VertexColour(float x, float y, uint32_t colour, float alpha);
void GR_Draw_VertexTexture(float x, float y, float u, float v);
void GR_Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha);
void GR_Draw_PrimitiveEnd();
int32_t GR_Draw_PrimitiveVertexCount();

// A line strip through count points (x, y pairs) in the draw colour and
// alpha, at the drawing depth, as the shapes draw (paths use it).
void GR_Draw_LineStrip(const float* xy, int32_t count);

// Start values of the offsets, precision and builder (a game's end).
void Primitives_Reset();
