// Reading the collision masks at local points, and the tile-mask tests of
// the tilemap queries: room points of a cell map into the tile's source
// rectangle of the tileset's collision sprite.
#include <algorithm>
#include <cmath>

#include "assets/sprite.h"
#include "runtime/runtime_settings.h"

namespace {

constexpr float kPi = 3.1415927f;

// Pixel centres over [a, b]: floor(a) + 0.5, +1, ... while below ceil(b).
// Floors and ceilings are taken in double, exact far from the origin.
double FirstCentre(double a) { return std::floor(a) + 0.5; }
double CentreLimit(double b) { return std::ceil(b); }

// The sample count of a range is bounded, so a huge or non-finite shape
// cannot keep a test running.
constexpr double kMaxSpan = 1.0e6;
bool Usable(double a, double b) { return std::isfinite(a) && std::isfinite(b) && b - a <= kMaxSpan; }

struct SourceMap {
    const TileQuad& q;
    const TileQuad& s;
    double minX, maxX, minY, maxY;

    SourceMap(const TileQuad& quad, const TileQuad& source) : q(quad), s(source)
    {
        minX = std::min({s.x[0], s.x[1], s.x[2]});
        maxX = std::max({s.x[0], s.x[1], s.x[2]});
        minY = std::min({s.y[0], s.y[1], s.y[2]});
        maxY = std::max({s.y[0], s.y[1], s.y[2]});
    }
    // Room point to source point; false for a degenerate cell.
    bool Map(double px, double py, double* sx, double* sy) const
    {
        const double w = static_cast<double>(q.x[1]) - q.x[0];
        const double h = static_cast<double>(q.y[3]) - q.y[0];
        if (w == 0.0 || h == 0.0) return false;
        const double kx = px - q.x[0], ky = py - q.y[0];
        *sx = s.x[0] + kx * (static_cast<double>(s.x[1]) - s.x[0]) / w + ky * (static_cast<double>(s.x[3]) - s.x[0]) / h;
        *sy = s.y[0] + kx * (static_cast<double>(s.y[1]) - s.y[0]) / w + ky * (static_cast<double>(s.y[3]) - s.y[0]) / h;
        return true;
    }
    bool InHalfOpen(double x, double y) const { return x >= minX && x < maxX && y >= minY && y < maxY; }
};

// The part of the frame an instance's sprite collides with.
struct Limits {
    double left, top, right, bottom;
};

Limits SpriteLimits(const CSprite& sprite, bool clampToFrame)
{
    Limits l;
    if (sprite.NineSliceEnabled()) {
        l = {0.0, 0.0, static_cast<double>(sprite.m_width), static_cast<double>(sprite.m_height)};
    } else {
        l = {static_cast<double>(sprite.m_bboxLeft), static_cast<double>(sprite.m_bboxTop),
             static_cast<double>(sprite.m_bboxRight) + 1.0, static_cast<double>(sprite.m_bboxBottom) + 1.0};
    }
    if (clampToFrame) {
        l.left = std::max(l.left, 0.0);
        l.top = std::max(l.top, 0.0);
        l.right = std::min(l.right, static_cast<double>(sprite.m_width));
        l.bottom = std::min(l.bottom, static_cast<double>(sprite.m_height));
    }
    return l;
}

// The zone of a coordinate across a nine-slice: 0 the low margin, 1 the
// middle, 2 the high margin (margins drawn unscaled: divided by the scale).
int32_t NineSliceZone(double v, double size, double g, int32_t low, int32_t high)
{
    if (v < low / g) return 0;
    if (v >= size - high / g) return 2;
    return 1;
}

// One axis of a nine-slice mapping from the drawn size back to frame
// pixels; false when the point falls in a part that is not drawn.
bool NineSliceAxis(double v, double size, double g, int32_t low, int32_t high, int32_t zone, int32_t mode,
                   double* out)
{
    const double hLow = low / g;
    const double middle = size - high / g - hLow;
    if (zone == 0) {
        *out = v * g;
        return true;
    }
    if (zone == 2) {
        *out = middle < 0.0 ? size - (size - v - middle) * g : size - (size - v) * g;
        return true;
    }
    const double inner = size - high - low;
    // A middle of no width is empty, whatever its mode.
    if (inner <= 0.0) return false;
    if (mode < 1 || mode > 3) {
        *out = (middle > 0.0 ? (v - hLow) / middle : 0.0) * inner + low;
        return true;
    }
    double x = (v - hLow) * g;
    if (g > 1.0) {
        const double repeats = x / inner;
        if (!std::isfinite(repeats) || std::fabs(repeats) > 1.0e15) return false;
        const auto n = static_cast<int64_t>(repeats);
        if (n > 0) {
            if (mode == 3) return false;
            if (mode == 1 || n % 2 == 0) x -= static_cast<double>(n) * inner;
            else x = inner - (x - static_cast<double>(n) * inner);
        }
    }
    *out = x + low;
    return true;
}

}  // namespace

bool CSprite::PointInMask(float lx, float ly, int32_t frame, float sx, float sy, bool roundDown) const
{
    double x = lx, y = ly;
    if (NineSliceEnabled()) {
        const CNineSliceData& n = *NineSlice();
        const double gx = std::fabs(sx), gy = std::fabs(sy);
        if (gx == 0.0 || gy == 0.0) return false;
        const double w = m_width, h = m_height;
        const int32_t col = NineSliceZone(x, w, gx, n.left, n.right);
        const int32_t row = NineSliceZone(y, h, gy, n.top, n.bottom);
        // The region's tile mode: corners have none; the middle column of
        // the top or bottom row takes that edge's mode, the middle row of the
        // left or right column that side's, the centre its own.
        int32_t mode = 0;
        if (col == 1 && row == 1) mode = n.tileModes[4];
        else if (col == 1) mode = n.tileModes[row == 0 ? 1 : 3];
        else if (row == 1) mode = n.tileModes[col == 0 ? 0 : 2];
        if (mode == 4) return false;
        double mx, my;
        if (!NineSliceAxis(x, w, gx, n.left, n.right, col, mode, &mx)) return false;
        if (!NineSliceAxis(y, h, gy, n.top, n.bottom, row, mode, &my)) return false;
        x = mx;
        y = my;
    }
    if (roundDown) {
        x = std::floor(x);
        y = std::floor(y);
    }
    if (!std::isfinite(x) || !std::isfinite(y) || std::fabs(x) > 2.0e9 || std::fabs(y) > 2.0e9) return false;
    const auto gx = static_cast<int32_t>(x);
    const auto gy = static_cast<int32_t>(y);
    if (static_cast<float>(gx) < static_cast<float>(m_bboxLeft) || static_cast<float>(gx) > static_cast<float>(m_bboxRight) ||
        static_cast<float>(gy) < static_cast<float>(m_bboxTop) || static_cast<float>(gy) > static_cast<float>(m_bboxBottom))
        return false;
    return MaskSolidAt(frame, gx, gy);
}

bool CSprite::RectInMask(const TileQuad& q, const TileQuad& s, float x1, float y1, float x2, float y2) const
{
    const SourceMap map(q, s);
    const double left = std::max(x1, q.x[0]), right = std::min(x2, q.x[2]);
    const double top = std::max(y1, q.y[0]), bottom = std::min(y2, q.y[2]);
    if (!Usable(left, right) || !Usable(top, bottom)) return false;
    for (double px = FirstCentre(left); px < CentreLimit(right); px += 1.0)
        for (double py = FirstCentre(top); py < CentreLimit(bottom); py += 1.0) {
            double sx, sy;
            if (!map.Map(px, py, &sx, &sy) || !map.InHalfOpen(sx, sy)) continue;
            if (PointInMask(static_cast<float>(sx), static_cast<float>(sy), 0, 1.0f, 1.0f, false)) return true;
        }
    return false;
}

bool CSprite::EllipseInMask(const TileQuad& q, const TileQuad& s, float x1, float y1, float x2, float y2) const
{
    const double cx = (static_cast<double>(x1) + x2) / 2, cy = (static_cast<double>(y1) + y2) / 2;
    const double rx = (static_cast<double>(x2) - x1) / 2, ry = (static_cast<double>(y2) - y1) / 2;
    if (rx <= 0.0 || ry <= 0.0) return false;
    const SourceMap map(q, s);
    const double left = std::max(x1, q.x[0]), right = std::min(x2, q.x[2]);
    const double top = std::max(y1, q.y[0]), bottom = std::min(y2, q.y[2]);
    if (!Usable(left, right) || !Usable(top, bottom)) return false;
    for (double px = FirstCentre(left); px < CentreLimit(right); px += 1.0)
        for (double py = FirstCentre(top); py < CentreLimit(bottom); py += 1.0) {
            const double nx = (px - cx) / rx, ny = (py - cy) / ry;
            if (nx * nx + ny * ny > 1.0) continue;
            double sx, sy;
            if (!map.Map(px, py, &sx, &sy) || !map.InHalfOpen(sx, sy)) continue;
            if (PointInMask(static_cast<float>(sx), static_cast<float>(sy), 0, 1.0f, 1.0f, false)) return true;
        }
    return false;
}

bool CSprite::LineInMask(const TileQuad& q, const TileQuad& s, float x1, float y1, float x2, float y2) const
{
    const SourceMap map(q, s);
    // Source bounds are closed here; a coordinate on the far bound reads the
    // last pixel.
    auto test = [&](double px, double py) {
        double sx, sy;
        if (!map.Map(px, py, &sx, &sy)) return false;
        if (sx < map.minX || sx > map.maxX || sy < map.minY || sy > map.maxY) return false;
        auto ix = static_cast<int32_t>(sx), iy = static_cast<int32_t>(sy);
        if (ix == static_cast<int32_t>(map.maxX)) ix = static_cast<int32_t>(map.maxX - 1);
        if (iy == static_cast<int32_t>(map.maxY)) iy = static_cast<int32_t>(map.maxY - 1);
        return PointInMask(static_cast<float>(ix), static_cast<float>(iy), 0, 1.0f, 1.0f, false);
    };
    if (x1 == x2 && y1 == y2) return test(x1, y1);
    if (std::fabs(x2 - x1) >= std::fabs(y2 - y1)) {
        const double from = std::max(q.x[0], x1), to = std::min(q.x[1], x2);
        if (!Usable(from, to)) return false;
        const auto first = static_cast<int64_t>(from), last = static_cast<int64_t>(to);
        const double slope = (static_cast<double>(y2) - y1) / (static_cast<double>(x2) - x1);
        double y = y1 + (static_cast<double>(first) - x1) * slope;
        for (int64_t i = first; i <= last; ++i, y += slope)
            if (test(static_cast<double>(i), y)) return true;
        return false;
    }
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const double from = std::max(q.y[0], y1), to = std::min(q.y[2], y2);
    if (!Usable(from, to)) return false;
    const double inverse = (static_cast<double>(x2) - x1) / (static_cast<double>(y2) - y1);
    double x = x1 + (from - y1) * inverse;
    for (double py = from; py <= to; py += 1.0, x += inverse)
        if (test(x, py)) return true;
    return false;
}

bool CSprite::InstanceInTileMask(int32_t frame, const BoundingBox& box, float x, float y, float sx, float sy,
                                 float angle, const TileQuad& q, const TileQuad& s, const CSprite* tileset) const
{
    if (tileset == nullptr || sx == 0.0f || sy == 0.0f) return false;
    const Limits limits = SpriteLimits(*this, m_collisionKind == SPRITE_COLLISION_PRECISE);
    const double left = std::max(box.left, q.x[0]), right = std::min(box.right, q.x[2]);
    const double top = std::max(box.top, q.y[0]), bottom = std::min(box.bottom, q.y[2]);
    if (!Usable(left, right) || !Usable(top, bottom)) return false;
    const SourceMap map(q, s);
    const bool rotated = std::fabs(angle) > Runtime_GetEpsilon();
    const float theta = -angle * kPi / 180.0f;
    const double c = std::cos(theta), sn = std::sin(theta);
    const bool hasMask = m_collisionKind == SPRITE_COLLISION_PRECISE;
    auto tileHit = [&](double px, double py) {
        double tx, ty;
        if (!map.Map(px, py, &tx, &ty) || !map.InHalfOpen(tx, ty)) return false;
        return tileset->PointInMask(static_cast<float>(tx), static_cast<float>(ty), 0, 1.0f, 1.0f, false);
    };
    for (double px = FirstCentre(left); px < CentreLimit(right); px += 1.0) {
        const double ux = (px - x) / sx + m_xOrigin;
        if (!rotated && (ux < limits.left || ux >= limits.right)) continue;
        for (double py = FirstCentre(top); py < CentreLimit(bottom); py += 1.0) {
            double lx = ux, ly = (py - y) / sy + m_yOrigin;
            if (rotated) {
                lx = ((px - x) * c + (py - y) * sn) / sx + m_xOrigin;
                ly = ((py - y) * c - (px - x) * sn) / sy + m_yOrigin;
                if (lx < limits.left || lx >= limits.right) continue;
            }
            if (rotated || hasMask) {
                if (ly < limits.top || ly >= limits.bottom) continue;
                if (!PointInMask(static_cast<float>(lx), static_cast<float>(ly), frame, sx, sy, false)) continue;
            }
            if (tileHit(px, py)) return true;
        }
    }
    return false;
}

bool Tilemap_CellHitEllipse(const TileQuad& q, float x1, float y1, float x2, float y2)
{
    if (x1 > x2 || y1 > y2) return false;
    const double cx = (static_cast<double>(x1) + x2) / 2, cy = (static_cast<double>(y1) + y2) / 2;
    const double rx = (static_cast<double>(x2) - x1) / 2, ry = (static_cast<double>(y2) - y1) / 2;
    const double left = std::max(x1, q.x[0]), right = std::min(x2, q.x[2]);
    const double top = std::max(y1, q.y[0]), bottom = std::min(y2, q.y[2]);
    if (!Usable(left, right) || !Usable(top, bottom)) return false;
    const double firstX = std::floor(std::floor(left) + 0.5), lastX = std::ceil(right);
    const double firstY = std::floor(std::floor(top) + 0.5), lastY = std::ceil(bottom);
    for (double px = firstX; px <= lastX; px += 1.0)
        for (double py = firstY; py <= lastY; py += 1.0) {
            // A flat ellipse is its axis: only points on it count.
            const double nx = rx > 0.0 ? (px - cx) / rx : (px == cx ? 0.0 : 2.0);
            const double ny = ry > 0.0 ? (py - cy) / ry : (py == cy ? 0.0 : 2.0);
            if (nx * nx + ny * ny <= 1.0) return true;
        }
    return false;
}

bool Tilemap_CellHitLine(const TileQuad& q, float x1, float y1, float x2, float y2)
{
    if (x1 == x2 && y1 == y2) return q.x[0] <= x1 && x1 < q.x[1] && q.y[0] <= y1 && y1 < q.y[2];
    if (std::fabs(x2 - x1) >= std::fabs(y2 - y1)) {
        const double from = std::max(q.x[0], x1), to = std::min(q.x[1], x2);
        if (!Usable(from, to)) return false;
        const auto first = static_cast<int64_t>(from), last = static_cast<int64_t>(to);
        const double slope = (static_cast<double>(y1) - y2) / (static_cast<double>(x1) - x2);
        double y = (static_cast<double>(first) - x1) / (static_cast<double>(x2) - x1) * (static_cast<double>(y2) - y1) + y1;
        for (int64_t i = first; i <= last; ++i, y += slope) {
            const auto fi = static_cast<double>(i);
            if (q.x[0] <= fi && fi <= q.x[1] && q.y[0] <= y && y <= q.y[2]) return true;
        }
        return false;
    }
    if (y1 > y2) {
        std::swap(x1, x2);
        std::swap(y1, y2);
    }
    const double from = std::max(q.y[0], y1), to = std::min(q.y[2], y2);
    if (!Usable(from, to)) return false;
    const auto first = static_cast<int64_t>(from), last = static_cast<int64_t>(to);
    const double step = (static_cast<double>(x2) - x1) / (static_cast<double>(y2) - y1);
    double x = (static_cast<double>(first) - y1) / (static_cast<double>(y2) - y1) * (static_cast<double>(x2) - x1) + x1;
    for (int64_t j = first; j <= last; ++j, x += step) {
        const auto fj = static_cast<double>(j);
        if (q.x[0] <= x && x <= q.x[1] && q.y[0] <= fj && fj <= q.y[2]) return true;
    }
    return false;
}
