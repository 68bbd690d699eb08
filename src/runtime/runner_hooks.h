// What the runtime's error path and registries need of the runner, the
// window, the input state, the debugger and the asset tables, in the least
// working form until those subsystems exist. Each routine carries the name the
// owning subsystem gives it, so that subsystem replaces the body here when it
// arrives and the callers stay as they are.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/bounding_box.h"

// --- Threads and start-up state ---

// Marks the calling thread as the main thread (done once per start-up cycle by
// the thread that runs the game). The process's first thread is marked before
// main() runs, so a host that never runs the start-up sequence (a test
// program, a tool) has its own main thread.
void Runner_MarkMainThread();
bool Runner_IsMainThread();

// Whether the script runtime has started (the variable-name map exists).
// Runtime errors are thrown as exceptions only once it has; before that they
// become fatal reports. A host without the start-up sequence counts as
// started; the start-up sequence clears it at its beginning and sets it once
// the runtime is ready.
bool Runtime_HasStarted();
void Runtime_SetStarted(bool started);

// "-headless": no window, no dialogs, nothing that waits for a user. Setting
// it chooses the platform's headless form (platform/system/headless.h), which
// the window and the error dialog take on their own; what is left to ask
// here is run policy (the frame loop, the collector).
bool Runner_IsHeadless();
void Runner_SetHeadless(bool headless);

// --- Room state and the end of the game ---

// The room state the game asked for during the frame: -1 nothing, N >= 0 room
// N, -100 end, -200 restart, -300 load, -400 end at once.
constexpr int32_t ROOM_STATE_NONE = -1;
constexpr int32_t ROOM_STATE_END_AT_ONCE = -400;
void Run_SetRoomState(int32_t state);
int32_t Run_GetRoomState();

// What a quit request shuts down at once (the runner installs it: the audio
// library); run only when the request comes from the main thread.
using QuitRoutine = void (*)();
void Runner_SetQuitRoutine(QuitRoutine routine);
// Stops the audio and asks the main window to close. Until there is a window
// it only records the request.
void Runner_RequestQuit();
bool Runner_QuitRequested();
void Runner_ClearQuitRequest();

// Frees the engine subsystems at the end of the game: runs the routine the
// runner installed (nothing without one, as in a host without the start-up).
void Runner_FreeSubsystems();
void Runner_SetFreeSubsystemsRoutine(void (*routine)());
// Ends the process with the game's exit code.
[[noreturn]] void Runner_ExitProcess(int code);

// --- Input ---

// Drops all keyboard and mouse state, through the routine the input state
// installs (nothing until then).
void IO_Clear();
void Runner_SetIOClearRoutine(void (*routine)());

// --- Dialogs and message boxes ---

// Shows the error report; returns 1 when the user chose to end the game, 0
// when they chose to go on (only offered with allowIgnore). There is no window
// to put a dialog in yet: the report is printed on the error console and,
// since nobody can answer, the game goes on whenever going on is allowed. A
// responder (tests, a later windowed form) can give the answer instead.
int ErrorDialog_Show(const char* text, bool allowIgnore);
using ErrorDialogResponder = int (*)(const char* text, bool allowIgnore);
// Installs the responder; null restores the printing form.
void ErrorDialog_SetResponder(ErrorDialogResponder responder);

// A message box with the text, through the presenter the runner installs
// (the platform's box titled with the window caption, or the error console
// when headless). Without a presenter the text is printed on the error
// console; it never blocks.
void ShowMessageBox(const char* text);
using MessageBoxPresenter = void (*)(const char* text);
// Installs the presenter (tests install a recorder); null restores printing.
void MessageBox_SetPresenter(MessageBoxPresenter presenter);

// Sends a text to the platform's debug output (standard error here).
void Platform_OutputDebugString(const char* text);

// --- Debugger and debug overlay ---

bool Debug_IsConnected();
// Queues a console text for the connected debugger.
void Debug_QueueConsoleText(const char* text);
// Hands an error report to the connected debugger and services it until it
// answers; returns whether an answer came.
bool Debug_HandOffError(const char* text);

// The running bytecode, for the line and code name of error reports.
struct RunningBytecode {
    const char* codeName;    // null when no bytecode is running
    bool hasDebugInfo;       // the debug information names the code
    int32_t line;            // the current instruction's source line
    const char* sourceLine;  // that line's text
};
// False when no bytecode is running.
bool VMExec_DescribeRunning(RunningBytecode* out);

// --- Names for error reports ---

// The display text of an event; the text may live in a buffer that the next
// call overwrites.
const char* Event_GetName(int32_t eventType, int32_t eventNumber);
const char* Key_GetName(int32_t keyCode);
// Asset names, "<undefined>" when the index names nothing.
const char* Object_GetName(int32_t objectIndex);
const char* Room_GetName(int32_t roomIndex);
const char* TimeLine_GetName(int32_t timelineIndex);

// --- The world above the runtime ---

class CInstance;
class CObjectDef;
class CPhysicsWorld;
class KVObjectBase;
struct RValue;

// What the instance record and variable access need of the rooms, object
// definitions, pending changes and collision trees that the world keeps. The
// world installs it (World_InstallRuntimeSeams); until then there is no room,
// no object and no instance to find, and an instance belongs to no object.
// Access to an instance's own variables never goes through here.
struct WorldHooks {
    // --- Instances a target names ---
    // The instance filed under an id (>= 100000), destroyed ones included.
    CInstance* (*findById)(int32_t id) = nullptr;
    // The first instance the iterator finds for an id (-3, an object index or
    // an instance id), as "with" would start.
    CInstance* (*firstNamed)(int32_t id, KVObjectBase* self, KVObjectBase* other) = nullptr;
    // For variable reads: the first live instance of -3 (the room's active
    // list) or of an object index (its own list, its descendants', then the
    // pending changes of object and activation); with pendingFirst the
    // pending changes are looked at before the lists (an object index only).
    CInstance* (*firstOf)(int32_t target, bool pendingFirst) = nullptr;
    // For variable writes: every live instance of -3 or an object index, once.
    void (*everyOf)(int32_t target, bool withActivations, std::vector<CInstance*>* out) = nullptr;
    bool (*roomExists)() = nullptr;
    // The last instance id handed out.
    int32_t (*lastId)() = nullptr;

    // --- Objects ---
    const CObjectDef* (*findObject)(int32_t objectIndex) = nullptr;
    const char* (*objectName)(const CObjectDef* object) = nullptr;

    // --- The instance in the world ---
    // The event stamp a new instance records.
    int64_t (*stepCounter)() = nullptr;
    // Takes the instance's object (m_objectIndex) and what it gives: mask,
    // depth, solidity, flags, sprite; with addToLists the object's lists.
    void (*attachObject)(CInstance* instance, bool addToLists) = nullptr;
    // Out of the pending bookkeeping, the collision tree and the object lists.
    void (*detach)(CInstance* instance) = nullptr;
    // Queues the instance's collision-tree entry for a refresh when it
    // collides (solid, or its object takes part in collisions).
    void (*markCollisionDirty)(CInstance* instance) = nullptr;
    void (*removeFromCollisionTree)(CInstance* instance) = nullptr;
    // Moves the instance's entry from its previous box to its current box
    // in its space's tree.
    void (*updateCollisionTree)(CInstance* instance, const BoundingBox& previous) = nullptr;
    // Whether a not-solid instance stays in the tree (every instance is
    // kept, or its object takes part in collisions).
    bool (*keptInCollisionTree)(const CInstance* instance) = nullptr;
    // Queues the instance for the layers to re-sort by depth (once each).
    void (*depthChanged)(CInstance* instance) = nullptr;
    // Moves the instance to a layer of the current room; false when the
    // room has no layer of that id.
    bool (*moveToLayer)(CInstance* instance, int32_t layerId) = nullptr;
    // The current room's physics world (null without one or without a room).
    CPhysicsWorld* (*physicsWorld)() = nullptr;
    // Rollback multiplayer refuses (and reports) some writes to managed
    // instances; asked only while its checks are on.
    bool (*writeRefused)(CInstance* instance, int32_t id, const RValue* value) = nullptr;
};

WorldHooks& Runtime_WorldHooks();

// --- The sprites above the runtime ---

struct CSkeletonData;

enum SpriteCollisionKind : int32_t {
    SPRITE_COLLISION_BOX = 0,
    SPRITE_COLLISION_PRECISE = 1,
    SPRITE_COLLISION_ROTATED_RECT = 2,
    SPRITE_COLLISION_SKELETON = 3,
};

constexpr int32_t SPRITE_TYPE_BITMAP = 0;
constexpr int32_t SPRITE_TYPE_SKELETAL = 2;

// What the instance record reads of a sprite for its box, its image and its
// collision tests. The assets' sprite record (assets/sprite.h) is one, so the
// view costs nothing beyond finding the sprite; the pixels stay with the
// assets, which answer the precise tests through AssetHooks.
struct SpriteView {
    bool IsSkeletal() const { return m_type == SPRITE_TYPE_SKELETAL; }
    // The precomputed bounds for the scales, relative to the origin; false
    // for a sprite without them.
    bool ScaledBounds(float xscale, float yscale, BoundingBox* out) const
    {
        if (!m_hasPrecomputedBounds) return false;
        const BoundingBox& b = m_precomputedBounds;
        const float l = b.left * xscale, r = b.right * xscale;
        const float t = b.top * yscale, d = b.bottom * yscale;
        *out = {r < l ? r : l, d < t ? d : t, l < r ? r : l, t < d ? d : t};
        return true;
    }

    int32_t m_frameCount = 1;
    int32_t m_type = SPRITE_TYPE_BITMAP;
    int32_t m_collisionKind = SPRITE_COLLISION_BOX;
    int32_t m_width = 0;
    int32_t m_height = 0;
    int32_t m_xOrigin = 0;
    int32_t m_yOrigin = 0;
    // The mask bounding box in image pixels, right and bottom inclusive.
    int32_t m_bboxLeft = 0;
    int32_t m_bboxTop = 0;
    int32_t m_bboxRight = 0;
    int32_t m_bboxBottom = 0;
    // Bounds relative to the origin at scale 1, used for every scale instead
    // of the mask bounding box when present.
    bool m_hasPrecomputedBounds = false;
    BoundingBox m_precomputedBounds;
    // The skeleton data of a skeletal sprite (not owned).
    const CSkeletonData* m_pSkeletonData = nullptr;
    // A sprite driven by a sequence frames track: its keyframe count and the
    // start of its first keyframe.
    int32_t m_framesTrackKeyCount = 0;
    float m_framesTrackFirstKeyStart = 0.0f;
};

// Where a sprite's mask lies in the room: the frame, the origin's position,
// the scales and the angle in degrees (counter-clockwise on screen).
struct SpriteMaskPose {
    const SpriteView* sprite;
    int32_t frame;
    float x, y;
    float xscale, yscale;
    float angle;
};

// What the instance record needs of the sprite table and its masks. The
// assets install it (Assets_InstallRuntimeSeams); until then no index names
// a sprite. The precise tests: the integer variant (legacy collision mode)
// samples whole pixel coordinates over boxes whose right and bottom are
// inclusive, the other samples pixel centres over boxes whose right and
// bottom are exclusive; `region` is the part of the room to search.
struct AssetHooks {
    // The sprite of an index, or null.
    const SpriteView* (*sprite)(int32_t index) = nullptr;
    bool (*collideInstance)(const SpriteMaskPose& a, const SpriteMaskPose& b, const BoundingBox& region,
                            bool integer) = nullptr;
    bool (*collidePoint)(const SpriteMaskPose& pose, float x, float y, bool integer) = nullptr;
    bool (*collideRect)(const SpriteMaskPose& pose, const BoundingBox& region, bool integer) = nullptr;
    // The ellipse inscribed in `ellipse`, searched within `region`.
    bool (*collideEllipse)(const SpriteMaskPose& pose, const BoundingBox& ellipse, const BoundingBox& region,
                           bool integer) = nullptr;
    bool (*collideLine)(const SpriteMaskPose& pose, float x1, float y1, float x2, float y2,
                        const BoundingBox& region, bool integer) = nullptr;
};

AssetHooks& Runtime_AssetHooks();

// The sprite of an index through the assets' hook; null without one.
inline const SpriteView* Runtime_Sprite(int32_t index)
{
    const AssetHooks& hooks = Runtime_AssetHooks();
    return hooks.sprite != nullptr ? hooks.sprite(index) : nullptr;
}

// --- Skeletal sprites above the runtime ---

// The skeletal-animation state of an instance whose sprite or mask is a
// skeletal sprite, as the instance record uses it: frame counts, a track
// frame, the box of a pose and the collision tests against that box. The
// skeletal sprites (sequence/skeleton_instance.h) make them through
// SequenceHooks; every pose is of their one kind.
class SkeletonPose {
public:
    virtual ~SkeletonPose() = default;
    virtual SkeletonPose* Clone() const = 0;
    // Whether the pose was made from this data as it stands now (a changed
    // version asks for a new pose).
    virtual bool MadeFrom(const CSkeletonData* data) const = 0;
    // The frame count of the current animation (0 without data).
    virtual int32_t GetFrameCount() const = 0;
    virtual float GetTrackFrame() const = 0;
    virtual void SetTrackFrame(float frame) = 0;
    // The room box of the pose; false when the skeleton has no box.
    virtual bool GetBounds(float imageIndex, float x, float y, float xscale, float yscale, float angle,
                           BoundingBox* out) = 0;
    // Whether the pose differs from the one the last GetBounds computed.
    virtual bool PoseChanged(float imageIndex, float xscale, float yscale, float angle,
                             const SpriteView* sprite) const = 0;
    // Collision tests against the last computed box.
    virtual bool CollideSkeleton(const SkeletonPose& other) const = 0;
    virtual bool CollideBox(const BoundingBox& box) const = 0;
    virtual bool CollidePoint(float x, float y) const = 0;
    virtual bool CollideEllipse(float x1, float y1, float x2, float y2) const = 0;
    virtual bool CollideLine(float x1, float y1, float x2, float y2) const = 0;
};

// What the instance record needs of the skeletal sprites: a new pose for a
// sprite's skeleton data. The sequences install it
// (Sequence_InstallRuntimeSeams); until then a skeletal sprite has no pose,
// so no frames and no box.
struct SequenceHooks {
    SkeletonPose* (*newSkeleton)(const CSkeletonData* data) = nullptr;
};

SequenceHooks& Runtime_SequenceHooks();

// --- Physics bodies above the runtime ---

class CPhysicsObject;

enum PhysicsDamping : int32_t {
    PHYSICS_DAMPING_LINEAR = 0,
    PHYSICS_DAMPING_ANGULAR = 1,
};

// What the instance record and its phy_* variables need of an instance's
// physics body, which the physics (physics/physics_object.h) make and own
// the record of. They install it (Physics_InstallRuntimeSeams) before they
// make the first body, so an instance with a body always finds it.
struct PhysicsHooks {
    // Destroys the body in its world and deletes it.
    void (*freeBody)(CPhysicsObject* body) = nullptr;
    float (*damping)(const CPhysicsObject* body, PhysicsDamping which) = nullptr;
    void (*setDamping)(CPhysicsObject* body, PhysicsDamping which, float value) = nullptr;
};

PhysicsHooks& Runtime_PhysicsHooks();

// --- With-statements and the "method" built-in ---

// The seam through which with-statements and the "method" built-in see the
// room's instances: the active-instance list, instances by id, each object's
// instance list and the instances whose object or activation change is
// pending. The rooms install a WithInstanceSource. Instances are handed over
// as the objects they are (self of the with-body). Without a source there is
// no room: no instance list and no instance of any id.
class WithInstanceSource {
public:
    // Instance flags a look-up checks.
    static constexpr uint32_t kDestroyed = 0x1;
    static constexpr uint32_t kDeactivated = 0x2;
    static constexpr uint32_t kPlaced = 0x4;  // in the room's active lists
    static constexpr uint32_t kBeingDestroyed = 0x100000;
    // An instance with any of these is gone for every look-up.
    static constexpr uint32_t kGone = kDestroyed | kDeactivated | kBeingDestroyed;

    virtual ~WithInstanceSource() = default;
    // Appends the room's active-instance list, from its first element; false
    // when there is no room list.
    virtual bool ActiveInstances(std::vector<KVObjectBase*>* out) = 0;
    // The instance with that id, or null.
    virtual KVObjectBase* FindById(int32_t id) = 0;
    virtual uint32_t Flags(const KVObjectBase* instance) = 0;
    // Whether the object index has an object definition.
    virtual bool ObjectExists(int32_t objectIndex) = 0;
    // Appends the object's instance list (its instances and its descendants').
    virtual void ObjectInstances(int32_t objectIndex, std::vector<KVObjectBase*>* out) = 0;
    // Appends the instances whose change of object is pending.
    virtual void PendingObjectChanges(std::vector<KVObjectBase*>* out) = 0;
    // Appends the instances whose activation or deactivation is pending.
    virtual void PendingActivations(std::vector<KVObjectBase*>* out) = 0;
    // Whether the instance's object is the object or one of its ancestors'
    // descendants (the object itself or a child of it).
    virtual bool IsInstanceOf(const KVObjectBase* instance, int32_t objectIndex) = 0;
};

// Installs the source (null removes it); the caller keeps it alive.
void WithInstances_Install(WithInstanceSource* source);
WithInstanceSource* WithInstances_Source();

// Whether the instance counts for a look-up: placed in the room's active
// lists and not destroyed, deactivated or being destroyed.
bool WithInstances_IsLive(const KVObjectBase* instance);
// The live instance with that id, or null.
KVObjectBase* WithInstances_FindLive(int32_t id);
