#include "runtime/instance.h"

#include <algorithm>
#include <cmath>

#include "runtime/array.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/gc.h"
#include "runtime/gc_object_container.h"
#include "runtime/gc_thread.h"
#include "runtime/variable_clone.h"
#include "runtime/instance_collision.h"
#include "runtime/runner_hooks.h"
#include "runtime/value_stream.h"
#include "runtime/variable_map.h"

namespace {
constexpr double kPi = 3.1415927;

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

// A pose for a skeletal sprite's data, from the skeletal sprites above; null
// until they are installed.
SkeletonPose* NewSkeleton(const CSkeletonData* data)
{
    const SequenceHooks& hooks = Runtime_SequenceHooks();
    return hooks.newSkeleton != nullptr ? hooks.newSkeleton(data) : nullptr;
}

void DeleteSkeleton(SkeletonPose*& skeleton)
{
    delete skeleton;
    skeleton = nullptr;
}

// Destroys the body in its world and forgets it.
void DeletePhysics(CPhysicsObject*& body)
{
    if (body == nullptr) return;
    if (const PhysicsHooks& physics = Runtime_PhysicsHooks(); physics.freeBody != nullptr) physics.freeBody(body);
    body = nullptr;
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

// --- Life cycle ---

CInstance::CInstance(float x, float y, int32_t id, int32_t objectIndex, bool addToLists)
    : KVObjectBase(s_variableSlotCount, VALUE_UNSET),
      m_creationStep(Runtime_WorldHooks().stepCounter != nullptr ? Runtime_WorldHooks().stepCounter() : 0),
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
    if (WorldHooks& world = Runtime_WorldHooks(); world.detach != nullptr) world.detach(this);
    m_pObject = nullptr;
    m_pPreviousObject = nullptr;
    // Whatever list still holds the instance lets go of it.
    for (InstanceListNode& node : m_listNodes) InstanceList_Unlink(&node);
}

// --- Object ---

void CInstance::SetObject(int32_t objectIndex, bool addToLists)
{
    m_objectIndex = objectIndex == -1 ? 0 : objectIndex;
    if (WorldHooks& world = Runtime_WorldHooks(); world.attachObject != nullptr) world.attachObject(this, addToLists);
}

// --- The collision tree, kept by the world ---

void CInstance::MarkCollisionDirty()
{
    if (WorldHooks& world = Runtime_WorldHooks(); world.markCollisionDirty != nullptr) world.markCollisionDirty(this);
}

void CInstance::RemoveFromCollisionTree()
{
    if (WorldHooks& world = Runtime_WorldHooks(); world.removeFromCollisionTree != nullptr)
        world.removeFromCollisionTree(this);
}

void CInstance::UpdateCollisionTree(const BoundingBox& oldBox)
{
    if (WorldHooks& world = Runtime_WorldHooks(); world.updateCollisionTree != nullptr)
        world.updateCollisionTree(this, oldBox);
}

// --- Setters ---

void CInstance::SetPosition(float x, float y)
{
    const SpriteView* sprite = Runtime_Sprite(m_spriteIndex);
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
    const SpriteView* sprite = Runtime_Sprite(spriteIndex);
    int32_t frameCount = 0;
    if (sprite != nullptr) {
        frameCount = sprite->m_frameCount;
        if (sprite->IsSkeletal()) {
            m_pSkeleton = NewSkeleton(sprite->m_pSkeletonData);
            frameCount = m_pSkeleton != nullptr ? m_pSkeleton->GetFrameCount() : 0;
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
    const WorldHooks& world = Runtime_WorldHooks();
    const bool kept = world.keptInCollisionTree != nullptr && world.keptInCollisionTree(this);
    if (!kept) RemoveFromCollisionTree();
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
    const SpriteView* sprite = Runtime_Sprite(m_spriteIndex);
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
    const SpriteView* sprite = Runtime_Sprite(m_spriteIndex);
    if (sprite == nullptr) return 0;
    if (sprite->IsSkeletal()) {
        SkeletonPose* skeleton = GetSkeleton();
        return skeleton != nullptr ? skeleton->GetFrameCount() : 0;
    }
    return sprite->m_frameCount;
}

SkeletonPose* CInstance::GetSkeleton()
{
    const SpriteView* sprite = Runtime_Sprite(m_spriteIndex);
    if (sprite != nullptr && sprite->IsSkeletal() && m_pSkeleton == nullptr)
        m_pSkeleton = NewSkeleton(sprite->m_pSkeletonData);
    return m_pSkeleton;
}

void CInstance::CheckSpriteSkeleton()
{
    const SpriteView* sprite = Runtime_Sprite(m_spriteIndex);
    if (sprite == nullptr || !sprite->IsSkeletal()) DeleteSkeleton(m_pSkeleton);
}

SkeletonPose* CInstance::GetMaskSkeleton()
{
    const SpriteView* mask = m_maskIndex >= 0 ? Runtime_Sprite(m_maskIndex) : nullptr;
    if (mask == nullptr || !mask->IsSkeletal()) {
        DeleteSkeleton(m_pMaskSkeleton);
        return nullptr;
    }
    const CSkeletonData* data = mask->m_pSkeletonData;
    if (m_pMaskSkeleton == nullptr || !m_pMaskSkeleton->MadeFrom(data)) {
        DeleteSkeleton(m_pMaskSkeleton);
        m_pMaskSkeleton = NewSkeleton(data);
        m_instFlags |= INSTANCE_FLAG_BBOX_DIRTY;
        MarkCollisionDirty();
    }
    return m_pMaskSkeleton;
}

SkeletonPose* CInstance::GetCollisionSkeleton()
{
    if (m_maskIndex >= 0) return GetMaskSkeleton();
    const SpriteView* sprite = Runtime_Sprite(m_spriteIndex);
    return sprite != nullptr && sprite->IsSkeletal() ? GetSkeleton() : nullptr;
}

const SpriteView* CInstance::CollisionSprite() const
{
    return Runtime_Sprite(m_maskIndex >= 0 ? m_maskIndex : m_spriteIndex);
}

bool CInstance::UsesSkeletonCollision() const
{
    const SpriteView* sprite = CollisionSprite();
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

// --- Paths ---

// --- Copy ---

void CInstance::CopyVariables(const CInstance* source, bool reuseMap)
{
    if (source == nullptr || source == this) return;
    if (!reuseMap || m_variableMap == nullptr) {
        ReleaseMap(false);
        m_variableMap = VariableMap::Create();
    }
    if (source->m_variableMap == nullptr) return;
    // The copy owns its arrays and structs one level down: writing to the
    // copy's array never shows in the original.
    Variable_CloneInto(this, const_cast<CInstance*>(source), 1, &VariableCell_Alloc);
}

// --- Save form ---

// --- Physics ---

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
