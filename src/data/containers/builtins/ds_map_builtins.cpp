#include "data/containers/builtins/ds_map_builtins.h"

#include "data/containers/builtins/ds_builtin_args.h"
#include "data/containers/builtins/ds_text_builtins.h"
#include "data/containers/ds_map.h"
#include "data/containers/ds_map_index.h"
#include "data/containers/ds_tables.h"
#include "data/containers/text_form/ds_text_form_builtins.h"
#include "runtime/array.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/gc.h"

namespace {
// A value that stands for a nested structure: its other marks cleared, the
// given one set.
RValue Marked(const RValue* value, uint32_t mark)
{
    RValue marked = *value;
    marked.kind = (marked.kind & ~DS_MARK_CLEAR_BITS) | mark;
    return marked;
}

void ReportMark(RValue* result, RValue* args, uint32_t mark)
{
    DsMutexGuard lock;
    CDS_Map* map = DsArg_Map(args, 0);
    if (map == nullptr) return;
    if (const DsMapEntry* entry = map->Find(&args[1])) RValue_SetBool(result, (entry->value.kind & mark) != 0);
}

void ReportKey(RValue* result, const RValue* key)
{
    if (key) DsResult_Plain(result, key);
}

// Writes keys or values, in iteration order, after the first `length`
// elements of the array that `result` holds.
void WriteToArray(RValue* result, const CDS_Map* map, int32_t length, bool keys)
{
    if (map->Empty()) return;
    RValue* last = Array_PrepareWrite(result, length + map->Size() - 1);
    if (last == nullptr) return;
    RValueArray* array = result->arr;
    GC_PushRoot(array->holder);
    int32_t at = length;
    map->ForEach([&](const DsMapEntry& entry) {
        // Cells past the old length own nothing.
        RValue* cell = &array->items[at++];
        RValue_Copy(cell, keys ? &entry.key : &entry.value);
        DsValue_StripMarks(cell);
    });
    GC_PopRoots(1);
}

void ToArray(RValue* result, int argc, RValue* args, bool keys)
{
    DsMutexGuard lock;
    CDS_Map* map = DsArg_Map(args, 0);
    if (map == nullptr) return;
    int32_t length = 0;
    if (argc >= 2) {
        if (RValue_Kind(&args[1]) != VALUE_ARRAY) {
            Error_Raise("expected array got %s\n", RValue_KindName(&args[1]));
            return;
        }
        RValue_Copy(result, &args[1]);
        length = args[1].arr ? args[1].arr->length : 0;
    } else {
        RValue_SetNewArray(result);
    }
    WriteToArray(result, map, length, keys);
}
}  // namespace

BUILTIN(F_DsMapCreate)
{
    int32_t buckets = argc >= 1 ? KVGI32(args, 0) : CDS_Map::kDefaultBuckets;
    DsResult_Ref(result, REFTYPE_DS_MAP, DsMap_Create(buckets));
}

BUILTIN(F_DsMapDestroy)
{
    DsMutexGuard lock;
    int32_t index = DsArg_MapIndexInTable(args, 0);
    if (index < 0) return;
    if (!DsMap_Destroy(index))
        Error_Warn("ds_map_destroy::Attempting to destroy a dsmap that is already null at index %d\n", index);
}

BUILTIN(F_DsMapClear)
{
    DsMutexGuard lock;
    if (CDS_Map* map = DsArg_Map(args, 0)) map->Clear();
}

BUILTIN(F_DsMapCopy)
{
    DsMutexGuard lock;
    CDS_Map* destination = DsArg_Map(args, 0);
    if (destination == nullptr) return;
    CDS_Map* source = DsArg_Map(args, 1);
    if (source == nullptr) return;
    destination->CopyFrom(source);
}

BUILTIN(F_DsMapSize)
{
    DsMutexGuard lock;
    if (CDS_Map* map = DsArg_Map(args, 0)) RValue_SetReal(result, map->Size());
}

BUILTIN(F_DsMapEmpty)
{
    DsMutexGuard lock;
    if (CDS_Map* map = DsArg_Map(args, 0)) DsResult_Truth(result, map->Empty());
}

BUILTIN(F_DsMapAdd)
{
    RValue_SetReal(result, 0.0);
    int32_t index = DsArg_MapIndexUnchecked(args, 0);
    DsResult_Truth(result, DsMap_AddByIndex(index, &args[1], &args[2]));
}

BUILTIN(F_DsMapSet)
{
    DsMutexGuard lock;
    if (CDS_Map* map = DsArg_Map(args, 0)) map->Set(&args[1], &args[2]);
}

BUILTIN(F_DsMapSetPre)
{
    DsMutexGuard lock;
    CDS_Map* map = DsArg_Map(args, 0);
    if (map == nullptr) return;
    map->Set(&args[1], &args[2]);
    DsResult_Plain(result, &args[2]);
}

BUILTIN(F_DsMapSetPost)
{
    DsMutexGuard lock;
    CDS_Map* map = DsArg_Map(args, 0);
    if (map == nullptr) return;
    map->Set(&args[1], &args[2], result);
    DsValue_StripMarks(result);
}

BUILTIN(F_DsMapAddList)
{
    DsMutexGuard lock;
    CDS_Map* map = DsArg_Map(args, 0);
    if (map == nullptr || DsArg_List(args, 2) == nullptr) return;
    RValue marked = Marked(&args[2], DS_MARK_LIST);
    DsResult_Truth(result, map->Add(&args[1], &marked));
}

BUILTIN(F_DsMapAddMap)
{
    DsMutexGuard lock;
    CDS_Map* map = DsArg_Map(args, 0);
    if (map == nullptr || DsArg_Map(args, 2) == nullptr) return;
    RValue marked = Marked(&args[2], DS_MARK_MAP);
    DsResult_Truth(result, map->Add(&args[1], &marked));
}

BUILTIN(F_DsMapReplace)
{
    DsMutexGuard lock;
    if (CDS_Map* map = DsArg_Map(args, 0)) DsResult_Truth(result, map->Replace(&args[1], &args[2]));
}

BUILTIN(F_DsMapReplaceList)
{
    RValue_SetReal(result, 0.0);
    DsMutexGuard lock;
    CDS_Map* map = DsArg_Map(args, 0);
    if (map == nullptr) return;
    if (DsList_Find(KVGI32(args, 2)) == nullptr) {
        Error_Raise("Invalid list index for value");
        return;
    }
    RValue marked = Marked(&args[2], DS_MARK_LIST);
    DsResult_Truth(result, map->Replace(&args[1], &marked));
}

BUILTIN(F_DsMapReplaceMap)
{
    RValue_SetReal(result, 0.0);
    DsMutexGuard lock;
    CDS_Map* map = DsArg_Map(args, 0);
    if (map == nullptr) return;
    CDS_Map* value = DsMap_GetFromIndex(KVGI32(args, 2));
    if (value == map) {
        Error_Raise("Unable to use same map for replace");
        return;
    }
    if (value == nullptr) {
        Error_Raise("Invalid map index for value");
        return;
    }
    RValue marked = Marked(&args[2], DS_MARK_MAP);
    DsResult_Truth(result, map->Replace(&args[1], &marked));
}

BUILTIN(F_DsMapDelete)
{
    DsMutexGuard lock;
    if (CDS_Map* map = DsArg_Map(args, 0)) map->Delete(&args[1]);
}

BUILTIN(F_DsMapExists)
{
    DsMutexGuard lock;
    if (CDS_Map* map = DsArg_Map(args, 0)) DsResult_Truth(result, map->Exists(&args[1]));
}

BUILTIN(F_DsMapKeysToArray)
{
    if (argc >= 1) ToArray(result, argc, args, true);
}

BUILTIN(F_DsMapValuesToArray)
{
    if (argc >= 1) ToArray(result, argc, args, false);
}

BUILTIN(F_DsMapFindValue)
{
    DsMutexGuard lock;
    CDS_Map* map = DsArg_Map(args, 0);
    if (map == nullptr) return;
    if (const DsMapEntry* entry = map->Find(&args[1])) DsResult_Plain(result, &entry->value);
}

BUILTIN(F_DsMapIsMap) { ReportMark(result, args, DS_MARK_MAP); }

BUILTIN(F_DsMapIsList)
{
    ReportMark(result, args, DS_MARK_LIST);
}

BUILTIN(F_DsMapFindPrevious)
{
    DsMutexGuard lock;
    if (CDS_Map* map = DsArg_Map(args, 0)) ReportKey(result, map->FindPrevious(&args[1]));
}

BUILTIN(F_DsMapFindNext)
{
    DsMutexGuard lock;
    if (CDS_Map* map = DsArg_Map(args, 0)) ReportKey(result, map->FindNext(&args[1]));
}

BUILTIN(F_DsMapFindFirst)
{
    DsMutexGuard lock;
    if (CDS_Map* map = DsArg_Map(args, 0)) ReportKey(result, map->FindFirst());
}

BUILTIN(F_DsMapFindLast)
{
    DsMutexGuard lock;
    if (CDS_Map* map = DsArg_Map(args, 0)) ReportKey(result, map->FindLast());
}

void DsMap_RegisterBuiltins()
{
    Function_Add("ds_map_create", F_DsMapCreate, 0, true);
    Function_Add("ds_map_destroy", F_DsMapDestroy, 1, true);
    Function_Add("ds_map_clear", F_DsMapClear, 1, true);
    Function_Add("ds_map_copy", F_DsMapCopy, 2, true);
    Function_Add("ds_map_size", F_DsMapSize, 1, true);
    Function_Add("ds_map_empty", F_DsMapEmpty, 1, true);
    Function_Add("ds_map_add", F_DsMapAdd, 3, true);
    Function_Add("ds_map_set", F_DsMapSet, 3, true);
    Function_Add("ds_map_set_pre", F_DsMapSetPre, 3, true);
    Function_Add("ds_map_set_post", F_DsMapSetPost, 3, true);
    Function_Add("ds_map_add_list", F_DsMapAddList, 3, true);
    Function_Add("ds_map_add_map", F_DsMapAddMap, 3, true);
    Function_Add("ds_map_replace", F_DsMapReplace, 3, true);
    Function_Add("ds_map_replace_list", F_DsMapReplaceList, 3, true);
    Function_Add("ds_map_replace_map", F_DsMapReplaceMap, 3, true);
    Function_Add("ds_map_delete", F_DsMapDelete, 2, true);
    Function_Add("ds_map_exists", F_DsMapExists, 2, true);
    Function_Add("ds_map_keys_to_array", F_DsMapKeysToArray, -1, true);
    Function_Add("ds_map_values_to_array", F_DsMapValuesToArray, -1, true);
    Function_Add("ds_map_find_value", F_DsMapFindValue, 2, true);
    Function_Add("ds_map_is_map", F_DsMapIsMap, 2, true);
    Function_Add("ds_map_is_list", F_DsMapIsList, 2, true);
    Function_Add("ds_map_find_previous", F_DsMapFindPrevious, 2, true);
    Function_Add("ds_map_find_next", F_DsMapFindNext, 2, true);
    Function_Add("ds_map_find_first", F_DsMapFindFirst, 1, true);
    Function_Add("ds_map_find_last", F_DsMapFindLast, 1, true);
    Function_Add("ds_map_write", F_DsMapWriteText, 1, true);
    Function_Add("ds_map_read", F_DsMapReadText, 2, true);
    Function_Add("ds_map_secure_save", F_DsMapSecureSave, 2, true);
    Function_Add("ds_map_secure_load", F_DsMapSecureLoad, 1, true);
    Function_Add("ds_map_secure_load_buffer", F_DsMapSecureLoadBuffer, 1, true);
    Function_Add("ds_map_secure_save_buffer", F_DsMapSecureSaveBuffer, 2, true);
}
