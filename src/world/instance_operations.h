// The engine operations on the instances of the current room: creating,
// destroying, finding, counting, changing objects and (de)activating. The
// instance built-ins read their arguments and call these; other engine code
// (event handlers, the room start) calls them directly.
#pragma once

#include <cstdint>

class CInstance;
struct RValue;

// An instance at depth in the current room: Pre Create, then Create. Null
// (after "Creating instance for non-existing object: %d") for an object that
// does not exist, or without a current room.
// With `variables` (a struct value), its variables are copied into the
// instance between Pre Create and Create.
CInstance* Instance_CreateAtDepth(float x, float y, int32_t depth, int32_t objectIndex, RValue* variables = nullptr);
// Destroys every instance the id names (Destroy event when asked, Clean Up
// always); removed from the room after the stage.
void Instance_DestroyById(CInstance* self, CInstance* other, int32_t id, bool runDestroyEvent);
// Whether the id names at least one active instance.
bool Instance_ExistsById(CInstance* self, CInstance* other, int32_t id);
// The number of active instances the id names.
int32_t Instance_Number(CInstance* self, CInstance* other, int32_t id);

// Changes the instance's object: "Asking to change into non-existing object:
// %d" for an object that does not exist; nothing when it has that object
// already. With `perform`, Destroy and Clean Up run first (unless its Destroy
// ran already) and Pre Create and Create after.
void Instance_ChangeObject(CInstance* instance, int32_t object, bool perform);
// The same for every active instance whose mask holds the point.
void Instance_ChangeAtPosition(float x, float y, int32_t object, bool perform);
// Destroys (Destroy and Clean Up) every active instance whose mask holds the
// point.
void Instance_DestroyAtPosition(float x, float y);
// The n-th instance of the current room's active list (from 0); null without
// a room or outside the list.
CInstance* Instance_ActiveAt(int32_t n);

// A new instance on a layer of the current room, at the layer's depth, with
// its PreCreate and Create (a struct's variables copied in between); null
// without a room, layer or object.
struct CLayer;
CInstance* Instance_CreateOnLayer(float x, float y, CLayer* layer, int32_t objectIndex, RValue* variables);

// The game's allow-deprecated-functions option (instance_change and the
// like refuse to run without it).
void Instance_SetAllowDeprecated(bool allow);
bool Instance_AllowDeprecated();

// The nearest / furthest active instance of an object (or of all, -3) to a
// point by squared distance; null when there is none.
CInstance* Instance_Nearest(float x, float y, int32_t id);
CInstance* Instance_Furthest(float x, float y, int32_t id);
// Activates the instances an id names (see instance_activate_object).
void Instance_ActivateById(CInstance* self, CInstance* other, int32_t id, int32_t space);

// Whether an instance is one the built-ins see: not null and not gone.
bool Instance_IsActive(const CInstance* instance);
// The collision space of the instance (0 for anything that is no instance).
int32_t Instance_SpaceOf(const CInstance* self);

// The n-th (from 0) active instance the id names; null when there are fewer.
CInstance* Instance_FindNth(CInstance* self, CInstance* other, int32_t id, int32_t n);
// Whether self can be copied: there is a current room and self is an
// instance ("instance_copy : source is not an instance" when not).
bool Instance_CopyAllowed(const CInstance* self);
// A copy of self filed under the next id in the current room, Pre Create and
// Create run on it when asked; null when the copy is not allowed.
CInstance* Instance_CopyOf(CInstance* self, bool performEvents);

// A rectangle of the region built-ins and which side of it they act on:
// inside (true) or outside.
struct InstanceRegion {
    bool inside;
    float left, top, right, bottom;
};

// Space 3 stands for every collision space.
void Instance_DeactivateAll(CInstance* self, int32_t space, bool notMe);
void Instance_DeactivateById(CInstance* self, CInstance* other, int32_t id, int32_t space);
void Instance_DeactivateRegion(CInstance* self, const InstanceRegion& region, int32_t space, bool notMe);
void Instance_ActivateAll(int32_t space);
void Instance_ActivateRegion(const InstanceRegion& region, int32_t space);
