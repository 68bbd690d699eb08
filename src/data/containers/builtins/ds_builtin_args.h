// Argument reading and result writing shared by the ds_* built-in families.
// A container argument is a typed reference of the container's kind or a
// plain number; a reference of another kind, undefined or a struct raises
// "%s argument %d incorrect type (%s) expecting a %s", and an index outside
// the table or naming an empty slot raises "%s argument %d invalid reference
// to (%s) - requested %d max is %d". The readers answer null (or -1) after
// such an error, so a built-in whose error was suppressed does nothing more.
#pragma once

#include <cstdint>

#include "runtime/rvalue.h"

class CDS_Map;
class CDS_List;
class CDS_Grid;
class CDS_Queue;
class CDS_Stack;
class CDS_Priority;

// Map and list readers expect "DsMutex" to be held by the caller.
CDS_Map* DsArg_Map(RValue* args, int n);
CDS_List* DsArg_List(RValue* args, int n);
CDS_Grid* DsArg_Grid(RValue* args, int n);
CDS_Queue* DsArg_Queue(RValue* args, int n);
CDS_Stack* DsArg_Stack(RValue* args, int n);
CDS_Priority* DsArg_Priority(RValue* args, int n);

// The index of argument n checked only against the table's length (an empty
// slot passes); -1 after an error.
int32_t DsArg_MapIndexInTable(RValue* args, int n);
int32_t DsArg_ListIndexInTable(RValue* args, int n);
// The index of argument n with no range check at all (after the kind check).
int32_t DsArg_MapIndexUnchecked(RValue* args, int n);
// The index of argument n as a validated container; -1 after an error.
int32_t DsArg_GridIndex(RValue* args, int n);

// --- Results ---

// The reference value of a container.
void DsResult_Ref(RValue* result, int32_t typeCode, int32_t index);
// The real 1 or 0.
void DsResult_Truth(RValue* result, bool truth);
// A copy of a stored value without its nested-structure marks: a mark only
// means something inside the container that holds the value.
void DsResult_Plain(RValue* result, const RValue* value);
