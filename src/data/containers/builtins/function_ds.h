// The registration of the data-structure built-ins, and the two that concern
// every container kind: ds_set_precision and ds_exists.
#pragma once

#include "runtime/builtin_signature.h"

// Registers every ds_* built-in in the family's fixed order: ds_set_precision,
// ds_exists, the stack, queue, list, map, priority and grid rows, and last
// ds_grid_to_mp_grid.
void Function_DS_Init();

void F_DsSetPrecision(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
