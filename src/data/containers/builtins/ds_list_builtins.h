// The ds_list built-ins: argument reading, results and registration. The
// list itself is CDS_List; lists are reached through the list table.
#pragma once

#include "runtime/builtin_signature.h"

// Registers the ds_list rows in their fixed order.
void DsList_RegisterBuiltins();

void F_DsListCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListCopy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListSize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListEmpty(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListInsert(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListReplace(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListFindIndex(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListFindValue(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListIsMap(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListIsList(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListMarkAsList(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListMarkAsMap(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListSort(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListShuffle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListSet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListSetPost(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsListSetPre(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
