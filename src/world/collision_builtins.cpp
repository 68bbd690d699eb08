#include "world/collision_builtins.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "data/containers/ds_list.h"
#include "data/containers/ds_tables.h"
#include "runtime/array.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/instance.h"
#include "runtime/object_base.h"
#include "world/instance_lists.h"
#include "world/instance_operations.h"
#include "world/layers/layer_builtins.h"
#include "world/layers/layers.h"
#include "world/tilemap_collision.h"

namespace {

constexpr const char* kCollisionTestHandle =
    "Collision test being called with handle that isn't a tilemap, instance or object %d\n";
constexpr float kNoDistance = 1000000.0f;

bool IsInstance(const CInstance* self) { return self != nullptr && self->m_kind == OBJECT_KIND_INSTANCE; }

int64_t RefValue(int32_t typeCode, int32_t index)
{
    return (static_cast<int64_t>(typeCode) << 32) | static_cast<uint32_t>(index);
}
int64_t InstanceRef(const CInstance* instance) { return RefValue(REFTYPE_INSTANCE, instance->m_id); }

void SetRef(RValue* result, int64_t value)
{
    RValue_SetRefValue(result, static_cast<int32_t>(static_cast<uint64_t>(value) >> 32),
                       static_cast<int32_t>(value & 0xFFFFFFFF));
}

// A hit as the result, or noone.
void SetHit(RValue* result, int64_t hit)
{
    if (hit < 0) RValue_SetRefValue(result, REFTYPE_INSTANCE, INSTANCE_ID_NOONE);
    else SetRef(result, hit);
}

// A plain target value read as an id: an instance by its id, a reference by
// its index, anything else as an integer.
int32_t IdOf(RValue* value)
{
    if (RValue_Kind(value) == VALUE_OBJECT && value->obj != nullptr && value->obj->m_kind == OBJECT_KIND_INSTANCE)
        return static_cast<CInstance*>(value->obj)->m_id;
    if (RValue_Kind(value) == VALUE_REF) return Ref_Index(value);
    return KVGI32(value, 0);
}

bool IsTilemapRef(const RValue* value)
{
    return RValue_Kind(value) == VALUE_REF && Ref_TypeCode(value) == REFTYPE_TILEMAP;
}

// A reference that is neither an object, an instance nor a tilemap raises
// the built-in's handle message; the value is then used as an id.
void CheckHandle(const RValue* value, const char* handleMessage)
{
    if (RValue_Kind(value) != VALUE_REF) return;
    const int32_t type = Ref_TypeCode(value);
    if (type == REFTYPE_OBJECT || type == REFTYPE_INSTANCE || type == REFTYPE_TILEMAP) return;
    Error_Raise(handleMessage, type);
}

enum class Shape { Point, Rectangle, Ellipse, Line, Position };

struct Query {
    Shape shape;
    float x1, y1, x2, y2;
    bool precise;
    bool notMe;
    CInstance* self;
    int32_t space;
    const char* handleMessage;
};

int64_t TestInstances(const Query& q, int32_t id, CollisionHitList* list)
{
    CInstance* found = nullptr;
    switch (q.shape) {
    case Shape::Point:
        found = Instance_CollisionPoint(q.self, q.x1, q.y1, id, q.precise, q.notMe, list);
        break;
    case Shape::Rectangle:
        found = Instance_CollisionRectangle(q.self, q.x1, q.y1, q.x2, q.y2, q.space, id, q.precise, q.notMe, list);
        break;
    case Shape::Ellipse:
        found = Instance_CollisionEllipse(q.self, q.x1, q.y1, q.x2, q.y2, id, q.precise, q.notMe, list);
        break;
    case Shape::Line:
        found = Instance_CollisionLine(q.self, q.x1, q.y1, q.x2, q.y2, q.space, id, q.precise, q.notMe, list);
        break;
    case Shape::Position:
        found = Instance_AtPosition(q.x1, q.y1, q.space, id, list);
        break;
    }
    return found != nullptr ? InstanceRef(found) : -1;
}

bool TestTilemap(const Query& q, int32_t elementId, CollisionHitList* list)
{
    switch (q.shape) {
    case Shape::Point:
    case Shape::Position:
        return Tilemap_PointPlace(q.x1, q.y1, elementId, list);
    case Shape::Rectangle:
        return Tilemap_CollisionRect(q.x1, q.y1, q.x2, q.y2, elementId, list, q.precise);
    case Shape::Ellipse:
        return Tilemap_CollisionEllipse(q.x1, q.y1, q.x2, q.y2, elementId, list, q.precise);
    case Shape::Line:
        return Tilemap_CollisionLine(q.x1, q.y1, q.x2, q.y2, elementId, list, q.precise);
    }
    return false;
}

int64_t TestOne(const Query& q, RValue* target, CollisionHitList* list)
{
    if (IsTilemapRef(target)) {
        const int32_t element = Ref_Index(target);
        return TestTilemap(q, element, list) ? RefValue(REFTYPE_TILEMAP, element) : -1;
    }
    CheckHandle(target, q.handleMessage);
    return TestInstances(q, IdOf(target), list);
}

// Every element of an array target in order (the single forms stop at the
// first hit), or the one target.
int64_t Dispatch(const Query& q, RValue* target, CollisionHitList* list)
{
    if (RValue_Kind(target) == VALUE_ARRAY) {
        RValueArray* array = target->arr;
        if (array == nullptr) return -1;
        for (int32_t i = 0; i < array->length; ++i) {
            const int64_t hit = TestOne(q, &array->items[i], list);
            if (hit >= 0 && list == nullptr) return hit;
        }
        return -1;
    }
    return TestOne(q, target, list);
}

bool NotMe(CInstance* self, RValue* args, int n) { return KVGB(args, n) && IsInstance(self); }

// The list of a list form; null (after the look-up's error) when it does not exist.
CDS_List* ScriptList(RValue* args, int n) { return DsList_GetFromIndex(Arg_GetRef(args, n, REFTYPE_DS_LIST, true)); }

// Runs a list form: every hit of every target element, moved into the
// script's list; the number of hits is the result.
// The ordered flag may lie past the registered count (instance_position_list
// registers four arguments): without it the hits keep their order.
void RunList(RValue* result, const Query& q, RValue* target, int argc, RValue* args, int listArg, int orderedArg,
             float cx, float cy)
{
    CDS_List* list = ScriptList(args, listArg);
    if (list == nullptr) return;
    const bool ordered = argc > orderedArg && KVGB(args, orderedArg);
    CollisionHitList hits;
    Dispatch(q, target, &hits);
    CollisionList_CopySorted(hits, list, cx, cy, ordered);
    RValue_InitReal(result, static_cast<double>(hits.size()));
}

Query ShapeQuery(Shape shape, CInstance* self, float x1, float y1, float x2, float y2, bool precise, bool notMe,
                 const char* handleMessage)
{
    return {shape, x1, y1, x2, y2, precise, notMe, self, Instance_SpaceOf(self), handleMessage};
}

// A tilemap target of a placement test reads self's shape: self must be
// an instance.
bool PlaceSelfIsInstance(CInstance* self)
{
    if (IsInstance(self)) return true;
    Error_Raise("%s() can only be called from an instance\n", Builtin_CurrentName());
    return false;
}

// Replaces -1 and -2 of a plain real by self's and other's ids, written back.
void ResolveSelfOther(CInstance* self, CInstance* other, RValue* target)
{
    if (RValue_Kind(target) != VALUE_REAL) return;
    if (target->real == INSTANCE_ID_SELF && IsInstance(self)) RValue_InitReal(target, self->m_id);
    else if (target->real == INSTANCE_ID_OTHER && IsInstance(other)) RValue_InitReal(target, other->m_id);
}

CInstance* PlaceHit(CInstance* self, float x, float y, int32_t id, CollisionHitList* list)
{
    return Instance_InstancePlace(self, x, y, id, list);
}

int64_t PlaceOne(CInstance* self, float x, float y, RValue* target, CollisionHitList* list)
{
    if (IsTilemapRef(target)) {
        if (!PlaceSelfIsInstance(self)) return -1;
        const int32_t element = Ref_Index(target);
        return Tilemap_InstancePlace(self, x, y, element, list, true) ? RefValue(REFTYPE_TILEMAP, element) : -1;
    }
    CheckHandle(target, kCollisionTestHandle);
    CInstance* found = PlaceHit(self, x, y, IdOf(target), list);
    return found != nullptr ? InstanceRef(found) : -1;
}

int64_t PlaceDispatch(CInstance* self, float x, float y, RValue* target, CollisionHitList* list)
{
    if (RValue_Kind(target) == VALUE_ARRAY) {
        RValueArray* array = target->arr;
        if (array == nullptr) return -1;
        for (int32_t i = 0; i < array->length; ++i) {
            const int64_t hit = PlaceOne(self, x, y, &array->items[i], list);
            if (hit >= 0 && list == nullptr) return hit;
        }
        return -1;
    }
    return PlaceOne(self, x, y, target, list);
}

bool InRect(double px, double py, double l, double t, double r, double b)
{
    return px >= l && px <= r && py >= t && py <= b;
}

}  // namespace

int64_t Instance_PlaceMeetingValue(CInstance* self, float x, float y, RValue* target)
{
    return PlaceDispatch(self, x, y, target, nullptr);
}

void CollisionList_CopySorted(const CollisionHitList& hits, CDS_List* list, float x, float y, bool ordered)
{
    if (hits.empty()) return;
    auto refOf = [](const CollisionHit& hit) {
        if (hit.reference != 0 && hit.instance == nullptr) return hit.reference;
        return RefValue(REFTYPE_INSTANCE, hit.instance != nullptr ? hit.instance->m_id : -1);
    };
    auto add = [&](int64_t ref) {
        RValue value;
        RValue_InitReal(&value, 0);
        SetRef(&value, ref);
        list->Add(&value);
    };
    if (!ordered) {
        for (const CollisionHit& hit : hits) add(refOf(hit));
        return;
    }
    struct Record {
        int64_t reference;
        float distance;
    };
    std::vector<Record> records;
    records.reserve(hits.size());
    CRoom* room = Layer_GetTargetRoom();
    for (const CollisionHit& hit : hits) {
        float px = x, py = y;
        if (hit.instance != nullptr) {
            px = hit.instance->m_x;
            py = hit.instance->m_y;
        } else {
            CLayerElement* e = Layer_FindElement(room, static_cast<int32_t>(hit.reference & 0xFFFFFFFF));
            if (e != nullptr && e->kind == LAYER_ELEMENT_TILEMAP && !static_cast<CLayerTilemapElement*>(e)->cells.empty()) {
                px = static_cast<CLayerTilemapElement*>(e)->x;
                py = static_cast<CLayerTilemapElement*>(e)->y;
            }
        }
        const float dx = px - x, dy = py - y;
        records.push_back({refOf(hit), dx * dx + dy * dy});
    }
    std::sort(records.begin(), records.end(), [](const Record& a, const Record& b) { return a.distance < b.distance; });
    for (const Record& record : records) add(record.reference);
}

float Instance_BoxDistance(CInstance* a, CInstance* b)
{
    if (a == nullptr || b == nullptr || a == b) return kNoDistance;
    if ((b->m_instFlags & INSTANCE_FLAGS_GONE) != 0) return kNoDistance;
    a->RefreshBoundingBox();
    b->RefreshBoundingBox();
    const BoundingBox& p = a->m_bbox;
    const BoundingBox& q = b->m_bbox;
    float dx = 0.0f, dy = 0.0f;
    if (q.left > p.right) dx = q.left - p.right;
    else if (p.left > q.right) dx = p.left - q.right;
    if (q.top > p.bottom) dy = q.top - p.bottom;
    else if (p.top > q.bottom) dy = p.top - q.bottom;
    return std::sqrt(dx * dx + dy * dy);
}

bool Point_InTriangle(double px, double py, double x1, double y1, double x2, double y2, double x3, double y3)
{
    const double ax = x2 - x1, ay = y2 - y1, bx = x3 - x1, by = y3 - y1, wx = px - x1, wy = py - y1;
    const double aa = ax * ax + ay * ay, ab = ax * bx + ay * by, bb = bx * bx + by * by;
    const double wa = wx * ax + wy * ay, wb = wx * bx + wy * by;
    const double det = aa * bb - ab * ab;
    if (det == 0.0) return false;
    const double inv = 1.0 / det;
    const double u = (aa * wb - wa * ab) * inv;
    const double v = (wa * bb - wb * ab) * inv;
    return u >= 0.0 && v >= 0.0 && u + v < 1.0;
}

// --- Queries ---

BUILTIN(F_CollisionPoint)
{
    const Query q = ShapeQuery(Shape::Point, self, KVGF(args, 0), KVGF(args, 1), 0, 0, KVGB(args, 3), NotMe(self, args, 4),
                               "collision_point being called with handle that isn't a tilemap, instance or object %d\n");
    SetHit(result, Dispatch(q, &args[2], nullptr));
}

BUILTIN(F_CollisionPointList)
{
    const float x = KVGF(args, 0), y = KVGF(args, 1);
    const Query q = ShapeQuery(Shape::Point, self, x, y, 0, 0, KVGB(args, 3), NotMe(self, args, 4),
                               "collision_point_list being called with handle that isn't a tilemap, instance or object %d\n");
    RunList(result, q, &args[2], argc, args, 5, 6, x, y);
}

BUILTIN(F_CollisionRectangle)
{
    const Query q = ShapeQuery(Shape::Rectangle, self, KVGF(args, 0), KVGF(args, 1), KVGF(args, 2), KVGF(args, 3),
                               KVGB(args, 5), NotMe(self, args, 6),
                               "collision_rectangle being called with handle that isn't a tilemap, instance or object %d\n");
    SetHit(result, Dispatch(q, &args[4], nullptr));
}

BUILTIN(F_CollisionRectangleList)
{
    const Query q = ShapeQuery(Shape::Rectangle, self, KVGF(args, 0), KVGF(args, 1), KVGF(args, 2), KVGF(args, 3),
                               KVGB(args, 5), NotMe(self, args, 6),
                               "collision_rectangle_list being called with handle that isn't a tilemap, instance or object %d\n");
    RunList(result, q, &args[4], argc, args, 7, 8, (q.x1 + q.x2) / 2, (q.y1 + q.y2) / 2);
}

BUILTIN(F_CollisionCircle)
{
    const float x = KVGF(args, 0), y = KVGF(args, 1), r = KVGF(args, 2);
    const Query q =
        ShapeQuery(Shape::Ellipse, self, x - r, y - r, x + r, y + r, KVGB(args, 4), NotMe(self, args, 5), kCollisionTestHandle);
    SetHit(result, Dispatch(q, &args[3], nullptr));
}

BUILTIN(F_CollisionCircleList)
{
    const float x = KVGF(args, 0), y = KVGF(args, 1), r = KVGF(args, 2);
    const Query q =
        ShapeQuery(Shape::Ellipse, self, x - r, y - r, x + r, y + r, KVGB(args, 4), NotMe(self, args, 5), kCollisionTestHandle);
    RunList(result, q, &args[3], argc, args, 6, 7, x, y);
}

BUILTIN(F_CollisionEllipse)
{
    const Query q = ShapeQuery(Shape::Ellipse, self, KVGF(args, 0), KVGF(args, 1), KVGF(args, 2), KVGF(args, 3),
                               KVGB(args, 5), NotMe(self, args, 6), kCollisionTestHandle);
    SetHit(result, Dispatch(q, &args[4], nullptr));
}

BUILTIN(F_CollisionEllipseList)
{
    const Query q = ShapeQuery(Shape::Ellipse, self, KVGF(args, 0), KVGF(args, 1), KVGF(args, 2), KVGF(args, 3),
                               KVGB(args, 5), NotMe(self, args, 6), kCollisionTestHandle);
    RunList(result, q, &args[4], argc, args, 7, 8, (q.x1 + q.x2) / 2, (q.y1 + q.y2) / 2);
}

BUILTIN(F_CollisionLine)
{
    const Query q = ShapeQuery(Shape::Line, self, KVGF(args, 0), KVGF(args, 1), KVGF(args, 2), KVGF(args, 3),
                               KVGB(args, 5), NotMe(self, args, 6),
                               "collision_line being called with handle that isn't a tilemap, instance or object %d\n");
    SetHit(result, Dispatch(q, &args[4], nullptr));
}

BUILTIN(F_CollisionLineList)
{
    const Query q = ShapeQuery(Shape::Line, self, KVGF(args, 0), KVGF(args, 1), KVGF(args, 2), KVGF(args, 3),
                               KVGB(args, 5), NotMe(self, args, 6),
                               "collision_line_list being called with handle that isn't a tilemap, instance or object %d\n");
    RunList(result, q, &args[4], argc, args, 7, 8, q.x1, q.y1);
}

BUILTIN(F_InstancePosition)
{
    const Query q = ShapeQuery(Shape::Position, self, KVGF(args, 0), KVGF(args, 1), 0, 0, true, false,
                               "instance_position being called with handle that isn't a tilemap, instance or object %d\n");
    SetHit(result, Dispatch(q, &args[2], nullptr));
}

BUILTIN(F_InstancePositionList)
{
    const float x = KVGF(args, 0), y = KVGF(args, 1);
    const Query q = ShapeQuery(Shape::Position, self, x, y, 0, 0, true, false,
                               "instance_position_list being called with handle that isn't a tilemap, instance or object %d\n");
    RunList(result, q, &args[2], argc, args, 3, 4, x, y);
}

BUILTIN(F_InstancePlace)
{
    SetHit(result, Instance_PlaceMeetingValue(self, KVGF(args, 0), KVGF(args, 1), &args[2]));
}

BUILTIN(F_InstancePlaceList)
{
    const float x = KVGF(args, 0), y = KVGF(args, 1);
    CDS_List* list = ScriptList(args, 3);
    if (list == nullptr) return;
    const bool ordered = KVGB(args, 4);
    CollisionHitList hits;
    RValue* target = &args[2];
    auto one = [&](RValue* value) {
        if (IsTilemapRef(value)) {
            if (PlaceSelfIsInstance(self)) Tilemap_InstancePlace(self, x, y, Ref_Index(value), &hits, true);
            return;
        }
        CheckHandle(value, "instance_place_list being called with handle that isn't a tilemap, instance or object %d\n");
        Instance_InstancePlace(self, x, y, IdOf(value), &hits);
    };
    if (RValue_Kind(target) == VALUE_ARRAY) {
        if (RValueArray* array = target->arr)
            for (int32_t i = 0; i < array->length; ++i) one(&array->items[i]);
    } else {
        one(target);
    }
    CollisionList_CopySorted(hits, list, x, y, ordered);
    RValue_InitReal(result, static_cast<double>(hits.size()));
}

BUILTIN(F_PlaceMeeting)
{
    ResolveSelfOther(self, other, &args[2]);
    RValue_InitBool(result, Instance_PlaceMeetingValue(self, KVGF(args, 0), KVGF(args, 1), &args[2]) >= 0);
}

BUILTIN(F_PlaceEmpty)
{
    const float x = KVGF(args, 0), y = KVGF(args, 1);
    if (argc >= 3) RValue_InitBool(result, Instance_PlaceMeetingValue(self, x, y, &args[2]) < 0);
    else RValue_InitBool(result, Instance_PlaceEmpty(self, x, y, INSTANCE_ID_ALL));
}

BUILTIN(F_PlaceFree) { RValue_InitBool(result, Instance_PlaceFree(self, KVGF(args, 0), KVGF(args, 1))); }

BUILTIN(F_PlaceSnapped)
{
    if (!IsInstance(self)) {
        Error_Raise("place_snapped() can only be called from an instance\n");
        return;
    }
    const double hsnap = KVGR(args, 0), vsnap = KVGR(args, 1);
    auto snapped = [](double v, double snap) {
        if (!(snap > 0.0)) return true;
        const double q = std::nearbyint(v / snap);
        if (!std::isfinite(q) || std::fabs(q) > 9.0e15) return false;
        return std::fabs(v - std::trunc(q) * snap) <= 0.001;
    };
    RValue_InitBool(result, snapped(self->m_x, hsnap) && snapped(self->m_y, vsnap));
}

BUILTIN(F_PositionEmpty)
{
    RValue_InitBool(result,
                    !Position_IsOccupied(KVGF(args, 0), KVGF(args, 1), Instance_SpaceOf(self), INSTANCE_ID_ALL));
}

BUILTIN(F_PositionMeeting)
{
    ResolveSelfOther(self, other, &args[2]);
    const Query q = ShapeQuery(Shape::Point, self, KVGF(args, 0), KVGF(args, 1), 0, 0, true, false,
                               "position_meeting being called with handle that isn't a tilemap, instance or object %d\n");
    RValue_InitBool(result, Dispatch(q, &args[2], nullptr) >= 0);
}

// --- Geometry ---

BUILTIN(F_PointInRectangle)
{
    const float px = KVGF(args, 0), py = KVGF(args, 1);
    RValue_InitBool(result, InRect(px, py, KVGF(args, 2), KVGF(args, 3), KVGF(args, 4), KVGF(args, 5)));
}

BUILTIN(F_PointInCircle)
{
    const float dx = KVGF(args, 0) - KVGF(args, 2), dy = KVGF(args, 1) - KVGF(args, 3);
    RValue_InitBool(result, std::sqrt(dx * dx + dy * dy) <= KVGF(args, 4));
}

BUILTIN(F_PointInTriangle)
{
    RValue_InitBool(result, Point_InTriangle(KVGR(args, 0), KVGR(args, 1), KVGR(args, 2), KVGR(args, 3), KVGR(args, 4),
                                             KVGR(args, 5), KVGR(args, 6), KVGR(args, 7)));
}

BUILTIN(F_RectangleInRectangle)
{
    float s[4], d[4];
    for (int i = 0; i < 4; ++i) {
        s[i] = KVGF(args, i);
        d[i] = KVGF(args, 4 + i);
    }
    const float sl = std::min(s[0], s[2]), sr = std::max(s[0], s[2]), st = std::min(s[1], s[3]), sb = std::max(s[1], s[3]);
    const float dl = std::min(d[0], d[2]), dr = std::max(d[0], d[2]), dt = std::min(d[1], d[3]), db = std::max(d[1], d[3]);
    const float points[16][2] = {{sl, st}, {sr, st}, {sr, sb}, {sl, sb}, {dl, dt}, {dr, dt}, {dr, db}, {dl, db},
                                 {sl, dt}, {sl, db}, {sr, dt}, {sr, db}, {dl, st}, {dl, sb}, {dr, st}, {dr, sb}};
    bool all = true;
    for (int i = 0; i < 4; ++i) all = all && InRect(points[i][0], points[i][1], dl, dt, dr, db);
    if (all) {
        RValue_InitReal(result, 1);
        return;
    }
    for (const auto& p : points)
        if (InRect(p[0], p[1], sl, st, sr, sb) && InRect(p[0], p[1], dl, dt, dr, db)) {
            RValue_InitReal(result, 2);
            return;
        }
    RValue_InitReal(result, 0);
}

BUILTIN(F_RectangleInCircle)
{
    const float x1 = KVGF(args, 0), y1 = KVGF(args, 1), x2 = KVGF(args, 2), y2 = KVGF(args, 3);
    const float cx = KVGF(args, 4), cy = KVGF(args, 5), r = KVGF(args, 6);
    float nx = cx < x1 ? x1 : cx;
    nx = nx > x2 ? x2 : nx;
    float ny = cy < y1 ? y1 : cy;
    ny = ny > y2 ? y2 : ny;
    const float r2 = r * r;
    auto d2 = [&](float px, float py) { return (px - cx) * (px - cx) + (py - cy) * (py - cy); };
    if (r2 < d2(nx, ny)) {
        RValue_InitReal(result, 0);
        return;
    }
    const bool all = d2(x1, y1) <= r2 && d2(x2, y1) <= r2 && d2(x2, y2) <= r2 && d2(x1, y2) <= r2;
    RValue_InitReal(result, all ? 1 : 2);
}

BUILTIN(F_RectangleInTriangle)
{
    double v[10];
    for (int i = 0; i < 10; ++i) v[i] = KVGR(args, i);
    const double sx1 = v[0], sy1 = v[1], sx2 = v[2], sy2 = v[3];
    const double tx[3] = {v[4], v[6], v[8]}, ty[3] = {v[5], v[7], v[9]};
    const double cx[4] = {sx1, sx2, sx2, sx1}, cy[4] = {sy1, sy1, sy2, sy2};
    int inside = 0;
    for (int i = 0; i < 4; ++i) inside += Point_InTriangle(cx[i], cy[i], tx[0], ty[0], tx[1], ty[1], tx[2], ty[2]) ? 1 : 0;
    if (inside == 4 || inside > 0) {
        RValue_InitReal(result, inside == 4 ? 1 : 2);
        return;
    }
    const float axes[5][2] = {{0, 1},
                              {1, 0},
                              {static_cast<float>(-(ty[1] - ty[0])), static_cast<float>(tx[1] - tx[0])},
                              {static_cast<float>(-(ty[2] - ty[1])), static_cast<float>(tx[2] - tx[1])},
                              {static_cast<float>(-(ty[0] - ty[2])), static_cast<float>(tx[0] - tx[2])}};
    for (const auto& axis : axes) {
        float tMin = INFINITY, tMax = -INFINITY, rMin = INFINITY, rMax = -INFINITY;
        for (int i = 0; i < 3; ++i) {
            const float p = static_cast<float>(tx[i]) * axis[0] + static_cast<float>(ty[i]) * axis[1];
            tMin = std::min(tMin, p);
            tMax = std::max(tMax, p);
        }
        for (int i = 0; i < 4; ++i) {
            const float p = static_cast<float>(cx[i]) * axis[0] + static_cast<float>(cy[i]) * axis[1];
            rMin = std::min(rMin, p);
            rMax = std::max(rMax, p);
        }
        if (tMin >= rMax || rMin >= tMax) {
            RValue_InitReal(result, 0);
            return;
        }
    }
    RValue_InitReal(result, 2);
}

BUILTIN(F_DistanceToPoint)
{
    if (!IsInstance(self)) {
        Error_Raise("distance_to_point() can only be called from an instance\n");
        return;
    }
    const double x = KVGR(args, 0), y = KVGR(args, 1);
    self->RefreshBoundingBox();
    const BoundingBox& b = self->m_bbox;
    double dx = 0.0, dy = 0.0;
    if (x < b.left) dx = x - b.left;
    else if (x > b.right) dx = x - b.right;
    if (y < b.top) dy = y - b.top;
    else if (y > b.bottom) dy = y - b.bottom;
    RValue_InitReal(result, std::sqrt(dx * dx + dy * dy));
}

BUILTIN(F_DistanceToObject)
{
    if (!IsInstance(self)) {
        // Measured from self's box: a struct has none.
        Error_Raise("distance_to_object() can only be called from an instance\n");
        return;
    }
    float best = kNoDistance;
    RValue* target = &args[0];
    const int32_t id = IdOf(target);
    for (CInstanceIterator it(id, self, other); CInstance* instance = it.Get(); it.Next()) {
        const float d = Instance_BoxDistance(self, instance);
        if (d <= best) best = d;
    }
    RValue_InitReal(result, best);
}
