// Instance bounding boxes and collision tests. Every instance keeps an
// axis-aligned box, computed from its collision sprite (mask_index, else
// sprite_index), position, scales and angle, that its collision-tree entry
// and every collision query use. The tests reject on the boxes first and
// consult oriented boxes, per-pixel masks and skeletons only when the sprite
// needs them.
//
// In the legacy collision mode boxes are whole pixels with right and bottom
// inclusive, and the overlap tests use a margin of 1.
#pragma once

#include "runtime/bounding_box.h"

class CInstance;

// The instance's mask rectangle rotated by its angle: four corners in the
// order (left, top), (right, top), (right, bottom), (left, bottom).
struct OrientedBox {
    float x[4];
    float y[4];

    // Separating-axis test on the edge normals of both boxes.
    bool IntersectsBox(const OrientedBox& other) const;
    // The ellipse inscribed in the rectangle (x1, y1)-(x2, y2).
    bool IntersectsEllipse(float x1, float y1, float x2, float y2) const;
    bool IntersectsLine(float x1, float y1, float x2, float y2) const;
    bool ContainsPoint(float x, float y) const;
    // The box of four corners in corner order.
    static OrientedBox FromRect(float left, float top, float right, float bottom);
};

// Recomputes the instance's box and, with updateTree, moves its entry in the
// collision tree. A box with a NaN or infinite side raises an error and
// leaves the tree untouched.
void Compute_BoundingBox(CInstance* instance, bool updateTree);
// Instance against instance; with refresh, dirty boxes are recomputed first.
bool Collision_Instance(CInstance* a, CInstance* b, bool refresh);
