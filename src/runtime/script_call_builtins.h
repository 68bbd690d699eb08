// The script-call layer's part in uncaught exceptions: running the game's
// unhandled-exception handler from the engine's catch sites. The built-in
// that sets the handler, exception_unhandled_handler, is registered with the
// object runtime's operators (runtime/object_runtime_builtins.h).
#pragma once

#include "runtime/rvalue.h"

// Lets the engine's catch sites run the game's unhandled-exception handler.
void ScriptCalls_RegisterBuiltins();
// Runs the handler with the global struct as self and other and the
// exception as its one argument; false when the handler is not callable. A
// handler that returns nothing leaves the result at 1.
bool ScriptCalls_InvokeUnhandledHandler(const RValue* handler, const RValue* exception, RValue* result);
