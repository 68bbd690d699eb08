// Nine-slice drawing: the frame cut by its four margins into corners that
// keep their size and edges and a centre that stretch or tile to fill the
// drawn size. Stretch-only settings write their nine quads straight into the
// batch; tiled settings build their triangles once per size, frame and
// sprite and replay them.
#include <algorithm>
#include <cmath>

#include "assets/sprite.h"
#include "assets/texture_pages.h"
#include "graphics/draw_state.h"
#include "graphics/vertex_builder.h"

namespace {

constexpr float kDegToRad = 3.1415927f / 180.0f;

enum TileMode : int32_t { kStretch = 0, kRepeat = 1, kMirror = 2, kRepeatOnce = 3, kHide = 4 };

// The boundaries of the three columns (or rows) of one axis: source in frame
// pixels (s), destination in drawn pixels before the sign (d).
struct Axis {
    float s[4];
    float d[4];
    float k;  // stretch of the middle
    // The margins meet in the frame but not in the drawn size: the middle
    // is drawn empty over `gap` pixels.
    bool emptyMiddle;
    float gap;
};

// The margins against the drawn size D of a frame side W. A margin wider
// than the drawn side takes it all; margins that overlap cut the far one;
// a middle of no source width stays empty rather than dividing by zero.
Axis Layout(float drawn, int32_t first, int32_t last, int32_t side)
{
    Axis a{};
    float firstW, lastW;
    if (static_cast<float>(first) > drawn) {
        firstW = drawn;
        lastW = 0;
        a.k = 0;
    } else {
        firstW = static_cast<float>(first);
        if (static_cast<float>(first + last) > drawn) {
            lastW = drawn - static_cast<float>(first);
            a.k = 0;
        } else {
            lastW = static_cast<float>(last);
            const int32_t middle = side - first - last;
            a.k = middle > 0 ? (drawn - static_cast<float>(first + last)) / static_cast<float>(middle) : 0.0f;
            a.emptyMiddle = middle <= 0;
            a.gap = drawn - static_cast<float>(first + last);
        }
    }
    a.s[0] = 0;
    a.s[1] = firstW;
    a.s[2] = static_cast<float>(side - last - first) + firstW;
    a.s[3] = a.s[2] + lastW;
    return a;
}

// The destination boundaries from (possibly trimmed) sources. With no
// middle the far column still ends at the drawn edge.
void Destinations(Axis& a, float drawn)
{
    a.d[0] = a.s[0];
    a.d[1] = a.s[1];
    const float middle = a.s[2] - a.s[1];
    a.d[2] = a.emptyMiddle ? a.d[1] + a.gap : middle * a.k + a.d[1];
    a.d[3] = (a.s[3] - a.s[2]) + a.d[2];
    (void)drawn;
}

// A destination column of the direct path: a middle with nothing to show
// collapses to a zero-area quad.
float ColumnEnd(const Axis& a, int index)
{
    return index == 2 && a.emptyMiddle ? a.d[1] : a.d[index];
}

// The frame's page rectangle and trimmed area: an entry, or the whole
// texture of a texture id.
struct FrameSource {
    TextureRecord* page = nullptr;
    float sourceX = 0, sourceY = 0, sourceW = 1, sourceH = 1;
    float targetX = 0, targetY = 0, targetW = 1, targetH = 1;

    float U(float b) const { return (sourceX + (b - targetX) * sourceW / targetW) * page->inverseWidth; }
    float V(float b) const { return (sourceY + (b - targetY) * sourceH / targetH) * page->inverseHeight; }
};

bool SourceOf(const CSprite& sprite, int32_t frame, FrameSource* out)
{
    const auto f = static_cast<size_t>(frame);
    if (f < sprite.m_frames.size()) {
        const TexturePageEntry* e = sprite.m_frames[f];
        if (e == nullptr) return false;
        out->page = GR_Texture_Get(e->texture, false, false, false, true);
        out->sourceX = e->sourceX;
        out->sourceY = e->sourceY;
        out->sourceW = e->sourceWidth;
        out->sourceH = e->sourceHeight;
        out->targetX = e->targetX;
        out->targetY = e->targetY;
        out->targetW = std::max<float>(1, e->targetWidth);
        out->targetH = std::max<float>(1, e->targetHeight);
    } else if (f < sprite.m_textures.size()) {
        out->page = GR_Texture_Get(sprite.m_textures[f], false, false, false, true);
        out->sourceW = out->targetW = static_cast<float>(sprite.m_width);
        out->sourceH = out->targetH = static_cast<float>(sprite.m_height);
    } else {
        return false;
    }
    return out->page != nullptr && out->page->texture != nullptr;
}

// Where a point relative to the drawn rectangle lands in the room.
struct Placement {
    float x, y, ox, oy, c, s;
    bool rotated;
    void Map(float px, float py, float* outX, float* outY) const
    {
        const float u = px - ox, v = py - oy;
        if (!rotated) {
            *outX = u + x;
            *outY = v + y;
        } else {
            *outX = u * c + v * s + x;
            *outY = -u * s + v * c + y;
        }
    }
};

Placement Place(float x, float y, float ox, float oy, float angle)
{
    const float a = angle * kDegToRad;
    return Placement{x, y, ox, oy, std::cos(a), std::sin(a), angle != 0.0f};
}

uint32_t VertexColour(uint32_t colour, float alpha)
{
    const auto byte = static_cast<int32_t>(alpha * 255.0f);
    return (colour & 0xFFFFFFu) | static_cast<uint32_t>(std::clamp(byte, 0, 255)) << 24;
}

void Put(VertexTexColourPos& v, const Placement& p, float px, float py, float u, float tv, uint32_t colour, float z)
{
    p.Map(px, py, &v.x, &v.y);
    v.z = z;
    v.u = u;
    v.v = tv;
    v.colour = colour;
}

// One quad as two triangles, clockwise on screen also when exactly one axis
// is mirrored. Positions are already signed.
template <typename Sink>
void Quad(Sink&& sink, bool flipOrder, float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1)
{
    if (!flipOrder) {
        sink(x0, y0, u0, v0);
        sink(x1, y0, u1, v0);
        sink(x1, y1, u1, v1);
        sink(x1, y1, u1, v1);
        sink(x0, y1, u0, v1);
        sink(x0, y0, u0, v0);
    } else {
        sink(x0, y0, u0, v0);
        sink(x0, y1, u0, v1);
        sink(x1, y1, u1, v1);
        sink(x1, y1, u1, v1);
        sink(x1, y0, u1, v0);
        sink(x0, y0, u0, v0);
    }
}

float Sign(float v) { return v < 0 ? -1.0f : 1.0f; }

void DrawDirect(const CNineSliceData& n, float x, float y, float width, float height, float angle, uint32_t colour,
                float alpha, int32_t frame, const CSprite& sprite, bool ignoreOrigin)
{
    FrameSource src;
    if (!SourceOf(sprite, frame, &src)) return;
    const float dw = std::fabs(width), dh = std::fabs(height);
    const float sx = Sign(width), sy = Sign(height);
    Axis h = Layout(dw, n.left, n.right, sprite.m_width);
    Axis v = Layout(dh, n.top, n.bottom, sprite.m_height);
    // Trimmed frames: no boundary lies outside the stored pixels.
    const float right = src.targetX + src.targetW, bottom = src.targetY + src.targetH;
    for (float& b : h.s) {
        b = std::max(b, src.targetX);
        if (right < static_cast<float>(sprite.m_width)) b = std::min(b, right);
    }
    for (float& b : v.s) {
        b = std::max(b, src.targetY);
        if (bottom < static_cast<float>(sprite.m_height)) b = std::min(b, bottom);
    }
    Destinations(h, dw);
    Destinations(v, dh);
    const float ox = ignoreOrigin ? 0 : dw / static_cast<float>(sprite.m_width) * sprite.m_xOrigin * sx;
    const float oy = ignoreOrigin ? 0 : dh / static_cast<float>(sprite.m_height) * sprite.m_yOrigin * sy;
    const Placement place = Place(x, y, ox, oy, angle);
    auto* out = static_cast<VertexTexColourPos*>(
        VertexBuilder_AllocVerts(PR_TRIANGLELIST, src.page->texture, VERTEX_FORMAT_TEX_COLOUR_POS, 54));
    if (out == nullptr) return;
    const uint32_t c = VertexColour(colour, alpha);
    const float z = Draw_GetCurrentDepth();
    int32_t i = 0;
    auto sink = [&](float px, float py, float u, float tv) { Put(out[i++], place, px, py, u, tv, c, z); };
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            Quad(sink, (sx < 0) != (sy < 0), h.d[col] * sx, v.d[row] * sy,
                 (col == 1 ? ColumnEnd(h, 2) : h.d[col + 1]) * sx, (row == 1 ? ColumnEnd(v, 2) : v.d[row + 1]) * sy,
                 src.U(h.s[col]), src.V(v.s[row]), src.U(h.s[col + 1]), src.V(v.s[row + 1]));
}

// One tiled (or stretched) region of the cache.
void BuildRegion(CNineSliceData::Cache& cache, const FrameSource& src, int32_t mode, float s0, float s1, float t0,
                 float t1, float d0, float d1, float e0, float e1, float sx, float sy, bool flipOrder)
{
    const float trimL = src.targetX, trimR = src.targetX + src.targetW;
    const float trimT = src.targetY, trimB = src.targetY + src.targetH;
    auto push = [&](float px, float py, float u, float tv) {
        cache.positions.push_back(px);
        cache.positions.push_back(py);
        cache.uvs.push_back(u);
        cache.uvs.push_back(tv);
    };
    // A quad of source [a0, a1] x [b0, b1] onto [x0, x1] x [y0, y1], cut to
    // the stored pixels with the destination moved by the same fraction.
    auto quad = [&](float a0, float a1, float b0, float b1, float x0, float x1, float y0, float y1) {
        const float lo = std::min(a0, a1), hi = std::max(a0, a1);
        const float top = std::min(b0, b1), bot = std::max(b0, b1);
        if (hi <= trimL || lo >= trimR || bot <= trimT || top >= trimB || hi - lo <= 0 || bot - top <= 0) return;
        auto cut = [](float& from, float& to, float& dFrom, float& dTo, float low, float high) {
            const float span = to - from, dSpan = dTo - dFrom;
            if (span == 0) return;
            const float nf = std::clamp(from, std::min(low, high), std::max(low, high));
            const float nt = std::clamp(to, std::min(low, high), std::max(low, high));
            const float df = dFrom + (nf - from) / span * dSpan;
            const float dt = dFrom + (nt - from) / span * dSpan;
            from = nf;
            to = nt;
            dFrom = df;
            dTo = dt;
        };
        cut(a0, a1, x0, x1, trimL, trimR);
        cut(b0, b1, y0, y1, trimT, trimB);
        if (x1 == x0 || y1 == y0) return;
        Quad(push, flipOrder, x0 * sx, y0 * sy, x1 * sx, y1 * sy, src.U(a0), src.V(b0), src.U(a1), src.V(b1));
    };
    const float sw = s1 - s0, sh = t1 - t0;
    if (mode == kHide || sw <= 0 || sh <= 0 || trimL > s1 || t1 < trimT) return;
    if (mode == kStretch || mode < 0 || mode > kHide) {
        quad(s0, s1, t0, t1, d0, d1, e0, e1);
        return;
    }
    const float dw = d1 - d0, dh = e1 - e0;
    if (dw <= 0 || dh <= 0) return;
    const int32_t columns = mode == kRepeatOnce ? 1 : static_cast<int32_t>(std::ceil(dw / sw));
    const int32_t rows = mode == kRepeatOnce ? 1 : static_cast<int32_t>(std::ceil(dh / sh));
    for (int32_t r = 0; r < rows; ++r) {
        const float y0 = e0 + static_cast<float>(r) * sh;
        if (y0 >= e1) break;
        const float y1 = std::min(y0 + sh, e1);
        const bool flipV = mode == kMirror && (r & 1);
        const float b0 = flipV ? t1 : t0;
        const float bEnd = flipV ? t0 : t1;
        const float b1 = b0 + (bEnd - b0) * (y1 - y0) / sh;
        for (int32_t col = 0; col < columns; ++col) {
            const float x0 = d0 + static_cast<float>(col) * sw;
            if (x0 >= d1) break;
            const float x1 = std::min(x0 + sw, d1);
            const bool flipH = mode == kMirror && (col & 1);
            const float a0 = flipH ? s1 : s0;
            const float aEnd = flipH ? s0 : s1;
            const float a1 = a0 + (aEnd - a0) * (x1 - x0) / sw;
            quad(a0, a1, b0, b1, x0, x1, y0, y1);
        }
    }
}

void BuildCache(CNineSliceData& n, float width, float height, int32_t frame, const CSprite& sprite)
{
    CNineSliceData::Cache& cache = n.cache;
    cache.valid = true;
    cache.width = width;
    cache.height = height;
    cache.frame = frame;
    cache.sprite = sprite.m_index;
    cache.positions.clear();
    cache.uvs.clear();
    n.changed = false;
    const float dw = std::fabs(width), dh = std::fabs(height);
    const float sx = Sign(width), sy = Sign(height);
    cache.originX = dw / static_cast<float>(sprite.m_width) * sprite.m_xOrigin * sx;
    cache.originY = dh / static_cast<float>(sprite.m_height) * sprite.m_yOrigin * sy;
    FrameSource src;
    if (!SourceOf(sprite, frame, &src)) return;
    Axis h = Layout(dw, n.left, n.right, sprite.m_width);
    Axis v = Layout(dh, n.top, n.bottom, sprite.m_height);
    Destinations(h, dw);
    Destinations(v, dh);
    // Region modes by row and column: corners stretch, then left, top,
    // right, bottom edges and the centre.
    const int32_t modes[3][3] = {{kStretch, n.tileModes[1], kStretch},
                                 {n.tileModes[0], n.tileModes[4], n.tileModes[2]},
                                 {kStretch, n.tileModes[3], kStretch}};
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            BuildRegion(cache, src, modes[row][col], h.s[col], h.s[col + 1], v.s[row], v.s[row + 1], h.d[col],
                        h.d[col + 1], v.d[row], v.d[row + 1], sx, sy, (sx < 0) != (sy < 0));
}

void DrawCached(const CNineSliceData& n, float x, float y, float angle, uint32_t colour, float alpha,
                const CSprite& sprite, bool ignoreOrigin)
{
    FrameSource src;
    if (!SourceOf(sprite, n.cache.frame, &src)) return;
    const Placement place =
        Place(x, y, ignoreOrigin ? 0 : n.cache.originX, ignoreOrigin ? 0 : n.cache.originY, angle);
    const uint32_t c = VertexColour(colour, alpha);
    const float z = Draw_GetCurrentDepth();
    const size_t total = n.cache.positions.size() / 2;
    const size_t chunk = static_cast<size_t>(16384 / 3) * 3;
    for (size_t start = 0; start < total; start += chunk) {
        const size_t count = std::min(chunk, total - start);
        auto* out = static_cast<VertexTexColourPos*>(VertexBuilder_AllocVerts(
            PR_TRIANGLELIST, src.page->texture, VERTEX_FORMAT_TEX_COLOUR_POS, static_cast<int32_t>(count)));
        if (out == nullptr) return;
        for (size_t i = 0; i < count; ++i) {
            const size_t k = 2 * (start + i);
            Put(out[i], place, n.cache.positions[k], n.cache.positions[k + 1], n.cache.uvs[k], n.cache.uvs[k + 1], c,
                z);
        }
    }
}

}  // namespace

void NineSlice_Draw(CNineSliceData* nineSlice, float x, float y, float width, float height, float angle,
                    uint32_t colour, float alpha, int32_t frame, const CSprite* sprite, bool ignoreOrigin)
{
    if (nineSlice == nullptr || sprite == nullptr || sprite->m_type != SPRITE_TYPE_BITMAP || sprite->m_frameCount < 1)
        return;
    int32_t f = frame % sprite->m_frameCount;
    if (f < 0) f += sprite->m_frameCount;
    const bool tiled = std::any_of(std::begin(nineSlice->tileModes), std::end(nineSlice->tileModes),
                                   [](int32_t mode) { return mode != 0; });
    if (!tiled) {
        DrawDirect(*nineSlice, x, y, width, height, angle, colour, alpha, f, *sprite, ignoreOrigin);
        return;
    }
    const CNineSliceData::Cache& cache = nineSlice->cache;
    if (nineSlice->changed || !cache.valid || cache.width != width || cache.height != height || cache.frame != f ||
        cache.sprite != sprite->m_index)
        BuildCache(*nineSlice, width, height, f, *sprite);
    DrawCached(*nineSlice, x, y, angle, colour, alpha, *sprite, ignoreOrigin);
}
