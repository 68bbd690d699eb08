// The ds_*_write and ds_*_read built-ins: each container kind as its text
// form and back (ds_text_form.h). Each ds family registers its two rows at
// their places in the family's order.
#pragma once

#include "runtime/builtin_signature.h"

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
