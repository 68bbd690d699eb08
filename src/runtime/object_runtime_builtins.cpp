#include "runtime/object_runtime_builtins.h"

#include "runtime/builtin_args.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/gc.h"
#include "runtime/instance.h"
#include "runtime/object_base.h"
#include "runtime/object_runtime.h"
#include "runtime/primitive_conversions.h"
#include "runtime/property_model.h"
#include "runtime/script_calls.h"

namespace {

// Self and other of a built-in: any object, instances being one kind.
KVObjectBase* AsObject(CInstance* instance) { return reinterpret_cast<KVObjectBase*>(instance); }

void SetObject(RValue* result, KVObjectBase* object)
{
    RValue_Release(result);
    result->obj = object;
    result->flags = 0;
    result->kind = VALUE_OBJECT;
}

const BytecodeExceptionHooks* Hooks() { return Exception_BytecodeHooks(); }

KVObjectBase* RunningStatics()
{
    const BytecodeExceptionHooks* hooks = Hooks();
    return hooks != nullptr && hooks->runningStatics != nullptr ? hooks->runningStatics() : nullptr;
}

}  // namespace

#define OPERATOR(name) \
    void name([[maybe_unused]] RValue* result, [[maybe_unused]] CInstance* self, [[maybe_unused]] CInstance* other, \
              [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)

OPERATOR(F_NewBSLObject) { Struct_NewBSLObject(result, AsObject(self), AsObject(other), argc, args); }

OPERATOR(F_NewBSLArray) { Array_NewFromValues(result, AsObject(self), argc, args); }

OPERATOR(F_This) { SetObject(result, AsObject(self)); }

OPERATOR(F_Global) { SetObject(result, GC_GlobalObject()); }

OPERATOR(F_TryHook)
{
    const BytecodeExceptionHooks* hooks = Hooks();
    int32_t catchTarget = argc > 0 ? KVGI32(args, 0) : -1;
    int32_t finallyTarget = argc > 1 ? KVGI32(args, 1) : -1;
    if (hooks == nullptr || hooks->tryHook == nullptr || !hooks->tryHook(catchTarget, finallyTarget))
        Error_Raise("@@try_hook@@ needs a running bytecode function");
}

OPERATOR(F_TryUnhook)
{
    const BytecodeExceptionHooks* hooks = Hooks();
    if (hooks == nullptr || hooks->tryUnhook == nullptr || !hooks->tryUnhook())
        Error_Raise("@@try_unhook@@ needs a running bytecode function");
}

OPERATOR(F_Throw)
{
    RValue undefined;
    RValue_InitUndefined(&undefined);
    Exception_ThrowValue(argc > 0 ? &args[0] : &undefined);
}

OPERATOR(F_FinishCatch)
{
    Exception_SetPending(false);
    const BytecodeExceptionHooks* hooks = Hooks();
    if (hooks != nullptr && hooks->finishCatch != nullptr) hooks->finishCatch();
}

OPERATOR(F_FinishFinally)
{
    if (!Exception_IsPending()) return;
    Exception_Unwind();
    RValue_Assign(result, Exception_Current());
}

// The argument is text to show, never a format.
OPERATOR(F_Print)
{
    if (argc > 0) g_pErrorConsole->Output("%s", KVGS(args, 0));
}

OPERATOR(F_Fail) { Error_Raise("%s", argc > 0 ? KVGS(args, 0) : ""); }

OPERATOR(F_TypeOfOperator)
{
    RValue undefined;
    RValue_InitUndefined(&undefined);
    RValue_SetString(result, RValue_TypeOfName(argc > 0 ? &args[0] : &undefined));
}

OPERATOR(F_New) { Function_Construct(result, AsObject(self), AsObject(other), argc, args); }

OPERATOR(F_Delete)
{
    // A built-in does not own its arguments: the caller's value is dropped
    // by the caller, the copy here only forgets it.
    if (argc > 0) RValue_InitUndefined(&args[0]);
    RValue_SetUndefined(result);
}

OPERATOR(F_ExceptionUnhandledHandler)
{
    RValue handler;
    RValue_InitUndefined(&handler);
    if (argc > 0) {
        const RValue* argument = &args[0];
        if (Kind_IsNumeric(RValue_Kind(argument))) {
            int32_t index = RValue_ToInt32(argument);
            if (!Function_IndexIsValid(index)) {
                Error_Raise("attempting to call invalid function with script index %d", index);
                return;
            }
            Method_FromIndexUnbound(&handler, index, AsObject(self), AsObject(other));
        } else if (RValue_Kind(argument) != VALUE_UNDEFINED && !JS_IsCallable(argument)) {
            Error_Raise("argument needs to be callable");
            return;
        } else {
            RValue_Copy(&handler, argument);
        }
    }
    RValue previous;
    RValue_InitUndefined(&previous);
    RValue_Copy(&previous, Error_GetUnhandledHandler());
    // The root container keeps the handler's object alive from here on.
    Error_SetUnhandledHandler(&handler);
    RValue_Assign(result, &previous);
    RValue_Release(&previous);
    RValue_Release(&handler);
}

OPERATOR(F_InstanceOfOperator)
{
    RValue unset;
    RValue_InitUnset(&unset);
    const RValue* left = argc > 1 ? &args[1] : &unset;
    const RValue* right = argc > 0 ? &args[0] : &unset;
    RValue_InstanceOf(result, left, right);
}

OPERATOR(F_Null)
{
    RValue_Release(result);
    result->ptr = nullptr;
    result->flags = 0;
    result->kind = VALUE_NULL;
}

OPERATOR(F_NullObject) { SetObject(result, nullptr); }

OPERATOR(F_Other) { SetObject(result, AsObject(other)); }

OPERATOR(F_GetInstance)
{
    KVObjectBase* found = nullptr;
    if (argc > 0 && RValue_Kind(&args[0]) == VALUE_OBJECT) found = args[0].obj;
    else if (argc > 0) found = Instance_FindFirstById(KVGI32(args, 0), AsObject(self), AsObject(other));
    SetObject(result, found);
}

OPERATOR(F_NewObject) { Struct_NewFromPairs(result, argc, args); }

OPERATOR(F_NewProperty)
{
    RValue undefined;
    RValue_InitUndefined(&undefined);
    const RValue* setter = argc > 0 ? &args[0] : &undefined;
    const RValue* getter = argc > 1 ? &args[1] : &undefined;
    AccessorPair_Create(result, getter, setter);
}

OPERATOR(F_CopyStatic)
{
    KVObjectBase* statics = RunningStatics();
    if (statics == nullptr || argc <= 0) return;
    int32_t index = KVGI32(args, 0);
    if (index >= 0 && index < FUNCTION_INDEX_SCRIPT_BASE) index += FUNCTION_INDEX_SCRIPT_BASE;
    KVObjectBase* inherited = Script_GetStatic(index);
    if (inherited == nullptr || inherited == statics) return;
    statics->m_prototype = inherited;
    GC_WriteBarrier(statics, inherited);
}

OPERATOR(F_SetStatic)
{
    KVObjectBase* statics = RunningStatics();
    KVObjectBase* target = AsObject(self);
    if (statics == nullptr || target == nullptr || target == statics) return;
    target->m_prototype = statics;
    GC_WriteBarrier(target, statics);
}

#undef OPERATOR

void ObjectRuntime_RegisterOperators()
{
    Function_Add("@@NewBSLObject@@", F_NewBSLObject, 0, true);
    Function_Add("@@NewBSLArray@@", F_NewBSLArray, 0, true);
    Function_Add("@@This@@", F_This, 0, true);
    Function_Add("@@Global@@", F_Global, 0, true);
    Function_Add("@@try_hook@@", F_TryHook, 2, true);
    Function_Add("@@try_unhook@@", F_TryUnhook, 0, true);
    Function_Add("@@throw@@", F_Throw, 1, true);
    Function_Add("@@finish_catch@@", F_FinishCatch, 0, true);
    Function_Add("@@finish_finally@@", F_FinishFinally, 0, true);
    Function_Add("$PRINT", F_Print, 1, true);
    Function_Add("$FAIL", F_Fail, 1, true);
    Function_Add("$ERROR", F_Fail, 1, true);
    Function_Add("ERROR", F_Fail, 1, true);
    Function_Add("testFailed", F_Fail, 1, true);
    Function_Add("@@typeof@@", F_TypeOfOperator, 1, true);
    Function_Add("@@new@@", F_New, 1, true);
    Function_Add("@@delete@@", F_Delete, 1, true);
    Function_Add("exception_unhandled_handler", F_ExceptionUnhandledHandler, 1, true);
    Function_Add("@@instanceof@@", F_InstanceOfOperator, 2, true);
    Function_Add("@@Null@@", F_Null, 0, true);
    Function_Add("@@NullObject@@", F_NullObject, 0, true);
    Function_Add("@@Other@@", F_Other, 0, true);
    Function_Add("@@GetInstance@@", F_GetInstance, 1, true);
    Function_Add("@@GlobalScope@@", F_Global, 0, true);
    Function_Add("@@NewObject@@", F_NewObject, 0, true);
    Function_Add("@@NewProperty@@", F_NewProperty, 0, true);
    Function_Add("@@CopyStatic@@", F_CopyStatic, 1, true);
    Function_Add("@@SetStatic@@", F_SetStatic, 1, true);
}
