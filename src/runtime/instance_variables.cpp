#include "runtime/instance_variables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/builtin_args.h"
#include "runtime/builtin_variables.h"
#include "runtime/error.h"
#include "runtime/instance.h"
#include "runtime/instance_collision.h"
#include "runtime/runner_hooks.h"
#include "runtime/rvalue.h"

namespace {

InstanceVariableSources s_sources;

// --- Conversions ---

// The getters and setters are called with whatever self the caller has; only
// an instance has these fields.
CInstance* AsInstance(CInstance* self)
{
    return self != nullptr && self->Kind() == OBJECT_KIND_INSTANCE ? self : nullptr;
}

// A setter's input as a real.
double Input(RValue* value) { return RValue_ToReal(value); }

// Rounded to the nearest integer, ties to even.
double Rounded(RValue* value) { return std::nearbyint(Input(value)); }

// A real as an int32, saturating; NaN reads as 0.
int32_t ToInt32(double value)
{
    return Real_ToIntClamped<int32_t>(value);
}

bool Real(RValue* out, double value)
{
    RValue_SetReal(out, value);
    return true;
}

bool Ref(RValue* out, int32_t typeCode, int32_t index)
{
    RValue_SetRefValue(out, typeCode, index);
    return true;
}

bool Undefined(RValue* out)
{
    RValue_SetUndefined(out);
    return true;
}

// The alarm a subscript addresses: outside 0..11, or none, alarm 0.
int32_t AlarmSlot(int32_t arrayIndex)
{
    return arrayIndex >= 0 && arrayIndex < INSTANCE_ALARM_COUNT ? arrayIndex : 0;
}

const char* ObjectNameOf(const CInstance* instance)
{
    return instance->m_pObject != nullptr ? Runtime_WorldHooks().objectName(instance->m_pObject)
                                          : Object_GetName(instance->m_objectIndex);
}

// --- Families by field type ---

template <float CInstance::*Field>
bool GetFloat(CInstance* self, int32_t, RValue* out)
{
    CInstance* i = AsInstance(self);
    return i != nullptr && Real(out, i->*Field);
}

template <float CInstance::*Field>
bool SetFloat(CInstance* self, int32_t, RValue* value)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    i->*Field = static_cast<float>(Input(value));
    return true;
}

// A setter that goes through one of the instance's own float setters.
template <void (CInstance::*Setter)(float)>
bool CallSetter(CInstance* self, int32_t, RValue* value)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    (i->*Setter)(static_cast<float>(Input(value)));
    return true;
}

template <uint32_t Flag>
bool GetFlag(CInstance* self, int32_t, RValue* out)
{
    CInstance* i = AsInstance(self);
    return i != nullptr && Real(out, (i->m_instFlags & Flag) != 0 ? 1.0 : 0.0);
}

void PutFlag(CInstance* instance, uint32_t flag, bool on)
{
    if (on) instance->m_instFlags |= flag;
    else instance->m_instFlags &= ~flag;
}

// Set when the rounded input is not 0.
template <uint32_t Flag>
bool SetFlagNonZero(CInstance* self, int32_t, RValue* value)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    PutFlag(i, Flag, Rounded(value) != 0.0);
    return true;
}

// Set when the rounded input is above 0.5.
template <uint32_t Flag>
bool SetFlagAboveHalf(CInstance* self, int32_t, RValue* value)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    PutFlag(i, Flag, Rounded(value) > 0.5);
    return true;
}

// --- Position and motion ---

bool SetX(CInstance* self, int32_t, RValue* value)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    i->SetPosition(static_cast<float>(Input(value)), i->m_y);
    return true;
}

bool SetY(CInstance* self, int32_t, RValue* value)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    i->SetPosition(i->m_x, static_cast<float>(Input(value)));
    return true;
}

// --- Identity and flags ---

bool GetObjectIndex(CInstance* self, int32_t, RValue* out)
{
    CInstance* i = AsInstance(self);
    return i != nullptr && Ref(out, REFTYPE_OBJECT, i->m_objectIndex);
}

bool GetId(CInstance* self, int32_t, RValue* out)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    if (i->m_className != nullptr && std::strcmp(i->m_className, "Object") == 0) return Real(out, -1.0);
    return Ref(out, REFTYPE_INSTANCE, i->m_id);
}

bool GetAlarm(CInstance* self, int32_t arrayIndex, RValue* out)
{
    CInstance* i = AsInstance(self);
    return i != nullptr && Real(out, i->GetAlarm(AlarmSlot(arrayIndex)));
}

bool SetAlarm(CInstance* self, int32_t arrayIndex, RValue* value)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    i->SetAlarm(AlarmSlot(arrayIndex), ToInt32(std::trunc(Input(value))));
    return true;
}

bool SetSolid(CInstance* self, int32_t, RValue* value)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    i->SetSolid(Rounded(value) != 0.0);
    return true;
}

bool GetCollisionSpace(CInstance* self, int32_t, RValue* out)
{
    CInstance* i = AsInstance(self);
    return i != nullptr && Real(out, Instance_CollisionSpace(i));
}

bool SetDepth(CInstance* self, int32_t, RValue* value)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    if (i->m_instFlags & INSTANCE_FLAG_UI_SPACE) {
        Error_Raise("Can't set depth on instance on ui layers");
        return false;
    }
    const auto depth = static_cast<float>(Input(value));
    if (depth == i->m_depth) return true;
    i->m_depth = depth;
    if (const WorldHooks& world = Runtime_WorldHooks(); world.depthChanged != nullptr) world.depthChanged(i);
    return true;
}

bool SetDrawnBySequence(CInstance* self, int32_t, RValue* value)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    PutFlag(i, INSTANCE_FLAG_DRAWN_BY_SEQUENCE, KVGB(value, 0));
    return true;
}

// --- Bounding box ---

template <float BoundingBox::*Edge>
bool GetBBox(CInstance* self, int32_t, RValue* out)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    if (i->m_instFlags & INSTANCE_FLAG_BBOX_DIRTY) Compute_BoundingBox(i, true);
    return Real(out, i->m_bbox.*Edge);
}

// --- Sprite and image ---

bool GetSpriteIndex(CInstance* self, int32_t, RValue* out)
{
    CInstance* i = AsInstance(self);
    return i != nullptr && Ref(out, REFTYPE_SPRITE, i->m_spriteIndex);
}

bool SetSpriteIndex(CInstance* self, int32_t, RValue* value)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    i->SetSprite(Arg_GetRef(value, 0, REFTYPE_SPRITE, false));
    return true;
}

bool GetMaskIndex(CInstance* self, int32_t, RValue* out)
{
    CInstance* i = AsInstance(self);
    return i != nullptr && Ref(out, REFTYPE_SPRITE, i->m_maskIndex);
}

bool SetMaskIndex(CInstance* self, int32_t, RValue* value)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    i->SetMaskIndex(Arg_GetRef(value, 0, REFTYPE_SPRITE, false));
    return true;
}

bool GetImageIndex(CInstance* self, int32_t, RValue* out)
{
    CInstance* i = AsInstance(self);
    return i != nullptr && Real(out, i->GetImageIndex());
}

bool SetImageIndex(CInstance* self, int32_t, RValue* value)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    i->m_imageIndex = static_cast<float>(Input(value));
    i->m_pendingImageAdvance = 0.0f;
    return true;
}

bool GetImageSingle(CInstance* self, int32_t, RValue* out)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    // A NaN speed counts as animating too.
    if (!(i->m_imageSpeed == 0.0f)) return Real(out, -1.0);
    return Real(out, i->GetImageIndex());
}

bool SetImageSingle(CInstance* self, int32_t, RValue* value)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    const double frame = Input(value);
    if (frame < 0.0) {
        i->m_imageSpeed = 1.0f;
        return true;
    }
    i->m_imageIndex = static_cast<float>(frame);
    i->m_pendingImageAdvance = 0.0f;
    i->m_imageSpeed = 0.0f;
    return true;
}

bool GetImageNumber(CInstance* self, int32_t, RValue* out)
{
    CInstance* i = AsInstance(self);
    return i != nullptr && Real(out, i->GetImageNumber());
}

// The sprite's width, height or origin times the matching scale; 0 without
// a sprite.
template <int32_t SpriteView::*Size, float CInstance::*Scale>
bool GetScaledSpriteSize(CInstance* self, int32_t, RValue* out)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    const SpriteView* sprite = Runtime_Sprite(i->m_spriteIndex);
    if (sprite == nullptr) return Real(out, 0.0);
    return Real(out, static_cast<double>(sprite->*Size) * static_cast<double>(i->*Scale));
}

bool SetImageAlpha(CInstance* self, int32_t, RValue* value)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    i->m_imageAlpha = static_cast<float>(Input(value));
    i->UpdateSimpleDrawFlag();
    return true;
}

bool GetImageBlend(CInstance* self, int32_t, RValue* out)
{
    CInstance* i = AsInstance(self);
    return i != nullptr && Real(out, i->m_imageBlend);
}

bool SetImageBlend(CInstance* self, int32_t, RValue* value)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    i->m_imageBlend = KVGU32(value, 0);
    i->UpdateSimpleDrawFlag();
    return true;
}

// --- Paths and timelines ---

// A path or timeline field, or its value while the instance has no record.
template <float CInstancePath::*Field>
bool GetPathFloat(CInstance* self, RValue* out, double none)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    return Real(out, i->m_pPath != nullptr ? static_cast<double>(i->m_pPath->*Field) : none);
}

bool GetPathIndex(CInstance* self, int32_t, RValue* out)
{
    CInstance* i = AsInstance(self);
    return i != nullptr && Ref(out, REFTYPE_PATH, i->m_pPath != nullptr ? i->m_pPath->pathIndex : -1);
}

bool GetPathPosition(CInstance* self, int32_t, RValue* out)
{
    return GetPathFloat<&CInstancePath::pathPosition>(self, out, 0.0);
}
bool GetPathPositionPrevious(CInstance* self, int32_t, RValue* out)
{
    return GetPathFloat<&CInstancePath::pathPositionPrevious>(self, out, 0.0);
}
bool GetPathSpeed(CInstance* self, int32_t, RValue* out)
{
    return GetPathFloat<&CInstancePath::pathSpeed>(self, out, 0.0);
}
bool GetPathScale(CInstance* self, int32_t, RValue* out)
{
    return GetPathFloat<&CInstancePath::pathScale>(self, out, 1.0);
}
bool GetPathOrientation(CInstance* self, int32_t, RValue* out)
{
    return GetPathFloat<&CInstancePath::pathOrientation>(self, out, 0.0);
}
bool GetTimelinePosition(CInstance* self, int32_t, RValue* out)
{
    return GetPathFloat<&CInstancePath::timelinePosition>(self, out, -1.0);
}
bool GetTimelineSpeed(CInstance* self, int32_t, RValue* out)
{
    return GetPathFloat<&CInstancePath::timelineSpeed>(self, out, -1.0);
}

bool GetPathEndAction(CInstance* self, int32_t, RValue* out)
{
    CInstance* i = AsInstance(self);
    return i != nullptr && Real(out, i->m_pPath != nullptr ? i->m_pPath->pathEndAction : 0);
}

bool SetPathEndAction(CInstance* self, int32_t, RValue* value)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    i->SetPathEndAction(ToInt32(Rounded(value)));
    return true;
}

bool GetTimelineIndex(CInstance* self, int32_t, RValue* out)
{
    CInstance* i = AsInstance(self);
    return i != nullptr && Ref(out, REFTYPE_TIMELINE, i->m_pPath != nullptr ? i->m_pPath->timelineIndex : -1);
}

bool SetTimelineIndex(CInstance* self, int32_t, RValue* value)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    i->SetTimelineIndex(ToInt32(Rounded(value)));
    return true;
}

// --- Rows that ignore self ---

bool MapRef(RValue* out, int32_t (*source)()) { return Ref(out, REFTYPE_DS_MAP, source != nullptr ? source() : -1); }

bool GetAsyncLoad(CInstance*, int32_t, RValue* out) { return MapRef(out, s_sources.asyncMap); }
bool GetEventData(CInstance*, int32_t, RValue* out) { return MapRef(out, s_sources.eventDataMap); }
bool GetIapData(CInstance*, int32_t, RValue* out) { return MapRef(out, s_sources.purchaseMap); }

bool GetDisplayAA(CInstance*, int32_t, RValue* out)
{
    return Real(out, s_sources.displayAA != nullptr ? s_sources.displayAA() : 0);
}

bool GetDeltaTime(CInstance*, int32_t, RValue* out)
{
    return Real(out, s_sources.deltaTime != nullptr ? static_cast<double>(s_sources.deltaTime()) : 0.0);
}

bool GetWebGLEnabled(CInstance*, int32_t, RValue* out) { return Real(out, 1.0); }

// --- Physics ---
//
// The physics object of an instance carries its fixture and nothing of a
// simulated body yet: the values a body would give read as undefined, as
// they do for an instance without physics.

// The body of an instance that is asked for a property, or null after the
// report.
CPhysicsObject* PhysicsFor(CInstance* instance)
{
    if (instance->m_pPhysicsObject == nullptr) {
        Error_Raise(
            "Can not set the physics property for object \"%s\", as physics have not been enabled for this object.",
            ObjectNameOf(instance));
        return nullptr;
    }
    return instance->m_pPhysicsObject;
}

bool GetPhysicsUndefined(CInstance* self, int32_t, RValue* out)
{
    return AsInstance(self) != nullptr && Undefined(out);
}

// A body exists only once the physics have installed their hooks.
template <PhysicsDamping Damping>
bool GetPhysicsDamping(CInstance* self, int32_t, RValue* out)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    if (i->m_pPhysicsObject == nullptr) return Undefined(out);
    return Real(out, Runtime_PhysicsHooks().damping(i->m_pPhysicsObject, Damping));
}

template <PhysicsDamping Damping>
bool SetPhysicsDamping(CInstance* self, int32_t, RValue* value)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    const auto damping = static_cast<float>(Input(value));
    CPhysicsObject* body = PhysicsFor(i);
    if (body == nullptr) return false;
    Runtime_PhysicsHooks().setDamping(body, Damping, damping);
    return true;
}

// phy_active, phy_rotation, phy_angular_velocity, phy_bullet and
// phy_fixed_rotation act on the simulated body; with no body to act on, the
// checks are all there is.
bool SetPhysicsBodyProperty(CInstance* self, int32_t, RValue*)
{
    CInstance* i = AsInstance(self);
    return i != nullptr && PhysicsFor(i) != nullptr;
}

// The position, velocity and speed setters need the room's world too.
bool SetPhysicsMotion(CInstance* self, int32_t, RValue*)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    const WorldHooks& world = Runtime_WorldHooks();
    if (world.roomExists == nullptr || !world.roomExists()) return true;
    if (world.physicsWorld() == nullptr) {
        Error_Raise("Can not set any physics properties as physics has not been in this room.");
        return false;
    }
    return PhysicsFor(i) != nullptr;
}

// The contact arrays: a negative subscript is refused with the variable's
// own name; no subscript addresses contact 0. Without a world to report
// contacts the value is undefined; a contact the world does not have leaves
// the output unset.
template <const char* Name>
bool GetContact(CInstance* self, int32_t arrayIndex, RValue* out)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    if (arrayIndex < 0 && arrayIndex != ARRAY_INDEX_NONE) {
        Error_Raise("Invalid index passed to %s %d", Name, arrayIndex);
        return false;
    }
    const WorldHooks& world = Runtime_WorldHooks();
    if (i->m_pPhysicsObject == nullptr || world.physicsWorld == nullptr || world.physicsWorld() == nullptr)
        return Undefined(out);
    return true;
}

constexpr char kCollisionX[] = "phy_collision_x";
constexpr char kCollisionY[] = "phy_collision_y";
constexpr char kNormalX[] = "phy_col_normal_x";
constexpr char kNormalY[] = "phy_col_normal_y";

// --- Layers and sequences ---

bool GetLayer(CInstance* self, int32_t, RValue* out)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    return Ref(out, REFTYPE_LAYER, (i->m_instFlags & INSTANCE_FLAG_ON_LAYER) != 0 ? i->m_layer : -1);
}

// The instance leaves the layer it was on and joins the new one; a layer
// the room does not have leaves it on no layer, keeping the id.
bool SetLayer(CInstance* self, int32_t, RValue* value)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    const int32_t layer = Arg_GetRef(value, 0, REFTYPE_LAYER, false);
    constexpr uint32_t kLayerFlags = INSTANCE_FLAG_ON_LAYER | INSTANCE_FLAG_UI_SPACE | INSTANCE_FLAG_UI_DISPLAY_SPACE;
    const uint32_t spaceBefore = i->m_instFlags & (INSTANCE_FLAG_UI_SPACE | INSTANCE_FLAG_UI_DISPLAY_SPACE);
    const WorldHooks& world = Runtime_WorldHooks();
    if (world.moveToLayer == nullptr || !world.moveToLayer(i, layer)) {
        i->m_instFlags &= ~kLayerFlags;
        i->m_layer = layer;
    }
    const bool spaceChanged = spaceBefore != (i->m_instFlags & (INSTANCE_FLAG_UI_SPACE | INSTANCE_FLAG_UI_DISPLAY_SPACE));
    // A change of collision space refiles the instance's tree entry.
    if (spaceChanged) {
        i->m_instFlags |= INSTANCE_FLAG_BBOX_DIRTY;
        i->MarkCollisionDirty();
    }
    return true;
}

bool GetOnUILayer(CInstance* self, int32_t, RValue* out)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    const bool onUI = (i->m_instFlags & INSTANCE_FLAG_ON_LAYER) != 0 &&
                      (i->m_instFlags & (INSTANCE_FLAG_UI_SPACE | INSTANCE_FLAG_UI_DISPLAY_SPACE)) != 0;
    return Real(out, onUI ? 1.0 : 0.0);
}

bool GetSequenceInstance(CInstance* self, int32_t, RValue* out)
{
    CInstance* i = AsInstance(self);
    if (i == nullptr) return false;
    if (i->m_pSequenceInstance == nullptr) return Undefined(out);
    RValue_SetObject(out, i->m_pSequenceInstance);
    return true;
}

// --- The table ---

struct Row {
    const char* name;
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;
};

constexpr BuiltinVariableSetter kReadOnly = nullptr;

const Row kRows[] = {
    {"x", GetFloat<&CInstance::m_x>, SetX},
    {"y", GetFloat<&CInstance::m_y>, SetY},
    {"xprevious", GetFloat<&CInstance::m_xPrevious>, SetFloat<&CInstance::m_xPrevious>},
    {"yprevious", GetFloat<&CInstance::m_yPrevious>, SetFloat<&CInstance::m_yPrevious>},
    {"xstart", GetFloat<&CInstance::m_xStart>, SetFloat<&CInstance::m_xStart>},
    {"ystart", GetFloat<&CInstance::m_yStart>, SetFloat<&CInstance::m_yStart>},
    {"hspeed", GetFloat<&CInstance::m_hspeed>, CallSetter<&CInstance::SetHSpeed>},
    {"vspeed", GetFloat<&CInstance::m_vspeed>, CallSetter<&CInstance::SetVSpeed>},
    {"direction", GetFloat<&CInstance::m_direction>, CallSetter<&CInstance::SetDirection>},
    {"speed", GetFloat<&CInstance::m_speed>, CallSetter<&CInstance::SetSpeed>},
    {"friction", GetFloat<&CInstance::m_friction>, SetFloat<&CInstance::m_friction>},
    {"gravity", GetFloat<&CInstance::m_gravity>, SetFloat<&CInstance::m_gravity>},
    {"gravity_direction", GetFloat<&CInstance::m_gravityDirection>, SetFloat<&CInstance::m_gravityDirection>},
    {"in_collision_tree", GetFlag<INSTANCE_FLAG_IN_COLLISION_TREE>, kReadOnly},
    {"object_index", GetObjectIndex, kReadOnly},
    {"id", GetId, kReadOnly},
    {"alarm", GetAlarm, SetAlarm},
    {"solid", GetFlag<INSTANCE_FLAG_SOLID>, SetSolid},
    {"visible", GetFlag<INSTANCE_FLAG_VISIBLE>, SetFlagNonZero<INSTANCE_FLAG_VISIBLE>},
    {"managed", GetFlag<INSTANCE_FLAG_MANAGED>, kReadOnly},
    {"collision_space", GetCollisionSpace, kReadOnly},
    {"persistent", GetFlag<INSTANCE_FLAG_PERSISTENT>, SetFlagNonZero<INSTANCE_FLAG_PERSISTENT>},
    {"depth", GetFloat<&CInstance::m_depth>, SetDepth},
    {"bbox_left", GetBBox<&BoundingBox::left>, kReadOnly},
    {"bbox_right", GetBBox<&BoundingBox::right>, kReadOnly},
    {"bbox_top", GetBBox<&BoundingBox::top>, kReadOnly},
    {"bbox_bottom", GetBBox<&BoundingBox::bottom>, kReadOnly},
    {"sprite_index", GetSpriteIndex, SetSpriteIndex},
    {"image_index", GetImageIndex, SetImageIndex},
    {"image_single", GetImageSingle, SetImageSingle},
    {"image_number", GetImageNumber, kReadOnly},
    {"sprite_width", GetScaledSpriteSize<&SpriteView::m_width, &CInstance::m_imageXScale>, kReadOnly},
    {"sprite_height", GetScaledSpriteSize<&SpriteView::m_height, &CInstance::m_imageYScale>, kReadOnly},
    {"sprite_xoffset", GetScaledSpriteSize<&SpriteView::m_xOrigin, &CInstance::m_imageXScale>, kReadOnly},
    {"sprite_yoffset", GetScaledSpriteSize<&SpriteView::m_yOrigin, &CInstance::m_imageYScale>, kReadOnly},
    {"image_xscale", GetFloat<&CInstance::m_imageXScale>, CallSetter<&CInstance::SetImageXScale>},
    {"image_yscale", GetFloat<&CInstance::m_imageYScale>, CallSetter<&CInstance::SetImageYScale>},
    {"image_angle", GetFloat<&CInstance::m_imageAngle>, CallSetter<&CInstance::SetImageAngle>},
    {"image_alpha", GetFloat<&CInstance::m_imageAlpha>, SetImageAlpha},
    {"image_blend", GetImageBlend, SetImageBlend},
    {"image_speed", GetFloat<&CInstance::m_imageSpeed>, SetFloat<&CInstance::m_imageSpeed>},
    {"mask_index", GetMaskIndex, SetMaskIndex},
    {"path_index", GetPathIndex, kReadOnly},
    {"path_position", GetPathPosition, CallSetter<&CInstance::SetPathPosition>},
    {"path_positionprevious", GetPathPositionPrevious, CallSetter<&CInstance::SetPathPreviousPosition>},
    {"path_speed", GetPathSpeed, CallSetter<&CInstance::SetPathSpeed>},
    {"path_scale", GetPathScale, CallSetter<&CInstance::SetPathScale>},
    {"path_orientation", GetPathOrientation, CallSetter<&CInstance::SetPathOrientation>},
    {"path_endaction", GetPathEndAction, SetPathEndAction},
    {"timeline_index", GetTimelineIndex, SetTimelineIndex},
    {"timeline_position", GetTimelinePosition, CallSetter<&CInstance::SetTimelinePosition>},
    {"timeline_speed", GetTimelineSpeed, CallSetter<&CInstance::SetTimelineSpeed>},
    {"timeline_running", GetFlag<INSTANCE_FLAG_TIMELINE_RUNNING>, SetFlagAboveHalf<INSTANCE_FLAG_TIMELINE_RUNNING>},
    {"timeline_loop", GetFlag<INSTANCE_FLAG_TIMELINE_LOOPS>, SetFlagAboveHalf<INSTANCE_FLAG_TIMELINE_LOOPS>},
    {"async_load", GetAsyncLoad, kReadOnly},
    {"event_data", GetEventData, kReadOnly},
    {"iap_data", GetIapData, kReadOnly},
    {"phy_rotation", GetPhysicsUndefined, SetPhysicsBodyProperty},
    {"phy_position_x", GetPhysicsUndefined, SetPhysicsMotion},
    {"phy_position_y", GetPhysicsUndefined, SetPhysicsMotion},
    {"phy_angular_velocity", GetPhysicsUndefined, SetPhysicsBodyProperty},
    {"phy_linear_velocity_x", GetPhysicsUndefined, SetPhysicsMotion},
    {"phy_linear_velocity_y", GetPhysicsUndefined, SetPhysicsMotion},
    {"phy_speed_x", GetPhysicsUndefined, SetPhysicsMotion},
    {"phy_speed_y", GetPhysicsUndefined, SetPhysicsMotion},
    {"phy_angular_damping", GetPhysicsDamping<PHYSICS_DAMPING_ANGULAR>, SetPhysicsDamping<PHYSICS_DAMPING_ANGULAR>},
    {"phy_linear_damping", GetPhysicsDamping<PHYSICS_DAMPING_LINEAR>, SetPhysicsDamping<PHYSICS_DAMPING_LINEAR>},
    {"phy_bullet", GetPhysicsUndefined, SetPhysicsBodyProperty},
    {"phy_fixed_rotation", GetPhysicsUndefined, SetPhysicsBodyProperty},
    {"phy_active", GetPhysicsUndefined, SetPhysicsBodyProperty},
    {"phy_mass", GetPhysicsUndefined, kReadOnly},
    {"phy_inertia", GetPhysicsUndefined, kReadOnly},
    {"phy_com_x", GetPhysicsUndefined, kReadOnly},
    {"phy_com_y", GetPhysicsUndefined, kReadOnly},
    {"phy_speed", GetPhysicsUndefined, kReadOnly},
    {"phy_dynamic", GetPhysicsUndefined, kReadOnly},
    {"phy_kinematic", GetPhysicsUndefined, kReadOnly},
    {"phy_sleeping", GetPhysicsUndefined, kReadOnly},
    {"phy_position_xprevious", GetPhysicsUndefined, kReadOnly},
    {"phy_position_yprevious", GetPhysicsUndefined, kReadOnly},
    {"phy_collision_points", GetPhysicsUndefined, kReadOnly},
    {"phy_collision_x", GetContact<kCollisionX>, kReadOnly},
    {"phy_collision_y", GetContact<kCollisionY>, kReadOnly},
    {"phy_col_normal_x", GetContact<kNormalX>, kReadOnly},
    {"phy_col_normal_y", GetContact<kNormalY>, kReadOnly},
    {"display_aa", GetDisplayAA, kReadOnly},
    {"delta_time", GetDeltaTime, kReadOnly},
    {"webgl_enabled", GetWebGLEnabled, kReadOnly},
    {"layer", GetLayer, SetLayer},
    {"on_ui_layer", GetOnUILayer, kReadOnly},
    {"in_sequence", GetFlag<INSTANCE_FLAG_SEQUENCE_DRIVEN>, kReadOnly},
    {"sequence_instance", GetSequenceInstance, kReadOnly},
    {"drawn_by_sequence", GetFlag<INSTANCE_FLAG_DRAWN_BY_SEQUENCE>, SetDrawnBySequence},
};
static_assert(sizeof(kRows) / sizeof(kRows[0]) == INSTANCE_VARIABLE_COUNT);

}  // namespace

void InstanceVariables_SetSources(const InstanceVariableSources& sources) { s_sources = sources; }

void Variable_BuiltIn_RegisterInstance()
{
    for (const Row& row : kRows) Variable_BuiltIn_Add(row.name, row.getter, row.setter, 0);
}
