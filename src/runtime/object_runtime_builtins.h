// The internal operators of the object runtime: built-ins whose names begin
// and end with two at-signs (and a few test names) that the compiler emits
// where the language needs the runtime, plus "exception_unhandled_handler".
// They read their arguments and call runtime/object_runtime.h.
#pragma once

#include "runtime/builtin_signature.h"

// Registers the operators in their fixed order; the miscellaneous module's
// registration ends with it.
void ObjectRuntime_RegisterOperators();

void F_NewBSLObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NewBSLArray(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_This(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Global(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TryHook(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TryUnhook(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Throw(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FinishCatch(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_FinishFinally(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Print(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Fail(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TypeOfOperator(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_New(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Delete(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// exception_unhandled_handler(handler): sets the game's handler of uncaught
// exceptions (a method, a function index, or undefined for none) and returns
// the previous one.
void F_ExceptionUnhandledHandler(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceOfOperator(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Null(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NullObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Other(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_GetInstance(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NewObject(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_NewProperty(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_CopyStatic(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_SetStatic(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
