// Calling what a built-in received as a callback: a method value, or a
// number naming a function, as the higher-order built-ins and string_foreach
// do. A method bound to a struct or instance runs with that object as self
// and the caller's self as other; an unbound one runs with the caller's self
// and other. Errors raised by the callee propagate to the caller.
#pragma once

#include <cstdint>

#include "runtime/rvalue.h"

class CInstance;

// Calls with the values as the arguments; the callee's return value replaces
// what result held.
void Callable_Call(CInstance* self, CInstance* other, RValue* result, const RValue* callable, int32_t argc,
                   RValue* args);
