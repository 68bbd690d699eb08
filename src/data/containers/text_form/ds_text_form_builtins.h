// The ds_*_write and ds_*_read built-ins: each container kind as its text
// form and back (ds_text_form.h).
#pragma once

#include "runtime/builtin_signature.h"

// Binds the twelve rows ds_stack_write .. ds_grid_read to the functions
// below. The ds families register these names at their places in the
// registration order; a name already registered keeps its row and gets the
// function, a missing one is added. Call it after Function_DS_Init.
void DS_RegisterTextFormBuiltins();

void F_DsStackWriteText(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsStackReadText(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueWriteText(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsQueueReadText(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListWriteText(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListReadText(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapWriteText(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapReadText(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsPriorityWriteText(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsPriorityReadText(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridWriteText(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsGridReadText(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
