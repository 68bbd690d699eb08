// The run-time operations that compiled script code calls directly: static
// structs of script functions, the constructor guard and construction,
// method values and calls through a value, string templates, with-blocks,
// Locals structs and the collector-root clean-up of exception paths.
//
// Main thread only, under the frame's main game lock.
#pragma once

#include <cstdint>

#include "runtime/rvalue.h"
#include "runtime/script_ref.h"

class CScriptRef;
class KVObjectBase;

// Object flag: the class name was given once and stays.
constexpr int32_t OBJECT_FLAG_CLASS_NAMED = 0x8;
// Method flag: the function is a struct constructor.
constexpr int32_t METHOD_FLAG_CONSTRUCTOR = 0x4;

// --- Static structs ---

// The static struct of script 100000 + n, made on first use; null below
// 100000 or for a script that does not exist.
KVObjectBase* Script_GetStatic(int32_t index);
// Forgets the cached static structs (the script table is going).
void Script_ClearStaticCache();
// A new static struct: extensible, class name "[[Method]]", the shared struct
// prototype, kept alive in the root container.
KVObjectBase* StaticStruct_Create();
// Names the object once: nothing for null or an object named before.
void Struct_SetClassName(KVObjectBase* object, const char* name);

// --- Constructors ---

// The guard at the top of every constructor: one pending "new" is used up; a
// constructor called without "new" raises "calling a constructor directly -
// constructors should only be called using new\n". Then self's prototype
// becomes the static struct.
void Constructor_Enter(KVObjectBase* self, KVObjectBase* staticStruct);
// The pending-new counter: 1 while "new" calls a constructor, 0 outside.
int32_t Constructor_PendingNew();
void Constructor_SetPendingNew(int32_t count);
// "new" of a constructor value: the result becomes a new struct whose
// prototype is the constructor's static struct, and the constructor runs on
// it with the arguments. The constructor's own result is dropped. The same
// as "@@NewBSLObject@@" (Struct_NewBSLObject) with pointed-to arguments.
void Struct_Construct(RValue* result, KVObjectBase* self, KVObjectBase* other, const RValue* constructor,
                      int32_t argc, RValue** args);

// --- Structs, Locals and methods ---

// The method object a value holds, or null when it holds none.
CScriptRef* Method_OfValue(const RValue* value);
// The object a method is bound to, or null for an unbound method.
KVObjectBase* Method_BoundSelf(const CScriptRef* method);

// The value becomes a new empty struct (object kind 0, members unset).
void Struct_New(RValue* value);
// A "Locals" struct of that many variables, null for a count of 0 or less.
KVObjectBase* Locals_Create(int32_t count);
// The value becomes a new method object with no function.
void Method_NewEmpty(RValue* value);
// The value becomes a method of the compiled function, bound to `boundSelf`
// when given; a script's method carries its static struct and constructor
// flag.
void Method_Create(RValue* value, CompiledScriptFunction function, KVObjectBase* boundSelf);
// Whether a function index names a built-in row, a script or an extension
// function.
bool Function_IndexIsValid(int32_t index);
// The value becomes an unbound method of the function index; false (value
// untouched) when the index is not valid.
bool Method_SetFromFunctionIndex(RValue* value, int32_t index);
// The same for a function's name; false when the name is no function.
bool Method_SetFromFunctionName(RValue* value, const char* name);

// --- Calls ---

// Calls what the value names: a method, or a function index (a number or a
// script reference), with pointers to the arguments. A method bound to an
// object runs on it, with the caller's self as other.
void Method_CallValue(KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t argc, const RValue* callee,
                      RValue** args);
// A bound method's other: the caller's self (the default of the data file's
// options) or the caller's other.
void Method_SetBoundOtherIsCallerSelf(bool callerSelf);
bool Method_BoundOtherIsCallerSelf();
// Runs a method object with contiguous argument values: its native function
// or compiled function. Bytecode methods need the bytecode engine and
// extension functions the extension interface; neither is part of this
// build, and calling one raises an error saying so. Returns 2 while a
// script exception is unwinding bytecode frames, else 0.
int32_t Method_Invoke(KVObjectBase* self, KVObjectBase* other, RValue* result, CScriptRef* method, int32_t count,
                      RValue* values);
// Calls an extension function. No extension package can be loaded yet: the
// call raises an error and returns false.
bool Extension_CallFunction(KVObjectBase* self, KVObjectBase* other, int32_t index, int32_t count, RValue* values,
                            RValue* result);
// A string template: the result becomes the "@@string@@" built-in's text of
// the arguments (the first a format with {0}-style places for the others).
void String_FormatDirect(KVObjectBase* self, KVObjectBase* other, RValue* result, int32_t argc, RValue** args);

// --- With-blocks ---

struct WithBlock {
    KVObjectBase* savedSelf;
    KVObjectBase* savedOther;
    KVObjectBase** instances;  // [empty, e1, ..., e(n-1)], or null
    int32_t cursor;
};

// Starts a with-statement over the target: the number of instances to visit
// (self is the first of them), 0 for none, -1 for nothing to do.
int32_t With_Begin(WithBlock* block, KVObjectBase** self, KVObjectBase** other, const RValue* target);
// Makes the next instance self; false when none is left.
bool With_Next(WithBlock* block, KVObjectBase** self);
// Frees the instance array and restores self and other.
void With_End(WithBlock* block, KVObjectBase** self, KVObjectBase** other);
// Frees the instance array when an exception leaves the body.
void With_Free(WithBlock* block);
// Fills the block with the live instances of an object and its descendants;
// returns their number.
int32_t With_CollectObjectInstances(WithBlock* block, KVObjectBase** self, KVObjectBase** other,
                                    int32_t objectIndex);

// --- Collector roots ---

