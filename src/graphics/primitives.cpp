#include "graphics/primitives.h"

#include <algorithm>
#include <cmath>

#include "graphics/colour_helpers.h"
#include "graphics/draw_state.h"
#include "graphics/graphics_seams.h"
#include "graphics/textures/d3d_texture.h"
#include "graphics/vertex_builder.h"

namespace {

constexpr int32_t kMaxPrecision = 64;

struct PrimitiveState {
    float offsetX = 1.0f;
    float offsetY = 1.0f;
    int32_t precision = 24;
    float cosTable[kMaxPrecision + 1] = {};
    float sinTable[kMaxPrecision + 1] = {};
};

PrimitiveState s_state;

struct Builder {
    int32_t type = 0;
    int32_t page = -1;  // looked up at the end: the page may go in between
    bool mapped = false;
    PrimitiveUVMap map = {};
    int32_t count = 0;
    VertexTexColourPos vertices[kPrimitiveBuilderVertices] = {};
};

Builder s_builder;

void FillCircleTables()
{
    const int32_t n = s_state.precision;
    for (int32_t i = 0; i <= n; ++i) {
        const float angle = static_cast<float>(2 * i) * 3.1415927f / static_cast<float>(n);
        s_state.cosTable[i] = std::cos(angle);
        s_state.sinTable[i] = std::sin(angle);
    }
}

uint32_t WithAlpha(uint32_t colour) { return Colour_CombineAlpha(colour, GR_Draw_GetAlphaByte()); }

VertexPosColour* Alloc16(int32_t type, int32_t count)
{
    return static_cast<VertexPosColour*>(VertexBuilder_AllocVerts(type, WhiteTexture(), VERTEX_FORMAT_POS_COLOUR, count));
}

VertexTexColourPos* Alloc24(int32_t type, int32_t count)
{
    return static_cast<VertexTexColourPos*>(
        VertexBuilder_AllocVerts(type, WhiteTexture(), VERTEX_FORMAT_TEX_COLOUR_POS, count));
}

void Put(VertexPosColour* v, float x, float y, uint32_t colour) { *v = {x, y, Draw_GetCurrentDepth(), colour}; }

// Untextured 24-byte vertices leave u and v as the batch had them: any
// value samples the white texture.
void Put(VertexTexColourPos* v, float x, float y, uint32_t colour)
{
    v->colour = colour;
    v->x = x;
    v->y = y;
    v->z = Draw_GetCurrentDepth();
}

bool IsWhole(float value) { return std::floor(value) == value; }

void PointCore(float x, float y, uint32_t colour)
{
    Put(Alloc16(PR_POINTLIST, 1), x + s_state.offsetX, y + s_state.offsetY, colour);
}

void LineCore(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2)
{
    VertexPosColour* v = Alloc16(PR_LINELIST, 2);
    Put(&v[0], x1 + s_state.offsetX, y1 + s_state.offsetY, c1);
    Put(&v[1], x2 + s_state.offsetX, y2 + s_state.offsetY, c2);
}

void LineWidthCore(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2)
{
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0f) return;
    x1 += s_state.offsetX;
    x2 += s_state.offsetX;
    y1 += s_state.offsetY;
    y2 += s_state.offsetY;
    const float half = width * 0.5f;
    const float p = dx * half / length;
    const float q = dy * half / length;
    VertexPosColour* v = Alloc16(PR_TRIANGLELIST, 6);
    Put(&v[0], x1 - q, y1 + p, c1);
    Put(&v[1], x2 - q, y2 + p, c2);
    Put(&v[2], x2 + q, y2 - p, c2);
    Put(&v[3], x2 + q, y2 - p, c2);
    Put(&v[4], x1 + q, y1 - p, c1);
    Put(&v[5], x1 - q, y1 + p, c1);
}

void TriangleCore(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2, uint32_t c3,
                  bool outline)
{
    const float ox = s_state.offsetX;
    const float oy = s_state.offsetY;
    if (outline) {
        VertexTexColourPos* v = Alloc24(PR_LINESTRIP, 4);
        Put(&v[0], x1 + ox, y1 + oy, c1);
        Put(&v[1], x2 + ox, y2 + oy, c2);
        Put(&v[2], x3 + ox, y3 + oy, c3);
        Put(&v[3], x1 + ox, y1 + oy, c1);
        return;
    }
    VertexTexColourPos* v = Alloc24(PR_TRIANGLELIST, 3);
    Put(&v[0], x1 + ox, y1 + oy, c1);
    Put(&v[1], x2 + ox, y2 + oy, c2);
    Put(&v[2], x3 + ox, y3 + oy, c3);
}

// Rectangle corners for the round-rectangle wrappers: sorted, and a whole
// right or bottom edge nudged so that it lands inside its pixel.
void SortAndNudge(float* x1, float* y1, float* x2, float* y2)
{
    const float left = std::min(*x1, *x2);
    const float top = std::min(*y1, *y2);
    float right = std::max(*x1, *x2);
    float bottom = std::max(*y1, *y2);
    if (IsWhole(right)) right += s_state.offsetX * 0.01f;
    if (IsWhole(bottom)) bottom += s_state.offsetY * 0.01f;
    *x1 = left;
    *y1 = top;
    *x2 = right;
    *y2 = bottom;
}

}  // namespace

// ---------------------------------------------------------------------------
// Settings

void GR_Draw_SetPixelOffsets(float x, float y)
{
    s_state.offsetX = x;
    s_state.offsetY = y;
}
float GR_Draw_GetPixelOffsetX() { return s_state.offsetX; }
float GR_Draw_GetPixelOffsetY() { return s_state.offsetY; }

void GR_Draw_SetCirclePrecision(int32_t n)
{
    if (n < 4) n = 4;
    else if (n > kMaxPrecision) n = kMaxPrecision;
    else n &= ~3;
    s_state.precision = n;
    FillCircleTables();
}

int32_t GR_Draw_GetCirclePrecision() { return s_state.precision; }

void GR_Draw_InitCircleTables()
{
    s_state.precision = 24;
    FillCircleTables();
}

float GR_Draw_CircleCos(int32_t i) { return s_state.cosTable[std::clamp(i, 0, kMaxPrecision)]; }
float GR_Draw_CircleSin(int32_t i) { return s_state.sinTable[std::clamp(i, 0, kMaxPrecision)]; }

uint32_t GR_PackColourRGB(int32_t r, int32_t g, int32_t b)
{
    return (static_cast<uint32_t>(r) & 0xFFu) | (static_cast<uint32_t>(g) & 0xFFu) << 8 |
           (static_cast<uint32_t>(b) & 0xFFu) << 16;
}

// ---------------------------------------------------------------------------
// Shapes

void GR_Draw_Point(float x, float y) { PointCore(x, y, GR_Draw_GetColour()); }
void GR_Draw_PointColour(float x, float y, uint32_t colour) { PointCore(x, y, WithAlpha(colour)); }

void GR_Draw_Line(float x1, float y1, float x2, float y2)
{
    LineCore(x1, y1, x2, y2, GR_Draw_GetColour(), GR_Draw_GetColour());
}

void GR_Draw_LineColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2)
{
    LineCore(x1, y1, x2, y2, WithAlpha(c1), WithAlpha(c2));
}

void GR_Draw_LineWidth(float x1, float y1, float x2, float y2, float width)
{
    LineWidthCore(x1, y1, x2, y2, width, GR_Draw_GetColour(), GR_Draw_GetColour());
}

void GR_Draw_LineWidthColour(float x1, float y1, float x2, float y2, float width, uint32_t c1, uint32_t c2)
{
    LineWidthCore(x1, y1, x2, y2, width, WithAlpha(c1), WithAlpha(c2));
}

void GR_Draw_Rectangle(float x1, float y1, float x2, float y2, bool outline)
{
    const uint32_t c = GR_Draw_GetColour() & 0xFFFFFFu;
    GR_Draw_RectangleColour(x1, y1, x2, y2, c, c, c, c, outline);
}

void GR_Draw_RectangleColour(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, uint32_t c3,
                             uint32_t c4, bool outline)
{
    x2 += s_state.offsetX;
    y2 += s_state.offsetY;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    if (IsWhole(x2)) x2 += s_state.offsetX * 0.01f;
    if (IsWhole(y2)) y2 += s_state.offsetY * 0.01f;
    c1 = WithAlpha(c1);
    c2 = WithAlpha(c2);
    c3 = WithAlpha(c3);
    c4 = WithAlpha(c4);
    if (!outline) {
        VertexTexColourPos* v = Alloc24(PR_TRIANGLELIST, 6);
        Put(&v[0], x1, y1, c1);
        Put(&v[1], x2, y1, c2);
        Put(&v[2], x2, y2, c3);
        Put(&v[3], x2, y2, c3);
        Put(&v[4], x1, y2, c4);
        Put(&v[5], x1, y1, c1);
        return;
    }
    VertexTexColourPos* strip = Alloc24(PR_LINESTRIP, 5);
    Put(&strip[0], x1, y1, c1);
    Put(&strip[1], x2, y1, c2);
    Put(&strip[2], x2, y2, c3);
    Put(&strip[3], x1, y2, c4);
    Put(&strip[4], x1, y1, c1);
    // The corner pixels are lit whatever the rasteriser makes of the strip's ends.
    VertexTexColourPos* points = Alloc24(PR_POINTLIST, 4);
    Put(&points[0], x1, y1, c1);
    Put(&points[1], x2, y1, c2);
    Put(&points[2], x2, y2, c3);
    Put(&points[3], x1, y2, c4);
}

void GR_Draw_RoundRect(float x1, float y1, float x2, float y2, float rx, float ry, bool outline)
{
    SortAndNudge(&x1, &y1, &x2, &y2);
    GR_Draw_RoundRectColour(x1, y1, x2, y2, rx, ry, GR_Draw_GetColour(), GR_Draw_GetColour(), outline);
}

void GR_Draw_RoundRectColourAlpha(float x1, float y1, float x2, float y2, float rx, float ry, uint32_t c1,
                                  uint32_t c2, bool outline)
{
    SortAndNudge(&x1, &y1, &x2, &y2);
    GR_Draw_RoundRectColour(x1, y1, x2, y2, rx, ry, WithAlpha(c1), WithAlpha(c2), outline);
}

void GR_Draw_RoundRectColour(float left, float top, float right, float bottom, float rx, float ry, uint32_t centre,
                             uint32_t edge, bool outline)
{
    left += s_state.offsetX;
    right += s_state.offsetX;
    top += s_state.offsetY;
    bottom += s_state.offsetY;
    const float w = std::fabs(right - left);
    const float h = std::fabs(bottom - top);
    const float a = std::min(w, rx);
    const float b = std::min(h, ry);
    const float cx = (left + right) * 0.5f;
    const float cy = (top + bottom) * 0.5f;
    const float u = w * 0.5f - a * 0.5f;
    const float v = h * 0.5f - b * 0.5f;
    const int32_t n = s_state.precision;

    // The rim: four quarter arcs about the inner corners, the first point again.
    float rim[kMaxPrecision + 6][2];
    int32_t count = 0;
    const float centresX[4] = {cx + u, cx - u, cx - u, cx + u};
    const float centresY[4] = {cy + v, cy + v, cy - v, cy - v};
    for (int32_t quarter = 0; quarter < 4; ++quarter)
        for (int32_t j = quarter * n / 4; j <= (quarter + 1) * n / 4; ++j) {
            rim[count][0] = centresX[quarter] + a * s_state.cosTable[j] * 0.5f;
            rim[count][1] = centresY[quarter] + b * s_state.sinTable[j] * 0.5f;
            ++count;
        }
    rim[count][0] = rim[0][0];
    rim[count][1] = rim[0][1];
    ++count;  // n + 5

    if (outline) {
        VertexTexColourPos* out = Alloc24(PR_LINESTRIP, count);
        for (int32_t k = 0; k < count; ++k) {
            out[k] = {0, 0, edge, rim[k][0], rim[k][1], Draw_GetCurrentDepth()};
        }
        return;
    }
    const int32_t triangles = count - 1;  // n + 4
    VertexTexColourPos* out = Alloc24(PR_TRIANGLELIST, triangles * 3);
    const float z = Draw_GetCurrentDepth();
    for (int32_t k = 0; k < triangles; ++k) {
        out[3 * k] = {0, 0, centre, cx, cy, z};
        out[3 * k + 1] = {0, 0, edge, rim[k][0], rim[k][1], z};
        out[3 * k + 2] = {0, 0, edge, rim[k + 1][0], rim[k + 1][1], z};
    }
}

void GR_Draw_Ellipse(float x1, float y1, float x2, float y2, bool outline)
{
    GR_Draw_EllipseColour(x1, y1, x2, y2, GR_Draw_GetColour(), GR_Draw_GetColour(), outline);
}

void GR_Draw_EllipseColourAlpha(float x1, float y1, float x2, float y2, uint32_t c1, uint32_t c2, bool outline)
{
    GR_Draw_EllipseColour(x1, y1, x2, y2, WithAlpha(c1), WithAlpha(c2), outline);
}

void GR_Draw_EllipseColour(float x1, float y1, float x2, float y2, uint32_t centre, uint32_t edge, bool outline)
{
    x1 += s_state.offsetX;
    x2 += s_state.offsetX;
    y1 += s_state.offsetY;
    y2 += s_state.offsetY;
    const float rx = std::fabs(x1 - x2) * 0.5f;
    const float ry = std::fabs(y1 - y2) * 0.5f;
    const float cx = (x1 + x2) * 0.5f;
    const float cy = (y1 + y2) * 0.5f;
    const int32_t n = s_state.precision;
    const float* cosT = s_state.cosTable;
    const float* sinT = s_state.sinTable;
    if (outline) {
        VertexPosColour* v = Alloc16(PR_LINESTRIP, n + 1);
        for (int32_t i = 0; i <= n; ++i) Put(&v[i], cx + rx * cosT[i], cy + ry * sinT[i], edge);
        return;
    }
    VertexPosColour* v = Alloc16(PR_TRIANGLELIST, 3 * n);
    for (int32_t i = 0; i < n; ++i) {
        Put(&v[3 * i], cx, cy, centre);
        Put(&v[3 * i + 1], cx + rx * cosT[i], cy + ry * sinT[i], edge);
        Put(&v[3 * i + 2], cx + rx * cosT[i + 1], cy + ry * sinT[i + 1], edge);
    }
}

void GR_Draw_Circle(float x, float y, float r, bool outline) { GR_Draw_Ellipse(x - r, y - r, x + r, y + r, outline); }

void GR_Draw_CircleColour(float x, float y, float r, uint32_t c1, uint32_t c2, bool outline)
{
    GR_Draw_EllipseColourAlpha(x - r, y - r, x + r, y + r, c1, c2, outline);
}

void GR_Draw_Triangle(float x1, float y1, float x2, float y2, float x3, float y3, bool outline)
{
    const uint32_t c = GR_Draw_GetColour();
    TriangleCore(x1, y1, x2, y2, x3, y3, c, c, c, outline);
}

void GR_Draw_TriangleColour(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t c1, uint32_t c2,
                            uint32_t c3, bool outline)
{
    TriangleCore(x1, y1, x2, y2, x3, y3, WithAlpha(c1), WithAlpha(c2), WithAlpha(c3), outline);
}

void GR_Draw_Healthbar(float x1, float y1, float x2, float y2, float amount, uint32_t back, uint32_t cMin,
                       uint32_t cMid, uint32_t cMax, int32_t direction, bool showBack, bool showBorder)
{
    if (showBack) {
        GR_Draw_RectangleColour(x1, y1, x2, y2, back, back, back, back, false);
        if (showBorder) GR_Draw_RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
    }
    amount = std::clamp(amount, 0.0f, 100.0f);
    if (amount <= 0.0f) return;
    const float t = amount / 100.0f;
    switch (direction) {
    case 1: x1 = x2 - (x2 - x1) * t; break;
    case 2: y2 = y1 + (y2 - y1) * t; break;
    case 3: y1 = y2 - (y2 - y1) * t; break;
    default: x2 = x1 + (x2 - x1) * t; break;
    }
    const uint32_t colour = amount > 50.0f ? Colour_LerpRGB(cMid, cMax, (amount - 50.0f) / 50.0f)
                                           : Colour_LerpRGB(cMin, cMid, amount / 50.0f);
    GR_Draw_RectangleColour(x1, y1, x2, y2, colour, colour, colour, colour, false);
    if (showBorder) GR_Draw_RectangleColour(x1, y1, x2, y2, 0, 0, 0, 0, true);
}

void GR_Draw_Arrow(float x1, float y1, float x2, float y2, float size)
{
    const float dx = x2 - x1;
    const float dy = y2 - y1;
    const float length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0f) return;
    const float s = std::min(length, size);
    const float l = dx * s / length;
    const float h = dy * s / length;
    const uint32_t c = GR_Draw_GetColour();
    const float ox = s_state.offsetX;
    const float oy = s_state.offsetY;
    VertexPosColour* line = Alloc16(PR_LINELIST, 2);
    Put(&line[0], x1 + ox, y1 + oy, c);
    Put(&line[1], x2 + ox, y2 + oy, c);
    VertexPosColour* head = Alloc16(PR_TRIANGLELIST, 3);
    Put(&head[0], x2 - l - h / 3.0f + ox, y2 - h + l / 3.0f + oy, c);
    Put(&head[1], x2 + ox, y2 + oy, c);
    Put(&head[2], x2 - l + h / 3.0f + ox, y2 - h - l / 3.0f + oy, c);
}

void GR_Draw_Button(float x1, float y1, float x2, float y2, bool up)
{
    const uint32_t light = up ? 0xFFFFFFu : 0x808080u;
    const uint32_t dark = up ? 0x808080u : 0xFFFFFFu;
    GR_Draw_TriangleColour(x1, y1, x2, y1, x1, y2, light, light, light, false);
    GR_Draw_TriangleColour(x1, y2, x2, y1, x2, y2, dark, dark, dark, false);
    const uint32_t c = GR_Draw_GetColour() & 0xFFFFFFu;
    GR_Draw_RectangleColour(x1 + 2, y1 + 2, x2 - 2, y2 - 2, c, c, c, c, false);
}

// ---------------------------------------------------------------------------
// Clears

void GR_Draw_Clear(uint32_t colour)
{
    VertexBuilder_Flush();
    GR_D3D_Clear(colour, 1.0f, 0, 7);
}

void GR_Draw_ClearAlpha(uint32_t colour, float alpha)
{
    VertexBuilder_Flush();
    GR_D3D_Clear((colour & 0xFFFFFFu) | static_cast<uint32_t>(Colour_AlphaToByte(alpha)) << 24, 1.0f, 0, 7);
}

void GR_Draw_ClearDepth(float depth)
{
    VertexBuilder_Flush();
    GR_D3D_Clear(0, depth, 0, 2);
}

void GR_Draw_ClearStencil(int32_t stencil)
{
    VertexBuilder_Flush();
    GR_D3D_Clear(0, 0, stencil, 4);
}

void GR_Draw_ClearExt(bool doColour, uint32_t colour, bool doDepth, float depth, bool doStencil, int32_t stencil)
{
    VertexBuilder_Flush();
    const uint32_t flags = (doColour ? 1u : 0u) | (doDepth ? 2u : 0u) | (doStencil ? 4u : 0u);
    GR_D3D_Clear(colour, depth, stencil, flags);
}

// ---------------------------------------------------------------------------
// The primitive a script builds

void GR_Draw_PrimitiveBegin(int32_t type, int32_t page, const PrimitiveUVMap* map)
{
    s_builder.type = type;
    s_builder.count = 0;
    s_builder.page = page;
    s_builder.mapped = map != nullptr;
    if (map != nullptr) s_builder.map = *map;
}

namespace {

void AddVertex(float x, float y, float u, float v, uint32_t colour, bool textured)
{
    if (s_builder.count >= kPrimitiveBuilderVertices) return;
    if (textured && s_builder.mapped) {
        u = u * s_builder.map.scaleU + s_builder.map.offsetU;
        v = v * s_builder.map.scaleV + s_builder.map.offsetV;
    }
    s_builder.vertices[s_builder.count++] = {u, v, colour, x, y, Draw_GetCurrentDepth()};
}

uint32_t VertexColour(uint32_t colour, float alpha)
{
    return Colour_CombineAlpha(colour, static_cast<uint32_t>(Colour_AlphaToByte(alpha)));
}

}  // namespace

void GR_Draw_Vertex(float x, float y) { AddVertex(x, y, 0, 0, GR_Draw_GetColour(), false); }

void GR_Draw_VertexColour(float x, float y, uint32_t colour, float alpha)
{
    AddVertex(x, y, 0, 0, VertexColour(colour, alpha), false);
}

void GR_Draw_VertexTexture(float x, float y, float u, float v) { AddVertex(x, y, u, v, GR_Draw_GetColour(), true); }

void GR_Draw_VertexTextureColour(float x, float y, float u, float v, uint32_t colour, float alpha)
{
    AddVertex(x, y, u, v, VertexColour(colour, alpha), true);
}

void GR_Draw_PrimitiveEnd()
{
    const int32_t n = s_builder.count;
    int32_t primitives = 0;
    switch (s_builder.type) {
    case PR_POINTLIST: primitives = n; break;
    case PR_LINELIST: primitives = n / 2; break;
    case PR_LINESTRIP: primitives = n - 1; break;
    case PR_TRIANGLELIST: primitives = n / 3; break;
    case PR_TRIANGLESTRIP:
    case PR_TRIANGLEFAN: primitives = n - 2; break;
    default: return;
    }
    if (primitives <= 0) return;
    D3DTexture* texture = nullptr;
    if (s_builder.page >= 0 && Graphics_Seams().pageDeviceTexture != nullptr)
        texture = Graphics_Seams().pageDeviceTexture(s_builder.page);
    if (texture == nullptr) texture = WhiteTexture();
    auto* out = static_cast<VertexTexColourPos*>(
        VertexBuilder_AllocVerts(s_builder.type, texture, VERTEX_FORMAT_TEX_COLOUR_POS, n));
    std::copy(s_builder.vertices, s_builder.vertices + n, out);
}

int32_t GR_Draw_PrimitiveVertexCount() { return s_builder.count; }

void GR_Draw_LineStrip(const float* xy, int32_t count)
{
    if (xy == nullptr || count < 2) return;
    const uint32_t colour = WithAlpha(GR_Draw_GetColour());
    VertexPosColour* v = Alloc16(PR_LINESTRIP, count);
    for (int32_t i = 0; i < count; ++i) Put(v + i, xy[2 * i], xy[2 * i + 1], colour);
}

void Primitives_Reset()
{
    s_state.offsetX = 1.0f;
    s_state.offsetY = 1.0f;
    GR_Draw_InitCircleTables();
    s_builder.type = 0;
    s_builder.page = -1;
    s_builder.mapped = false;
    s_builder.count = 0;
}
