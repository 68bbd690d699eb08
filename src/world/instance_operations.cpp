#include "world/instance_operations.h"

#include <utility>
#include <vector>

#include "runtime/error.h"
#include "runtime/instance.h"
#include "runtime/object_base.h"
#include "assets/sprite.h"
#include "runtime/variable_map.h"
#include "world/collision_tree.h"
#include "world/instance_events.h"
#include "world/instance_lists.h"
#include "world/object_def.h"

namespace {

bool Active(const CInstance* instance)
{
    return instance != nullptr && (instance->m_instFlags & INSTANCE_FLAGS_GONE) == 0;
}

// Destroyed or destroy-pending: activation leaves these alone.
bool Gone(const CInstance* instance) { return (instance->m_instFlags & INSTANCE_FLAGS_EXCLUDED) != 0; }
// Until a data file's options say otherwise.
bool s_allowDeprecated = true;

bool IsInstance(const CInstance* self) { return self != nullptr && self->m_kind == OBJECT_KIND_INSTANCE; }

// Space 3 stands for every collision space.
bool InSpace(const CInstance* instance, int32_t space)
{
    return space == 3 || CollisionTree_SpaceOf(instance) == space;
}

// Every instance of the current room of the space whose activation is as
// asked, the pending ones included (an instance may still sit in its old
// list until the stage ends).
std::vector<CInstance*> RoomInstances(int32_t space, bool deactivated)
{
    std::vector<CInstance*> out;
    CRoom* room = Room_Current();
    if (room == nullptr) return out;
    for (CInstance* list : {room->m_pFirstActive, room->m_pFirstDeactivated})
        for (CInstance* i = list; i != nullptr; i = i->m_pNext) {
            if (Gone(i)) continue;
            if (((i->m_instFlags & INSTANCE_FLAG_DEACTIVATED) != 0) != deactivated) continue;
            if (InSpace(i, space)) out.push_back(i);
        }
    return out;
}

bool OutsideByBox(CInstance* instance, const InstanceRegion& r)
{
    if (instance->m_instFlags & INSTANCE_FLAG_BBOX_DIRTY) instance->RefreshBoundingBox();
    const BoundingBox& b = instance->m_bbox;
    return b.top > r.bottom || r.top > b.bottom || b.left > r.right || r.left > b.right;
}

void CopyStructVariables(CInstance* instance, RValue* value)
{
    KVObjectBase* source = value->obj;
    if (source == nullptr || source->m_variableMap == nullptr) return;
    const VariableMap* map = source->m_variableMap;
    // Collect first: setting on the instance never touches the source, but
    // the source may be the instance itself in odd scripts.
    std::vector<std::pair<int32_t, RValue*>> cells;
    for (uint32_t i = 0; i < map->capacity; ++i)
        if (map->entries[i].hash != 0) cells.emplace_back(map->entries[i].id, map->entries[i].cell);
    for (auto& [id, cell] : cells) Struct_SetValueById(instance, id, cell, 0);
}

CInstance* FindBest(float x, float y, int32_t id, bool nearest)
{
    if (id != INSTANCE_ID_ALL && (id < 0 || id >= INSTANCE_ID_FIRST)) return nullptr;
    CInstance* best = nullptr;
    double bestDistance = 0.0;
    for (CInstanceIterator it(id, nullptr, nullptr); CInstance* instance = it.Get(); it.Next()) {
        if (!Active(instance)) continue;
        const double dx = static_cast<double>(instance->m_x) - x;
        const double dy = static_cast<double>(instance->m_y) - y;
        const double distance = dx * dx + dy * dy;
        if (best == nullptr || (nearest ? distance < bestDistance : distance > bestDistance)) {
            best = instance;
            bestDistance = distance;
        }
    }
    return best;
}

}  // namespace


void Instance_SetAllowDeprecated(bool allow) { s_allowDeprecated = allow; }
bool Instance_AllowDeprecated() { return s_allowDeprecated; }

CInstance* Instance_Nearest(float x, float y, int32_t id) { return FindBest(x, y, id, true); }
CInstance* Instance_Furthest(float x, float y, int32_t id) { return FindBest(x, y, id, false); }

void Instance_ActivateById(CInstance* self, CInstance* other, int32_t id, int32_t space)
{
    auto activate = [](CInstance* instance) {
        if (IsInstance(instance) && !Gone(instance) && (instance->m_instFlags & INSTANCE_FLAG_DEACTIVATED))
            instance->Activate();
    };
    if (id == INSTANCE_ID_SELF) return activate(self);
    if (id == INSTANCE_ID_OTHER) return activate(other);
    if (id >= INSTANCE_ID_FIRST) return activate(InstanceIdMap_Find(id));
    for (CInstance* instance : RoomInstances(space, true)) {
        if (id == INSTANCE_ID_ALL) {
            activate(instance);
            continue;
        }
        const CObjectDef* object = instance->m_pObject;
        if (object != nullptr && (object->m_index == id || object->HasAncestor(id))) activate(instance);
    }
}

CInstance* Instance_CreateAtDepth(float x, float y, int32_t depth, int32_t objectIndex, RValue* variables)
{
    CRoom* room = Room_Current();
    if (room == nullptr) return nullptr;
    if (!Object_Exists(objectIndex)) {
        Error_Raise("Creating instance for non-existing object: %d", objectIndex);
        return nullptr;
    }
    CInstance* instance = room->CreateInstanceAtDepth(x, y, static_cast<float>(depth), objectIndex);
    Instance_PerformEvent(instance, instance, EVENT_PRECREATE, 0);
    // The struct's variables are there before Create runs.
    if (variables != nullptr) CopyStructVariables(instance, variables);
    Instance_PerformEvent(instance, instance, EVENT_CREATE, 0);
    return instance;
}

CInstance* Instance_CreateOnLayer(float x, float y, CLayer* layer, int32_t objectIndex, RValue* variables)
{
    CRoom* room = Room_Current();
    if (room == nullptr || layer == nullptr) return nullptr;
    if (!Object_Exists(objectIndex)) {
        Error_Raise("Creating instance for non-existing object: %d", objectIndex);
        return nullptr;
    }
    CInstance* instance = room->CreateInstanceOnLayer(x, y, layer, objectIndex);
    Instance_PerformEvent(instance, instance, EVENT_PRECREATE, 0);
    if (variables != nullptr) CopyStructVariables(instance, variables);
    Instance_PerformEvent(instance, instance, EVENT_CREATE, 0);
    return instance;
}

void Instance_DestroyById(CInstance* self, CInstance* other, int32_t id, bool runDestroyEvent)
{
    // Destroy handlers may make or destroy instances: collect first.
    std::vector<CInstance*> targets;
    for (CInstanceIterator it(id, self, other); CInstance* instance = it.Get(); it.Next()) targets.push_back(instance);
    for (CInstance* instance : targets) {
        if (instance->m_instFlags & (INSTANCE_FLAG_DESTROYED | INSTANCE_FLAG_DEACTIVATED)) continue;
        Instance_Destroy(instance, runDestroyEvent);
    }
}

bool Instance_ExistsById(CInstance* self, CInstance* other, int32_t id)
{
    for (CInstanceIterator it(id, self, other); CInstance* instance = it.Get(); it.Next())
        if (Active(instance)) return true;
    return false;
}

int32_t Instance_Number(CInstance* self, CInstance* other, int32_t id)
{
    if (id == INSTANCE_ID_OTHER) return Active(other) ? 1 : 0;
    if (id == INSTANCE_ID_SELF) return Active(self) ? 1 : 0;
    int32_t count = 0;
    for (CInstanceIterator it(id, self, other); CInstance* instance = it.Get(); it.Next())
        if (Active(instance)) ++count;
    return count;
}

bool Instance_IsActive(const CInstance* instance) { return Active(instance); }

int32_t Instance_SpaceOf(const CInstance* self) { return IsInstance(self) ? CollisionTree_SpaceOf(self) : 0; }

CInstance* Instance_FindNth(CInstance* self, CInstance* other, int32_t id, int32_t n)
{
    int32_t count = 0;
    for (CInstanceIterator it(id, self, other); CInstance* instance = it.Get(); it.Next()) {
        if (!Active(instance)) continue;
        if (count == n) return instance;
        ++count;
    }
    return nullptr;
}

bool Instance_CopyAllowed(const CInstance* self)
{
    if (Room_Current() == nullptr) return false;
    if (!IsInstance(self)) {
        // Copying something that is no instance would read fields it lacks.
        Error_Raise("instance_copy : source is not an instance");
        return false;
    }
    return true;
}

CInstance* Instance_CopyOf(CInstance* self, bool performEvents)
{
    CRoom* room = Room_Current();
    if (room == nullptr || !IsInstance(self)) return nullptr;
    const int32_t id = Instance_GetLastId() + 1;
    Instance_SetLastId(id);
    auto* copy = new CInstance(self->m_x, self->m_y, id, self->m_pObject != nullptr ? self->m_pObject->m_index : -1,
                               true);
    copy->CopyFrom(self, true);
    copy->m_id = id;
    // The copy is a new instance: not on self's layer, its Destroy yet to run.
    copy->m_instFlags &= ~(INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_DESTROY_PERFORMED);
    room->AddInstance(copy);
    Instance_AddToIdTable(copy);
    // Its box and tree entry are its own, and the next collision step checks it.
    copy->m_instFlags &= ~INSTANCE_FLAG_IN_COLLISION_TREE;
    copy->m_instFlags |= INSTANCE_FLAG_BBOX_DIRTY;
    CInstance_InitCollision(copy);
    if (performEvents) {
        Instance_PerformEvent(copy, copy, EVENT_PRECREATE, 0);
        Instance_PerformEvent(copy, copy, EVENT_CREATE, 0);
    }
    return copy;
}

void Instance_DeactivateAll(CInstance* self, int32_t space, bool notMe)
{
    for (CInstance* instance : RoomInstances(space, false)) instance->Deactivate();
    if (notMe && IsInstance(self) && !Gone(self)) self->Activate();
}

void Instance_DeactivateById(CInstance* self, CInstance* other, int32_t id, int32_t space)
{
    std::vector<CInstance*> targets;
    for (CInstanceIterator it(id, self, other); CInstance* instance = it.Get(); it.Next())
        if (Active(instance) && InSpace(instance, space)) targets.push_back(instance);
    for (CInstance* instance : targets) instance->Deactivate();
}

void Instance_DeactivateRegion(CInstance* self, const InstanceRegion& region, int32_t space, bool notMe)
{
    for (CInstance* instance : RoomInstances(space, false))
        if (OutsideByBox(instance, region) != region.inside) instance->Deactivate();
    if (notMe && IsInstance(self) && !Gone(self) && (self->m_instFlags & INSTANCE_FLAG_DEACTIVATED)) self->Activate();
}

void Instance_ActivateAll(int32_t space)
{
    for (CInstance* instance : RoomInstances(space, true)) instance->Activate();
}

void Instance_ActivateRegion(const InstanceRegion& r, int32_t space)
{
    for (CInstance* instance : RoomInstances(space, true)) {
        bool outside;
        if (Sprite_Exists(instance->m_spriteIndex) || Sprite_Exists(instance->m_maskIndex)) {
            outside = OutsideByBox(instance, r);
        } else {
            outside = instance->m_y > r.bottom || r.top > instance->m_y || instance->m_x > r.right ||
                      instance->m_x < r.left;
        }
        if (outside != r.inside) instance->Activate();
    }
}

namespace {

bool ObjectMissing(int32_t object)
{
    if (Object_Exists(object)) return false;
    Error_Raise("Asking to change into non-existing object: %d", object);
    return true;
}

// The change itself, for an object that exists.
void ChangeExisting(CInstance* instance, int32_t object, bool perform)
{
    if (instance->m_objectIndex == object) return;
    if (!IsInstance(instance)) {
        Error_Raise("not an instance");
        return;
    }
    if (perform && (instance->m_instFlags & INSTANCE_FLAG_DESTROY_PERFORMED) == 0) {
        Instance_PerformEvent(instance, instance, EVENT_DESTROY, 0);
        Instance_PerformEvent(instance, instance, EVENT_CLEANUP, 0);
    }
    instance->ChangeObject(object);
    if (!perform) return;
    Instance_PerformEvent(instance, instance, EVENT_PRECREATE, 0);
    Instance_PerformEvent(instance, instance, EVENT_CREATE, 0);
}

// The room's active instances whose mask holds the point, tested precisely,
// in list order; taken before any acts, so what the events do to the list
// does not disturb the walk.
std::vector<CInstance*> InstancesAtPoint(float x, float y)
{
    std::vector<CInstance*> hits;
    CRoom* room = Room_Current();
    if (room == nullptr) return hits;
    for (CInstance* instance = room->m_pFirstActive; instance != nullptr; instance = instance->m_pNext)
        if (instance->CollidePoint(x, y, true)) hits.push_back(instance);
    return hits;
}

}  // namespace

void Instance_ChangeObject(CInstance* instance, int32_t object, bool perform)
{
    if (instance == nullptr || ObjectMissing(object)) return;
    ChangeExisting(instance, object, perform);
}

void Instance_ChangeAtPosition(float x, float y, int32_t object, bool perform)
{
    if (ObjectMissing(object)) return;
    for (CInstance* instance : InstancesAtPoint(x, y)) ChangeExisting(instance, object, perform);
}

void Instance_DestroyAtPosition(float x, float y)
{
    for (CInstance* instance : InstancesAtPoint(x, y)) {
        if (!IsInstance(instance)) {
            Error_Raise("not an instance");
            continue;
        }
        Instance_Destroy(instance, true);
    }
}

CInstance* Instance_ActiveAt(int32_t n)
{
    CRoom* room = Room_Current();
    if (room == nullptr || n < 0 || n >= room->m_activeCount) return nullptr;
    CInstance* instance = room->m_pFirstActive;
    for (int32_t k = 0; k < n && instance != nullptr; ++k) instance = instance->m_pNext;
    return instance;
}
