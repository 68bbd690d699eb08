// Path assets in the least form instance path following needs: straight
// paths of points with speed factors, open or closed, in a table by path
// index. The world subsystem replaces the bodies; the names stay.
#pragma once

#include <cstdint>
#include <vector>

class CPath {
public:
    // Appends a point; speed is the point's speed factor in percent.
    void AddPoint(float x, float y, float speed);
    void Clear();
    void SetClosed(bool closed);
    // 0 straight (the only kind here).
    void SetKind(int32_t kind) { m_kind = kind; }
    // The total length.
    float GetLength() const { return m_length; }
    // The point at a position 0..1 along the length: x, y and speed factor.
    void GetPosition(float position, float* x, float* y, float* speed) const;
    float GetX(float position) const;
    float GetY(float position) const;

private:
    struct Point {
        float x, y, speed;
    };
    void Measure();

    std::vector<Point> m_points;
    std::vector<float> m_distances;  // distance from the start to each point of the walk
    bool m_closed = false;
    int32_t m_kind = 0;
    float m_length = 0.0f;
};

// Files a path (the table owns it); its index.
int32_t PathAsset_Add(CPath* path);
// The path of an index, or null.
CPath* PathAsset_Get(int32_t index);
// Deletes every path and empties the table.
void PathAsset_ResetTable();
