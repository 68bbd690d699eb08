// The script built-ins that create, destroy, find and count instances: they
// read their arguments and call the operations of world/instance_operations.h.
#pragma once

#include <cstdint>

#include "runtime/builtin_signature.h"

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

// The game family's table (runner/game_flow_builtins.cpp) registers them.
