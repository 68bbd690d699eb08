// The property model of script objects, in the manner of the ECMAScript
// object model: every object answers member reads, writes and deletes
// through a get, a put and a delete hook (its own, else the nearest one along
// its prototype chain, else the defaults below); every member cell carries
// property flags (PROPERTY_ENUMERABLE, _CONFIGURABLE, _WRITABLE); a member
// may be an accessor pair whose reads and writes run a getter and a setter;
// and the "Arguments" and "Array" classes map digit names to elements.
//
// Reads through the hooks and the Object_ routines give counted copies: the
// caller releases what it received. Outputs must hold a valid value (they
// are released before they are written).
//
// The bytecode interpreter is the main user; compiled game code meets the
// model through the text of structs and through "Property" accessors of
// native classes (runtime/property.h).
//
// Main thread only.
#pragma once

#include <cstdint>

#include "runtime/object_base.h"
#include "runtime/property.h"

// Member ids of an accessor pair (object kind 2).
constexpr int32_t ACCESSOR_PAIR_GETTER = 0;
constexpr int32_t ACCESSOR_PAIR_SETTER = 1;
// Member id of an "Arguments" object (and of an "Array" object) that holds
// the element holder.
constexpr int32_t ARGUMENTS_MEMBER_ELEMENTS = 1;
// The member of a method that names a native accessor function.
constexpr const char* CALL_CPP_BUILTIN_MEMBER = "[[Call_Cpp_Builtin]]";
// What "[[Call_Cpp_Builtin]]" points at: (object, 0, value).
using CppBuiltinAccessor = void (*)(KVObjectBase* object, int32_t zero, RValue* value);

// Results of a put.
constexpr int32_t PUT_REFUSED = 0;
constexpr int32_t PUT_DONE = 1;
constexpr int32_t PUT_REFUSED_THROW = 2;

// Whether the object's class name is exactly that name.
bool Object_HasClassName(const KVObjectBase* object, const char* name);

// --- The default hooks ---

// The object's own member of that name (value and flags), or unset. The name
// is registered as a variable name when it is new.
void KVObjectBase_GetOwnProperty(KVObjectBase* object, RValue* out, const char* name);
// Defines or updates an own member; the value's flags word carries the
// property flags wanted. PUT_DONE, or a refusal (PUT_REFUSED_THROW when
// throwFlag is set) that writes nothing.
int32_t KVObjectBase_PutProperty(KVObjectBase* object, const char* name, RValue* value, bool throwFlag);
// Deletes a configurable member (out: true), or an element of an "Array" or
// "Arguments" object by its digit name. A member that is not configurable
// stays (out: false); in strict mode that raises
// "Trying to delete a non-configurable variable in a strict mode script.".
void KVObjectBase_DeleteProperty(KVObjectBase* object, RValue* out, const char* name, bool strict);
// Gives the object the three default hooks.
void Object_SetDefaultHooks(KVObjectBase* object);

// The nearest hook: the object's own, else the nearest along its prototype
// chain, else the default.
ObjectGetHook Object_NearestGetHook(const KVObjectBase* object);
ObjectPutHook Object_NearestPutHook(const KVObjectBase* object);
ObjectDeleteHook Object_NearestDeleteHook(const KVObjectBase* object);

// --- Reads and writes through the hooks ---

// The object's own member through its nearest get hook.
void Object_GetOwnProperty(KVObjectBase* object, RValue* out, const char* name);
// The object's member, else the nearest prototype's: each object is asked
// through its own nearest get hook; unset when none has it.
void Object_GetProperty(KVObjectBase* object, RValue* out, const char* name);
bool Object_HasProperty(KVObjectBase* object, const char* name);
// Object_GetProperty, with an accessor member read through its getter
// (undefined when it has none).
void Object_GetValue(KVObjectBase* object, RValue* out, const char* name);
// Whether a put of that name may happen: an own accessor needs a setter, an
// own data member the writable flag, an inherited data member its writable
// flag, and a new member an extensible object.
bool Object_CanPut(KVObjectBase* object, const char* name);
// The put of the bytecode interpreter: a refused put raises "NoMessage"
// when throwFlag is set; an accessor member runs its setter; a new member
// gets flags 7. True when something was written.
bool Object_PutProperty(KVObjectBase* object, const char* name, const RValue* value, bool throwFlag);
// An element of an "Array" object by an integer key, or a member by a string
// key. False when the first value is no object or the member is absent.
bool Object_GetMemberForKey(const RValue* objectValue, const RValue* key, RValue* out);

// Same kind and the same number (the payloads compared as reals), text,
// object or array; undefined and null equal themselves.
bool Property_SameValue(const RValue* a, const RValue* b);

// --- Accessor pairs ---

// Whether the value is an accessor pair (an object value of object kind 2).
bool Property_IsAccessorMember(const RValue* value);
// A new accessor pair of a getter and a setter (method values; anything else
// leaves that side unset), as "@@NewProperty@@" makes it.
KVObjectBase* AccessorPair_Create(RValue* out, const RValue* getter, const RValue* setter);
// Runs the pair's getter with self as self and other; undefined without one.
void Accessor_Get(KVObjectBase* self, RValue* out, const RValue* pair);
// Runs the pair's setter with the value; nothing without one.
void Accessor_Set(KVObjectBase* self, const RValue* value, const RValue* pair);

// --- Element classes ---

// A new "Arguments" object of a call: "length" (the count), the elements
// (as many as the method's declared "length" when that is more, the missing
// ones undefined) and, unless left out, "callee".
void Arguments_Create(RValue* out, KVObjectBase* method, int32_t count, const RValue* values, bool withoutCallee);
void Arguments_GetProperty(KVObjectBase* object, RValue* out, const char* name);
int32_t Arguments_PutProperty(KVObjectBase* object, const char* name, RValue* value, bool throwFlag);
int32_t Array_PutProperty(KVObjectBase* object, const char* name, RValue* value, bool throwFlag);

// --- Text ---

// The default text of a struct: "{ name : value, ... }" over its own members
// that are set (names starting "@@" and the statics marker left out), then
// the "Property" accessors of its prototypes read on it. A member that holds
// a struct being written already prints the quoted recursion warning.
void Struct_DefaultToString(RValue* result, KVObjectBase* object);
