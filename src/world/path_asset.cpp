#include "world/path_asset.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "data/data_file/data_file_layout.h"
#include "graphics/draw_state.h"
#include "graphics/primitives.h"
#include "graphics/textures/d3d_texture.h"
#include "graphics/vertex_builder.h"
#include "runtime/error.h"

namespace {

struct PathSlot {
    std::unique_ptr<CPath> path;
    std::string name;
};
std::vector<PathSlot> s_paths;

PathPoint Mid(const PathPoint& a, const PathPoint& b)
{
    return {(a.x + b.x) / 2.0f, (a.y + b.y) / 2.0f, (a.speed + b.speed) / 2.0f};
}

bool FarApart(const PathPoint& a, const PathPoint& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy > 16.0f;
}

std::string NewPathName(size_t index) { return "__newpath" + std::to_string(index); }

}  // namespace

// --- The path ---

int32_t CPath::AddPoint(float x, float y, float speed)
{
    const int32_t index = GetPointCount();
    InsertPoint(index, x, y, speed);
    return index;
}

void CPath::InsertPoint(int32_t index, float x, float y, float speed)
{
    if (index < 0 || index > GetPointCount()) return;
    m_points.insert(m_points.begin() + index, PathPoint{x, y, speed});
    Compute();
}

void CPath::ChangePoint(int32_t index, float x, float y, float speed)
{
    if (index < 0 || index >= GetPointCount()) return;
    m_points[static_cast<size_t>(index)] = {x, y, speed};
    Compute();
}

void CPath::DeletePoint(int32_t index)
{
    if (index < 0 || index >= GetPointCount()) return;
    m_points.erase(m_points.begin() + index);
    Compute();
}

void CPath::Clear()
{
    std::vector<PathPoint>().swap(m_points);
    std::vector<Segment>().swap(m_segments);
    m_length = 0.0f;
    m_complete = true;
}

void CPath::Append(const CPath* other)
{
    if (other == nullptr || other->m_points.empty()) return;
    const std::vector<PathPoint> points = other->m_points;  // other may be this path
    m_points.insert(m_points.end(), points.begin(), points.end());
    Compute();
}

void CPath::Assign(const CPath* other)
{
    if (other == nullptr || other == this) return;
    m_kind = other->m_kind;
    m_closed = other->m_closed;
    m_precision = other->m_precision;
    m_points = other->m_points;
    Compute();
}

void CPath::Reverse()
{
    if (m_points.size() < 2) return;
    std::reverse(m_points.begin(), m_points.end());
    Compute();
}

void CPath::Shift(float dx, float dy)
{
    for (PathPoint& p : m_points) {
        p.x += dx;
        p.y += dy;
    }
    Compute();
}

void CPath::GetCentre(float* cx, float* cy) const
{
    float minX = 1e8f, minY = 1e8f, maxX = -1e8f, maxY = -1e8f;
    for (const PathPoint& p : m_points) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    if (m_points.empty()) {
        *cx = *cy = 0.0f;
        return;
    }
    *cx = (minX + maxX) / 2.0f;
    *cy = (minY + maxY) / 2.0f;
}

void CPath::Rescale(float sx, float sy)
{
    float cx, cy;
    GetCentre(&cx, &cy);
    for (PathPoint& p : m_points) {
        p.x = cx + (p.x - cx) * sx;
        p.y = cy + (p.y - cy) * sy;
    }
    Compute();
}

void CPath::Rotate(float degrees)
{
    float cx, cy;
    GetCentre(&cx, &cy);
    const float a = degrees * 3.1415927f / 180.0f;
    const float c = std::cos(a), s = std::sin(a);
    for (PathPoint& p : m_points) {
        const float dx = p.x - cx, dy = p.y - cy;
        p.x = cx + c * dx + s * dy;
        p.y = cy + c * dy - s * dx;
    }
    Compute();
}

void CPath::Flip()
{
    float cx, cy;
    GetCentre(&cx, &cy);
    for (PathPoint& p : m_points) p.y = 2.0f * cy - p.y;
    Compute();
}

void CPath::Mirror()
{
    float cx, cy;
    GetCentre(&cx, &cy);
    for (PathPoint& p : m_points) p.x = 2.0f * cx - p.x;
    Compute();
}

void CPath::SetClosed(bool closed)
{
    m_closed = closed;
    Compute();
}

void CPath::SetKind(int32_t kind)
{
    m_kind = kind == PATH_KIND_SMOOTH ? PATH_KIND_SMOOTH : PATH_KIND_STRAIGHT;
    Compute();
}

void CPath::SetPrecision(int32_t precision)
{
    m_precision = std::clamp(precision, 0, PATH_MAX_PRECISION);
    Compute();
}

void CPath::SetStoredPrecision(int32_t precision)
{
    m_precision = precision;
    Compute();
}

void CPath::LoadFrom(int32_t kind, bool closed, int32_t precision, std::vector<PathPoint> points)
{
    m_kind = kind;
    m_closed = closed;
    m_precision = precision;
    m_points = std::move(points);
    Compute();
}

const PathPoint& CPath::GetPoint(int32_t index) const
{
    static const PathPoint kDefault = {0.0f, 0.0f, 1.0f};
    if (index < 0 || index >= GetPointCount()) return kDefault;
    return m_points[static_cast<size_t>(index)];
}

void CPath::AppendSegment(const PathPoint& p)
{
    if (m_segments.size() >= PATH_MAX_SEGMENTS) {
        m_complete = false;
        return;
    }
    m_segments.push_back({p.x, p.y, p.speed, 0.0f});
}

void CPath::Subdivide(int32_t depth, PathPoint a, PathPoint b, PathPoint c, int32_t nesting)
{
    // Each nested call halves the distance it works on, so a path of real
    // coordinates never nests deeply; points so far apart that halving no
    // longer moves them in float would nest without end.
    if (nesting > PATH_MAX_NESTING) {
        m_complete = false;
        return;
    }
    while (depth > 0 && m_complete) {
        const PathPoint m = {(a.x + 2.0f * b.x + c.x) / 4.0f, (a.y + 2.0f * b.y + c.y) / 4.0f,
                             (a.speed + 2.0f * b.speed + c.speed) / 4.0f};
        if (FarApart(a, b)) Subdivide(depth - 1, a, Mid(a, b), m, nesting + 1);
        AppendSegment(m);
        if (!FarApart(b, c)) return;
        a = m;
        b = Mid(b, c);
        --depth;
    }
}

void CPath::Compute()
{
    m_segments.clear();
    m_complete = true;
    const size_t n = m_points.size();
    if (m_kind != PATH_KIND_SMOOTH) {
        for (const PathPoint& p : m_points) AppendSegment(p);
        if (n > 0 && m_closed) AppendSegment(m_points.front());
    } else if (n > 0) {
        if (!m_closed) AppendSegment(m_points.front());
        const int64_t last = m_closed ? static_cast<int64_t>(n) - 1 : static_cast<int64_t>(n) - 3;
        for (int64_t i = 0; i <= last && m_complete; ++i) {
            const PathPoint& p0 = m_points[static_cast<size_t>(i) % n];
            const PathPoint& p1 = m_points[static_cast<size_t>(i + 1) % n];
            const PathPoint& p2 = m_points[static_cast<size_t>(i + 2) % n];
            Subdivide(m_precision, Mid(p0, p1), p1, Mid(p1, p2), 0);
        }
        if (m_closed) {
            if (!m_segments.empty()) {
                const Segment first = m_segments.front();
                AppendSegment({first.x, first.y, first.speed});
            }
        } else {
            AppendSegment(m_points.back());
        }
    }
    double total = 0.0;
    for (size_t i = 0; i < m_segments.size(); ++i) {
        if (i > 0) {
            const double dx = static_cast<double>(m_segments[i].x) - m_segments[i - 1].x;
            const double dy = static_cast<double>(m_segments[i].y) - m_segments[i - 1].y;
            total = static_cast<float>(total + std::sqrt(dx * dx + dy * dy));
        }
        m_segments[i].length = static_cast<float>(total);
    }
    m_length = m_segments.empty() ? 0.0f : m_segments.back().length;
}

void CPath::GetPosition(float t, float* x, float* y, float* speed) const
{
    const size_t count = m_segments.size();
    if (count == 0) {
        *x = *y = 0.0f;
        *speed = 100.0f;
        return;
    }
    auto take = [&](const Segment& s) {
        *x = s.x;
        *y = s.y;
        *speed = s.speed;
    };
    if (count == 1 || m_length == 0.0f) return take(m_segments.front());
    if (!(t > 0.0f)) return take(m_segments.front());
    if (t >= 1.0f) return take(m_segments.back());
    const float d = m_length * t;
    size_t i = count - 2;
    for (size_t k = 0; k + 2 < count; ++k)
        if (d < m_segments[k + 1].length) {
            i = k;
            break;
        }
    const Segment& a = m_segments[i];
    const Segment& b = m_segments[i + 1];
    if (b.length == a.length) return take(a);
    const float f = (d - a.length) / (b.length - a.length);
    *x = a.x + (b.x - a.x) * f;
    *y = a.y + (b.y - a.y) * f;
    *speed = a.speed + (b.speed - a.speed) * f;
}

float CPath::GetX(float t) const
{
    float x, y, speed;
    GetPosition(t, &x, &y, &speed);
    return x;
}

float CPath::GetY(float t) const
{
    float x, y, speed;
    GetPosition(t, &x, &y, &speed);
    return y;
}

float CPath::GetSpeed(float t) const
{
    float x, y, speed;
    GetPosition(t, &x, &y, &speed);
    return speed;
}

std::vector<PathPoint> CPath::DrawPoints(float x, float y, bool absolute) const
{
    float ox = x, oy = y;
    if (!absolute) {
        float sx, sy, speed;
        GetPosition(0.0f, &sx, &sy, &speed);
        ox -= sx;
        oy -= sy;
    }
    int64_t n = static_cast<int64_t>(std::nearbyint(static_cast<double>(m_length) * 0.25));
    std::vector<PathPoint> points;
    if (n <= 0) return points;
    if (m_closed) ++n;
    n = std::min<int64_t>(n, static_cast<int64_t>(PATH_MAX_SEGMENTS));
    points.reserve(static_cast<size_t>(n));
    for (int64_t k = 0; k < n; ++k) {
        float px, py, speed;
        GetPosition(static_cast<float>(static_cast<double>(k) / static_cast<double>(n)), &px, &py, &speed);
        points.push_back({px + ox, py + oy, speed});
    }
    return points;
}

void CPath::Draw(float x, float y, bool absolute) const
{
    const std::vector<PathPoint> points = DrawPoints(x, y, absolute);
    if (points.empty()) return;
    // A strip longer than one batch goes out in pieces that share their end
    // points, so the line stays joined.
    const size_t most = static_cast<size_t>(std::max(2, VertexBuilder_GetMaxVerts()));
    std::vector<float> xy;
    size_t first = 0;
    while (true) {
        const size_t count = std::min(most, points.size() - first);
        xy.clear();
        for (size_t k = 0; k < count; ++k) {
            xy.push_back(points[first + k].x);
            xy.push_back(points[first + k].y);
        }
        GR_Draw_LineStrip(xy.data(), static_cast<int32_t>(count));
        if (first + count >= points.size()) break;
        first += count - 1;
    }
}

// --- The table ---

int32_t PathAsset_Add(CPath* path, const char* name)
{
    const size_t index = s_paths.size();
    s_paths.push_back({std::unique_ptr<CPath>(path), name != nullptr ? name : NewPathName(index)});
    return static_cast<int32_t>(index);
}

int32_t PathAsset_AddNew() { return PathAsset_Add(new CPath()); }

int32_t PathAsset_Duplicate(int32_t index)
{
    const CPath* source = PathAsset_Get(index);
    if (source == nullptr) return -1;
    auto* copy = new CPath();
    copy->Assign(source);
    return PathAsset_Add(copy);
}

bool PathAsset_Assign(int32_t target, int32_t source)
{
    const CPath* from = PathAsset_Get(source);
    if (from == nullptr || target < 0 || target >= PathAsset_Count()) return false;
    if (target == source) {
        Error_Raise("ERROR: Can not assign a path to itself!");
        return false;
    }
    PathSlot& slot = s_paths[static_cast<size_t>(target)];
    if (slot.path == nullptr) slot.path = std::make_unique<CPath>();
    slot.path->Assign(from);
    return true;
}

bool PathAsset_Delete(int32_t index)
{
    if (!PathAsset_Exists(index)) return false;
    s_paths[static_cast<size_t>(index)] = {};
    return true;
}

CPath* PathAsset_Get(int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= s_paths.size()) return nullptr;
    return s_paths[static_cast<size_t>(index)].path.get();
}

bool PathAsset_Exists(int32_t index) { return PathAsset_Get(index) != nullptr; }

const char* PathAsset_NameOf(int32_t index)
{
    return PathAsset_Exists(index) ? s_paths[static_cast<size_t>(index)].name.c_str() : nullptr;
}

int32_t PathAsset_FindByName(const char* name)
{
    if (name == nullptr) return -1;
    for (size_t i = 0; i < s_paths.size(); ++i)
        if (s_paths[i].path != nullptr && s_paths[i].name == name) return static_cast<int32_t>(i);
    return -1;
}

int32_t PathAsset_Count() { return static_cast<int32_t>(s_paths.size()); }

int32_t PathAsset_CountLive()
{
    return static_cast<int32_t>(
        std::count_if(s_paths.begin(), s_paths.end(), [](const PathSlot& s) { return s.path != nullptr; }));
}

void PathAsset_CollectIds(std::vector<int32_t>* out)
{
    for (size_t i = 0; i < s_paths.size(); ++i)
        if (s_paths[i].path != nullptr) out->push_back(static_cast<int32_t>(i));
}

void PathAsset_FreeAll() { std::vector<PathSlot>().swap(s_paths); }
void PathAsset_ResetTable() { PathAsset_FreeAll(); }

bool PathAsset_Load(const ChunkSpan& c)
{
    namespace L = DataLayout;
    const DataFileView& v = c.view;
    const uint64_t end = static_cast<uint64_t>(c.payload) + c.length;
    const uint32_t count = v.Count(c.payload, 4, end, "path count");
    PathAsset_FreeAll();
    s_paths.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = v.U32(c.payload + L::List::EntryAt(i), "path entry");
        if (entry == 0) continue;
        const char* name = v.String(v.U32(entry + L::Path::kName, "path name"), "path name");
        auto path = std::make_unique<CPath>();
        const int32_t points = v.I32(entry + L::Path::kPointCount, "path point count");
        if (points < 0 || !v.Contains(static_cast<uint64_t>(entry) + L::Path::kPoints,
                                      static_cast<uint64_t>(points) * L::Path::kPointSize))
            v.Fail("path points");
        // The path is computed once, with everything in place.
        std::vector<PathPoint> read(static_cast<size_t>(points));
        for (int32_t j = 0; j < points; ++j) {
            const uint64_t at = static_cast<uint64_t>(entry) + L::Path::kPoints +
                                static_cast<uint64_t>(j) * L::Path::kPointSize;
            read[static_cast<size_t>(j)] = {v.F32(at, "path point"), v.F32(at + 4, "path point"),
                                            v.F32(at + 8, "path point")};
        }
        const int32_t kind = v.I32(entry + L::Path::kKind, "path kind");
        const bool closed = v.U32(entry + L::Path::kClosed, "path closed") != 0;
        const int32_t precision = v.I32(entry + L::Path::kPrecision, "path precision");
        path->LoadFrom(kind, closed, precision, std::move(read));
        if (!path->Complete()) v.Fail("path segments");
        s_paths[i] = {std::move(path), name != nullptr ? name : ""};
    }
    return true;
}
