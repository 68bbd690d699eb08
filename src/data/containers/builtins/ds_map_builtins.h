// The ds_map built-ins: argument reading, results and registration. Every one
// holds "DsMutex" for its whole work; the map itself is CDS_Map.
#pragma once

#include "runtime/builtin_signature.h"

// Registers the ds_map rows in their fixed order, the secure-file rows last.
void DsMap_RegisterBuiltins();

void F_DsMapCreate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapDestroy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapClear(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapCopy(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapSize(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapEmpty(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapAdd(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapSet(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapSetPre(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapSetPost(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapAddList(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapAddMap(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapReplace(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapReplaceList(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapReplaceMap(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapDelete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapExists(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapKeysToArray(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapValuesToArray(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapFindValue(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapIsMap(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapIsList(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapFindPrevious(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapFindNext(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapFindFirst(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_DsMapFindLast(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
