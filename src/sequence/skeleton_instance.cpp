#include "sequence/skeleton_instance.h"

#include <algorithm>
#include <cmath>

#include "sequence/sequence_seams.h"

CSkeletonData::CSkeletonData() { Sequence_InstallRuntimeSeams(); }

CSkeletonInstance::CSkeletonInstance(const CSkeletonData* data)
    : m_pData(data), m_dataVersion(data != nullptr ? data->version : 0)
{
}

bool CSkeletonInstance::MadeFrom(const CSkeletonData* data) const
{
    return m_pData == data && (data == nullptr || m_dataVersion == data->version);
}

int32_t CSkeletonInstance::GetFrameCount() const { return m_pData != nullptr ? m_pData->frameCount : 0; }

bool CSkeletonInstance::GetBounds(float imageIndex, float x, float y, float xscale, float yscale, float angle,
                                  BoundingBox* out)
{
    m_hasPose = true;
    m_poseImage = imageIndex;
    m_poseXScale = xscale;
    m_poseYScale = yscale;
    m_poseAngle = angle;
    if (m_pData == nullptr || !m_pData->hasBounds) return false;
    const BoundingBox& b = m_pData->bounds;
    const float xs[2] = {b.left * xscale, b.right * xscale};
    const float ys[2] = {b.top * yscale, b.bottom * yscale};
    const double a = angle * 3.14159265358979323846 / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    double l = INFINITY, t = INFINITY, r = -INFINITY, d = -INFINITY;
    for (float px : xs) {
        for (float py : ys) {
            const double rx = px * c + py * s;
            const double ry = -px * s + py * c;
            l = std::min(l, rx);
            r = std::max(r, rx);
            t = std::min(t, ry);
            d = std::max(d, ry);
        }
    }
    m_box = {static_cast<float>(x + l), static_cast<float>(y + t), static_cast<float>(x + r),
             static_cast<float>(y + d)};
    *out = m_box;
    return true;
}

bool CSkeletonInstance::PoseChanged(float imageIndex, float xscale, float yscale, float angle,
                                    const SpriteView* /*sprite*/) const
{
    return !m_hasPose || m_poseImage != imageIndex || m_poseXScale != xscale || m_poseYScale != yscale ||
           m_poseAngle != angle;
}

bool CSkeletonInstance::CollideSkeleton(const SkeletonPose& other) const
{
    return CollideBox(static_cast<const CSkeletonInstance&>(other).m_box);
}

bool CSkeletonInstance::CollideBox(const BoundingBox& box) const
{
    if (!m_hasPose) return false;
    return box.left < m_box.right && m_box.left < box.right && box.top < m_box.bottom && m_box.top < box.bottom;
}

bool CSkeletonInstance::CollidePoint(float x, float y) const
{
    return m_hasPose && x >= m_box.left && x < m_box.right && y >= m_box.top && y < m_box.bottom;
}

bool CSkeletonInstance::CollideEllipse(float x1, float y1, float x2, float y2) const
{
    if (!CollideBox({x1, y1, x2, y2})) return false;
    // The point of the box nearest to the ellipse's centre must lie inside it.
    const float cx = (x1 + x2) * 0.5f, cy = (y1 + y2) * 0.5f;
    const float rx = (x2 - x1) * 0.5f, ry = (y2 - y1) * 0.5f;
    if (rx <= 0.0f || ry <= 0.0f) return true;
    const float nx = (std::clamp(cx, m_box.left, m_box.right) - cx) / rx;
    const float ny = (std::clamp(cy, m_box.top, m_box.bottom) - cy) / ry;
    return nx * nx + ny * ny <= 1.0f;
}

bool CSkeletonInstance::CollideLine(float x1, float y1, float x2, float y2) const
{
    if (!m_hasPose) return false;
    // Clip the segment to the box (Liang-Barsky).
    double t0 = 0.0, t1 = 1.0;
    const double dx = x2 - x1, dy = y2 - y1;
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {x1 - m_box.left, m_box.right - x1, y1 - m_box.top, m_box.bottom - y1};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0) return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0.0) t0 = std::max(t0, t);
        else t1 = std::min(t1, t);
        if (t0 > t1) return false;
    }
    return true;
}
