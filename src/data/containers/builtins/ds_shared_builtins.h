// The built-ins that the queue, stack and priority queue families share, as
// templates over the container type: create, destroy, clear, copy, size and
// empty, adding values (argument 1 onwards), taking the next value out and
// peeking at one end. Each family's file registers them under its names.
#pragma once

#include "data/containers/builtins/ds_builtin_args.h"
#include "data/containers/ds_priority.h"
#include "data/containers/ds_queue.h"
#include "data/containers/ds_stack.h"
#include "data/containers/ds_tables.h"
#include "data/containers/ds_value.h"
#include "runtime/builtin_args.h"
#include "runtime/builtin_signature.h"

// What the templates need of a container kind: its reference type, its
// argument reader and its table's create and destroy.
template <int32_t RefType, typename T, T* (*ArgReader)(RValue*, int), int32_t (*Creator)(),
          bool (*Destroyer)(int32_t)>
struct DsKindEntry {
    static constexpr int32_t kRefType = RefType;
    static T* Arg(RValue* args, int n) { return ArgReader(args, n); }
    static int32_t Create() { return Creator(); }
    static bool Destroy(int32_t index) { return Destroyer(index); }
};

template <typename T>
struct DsBuiltinKind;
template <>
struct DsBuiltinKind<CDS_Queue>
    : DsKindEntry<REFTYPE_DS_QUEUE, CDS_Queue, DsArg_Queue, DsQueue_Create, DsQueue_Destroy> {};
template <>
struct DsBuiltinKind<CDS_Stack>
    : DsKindEntry<REFTYPE_DS_STACK, CDS_Stack, DsArg_Stack, DsStack_Create, DsStack_Destroy> {};
template <>
struct DsBuiltinKind<CDS_Priority>
    : DsKindEntry<REFTYPE_DS_PRIORITY, CDS_Priority, DsArg_Priority, DsPriority_Create, DsPriority_Destroy> {};

template <typename T>
BUILTIN(DsCreate)
{
    DsResult_Ref(result, DsBuiltinKind<T>::kRefType, DsBuiltinKind<T>::Create());
}

template <typename T>
BUILTIN(DsDestroy)
{
    using Kind = DsBuiltinKind<T>;
    if (Kind::Arg(args, 0)) Kind::Destroy(Arg_GetRef(args, 0, Kind::kRefType, true));
}

template <typename T>
BUILTIN(DsClear)
{
    if (T* container = DsBuiltinKind<T>::Arg(args, 0)) container->Clear();
}

template <typename T>
BUILTIN(DsCopy)
{
    T* destination = DsBuiltinKind<T>::Arg(args, 0);
    if (destination == nullptr) return;
    if (T* source = DsBuiltinKind<T>::Arg(args, 1)) destination->CopyFrom(source);
}

template <typename T>
BUILTIN(DsSize)
{
    if (T* container = DsBuiltinKind<T>::Arg(args, 0)) RValue_SetReal(result, container->GetSize());
}

template <typename T>
BUILTIN(DsEmpty)
{
    if (T* container = DsBuiltinKind<T>::Arg(args, 0)) DsResult_Truth(result, container->Empty());
}

// Adds arguments 1 onwards in order (push, enqueue).
template <typename T, void (T::*Add)(const RValue*)>
BUILTIN(DsAddEach)
{
    if (argc < 1) return;
    T* container = DsBuiltinKind<T>::Arg(args, 0);
    if (container == nullptr) return;
    for (int i = 1; i < argc; ++i) (container->*Add)(&args[i]);
}

// Takes the next value out (pop, dequeue); undefined when there is none.
template <typename T, bool (T::*Take)(RValue*)>
BUILTIN(DsTake)
{
    T* container = DsBuiltinKind<T>::Arg(args, 0);
    if (container && (container->*Take)(result)) DsValue_StripMarks(result);
}

// A copy of the value at one end (top, head, tail, find_min, find_max);
// undefined when the container is empty.
template <typename T, RValue* (T::*Peek)() const>
BUILTIN(DsPeek)
{
    T* container = DsBuiltinKind<T>::Arg(args, 0);
    if (container == nullptr) return;
    if (const RValue* value = (container->*Peek)()) DsResult_Plain(result, value);
}
