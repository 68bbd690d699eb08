// The script built-ins of variable and struct reflection: variable_global_*,
// variable_instance_* / variable_struct_* / struct_* (exists, get, set,
// remove, names, counts, the _from_hash forms), struct_foreach,
// variable_get_hash, variable_clone, static_get and static_set. They read
// their arguments and call struct_reflection.h and variable_clone.h.
#pragma once

#include "runtime/builtin_signature.h"

void F_VariableGlobalExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableGlobalGet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableGlobalSet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StructExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StructExistsFromHash(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StructGet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StructGetFromHash(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StructSet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StructSetFromHash(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableStructSetPre(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableStructSetPost(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StructGetNames(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StructNamesCount(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StructRemoveFromHash(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StructForeach(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableGetHash(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_VariableClone(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StaticGet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_StaticSet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// The rows are the misc module's, with struct_remove and
// variable_struct_remove over F_StructRemove of gc_builtins.h.
