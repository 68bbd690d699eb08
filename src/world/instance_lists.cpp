#include "world/instance_lists.h"
#include "world/world_seams.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>

#include "runtime/code_object.h"
#include "runtime/gc.h"
#include "runtime/gc_object_container.h"
#include "runtime/instance.h"
#include "runtime/runner_hooks.h"
#include "world/cameras.h"
#include "world/collision_tree.h"
#include "world/instance_events.h"
#include "world/layers/layers.h"
#include "world/object_def.h"
#include "world/pending_changes.h"
#include "runtime/rvalue.h"

namespace {
CRoom* s_currentRoom = nullptr;
std::unordered_map<int32_t, CInstance*> s_ids;
std::vector<std::unique_ptr<CRoom>> s_rooms;
// Rooms that room_assign replaced, kept while a running copy may share them.
std::vector<std::unique_ptr<CRoom>> s_replacedRooms;
int32_t s_nextEntryId = 1 << 20;
int32_t s_lastId = 100000;
int32_t s_destroyedCount = 0;
int32_t s_firstRoom = -1;
bool s_firstRoomEntered = false;
// A batch of removals bigger than this rebuilds the collision trees once
// instead of taking each entry out.
constexpr int32_t kBatchRemoval = 250;

// The current room points at `room` for the scope (events that run while a
// room is cleared or filled see it as the current room).
class CurrentRoomScope {
public:
    explicit CurrentRoomScope(CRoom* room) : m_saved(s_currentRoom) { s_currentRoom = room; }
    ~CurrentRoomScope() { s_currentRoom = m_saved; }
    CurrentRoomScope(const CurrentRoomScope&) = delete;
    CurrentRoomScope& operator=(const CurrentRoomScope&) = delete;

private:
    CRoom* m_saved;
};

}  // namespace

void CRoom::Link(CInstance* instance, CInstance** first, CInstance** last)
{
    instance->m_pNext = nullptr;
    instance->m_pPrevious = *last;
    if (*last != nullptr) (*last)->m_pNext = instance;
    else *first = instance;
    *last = instance;
}

void CRoom::Unlink(CInstance* instance, CInstance** first, CInstance** last)
{
    if (instance->m_pPrevious != nullptr) instance->m_pPrevious->m_pNext = instance->m_pNext;
    else *first = instance->m_pNext;
    if (instance->m_pNext != nullptr) instance->m_pNext->m_pPrevious = instance->m_pPrevious;
    else *last = instance->m_pPrevious;
    instance->m_pNext = nullptr;
    instance->m_pPrevious = nullptr;
}

CRoom::CRoom() : m_layers(std::make_unique<RoomLayers>()) { Reset(); }

CRoom::~CRoom()
{
    Layer_FreeRoomLayers(this);
    RemoveAll();
    if (s_currentRoom == this) s_currentRoom = nullptr;
}

void CRoom::Reset()
{
    Layer_FreeRoomLayers(this);
    RemoveAll();
    m_caption.clear();
    m_speed = 30;
    m_width = 640;
    m_height = 480;
    m_persistent = false;
    m_enableViews = false;
    m_clearViewportBackground = false;
    m_clearDisplayBuffer = false;
    for (RoomView& view : m_views) view = RoomView{};
    m_creationOrder.clear();
}

void CRoom::Dispose(CInstance* instance)
{
    RemoveInstanceFromLayer(instance);
    Run_RemovePendingInstance(instance);
    if (InstanceIdMap_Find(instance->m_id) == instance) InstanceIdMap_Remove(instance->m_id);
    delete instance;
}

void CRoom::RemoveAll()
{
    while (m_pFirstActive != nullptr) {
        CInstance* instance = m_pFirstActive;
        RemoveInstance(instance);
        Dispose(instance);
    }
    while (m_pFirstDeactivated != nullptr) {
        CInstance* instance = m_pFirstDeactivated;
        RemoveInstance(instance);
        Dispose(instance);
    }
    m_activeCount = 0;
    m_deactivatedCount = 0;
}

void CRoom::Clear()
{
    CurrentRoomScope scope(this);
    constexpr uint32_t kNoCleanUp = INSTANCE_FLAG_UI_SPACE | INSTANCE_FLAG_PERSISTENT | INSTANCE_FLAG_DESTROYED;
    std::vector<CInstance*> all;
    for (CInstance* i = m_pFirstActive; i != nullptr; i = i->m_pNext) all.push_back(i);
    for (CInstance* i = m_pFirstDeactivated; i != nullptr; i = i->m_pNext) all.push_back(i);
    for (CInstance* instance : all) {
        if (instance->m_instFlags & kNoCleanUp) continue;
        const bool onDeactivated = (instance->m_instFlags & INSTANCE_FLAG_ON_DEACTIVATED_LIST) != 0;
        if (!onDeactivated && (instance->m_instFlags & INSTANCE_FLAG_DEACTIVATED)) continue;
        instance->m_instFlags |= INSTANCE_FLAG_DESTROY_PERFORMED;
        Instance_PerformEvent(instance, instance, EVENT_CLEANUP, 0);
    }
    // Persistent instances leave the room but stay in the id table, for the
    // next room to take over; every other instance is deleted.
    for (CInstance* instance : all) {
        RemoveInstance(instance);
        if (instance->m_instFlags & INSTANCE_FLAG_PERSISTENT) continue;
        Dispose(instance);
    }
    Reset();
    m_placedInstances.clear();
    m_pCreationCode = nullptr;
}

void CRoom::CopyFrom(const CRoom* source, bool reset, bool makeInstances)
{
    if (reset) Reset();
    if (source == nullptr) return;
    m_name = source->m_name;
    m_caption = source->m_caption;
    m_width = source->m_width;
    m_height = source->m_height;
    m_speed = source->m_speed;
    m_persistent = source->m_persistent;
    m_pCreationCode = source->m_pCreationCode;
    m_physicsWorld = source->m_physicsWorld;
    m_physicsGravityX = source->m_physicsGravityX;
    m_physicsGravityY = source->m_physicsGravityY;
    m_physicsPixToMeters = source->m_physicsPixToMeters;
    m_enableViews = source->m_enableViews;
    m_clearViewportBackground = source->m_clearViewportBackground;
    m_clearDisplayBuffer = source->m_clearDisplayBuffer;
    m_entryVersion = source->m_entryVersion;
    m_entryId = source->m_entryId;
    for (int32_t k = 0; k < ROOM_VIEW_COUNT; ++k) {
        m_views[k] = source->m_views[k];
        // The running room's views look through copies of the stored ones'
        // cameras, which go with the room.
        CCamera* camera = Camera_Manager().Clone(source->m_views[k].cameraID);
        m_views[k].cameraID = camera != nullptr ? camera->id : -1;
    }
    m_placedInstances = source->m_placedInstances;
    Layer_CopyRoomLayers(this, source);

    const bool sourceIsFirst = Room_IsFirstRoomData(source);
    if (!source->m_creationOrder.empty() && !s_firstRoomEntered && sourceIsFirst)
        m_creationOrder = source->m_creationOrder;
    if (makeInstances) {
        CurrentRoomScope scope(this);
        for (const RoomPlacedInstance& record : source->m_placedInstances) {
            if (record.objectIndex < 0 || InstanceIdMap_Find(record.id) != nullptr) continue;
            auto* instance = new CInstance(static_cast<float>(record.x), static_cast<float>(record.y), record.id,
                                           record.objectIndex, true);
            instance->m_pCreationCode = Code_Get(record.creationCode);
            instance->m_pPreCreateCode = Code_Get(record.preCreationCode);
            instance->SetImageXScale(record.xscale);
            instance->SetImageYScale(record.yscale);
            instance->m_imageSpeed = record.imageSpeed;
            instance->m_imageIndex = static_cast<float>(record.imageIndex);
            instance->m_imageBlend = record.colour & 0xFFFFFF;
            instance->m_imageAlpha = static_cast<float>(record.colour >> 24) / 255.0f;
            instance->SetImageAngle(record.angle);
            if (instance->m_pObject != nullptr && instance->m_pObject->m_usesPhysics) instance->InitPhysics(this);
            AddInstance(instance);
            Instance_AddToIdTable(instance);
            instance->MarkCollisionDirty();
            if (s_firstRoomEntered || !sourceIsFirst) m_creationOrder.push_back(record.id);
        }
    }
    if (sourceIsFirst) s_firstRoomEntered = true;
}

CInstance* CRoom::CreateInstance(float x, float y, int32_t objectIndex)
{
    CInstance* instance = MakeInstance(x, y, objectIndex, nullptr);
    Layer_PlaceInstance(this, instance);
    return instance;
}

CInstance* CRoom::CreateInstanceOnLayer(float x, float y, CLayer* layer, int32_t objectIndex)
{
    if (layer == nullptr) return nullptr;
    return MakeInstance(x, y, objectIndex, layer);
}

void CRoom::RemoveInstanceFromLayer(CInstance* instance) { Layer_RemoveInstanceFromLayer(this, instance); }

void CRoom::StepLayers() { Layer_StepRoom(this); }

CInstance* CRoom::MakeInstance(float x, float y, int32_t objectIndex, CLayer* layer)
{
    auto* instance = new CInstance(x, y, ++s_lastId, objectIndex, true);
    if (instance->m_pObject != nullptr && instance->m_pObject->m_usesPhysics) instance->InitPhysics(this);
    AddInstance(instance);
    Instance_AddToIdTable(instance);
    if (layer != nullptr) {
        instance->m_depth = static_cast<float>(layer->depth);
        Layer_AddInstance(this, layer, instance, 0);
    }
    // An object whose ancestor collides takes part in collisions too.
    if (CObjectDef* object = instance->m_pObject; object != nullptr && !object->TakesPartInCollisions()) {
        for (CObjectDef* a = object->m_pParent; a != nullptr; a = a->m_pParent)
            if (a->TakesPartInCollisions()) {
                object->MarkFilled();
                break;
            }
    }
    instance->MarkCollisionDirty();
    return instance;
}

CInstance* CRoom::CreateInstanceAtDepth(float x, float y, float depth, int32_t objectIndex)
{
    CInstance* instance = MakeInstance(x, y, objectIndex, nullptr);
    instance->m_depth = depth;
    Layer_PlaceInstance(this, instance);
    return instance;
}

int32_t CRoom::AddPlacedInstance(float x, float y, int32_t objectIndex)
{
    RoomPlacedInstance record;
    record.x = Real_ToIntClamped<int32_t>(x);
    record.y = Real_ToIntClamped<int32_t>(y);
    record.objectIndex = objectIndex;
    record.id = ++s_lastId;
    m_placedInstances.push_back(record);
    if (!s_firstRoomEntered && s_firstRoom >= 0 && Room_Get(s_firstRoom) == this) m_creationOrder.push_back(record.id);
    return record.id;
}

void CRoom::RemoveDestroyedInstances(bool /*includeCurrentFrame*/)
{
    // Destroys that wait for a confirmed rollback frame arrive with the
    // rollback layer; until then nothing is ever pending.
    const bool batch = s_destroyedCount > kBatchRemoval;
    if (batch) CollisionTree_FreeAll();
    if (s_destroyedCount > 0) {
        for (CInstance** first : {&m_pFirstActive, &m_pFirstDeactivated}) {
            for (CInstance* instance = *first; instance != nullptr && s_destroyedCount > 0;) {
                CInstance* next = instance->m_pNext;
                if (instance->m_instFlags & INSTANCE_FLAG_DESTROYED) {
                    RemoveInstance(instance);
                    Dispose(instance);
                    --s_destroyedCount;
                }
                instance = next;
            }
        }
    }
    if (batch) CollisionTree_Rebuild(false);
    s_destroyedCount = 0;
}

void CRoom::RunPersistentCleanUp()
{
    CurrentRoomScope scope(this);
    for (CInstance* instance = m_pFirstActive; instance != nullptr;) {
        CInstance* next = instance->m_pNext;
        if (instance->m_instFlags & INSTANCE_FLAG_PERSISTENT) Instance_PerformEvent(instance, instance, EVENT_CLEANUP, 0);
        instance = next;
    }
}

void CRoom::AddInstance(CInstance* instance)
{
    Link(instance, &m_pFirstActive, &m_pLastActive);
    ++m_activeCount;
    instance->m_instFlags |= INSTANCE_FLAG_PLACED;
}

void CRoom::AddInstanceAtFront(CInstance* instance, bool deactivated)
{
    CInstance** first = deactivated ? &m_pFirstDeactivated : &m_pFirstActive;
    CInstance** last = deactivated ? &m_pLastDeactivated : &m_pLastActive;
    instance->m_pPrevious = nullptr;
    instance->m_pNext = *first;
    if (*first != nullptr) (*first)->m_pPrevious = instance;
    else *last = instance;
    *first = instance;
    if (deactivated) {
        ++m_deactivatedCount;
        instance->m_instFlags |= INSTANCE_FLAG_ON_DEACTIVATED_LIST;
    } else {
        ++m_activeCount;
        instance->m_instFlags |= INSTANCE_FLAG_PLACED;
    }
}

void CRoom::RemoveInstance(CInstance* instance)
{
    if (instance->m_instFlags & INSTANCE_FLAG_ON_DEACTIVATED_LIST) {
        Unlink(instance, &m_pFirstDeactivated, &m_pLastDeactivated);
        --m_deactivatedCount;
        instance->m_instFlags &= ~INSTANCE_FLAG_ON_DEACTIVATED_LIST;
    } else if (instance->m_instFlags & INSTANCE_FLAG_PLACED) {
        Unlink(instance, &m_pFirstActive, &m_pLastActive);
        --m_activeCount;
    }
    instance->m_instFlags &= ~INSTANCE_FLAG_PLACED;
}

void CRoom::ApplyActivationChanges()
{
    PendingChangeLists& pending = PendingChanges_Get();
    // In id order: the set's own order follows the instances' addresses, and
    // the order they join the lists is the order the next step runs them in.
    for (CInstance* instance : PendingChanges_ActivationsById()) {
        const bool deactivated = (instance->m_instFlags & INSTANCE_FLAG_DEACTIVATED) != 0;
        const bool onDeactivatedList = (instance->m_instFlags & INSTANCE_FLAG_ON_DEACTIVATED_LIST) != 0;
        if (deactivated && !onDeactivatedList) {
            Unlink(instance, &m_pFirstActive, &m_pLastActive);
            --m_activeCount;
            Link(instance, &m_pFirstDeactivated, &m_pLastDeactivated);
            ++m_deactivatedCount;
            instance->m_instFlags |= INSTANCE_FLAG_ON_DEACTIVATED_LIST;
            if (instance->m_pObject != nullptr) instance->m_pObject->RemoveInstance(instance);
            Layer_RepositionInstanceElement(this, instance);
        } else if (!deactivated && onDeactivatedList) {
            Unlink(instance, &m_pFirstDeactivated, &m_pLastDeactivated);
            --m_deactivatedCount;
            Link(instance, &m_pFirstActive, &m_pLastActive);
            ++m_activeCount;
            instance->m_instFlags &= ~INSTANCE_FLAG_ON_DEACTIVATED_LIST;
            if (instance->m_pObject != nullptr) instance->m_pObject->AddInstance(instance);
            Layer_RepositionInstanceElement(this, instance);
        }
    }
    pending.activationChanged.clear();
}

CRoom* Room_Current() { return s_currentRoom; }
namespace {
// What with-blocks and the "method" built-in see of the running room.
class RoomInstanceSource final : public WithInstanceSource {
public:
    bool ActiveInstances(std::vector<KVObjectBase*>* out) override
    {
        if (s_currentRoom == nullptr) return false;
        for (CInstance* i = s_currentRoom->m_pFirstActive; i != nullptr; i = i->m_pNext) out->push_back(i);
        return true;
    }
    KVObjectBase* FindById(int32_t id) override { return InstanceIdMap_Find(id); }
    uint32_t Flags(const KVObjectBase* instance) override
    {
        if (instance == nullptr || instance->m_kind != OBJECT_KIND_INSTANCE) return 0;
        return static_cast<const CInstance*>(instance)->m_instFlags;
    }
    bool ObjectExists(int32_t objectIndex) override { return Object_Exists(objectIndex); }
    void ObjectInstances(int32_t objectIndex, std::vector<KVObjectBase*>* out) override
    {
        if (const CObjectDef* object = Object_FindByIndex(objectIndex))
            out->insert(out->end(), object->m_instances.begin(), object->m_instances.end());
    }
    void PendingObjectChanges(std::vector<KVObjectBase*>* out) override
    {
        const std::vector<CInstance*>& changed = PendingChanges_Get().objectChanged;
        out->insert(out->end(), changed.begin(), changed.end());
    }
    void PendingActivations(std::vector<KVObjectBase*>* out) override
    {
        const std::vector<CInstance*> pending = PendingChanges_ActivationsById();
        out->insert(out->end(), pending.begin(), pending.end());
    }
    bool IsInstanceOf(const KVObjectBase* instance, int32_t objectIndex) override
    {
        if (instance == nullptr || instance->m_kind != OBJECT_KIND_INSTANCE) return false;
        const CObjectDef* object = static_cast<const CInstance*>(instance)->m_pObject;
        return object != nullptr && (object->m_index == objectIndex || object->HasAncestor(objectIndex));
    }
};
RoomInstanceSource s_roomSource;
}  // namespace

void Room_SetCurrent(CRoom* room)
{
    World_InstallRuntimeSeams();
    s_currentRoom = room;
    // The room's lists become what with-blocks walk, unless a source of
    // another kind was installed on purpose.
    if (room != nullptr && WithInstances_Source() == nullptr) WithInstances_Install(&s_roomSource);
}

CRoom* Room_Get(int32_t index)
{
    if (index < 0 || index >= static_cast<int32_t>(s_rooms.size())) return nullptr;
    return s_rooms[static_cast<size_t>(index)].get();
}

int32_t Room_Add(CRoom* room)
{
    s_rooms.emplace_back(room);
    const auto index = static_cast<int32_t>(s_rooms.size()) - 1;
    if (room != nullptr && room->m_entryId < 0) room->m_entryId = index;
    return index;
}

namespace {
std::string NewRoomName(int32_t index) { return "__newroom" + std::to_string(index); }
}  // namespace

int32_t Room_AddBlank()
{
    auto* room = new CRoom();
    room->m_entryId = s_nextEntryId++;
    const int32_t index = Room_Add(room);
    room->m_name = NewRoomName(index);
    return index;
}

int32_t Room_Duplicate(int32_t source)
{
    const CRoom* from = Room_Get(source);
    if (from == nullptr) return -1;
    auto* room = new CRoom();
    room->CopyFrom(from, false, false);
    room->m_entryId = s_nextEntryId++;
    const int32_t index = Room_Add(room);
    room->m_name = NewRoomName(index);
    return index;
}

bool Room_Assign(int32_t target, int32_t source)
{
    CRoom* to = Room_Get(target);
    const CRoom* from = Room_Get(source);
    if (to == nullptr || from == nullptr) return false;
    auto room = std::make_unique<CRoom>();
    // Stored rooms hold placed-instance records; their instances are made
    // when the room is entered.
    room->CopyFrom(from, false, false);
    room->m_name = to->m_name;
    s_replacedRooms.push_back(std::move(s_rooms[static_cast<size_t>(target)]));
    s_rooms[static_cast<size_t>(target)] = std::move(room);
    return true;
}

int32_t Room_FindByName(const char* name)
{
    if (name == nullptr) return -1;
    for (size_t i = 0; i < s_rooms.size(); ++i)
        if (s_rooms[i] != nullptr && s_rooms[i]->m_name == name) return static_cast<int32_t>(i);
    return -1;
}

void Room_CollectIds(std::vector<int32_t>* out)
{
    for (size_t i = 0; i < s_rooms.size(); ++i)
        if (s_rooms[i] != nullptr) out->push_back(static_cast<int32_t>(i));
}

int32_t Room_CountExisting()
{
    return static_cast<int32_t>(std::count_if(s_rooms.begin(), s_rooms.end(), [](const auto& r) { return r != nullptr; }));
}

bool Room_IsFirstRoomData(const CRoom* room)
{
    const CRoom* first = Room_Get(s_firstRoom);
    return room != nullptr && first != nullptr && room->m_entryId == first->m_entryId;
}

int32_t Room_Count() { return static_cast<int32_t>(s_rooms.size()); }

void Room_FreeAll()
{
    if (World_Seams().freeRunningRooms != nullptr) World_Seams().freeRunningRooms();
    for (auto& room : s_rooms)
        if (room.get() == s_currentRoom) s_currentRoom = nullptr;
    for (auto& room : s_replacedRooms)
        if (room.get() == s_currentRoom) s_currentRoom = nullptr;
    s_rooms.clear();
    s_replacedRooms.clear();
    s_nextEntryId = 1 << 20;
    s_firstRoom = -1;
    s_firstRoomEntered = false;
}

void Room_SetFirstRoom(int32_t index)
{
    s_firstRoom = index;
    s_firstRoomEntered = false;
}

bool Room_FirstRoomEntered() { return s_firstRoomEntered; }

void Instance_Destroy(CInstance* instance, bool performEvent)
{
    if (instance == nullptr || (instance->m_instFlags & (INSTANCE_FLAG_DESTROYED | INSTANCE_FLAG_DESTROY_PERFORMED)))
        return;
    // Set first: a Destroy handler that destroys its own instance again
    // must not run the handler a second time.
    if (performEvent) {
        instance->m_instFlags |= INSTANCE_FLAG_DESTROY_PERFORMED;
        Instance_PerformEvent(instance, instance, EVENT_DESTROY, 0);
    }
    Instance_PerformEvent(instance, instance, EVENT_CLEANUP, 0);
    if (instance->m_instFlags & INSTANCE_FLAG_DESTROYED) return;
    instance->m_instFlags |= INSTANCE_FLAG_DESTROYED;
    ++s_destroyedCount;
}

int32_t Instance_DestroyedCount() { return s_destroyedCount; }

void Instance_SetLastId(int32_t id)
{
    World_InstallRuntimeSeams();
    s_lastId = id;
}
int32_t Instance_GetLastId() { return s_lastId; }

// The id table holds the room's instances for the collector too: an instance
// stays in the root container while it is in the table, so a collection never
// frees an instance that the room still runs.
void Instance_AddToIdTable(CInstance* instance)
{
    World_InstallRuntimeSeams();
    if (instance == nullptr) return;
    s_ids[instance->m_id] = instance;
    GCObjectContainer_Add(instance);
}

CInstance* InstanceIdMap_Find(int32_t id)
{
    if (id < 0) return nullptr;
    auto it = s_ids.find(id);
    return it != s_ids.end() ? it->second : nullptr;
}

void InstanceIdMap_Remove(int32_t id)
{
    auto it = s_ids.find(id);
    if (it == s_ids.end()) return;
    GCObjectContainer_Remove(it->second);
    s_ids.erase(it);
}

int32_t InstanceIdMap_Count() { return static_cast<int32_t>(s_ids.size()); }

std::vector<CInstance*> InstanceIdMap_TakeAll()
{
    std::vector<CInstance*> all;
    all.reserve(s_ids.size());
    for (auto& [id, instance] : s_ids) {
        all.push_back(instance);
        GCObjectContainer_Remove(instance);
    }
    s_ids.clear();
    return all;
}

CInstanceIterator::CInstanceIterator(int32_t id, KVObjectBase* self, KVObjectBase* other, bool includeDeactivated)
    : m_id(id), m_includeDeactivated(includeDeactivated)
{
    if (id == INSTANCE_ID_SELF || id == INSTANCE_ID_OTHER || id == INSTANCE_ID_GLOBAL) {
        m_single = id == INSTANCE_ID_SELF ? self : id == INSTANCE_ID_OTHER ? other : GC_GlobalObject();
        m_state = kSingle;
    } else if (id == INSTANCE_ID_ALL) {
        if (s_currentRoom == nullptr) return;
        m_roomNode = s_currentRoom->m_pFirstActive;
        m_state = kRoomList;
    } else if (id >= INSTANCE_ID_FIRST) {
        m_single = InstanceIdMap_Find(id);
        if (m_single != nullptr && !Wanted(static_cast<CInstance*>(m_single))) m_single = nullptr;
        m_state = kSingle;
    } else {
        m_objectDef = Object_FindByIndex(id);
        if (m_objectDef == nullptr) return;
        m_state = kAllInstances;
    }
}

bool CInstanceIterator::Qualifies(const CInstance* instance) const
{
    const CObjectDef* object = instance->m_pObject;
    return object != nullptr && (object->m_index == m_id || object->HasAncestor(m_id));
}

bool CInstanceIterator::Wanted(const CInstance* instance) const
{
    uint32_t skipped = INSTANCE_FLAG_DESTROYED | INSTANCE_FLAG_BEING_DESTROYED;
    if (!m_includeDeactivated) skipped |= INSTANCE_FLAG_DEACTIVATED;
    return (instance->m_instFlags & skipped) == 0;
}

CInstance* CInstanceIterator::Get()
{
    for (;;) {
        switch (m_state) {
        case kSingle:
            if (m_single == nullptr) return nullptr;
            // Self, other and global may be structs or the global object:
            // only instances come back.
            if (m_single->m_kind != OBJECT_KIND_INSTANCE) return nullptr;
            return static_cast<CInstance*>(m_single);
        case kRoomList:
            while (m_roomNode != nullptr && !Wanted(m_roomNode)) m_roomNode = m_roomNode->m_pNext;
            return m_roomNode;
        case kAllInstances: {
            const std::vector<CInstance*>& all = m_objectDef->m_instances;
            while (m_position < all.size() && !Wanted(all[m_position])) ++m_position;
            if (m_position < all.size()) return all[m_position];
            m_state = kObjectChanged;
            m_position = 0;
            break;
        }
        case kObjectChanged: {
            const std::vector<CInstance*>& changed = PendingChanges_Get().objectChanged;
            while (m_position < changed.size()) {
                CInstance* instance = changed[m_position];
                // One already in the object's lists came through them.
                const bool listed = m_objectDef->m_instances.contains(instance);
                if (!listed && Wanted(instance) && Qualifies(instance)) return instance;
                ++m_position;
            }
            m_state = kPending;
            m_position = 0;
            m_pending = PendingChanges_ActivationsById();
            break;
        }
        case kPending:
            while (m_position < m_pending.size()) {
                CInstance* instance = m_pending[m_position];
                if ((instance->m_instFlags & INSTANCE_FLAG_ON_DEACTIVATED_LIST) && Wanted(instance) &&
                    Qualifies(instance))
                    return instance;
                ++m_position;
            }
            m_state = m_includeDeactivated && s_currentRoom != nullptr ? kDeactivated : kDone;
            m_position = 0;
            break;
        case kDeactivated:
            if (!m_deactivatedStarted) {
                m_deactivatedStarted = true;
                m_deactivatedNode = s_currentRoom->m_pFirstDeactivated;
            }
            while (m_deactivatedNode != nullptr &&
                   (!Wanted(m_deactivatedNode) || !Qualifies(m_deactivatedNode) ||
                    // Those whose activation is pending came in the stage before.
                    PendingChanges_Get().activationChanged.count(m_deactivatedNode) != 0))
                m_deactivatedNode = m_deactivatedNode->m_pNext;
            return m_deactivatedNode;
        default:
            return nullptr;
        }
    }
}

void CInstanceIterator::Next()
{
    switch (m_state) {
    case kSingle: m_single = nullptr; break;
    case kRoomList:
        if (m_roomNode != nullptr) m_roomNode = m_roomNode->m_pNext;
        break;
    case kAllInstances:
    case kObjectChanged:
    case kPending: ++m_position; break;
    case kDeactivated:
        if (m_deactivatedNode != nullptr) m_deactivatedNode = m_deactivatedNode->m_pNext;
        break;
    default: break;
    }
}

// --- Targets of variable access ---

namespace {

// Live for a look-up through -3 or an object index.
bool Qualifies(const CInstance* instance) { return (instance->m_instFlags & INSTANCE_FLAGS_GONE) == 0; }

bool Belongs(const CInstance* instance, int32_t objectIndex)
{
    const CObjectDef* object = instance->m_pObject;
    return object != nullptr && (object->m_index == objectIndex || object->HasAncestor(objectIndex));
}


// Instances with a change of object, then those with a change of activation,
// that qualify and belong to the object or a descendant.
CInstance* FirstPending(int32_t objectIndex, bool withActivations)
{
    PendingChangeLists& pending = PendingChanges_Get();
    for (CInstance* instance : pending.objectChanged)
        if (Qualifies(instance) && Belongs(instance, objectIndex)) return instance;
    if (withActivations)
        for (CInstance* instance : pending.activationChanged)
            if (Qualifies(instance) && Belongs(instance, objectIndex)) return instance;
    return nullptr;
}

// The first live instance of the object's own list, else of a descendant.
CInstance* FirstListed(const CObjectDef* object)
{
    if (object == nullptr) return nullptr;
    for (CInstance* instance : object->m_ownInstances)
        if (Qualifies(instance)) return instance;
    // "object.variable" names the instances of derived objects as well.
    for (CInstance* instance : object->m_instances)
        if (Qualifies(instance)) return instance;
    return nullptr;
}

CInstance* FirstOfObject(int32_t objectIndex)
{
    if (CInstance* listed = FirstListed(Object_FindByIndex(objectIndex))) return listed;
    return FirstPending(objectIndex, true);
}

CInstance* FirstActive()
{
    CRoom* room = Room_Current();
    if (room == nullptr) return nullptr;
    for (CInstance* instance = room->m_pFirstActive; instance != nullptr; instance = instance->m_pNext)
        if (Qualifies(instance)) return instance;
    return nullptr;
}

// Every instance a write through -3 or an object index reaches, each once.
void WriteTargets(int32_t target, bool withActivations, std::vector<CInstance*>& found)
{
    auto add = [&found](CInstance* instance) {
        for (CInstance* seen : found)
            if (seen == instance) return;
        found.push_back(instance);
    };
    if (target == INSTANCE_ID_ALL) {
        if (CRoom* room = Room_Current())
            for (CInstance* instance = room->m_pFirstActive; instance != nullptr; instance = instance->m_pNext)
                if (Qualifies(instance)) add(instance);
        return;
    }
    if (const CObjectDef* object = Object_FindByIndex(target)) {
        for (CInstance* instance : object->m_ownInstances)
            if (Qualifies(instance)) add(instance);
        for (CInstance* instance : object->m_instances)
            if (Qualifies(instance)) add(instance);
    }
    PendingChangeLists& pending = PendingChanges_Get();
    for (CInstance* instance : pending.objectChanged)
        if (Qualifies(instance) && Belongs(instance, target)) add(instance);
    if (withActivations)
        for (CInstance* instance : pending.activationChanged)
            if (Qualifies(instance) && Belongs(instance, target)) add(instance);
}



}  // namespace

CInstance* Instance_FirstNamed(int32_t id, KVObjectBase* self, KVObjectBase* other)
{
    CInstanceIterator instances(id, self, other);
    return instances.Get();
}

CInstance* Instance_FirstOfTarget(int32_t target, bool pendingFirst)
{
    if (target == INSTANCE_ID_ALL) return FirstActive();
    if (!pendingFirst) return FirstOfObject(target);
    const CObjectDef* object = Object_FindByIndex(target);
    if (object == nullptr) return nullptr;
    if (CInstance* pending = FirstPending(target, true)) return pending;
    return FirstListed(object);
}

void Instance_EveryOfTarget(int32_t target, bool withActivations, std::vector<CInstance*>* out)
{
    WriteTargets(target, withActivations, *out);
}

void InstanceIdMap_FreeAll()
{
    for (CInstance* instance : InstanceIdMap_TakeAll()) delete instance;
}
