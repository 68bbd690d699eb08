// The secure map file rows of the ds_map family (ds_map_secure_save,
// ds_map_secure_load and their buffer forms). They keep their places in the
// registration order; until the secure files are built they raise
// "<name>: the text form of data structures is not available yet".
#pragma once

#include "runtime/builtin_signature.h"

void F_DsMapSecureSave(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapSecureLoad(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapSecureLoadBuffer(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapSecureSaveBuffer(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
