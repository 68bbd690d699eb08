#include "data/containers/builtins/ds_list_builtins.h"

#include "data/containers/builtins/ds_builtin_args.h"
#include "data/containers/ds_list.h"
#include "data/containers/ds_tables.h"
#include "data/containers/text_form/ds_text_form_builtins.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"

// Every list built-in holds "DsMutex": lists are also filled by other threads
// (JSON decoding, extensions), which may move the list table.

BUILTIN(F_DsListCreate)
{
    DsResult_Ref(result, REFTYPE_DS_LIST, DsList_Create());
}

BUILTIN(F_DsListDestroy)
{
    DsMutexGuard lock;
    int32_t index = DsArg_ListIndexInTable(args, 0);
    if (index >= 0) DsList_Destroy(index);
}

BUILTIN(F_DsListClear)
{
    DsMutexGuard lock;
    if (CDS_List* list = DsArg_List(args, 0)) list->Clear();
}

BUILTIN(F_DsListCopy)
{
    DsMutexGuard lock;
    CDS_List* destination = DsArg_List(args, 0);
    if (destination == nullptr) return;
    CDS_List* source = DsArg_List(args, 1);
    if (source == nullptr) return;
    destination->CopyFrom(source);
}

BUILTIN(F_DsListSize)
{
    DsMutexGuard lock;
    if (CDS_List* list = DsArg_List(args, 0)) RValue_SetReal(result, list->GetSize());
}

BUILTIN(F_DsListEmpty)
{
    DsMutexGuard lock;
    if (CDS_List* list = DsArg_List(args, 0)) DsResult_Truth(result, list->Empty());
}

BUILTIN(F_DsListAdd)
{
    if (argc < 1) return;
    DsMutexGuard lock;
    CDS_List* list = DsArg_List(args, 0);
    if (list == nullptr) return;
    for (int i = 1; i < argc; ++i) list->Add(&args[i]);
}

BUILTIN(F_DsListInsert)
{
    DsMutexGuard lock;
    CDS_List* list = DsArg_List(args, 0);
    if (list == nullptr) return;
    int32_t position = KVGI32(args, 1);
    list->Insert(position, &args[2]);
}

BUILTIN(F_DsListReplace)
{
    DsMutexGuard lock;
    CDS_List* list = DsArg_List(args, 0);
    if (list == nullptr) return;
    int32_t position = KVGI32(args, 1);
    list->Replace(position, &args[2]);
}

BUILTIN(F_DsListDelete)
{
    DsMutexGuard lock;
    CDS_List* list = DsArg_List(args, 0);
    if (list == nullptr) return;
    list->Delete(KVGI32(args, 1));
}

BUILTIN(F_DsListFindIndex)
{
    DsMutexGuard lock;
    if (CDS_List* list = DsArg_List(args, 0)) RValue_SetReal(result, list->FindIndex(&args[1]));
}

BUILTIN(F_DsListFindValue)
{
    DsMutexGuard lock;
    CDS_List* list = DsArg_List(args, 0);
    if (list == nullptr) return;
    if (const RValue* item = list->GetItem(KVGI32(args, 1))) DsResult_Plain(result, item);
}

namespace {
void ReportMark(RValue* result, RValue* args, uint32_t mark)
{
    DsMutexGuard lock;
    CDS_List* list = DsArg_List(args, 0);
    if (list == nullptr) return;
    if (const RValue* item = list->GetItem(KVGI32(args, 1))) RValue_SetBool(result, (item->kind & mark) != 0);
}

void SetMark(RValue* result, RValue* args, uint32_t mark)
{
    RValue_SetReal(result, -1.0);
    DsMutexGuard lock;
    CDS_List* list = DsArg_List(args, 0);
    if (list == nullptr) return;
    RValue* item = list->GetItem(KVGI32(args, 1));
    if (item == nullptr) return;
    item->kind |= mark;
    DsResult_Plain(result, item);
}
}  // namespace

BUILTIN(F_DsListIsMap) { ReportMark(result, args, DS_MARK_MAP); }

BUILTIN(F_DsListIsList)
{
    ReportMark(result, args, DS_MARK_LIST);
}

BUILTIN(F_DsListMarkAsList)
{
    SetMark(result, args, DS_MARK_LIST);
}

BUILTIN(F_DsListMarkAsMap)
{
    SetMark(result, args, DS_MARK_MAP);
}

BUILTIN(F_DsListSort)
{
    DsMutexGuard lock;
    CDS_List* list = DsArg_List(args, 0);
    if (list == nullptr) return;
    list->Sort(KVGB(args, 1));
}

BUILTIN(F_DsListShuffle)
{
    DsMutexGuard lock;
    if (CDS_List* list = DsArg_List(args, 0)) list->Shuffle();
}

BUILTIN(F_DsListSet)
{
    DsMutexGuard lock;
    CDS_List* list = DsArg_List(args, 0);
    if (list == nullptr) return;
    int32_t position = KVGI32(args, 1);
    if (position < 0) {
        Error_Warn("LIST %d index is negative (%d)\n", Arg_GetRef(args, 0, REFTYPE_DS_LIST, true), position);
        return;
    }
    list->Set(position, &args[2]);
}

BUILTIN(F_DsListSetPost)
{
    DsMutexGuard lock;
    CDS_List* list = DsArg_List(args, 0);
    if (list == nullptr) return;
    if (list->Set(KVGI32(args, 1), &args[2], result)) DsValue_StripMarks(result);
}

BUILTIN(F_DsListSetPre)
{
    DsMutexGuard lock;
    CDS_List* list = DsArg_List(args, 0);
    if (list == nullptr) return;
    if (list->Set(KVGI32(args, 1), &args[2])) DsResult_Plain(result, &args[2]);
}

void DsList_RegisterBuiltins()
{
    Function_Add("ds_list_create", F_DsListCreate, 0, true);
    Function_Add("ds_list_destroy", F_DsListDestroy, 1, true);
    Function_Add("ds_list_clear", F_DsListClear, 1, true);
    Function_Add("ds_list_copy", F_DsListCopy, 2, true);
    Function_Add("ds_list_size", F_DsListSize, 1, true);
    Function_Add("ds_list_empty", F_DsListEmpty, 1, true);
    Function_Add("ds_list_add", F_DsListAdd, -1, true);
    Function_Add("ds_list_insert", F_DsListInsert, 3, true);
    Function_Add("ds_list_replace", F_DsListReplace, 3, true);
    Function_Add("ds_list_delete", F_DsListDelete, 2, true);
    Function_Add("ds_list_find_index", F_DsListFindIndex, 2, true);
    Function_Add("ds_list_find_value", F_DsListFindValue, 2, true);
    Function_Add("ds_list_is_map", F_DsListIsMap, 2, true);
    Function_Add("ds_list_is_list", F_DsListIsList, 2, true);
    Function_Add("ds_list_mark_as_list", F_DsListMarkAsList, 2, true);
    Function_Add("ds_list_mark_as_map", F_DsListMarkAsMap, 2, true);
    Function_Add("ds_list_sort", F_DsListSort, 2, true);
    Function_Add("ds_list_shuffle", F_DsListShuffle, 1, true);
    Function_Add("ds_list_write", F_DsListWriteText, 1, true);
    Function_Add("ds_list_read", F_DsListReadText, 2, true);
    Function_Add("ds_list_set", F_DsListSet, 3, true);
    Function_Add("ds_list_set_post", F_DsListSetPost, 3, true);
    Function_Add("ds_list_set_pre", F_DsListSetPre, 3, true);
}
