// The signature every built-in function has: the result cell, the instances
// the call runs on (self and other), the argument count and a contiguous array
// of argument values that the built-in does not own.
#pragma once

#include "runtime/rvalue.h"

class CInstance;

using BuiltinFunction = void (*)(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);

// The head of every built-in's definition (and declaration): the signature
// above under the function's name. A body need not use every parameter.
#define BUILTIN(name)                                                                                        \
    void name([[maybe_unused]] RValue* result, [[maybe_unused]] CInstance* self,                           \
              [[maybe_unused]] CInstance* other, [[maybe_unused]] int argc, [[maybe_unused]] RValue* args)
