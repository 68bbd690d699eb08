// The script built-ins of the collector and the object model: gc_collect,
// gc_enable, gc_is_enabled, gc_get_stats, gc_target_frame_time,
// gc_get_target_frame_time, weak_ref_create, struct_remove and
// variable_struct_remove. They read their arguments and call the collector
// and the object model.
#pragma once

#include "runtime/builtin_signature.h"

void F_GCCollect(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GCEnable(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GCIsEnabled(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GCGetStats(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GCTargetFrameTime(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GCGetTargetFrameTime(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_WeakRefCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StructRemove(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// Registers the built-ins above.
void GC_RegisterBuiltins();
