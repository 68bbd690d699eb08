// The collision query built-ins (what lies at a point, rectangle, circle,
// ellipse or line; what self would meet elsewhere), the placement tests and
// the geometric tests between points, rectangles, circles and triangles.
// They read their arguments, dispatch each target (instance id, object,
// tilemap reference or an array of them) and call the operations of
// world/collision_queries.h and world/tilemap_collision.h.
#pragma once

#include <cstdint>

#include "runtime/builtin_signature.h"
#include "world/collision_queries.h"

// Whether self moved to (x, y) meets the target value (an id, object,
// tilemap reference or an array of them): the hit as a reference value
// (type code in the upper half), or -1. A reference of another type raises
// the collision test's handle message and is then used as an id.
int64_t Instance_PlaceMeetingValue(CInstance* self, float x, float y, RValue* target);
// Moves the hits into a script's list (instances as instance references,
// tilemaps as they are), ordered by squared distance from (x, y) when asked.
class CDS_List;
void CollisionList_CopySorted(const CollisionHitList& hits, CDS_List* list, float x, float y, bool ordered);
// The gap between two instances' boxes; 1000000 for a missing, gone or the
// same instance.
float Instance_BoxDistance(CInstance* a, CInstance* b);
bool Point_InTriangle(double px, double py, double x1, double y1, double x2, double y2, double x3, double y3);

BUILTIN(F_CollisionPoint);
BUILTIN(F_CollisionPointList);
BUILTIN(F_CollisionRectangle);
BUILTIN(F_CollisionRectangleList);
BUILTIN(F_CollisionCircle);
BUILTIN(F_CollisionCircleList);
BUILTIN(F_CollisionEllipse);
BUILTIN(F_CollisionEllipseList);
BUILTIN(F_CollisionLine);
BUILTIN(F_CollisionLineList);
BUILTIN(F_InstancePosition);
BUILTIN(F_InstancePositionList);
BUILTIN(F_InstancePlace);
BUILTIN(F_InstancePlaceList);
BUILTIN(F_PlaceMeeting);
BUILTIN(F_PlaceEmpty);
BUILTIN(F_PlaceFree);
BUILTIN(F_PlaceSnapped);
BUILTIN(F_PositionEmpty);
BUILTIN(F_PositionMeeting);
BUILTIN(F_PointInRectangle);
BUILTIN(F_PointInCircle);
BUILTIN(F_PointInTriangle);
BUILTIN(F_RectangleInRectangle);
BUILTIN(F_RectangleInCircle);
BUILTIN(F_RectangleInTriangle);
BUILTIN(F_DistanceToPoint);
BUILTIN(F_DistanceToObject);
