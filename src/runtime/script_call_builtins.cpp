#include "runtime/script_call_builtins.h"

#include "runtime/error.h"
#include "runtime/gc.h"
#include "runtime/object_runtime.h"
#include "runtime/script_calls.h"

bool ScriptCalls_InvokeUnhandledHandler(const RValue* handler, const RValue* exception, RValue* result)
{
    if (Method_OfValue(handler) == nullptr) return false;
    // The handler runs outside any throw: nothing is pending any more.
    Exception_SetPending(false);
    RValue argument;
    RValue_InitUndefined(&argument);
    RValue_Copy(&argument, exception);
    RValue* args[1] = {&argument};
    KVObjectBase* global = GC_GlobalObject();
    try {
        Method_CallValue(global, global, result, 1, handler, args);
    } catch (...) {
        RValue_Release(&argument);
        throw;
    }
    RValue_Release(&argument);
    // The call starts the result afresh; a handler that returns nothing
    // leaves the exit code at its start value, 1.
    if (RValue_Kind(result) == VALUE_UNDEFINED) RValue_SetReal(result, 1.0);
    return true;
}

void ScriptCalls_RegisterBuiltins()
{
    // The built-in that sets the handler, exception_unhandled_handler, is
    // one of the object runtime's operators (ObjectRuntime_RegisterOperators).
    Error_SetUnhandledHandlerInvoker(ScriptCalls_InvokeUnhandledHandler);
}
