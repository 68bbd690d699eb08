// The script built-ins of method values: method, method_get_index,
// method_get_self and method_call. They read their arguments and call
// data/methods/method_values.h.
#pragma once

#include "runtime/builtin_signature.h"

// Registers the four built-ins in their fixed order; in the maths module
// they follow is_handle.
void Function_Method_Register();

// method(context, function): a method of the function bound to the context
// (undefined: unbound, and cached for a function index).
void F_MethodBind(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MethodGetIndex(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MethodGetSelf(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_MethodCall(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
