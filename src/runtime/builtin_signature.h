// The signature every built-in function has: the result cell, the instances
// the call runs on (self and other), the argument count and a contiguous array
// of argument values that the built-in does not own.
#pragma once

#include "runtime/rvalue.h"

class CInstance;

using BuiltinFunction = void (*)(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
