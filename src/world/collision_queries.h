// What lies at a place: the instance side of the collision queries (point,
// ellipse, line, rectangle, position and placement tests) over the collision
// trees or by walking the instances an id names, and the motion operations
// built on the placement tests (contact, outside, bounce, towards a point,
// snap).
//
// Ids: -3 all instances, 100000 and above one instance, 0 .. 99999 an object
// index (its instances and its descendants'). Gone instances (destroyed,
// deactivated or awaiting destruction) never match. With a hit list every
// match is appended and the result is null; without one the first match in
// walking order is returned.
#pragma once

#include <cstdint>
#include <vector>

#include "world/collision_tree.h"

class CInstance;
class CObjectDef;

// One hit of a list query: an instance, or a tilemap element's reference
// (type code in the upper half, element id in the lower) with no instance.
struct CollisionHit {
    CInstance* instance;
    int64_t reference;
};
using CollisionHitList = std::vector<CollisionHit>;

// How a query for an id walks: none, through the trees, or by brute force.
constexpr int32_t COLLISION_WALK_NONE = -1;
constexpr int32_t COLLISION_WALK_TREE = 1;
constexpr int32_t COLLISION_WALK_BRUTE = 2;

// Chooses the walk for an id and fills the trees lazily: all objects for -3,
// an object and its descendants for an object index. The object definition
// of an object index is handed back.
int32_t CollisionTree_Prepare(int32_t id, CObjectDef** outObject);
// Whether the segment from (x1, y1) to (x2, y2), x1 <= x2, meets the box;
// boxes count one unit wider to the right and bottom.
bool CollisionTree_SegmentMeetsBox(float x1, float y1, float x2, float y2, const RTreeRect& box);
// Whether the instance's object is the object of an index or descends from it.
bool Collision_MatchesId(const CInstance* candidate, int32_t id);

CInstance* Instance_CollisionPoint(CInstance* self, float x, float y, int32_t id, bool precise, bool notMe,
                                   CollisionHitList* list);
// The ellipse inscribed in the rectangle.
CInstance* Instance_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t id,
                                     bool precise, bool notMe, CollisionHitList* list);
CInstance* Instance_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t space, int32_t id,
                                  bool precise, bool notMe, CollisionHitList* list);
CInstance* Instance_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t space,
                                       int32_t id, bool precise, bool notMe, CollisionHitList* list);
// Instances of the space whose mask holds the point, tested precisely.
CInstance* Instance_AtPosition(float x, float y, int32_t space, int32_t id, CollisionHitList* list);
bool Position_IsOccupied(float x, float y, int32_t space, int32_t id);

// The placement tests move self to (x, y) for the test and always put it
// back (position and box as they were). A self that is not an instance
// raises "current self is not an instance".
CInstance* Instance_InstancePlace(CInstance* self, float x, float y, int32_t id, CollisionHitList* list);
bool Instance_PlaceMeeting(CInstance* self, int32_t id, float x, float y);
// True when nothing the id names would collide with self at (x, y).
bool Instance_PlaceEmpty(CInstance* self, float x, float y, int32_t id);
// True when no solid instance of self's space would collide at (x, y).
bool Instance_PlaceFree(CInstance* self, float x, float y);

// Motion. "all" tests every instance, else solid ones only. Directions in
// degrees; y grows downwards.
void Instance_MoveContact(CInstance* self, float direction, float maxDistance, bool all);
void Instance_MoveOutside(CInstance* self, float direction, float maxDistance, bool all);
void Instance_MoveBounce(CInstance* self, bool advanced, bool all);
void Instance_MoveTowardsPoint(CInstance* self, float x, float y, float speed);
void Instance_MoveSnap(CInstance* self, float hsnap, float vsnap);
