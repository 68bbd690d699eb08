#include "world/path_asset.h"

#include <cmath>
#include <memory>

namespace {
std::vector<std::unique_ptr<CPath>> s_paths;
}  // namespace

void CPath::AddPoint(float x, float y, float speed)
{
    m_points.push_back({x, y, speed});
    Measure();
}

void CPath::Clear()
{
    m_points.clear();
    Measure();
}

void CPath::SetClosed(bool closed)
{
    m_closed = closed;
    Measure();
}

// The walk visits the points in order and, when closed, the first one again.
void CPath::Measure()
{
    m_distances.clear();
    m_length = 0.0f;
    const size_t count = m_points.size() + (m_closed && !m_points.empty() ? 1 : 0);
    double total = 0.0;
    for (size_t i = 0; i < count; ++i) {
        if (i > 0) {
            const Point& a = m_points[(i - 1) % m_points.size()];
            const Point& b = m_points[i % m_points.size()];
            total += std::hypot(static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y);
        }
        m_distances.push_back(static_cast<float>(total));
    }
    m_length = static_cast<float>(total);
}

void CPath::GetPosition(float position, float* x, float* y, float* speed) const
{
    if (m_points.empty()) {
        *x = *y = 0.0f;
        *speed = 100.0f;
        return;
    }
    const Point& first = m_points.front();
    *x = first.x;
    *y = first.y;
    *speed = first.speed;
    if (m_distances.size() < 2 || m_length <= 0.0f) return;
    if (!(position > 0.0f)) position = 0.0f;
    if (position > 1.0f) position = 1.0f;
    const float distance = position * m_length;
    size_t i = 1;
    while (i + 1 < m_distances.size() && m_distances[i] < distance) ++i;
    const Point& a = m_points[(i - 1) % m_points.size()];
    const Point& b = m_points[i % m_points.size()];
    const float span = m_distances[i] - m_distances[i - 1];
    const float t = span > 0.0f ? (distance - m_distances[i - 1]) / span : 0.0f;
    *x = a.x + (b.x - a.x) * t;
    *y = a.y + (b.y - a.y) * t;
    *speed = a.speed + (b.speed - a.speed) * t;
}

float CPath::GetX(float position) const
{
    float x, y, speed;
    GetPosition(position, &x, &y, &speed);
    return x;
}

float CPath::GetY(float position) const
{
    float x, y, speed;
    GetPosition(position, &x, &y, &speed);
    return y;
}

int32_t PathAsset_Add(CPath* path)
{
    s_paths.emplace_back(path);
    return static_cast<int32_t>(s_paths.size() - 1);
}

CPath* PathAsset_Get(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= s_paths.size()) return nullptr;
    return s_paths[static_cast<size_t>(index)].get();
}

void PathAsset_ResetTable() { s_paths.clear(); }
