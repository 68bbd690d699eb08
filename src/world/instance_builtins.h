// The script built-ins that create, destroy, find and count instances, and
// the engine operations behind them that other built-ins share.
#pragma once

#include <cstdint>

#include "runtime/builtin_signature.h"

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

// The layer an id or name names in the current room, as the layer system
// will answer it. Rooms have no layers yet: every look-up misses.
void* Layer_FindById(int32_t layerId);
void* Layer_FindByName(const char* name);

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

void F_InstanceCreateDepth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceNumber(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceFind(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceCreateLayer(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceNearest(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceFurthest(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceCopy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceChange(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PositionChange(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_PositionDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceIdGet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceDeactivateAll(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceDeactivateObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceDeactivateRegion(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceActivateAll(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceActivateObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceActivateRegion(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// Registers the built-ins above.
void Function_Instance_Init();
