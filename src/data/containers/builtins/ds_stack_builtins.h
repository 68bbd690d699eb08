// The ds_stack built-ins. Stacks belong to the main thread; nothing here locks.
#pragma once

#include "runtime/builtin_signature.h"

void DsStack_RegisterBuiltins();
