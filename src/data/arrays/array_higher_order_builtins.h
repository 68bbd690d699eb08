// The array built-ins that call a script function for each element:
// array_foreach, array_all, array_any, array_find_index, array_filter(_ext),
// array_map(_ext), array_reduce, array_copy_while, and array_create_ext,
// which calls one for each index of a new array. A callback may call any
// built-in, this one on the same array included; the walk's positions are
// fixed before the first call, and each element is read as the array holds
// it when its turn comes.
#pragma once

#include "runtime/builtin_signature.h"

void F_ArrayCreateExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayFindIndex(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayAny(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayAll(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayForeach(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayReduce(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayFilter(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayFilterExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayMap(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayMapExt(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_ArrayCopyWhile(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
