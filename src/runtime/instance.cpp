#include "runtime/instance.h"

#include <algorithm>
#include <cmath>

#include "runtime/array.h"
#include "runtime/collision_tree.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/gc.h"
#include "runtime/gc_object_container.h"
#include "runtime/gc_thread.h"
#include "runtime/instance_collision.h"
#include "runtime/instance_lists.h"
#include "runtime/object_def.h"
#include "runtime/path_asset.h"
#include "runtime/pending_changes.h"
#include "runtime/physics_object.h"
#include "runtime/skeleton_instance.h"
#include "runtime/sprite.h"
#include "runtime/value_stream.h"
#include "runtime/variable_map.h"

namespace {
constexpr double kPi = 3.1415927;
// Flags that say which engine lists hold this very instance: they are never
// taken over from another instance or from a saved one.
constexpr uint32_t kMembershipFlags =
    INSTANCE_FLAG_PLACED | INSTANCE_FLAG_IN_COLLISION_TREE | INSTANCE_FLAG_ON_DEACTIVATED_LIST | INSTANCE_FLAG_ON_LAYER;

uint32_t s_variableSlotCount = 0;
KVObjectBase* s_sharedPrototype = nullptr;
float s_fallbackDepth = 0.0f;

// The shared prototype forgets itself as soon as the collector lets it go, so
// a later instance makes a new one.
class InstancePrototype : public KVObjectBase {
public:
    InstancePrototype() : KVObjectBase(0, VALUE_UNSET)
    {
        Register();
        m_kind = OBJECT_KIND_NATIVE_PROTOTYPE;
        m_className = "[[Instance]]";
        m_prototype = Prototype_SharedStruct();
        GC_WriteBarrier(this, m_prototype);
    }
    ~InstancePrototype() override { Forget(); }
    void ClearWeakRefs() override
    {
        Forget();
        KVObjectBase::ClearWeakRefs();
    }

private:
    void Forget()
    {
        if (s_sharedPrototype == this) s_sharedPrototype = nullptr;
    }
};

// The with-iteration list: circular, through a sentinel.
InstanceListNode s_withList = {&s_withList, &s_withList, nullptr, nullptr};

void InitNode(InstanceListNode* node, CInstance* instance)
{
    node->next = node;
    node->previous = node;
    node->owner = nullptr;
    node->instance = instance;
}

// Links the node between two neighbours of the head's list.
void LinkBetween(InstanceListNode* head, InstanceListNode* previous, InstanceListNode* next, InstanceListNode* node)
{
    node->previous = previous;
    node->next = next;
    previous->next = node;
    next->previous = node;
    node->owner = head;
}

// Within 1e-4 of an integer: that integer.
double Snap(double value)
{
    const double nearest = std::round(value);
    return std::fabs(value - nearest) < 1e-4 ? nearest : value;
}

bool WriteS32(ITypedBuffer* buffer, int32_t value)
{
    RValue scratch;
    RValue_InitReal(&scratch, value);
    return buffer->Write(BUFFER_DATA_S32, &scratch) >= 0;
}

bool WriteU32(ITypedBuffer* buffer, uint32_t value)
{
    RValue scratch;
    RValue_InitReal(&scratch, value);
    return buffer->Write(BUFFER_DATA_U32, &scratch) >= 0;
}

bool WriteF32(ITypedBuffer* buffer, float value)
{
    RValue scratch;
    RValue_InitReal(&scratch, value);
    return buffer->Write(BUFFER_DATA_F32, &scratch) >= 0;
}

// Typed reads that remember whether any of them failed.
class FieldReader {
public:
    explicit FieldReader(ITypedBuffer* buffer) : m_buffer(buffer) {}
    int32_t S32() { return static_cast<int32_t>(Read(BUFFER_DATA_S32)); }
    uint32_t U32() { return static_cast<uint32_t>(Read(BUFFER_DATA_U32)); }
    float F32() { return static_cast<float>(Read(BUFFER_DATA_F32)); }
    bool Ok() const { return m_ok; }

private:
    double Read(int32_t dataType)
    {
        if (!m_ok) return 0.0;
        RValue scratch;
        RValue_InitUndefined(&scratch);
        m_ok = m_buffer->Read(dataType, &scratch) >= 0;
        const double value = m_ok ? RValue_ToReal(&scratch) : 0.0;
        RValue_Release(&scratch);
        return value;
    }

    ITypedBuffer* m_buffer;
    bool m_ok = true;
};

void DeleteSkeleton(CSkeletonInstance*& skeleton)
{
    delete skeleton;
    skeleton = nullptr;
}

// Destroys the body in its world and forgets it.
void DeletePhysics(CPhysicsObject*& body)
{
    if (body == nullptr) return;
    CPhysicsObject::Free(body);
    delete body;
    body = nullptr;
}

void PutFlag(uint32_t* flags, uint32_t flag, bool on)
{
    if (on) *flags |= flag;
    else *flags &= ~flag;
}

// Visible, persistent and managed follow the object's flags.
void TakeObjectFlags(uint32_t* flags, const CObjectDef* object)
{
    PutFlag(flags, INSTANCE_FLAG_VISIBLE, (object->m_flags & OBJECT_DEF_VISIBLE) != 0);
    PutFlag(flags, INSTANCE_FLAG_PERSISTENT, (object->m_flags & OBJECT_DEF_PERSISTENT) != 0);
    PutFlag(flags, INSTANCE_FLAG_MANAGED, (object->m_flags & OBJECT_DEF_MANAGED) != 0);
}
}  // namespace

// --- Intrusive lists ---

void InstanceList_Unlink(InstanceListNode* node)
{
    if (node->owner == nullptr) return;
    node->previous->next = node->next;
    node->next->previous = node->previous;
    node->next = node;
    node->previous = node;
    node->owner = nullptr;
}

void InstanceList_PushFront(InstanceListNode* head, InstanceListNode* node)
{
    InstanceList_Unlink(node);
    LinkBetween(head, head, head->next, node);
}

void InstanceList_PushBack(InstanceListNode* head, InstanceListNode* node)
{
    InstanceList_Unlink(node);
    LinkBetween(head, head->previous, head, node);
}

// --- Settings and shared state ---

void Instance_SetVariableSlotCount(uint32_t count) { s_variableSlotCount = count; }
uint32_t Instance_VariableSlotCount() { return s_variableSlotCount; }

KVObjectBase* Instance_SharedPrototype()
{
    if (s_sharedPrototype == nullptr) {
        s_sharedPrototype = new InstancePrototype();
        GCObjectContainer_Add(s_sharedPrototype);
    }
    return s_sharedPrototype;
}

float Object_GetDepth(const KVObjectBase* object)
{
    if (object != nullptr && object->Kind() == OBJECT_KIND_INSTANCE)
        return static_cast<const CInstance*>(object)->m_depth;
    return s_fallbackDepth;
}

void InstanceIdMap_FreeAll()
{
    for (CInstance* instance : InstanceIdMap_TakeAll()) delete instance;
}

// --- Life cycle ---

CInstance::CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToLists)
    : KVObjectBase(s_variableSlotCount, VALUE_UNSET),
      m_creationStep(Run_GetStepCounter()),
      m_id(id),
      m_objectIndex(objectIndex == -1 ? 0 : objectIndex),
      m_x(x),
      m_y(y),
      m_xStart(x),
      m_yStart(y),
      m_xPrevious(x),
      m_yPrevious(y)
{
    for (int32_t& alarm : m_alarms) alarm = -1;
    for (InstanceListNode& node : m_listNodes) InitNode(&node, this);
    SetObject(objectIndex, addToLists);
    Register();
    m_kind = OBJECT_KIND_INSTANCE;
    m_className = "[[Instance]]";
    m_prototype = Instance_SharedPrototype();
    GC_WriteBarrier(this, m_prototype);
}

CInstance::~CInstance()
{
    // On the collector thread ClearWeakRefs has already detached the
    // instance, and the world's bookkeeping belongs to the main thread.
    if (GC_IsMainThread()) DetachFromWorld();
    DeletePhysics(m_pPhysicsObject);
    delete m_pPath;
    m_pPath = nullptr;
    DeleteSkeleton(m_pSkeleton);
    DeleteSkeleton(m_pMaskSkeleton);
    m_pSequenceInstance = nullptr;
}

bool CInstance::Mark(uint32_t* bitmap, int32_t slotCount)
{
    if (!KVObjectBase::Mark(bitmap, slotCount)) return false;
    QueueForMark(m_pSequenceInstance, false);
    return true;
}

void CInstance::Free(bool keepMap)
{
    ClearWeakRefs();
    ReleaseMap(keepMap);
    m_prototype = nullptr;
    delete this;
}

void CInstance::ThreadFree(bool keepMap, GCThreadRecord* record)
{
    FreeVariables(keepMap, record);
    delete this;
}

void CInstance::ClearWeakRefs()
{
    DetachFromWorld();
    DeletePhysics(m_pPhysicsObject);
    DeleteSkeleton(m_pSkeleton);
    DeleteSkeleton(m_pMaskSkeleton);
    KVObjectBase::ClearWeakRefs();
}

void CInstance::DetachFromWorld()
{
    Run_RemovePendingInstance(this);
    RemoveFromCollisionTree();
    if (m_pObject != nullptr) m_pObject->RemoveInstance(this);
    // An instance whose change of object is pending is still in the lists
    // of its previous object.
    if (m_pPreviousObject != nullptr) m_pPreviousObject->RemoveInstance(this);
    m_pObject = nullptr;
    m_pPreviousObject = nullptr;
    InstanceList_Unlink(&m_listNodes[2]);
}

// --- Object ---

void CInstance::SetObject(int32_t objectIndex, bool addToLists)
{
    m_objectIndex = objectIndex == -1 ? 0 : objectIndex;
    if (m_pObject != nullptr) m_pObject->RemoveInstance(this);
    m_pObject = Object_FindByIndex(m_objectIndex);
    if (m_pObject == nullptr) return;
    if (addToLists) m_pObject->AddInstance(this);
    m_maskIndex = m_pObject->m_maskIndex;
    m_depth = m_pObject->m_depth;
    SetSolid((m_pObject->m_flags & OBJECT_DEF_SOLID) != 0);
    TakeObjectFlags(&m_instFlags, m_pObject);
    SetSprite(m_pObject->m_spriteIndex);
    m_instFlags |= INSTANCE_FLAG_BBOX_DIRTY;
    MarkCollisionDirty();
}

void CInstance::ChangeObject(int32_t objectIndex)
{
    PendingChangeLists& pending = PendingChanges_Get();
    if (std::find(pending.objectChanged.begin(), pending.objectChanged.end(), this) == pending.objectChanged.end())
        pending.objectChanged.push_back(this);
    m_instFlags |= INSTANCE_FLAG_OBJECT_CHANGE_PENDING;
    if (m_pPreviousObject == nullptr) m_pPreviousObject = m_pObject;
    m_objectIndex = objectIndex == -1 ? 0 : objectIndex;
    m_pObject = Object_FindByIndex(m_objectIndex);
    if (m_pObject != nullptr) {
        m_maskIndex = m_pObject->m_maskIndex;
        SetSolid((m_pObject->m_flags & OBJECT_DEF_SOLID) != 0);
        TakeObjectFlags(&m_instFlags, m_pObject);
        SetSprite(m_pObject->m_spriteIndex);
    }
    DeletePhysics(m_pPhysicsObject);
    if (m_pObject != nullptr && m_pObject->m_usesPhysics) InitPhysics(Room_Current());
    m_instFlags |= INSTANCE_FLAG_BBOX_DIRTY;
    MarkCollisionDirty();
}

void CInstance::ApplyObjectChange()
{
    if (!(m_instFlags & INSTANCE_FLAG_OBJECT_CHANGE_PENDING)) return;
    if (m_pPreviousObject != nullptr) m_pPreviousObject->RemoveInstance(this);
    if (m_pObject != nullptr) m_pObject->AddInstance(this);
    m_pPreviousObject = nullptr;
    m_instFlags &= ~INSTANCE_FLAG_OBJECT_CHANGE_PENDING;
}

// --- Setters ---

void CInstance::SetPosition(float x, float y)
{
    const CSprite* sprite = Sprite_Lookup(m_spriteIndex);
    const bool skeletal = sprite != nullptr && sprite->IsSkeletal();
    if (x == m_x && y == m_y && !skeletal) return;
    m_x = x;
    m_y = y;
    m_instFlags |= INSTANCE_FLAG_BBOX_DIRTY;
    MarkCollisionDirty();
}

void CInstance::SetDirection(float direction)
{
    double d = std::fmod(static_cast<double>(direction), 360.0);
    if (d < 0.0) d += 360.0;
    m_direction = static_cast<float>(d);
    UpdateSpeedComponents();
}

void CInstance::SetSpeed(float speed)
{
    if (speed == m_speed) return;
    m_speed = speed;
    UpdateSpeedComponents();
}

void CInstance::SetHSpeed(float hspeed)
{
    if (hspeed == m_hspeed) return;
    m_hspeed = hspeed;
    UpdateDirectionAndSpeed();
}

void CInstance::SetVSpeed(float vspeed)
{
    if (vspeed == m_vspeed) return;
    m_vspeed = vspeed;
    UpdateDirectionAndSpeed();
}

void CInstance::SetImageAngle(float angle)
{
    if (angle == m_imageAngle) return;
    if (std::isnan(angle)) {
        Error_Raise("Attempting to set image angle to NaN");
        if (!Error_IsSuppressed()) return;
    }
    m_imageAngle = angle;
    UpdateSimpleDrawFlag();
    m_instFlags |= INSTANCE_FLAG_BBOX_DIRTY;
    MarkCollisionDirty();
}

void CInstance::SetImageXScale(float scale)
{
    if (scale == m_imageXScale) return;
    m_imageXScale = scale;
    UpdateSimpleDrawFlag();
    m_instFlags |= INSTANCE_FLAG_BBOX_DIRTY;
    MarkCollisionDirty();
}

void CInstance::SetImageYScale(float scale)
{
    if (scale == m_imageYScale) return;
    m_imageYScale = scale;
    UpdateSimpleDrawFlag();
    m_instFlags |= INSTANCE_FLAG_BBOX_DIRTY;
    MarkCollisionDirty();
}

void CInstance::SetMaskIndex(int32_t mask)
{
    if (mask == m_maskIndex) return;
    m_maskIndex = mask;
    m_instFlags |= INSTANCE_FLAG_BBOX_DIRTY;
    MarkCollisionDirty();
}

void CInstance::SetSprite(int32_t spriteIndex)
{
    if (spriteIndex == m_spriteIndex) return;
    m_knownFrameCount = -1.0f;
    m_spriteIndex = spriteIndex;
    DeleteSkeleton(m_pSkeleton);
    const CSprite* sprite = Sprite_Lookup(spriteIndex);
    int32_t frameCount = 0;
    if (sprite != nullptr) {
        frameCount = sprite->m_frameCount;
        if (sprite->IsSkeletal()) {
            m_pSkeleton = new CSkeletonInstance(sprite->m_pSkeletonData);
            frameCount = m_pSkeleton->GetFrameCount();
        }
    }
    if (std::trunc(m_imageIndex) >= frameCount) {
        if (sprite != nullptr && sprite->m_framesTrackKeyCount > 0)
            m_sequencePosition = sprite->m_framesTrackFirstKeyStart;
        m_imageIndex = 0.0f;
    }
    m_instFlags |= INSTANCE_FLAG_BBOX_DIRTY;
    m_pendingImageAdvance = 0.0f;
    MarkCollisionDirty();
}

void CInstance::SetSolid(bool solid)
{
    if (solid) {
        m_instFlags |= INSTANCE_FLAG_SOLID | INSTANCE_FLAG_BBOX_DIRTY;
        MarkCollisionDirty();
        return;
    }
    m_instFlags &= ~INSTANCE_FLAG_SOLID;
    const bool objectCollides = m_pObject != nullptr && m_pObject->TakesPartInCollisions();
    if (!CollisionTree_KeepAll() && !objectCollides) RemoveFromCollisionTree();
}

void CInstance::SetAlarm(int32_t index, int32_t value)
{
    if (index < 0 || index >= INSTANCE_ALARM_COUNT) return;
    m_alarms[index] = value;
}

int32_t CInstance::GetAlarm(int32_t index) const
{
    if (index < 0 || index >= INSTANCE_ALARM_COUNT) return -1;
    return m_alarms[index];
}

void CInstance::SetActive(bool deactivate)
{
    const bool was = (m_instFlags & INSTANCE_FLAG_DEACTIVATED) != 0;
    if (!deactivate && was) MarkCollisionDirty();
    if (deactivate) m_instFlags |= INSTANCE_FLAG_DEACTIVATED;
    else m_instFlags &= ~INSTANCE_FLAG_DEACTIVATED;
    if (was != deactivate) {
        PendingChanges_Get().activeListChanged = true;
        PendingChanges_Get().drawListChanged = true;
    }
}

void CInstance::Deactivate()
{
    PendingChangeLists& pending = PendingChanges_Get();
    if (!(m_instFlags & INSTANCE_FLAG_ON_DEACTIVATED_LIST)) pending.activationChanged.insert(this);
    const bool was = (m_instFlags & INSTANCE_FLAG_DEACTIVATED) != 0;
    m_instFlags |= INSTANCE_FLAG_DEACTIVATED;
    if (!was) {
        pending.activeListChanged = true;
        pending.drawListChanged = true;
    }
}

void CInstance::Activate()
{
    PendingChangeLists& pending = PendingChanges_Get();
    if (m_instFlags & INSTANCE_FLAG_ON_DEACTIVATED_LIST) pending.activationChanged.insert(this);
    const bool was = (m_instFlags & INSTANCE_FLAG_DEACTIVATED) != 0;
    if (was) MarkCollisionDirty();
    m_instFlags &= ~INSTANCE_FLAG_DEACTIVATED;
    if (was) {
        pending.activeListChanged = true;
        pending.drawListChanged = true;
    }
}

void CInstance::UpdateSimpleDrawFlag()
{
    if (m_imageXScale == 1.0f && m_imageYScale == 1.0f && m_imageAngle == 0.0f && m_imageBlend == 0xFFFFFF &&
        m_imageAlpha == 1.0f)
        m_instFlags |= INSTANCE_FLAG_SIMPLE_DRAW;
    else
        m_instFlags &= ~INSTANCE_FLAG_SIMPLE_DRAW;
}

// --- Path record ---

CInstancePath* CInstance::PathRecord()
{
    if (m_pPath == nullptr) m_pPath = new CInstancePath();
    return m_pPath;
}

void CInstance::SetPathIndex(int32_t index) { PathRecord()->pathIndex = index; }
void CInstance::SetPathPosition(float position)
{
    PathRecord()->pathPosition = std::fmin(std::fmax(position, 0.0f), 1.0f);
}
void CInstance::SetPathPreviousPosition(float position)
{
    PathRecord()->pathPositionPrevious = std::fmin(std::fmax(position, 0.0f), 1.0f);
}
void CInstance::SetPathSpeed(float speed) { PathRecord()->pathSpeed = speed; }
void CInstance::SetPathScale(float scale) { PathRecord()->pathScale = scale; }
void CInstance::SetPathOrientation(float orientation) { PathRecord()->pathOrientation = orientation; }
void CInstance::SetPathEndAction(int32_t action) { PathRecord()->pathEndAction = action; }
void CInstance::SetPathXStart(float x) { PathRecord()->pathXStart = x; }
void CInstance::SetPathYStart(float y) { PathRecord()->pathYStart = y; }
void CInstance::SetTimelineIndex(int32_t index) { PathRecord()->timelineIndex = index; }
void CInstance::SetTimelinePreviousPosition(float position) { PathRecord()->timelinePositionPrevious = position; }
void CInstance::SetTimelinePosition(float position) { PathRecord()->timelinePosition = position; }
void CInstance::SetTimelineSpeed(float speed) { PathRecord()->timelineSpeed = speed; }

// --- Queries ---

float CInstance::GetImageIndex()
{
    const CSprite* sprite = Sprite_Lookup(m_spriteIndex);
    if (m_pSkeleton != nullptr && sprite != nullptr && sprite->IsSkeletal()) {
        const float count = static_cast<float>(m_pSkeleton->GetFrameCount());
        if (count > 0.0f && m_knownFrameCount > 0.0f && count != m_knownFrameCount) {
            const float ratio = count / m_knownFrameCount;
            m_imageIndex *= ratio;
            m_pSkeleton->SetTrackFrame(m_pSkeleton->GetTrackFrame() * ratio);
        }
        m_knownFrameCount = count;
    }
    return m_imageIndex;
}

int32_t CInstance::GetImageNumber()
{
    const CSprite* sprite = Sprite_Lookup(m_spriteIndex);
    if (sprite == nullptr) return 0;
    if (sprite->IsSkeletal()) {
        CSkeletonInstance* skeleton = GetSkeleton();
        return skeleton != nullptr ? skeleton->GetFrameCount() : 0;
    }
    return sprite->m_frameCount;
}

CSkeletonInstance* CInstance::GetSkeleton()
{
    const CSprite* sprite = Sprite_Lookup(m_spriteIndex);
    if (sprite != nullptr && sprite->IsSkeletal() && m_pSkeleton == nullptr)
        m_pSkeleton = new CSkeletonInstance(sprite->m_pSkeletonData);
    return m_pSkeleton;
}

void CInstance::CheckSpriteSkeleton()
{
    const CSprite* sprite = Sprite_Lookup(m_spriteIndex);
    if (sprite == nullptr || !sprite->IsSkeletal()) DeleteSkeleton(m_pSkeleton);
}

CSkeletonInstance* CInstance::GetMaskSkeleton()
{
    const CSprite* mask = m_maskIndex >= 0 ? Sprite_Lookup(m_maskIndex) : nullptr;
    if (mask == nullptr || !mask->IsSkeletal()) {
        DeleteSkeleton(m_pMaskSkeleton);
        return nullptr;
    }
    const CSkeletonData* data = mask->m_pSkeletonData;
    if (m_pMaskSkeleton == nullptr || m_pMaskSkeleton->Data() != data ||
        (data != nullptr && m_pMaskSkeleton->DataVersion() != data->version)) {
        DeleteSkeleton(m_pMaskSkeleton);
        m_pMaskSkeleton = new CSkeletonInstance(data);
        m_instFlags |= INSTANCE_FLAG_BBOX_DIRTY;
        MarkCollisionDirty();
    }
    return m_pMaskSkeleton;
}

CSkeletonInstance* CInstance::GetCollisionSkeleton()
{
    if (m_maskIndex >= 0) return GetMaskSkeleton();
    const CSprite* sprite = Sprite_Lookup(m_spriteIndex);
    return sprite != nullptr && sprite->IsSkeletal() ? GetSkeleton() : nullptr;
}

CSprite* CInstance::CollisionSprite() const { return Sprite_Lookup(m_maskIndex >= 0 ? m_maskIndex : m_spriteIndex); }

bool CInstance::UsesSkeletonCollision() const
{
    const CSprite* sprite = CollisionSprite();
    return sprite != nullptr && sprite->IsSkeletal();
}

// --- Motion ---

void CInstance::UpdateSpeedComponents()
{
    const double r = m_direction * kPi / 180.0;
    m_hspeed = static_cast<float>(Snap(std::cos(r) * m_speed));
    m_vspeed = static_cast<float>(Snap(-std::sin(r) * m_speed));
    m_instFlags |= INSTANCE_FLAG_BBOX_DIRTY;
    MarkCollisionDirty();
}

void CInstance::UpdateDirectionAndSpeed()
{
    double direction = m_direction;
    if (m_hspeed != 0.0f) {
        const double e = std::atan2(static_cast<double>(m_vspeed), static_cast<double>(m_hspeed)) * 180.0 / kPi;
        direction = e <= 0.0 ? -e : 360.0 - e;
    } else if (m_vspeed > 0.0f) {
        direction = 270.0;
    } else if (m_vspeed < 0.0f) {
        direction = 90.0;
    }
    m_direction = static_cast<float>(std::fmod(Snap(direction), 360.0));
    const double h = m_hspeed, v = m_vspeed;
    m_speed = static_cast<float>(Snap(std::sqrt(h * h + v * v)));
    m_instFlags |= INSTANCE_FLAG_BBOX_DIRTY;
    MarkCollisionDirty();
}

void CInstance::ApplyFrictionAndGravity()
{
    if (m_friction != 0.0f) {
        const float speed = m_speed > 0.0f ? m_speed - m_friction : m_speed + m_friction;
        if ((m_speed > 0.0f && speed < 0.0f) || (m_speed < 0.0f && speed > 0.0f)) {
            m_speed = 0.0f;
            UpdateSpeedComponents();
        } else if (m_speed != 0.0f && speed != m_speed) {
            m_speed = speed;
            UpdateSpeedComponents();
        }
    }
    if (m_gravity != 0.0f) {
        const double r = m_gravityDirection * kPi / 180.0;
        m_hspeed = static_cast<float>(m_hspeed + std::cos(r) * m_gravity);
        m_vspeed = static_cast<float>(m_vspeed - std::sin(r) * m_gravity);
        UpdateDirectionAndSpeed();
    }
}

void CInstance::AddMotion(float direction, float speed)
{
    const double r = direction * kPi / 180.0;
    m_hspeed = static_cast<float>(m_hspeed + std::cos(r) * speed);
    m_vspeed = static_cast<float>(m_vspeed - std::sin(r) * speed);
    UpdateDirectionAndSpeed();
}

// --- Paths ---

void CInstance::StartPath(int32_t pathIndex, float speed, float scale, float orientation, bool relative,
                          int32_t endAction)
{
    SetPathIndex(pathIndex);
    if (pathIndex < 0) return;
    const CPath* path = PathAsset_Get(pathIndex);
    if (path == nullptr || !(path->GetLength() > 0.0f)) {
        SetPathIndex(-1);
        return;
    }
    SetPathSpeed(speed);
    const float start = speed >= 0.0f ? 0.0f : 1.0f;
    SetPathPosition(start);
    SetPathPreviousPosition(start);
    SetPathScale(scale);
    if (scale < 0.0f) {
        SetPathIndex(-1);
        return;
    }
    SetPathOrientation(orientation);
    SetPathEndAction(endAction);
    if (relative) {
        SetPathXStart(m_x);
        SetPathYStart(m_y);
    } else {
        SetPosition(path->GetX(start), path->GetY(start));
        SetPathXStart(path->GetX(0.0f));
        SetPathYStart(path->GetY(0.0f));
    }
}

bool CInstance::AdvancePath()
{
    if (m_pPath == nullptr) return false;
    const CPath* path = PathAsset_Get(m_pPath->pathIndex);
    if (path == nullptr || !(path->GetLength() > 0.0f)) return false;
    CInstancePath& record = *m_pPath;
    // A zero scale shrinks the path to its origin: nothing to advance along.
    if (record.pathScale == 0.0f) return false;
    const double length = path->GetLength();
    const double o = record.pathOrientation * kPi / 180.0;
    const double co = std::cos(o), so = std::sin(o);

    float px, py, factor;
    path->GetPosition(record.pathPosition, &px, &py, &factor);
    const double speedFactor = factor / (record.pathScale * 100.0);
    SetPathPosition(static_cast<float>(record.pathPosition + record.pathSpeed * speedFactor / length));

    const float position = record.pathPosition;
    const bool atStart = position == 0.0f && record.pathSpeed < 0.0f;
    const bool atEnd = position == 1.0f && record.pathSpeed > 0.0f;
    const bool reachedEnd = (position == 0.0f || position == 1.0f) && record.pathSpeed != 0.0f;
    switch (record.pathEndAction) {
    case PATH_ACTION_STOP:
        if (atStart || atEnd) record.pathIndex = -1;
        break;
    case PATH_ACTION_RESTART:
    case PATH_ACTION_CONTINUE:
        if (atStart || atEnd) {
            SetPathPosition(atStart ? 1.0f : 0.0f);
            if (record.pathEndAction == PATH_ACTION_CONTINUE) {
                const double dx = static_cast<double>(path->GetX(1.0f)) - path->GetX(0.0f);
                const double dy = static_cast<double>(path->GetY(1.0f)) - path->GetY(0.0f);
                const double ox = (dx * co + dy * so) * record.pathScale;
                const double oy = (dy * co - dx * so) * record.pathScale;
                const double sign = atStart ? -1.0 : 1.0;
                record.pathXStart = static_cast<float>(record.pathXStart + sign * ox);
                record.pathYStart = static_cast<float>(record.pathYStart + sign * oy);
            }
        }
        break;
    case PATH_ACTION_REVERSE:
        if (atStart) record.pathSpeed = std::fabs(record.pathSpeed);
        else if (atEnd) record.pathSpeed = -std::fabs(record.pathSpeed);
        break;
    default:
        if (position == 0.0f || position == 1.0f) {
            record.pathPosition = 1.0f;
            record.pathIndex = -1;
        }
        break;
    }

    const double dx = static_cast<double>(path->GetX(record.pathPosition)) - path->GetX(0.0f);
    const double dy = static_cast<double>(path->GetY(record.pathPosition)) - path->GetY(0.0f);
    const float nx = static_cast<float>((dy * so + dx * co) * record.pathScale + record.pathXStart);
    const float ny = static_cast<float>((dy * co - dx * so) * record.pathScale + record.pathYStart);
    if (nx - m_x != m_hspeed) {
        m_hspeed = nx - m_x;
        UpdateDirectionAndSpeed();
    }
    if (ny - m_y != m_vspeed) {
        m_vspeed = ny - m_y;
        UpdateDirectionAndSpeed();
    }
    // The direction follows the path while the motion itself stays at 0.
    if (m_speed != 0.0f) {
        m_speed = 0.0f;
        UpdateSpeedComponents();
    }
    SetPosition(nx, ny);
    return reachedEnd;
}

// --- Copy ---

void CInstance::CopyVariables(const CInstance* source, bool reuseMap)
{
    if (source == nullptr || source == this) return;
    if (!reuseMap || m_variableMap == nullptr) {
        ReleaseMap(false);
        m_variableMap = VariableMap::Create();
    }
    const VariableMap* map = source->m_variableMap;
    if (map == nullptr) return;
    GC_PushRoot(this);
    for (uint32_t i = 0; i < map->capacity; ++i) {
        if (map->entries[i].hash == 0) continue;
        RValue* cell = OwnVariable(map->entries[i].id);
        RValue_Assign(cell, map->entries[i].cell);
    }
    GC_PopRoot();
}

void CInstance::CopyFrom(const CInstance* source, bool addToLists)
{
    if (source == nullptr || source == this) return;
    if (m_pObject != nullptr) m_pObject->RemoveInstance(this);
    m_knownFrameCount = -1.0f;
    m_id = source->m_id;
    m_spriteIndex = source->m_spriteIndex;
    m_sequencePosition = source->m_sequencePosition;
    m_sequencePositionPrevious = source->m_sequencePositionPrevious;
    m_sequenceSpeedFactor = source->m_sequenceSpeedFactor;
    m_imageIndex = source->m_imageIndex;
    m_pendingImageAdvance = source->m_pendingImageAdvance;
    m_imageSpeed = source->m_imageSpeed;
    m_imageXScale = source->m_imageXScale;
    m_imageYScale = source->m_imageYScale;
    m_imageAngle = source->m_imageAngle;
    m_imageAlpha = source->m_imageAlpha;
    m_imageBlend = source->m_imageBlend;
    m_maskIndex = source->m_maskIndex;
    m_depth = source->m_depth;
    m_x = source->m_x;
    m_y = source->m_y;
    m_xStart = source->m_xStart;
    m_yStart = source->m_yStart;
    m_xPrevious = source->m_xPrevious;
    m_yPrevious = source->m_yPrevious;
    m_direction = source->m_direction;
    m_speed = source->m_speed;
    m_friction = source->m_friction;
    m_gravityDirection = source->m_gravityDirection;
    m_gravity = source->m_gravity;
    m_hspeed = source->m_hspeed;
    m_vspeed = source->m_vspeed;
    m_bbox = source->m_bbox;
    m_objectIndex = source->m_objectIndex;
    m_pObject = source->m_pObject;
    if (addToLists && m_pObject != nullptr) m_pObject->AddInstance(this);
    for (int32_t i = 0; i < INSTANCE_ALARM_COUNT; ++i) m_alarms[i] = source->m_alarms[i];
    if (source->m_variableMap != nullptr) CopyVariables(source, false);
    m_instFlags = (source->m_instFlags & ~kMembershipFlags) | (m_instFlags & kMembershipFlags);
    // A dirty box is recomputed with its tree entry when the tree is flushed.
    if (m_instFlags & INSTANCE_FLAG_BBOX_DIRTY) MarkCollisionDirty();
    if (source->m_pPath != nullptr) {
        const CInstancePath& p = *source->m_pPath;
        SetPathIndex(p.pathIndex);
        SetPathPosition(p.pathPosition);
        SetPathPreviousPosition(p.pathPositionPrevious);
        SetPathSpeed(p.pathSpeed);
        SetPathScale(p.pathScale);
        SetPathOrientation(p.pathOrientation);
        SetPathEndAction(p.pathEndAction);
        SetPathXStart(p.pathXStart);
        SetPathYStart(p.pathYStart);
        SetTimelineIndex(p.timelineIndex);
        SetTimelinePreviousPosition(p.timelinePositionPrevious);
        SetTimelinePosition(p.timelinePosition);
        SetTimelineSpeed(p.timelineSpeed);
    }
    m_pCreationCode = source->m_pCreationCode;
    m_pPreCreateCode = source->m_pPreCreateCode;
    DeleteSkeleton(m_pSkeleton);
    DeleteSkeleton(m_pMaskSkeleton);
    if (source->m_pSkeleton != nullptr) m_pSkeleton = new CSkeletonInstance(*source->m_pSkeleton);
    if (source->m_pMaskSkeleton != nullptr) m_pMaskSkeleton = new CSkeletonInstance(*source->m_pMaskSkeleton);
    m_layer = source->m_layer;
}

// --- Save form ---

bool CInstance::Serialise(ITypedBuffer* buffer)
{
    if (buffer == nullptr) return false;
    if (m_instFlags & INSTANCE_FLAG_BBOX_DIRTY) Compute_BoundingBox(this, true);
    bool ok = WriteS32(buffer, m_id) && WriteU32(buffer, m_instFlags) && WriteS32(buffer, m_objectIndex) &&
              WriteS32(buffer, m_spriteIndex);
    const float image[] = {m_imageIndex, m_imageSpeed, m_imageXScale, m_imageYScale, m_imageAngle, m_imageAlpha};
    for (float f : image) ok = ok && WriteF32(buffer, f);
    ok = ok && WriteU32(buffer, m_imageBlend) && WriteS32(buffer, m_maskIndex) && WriteF32(buffer, m_depth);
    const float motion[] = {m_x,         m_y,        m_xStart,   m_yStart,          m_xPrevious,
                            m_yPrevious, m_direction, m_speed,   m_friction,        m_gravityDirection,
                            m_gravity,   m_hspeed,    m_vspeed,  m_bbox.left,       m_bbox.right,
                            m_bbox.top,  m_bbox.bottom};
    for (float f : motion) ok = ok && WriteF32(buffer, f);
    ok = ok && WriteS32(buffer, (m_instFlags & INSTANCE_FLAG_PERSISTENT) ? 1 : 0) &&
         WriteS32(buffer, (m_instFlags & INSTANCE_FLAG_VISIBLE) ? 1 : 0);
    for (int32_t alarm : m_alarms) ok = ok && WriteS32(buffer, alarm);
    ok = ok && WriteS32(buffer, m_pPath != nullptr ? 1 : 0);
    if (ok && m_pPath != nullptr) {
        const CInstancePath& p = *m_pPath;
        ok = WriteS32(buffer, p.pathIndex) && WriteF32(buffer, p.pathPosition) &&
             WriteF32(buffer, p.pathPositionPrevious) && WriteF32(buffer, p.pathSpeed) &&
             WriteF32(buffer, p.pathScale) && WriteF32(buffer, p.pathOrientation) &&
             WriteS32(buffer, p.pathEndAction) && WriteF32(buffer, p.pathXStart) && WriteF32(buffer, p.pathYStart) &&
             WriteS32(buffer, p.timelineIndex) && WriteF32(buffer, p.timelinePositionPrevious) &&
             WriteF32(buffer, p.timelinePosition) && WriteF32(buffer, p.timelineSpeed);
    }
    ok = ok && WriteS32(buffer, m_layer);
    const VariableMap* map = m_variableMap;
    ok = ok && WriteS32(buffer, map != nullptr ? static_cast<int32_t>(map->count) : 0);
    if (map != nullptr) {
        for (uint32_t i = 0; i < map->capacity && ok; ++i) {
            if (map->entries[i].hash == 0) continue;
            ok = WriteS32(buffer, map->entries[i].id) && RValue_WriteToBuffer(map->entries[i].cell, buffer);
        }
    }
    return ok;
}

bool CInstance::Deserialise(ITypedBuffer* buffer, bool addToLists)
{
    if (buffer == nullptr) return false;
    FieldReader in(buffer);
    m_id = in.S32();
    const uint32_t flags = in.U32();
    const int32_t objectIndex = in.S32();
    if (!in.Ok()) return false;
    SetObject(objectIndex, addToLists && !(flags & INSTANCE_FLAG_DEACTIVATED));
    m_instFlags = (flags & ~kMembershipFlags) | (m_instFlags & kMembershipFlags);
    m_knownFrameCount = -1.0f;
    m_spriteIndex = in.S32();
    m_imageIndex = in.F32();
    m_imageSpeed = in.F32();
    m_imageXScale = in.F32();
    m_imageYScale = in.F32();
    m_imageAngle = in.F32();
    m_imageAlpha = in.F32();
    m_imageBlend = in.U32();
    m_maskIndex = in.S32();
    m_depth = in.F32();
    float* motion[] = {&m_x,        &m_y,         &m_xStart,   &m_yStart,   &m_xPrevious,     &m_yPrevious,
                       &m_direction, &m_speed,    &m_friction, &m_gravityDirection, &m_gravity, &m_hspeed,
                       &m_vspeed,   &m_bbox.left, &m_bbox.right, &m_bbox.top, &m_bbox.bottom};
    for (float* field : motion) *field = in.F32();
    if (in.S32() != 0) m_instFlags |= INSTANCE_FLAG_PERSISTENT;
    else m_instFlags &= ~INSTANCE_FLAG_PERSISTENT;
    if (in.S32() != 0) m_instFlags |= INSTANCE_FLAG_VISIBLE;
    else m_instFlags &= ~INSTANCE_FLAG_VISIBLE;
    for (int32_t& alarm : m_alarms) alarm = in.S32();
    if (in.S32() != 0) {
        SetPathIndex(in.S32());
        SetPathPosition(in.F32());
        SetPathPreviousPosition(in.F32());
        SetPathSpeed(in.F32());
        SetPathScale(in.F32());
        SetPathOrientation(in.F32());
        SetPathEndAction(in.S32());
        SetPathXStart(in.F32());
        SetPathYStart(in.F32());
        SetTimelineIndex(in.S32());
        SetTimelinePreviousPosition(in.F32());
        SetTimelinePosition(in.F32());
        SetTimelineSpeed(in.F32());
    }
    m_layer = in.S32();
    const int32_t count = in.S32();
    if (!in.Ok() || count < 0) return false;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t id = in.S32();
        if (!in.Ok()) return false;
        RValue* cell = OwnVariable(id);
        const bool ok = RValue_ReadFromBuffer(cell, buffer);
        if (RValue_Kind(cell) == VALUE_ARRAY && cell->arr != nullptr) GC_WriteBarrier(this, cell->arr->holder);
        if (!ok) return false;
    }
    return true;
}

// --- Physics ---

void CInstance::InitPhysics(CRoom* room)
{
    if (m_pObject == nullptr || !m_pObject->m_usesPhysics || !Sprite_Exists(m_spriteIndex) || room == nullptr ||
        room->m_pPhysicsWorld == nullptr)
        return;
    const CPhysicsFixture& shape = m_pObject->m_physics;
    const char* name = m_pObject->m_name.c_str();
    if (shape.m_points.empty()) {
        if (g_pDebugConsole != nullptr) g_pDebugConsole->Output("Physics data with no vertices found, ignoring\n");
        return;
    }
    CPhysicsWorld* world = room->m_pPhysicsWorld;
    const float scale = world->m_scale;
    CPhysicsFixture fixture = shape;
    float offsetX = 0.0f, offsetY = 0.0f;
    if (shape.m_shape == PHYSICS_SHAPE_CIRCLE) {
        if (shape.m_points.size() < 2) {
            Error_Raise("Corrupt shape data for %s\n", name);
            return;
        }
        if (std::fabs(m_imageXScale - m_imageYScale) > 1e-4f) {
            Error_Raise("Image scale for physics object using circle collision should not vary across axes: %s\n",
                        name);
            return;
        }
        fixture.SetCircle(scale * shape.m_points[1].x * m_imageXScale);
        offsetX = -shape.m_points[0].x * m_imageXScale;
        offsetY = -shape.m_points[0].y * m_imageXScale;
    } else {
        fixture.SetPolygon(shape.m_shape);
        const bool mirrored = m_imageXScale * m_imageYScale < 0.0f;
        const size_t n = shape.m_points.size();
        for (size_t i = 0; i < n; ++i) {
            const PhysicsPoint& p = shape.m_points[mirrored ? n - 1 - i : i];
            fixture.AddPoint(p.x * scale * m_imageXScale, p.y * scale * m_imageYScale);
        }
    }
    m_pPhysicsObject = world->CreateBody(this, fixture, offsetX, offsetY);
}

void CInstance::RebuildPhysics(CRoom* room)
{
    DeletePhysics(m_pPhysicsObject);
    if (m_pObject != nullptr && m_pObject->m_usesPhysics) InitPhysics(room);
}

// --- With-iteration ---

bool CInstance::RejoinWithList()
{
    InstanceListNode* node = &m_listNodes[2];
    const bool wasIn = node->owner == &s_withList;
    InstanceList_PushBack(&s_withList, node);
    return wasIn;
}

void CInstance::AppendToWithList() { RejoinWithList(); }

void WithList_Clear()
{
    while (s_withList.next != &s_withList) InstanceList_Unlink(s_withList.next);
}

CInstance* WithList_First() { return s_withList.next != &s_withList ? s_withList.next->instance : nullptr; }

CInstance* WithList_Next(const CInstance* instance)
{
    const InstanceListNode* node = &instance->m_listNodes[2];
    if (node->owner != &s_withList || node->next == &s_withList) return nullptr;
    return node->next->instance;
}
