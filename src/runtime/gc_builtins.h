// The script built-ins of the collector and the object model: gc_collect,
// gc_enable, gc_is_enabled, gc_get_stats, gc_target_frame_time,
// gc_get_target_frame_time and weak_ref_create. They read their arguments
// and call the collector and the object model. F_StructRemove (struct_remove
// and variable_struct_remove) lives here too. The gc rows and the struct
// rows are the misc module's; weak_ref_create is the maths module's, before
// weak_ref_alive.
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

