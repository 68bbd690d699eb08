// The built-in variable table: x, room_speed, argument0 and the rest are not
// stored in variable maps but are rows with a getter and, when writable, a
// setter. A row's position is the variable's built-in id. Instance variables
// are registered first; the row count when the global ones begin is the
// instance/global boundary: ids below it act on the self instance, ids from
// it up ignore self.
#pragma once

#include <cstdint>

#include "runtime/rvalue.h"

class CInstance;
class KVObjectBase;

// The array index passed for a plain read or write (no subscript).
constexpr int32_t ARRAY_INDEX_NONE = INT32_MIN;
constexpr int32_t BUILTIN_VARIABLE_CAPACITY = 500;
// Every id below this bound is a built-in variable id.
constexpr int32_t BUILTIN_VARIABLE_ID_LIMIT = 10000;

using BuiltinVariableGetter = bool (*)(CInstance* self, int32_t arrayIndex, RValue* out);
using BuiltinVariableSetter = bool (*)(CInstance* self, int32_t arrayIndex, RValue* value);

// The getter and setter of a row that a library offers by name, for the
// global registration to add at the row's place in its order.
struct BuiltinVariableAccessors {
    const char* name;
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;  // null for a read-only variable
};
// The accessors of that name in a table of `count`, or null.
const BuiltinVariableAccessors* BuiltinVariableAccessors_Find(const BuiltinVariableAccessors* table, int32_t count,
                                                              const char* name);

struct BuiltinVariableRow {
    char* name;  // owned copy
    BuiltinVariableGetter getter;
    BuiltinVariableSetter setter;  // null for a read-only variable
    bool settable;
};

// The registration routines Variable_BuiltIn_Init calls, in this order. Some
// rows read state of the libraries above the runtime, so start-up hands the
// routines in; a slot without one registers nothing.
enum BuiltinVariableModule : int {
    BUILTIN_VARIABLES_INSTANCE,
    BUILTIN_VARIABLES_GLOBAL,
    BUILTIN_VARIABLES_MODULE_COUNT
};
// Installs (null: removes) the routine of a slot.
void Variable_BuiltIn_SetModuleRoutine(BuiltinVariableModule module, void (*routine)());

// Creates the name map, empties the table, then registers the instance
// variables and after them the global ones. When the instance routine is
// installed, the row count after it becomes the instance/global boundary.
// Runs in every start-up cycle before the data file is read.
void Variable_BuiltIn_Init();
// Frees every row's name and empties the table and the name map.
void BuiltinVariables_Free();
// Adds a row. A table that is already full shows an internal error and drops
// the row. The flag is accepted and not kept.
void Variable_BuiltIn_Add(const char* name, BuiltinVariableGetter getter, BuiltinVariableSetter setter,
                          int32_t flag);
// The built-in id of a name, or -1.
int32_t Variable_BuiltIn_Find(const char* name);
// The row's name, or "<unknown built-in variable>".
const char* Variable_BuiltIn_GetName(int32_t id);
// Reads through the getter. The output is unset before anything else, so it
// stays unset when the id is unknown or the getter writes nothing.
bool Variable_BuiltIn_Get(CInstance* self, int32_t id, int32_t arrayIndex, RValue* out);
// Writes through the setter; false for an unknown id or a read-only row.
bool Variable_BuiltIn_Set(CInstance* self, int32_t id, int32_t arrayIndex, RValue* value);
int32_t Variable_BuiltIn_Count();
const BuiltinVariableRow* Variable_BuiltIn_Row(int32_t id);

// Records the current row count as the instance/global boundary; the global
// variables' registration calls it before adding its first row.
void Variable_BuiltIn_MarkGlobalBoundary();
// The boundary (the row count while the global variables have not begun).
int32_t Variable_BuiltIn_GlobalBoundary();
// Whether a write of this id to an instance goes to a built-in instance
// variable.
bool Variable_BuiltIn_IsInstanceVariable(int32_t id);
// The write of a built-in instance variable on an instance: the setter runs;
// a read-only row raises "unable to set built in variable <name>\n" and the
// write yields false.
bool Variable_BuiltIn_SetOnInstance(CInstance* self, int32_t id, int32_t arrayIndex, RValue* value);

// The name of the thing a variable access was aimed at, for error texts:
// an instance's object name, "accessor", "function", a struct's class name
// ("struct" for anonymous structs), or "<unknown_object>", which also sets
// the target-not-found flag.
// self and other are whatever the running code has as self and other:
// instances or structs.
const char* Variable_TargetName(KVObjectBase* self, KVObjectBase* other, int32_t target, int32_t variableId);
// The display form of a class name: without a leading "bsl_Script_", and
// "struct" for an anonymous struct's class name.
const char* Variable_ClassDisplayName(const char* className);
// Set when Variable_TargetName found no object; read and cleared by the
// variable-access code.
extern bool g_VariableTargetNotFound;
