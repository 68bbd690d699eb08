#include "world/world_loaders.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "data/data_file/data_file_layout.h"
#include "runtime/code_object.h"
#include "runtime/error.h"
#include "runtime/rvalue.h"
#include "world/cameras.h"
#include "world/instance_lists.h"
#include "world/layers/layer_load.h"
#include "world/layers/layer_builtins.h"
#include "world/layers/layers.h"
#include "world/object_def.h"
#include "world/object_event_lists.h"
#include "world/world_seams.h"

namespace {

namespace L = DataLayout;

// Event types an entry may list (Create .. PreCreate).
constexpr uint32_t kEventTypeLimit = 15;

uint8_t DataVersion() { return World_Seams().dataVersion(); }

// A list of offsets: its count, checked against the chunk's end so that a
// count cannot run past the chunk.
uint32_t ListCount(const ChunkSpan& c, uint32_t at, const char* field)
{
    const uint64_t end = static_cast<uint64_t>(c.payload) + c.length;
    if (at < c.payload || at >= end) c.view.Fail(field);
    return c.view.Count(at, 4, end, field);
}

}  // namespace

CCode* World_EventCode(const ChunkSpan& c, uint32_t entry)
{
    // The entry's action list: count, then action offsets; the first
    // action's code index names the handler's compiled code.
    const uint32_t actions = ListCount(c, entry + L::Event::kActions, "event action count");
    if (actions == 0) return nullptr;
    const uint32_t action = c.view.U32(entry + L::Event::kActions + L::List::EntryAt(0), "event action");
    if (action == 0) return nullptr;
    const int32_t codeIndex = c.view.I32(static_cast<uint64_t>(action) + L::Action::kCodeIndex, "event action code");
    if (codeIndex < 0) return nullptr;
    return Code_Get(Code_Add(codeIndex, 0));
}

namespace {

void LoadEvents(const ChunkSpan& c, CObjectDef* object, uint32_t at)
{
    const uint32_t types = ListCount(c, at, "event type count");
    if (types > kEventTypeLimit) c.view.Fail("event type count");
    for (uint32_t t = 0; t < types; ++t) {
        const uint32_t list = c.view.U32(at + L::List::EntryAt(t), "event list");
        if (list == 0) continue;
        const uint32_t count = ListCount(c, list, "event count");
        for (uint32_t e = 0; e < count; ++e) {
            const uint32_t entry = c.view.U32(list + L::List::EntryAt(e), "event entry");
            if (entry == 0) continue;
            const int32_t number = c.view.I32(entry + L::Event::kNumber, "event number");
            object->AddOwnEvent(static_cast<int32_t>(t), number, World_EventCode(c, entry));
        }
    }
}

void LoadObject(const ChunkSpan& c, CObjectDef* object, uint32_t entry)
{
    object->Clear();
    const auto& v = c.view;
    const char* name = v.String(v.U32(entry + L::Object::kName, "object name"), "object name");
    object->SetName(name);
    int32_t sprite = v.I32(entry + L::Object::kSprite, "object sprite");
    // Bit 31 is a marker of the asset compiler unless bits 28..30 are set too.
    if ((static_cast<uint32_t>(sprite) & 0x70000000u) == 0) sprite &= 0x7FFFFFFF;
    object->m_spriteIndex = sprite;
    object->m_flags = OBJECT_DEF_RESET_MARK;
    if (v.U32(entry + L::Object::kVisible, "object visible") != 0) object->m_flags |= OBJECT_DEF_VISIBLE;
    if (v.U32(entry + L::Object::kManaged, "object managed") != 0) {
        object->m_flags |= OBJECT_DEF_MANAGED;
        Object_SetManagedObjectsExist(true);
    }
    if (v.U32(entry + L::Object::kSolid, "object solid") != 0) object->m_flags |= OBJECT_DEF_SOLID;
    object->m_depth = static_cast<float>(v.I32(entry + L::Object::kDepth, "object depth"));
    if (v.U32(entry + L::Object::kPersistent, "object persistent") != 0) object->m_flags |= OBJECT_DEF_PERSISTENT;
    object->m_parentIndex = v.I32(entry + L::Object::kParent, "object parent");
    object->m_maskIndex = v.I32(entry + L::Object::kMask, "object mask");

    uint32_t events = entry + L::Object::kEventsBeforePhysics;
    if (DataVersion() >= L::Object::kPhysicsVersion) {
        object->m_usesPhysics = v.U32(entry + L::Object::kUsesPhysics, "object physics") != 0;
        CPhysicsFixture& p = object->m_physics;
        p.m_sensor = v.U32(entry + L::Object::kSensor, "object physics") != 0;
        p.m_shape = v.I32(entry + L::Object::kShape, "object physics");
        p.m_density = v.F32(entry + L::Object::kDensity, "object physics");
        p.m_restitution = v.F32(entry + L::Object::kRestitution, "object physics");
        p.m_collisionGroup = v.I32(entry + L::Object::kGroup, "object physics");
        p.m_linearDamping = v.F32(entry + L::Object::kLinearDamping, "object physics");
        p.m_angularDamping = v.F32(entry + L::Object::kAngularDamping, "object physics");
        const int32_t points = v.I32(entry + L::Object::kPointCount, "object shape points");
        uint32_t pointsAt = entry + L::Object::kPoints;
        p.m_friction = 0.2f;
        p.m_awake = true;
        p.m_kinematic = false;
        if (DataVersion() >= L::Object::kFrictionVersion) {
            p.m_friction = v.F32(entry + L::Object::kFriction, "object physics");
            p.m_awake = v.U32(entry + L::Object::kAwake, "object physics") != 0;
            p.m_kinematic = v.U32(entry + L::Object::kKinematic, "object physics") != 0;
            pointsAt = entry + L::Object::kPointsWithFriction;
        }
        const uint64_t end = static_cast<uint64_t>(c.payload) + c.length;
        if (points < 0 || pointsAt + static_cast<uint64_t>(points) * L::Object::kPointSize > end) v.Fail("object shape points");
        p.m_points.clear();
        for (int32_t i = 0; i < points; ++i)
            p.AddPoint(v.F32(pointsAt + i * L::Object::kPointSize, "object shape points"),
                       v.F32(pointsAt + i * L::Object::kPointSize + 4, "object shape points"));
        events = pointsAt + static_cast<uint32_t>(points) * L::Object::kPointSize;
    }
    LoadEvents(c, object, events);
}

void LoadView(const ChunkSpan& c, RoomView* view, uint32_t at)
{
    const auto& v = c.view;
    v.Require(at, L::RoomView::kSize, "room view");
    view->visible = v.U32(at + L::RoomView::kVisible, "room view") != 0;
    view->xview = static_cast<float>(v.I32(at + L::RoomView::kX, "room view"));
    view->yview = static_cast<float>(v.I32(at + L::RoomView::kY, "room view"));
    view->wview = static_cast<float>(v.I32(at + L::RoomView::kWidth, "room view"));
    view->hview = static_cast<float>(v.I32(at + L::RoomView::kHeight, "room view"));
    view->xport = v.I32(at + L::RoomView::kPortX, "room view");
    view->yport = v.I32(at + L::RoomView::kPortY, "room view");
    view->wport = v.I32(at + L::RoomView::kPortWidth, "room view");
    view->hport = v.I32(at + L::RoomView::kPortHeight, "room view");
    view->angle = 0.0f;
    view->hborder = v.I32(at + L::RoomView::kHBorder, "room view");
    view->vborder = v.I32(at + L::RoomView::kVBorder, "room view");
    view->hspeed = v.I32(at + L::RoomView::kHSpeed, "room view");
    view->vspeed = v.I32(at + L::RoomView::kVSpeed, "room view");
    view->object = v.I32(at + L::RoomView::kObject, "room view");
    view->cameraID = Camera_Manager().CreateFromRoomView(*view)->id;
}

void LoadRoom(const ChunkSpan& c, CRoom* room, uint32_t entry)
{
    const auto& v = c.view;
    room->Reset();
    const char* name = v.String(v.U32(entry + L::Room::kName, "room name"), "room name");
    const char* caption = v.String(v.U32(entry + L::Room::kCaption, "room caption"), "room caption");
    room->m_name = name != nullptr ? name : "";
    room->m_caption = caption != nullptr ? caption : "";
    room->m_width = v.I32(entry + L::Room::kWidth, "room width");
    room->m_height = v.I32(entry + L::Room::kHeight, "room height");
    room->m_speed = v.I32(entry + L::Room::kSpeed, "room speed");
    room->m_persistent = v.U32(entry + L::Room::kPersistent, "room persistent") != 0;
    const int32_t creationCode = v.I32(entry + L::Room::kCreationCode, "room creation code");
    room->m_pCreationCode = creationCode >= 0 ? Code_Get(Code_Add(creationCode, 0)) : nullptr;
    const uint32_t flags = v.U32(entry + L::Room::kFlags, "room flags");
    room->m_enableViews = (flags & L::Room::kFlagViewsEnabled) != 0;
    room->m_clearViewportBackground = (flags & L::Room::kFlagClearViewports) != 0;
    room->m_clearDisplayBuffer = (flags & L::Room::kFlagKeepDisplayBuffer) == 0;
    room->m_entryVersion = static_cast<int16_t>(flags >> L::Room::kEntryVersionShift);

    if (DataVersion() >= L::Object::kPhysicsVersion) {
        room->m_physicsWorld = v.U32(entry + L::Room::kPhysicsWorld, "room physics") != 0;
        const float gx = v.F32(entry + L::Room::kGravityX, "room physics");
        const float gy = v.F32(entry + L::Room::kGravityY, "room physics");
        room->m_physicsGravityX = Real_ToIntClamped<int32_t>(gx);
        room->m_physicsGravityY = Real_ToIntClamped<int32_t>(gy);
        room->m_physicsPixToMeters = v.F32(entry + L::Room::kPixToMeters, "room physics");
    }

    const uint32_t backgrounds = v.U32(entry + L::Room::kBackgrounds, "room backgrounds");
    if (backgrounds != 0 && ListCount(c, backgrounds, "room backgrounds") != 0) Error_Raise("Background found");

    const uint32_t views = v.U32(entry + L::Room::kViews, "room views");
    if (views != 0) {
        const uint32_t count = ListCount(c, views, "room view count");
        // A room has eight views; more would write past them.
        if (count > static_cast<uint32_t>(ROOM_VIEW_COUNT)) v.Fail("room view count");
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t at = v.U32(views + L::List::EntryAt(i), "room view");
            if (at != 0) LoadView(c, &room->m_views[i], at);
        }
    }

    const uint32_t placed = v.U32(entry + L::Room::kInstances, "room instances");
    room->m_placedInstances.clear();
    if (placed != 0) {
        const uint32_t count = ListCount(c, placed, "room instance count");
        for (uint32_t i = 0; i < count; ++i) {
            const uint32_t at = v.U32(placed + L::List::EntryAt(i), "room instance");
            v.Require(at, L::PlacedInstance::kSize, "room instance");
            RoomPlacedInstance r;
            r.x = v.I32(at + L::PlacedInstance::kX, "room instance");
            r.y = v.I32(at + L::PlacedInstance::kY, "room instance");
            r.objectIndex = v.I32(at + L::PlacedInstance::kObject, "room instance");
            r.id = v.I32(at + L::PlacedInstance::kId, "room instance");
            const int32_t code = v.I32(at + L::PlacedInstance::kCreationCode, "room instance");
            r.creationCode = code >= 0 ? Code_Add(code, 0) : -1;
            r.xscale = v.F32(at + L::PlacedInstance::kXScale, "room instance");
            r.yscale = v.F32(at + L::PlacedInstance::kYScale, "room instance");
            r.imageSpeed = v.F32(at + L::PlacedInstance::kImageSpeed, "room instance");
            r.imageIndex = v.I32(at + L::PlacedInstance::kImageIndex, "room instance");
            r.colour = v.U32(at + L::PlacedInstance::kColour, "room instance");
            r.angle = v.F32(at + L::PlacedInstance::kAngle, "room instance");
            const int32_t pre = v.I32(at + L::PlacedInstance::kPreCreationCode, "room instance");
            r.preCreationCode = pre >= 0 ? Code_Add(pre, 0) : -1;
            room->m_placedInstances.push_back(r);
        }
    }

    const uint32_t tiles = v.U32(entry + L::Room::kTiles, "room tiles");
    if (tiles != 0 && ListCount(c, tiles, "room tiles") != 0) Error_Raise("Room tiles found\n");

    if (room->m_entryVersion >= L::Room::kCreationOrderEntryVersion) {
        const uint32_t order = v.U32(entry + L::Room::kCreationOrder, "room creation order");
        if (order != 0) {
            const uint32_t count = ListCount(c, order, "room creation order");
            for (uint32_t i = 0; i < count; ++i) room->m_creationOrder.push_back(v.I32(order + L::List::EntryAt(i), "room creation order"));
        }
    }
    if (room->m_entryVersion >= L::Room::kLayersEntryVersion)
        Layer_LoadRoomLayers(v, room, v.U32(entry + L::Room::kLayers, "room layers"));
    // Sequence lists (entry version 3 and later) wait for the sequence table.
}

}  // namespace

bool Object_Load(const ChunkSpan& c)
{
    const uint32_t count = ListCount(c, c.payload, "object count");
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = c.view.U32(c.payload + L::List::EntryAt(i), "object entry");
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
    CCameraManager& cameras = Camera_Manager();
    cameras.DestroyAll();
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t entry = c.view.U32(c.payload + L::List::EntryAt(i), "room entry");
        // An entry offset of 0 leaves the index without a room.
        if (entry == 0) {
            Room_Add(nullptr);
            continue;
        }
        auto* room = new CRoom();
        Room_Add(room);
        LoadRoom(c, room, entry);
    }
    // The stored rooms' cameras keep their slots: searches for free ones
    // start after them.
    cameras.SetFirstFreeSearch(std::max(0, cameras.LiveCount() - 1));
    const std::vector<int32_t>& order = World_Seams().roomOrder();
    Room_SetFirstRoom(order.empty() ? -1 : order.front());
    return true;
}

void World_FreeLoaded()
{
    Camera_Manager().DestroyAll();
    Camera_Manager().SetFirstFreeSearch(0);
    Camera_SetDefaultId(-1);
    Object_FreeEventLists();
    Room_FreeAll();
    Object_FreeAll();
    // Layer ids and element ids start again with the next file.
    Layer_FreePools();
    Layer_ResetBuiltinState();
}
