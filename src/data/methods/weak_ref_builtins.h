// The script built-ins that ask whether weak references are alive:
// weak_ref_alive and weak_ref_any_alive. weak_ref_create's body is the
// collector's (runtime/gc_builtins.h); the maths module registers it first.
#pragma once

#include "runtime/builtin_signature.h"

// Registers weak_ref_alive and weak_ref_any_alive; they close the maths
// module, right after weak_ref_create.
void Function_WeakRef_Register();

void F_WeakRefAlive(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_WeakRefAnyAlive(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
