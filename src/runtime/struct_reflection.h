// Reflective access to the variables of structs, instances and the global
// object: existence tests, reads and writes by name or by variable id,
// removal, name lists and counts. The script built-ins (variable_builtins.h)
// and compiled code (Variable_StructSet, Variable_StructRemove) both use it.
//
// A target is a struct or instance value, or a number: -1 self, -2 other,
// -3 all, -5 global, an object index or an instance id. Reads, writes and
// removals act on the first object the number names; existence asks every
// active instance it names. An absent target is never an error: reads give
// undefined, name lists are empty, counts -1, writes and removals do nothing.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "runtime/rvalue.h"

class KVObjectBase;

// The hidden member that marks a static struct as initialised; never listed.
constexpr int32_t VARIABLE_ID_STATIC_INITIALISED = 99999;

// The object a target value names (the first one), or null.
KVObjectBase* Reflection_Target(const RValue* target, KVObjectBase* self, KVObjectBase* other);

// The id a name has for reading: its built-in variable index, else a known
// named variable's id; -1 for an unknown name (nothing is created).
int32_t Reflection_ReadId(const char* name);
// The id for writing: the built-in index, else the named variable's id,
// made when new.
int32_t Reflection_WriteId(const char* name);

// Whether the object has the variable with a value other than unset: a
// struct along its prototype chain (the first holder decides), an instance
// through the variable read (built-in variables by their getters).
bool Struct_HasVariableId(KVObjectBase* object, int32_t id);
bool Struct_HasVariable(KVObjectBase* object, const char* name);
// The existence test of a target: a struct directly; a number on every
// active instance it names, true at the first that has it. A negative id is
// false.
bool Reflection_Exists(const RValue* target, int32_t id, KVObjectBase* self, KVObjectBase* other);
bool Reflection_ExistsByName(const RValue* target, const char* name, KVObjectBase* self, KVObjectBase* other);

// Reads a variable of an object into out (released first): undefined when
// the object is absent, the id negative, or the read fails or gives unset.
void Reflection_Get(KVObjectBase* object, int32_t id, RValue* out);

// The name checks of the writes: "@@" names and empty names raise their
// errors (the empty-name text is the caller's); the write goes on when the
// raise returns.
void Reflection_CheckName(const char* name, const char* emptyNameMessage);

// struct_set for compiled code: the name checks, then the value stored with
// Variable_SetOnObject under the name's write id. Nothing is stored without
// a target.
void Variable_StructSet(KVObjectBase* self, KVObjectBase* other, const RValue* target, const char* name,
                        const RValue* value);
// struct_remove for compiled code: the member leaves the target's own map
// (the prototype chain is never touched); a built-in name that the map does
// not hold is tried again as a named variable.
void Variable_StructRemove(KVObjectBase* self, KVObjectBase* other, const RValue* target, const char* name);
// Removes one id from an object's own map; false when it was not there.
bool Reflection_RemoveId(KVObjectBase* object, int32_t id);

// The names of the object's own members with a value other than unset, in
// map slot order, into out as a new array (empty for no object or no map).
void Reflection_GetNames(KVObjectBase* object, RValue* out);
// Their number: -1 without an object, 0 without a map.
int32_t Reflection_NamesCount(KVObjectBase* object);
