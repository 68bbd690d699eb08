#include "world/collision_queries.h"

#include <algorithm>
#include <cmath>

#include "runtime/error.h"
#include "runtime/instance.h"
#include "runtime/instance_collision.h"
#include "runtime/object_base.h"
#include "runtime/rollback_checks.h"
#include "runtime/rvalue.h"
#include "world/instance_lists.h"
#include "world/object_def.h"

namespace {

constexpr float kPi = 3.1415927f;

bool Gone(const CInstance* instance) { return (instance->m_instFlags & INSTANCE_FLAGS_GONE) != 0; }

bool IsInstance(const CInstance* self) { return self != nullptr && self->m_kind == OBJECT_KIND_INSTANCE; }

bool RequireInstance(const CInstance* self)
{
    if (IsInstance(self)) return true;
    Error_Raise("current self is not an instance");
    return false;
}

void Append(CollisionHitList* list, CInstance* instance)
{
    list->push_back({instance, (static_cast<int64_t>(REFTYPE_INSTANCE) << 32) |
                                   static_cast<uint32_t>(instance->m_id)});
}

// Walks the instances an id names in the brute-force order; visit returns
// false to stop. The next link is taken before the candidate is visited.
template <typename Visit>
void WalkById(int32_t id, CObjectDef* object, Visit&& visit)
{
    if (id == INSTANCE_ID_ALL) {
        CRoom* room = Room_Current();
        if (room == nullptr) return;
        for (CInstance* i = room->m_pFirstActive; i != nullptr;) {
            CInstance* next = i->m_pNext;
            if (!visit(i)) return;
            i = next;
        }
        return;
    }
    if (id >= INSTANCE_ID_FIRST) {
        if (CInstance* instance = InstanceIdMap_Find(id)) visit(instance);
        return;
    }
    if (object == nullptr) object = id >= 0 ? Object_FindByIndex(id) : nullptr;
    if (object == nullptr) return;
    const std::vector<CInstance*> instances = object->m_instances;
    for (CInstance* i : instances)
        if (!visit(i)) return;
}

RTreeRect Normalised(float x1, float y1, float x2, float y2)
{
    return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

// Files an instance into the tree of its space when it may be there.
void FileInstance(CInstance* instance)
{
    if ((instance->m_instFlags & CollisionTree_ExclusionMask()) != 0) return;
    if (instance->CollisionSprite() == nullptr) return;
    if (instance->m_instFlags & INSTANCE_FLAG_BBOX_DIRTY) Compute_BoundingBox(instance, true);
    if (instance->m_instFlags & INSTANCE_FLAG_IN_COLLISION_TREE) return;
    const BoundingBox& box = instance->m_bbox;
    CollisionTree_Get(CollisionTree_SpaceOf(instance))->Insert(Normalised(box.left, box.top, box.right, box.bottom),
                                                              instance);
    instance->m_instFlags |= INSTANCE_FLAG_IN_COLLISION_TREE;
}

// Marks the object and its descendants filled (an object already marked
// stops the descent) and files the instances of its list.
void FillObject(CObjectDef* object)
{
    object->MarkCollisionParticipant();
    const std::vector<CInstance*> instances = object->m_instances;
    for (CInstance* instance : instances) FileInstance(instance);
}

// The state one tree query shares with its visitor.
struct QueryState {
    CInstance* self = nullptr;
    CInstance* found = nullptr;
    CollisionHitList* list = nullptr;
    int32_t id = INSTANCE_ID_ALL;
    bool notMe = false;
    bool precise = false;
    float x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    bool empty = true;
};

// The common part of the visitors: skips what cannot match.
bool Candidate(const QueryState& q, const CInstance* candidate)
{
    if (!IsInstance(candidate) || Gone(candidate)) return false;
    if (!Collision_MatchesId(candidate, q.id)) return false;
    return !(q.notMe && candidate == q.self);
}

// A match: stored and the search stops, or appended and it goes on.
bool Take(QueryState* q, CInstance* candidate)
{
    if (q->list == nullptr) {
        q->found = candidate;
        return false;
    }
    Append(q->list, candidate);
    return true;
}

bool LineVisit(CInstance* candidate, void* context)
{
    auto* q = static_cast<QueryState*>(context);
    if (!Candidate(*q, candidate)) return true;
    if (!candidate->CollideLine(q->x1, q->y1, q->x2, q->y2, q->precise)) return true;
    return Take(q, candidate);
}

bool RectangleVisit(CInstance* candidate, void* context)
{
    auto* q = static_cast<QueryState*>(context);
    if (!Candidate(*q, candidate)) return true;
    if (!candidate->CollideRect(q->x1, q->y1, q->x2, q->y2, q->precise)) return true;
    return Take(q, candidate);
}

bool PlaceVisit(CInstance* candidate, void* context)
{
    auto* q = static_cast<QueryState*>(context);
    if (candidate == q->self || !Candidate(*q, candidate)) return true;
    if (!Collision_Instance(q->self, candidate, false)) return true;
    return Take(q, candidate);
}

bool PlaceEmptyVisit(CInstance* candidate, void* context)
{
    auto* q = static_cast<QueryState*>(context);
    if (!IsInstance(candidate) || Gone(candidate) || candidate->m_id == q->self->m_id) return true;
    if (!Collision_MatchesId(candidate, q->id)) return true;
    if (!Collision_Instance(q->self, candidate, false)) return true;
    q->empty = false;
    return false;
}

bool PlaceFreeVisit(CInstance* candidate, void* context)
{
    auto* q = static_cast<QueryState*>(context);
    if (!IsInstance(candidate) || Gone(candidate) || candidate->m_id == q->self->m_id) return true;
    if ((candidate->m_instFlags & INSTANCE_FLAG_SOLID) == 0) return true;
    if (!Collision_Instance(q->self, candidate, false)) return true;
    q->empty = false;
    return false;
}

// The segment walk: descends into every branch whose box the segment meets.
bool VisitSegment(const RTree::Node* node, QueryState* q, float x1, float y1, float x2, float y2)
{
    for (int32_t b = 0; b < node->count; ++b) {
        const RTree::Branch& branch = node->branches[b];
        if (!CollisionTree_SegmentMeetsBox(x1, y1, x2, y2, branch.rect)) continue;
        if (node->level > 0) {
            if (!VisitSegment(branch.child, q, x1, y1, x2, y2)) return false;
        } else if (!LineVisit(branch.instance, q)) {
            return false;
        }
    }
    return true;
}

// Moves self to (x, y) for a placement test and puts it back after.
class TrialPlacement {
public:
    TrialPlacement(CInstance* self, float x, float y) : m_self(self)
    {
        if (self->m_instFlags & INSTANCE_FLAG_BBOX_DIRTY) Compute_BoundingBox(self, true);
        m_box = self->m_bbox;
        m_x = self->m_x;
        m_y = self->m_y;
        m_flags = self->m_instFlags & (INSTANCE_FLAG_BBOX_DIRTY | INSTANCE_FLAG_PRECISE);
        self->SetPosition(x, y);
        if (self->m_instFlags & INSTANCE_FLAG_BBOX_DIRTY) Compute_BoundingBox(self, false);
    }
    ~TrialPlacement()
    {
        m_self->m_x = m_x;
        m_self->m_y = m_y;
        m_self->m_bbox = m_box;
        m_self->m_instFlags = (m_self->m_instFlags & ~(INSTANCE_FLAG_BBOX_DIRTY | INSTANCE_FLAG_PRECISE)) | m_flags;
    }
    TrialPlacement(const TrialPlacement&) = delete;
    TrialPlacement& operator=(const TrialPlacement&) = delete;

private:
    CInstance* m_self;
    BoundingBox m_box;
    float m_x, m_y;
    uint32_t m_flags;
};

// Searches the tree of a space with the tree's busy mark held.
int32_t SearchTree(int32_t space, const RTreeRect& rect, RTree::Visitor visitor, QueryState* q)
{
    RTree* tree = CollisionTree_Get(space);
    if (tree->Root() == nullptr) return 0;
    return tree->Search(rect, visitor, q);
}

}  // namespace

bool Collision_MatchesId(const CInstance* candidate, int32_t id)
{
    if (id == INSTANCE_ID_ALL) return true;
    if (id >= INSTANCE_ID_FIRST) return candidate->m_id == id;
    const CObjectDef* object = candidate->m_pObject;
    return object != nullptr && (object->m_index == id || object->HasAncestor(id));
}

int32_t CollisionTree_Prepare(int32_t id, CObjectDef** outObject)
{
    if (outObject != nullptr) *outObject = nullptr;
    CObjectDef* object = id >= 0 && id < INSTANCE_ID_FIRST ? Object_FindByIndex(id) : nullptr;
    if (outObject != nullptr) *outObject = object;
    if (id >= INSTANCE_ID_FIRST) return COLLISION_WALK_BRUTE;
    if (Rollback_ManagedChecks().active && object != nullptr && (object->m_flags & OBJECT_DEF_MANAGED) != 0)
        return COLLISION_WALK_BRUTE;
    if (id == INSTANCE_ID_ALL) {
        if (CollisionTree_KeepAll()) return COLLISION_WALK_TREE;
        CollisionTree_SetKeepAll(true);
        for (int32_t index = 0; index < Object_Count(); ++index) {
            CObjectDef* each = Object_FindByIndex(index);
            if (each == nullptr || (each->m_flags & (OBJECT_DEF_COLLIDES | OBJECT_DEF_FILLED)) != 0) continue;
            each->m_flags |= OBJECT_DEF_FILLED;
            const std::vector<CInstance*> own = each->m_ownInstances;
            for (CInstance* instance : own) FileInstance(instance);
        }
        return COLLISION_WALK_TREE;
    }
    if (object == nullptr || object->InstanceCount() == 0) return COLLISION_WALK_NONE;
    for (int32_t space = 0; space < 2; ++space) {
        const RTree::Node* root = CollisionTree_Get(space)->Root();
        if (root != nullptr && object->InstanceCount() < root->level) return COLLISION_WALK_BRUTE;
    }
    if ((object->m_flags & (OBJECT_DEF_COLLIDES | OBJECT_DEF_FILLED)) != 0 || CollisionTree_KeepAll())
        return COLLISION_WALK_TREE;
    FillObject(object);
    return COLLISION_WALK_TREE;
}

bool CollisionTree_SegmentMeetsBox(float b, float e, float d, float f, const RTreeRect& box)
{
    const float c = box.minX, h = box.minY, a = box.maxX, g = box.maxY + 1.0f;
    if (b >= a + 1.0f || d < c || std::min(e, f) >= g || h > std::max(e, f)) return false;
    float l = e;
    if (b < c && d != b) l = e + (c - b) * (f - e) / (d - b);
    float far = f;
    if (a < d) {
        const float start = std::max(b, c);
        if (d != start) far = f + (a - d) * (f - l) / (d - start);
    }
    if (h > l && h > far) return false;
    if (g <= l && g <= far) return false;
    return true;
}

namespace {

// The brute-force walk the queries share: each live candidate of the
// collision space (self left out when asked) that the test accepts is the
// answer, or goes to the list.
template <typename Hit>
CInstance* BruteForceQuery(int32_t id, CObjectDef* object, CInstance* self, int32_t space, bool notMe,
                           CollisionHitList* list, Hit hit)
{
    CInstance* found = nullptr;
    WalkById(id, object, [&](CInstance* candidate) {
        if (Gone(candidate) || !Instance_InCollisionSpace(candidate, space) || (notMe && candidate == self))
            return true;
        if (!hit(candidate)) return true;
        if (list == nullptr) {
            found = candidate;
            return false;
        }
        Append(list, candidate);
        return true;
    });
    return found;
}

}  // namespace

CInstance* Instance_CollisionPoint(CInstance* self, float x, float y, int32_t id, bool precise, bool notMe,
                                   CollisionHitList* list)
{
    CInstance* found = nullptr;
    WalkById(id, nullptr, [&](CInstance* candidate) {
        if (Gone(candidate) || (notMe && candidate == self)) return true;
        if (!candidate->CollidePoint(x, y, precise)) return true;
        if (list == nullptr) {
            found = candidate;
            return false;
        }
        Append(list, candidate);
        return true;
    });
    return found;
}

CInstance* Instance_CollisionEllipse(CInstance* self, float x1, float y1, float x2, float y2, int32_t id,
                                     bool precise, bool notMe, CollisionHitList* list)
{
    CInstance* found = nullptr;
    WalkById(id, nullptr, [&](CInstance* candidate) {
        if (Gone(candidate) || (notMe && candidate == self)) return true;
        if (!candidate->CollideEllipse(x1, y1, x2, y2, precise)) return true;
        if (list == nullptr) {
            found = candidate;
            return false;
        }
        Append(list, candidate);
        return true;
    });
    return found;
}

CInstance* Instance_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t space, int32_t id,
                                  bool precise, bool notMe, CollisionHitList* list)
{
    CObjectDef* object = nullptr;
    const int32_t walk = CollisionTree_Prepare(id, &object);
    if (walk == COLLISION_WALK_NONE) return nullptr;
    if (walk == COLLISION_WALK_BRUTE)
        return BruteForceQuery(id, object, self, space, notMe, list,
                               [&](CInstance* candidate) { return candidate->CollideLine(x1, y1, x2, y2, precise); });
    CollisionTree_FlushPending();
    QueryState q;
    q.self = self;
    q.list = list;
    q.id = id;
    q.notMe = notMe;
    q.precise = precise;
    q.x1 = x1;
    q.y1 = y1;
    q.x2 = x2;
    q.y2 = y2;
    RTree* tree = CollisionTree_Get(space);
    if (tree->Root() == nullptr) return nullptr;
    tree->SetBusy(true);
    if (x1 < x2) VisitSegment(tree->Root(), &q, x1, y1, x2, y2);
    else VisitSegment(tree->Root(), &q, x2, y2, x1, y1);
    tree->SetBusy(false);
    return q.found;
}

CInstance* Instance_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t space,
                                       int32_t id, bool precise, bool notMe, CollisionHitList* list)
{
    CObjectDef* object = nullptr;
    const int32_t walk = CollisionTree_Prepare(id, &object);
    if (walk == COLLISION_WALK_NONE) return nullptr;
    if (walk == COLLISION_WALK_BRUTE)
        return BruteForceQuery(id, object, self, space, notMe, list,
                               [&](CInstance* candidate) { return candidate->CollideRect(x1, y1, x2, y2, precise); });
    CollisionTree_FlushPending();
    if (notMe && self != nullptr && self->m_id == id) return nullptr;
    QueryState q;
    q.self = self;
    q.list = list;
    q.id = id;
    q.notMe = notMe;
    q.precise = precise;
    q.x1 = x1;
    q.y1 = y1;
    q.x2 = x2;
    q.y2 = y2;
    SearchTree(space, Normalised(x1, y1, x2, y2), &RectangleVisit, &q);
    return q.found;
}

CInstance* Instance_AtPosition(float x, float y, int32_t space, int32_t id, CollisionHitList* list)
{
    CInstance* found = nullptr;
    WalkById(id, nullptr, [&](CInstance* candidate) {
        if (Gone(candidate) || !Instance_InCollisionSpace(candidate, space)) return true;
        if (!candidate->CollidePoint(x, y, true)) return true;
        if (list == nullptr) {
            found = candidate;
            return false;
        }
        Append(list, candidate);
        return true;
    });
    return found;
}

bool Position_IsOccupied(float x, float y, int32_t space, int32_t id)
{
    return Instance_AtPosition(x, y, space, id, nullptr) != nullptr;
}

CInstance* Instance_InstancePlace(CInstance* self, float x, float y, int32_t id, CollisionHitList* list)
{
    if (Room_Current() == nullptr) return nullptr;
    if (!RequireInstance(self)) return nullptr;
    CObjectDef* object = nullptr;
    const int32_t walk = CollisionTree_Prepare(id, &object);
    if (walk == COLLISION_WALK_NONE) return nullptr;
    const int32_t space = Instance_GetCollisionSpace(self);
    if (walk == COLLISION_WALK_TREE) {
        CollisionTree_FlushPending();
        QueryState q;
        q.self = self;
        q.list = list;
        q.id = id;
        {
            TrialPlacement trial(self, x, y);
            const BoundingBox& box = self->m_bbox;
            SearchTree(space, Normalised(box.left, box.top, box.right, box.bottom), &PlaceVisit, &q);
        }
        return q.found;
    }
    TrialPlacement trial(self, x, y);
    return BruteForceQuery(id, object, self, space, true, list,
                           [&](CInstance* candidate) { return Collision_Instance(self, candidate, true); });
}

bool Instance_PlaceMeeting(CInstance* self, int32_t id, float x, float y)
{
    if (!RequireInstance(self)) return false;
    return Instance_InstancePlace(self, x, y, id, nullptr) != nullptr;
}

bool Instance_PlaceEmpty(CInstance* self, float x, float y, int32_t id)
{
    if (Room_Current() == nullptr) return true;
    if (!RequireInstance(self)) return true;
    CObjectDef* object = nullptr;
    const int32_t walk = CollisionTree_Prepare(id, &object);
    const int32_t space = Instance_GetCollisionSpace(self);
    if (walk == COLLISION_WALK_TREE) {
        CollisionTree_FlushPending();
        QueryState q;
        q.self = self;
        q.id = id;
        TrialPlacement trial(self, x, y);
        const BoundingBox& box = self->m_bbox;
        SearchTree(space, Normalised(box.left, box.top, box.right, box.bottom), &PlaceEmptyVisit, &q);
        return q.empty;
    }
    TrialPlacement trial(self, x, y);
    if (id >= INSTANCE_ID_FIRST) {
        CInstance* target = InstanceIdMap_Find(id);
        if (target == nullptr || target == self || Gone(target) || !Instance_InCollisionSpace(target, space))
            return true;
        return !Collision_Instance(self, target, true);
    }
    bool empty = true;
    WalkById(id, object, [&](CInstance* candidate) {
        if (candidate == self || Gone(candidate) || !Instance_InCollisionSpace(candidate, space)) return true;
        if (!Collision_Instance(self, candidate, true)) return true;
        empty = false;
        return false;
    });
    return empty;
}

bool Instance_PlaceFree(CInstance* self, float x, float y)
{
    if (!RequireInstance(self)) return true;
    const int32_t space = Instance_GetCollisionSpace(self);
    if (Rollback_ManagedChecks().active) {
        TrialPlacement trial(self, x, y);
        CRoom* room = Room_Current();
        if (room == nullptr) return true;
        for (CInstance* i = room->m_pFirstActive; i != nullptr; i = i->m_pNext) {
            if (i == self || Gone(i) || !Instance_InCollisionSpace(i, space)) continue;
            if ((i->m_instFlags & INSTANCE_FLAG_SOLID) && Collision_Instance(self, i, true)) return false;
        }
        return true;
    }
    CollisionTree_FlushPending();
    QueryState q;
    q.self = self;
    TrialPlacement trial(self, x, y);
    const BoundingBox& box = self->m_bbox;
    SearchTree(space, Normalised(box.left, box.top, box.right, box.bottom), &PlaceFreeVisit, &q);
    return q.empty;
}

// --- Motion ---

namespace {

bool FreeAt(CInstance* self, float x, float y, bool all)
{
    return all ? Instance_PlaceEmpty(self, x, y, INSTANCE_ID_ALL) : Instance_PlaceFree(self, x, y);
}

int32_t StepCount(float maxDistance)
{
    if (maxDistance <= 0.0f) return 1000;
    return static_cast<int32_t>(std::nearbyint(std::min(maxDistance, 1.0e9f)));
}

void Unit(float direction, float* dx, float* dy)
{
    const float a = direction * kPi / 180.0f;
    *dx = std::cos(a);
    *dy = -std::sin(a);
}

}  // namespace

void Instance_MoveContact(CInstance* self, float direction, float maxDistance, bool all)
{
    if (!RequireInstance(self)) return;
    const int32_t steps = StepCount(maxDistance);
    float dx, dy;
    Unit(direction, &dx, &dy);
    if (!FreeAt(self, self->m_x, self->m_y, all)) return;
    for (int32_t i = 0; i < steps; ++i) {
        const float nx = self->m_x + dx, ny = self->m_y + dy;
        if (!FreeAt(self, nx, ny, all)) return;
        self->SetPosition(nx, ny);
    }
}

void Instance_MoveOutside(CInstance* self, float direction, float maxDistance, bool all)
{
    if (!RequireInstance(self)) return;
    const int32_t steps = StepCount(maxDistance);
    float dx, dy;
    Unit(direction, &dx, &dy);
    if (FreeAt(self, self->m_x, self->m_y, all)) return;
    for (int32_t i = 0; i < steps; ++i) {
        self->SetPosition(self->m_x + dx, self->m_y + dy);
        if (FreeAt(self, self->m_x, self->m_y, all)) return;
    }
}

void Instance_MoveBounce(CInstance* self, bool advanced, bool all)
{
    if (!RequireInstance(self)) return;
    bool hit = false;
    if (!FreeAt(self, self->m_x, self->m_y, all)) {
        self->SetPosition(self->m_xPrevious, self->m_yPrevious);
        hit = true;
    }
    const float x = self->m_x, y = self->m_y;
    if (!advanced) {
        const float hs = self->m_hspeed, vs = self->m_vspeed;
        const bool h = FreeAt(self, x + hs, y, all);
        const bool v = FreeAt(self, x, y + vs, all);
        const bool d = FreeAt(self, x + hs, y + vs, all);
        if (!h) {
            self->SetHSpeed(-self->m_hspeed);
            if (!v) self->SetVSpeed(-self->m_vspeed);
        } else if (v) {
            if (!d) {
                self->SetHSpeed(-self->m_hspeed);
                self->SetVSpeed(-self->m_vspeed);
            }
        } else {
            self->SetVSpeed(-self->m_vspeed);
        }
        return;
    }
    const float d = std::nearbyint(self->m_direction / 10.0f) * 10.0f;
    const float s = self->m_speed;
    auto scan = [&](float sign) {
        float angle = d;
        for (int32_t k = 1; k <= 35; ++k) {
            angle = d + sign * 10.0f * static_cast<float>(k);
            const float a = angle * kPi / 180.0f;
            if (FreeAt(self, x + std::cos(a) * s, y - std::sin(a) * s, all)) return angle;
            hit = true;
        }
        return angle;
    };
    const float a1 = scan(-1.0f);
    const float a2 = scan(1.0f);
    if (hit) self->SetDirection(a1 + a2 + 180.0f - d);
}

void Instance_MoveTowardsPoint(CInstance* self, float x, float y, float speed)
{
    if (!RequireInstance(self)) return;
    self->SetHSpeed(x - self->m_x);
    self->SetVSpeed(y - self->m_y);
    self->SetSpeed(speed);
}

void Instance_MoveSnap(CInstance* self, float hsnap, float vsnap)
{
    if (!RequireInstance(self)) return;
    float x = self->m_x, y = self->m_y;
    if (hsnap > 0.0f) x = std::nearbyint(x / hsnap) * hsnap;
    if (vsnap > 0.0f) y = std::nearbyint(y / vsnap) * vsnap;
    self->SetPosition(x, y);
}
