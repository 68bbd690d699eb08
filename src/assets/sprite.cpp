#include "assets/sprite.h"

#include "assets/asset_seams.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace {
std::vector<std::unique_ptr<CSprite>> s_sprites;

// The largest number of samples one precise test takes; a search region
// larger than this is sampled more coarsely rather than taking forever.
constexpr double kMaxSamples = 4.0 * 1024 * 1024;

// A pose's mask sampled at room points; the rotation is worked out once per
// test, not once per sample.
class MaskSampler {
public:
    explicit MaskSampler(const SpriteMaskPose& pose) : m_pose(pose)
    {
        const double a = pose.angle * 3.14159265358979323846 / 180.0;
        m_cos = std::cos(a);
        m_sin = std::sin(a);
    }

    // Whether the mask is solid at the room point.
    bool SolidAt(double wx, double wy) const
    {
        // Every view the runtime holds is a sprite of the table.
        const auto* sprite = static_cast<const CSprite*>(m_pose.sprite);
        if (sprite == nullptr || m_pose.xscale == 0.0f || m_pose.yscale == 0.0f) return false;
        const double dx = wx - m_pose.x;
        const double dy = wy - m_pose.y;
        // Undo the rotation, then the scales.
        const double lx = dx * m_cos - dy * m_sin;
        const double ly = dx * m_sin + dy * m_cos;
        const double u = std::floor(lx / m_pose.xscale + sprite->m_xOrigin);
        const double v = std::floor(ly / m_pose.yscale + sprite->m_yOrigin);
        if (!(u >= sprite->m_bboxLeft && u <= sprite->m_bboxRight && v >= sprite->m_bboxTop &&
              v <= sprite->m_bboxBottom))
            return false;
        return sprite->MaskSolidAt(m_pose.frame, static_cast<int32_t>(u), static_cast<int32_t>(v));
    }

private:
    const SpriteMaskPose& m_pose;
    double m_cos;
    double m_sin;
};

// Calls test(x, y) for the sample points of the region until it answers true.
template <typename Test>
bool AnySample(const BoundingBox& region, bool integer, Test&& test)
{
    if (!std::isfinite(region.left) || !std::isfinite(region.top) || !std::isfinite(region.right) ||
        !std::isfinite(region.bottom))
        return false;
    double x0, x1, y0, y1;
    if (integer) {
        x0 = std::ceil(region.left);
        x1 = std::floor(region.right);
        y0 = std::ceil(region.top);
        y1 = std::floor(region.bottom);
    } else {
        // Pixel centres inside [left, right) x [top, bottom).
        x0 = std::ceil(region.left - 0.5) + 0.5;
        x1 = std::ceil(region.right - 0.5) - 0.5;
        y0 = std::ceil(region.top - 0.5) + 0.5;
        y1 = std::ceil(region.bottom - 0.5) - 0.5;
    }
    if (x1 < x0 || y1 < y0) return false;
    const double area = (x1 - x0 + 1) * (y1 - y0 + 1);
    const double step = area > kMaxSamples ? std::ceil(std::sqrt(area / kMaxSamples)) : 1.0;
    for (double y = y0; y <= y1; y += step)
        for (double x = x0; x <= x1; x += step)
            if (test(x, y)) return true;
    return false;
}
}  // namespace

bool CSprite::MaskSolidAt(int32_t frame, int32_t px, int32_t py) const
{
    if (m_collisionKind != SPRITE_COLLISION_PRECISE || m_masks.empty()) return true;
    if (px < 0 || py < 0 || px >= m_width || py >= m_height) return false;
    const size_t index = m_masks.size() == 1 ? 0 : static_cast<size_t>(frame) % m_masks.size();
    const std::vector<uint8_t>& mask = m_masks[index];
    const size_t offset = static_cast<size_t>(py) * static_cast<size_t>(m_width) + static_cast<size_t>(px);
    return offset < mask.size() && mask[offset] != 0;
}

int32_t Sprite_Add(CSprite* sprite)
{
    Assets_InstallRuntimeSeams();
    s_sprites.emplace_back(sprite);
    return static_cast<int32_t>(s_sprites.size() - 1);
}

CSprite* Sprite_Lookup(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= s_sprites.size()) return nullptr;
    return s_sprites[static_cast<size_t>(index)].get();
}

bool Sprite_Exists(int32_t index) { return Sprite_Lookup(index) != nullptr; }

bool Sprite_GetBounds(const CSprite* sprite, float xscale, float yscale, BoundingBox* out)
{
    return sprite != nullptr && sprite->ScaledBounds(xscale, yscale, out);
}

void Sprite_FreeAll() { s_sprites.clear(); }

bool Sprite_CollideInstance(const SpriteMaskPose& a, const SpriteMaskPose& b, const BoundingBox& region,
                            bool integer)
{
    const MaskSampler first(a), second(b);
    return AnySample(region, integer,
                     [&](double x, double y) { return first.SolidAt(x, y) && second.SolidAt(x, y); });
}

bool Sprite_CollidePoint(const SpriteMaskPose& pose, float x, float y, bool integer)
{
    const MaskSampler mask(pose);
    return integer ? mask.SolidAt(std::floor(x), std::floor(y)) : mask.SolidAt(x, y);
}

bool Sprite_CollideRect(const SpriteMaskPose& pose, const BoundingBox& region, bool integer)
{
    const MaskSampler mask(pose);
    return AnySample(region, integer, [&](double x, double y) { return mask.SolidAt(x, y); });
}

bool Sprite_CollideEllipse(const SpriteMaskPose& pose, const BoundingBox& ellipse, const BoundingBox& region,
                           bool integer)
{
    const double cx = (ellipse.left + ellipse.right) * 0.5;
    const double cy = (ellipse.top + ellipse.bottom) * 0.5;
    const double rx = (ellipse.right - ellipse.left) * 0.5;
    const double ry = (ellipse.bottom - ellipse.top) * 0.5;
    if (rx <= 0.0 || ry <= 0.0) return false;
    const MaskSampler mask(pose);
    return AnySample(region, integer, [&](double x, double y) {
        const double nx = (x - cx) / rx;
        const double ny = (y - cy) / ry;
        return nx * nx + ny * ny <= 1.0 && mask.SolidAt(x, y);
    });
}

bool Sprite_CollideLine(const SpriteMaskPose& pose, float x1, float y1, float x2, float y2,
                        const BoundingBox& region, bool integer)
{
    const double length = std::hypot(static_cast<double>(x2) - x1, static_cast<double>(y2) - y1);
    if (!std::isfinite(length)) return false;
    // Half-pixel steps along the segment, kept to the region.
    const MaskSampler mask(pose);
    const double steps = std::min(std::ceil(length * 2.0), kMaxSamples);
    for (double i = 0; i <= steps; ++i) {
        const double t = steps > 0 ? i / steps : 0.0;
        double x = x1 + (x2 - x1) * t;
        double y = y1 + (y2 - y1) * t;
        if (integer) {
            x = std::floor(x);
            y = std::floor(y);
            if (x < region.left || x > region.right || y < region.top || y > region.bottom) continue;
        } else if (x < region.left || x >= region.right || y < region.top || y >= region.bottom) {
            continue;
        }
        if (mask.SolidAt(x, y)) return true;
    }
    return false;
}
