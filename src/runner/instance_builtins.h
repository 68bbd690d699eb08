// The script built-ins that create, destroy, find and count instances, and
// the engine operations behind them that other built-ins share.
#pragma once

#include <cstdint>

#include "runtime/builtin_signature.h"

// An instance at depth in the current room: Pre Create, then Create. Null
// (after "Creating instance for non-existing object: %d") for an object that
// does not exist, or without a current room.
CInstance* Instance_CreateAtDepth(float x, float y, int32_t depth, int32_t objectIndex);
// Destroys every instance the id names (Destroy event when asked, Clean Up
// always); removed from the room after the stage.
void Instance_DestroyById(CInstance* self, CInstance* other, int32_t id, bool runDestroyEvent);
// Whether the id names at least one active instance.
bool Instance_ExistsById(CInstance* self, CInstance* other, int32_t id);
// The number of active instances the id names.
int32_t Instance_Number(CInstance* self, CInstance* other, int32_t id);

void F_InstanceCreateDepth(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceNumber(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceFind(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// Registers the built-ins above.
void Function_Instance_Init();
