#include "runner/world_loaders.h"

#include <cmath>
#include <string>

#include "runner/data_file.h"
#include "runtime/code_object.h"
#include "runtime/error.h"
#include "runtime/instance_lists.h"
#include "runtime/object_def.h"
#include "runtime/object_event_lists.h"
#include "runtime/rvalue.h"

namespace {

constexpr uint32_t kPlacedRecordSize = 48;
constexpr uint32_t kViewRecordSize = 56;
// Event types an entry may list (Create .. PreCreate).
constexpr uint32_t kEventTypeLimit = 15;

uint8_t DataVersion() { return Game_Header().version; }

// A list of offsets: its count, checked against the chunk's end so that a
// count cannot run past the chunk.
uint32_t ListCount(const ChunkSpan& c, uint32_t at, const char* field)
{
    const uint64_t end = static_cast<uint64_t>(c.payload) + c.length;
    if (at < c.payload || at >= end) c.view.Fail(field);
    return c.view.Count(at, 4, end, field);
}

CCode* EventCode(const ChunkSpan& c, uint32_t entry)
{
    // The entry's action list: count, then action offsets; the first
    // action's code index names the handler's compiled code.
    const uint32_t actions = ListCount(c, entry + 4, "event action count");
    if (actions == 0) return nullptr;
    const uint32_t action = c.view.U32(entry + 8, "event action");
    if (action == 0) return nullptr;
    const int32_t codeIndex = c.view.I32(static_cast<uint64_t>(action) + 32, "event action code");
    if (codeIndex < 0) return nullptr;
    return Code_Get(Code_Add(codeIndex, 0));
}

void LoadEvents(const ChunkSpan& c, CObjectDef* object, uint32_t at)
{
    const uint32_t types = ListCount(c, at, "event type count");
    if (types > kEventTypeLimit) c.view.Fail("event type count");
    for (uint32_t t = 0; t < types; ++t) {
        const uint32_t list = c.view.U32(at + 4 + t * 4, "event list");
        if (list == 0) continue;
        const uint32_t count = ListCount(c, list, "event count");
        for (uint32_t e = 0; e < count; ++e) {
            const uint32_t entry = c.view.U32(list + 4 + e * 4, "event entry");
            if (entry == 0) continue;
            const int32_t number = c.view.I32(entry, "event number");
            object->AddOwnEvent(static_cast<int32_t>(t), number, EventCode(c, entry));
        }
    }
}

void LoadObject(const ChunkSpan& c, CObjectDef* object, uint32_t entry)
{
    object->Clear();
    const auto& v = c.view;
    const char* name = v.String(v.U32(entry, "object name"), "object name");
    object->SetName(name);
    int32_t sprite = v.I32(entry + 4, "object sprite");
    // Bit 31 is a marker of the asset compiler unless bits 28..30 are set too.
    if ((static_cast<uint32_t>(sprite) & 0x70000000u) == 0) sprite &= 0x7FFFFFFF;
    object->m_spriteIndex = sprite;
    object->m_flags = OBJECT_DEF_RESET_MARK;
    if (v.U32(entry + 8, "object visible") != 0) object->m_flags |= OBJECT_DEF_VISIBLE;
    if (v.U32(entry + 12, "object managed") != 0) {
        object->m_flags |= OBJECT_DEF_MANAGED;
        Object_SetManagedObjectsExist(true);
    }
    if (v.U32(entry + 16, "object solid") != 0) object->m_flags |= OBJECT_DEF_SOLID;
    object->m_depth = static_cast<float>(v.I32(entry + 20, "object depth"));
    if (v.U32(entry + 24, "object persistent") != 0) object->m_flags |= OBJECT_DEF_PERSISTENT;
    object->m_parentIndex = v.I32(entry + 28, "object parent");
    object->m_maskIndex = v.I32(entry + 32, "object mask");

    uint32_t events = entry + 36;
    if (DataVersion() >= 6) {
        object->m_usesPhysics = v.U32(entry + 36, "object physics") != 0;
        CPhysicsFixture& p = object->m_physics;
        p.m_sensor = v.U32(entry + 40, "object physics") != 0;
        p.m_shape = v.I32(entry + 44, "object physics");
        p.m_density = v.F32(entry + 48, "object physics");
        p.m_restitution = v.F32(entry + 52, "object physics");
        p.m_collisionGroup = v.I32(entry + 56, "object physics");
        p.m_linearDamping = v.F32(entry + 60, "object physics");
        p.m_angularDamping = v.F32(entry + 64, "object physics");
        const int32_t points = v.I32(entry + 68, "object shape points");
        uint32_t pointsAt = entry + 72;
        p.m_friction = 0.2f;
        p.m_awake = true;
        p.m_kinematic = false;
        if (DataVersion() >= 9) {
            p.m_friction = v.F32(entry + 72, "object physics");
            p.m_awake = v.U32(entry + 76, "object physics") != 0;
            p.m_kinematic = v.U32(entry + 80, "object physics") != 0;
            pointsAt = entry + 84;
        }
        const uint64_t end = static_cast<uint64_t>(c.payload) + c.length;
        if (points < 0 || pointsAt + static_cast<uint64_t>(points) * 8 > end) v.Fail("object shape points");
        p.m_points.clear();
        for (int32_t i = 0; i < points; ++i)
            p.AddPoint(v.F32(pointsAt + i * 8u, "object shape points"), v.F32(pointsAt + i * 8u + 4, "object shape points"));
        events = pointsAt + static_cast<uint32_t>(points) * 8;
    }
    LoadEvents(c, object, events);
}

void LoadView(const ChunkSpan& c, RoomView* view, uint32_t at)
{
    const auto& v = c.view;
    v.Require(at, kViewRecordSize, "room view");
    view->visible = v.U32(at, "room view") != 0;
    view->xview = static_cast<float>(v.I32(at + 4, "room view"));
    view->yview = static_cast<float>(v.I32(at + 8, "room view"));
    view->wview = static_cast<float>(v.I32(at + 12, "room view"));
    view->hview = static_cast<float>(v.I32(at + 16, "room view"));
    view->xport = v.I32(at + 20, "room view");
    view->yport = v.I32(at + 24, "room view");
    view->wport = v.I32(at + 28, "room view");
    view->hport = v.I32(at + 32, "room view");
    view->angle = 0.0f;
    view->hborder = v.I32(at + 36, "room view");
    view->vborder = v.I32(at + 40, "room view");
    view->hspeed = v.I32(at + 44, "room view");
    view->vspeed = v.I32(at + 48, "room view");
    view->object = v.I32(at + 52, "room view");
    view->cameraID = -1;  // cameras arrive with the camera manager
}

void LoadRoom(const ChunkSpan& c, CRoom* room, uint32_t entry)
{
    const auto& v = c.view;
    room->Reset();
    const char* name = v.String(v.U32(entry, "room name"), "room name");
    const char* caption = v.String(v.U32(entry + 4, "room caption"), "room caption");
    room->m_name = name != nullptr ? name : "";
    room->m_caption = caption != nullptr ? caption : "";
    room->m_width = v.I32(entry + 8, "room width");
    room->m_height = v.I32(entry + 12, "room height");
    room->m_speed = v.I32(entry + 16, "room speed");
    room->m_persistent = v.U32(entry + 20, "room persistent") != 0;
    const int32_t creationCode = v.I32(entry + 32, "room creation code");
    room->m_pCreationCode = creationCode >= 0 ? Code_Get(Code_Add(creationCode, 0)) : nullptr;
    const uint32_t flags = v.U32(entry + 36, "room flags");
    room->m_enableViews = (flags & 1) != 0;
    room->m_clearViewportBackground = (flags & 2) != 0;
    room->m_clearDisplayBuffer = (flags & 4) == 0;
    room->m_entryVersion = static_cast<int16_t>(flags >> 16);

    if (DataVersion() >= 6) {
        room->m_physicsWorld = v.U32(entry + 60, "room physics") != 0;
        const float gx = v.F32(entry + 80, "room physics");
        const float gy = v.F32(entry + 84, "room physics");
        room->m_physicsGravityX = Real_ToIntClamped<int32_t>(gx);
        room->m_physicsGravityY = Real_ToIntClamped<int32_t>(gy);
        room->m_physicsPixToMeters = v.F32(entry + 88, "room physics");
    }

    const uint32_t backgrounds = v.U32(entry + 40, "room backgrounds");
    if (backgrounds != 0 && ListCount(c, backgrounds, "room backgrounds") != 0) Error_Raise("Background found");

    const uint32_t views = v.U32(entry + 44, "room views");
    if (views != 0) {
        const uint32_t count = ListCount(c, views, "room view count");
        // A room has eight views; more would write past them.
        if (count > static_cast<uint32_t>(ROOM_VIEW_COUNT)) v.Fail("room view count");
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t at = v.U32(views + 4 + i * 4, "room view");
            if (at != 0) LoadView(c, &room->m_views[i], at);
        }
    }

    const uint32_t placed = v.U32(entry + 48, "room instances");
    room->m_placedInstances.clear();
    if (placed != 0) {
        const uint32_t count = ListCount(c, placed, "room instance count");
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t at = v.U32(placed + 4 + i * 4, "room instance");
            v.Require(at, kPlacedRecordSize, "room instance");
            RoomPlacedInstance r;
            r.x = v.I32(at, "room instance");
            r.y = v.I32(at + 4, "room instance");
            r.objectIndex = v.I32(at + 8, "room instance");
            r.id = v.I32(at + 12, "room instance");
            const int32_t code = v.I32(at + 16, "room instance");
            r.creationCode = code >= 0 ? Code_Add(code, 0) : -1;
            r.xscale = v.F32(at + 20, "room instance");
            r.yscale = v.F32(at + 24, "room instance");
            r.imageSpeed = v.F32(at + 28, "room instance");
            r.imageIndex = v.I32(at + 32, "room instance");
            r.colour = v.U32(at + 36, "room instance");
            r.angle = v.F32(at + 40, "room instance");
            const int32_t pre = v.I32(at + 44, "room instance");
            r.preCreationCode = pre >= 0 ? Code_Add(pre, 0) : -1;
            room->m_placedInstances.push_back(r);
        }
    }

    const uint32_t tiles = v.U32(entry + 52, "room tiles");
    if (tiles != 0 && ListCount(c, tiles, "room tiles") != 0) Error_Raise("Room tiles found\n");

    if (room->m_entryVersion >= 4) {
        const uint32_t order = v.U32(entry + 56, "room creation order");
        if (order != 0) {
            const uint32_t count = ListCount(c, order, "room creation order");
            for (uint32_t i = 0; i < count; ++i) room->m_creationOrder.push_back(v.I32(order + 4 + i * 4, "room creation order"));
        }
    }
    // Layers (entry version 2 and later) and sequences (3 and later) arrive
    // with the layer system.
}

}  // namespace

bool Object_Load(const ChunkSpan& c)
{
    const uint32_t count = ListCount(c, c.payload, "object count");
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = c.view.U32(c.payload + 4 + i * 4, "object entry");
        if (entry == 0) continue;
        CObjectDef* object = Object_Add(static_cast<int32_t>(i), nullptr);
        LoadObject(c, object, entry);
    }
    Object_SetCount(static_cast<int32_t>(count));
    Object_LinkParents();
    Object_AddInternal(static_cast<int32_t>(count));
    return true;
}

bool Room_Load(const ChunkSpan& c)
{
    const uint32_t count = ListCount(c, c.payload, "room count");
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = c.view.U32(c.payload + 4 + i * 4, "room entry");
        auto* room = new CRoom();
        Room_Add(room);
        if (entry != 0) LoadRoom(c, room, entry);
    }
    const std::vector<int32_t>& order = Game_Header().roomOrder;
    Room_SetFirstRoom(order.empty() ? -1 : order.front());
    return true;
}

void World_FreeLoaded()
{
    Object_FreeEventLists();
    Room_FreeAll();
    Object_FreeAll();
}
