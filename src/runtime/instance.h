// The instance record: one instance of an object in the running game. It is a
// collectable object (kind 1) whose members are the instance's script
// variables, and it carries the built-in state the built-in instance
// variables read and write: position, motion, image, bounding box, alarms,
// path and timeline state, layer and depth. The setters keep derived state
// consistent (speed components, direction, the simple-draw flag, the dirty
// bounding box).
//
// The bounding box and the collision tests are in instance_collision.h. The
// object, room, pending-change and collision-tree sides are the world's: the
// record reaches them through Runtime_WorldHooks (runner_hooks.h), and the
// members marked "world" below are defined in world/instance_world.cpp.
//
// Main thread only, except the deleting destructor, which the collector
// thread may run once ClearWeakRefs has detached the instance on the main
// thread.
#pragma once

#include <cstdint>

#include "runtime/bounding_box.h"
#include "runtime/object_base.h"

class CCode;
class CInstance;
class CObjectDef;
class CPhysicsObject;
class CRoom;
class SkeletonPose;
struct SpriteView;
class ITypedBuffer;
struct OrientedBox;

// --- Instance flags ---
constexpr uint32_t INSTANCE_FLAG_DESTROYED = 0x1;
constexpr uint32_t INSTANCE_FLAG_DEACTIVATED = 0x2;
// In the room's active lists; with-iteration selects only these.
constexpr uint32_t INSTANCE_FLAG_PLACED = 0x4;
constexpr uint32_t INSTANCE_FLAG_BBOX_DIRTY = 0x8;
constexpr uint32_t INSTANCE_FLAG_VISIBLE = 0x10;
constexpr uint32_t INSTANCE_FLAG_SOLID = 0x20;
constexpr uint32_t INSTANCE_FLAG_PERSISTENT = 0x40;
// The Destroy of the instance has run (or is running): it runs once.
constexpr uint32_t INSTANCE_FLAG_DESTROY_PERFORMED = 0x80;
// The current collision mask needs a precise (per-pixel or skeletal) test.
constexpr uint32_t INSTANCE_FLAG_PRECISE = 0x200;
constexpr uint32_t INSTANCE_FLAG_ON_LAYER = 0x400;
constexpr uint32_t INSTANCE_FLAG_TIMELINE_RUNNING = 0x800;
constexpr uint32_t INSTANCE_FLAG_TIMELINE_LOOPS = 0x1000;
// Set while the instance is outside the room, so Outside Room fires once per
// exit.
constexpr uint32_t INSTANCE_FLAG_OUTSIDE_ROOM = 0x2000;
// xscale = yscale = 1, angle = 0, blend = 0xFFFFFF, alpha = 1.
constexpr uint32_t INSTANCE_FLAG_SIMPLE_DRAW = 0x4000;
constexpr uint32_t INSTANCE_FLAG_IN_COLLISION_TREE = 0x8000;
constexpr uint32_t INSTANCE_FLAG_SEQUENCE_DRIVEN = 0x20000;
constexpr uint32_t INSTANCE_FLAG_OBJECT_CHANGE_PENDING = 0x40000;
constexpr uint32_t INSTANCE_FLAG_ON_DEACTIVATED_LIST = 0x80000;
constexpr uint32_t INSTANCE_FLAG_BEING_DESTROYED = 0x100000;
// Copied from the object's managed flag (rollback multiplayer).
constexpr uint32_t INSTANCE_FLAG_MANAGED = 0x200000;
constexpr uint32_t INSTANCE_FLAG_DRAWN_BY_SEQUENCE = 0x01000000;
// Collision space: 1 with UI_SPACE, 2 with UI_DISPLAY_SPACE, else 0.
constexpr uint32_t INSTANCE_FLAG_UI_SPACE = 0x02000000;
constexpr uint32_t INSTANCE_FLAG_UI_DISPLAY_SPACE = 0x04000000;

// Excluded from collision tests and with-iteration.
constexpr uint32_t INSTANCE_FLAGS_EXCLUDED = INSTANCE_FLAG_DESTROYED | INSTANCE_FLAG_BEING_DESTROYED;
// Gone for every look-up by id.
constexpr uint32_t INSTANCE_FLAGS_GONE = INSTANCE_FLAGS_EXCLUDED | INSTANCE_FLAG_DEACTIVATED;

constexpr int32_t INSTANCE_ALARM_COUNT = 12;

// Instance ids and the special targets of variable access.
constexpr int32_t INSTANCE_ID_SELF = -1;
constexpr int32_t INSTANCE_ID_OTHER = -2;
constexpr int32_t INSTANCE_ID_ALL = -3;
constexpr int32_t INSTANCE_ID_NOONE = -4;
constexpr int32_t INSTANCE_ID_GLOBAL = -5;
constexpr int32_t INSTANCE_ID_FIRST = 100000;


// Path end actions.
constexpr int32_t PATH_ACTION_STOP = 0;
constexpr int32_t PATH_ACTION_RESTART = 1;
constexpr int32_t PATH_ACTION_CONTINUE = 2;
constexpr int32_t PATH_ACTION_REVERSE = 3;

// Path and timeline state, made with these defaults the first time any of its
// fields is set.
struct CInstancePath {
    int32_t pathIndex = -1;
    float pathPosition = 0.0f;  // 0..1
    float pathPositionPrevious = 0.0f;
    float pathSpeed = 0.0f;
    float pathScale = 0.0f;
    float pathOrientation = 0.0f;  // degrees
    int32_t pathEndAction = PATH_ACTION_STOP;
    float pathXStart = 0.0f;
    float pathYStart = 0.0f;
    int32_t timelineIndex = -1;
    float timelinePositionPrevious = 0.0f;
    float timelinePosition = 0.0f;
    float timelineSpeed = 1.0f;
};

// An intrusive list node; self-linked with no owner while in no list. A list
// is circular through a head node of its own, which is the owner of every
// node linked into it.
struct InstanceListNode {
    InstanceListNode* next;
    InstanceListNode* previous;
    void* owner;
    CInstance* instance;
};

// Links the node at the front (right after the head) or at the back of the
// head's list, taking it out of any list it is in first.
void InstanceList_PushFront(InstanceListNode* head, InstanceListNode* node);
void InstanceList_PushBack(InstanceListNode* head, InstanceListNode* node);
// Takes the node out of its list; nothing when it is in none.
void InstanceList_Unlink(InstanceListNode* node);

class CInstance : public KVObjectBase {
public:
    // An instance of the object at (x, y); with addToLists it joins the
    // object's instance lists. Object index -1 stands for 0.
    CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToLists);
    // An instance at (0, 0) of no listed object, for engine and test code
    // that needs a self.
    explicit CInstance(int32_t id) : CInstance(0.0f, 0.0f, id, -1, false) {}
    ~CInstance() override;

    // --- Collector slots ---
    bool Mark(uint32_t* bitmap, int32_t slotCount) override;
    void Free(bool keepMap) override;
    void ThreadFree(bool keepMap, GCThreadRecord* record) override;
    // Detaches the instance from the world, then clears its weak references.
    void ClearWeakRefs() override;

    // --- Object ---
    void SetObject(int32_t objectIndex, bool addToLists);
    // Records a change of object for the frame to apply; mask, flags and
    // sprite follow the new object at once, the lists when applied.
    void ChangeObject(int32_t objectIndex);  // world
    void ApplyObjectChange();  // world
    // Leaves the pending bookkeeping, the collision tree and the object's
    // lists; the object definition becomes null.
    void DetachFromWorld();

    // --- Setters that keep derived state ---
    void SetPosition(float x, float y);
    void SetDirection(float direction);
    void SetSpeed(float speed);
    void SetHSpeed(float hspeed);
    void SetVSpeed(float vspeed);
    // A NaN angle raises "Attempting to set image angle to NaN".
    void SetImageAngle(float angle);
    void SetImageXScale(float scale);
    void SetImageYScale(float scale);
    void SetMaskIndex(int32_t mask);
    void SetSprite(int32_t sprite);
    // Solid marks the box dirty and queues the tree entry; not solid takes
    // the instance out of the collision tree unless every instance is kept
    // there or its object takes part in collisions anyway.
    void SetSolid(bool solid);
    // Alarms 0..11; others are ignored (get answers -1).
    void SetAlarm(int32_t index, int32_t value);
    int32_t GetAlarm(int32_t index) const;
    void SetActive(bool deactivate);  // world
    void Activate();  // world
    void Deactivate();  // world
    void UpdateSimpleDrawFlag();

    // Path and timeline fields; the record is made on the first write and
    // the two path positions are kept in [0, 1].
    void SetPathIndex(int32_t index);
    void SetPathPosition(float position);
    void SetPathPreviousPosition(float position);
    void SetPathSpeed(float speed);
    void SetPathScale(float scale);
    void SetPathOrientation(float orientation);
    void SetPathEndAction(int32_t action);
    void SetPathXStart(float x);
    void SetPathYStart(float y);
    void SetTimelineIndex(int32_t index);
    void SetTimelinePreviousPosition(float position);
    void SetTimelinePosition(float position);
    void SetTimelineSpeed(float speed);
    CInstancePath* PathRecord();

    // --- Queries ---
    float GetImageIndex();
    int32_t GetImageNumber();
    SkeletonPose* GetSkeleton();
    void CheckSpriteSkeleton();
    SkeletonPose* GetMaskSkeleton();
    SkeletonPose* GetCollisionSkeleton();
    bool UsesSkeletonCollision() const;
    // The mask sprite, else the sprite; null when that names no sprite.
    const SpriteView* CollisionSprite() const;

    // --- Motion and paths ---
    void UpdateSpeedComponents();
    void UpdateDirectionAndSpeed();
    void ApplyFrictionAndGravity();  // world
    void AddMotion(float direction, float speed);  // world
    void StartPath(int32_t path, float speed, float scale, float orientation, bool relative, int32_t endAction);  // world
    // One step along the path; true when the step reached an end.
    bool AdvancePath();  // world
    // The sprite animation of one step: the image index moves on by
    // image_speed at the sprite's playback speed and wraps with Animation End.
    void AnimateStep();  // world

    // --- Copy and save ---
    void CopyFrom(const CInstance* source, bool addToLists);  // world
    // Every member of the source into this instance's map, in fresh cells;
    // without reuseMap the instance gets a new map first.
    void CopyVariables(const CInstance* source, bool reuseMap);
    // False when the buffer refused a write or ran out while reading.
    bool Serialise(ITypedBuffer* buffer);  // world
    bool Deserialise(ITypedBuffer* buffer, bool addToLists);  // world

    // --- Physics ---
    void InitPhysics(CRoom* room);  // world
    void RebuildPhysics(CRoom* room);  // world

    // --- With-iteration ---
    void AppendToWithList();
    // As AppendToWithList; true when the instance was already in the list.
    bool RejoinWithList();

    // --- Bounding box and collision tests (instance_collision.cpp) ---
    // 0 for a skeletal mask; else the image index, with fold the pending
    // image advance added in (and cleared).
    float GetCollisionImageIndex(bool fold);
    void RefreshBoundingBox();
    bool CollidePoint(float x, float y, bool precise);
    bool CollideRect(float x1, float y1, float x2, float y2, bool precise);
    bool CollideEllipse(float x1, float y1, float x2, float y2, bool precise);
    bool CollideLine(float x1, float y1, float x2, float y2, bool precise);
    bool CollideSkeleton(CInstance* other, bool precise);
    OrientedBox GetOrientedBox() const;

    // --- Collision tree (collision_tree.cpp) ---
    void MarkCollisionDirty();
    void RemoveFromCollisionTree();
    void UpdateCollisionTree(const BoundingBox& oldBox);

    // --- The record ---
    int64_t m_creationStep;
    // Whether the mouse point was over the instance: bits 0..1 the last test
    // (1 inside, 2 outside), bits 2..3 that result XOR the one before.
    uint16_t m_mouseOverState = 2;
    CObjectDef* m_pObject = nullptr;
    CPhysicsObject* m_pPhysicsObject = nullptr;
    SkeletonPose* m_pSkeleton = nullptr;
    SkeletonPose* m_pMaskSkeleton = nullptr;
    // The sequence instance the instance belongs to; marked with it.
    KVObjectBase* m_pSequenceInstance = nullptr;
    uint32_t m_instFlags = INSTANCE_FLAG_DRAWN_BY_SEQUENCE;
    int32_t m_id;
    int32_t m_objectIndex;
    int32_t m_spriteIndex = -1;
    // The sequence head of a sprite driven by a frames track.
    float m_sequencePosition = 0.0f;
    float m_sequencePositionPrevious = 0.0f;
    float m_sequenceSpeedFactor = 1.0f;
    float m_imageIndex = 0.0f;
    // Frames the animation step took off (or added to) the image index when
    // it wrapped; folded in when masks and skeletons read the index.
    float m_pendingImageAdvance = 0.0f;
    float m_imageSpeed = 1.0f;
    float m_imageXScale = 1.0f;
    float m_imageYScale = 1.0f;
    float m_imageAngle = 0.0f;
    float m_imageAlpha = 1.0f;
    uint32_t m_imageBlend = 0xFFFFFF;
    float m_x;
    float m_y;
    float m_xStart;
    float m_yStart;
    float m_xPrevious;
    float m_yPrevious;
    float m_direction = 0.0f;
    float m_speed = 0.0f;
    float m_friction = 0.0f;
    float m_gravityDirection = 270.0f;
    float m_gravity = 0.0f;
    float m_hspeed = 0.0f;
    float m_vspeed = 0.0f;
    // Valid while INSTANCE_FLAG_BBOX_DIRTY is clear.
    BoundingBox m_bbox;
    int32_t m_alarms[INSTANCE_ALARM_COUNT];
    // For an instance being destroyed: the step after which the room's
    // clean-up carries out the destroy.
    int32_t m_destroyStep = -1;
    int32_t m_roomWord = -1;  // kept for the room code
    CInstancePath* m_pPath = nullptr;
    CCode* m_pCreationCode = nullptr;
    CCode* m_pPreCreateCode = nullptr;
    // The object before a pending change of object.
    CObjectDef* m_pPreviousObject = nullptr;
    int32_t m_layer = -1;
    int32_t m_maskIndex = -1;
    int16_t m_drawWord = 2;  // kept for the drawing code
    // Links in the room's active or deactivated list.
    CInstance* m_pNext = nullptr;
    CInstance* m_pPrevious = nullptr;
    // Intrusive nodes: the first links the instance into the list of those
    // whose collision-tree entry must be refreshed, the second into the list
    // the next collision step checks, the third into the with-iteration list.
    InstanceListNode m_listNodes[3];
    // The step stamp of the last collision step that checked the instance.
    uint32_t m_collisionStamp = 0;
    float m_depth = 0.0f;
    // The sprite's frame count when the image index was last read
    // (skeletal sprites); -1 when unknown.
    float m_knownFrameCount = -1.0f;
    int32_t m_layerWord = -1;  // kept for the layer code
};

// The number of indexed member slots an instance starts with (the compiled
// code's count of instance variable slots); 0 until the code is loaded.
void Instance_SetVariableSlotCount(uint32_t count);
uint32_t Instance_VariableSlotCount();

// The prototype every instance shares (class name "[[Instance]]"), made on
// first use and kept in the root container.
KVObjectBase* Instance_SharedPrototype();

// An instance's depth; other objects read the shared fallback depth.
float Object_GetDepth(const KVObjectBase* object);

// The collision space an instance's flags put it in: 1 UI space, 2 UI
// display space, else 0.
inline int32_t Instance_CollisionSpace(const CInstance* instance)
{
    if (instance->m_instFlags & INSTANCE_FLAG_UI_DISPLAY_SPACE) return 2;
    if (instance->m_instFlags & INSTANCE_FLAG_UI_SPACE) return 1;
    return 0;
}

// --- The with-iteration list ---

// Empties the list (the instances stay).
void WithList_Clear();
// The first instance of the list, and the one after an instance; null at
// the end.
CInstance* WithList_First();
CInstance* WithList_Next(const CInstance* instance);
