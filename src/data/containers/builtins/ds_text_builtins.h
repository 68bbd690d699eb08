// The rows of the ds_* families that turn containers into text and back
// (ds_*_write, ds_*_read) and the secure map files. They keep their places in
// the registration order; until the text form and the secure files are built
// they raise "<name>: the text form of data structures is not available yet".
#pragma once

#include "runtime/builtin_signature.h"

void F_DsListWrite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListRead(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapWrite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapRead(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapSecureSave(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapSecureLoad(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapSecureLoadBuffer(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapSecureSaveBuffer(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridWrite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridRead(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueWrite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueRead(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackWrite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackRead(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsPriorityWrite(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsPriorityRead(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
