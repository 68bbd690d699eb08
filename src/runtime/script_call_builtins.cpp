#include "runtime/script_call_builtins.h"

#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/gc.h"
#include "runtime/object_base.h"
#include "runtime/script_calls.h"

namespace {

bool IsNumberLike(uint32_t kind)
{
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
           kind == VALUE_REF;
}

CScriptRef* MethodOf(const RValue* value)
{
    if (RValue_Kind(value) != VALUE_OBJECT || value->obj == nullptr || value->obj->Kind() != OBJECT_KIND_METHOD)
        return nullptr;
    return static_cast<CScriptRef*>(value->obj);
}

}  // namespace

void F_ExceptionUnhandledHandler(RValue* result, CInstance* /*self*/, CInstance* /*other*/, int argc, RValue* args)
{
    RValue handler;
    RValue_InitUndefined(&handler);
    if (argc > 0) {
        const RValue* argument = &args[0];
        if (IsNumberLike(RValue_Kind(argument))) {
            int32_t index = RValue_ToInt32(argument);
            if (!Method_SetFromFunctionIndex(&handler, index)) {
                Error_Raise("attempting to call invalid function with script index %d", index);
                return;
            }
        } else if (RValue_Kind(argument) != VALUE_UNDEFINED && MethodOf(argument) == nullptr) {
            Error_Raise("argument needs to be callable");
            return;
        } else {
            RValue_Copy(&handler, argument);
        }
    }
    RValue previous;
    RValue_InitUndefined(&previous);
    RValue_Copy(&previous, Error_GetUnhandledHandler());
    Error_SetUnhandledHandler(&handler);
    RValue_Assign(result, &previous);
    RValue_Release(&previous);
    RValue_Release(&handler);
}

bool ScriptCalls_InvokeUnhandledHandler(const RValue* handler, const RValue* exception, RValue* result)
{
    if (MethodOf(handler) == nullptr) return false;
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
    Function_Add("exception_unhandled_handler", F_ExceptionUnhandledHandler, 1, true);
    Error_SetUnhandledHandlerInvoker(ScriptCalls_InvokeUnhandledHandler);
}
