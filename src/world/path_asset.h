// Path assets: polylines of points (x, y, speed), straight or smoothed into
// curves, open or closed, with the segment list and length derived from
// them; the named table of paths with run-time paths; the PATH chunk loader.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runner/name_binding.h"

constexpr int32_t PATH_KIND_STRAIGHT = 0;
constexpr int32_t PATH_KIND_SMOOTH = 1;
constexpr int32_t PATH_MAX_PRECISION = 8;
// The most segment points a path may compute. A smooth path's subdivision
// grows with its precision and the distance between its points; a damaged
// data file could otherwise ask for more than memory holds. A room-sized
// path at the largest run-time precision makes a few thousand.
constexpr size_t PATH_MAX_SEGMENTS = 1u << 20;
// The deepest nesting of the curve subdivision (halvings of a distance) a
// path may reach; past it the path is as incomplete as past the segment bound.
constexpr int32_t PATH_MAX_NESTING = 160;

struct PathPoint {
    float x, y, speed;
};

class CPath {
public:
    struct Segment {
        float x, y, speed, length;
    };

    // Returns the new point's index.
    int32_t AddPoint(float x, float y, float speed);
    void InsertPoint(int32_t index, float x, float y, float speed);
    void ChangePoint(int32_t index, float x, float y, float speed);
    void DeletePoint(int32_t index);
    // Points and segments go; kind, closed flag and precision stay.
    void Clear();
    void Append(const CPath* other);
    // Kind, closed flag, precision and points of the other path.
    void Assign(const CPath* other);
    void Reverse();
    void Shift(float dx, float dy);
    void GetCentre(float* cx, float* cy) const;
    void Rescale(float sx, float sy);
    void Rotate(float degrees);
    void Flip();
    void Mirror();
    void SetClosed(bool closed);
    // 0 or 1; anything else is straight.
    void SetKind(int32_t kind);
    // Limited to 0..8.
    void SetPrecision(int32_t precision);
    // The data file's precision, kept as stored.
    void SetStoredPrecision(int32_t precision);
    // Everything a PATH entry gives, computed once; the kind and precision
    // are kept as stored.
    void LoadFrom(int32_t kind, bool closed, int32_t precision, std::vector<PathPoint> points);
    // Out of range: a shared default point {0, 0, 1}.
    const PathPoint& GetPoint(int32_t index) const;

    float GetLength() const { return m_length; }
    int32_t GetPointCount() const { return static_cast<int32_t>(m_points.size()); }
    int32_t GetKind() const { return m_kind; }
    bool GetClosed() const { return m_closed; }
    int32_t GetPrecision() const { return m_precision; }
    const std::vector<Segment>& Segments() const { return m_segments; }
    // False when the last computation stopped at PATH_MAX_SEGMENTS.
    bool Complete() const { return m_complete; }

    // The point at fraction t of the length: x, y and speed.
    void GetPosition(float t, float* x, float* y, float* speed) const;
    float GetX(float t) const;
    float GetY(float t) const;
    float GetSpeed(float t) const;

    // The line strip of draw_path: the vertex count and the positions at
    // t = k / N (offset applied). Not absolute: the strip starts at (x, y).
    std::vector<PathPoint> DrawPoints(float x, float y, bool absolute) const;
    // draw_path: the line strip of DrawPoints in the draw colour at the
    // current depth. A strip longer than one batch holds goes out in pieces
    // that share their end vertices.
    void Draw(float x, float y, bool absolute) const;

private:
    void Compute();
    void Subdivide(int32_t depth, PathPoint a, PathPoint b, PathPoint c, int32_t nesting);
    void AppendSegment(const PathPoint& p);

    std::vector<PathPoint> m_points;
    std::vector<Segment> m_segments;
    int32_t m_kind = PATH_KIND_STRAIGHT;
    bool m_closed = true;
    int32_t m_precision = 4;
    float m_length = 0.0f;
    bool m_complete = true;
};

// Files a path under a new index, named "__newpath<index>" unless a name is
// given; the table owns it.
int32_t PathAsset_Add(CPath* path, const char* name = nullptr);
// path_add: a new empty path.
int32_t PathAsset_AddNew();
// -1 for an invalid index or empty slot.
int32_t PathAsset_Duplicate(int32_t index);
// Raises "ERROR: Can not assign a path to itself!" when both are one path.
bool PathAsset_Assign(int32_t target, int32_t source);
// Freed slots are not reused.
bool PathAsset_Delete(int32_t index);
// The path of an index, or null.
CPath* PathAsset_Get(int32_t index);
bool PathAsset_Exists(int32_t index);
// The name, or null for an empty slot.
const char* PathAsset_NameOf(int32_t index);
int32_t PathAsset_FindByName(const char* name);
int32_t PathAsset_Count();
int32_t PathAsset_CountLive();
void PathAsset_CollectIds(std::vector<int32_t>* out);
// Deletes every path and empties the table.
void PathAsset_FreeAll();
void PathAsset_ResetTable();
// The PATH chunk; an entry outside the file, a negative point count or a
// path whose segments would pass PATH_MAX_SEGMENTS is a load error.
bool PathAsset_Load(const ChunkSpan& chunk);
