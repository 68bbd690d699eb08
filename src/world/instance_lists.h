// Where instances are kept while a room runs: the room's active and
// deactivated lists (linked through each instance's next and previous
// links), the id map from instance id to instance, and the iterator over the
// instances an id names; the stored rooms (one per room asset) and the
// running room made from one of them, with instance creation and removal.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runtime/instance.h"

class CInstance;
class CPhysicsWorld;
class CObjectDef;
class KVObjectBase;

class CCode;
struct CLayer;
struct RoomLayers;

// One view of a room.
struct RoomView {
    bool visible = false;
    float xview = 0.0f, yview = 0.0f, wview = 640.0f, hview = 480.0f;
    int32_t xport = 0, yport = 0, wport = 640, hport = 480;
    float angle = 0.0f;
    int32_t hborder = 32, vborder = 32;
    int32_t hspeed = -1, vspeed = -1;
    int32_t object = -1;
    int32_t surfaceId = -1;
    int32_t cameraID = -1;
};

constexpr int32_t ROOM_VIEW_COUNT = 8;

// A placed instance as the room's entry gives it; the code fields hold
// positions in the code table once loaded (-1 none).
struct RoomPlacedInstance {
    int32_t x = 0;
    int32_t y = 0;
    int32_t objectIndex = -1;
    int32_t id = 0;
    int32_t creationCode = -1;
    float xscale = 1.0f;
    float yscale = 1.0f;
    float imageSpeed = 1.0f;
    int32_t imageIndex = 0;
    uint32_t colour = 0xFFFFFFFFu;
    float angle = 0.0f;
    int32_t preCreationCode = -1;
};

class CRoom {
public:
    CRoom();
    ~CRoom();
    CRoom(const CRoom&) = delete;
    CRoom& operator=(const CRoom&) = delete;

    // Defaults on the room and its views; every instance of both lists is
    // removed and deleted; no creation order.
    void Reset();
    // Frees a running room's state: CleanUp on the instances that are not
    // persistent, then every instance leaves the room, then Reset.
    void Clear();
    // Copies a stored room into this one; with makeInstances every placed
    // record whose id no live instance has becomes an instance.
    void CopyFrom(const CRoom* source, bool reset, bool makeInstances);

    // New instances with the next id, at the end of the active list, in the
    // id table and the object's lists.
    CInstance* CreateInstance(float x, float y, int32_t objectIndex);
    CInstance* CreateInstanceAtDepth(float x, float y, float depth, int32_t objectIndex);
    // Appends the instance to the active list and marks it placed (flag 0x4).
    void AddInstance(CInstance* instance);
    // Puts the instance at the front of the deactivated list (flag 0x80000)
    // or of the active list (flag 0x4).
    void AddInstanceAtFront(CInstance* instance, bool deactivatedList);
    // Unlinks the instance from whichever list holds it.
    void RemoveInstance(CInstance* instance);
    // Takes out and deletes every instance flagged destroyed (more than 250
    // at once: the collision trees are dropped first and rebuilt once).
    void RemoveDestroyedInstances(bool includeCurrentFrame);
    // Moves the instances whose activation changed during the stage between
    // the active and the deactivated list (flag 0x80000 records the latter).
    void ApplyActivationChanges();
    // Appends a placed-instance record with the next id; returns the id.
    int32_t AddPlacedInstance(float x, float y, int32_t objectIndex);
    // CleanUp on every persistent active instance (game end).
    void RunPersistentCleanUp();
    // A new instance on a layer at the layer's depth; null for no layer.
    CInstance* CreateInstanceOnLayer(float x, float y, CLayer* layer, int32_t objectIndex);
    // Takes the instance's element off its layer (an emptied dynamic layer
    // goes), or only clears its layer fields when the layer is gone.
    void RemoveInstanceFromLayer(CInstance* instance);
    // Moves each layer by its speed (once per step).
    void StepLayers();

    // The room's layers, their tables and caches.
    RoomLayers& Layers() { return *m_layers; }

    std::string m_name;
    std::string m_caption;
    int32_t m_speed = 30;
    int32_t m_width = 640;
    int32_t m_height = 480;
    bool m_persistent = false;
    bool m_enableViews = false;
    bool m_clearViewportBackground = false;
    bool m_clearDisplayBuffer = false;
    RoomView m_views[ROOM_VIEW_COUNT];
    CCode* m_pCreationCode = nullptr;
    bool m_physicsWorld = false;
    int32_t m_physicsGravityX = 0;
    int32_t m_physicsGravityY = 0;
    float m_physicsPixToMeters = 0.1f;
    int32_t m_entryVersion = 1;
    // Which stored entry the room's data came from (its loaded index; a new
    // number for a blank or duplicated room); copies share it.
    int32_t m_entryId = -1;
    std::vector<int32_t> m_creationOrder;
    std::vector<RoomPlacedInstance> m_placedInstances;

    CInstance* m_pFirstActive = nullptr;
    CInstance* m_pLastActive = nullptr;
    int32_t m_activeCount = 0;
    CInstance* m_pFirstDeactivated = nullptr;
    CInstance* m_pLastDeactivated = nullptr;
    int32_t m_deactivatedCount = 0;
    // The room's physics world, or none.
    CPhysicsWorld* m_pPhysicsWorld = nullptr;

private:
    std::unique_ptr<RoomLayers> m_layers;
    void Link(CInstance* instance, CInstance** first, CInstance** last);
    void Unlink(CInstance* instance, CInstance** first, CInstance** last);
    void RemoveAll();
    CInstance* MakeInstance(float x, float y, int32_t objectIndex, CLayer* layer);
    void Dispose(CInstance* instance);
};

// The running room, or null.
CRoom* Room_Current();
void Room_SetCurrent(CRoom* room);

// --- Stored rooms ---

// The stored room of an index, or null (out of range or an empty slot).
CRoom* Room_Get(int32_t index);
// Files a stored room (the table owns it; null leaves the slot empty);
// returns its index.
int32_t Room_Add(CRoom* room);
// room_add: a blank room named "__newroom<index>"; its index.
int32_t Room_AddBlank();
// room_duplicate: a copy of the source's data, placed instances included,
// named "__newroom<index>"; -1 when the source holds no room.
int32_t Room_Duplicate(int32_t source);
// room_assign: the target slot gets a new room filled from the source (the
// target's name stays); false unless both hold rooms. The room it replaces
// is kept until Room_FreeAll, since a running copy may share its data.
bool Room_Assign(int32_t target, int32_t source);
// The first index holding a room of that name (case-sensitive); -1 when none.
int32_t Room_FindByName(const char* name);
// Appends every index that holds a room.
void Room_CollectIds(std::vector<int32_t>* out);
int32_t Room_CountExisting();
// Whether the room's data is the first room's of the room order.
bool Room_IsFirstRoomData(const CRoom* room);
int32_t Room_Count();
// Deletes every stored room (replaced ones too); the current room becomes none.
void Room_FreeAll();
// Whether the first room of the room order was entered already; the creation
// order of that room is kept from its entry until then.
void Room_SetFirstRoom(int32_t index);
bool Room_FirstRoomEntered();

// --- Destruction ---

// Performs Destroy (with performEvent) and CleanUp, flags the instance
// destroyed and counts it for the next removal. An instance already
// destroyed is left alone.
void Instance_Destroy(CInstance* instance, bool performEvent);
// Instances flagged destroyed since the last removal.
int32_t Instance_DestroyedCount();

// --- Instance ids ---

// The last instance id handed out; new instances take the next one.
void Instance_SetLastId(int32_t id);
int32_t Instance_GetLastId();

// Files the instance under its id (replacing an entry of the same id).
void Instance_AddToIdTable(CInstance* instance);
// The instance of an id, or null; a negative id is never found.
CInstance* InstanceIdMap_Find(int32_t id);
void InstanceIdMap_Remove(int32_t id);
int32_t InstanceIdMap_Count();
// Every filed instance; the map is left empty (the caller owns them).
std::vector<CInstance*> InstanceIdMap_TakeAll();
// Deletes every instance of the id map and leaves it empty (shut-down).
void InstanceIdMap_FreeAll();

// --- Iteration ---


// The instances an id names. -1 self, -2 other and -5 the global instance
// are returned as they are. -3 walks the current room's active list; an
// object index (any value below 100000, other negatives included) walks the
// object's all-instances list (its own and its descendants' instances), then
// the instances whose change to a matching object is pending, then those
// whose activation is pending, and with includeDeactivated last the room's
// deactivated list; an id of 100000 and above is the instance with that id.
// Every walk but the three singles passes over destroyed and
// destroy-pending instances, and over deactivated ones unless they were
// asked for. The iterator reads the lists as they stand at each step.
class CInstanceIterator {
public:
    CInstanceIterator(int32_t id, KVObjectBase* self, KVObjectBase* other, bool includeDeactivated = false);
    // The current instance, or null when none is left; twice without Next
    // gives the same instance.
    CInstance* Get();
    void Next();

private:
    enum : int32_t { kSingle = -1, kRoomList = -2, kAllInstances = 0, kObjectChanged = 1, kPending = 2, kDeactivated = 3, kDone = 4 };
    bool Qualifies(const CInstance* instance) const;
    bool Wanted(const CInstance* instance) const;

    KVObjectBase* m_single = nullptr;
    CInstance* m_roomNode = nullptr;
    CInstance* m_deactivatedNode = nullptr;
    bool m_deactivatedStarted = false;
    const CObjectDef* m_objectDef = nullptr;
    int32_t m_id = 0;
    int32_t m_state = kDone;
    size_t m_position = 0;
    bool m_includeDeactivated = false;
    // The activation-pending instances, in id order.
    std::vector<CInstance*> m_pending;
};

// --- Targets of variable access (the runtime reaches them through its hooks) ---

// The first instance the iterator finds for the id.
CInstance* Instance_FirstNamed(int32_t id, KVObjectBase* self, KVObjectBase* other);
// The first live instance of -3 or an object index for a read; with
// pendingFirst (an object that exists) the pending changes come first.
CInstance* Instance_FirstOfTarget(int32_t target, bool pendingFirst);
// Every live instance of -3 or an object index a write reaches, once each.
void Instance_EveryOfTarget(int32_t target, bool withActivations, std::vector<CInstance*>* out);
