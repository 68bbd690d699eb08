// The script built-in of the script-call layer: "exception_unhandled_handler".
// It reads its argument and sets the handler that the engine's catch sites run
// for an uncaught script exception.
#pragma once

#include "runtime/builtin_signature.h"

// exception_unhandled_handler(handler): sets the game's handler of uncaught
// exceptions (a method, a function index, or undefined for none) and returns
// the previous one.
void F_ExceptionUnhandledHandler(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// Registers the built-in above and lets the engine's catch sites run the
// game's unhandled-exception handler.
void ScriptCalls_RegisterBuiltins();
// Runs the handler with the global struct as self and other and the
// exception as its one argument; false when the handler is not callable. A
// handler that returns nothing leaves the result at 1.
bool ScriptCalls_InvokeUnhandledHandler(const RValue* handler, const RValue* exception, RValue* result);
