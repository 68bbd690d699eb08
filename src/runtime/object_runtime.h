// The runtime behind structs and functions as script values: the shared
// struct prototype and "Function" objects, "new" and the constructor
// protocol, array literals, typeof and instanceof, "Error" objects, and the
// script exception state with its unwinding. Most of it is reached through
// the internal operators ("@@NewBSLObject@@", "@@typeof@@", ...) registered
// by ObjectRuntime_RegisterOperators (object_runtime_builtins.h).
//
// Try blocks exist only in bytecode. The bytecode engine plugs its frames in
// through BytecodeExceptionHooks; until it does, a thrown value that no
// handler takes ends as a native exception or a runtime error.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "runtime/builtin_signature.h"
#include "runtime/rvalue.h"

class CInstance;
class CScriptRef;
class KVObjectBase;

// --- Shared prototypes and "Function" objects ---

// The shared struct prototype, made on first use: class "struct", object
// kind 29, default hooks, and "toString" (flags 6) holding a "Function"
// object around Struct_DefaultToString.
KVObjectBase* Prototype_CreateFunction();
// Fills a newly made shared struct prototype (object_base.cpp calls it).
void Prototype_InitStruct(KVObjectBase* prototype);
// A new "Function" object: a method of the native function with class name
// "Function", the default hooks, Function_InstanceOf as its instance-of hook,
// a construct hook for constructors, and "length" (an int32, flags 0).
KVObjectBase* Function_CreateObject(BuiltinFunction function, int32_t length, bool isConstructor);
// A new "Function" object around the default struct text
// (Struct_DefaultToString), the "toString" of prototypes that print structs.
KVObjectBase* Function_CreateDefaultToString();
// The instance-of hook: 1 when the value's prototype chain holds the
// function's prototype object (its member 0), 0 when not or the value is no
// object, 2 when the function has no prototype object.
int32_t Function_InstanceOf(KVObjectBase* function, const RValue* value);

// --- Calls ---

// The unbound method of a function index as the "method" built-in makes it
// (given a null object as context), or Method_SetFromFunctionIndex's when no
// such built-in is registered; false when no method could be made.
bool Method_FromIndexUnbound(RValue* out, int32_t index, KVObjectBase* self, KVObjectBase* other);

// Runs a method value: bound, with its bound self as self and the caller's
// self as other; unbound, with the caller's self and other. 1 (nothing done)
// when the value is no method, else Method_Invoke's result.
int32_t Method_CallSelfOther(KVObjectBase* self, KVObjectBase* other, RValue* result, const RValue* method,
                             int32_t count, RValue* values);

// --- Structs, arrays and types ---

// "new" and struct literals: the result becomes a new plain struct; with
// arguments, values[0] is the constructor (a method, or a script index naming
// the global member of the script's name) and values[1..] its arguments.
void Struct_NewBSLObject(RValue* result, KVObjectBase* self, KVObjectBase* other, int32_t count, RValue* values);
// "@@new@@": constructs through a "Function" object's construct hook.
void Function_Construct(RValue* result, KVObjectBase* self, KVObjectBase* other, int32_t count, RValue* values);
// A new plain struct of (name, value) pairs, each member with flags 7.
void Struct_NewFromPairs(RValue* result, int32_t count, const RValue* values);
// A new array of the values, written from the last down to the first.
void Array_NewFromValues(RValue* result, KVObjectBase* self, int32_t count, const RValue* values);
// The array literal of compiled code: count pointers to values follow.
RValue* Array_CreateFromValues(RValue* out, KVObjectBase* self, int32_t count, ...);
// The type name "@@typeof@@" gives.
const char* RValue_TypeOfName(const RValue* value);
// "left instanceof right" into result (a bool); raises the operator's
// errors.
void RValue_InstanceOf(RValue* result, const RValue* left, const RValue* right);

// --- Copies ---

// Copies a value into uninitialised storage, taking a reference.
void RValue_CopyInit(RValue* destination, const RValue* source);
// Copies the source's payload into the destination and takes its reference
// as every counted copy does (RValue_CountReference against the top of the
// root stack); kind and flags are the caller's.
void ObjectRuntime_CopyRef(RValue* destination, const RValue* source);

// --- Instances named by values ---

// The first live instance an id names (-1 self, -2 other, -3 all, an object
// index, an instance id); self and other may be structs, which are their own
// first instance.
KVObjectBase* Instance_FindFirstById(int32_t id, KVObjectBase* self, KVObjectBase* other);
// An object value's object; for a number, bool, or object or instance
// reference, the first instance it names (reported when there is none).
KVObjectBase* Instance_FromValue(const RValue* value);

// --- Exceptions ---

// The value last thrown, and whether it is still pending (from the throw to
// "@@finish_catch@@").
const RValue* Exception_Current();
bool Exception_IsPending();
void Exception_SetPending(bool pending);
// Set while an exception unwinds bytecode frames; Method_Invoke answers 2
// then.
bool Exception_IsUnwinding();
void Exception_SetUnwinding(bool unwinding);
// Makes the value the current exception (counted copy), clears the
// no-instance and array-index error flags, marks it pending and unwinds.
void Exception_ThrowValue(const RValue* value);
// Moves control to the innermost bytecode handler; without one, an
// exception struct is thrown natively as KVBSLException and any other value
// is reported as "Unable to find a handler for exception ...".
void Exception_Unwind();
// Throws an "Error" struct named "ReferenceError" with the message.
void Error_ThrowReference(const char* message);
// Forgets the current exception and clears both flags (a new game cycle).
void Exception_Reset();

// A try block of a running bytecode frame; the bytecode engine links them
// from its frames, innermost first.
struct TryHandler {
    TryHandler* previous;
    KVObjectBase* savedSelf;
    KVObjectBase* savedOther;
    int32_t stackOffset;     // operand-stack offset of the call's arguments
    int32_t catchTarget;     // -1: none
    int32_t finallyTarget;   // -1: none
    int32_t savedStackDepth;
    int32_t savedLocalsOffset;
    int32_t rootDepth;  // collector root-stack depth - 1
};

// What the bytecode engine offers the try operators. Each entry answers
// false (or null) when no bytecode frame is running.
struct BytecodeExceptionHooks {
    // "@@try_hook@@": records a handler on the running frame.
    bool (*tryHook)(int32_t catchTarget, int32_t finallyTarget);
    // "@@try_unhook@@": pops the innermost handler, restoring self and other.
    bool (*tryUnhook)();
    // Walks the frames outward to the innermost handler and resumes there
    // (setting and clearing the unwinding flag as it returns call levels).
    // False when no bytecode runs or no handler takes the exception; the
    // frames are then as they were.
    bool (*unwindToHandler)();
    // "@@finish_catch@@": forgets the catching frame.
    void (*finishCatch)();
    // The running bytecode function's static struct (made on first use).
    KVObjectBase* (*runningStatics)();
};
// Installs the hooks (null removes them); the caller keeps them alive.
void Exception_SetBytecodeHooks(const BytecodeExceptionHooks* hooks);
const BytecodeExceptionHooks* Exception_BytecodeHooks();
