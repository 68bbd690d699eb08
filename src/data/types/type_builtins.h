// The script built-ins that test a value's kind (the is_ family), name its
// type (typeof, instanceof, is_instanceof), convert it (real, bool, int64,
// ptr, string and its internal twin "@@string@@") and read a reference's
// text form back (handle_parse).
#pragma once

#include "runtime/builtin_signature.h"

// Registers the type tests, typeof, instanceof and is_instanceof in their
// fixed order, with the method built-ins at their place among them
// (after is_handle). They open the maths module's registration.
void Function_Type_RegisterTests();
// Registers the conversions (real to handle_parse); in the maths module they
// follow lerp.
void Function_Type_RegisterConversions();

void F_IsBool(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsReal(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsNumeric(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsString(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsArray(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsUndefined(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsInt32(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsInt64(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsPtr(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsStruct(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsCallable(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsHandle(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsMethod(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsNaN(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsInfinity(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_TypeOf(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_InstanceOf(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_IsInstanceOf(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

void F_Real(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Bool(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Int64(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_Ptr(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// string(x, ...): x's text, or x as a format for the texts of the others,
// with "{{" and "}}" collapsed.
void F_String(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
// "@@string@@": the same without collapsing braces (string templates).
void F_StringTemplate(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_HandleParse(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
