// The built-in function table: every built-in that scripts can call is a row,
// found by name once and then called by its row position.
//
// Function indexes: 0 .. count-1 are built-in rows, 100000 + n is compiled
// script n, 500000 + m is extension function m, -1 is none.
#pragma once

#include <cstdint>

#include "runtime/builtin_signature.h"

struct BuiltinFunctionRow {
    const char* name;  // the caller's constant text; lives as long as the program
    BuiltinFunction function;
    int32_t argumentCount;  // -1 = any number
};

constexpr int32_t FUNCTION_INDEX_SCRIPT_BASE = 100000;
constexpr int32_t FUNCTION_INDEX_EXTENSION_BASE = 500000;

// Appends a row and maps the name to it. A name registered twice is reported
// as a runtime error; registration goes on and the newer row wins.
void Function_Add(const char* name, BuiltinFunction function, int32_t argumentCount, bool flag);
// Resolves a name in the whole function index space: scripts first, then
// extension functions, then built-ins.
bool Function_Find(const char* name, int32_t* index);
// Copies a row's fields out; does nothing for an index outside the table.
void Function_GetDetails(int32_t index, const char** name, BuiltinFunction* function, int32_t* argumentCount);
// Rebinds a registered name's row; does nothing for an unknown name.
void Function_Replace(const char* name, BuiltinFunction function);
// Frees the rows and forgets every name, so that a new start-up cycle
// registers from scratch.
void Function_Clear();
// The argument slots a built-in receives for argc values: a built-in of a
// fixed count reads that many whatever the caller passed (a method value can
// be called with fewer), so every call pads the list with undefined to the
// count, and to at least one slot. This is the only padding: a built-in reads
// its first `argumentCount` arguments (and argument 0) without checking argc.
constexpr int32_t Function_ArgumentSlots(int32_t argc, int32_t argumentCount)
{
    int32_t slots = argc > argumentCount ? argc : argumentCount;
    return slots > 1 ? slots : 1;
}
// Calls a built-in with contiguous borrowed values, padded to the slots of
// its registered count (-1: any number) when the caller passed fewer. The
// result is not reset: the caller owns it.
void Function_CallPadded(BuiltinFunction function, int32_t argumentCount, CInstance* self, CInstance* other,
                         RValue* result, int32_t argc, RValue* values);
// Calls the built-in at a row position with copies of the pointed-to values.
// The result is reset to undefined first. An index that names no row (a name
// slot that did not resolve) raises "unknown built-in function (index %d)".
RValue* Function_CallBuiltin(CInstance* self, CInstance* other, RValue* result, int32_t argc, int32_t index,
                             RValue** args);
// The same for a caller that knows the name it resolved the index from; an
// index that names no row raises "unknown built-in function %s".
RValue* Function_CallBuiltinNamed(CInstance* self, CInstance* other, RValue* result, int32_t argc, int32_t index,
                                  RValue** args, const char* name);
// Binds the checked (true) or unchecked (false) forms of the hot built-ins
// that have both.
void Function_SetArgumentChecks(bool enabled);
bool Function_ArgumentChecksEnabled();
// Gives a built-in its checked and unchecked forms, for the switch above.
// Only names on the switch's list are kept.
void Function_SetCheckVariants(const char* name, BuiltinFunction checked, BuiltinFunction unchecked);
// The modules whose built-ins InitBSLFunctions registers, in its fixed order.
enum BuiltinModule : int {
    BUILTIN_MODULE_GAME,
    BUILTIN_MODULE_MATH,
    BUILTIN_MODULE_GRAPHICS,
    BUILTIN_MODULE_FILE,
    BUILTIN_MODULE_RESOURCE,
    BUILTIN_MODULE_INTERACTION,
    BUILTIN_MODULE_GPU,
    BUILTIN_MODULE_PARTICLE,
    BUILTIN_MODULE_MISC,
    BUILTIN_MODULE_TIME,
    BUILTIN_MODULE_DS,
    BUILTIN_MODULE_SOUND,
    BUILTIN_MODULE_PHYSICS,
    BUILTIN_MODULE_GAMEPAD,
    BUILTIN_MODULE_BUFFERS,
    BUILTIN_MODULE_NETWORKING,
    BUILTIN_MODULE_SHADERS,
    BUILTIN_MODULE_KAVO,
    BUILTIN_MODULE_MULTIPLAYER,
    BUILTIN_MODULE_COUNT
};
using BuiltinRegistrationRoutine = void (*)();

// Hands a module's registration routine to InitBSLFunctions, which calls the
// routines of each module in the order they were added; a module takes any
// number of them. Adding the same routine twice keeps one. False for a module
// out of range or a null routine.
bool Function_AddModuleRoutine(BuiltinModule module, BuiltinRegistrationRoutine routine);
// Writes each module's console text and calls its routines, in the fixed order.
void InitBSLFunctions();
int32_t Function_Count();

// The row of the built-in that is running, or null.
const BuiltinFunctionRow* Function_CurrentBuiltin();
