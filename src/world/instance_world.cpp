// The world's side of the instance record: the change of object and of
// activation, motion by friction and gravity, paths, physics bodies, copies
// and the save form (which name the object, the room and the pending
// changes), and the hooks through which the record in the runtime reaches
// the object lists, the pending changes and the collision trees.
#include <algorithm>
#include <cmath>

#include "runtime/array.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/gc.h"
#include "runtime/instance.h"
#include "runtime/instance_collision.h"
#include "physics/physics_object.h"
#include "runtime/rollback_checks.h"
#include "runtime/runner_hooks.h"
#include "assets/sprite.h"
#include "runtime/value_stream.h"
#include "runtime/variable_map.h"
#include "runtime/variable_names.h"
#include "world/collision_tree.h"
#include "world/instance_lists.h"
#include "world/layers/layers.h"
#include "world/object_def.h"
#include "world/path_asset.h"
#include "world/pending_changes.h"
#include "world/world_seams.h"

namespace {
constexpr double kPi = 3.1415927;
// Flags that say which engine lists hold this very instance: they are never
// taken over from another instance or from a saved one.
constexpr uint32_t kMembershipFlags =
    INSTANCE_FLAG_PLACED | INSTANCE_FLAG_IN_COLLISION_TREE | INSTANCE_FLAG_ON_DEACTIVATED_LIST | INSTANCE_FLAG_ON_LAYER;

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

void DeleteSkeleton(SkeletonPose*& skeleton)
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
    if (source->m_pSkeleton != nullptr) m_pSkeleton = source->m_pSkeleton->Clone();
    if (source->m_pMaskSkeleton != nullptr) m_pMaskSkeleton = source->m_pMaskSkeleton->Clone();
    m_layer = source->m_layer;
}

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

// --- Hooks of the instance record ---

namespace {

void AttachObject(CInstance* instance, bool addToLists)
{
    if (instance->m_pObject != nullptr) instance->m_pObject->RemoveInstance(instance);
    instance->m_pObject = Object_FindByIndex(instance->m_objectIndex);
    CObjectDef* object = instance->m_pObject;
    if (object == nullptr) return;
    if (addToLists) object->AddInstance(instance);
    instance->m_maskIndex = object->m_maskIndex;
    instance->m_depth = object->m_depth;
    instance->SetSolid((object->m_flags & OBJECT_DEF_SOLID) != 0);
    TakeObjectFlags(&instance->m_instFlags, object);
    instance->SetSprite(object->m_spriteIndex);
    instance->m_instFlags |= INSTANCE_FLAG_BBOX_DIRTY;
    instance->MarkCollisionDirty();
}

void Detach(CInstance* instance)
{
    Run_RemovePendingInstance(instance);
    instance->RemoveFromCollisionTree();
    if (instance->m_pObject != nullptr) instance->m_pObject->RemoveInstance(instance);
    // An instance whose change of object is pending is still in the lists
    // of its previous object.
    if (instance->m_pPreviousObject != nullptr) instance->m_pPreviousObject->RemoveInstance(instance);
}

bool KeptInCollisionTree(const CInstance* instance)
{
    return CollisionTree_KeepAll() || (instance->m_pObject != nullptr && instance->m_pObject->TakesPartInCollisions());
}

void DepthChanged(CInstance* instance)
{
    std::vector<CInstance*>& changed = PendingChanges_Get().depthChanged;
    if (std::find(changed.begin(), changed.end(), instance) == changed.end()) changed.push_back(instance);
}

CPhysicsWorld* PhysicsWorld()
{
    const CRoom* room = Room_Current();
    return room != nullptr ? room->m_pPhysicsWorld : nullptr;
}

const char* ObjectNameOf(const CInstance* instance)
{
    if (instance->m_pObject != nullptr) return instance->m_pObject->m_name.c_str();
    return Object_GetName(instance->m_objectIndex);
}

// Managed objects refuse some writes while rollback multiplayer checks them;
// true when this write is refused (and reported).
bool WriteRefused(CInstance* instance, int32_t id, const RValue* value)
{
    const RollbackManagedChecks& checks = Rollback_ManagedChecks();
    if (!checks.active || instance == nullptr || instance->m_pObject == nullptr ||
        (instance->m_pObject->m_flags & OBJECT_DEF_MANAGED) == 0)
        return false;
    const char* objectName = instance->m_pObject->m_name.c_str();
    if (checks.readOnlyRegions > 0) {
        Error_Raise("Writing to variable '%s' in managed object '%s' which is read-only. %s", Variable_GetName(id),
                    objectName, checks.reason != nullptr ? checks.reason : "");
        return true;
    }
    if (RValue_Kind(value) == VALUE_REF && Ref_TypeCode(value) == REFTYPE_INSTANCE) {
        CInstance* referenced = InstanceIdMap_Find(Ref_Index(value));
        if (referenced != nullptr && (referenced->m_instFlags & INSTANCE_FLAG_MANAGED) == 0) {
            Error_Raise("Writing reference to unmanaged object '%s' to variable '%s' in managed object '%s'.",
                        ObjectNameOf(referenced), Variable_GetName(id), objectName);
            return true;
        }
    }
    return false;
}

const CObjectDef* FindObject(int32_t index) { return Object_FindByIndex(index); }
const char* ObjectName(const CObjectDef* object) { return object->m_name.c_str(); }

}  // namespace

void World_InstallRuntimeSeams()
{
    WorldHooks& hooks = Runtime_WorldHooks();
    if (hooks.attachObject == &AttachObject) return;
    hooks.findById = &InstanceIdMap_Find;
    hooks.firstNamed = &Instance_FirstNamed;
    hooks.firstOf = &Instance_FirstOfTarget;
    hooks.everyOf = &Instance_EveryOfTarget;
    hooks.roomExists = [] { return Room_Current() != nullptr; };
    hooks.lastId = &Instance_GetLastId;
    hooks.findObject = &FindObject;
    hooks.objectName = &ObjectName;
    hooks.stepCounter = &Run_GetStepCounter;
    hooks.attachObject = &AttachObject;
    hooks.detach = &Detach;
    hooks.markCollisionDirty = &CollisionTree_MarkDirty;
    hooks.removeFromCollisionTree = &CollisionTree_RemoveInstance;
    hooks.updateCollisionTree = &CollisionTree_UpdateInstance;
    hooks.keptInCollisionTree = &KeptInCollisionTree;
    hooks.depthChanged = &DepthChanged;
    hooks.moveToLayer = [](CInstance* instance, int32_t layerId) {
        CRoom* room = Room_Current();
        CLayer* layer = Layer_FindById(room, layerId);
        if (layer == nullptr) return false;
        room->RemoveInstanceFromLayer(instance);
        Layer_AddInstance(room, layer, instance, 0);
        return true;
    };
    hooks.physicsWorld = &PhysicsWorld;
    hooks.writeRefused = &WriteRefused;
}
