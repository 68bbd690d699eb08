#include "world/instance_builtins.h"

#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/instance.h"
#include "runtime/object_base.h"
#include "assets/sprite.h"
#include "runtime/variable_map.h"
#include "world/collision_tree.h"
#include "world/instance_events.h"
#include "world/instance_lists.h"
#include "world/object_def.h"

#include <utility>
#include <vector>

namespace {

bool Active(const CInstance* instance)
{
    return instance != nullptr && (instance->m_instFlags & INSTANCE_FLAGS_GONE) == 0;
}

void SetInstanceRef(RValue* result, int32_t id) { RValue_SetRefValue(result, REFTYPE_INSTANCE, id); }

// The id an argument names: an instance object by its id, a reference by its
// index, anything else read as an integer.
int32_t IdOf(RValue* args, int n)
{
    RValue* v = &args[n];
    if (RValue_Kind(v) == VALUE_OBJECT && v->obj != nullptr && v->obj->m_kind == OBJECT_KIND_INSTANCE)
        return static_cast<CInstance*>(v->obj)->m_id;
    if (RValue_Kind(v) == VALUE_REF) return Ref_Index(v);
    return KVGI32(args, n);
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

// The space argument at n, else the calling instance's (0 without one).
int32_t SpaceArg(CInstance* self, int argc, RValue* args, int n)
{
    if (argc > n) return KVGI32(args, n);
    return IsInstance(self) ? CollisionTree_SpaceOf(self) : 0;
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

// The region of the last region built-in.
struct Region {
    bool inside;
    float left, top, right, bottom;
};

bool OutsideByBox(CInstance* instance, const Region& r)
{
    if (instance->m_instFlags & INSTANCE_FLAG_BBOX_DIRTY) instance->RefreshBoundingBox();
    const BoundingBox& b = instance->m_bbox;
    return b.top > r.bottom || r.top > b.bottom || b.left > r.right || r.left > b.right;
}

Region ReadRegion(RValue* args)
{
    Region r{};
    r.left = KVGF(args, 0);
    r.top = KVGF(args, 1);
    r.right = r.left + KVGF(args, 2);
    r.bottom = r.top + KVGF(args, 3);
    r.inside = KVGB(args, 4);
    return r;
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

void* Layer_FindById(int32_t /*layerId*/) { return nullptr; }
void* Layer_FindByName(const char* /*name*/) { return nullptr; }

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

BUILTIN(F_InstanceCreateDepth)
{
    SetInstanceRef(result, -1);
    if (argc < 4) {
        Error_Raise("Insufficient arguments for instance_create_depth");
        return;
    }
    RValue* variables = nullptr;
    if (argc >= 5 && RValue_Kind(&args[4]) == VALUE_OBJECT) variables = &args[4];
    else if (argc >= 5 && RValue_Kind(&args[4]) != VALUE_UNDEFINED) Error_Raise("argument 5 needs to be a struct");
    CInstance* instance = Instance_CreateAtDepth(KVGF(args, 0), KVGF(args, 1), KVGI32(args, 2), KVGI32(args, 3),
                                                 variables);
    if (instance != nullptr) SetInstanceRef(result, instance->m_id);
}

BUILTIN(F_InstanceDestroy)
{
    if (argc == 0) {
        if (IsInstance(self)) Instance_DestroyById(self, other, INSTANCE_ID_SELF, true);
        return;
    }
    const bool runDestroyEvent = argc < 2 || RValue_ToBool(&args[1]);
    Instance_DestroyById(self, other, IdOf(args, 0), runDestroyEvent);
}

BUILTIN(F_InstanceExists)
{
    RValue_SetBool(result, false);
    RValue* v = &args[0];
    switch (RValue_Kind(v)) {
    case VALUE_UNDEFINED:
    case VALUE_ARRAY:
        return;
    case VALUE_OBJECT:
        if (v->obj != nullptr && v->obj->m_kind == OBJECT_KIND_INSTANCE)
            RValue_SetBool(result, Instance_ExistsById(self, other, static_cast<CInstance*>(v->obj)->m_id));
        return;
    case VALUE_REF: {
        const int32_t type = Ref_TypeCode(v);
        if (type != REFTYPE_INSTANCE && type != REFTYPE_OBJECT) return;
        RValue_SetBool(result, Instance_ExistsById(self, other, Ref_Index(v)));
        return;
    }
    default:
        break;
    }
    const int32_t id = KVGI32(args, 0);
    if (id == INSTANCE_ID_OTHER) RValue_SetBool(result, Active(other));
    else if (id == INSTANCE_ID_SELF) RValue_SetBool(result, Active(self));
    else RValue_SetBool(result, Instance_Number(self, other, id) != 0);
}

BUILTIN(F_InstanceNumber)
{
    RValue_SetReal(result, Instance_Number(self, other, IdOf(args, 0)));
}

BUILTIN(F_InstanceFind)
{
    SetInstanceRef(result, INSTANCE_ID_NOONE);
    const int32_t id = IdOf(args, 0);
    const int32_t n = KVGI32(args, 1);
    int32_t count = 0;
    for (CInstanceIterator it(id, self, other); CInstance* instance = it.Get(); it.Next()) {
        if (!Active(instance)) continue;
        if (count == n) {
            SetInstanceRef(result, instance->m_id);
            return;
        }
        ++count;
    }
}

BUILTIN(F_InstanceCreateLayer)
{
    SetInstanceRef(result, -1);
    if (argc < 4) {
        Error_Raise("Insufficient arguments for instance_create_layer");
        return;
    }
    if (argc >= 5 && RValue_Kind(&args[4]) != VALUE_OBJECT && RValue_Kind(&args[4]) != VALUE_UNDEFINED)
        Error_Raise("argument 5 needs to be a struct");
    SetInstanceRef(result, INSTANCE_ID_NOONE);
    if (RValue_Kind(&args[2]) == VALUE_STRING) {
        const char* name = KVGS(args, 2);
        if (Layer_FindByName(name) == nullptr) {
            Error_Raise("instance_create_layer :: specified layer \"%s\" does not exist", name);
            return;
        }
    } else {
        const int32_t layer = RValue_Kind(&args[2]) == VALUE_REF ? Ref_Index(&args[2]) : KVGI32(args, 2);
        if (Layer_FindById(layer) == nullptr) {
            Error_Raise("instance_create_layer :: specified layer (%d) does not exist", layer);
            return;
        }
    }
    // Placement on a found layer comes with the layer system.
}

BUILTIN(F_InstanceNearest)
{
    SetInstanceRef(result, INSTANCE_ID_NOONE);
    if (CInstance* found = Instance_Nearest(KVGF(args, 0), KVGF(args, 1), IdOf(args, 2)))
        SetInstanceRef(result, found->m_id);
}

BUILTIN(F_InstanceFurthest)
{
    SetInstanceRef(result, INSTANCE_ID_NOONE);
    if (CInstance* found = Instance_Furthest(KVGF(args, 0), KVGF(args, 1), IdOf(args, 2)))
        SetInstanceRef(result, found->m_id);
}

BUILTIN(F_InstanceCopy)
{
    CRoom* room = Room_Current();
    if (room == nullptr) {
        RValue_SetReal(result, -1.0);
        return;
    }
    if (!IsInstance(self)) {
        // Copying something that is no instance would read fields it lacks.
        Error_Raise("instance_copy : source is not an instance");
        RValue_SetReal(result, -1.0);
        return;
    }
    const bool performEvents = KVGB(args, 0);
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
    if (performEvents) {
        Instance_PerformEvent(copy, copy, EVENT_PRECREATE, 0);
        Instance_PerformEvent(copy, copy, EVENT_CREATE, 0);
    }
    SetInstanceRef(result, id);
}

BUILTIN(F_InstanceChange)
{
    if (!s_allowDeprecated) {
        Error_Raise("Calling instance_change when it is marked as deprecated");
        return;
    }
    if (!IsInstance(self)) {
        Error_Raise("instance_change() can only be called from an instance\n");
        return;
    }
    Instance_ChangeObject(self, KVGI32(args, 0), KVGB(args, 1));
}

BUILTIN(F_PositionChange)
{
    if (!s_allowDeprecated) {
        Error_Raise("Calling position_change when it is marked as deprecated");
        return;
    }
    Instance_ChangeAtPosition(KVGF(args, 0), KVGF(args, 1), KVGI32(args, 2), KVGB(args, 3));
}

BUILTIN(F_PositionDestroy)
{
    Instance_DestroyAtPosition(KVGF(args, 0), KVGF(args, 1));
}

BUILTIN(F_InstanceIdGet)
{
    const CInstance* instance = Instance_ActiveAt(KVGI32(args, 0));
    SetInstanceRef(result, instance != nullptr ? instance->m_id : INSTANCE_ID_NOONE);
}

BUILTIN(F_InstanceDeactivateAll)
{
    const bool notMe = KVGB(args, 0);
    for (CInstance* instance : RoomInstances(SpaceArg(self, argc, args, 1), false)) instance->Deactivate();
    if (notMe && IsInstance(self) && !Gone(self)) self->Activate();
}

BUILTIN(F_InstanceDeactivateObject)
{
    const int32_t space = SpaceArg(self, argc, args, 1);
    std::vector<CInstance*> targets;
    for (CInstanceIterator it(IdOf(args, 0), self, other); CInstance* instance = it.Get(); it.Next())
        if (Active(instance) && InSpace(instance, space)) targets.push_back(instance);
    for (CInstance* instance : targets) instance->Deactivate();
}

BUILTIN(F_InstanceDeactivateRegion)
{
    const Region region = ReadRegion(args);
    const bool notMe = KVGB(args, 5);
    for (CInstance* instance : RoomInstances(SpaceArg(self, argc, args, 6), false))
        if (OutsideByBox(instance, region) != region.inside) instance->Deactivate();
    if (notMe && IsInstance(self) && !Gone(self) && (self->m_instFlags & INSTANCE_FLAG_DEACTIVATED)) self->Activate();
}

BUILTIN(F_InstanceActivateAll)
{
    for (CInstance* instance : RoomInstances(SpaceArg(self, argc, args, 0), true)) instance->Activate();
}

BUILTIN(F_InstanceActivateObject)
{
    Instance_ActivateById(self, other, IdOf(args, 0), SpaceArg(self, argc, args, 1));
}

BUILTIN(F_InstanceActivateRegion)
{
    const Region r = ReadRegion(args);
    for (CInstance* instance : RoomInstances(SpaceArg(self, argc, args, 5), true)) {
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

void Function_Instance_Init()
{
    Function_Add("instance_create_layer", F_InstanceCreateLayer, -1, true);
    Function_Add("instance_nearest", F_InstanceNearest, 3, true);
    Function_Add("instance_furthest", F_InstanceFurthest, 3, true);
    Function_Add("instance_copy", F_InstanceCopy, 1, true);
    Function_Add("instance_change", F_InstanceChange, 2, true);
    Function_Add("instance_deactivate_all", F_InstanceDeactivateAll, -1, true);
    Function_Add("instance_deactivate_object", F_InstanceDeactivateObject, -1, true);
    Function_Add("instance_deactivate_region", F_InstanceDeactivateRegion, -1, true);
    Function_Add("instance_activate_all", F_InstanceActivateAll, -1, true);
    Function_Add("instance_activate_object", F_InstanceActivateObject, -1, true);
    Function_Add("instance_activate_region", F_InstanceActivateRegion, -1, true);
    Function_Add("instance_create_depth", F_InstanceCreateDepth, -1, true);
    Function_Add("instance_destroy", F_InstanceDestroy, -1, true);
    Function_Add("instance_exists", F_InstanceExists, 1, true);
    Function_Add("instance_number", F_InstanceNumber, 1, true);
    Function_Add("instance_find", F_InstanceFind, 2, true);
    Function_Add("instance_id_get", F_InstanceIdGet, 1, true);
    Function_Add("position_change", F_PositionChange, 4, true);
    Function_Add("position_destroy", F_PositionDestroy, 2, true);
}
