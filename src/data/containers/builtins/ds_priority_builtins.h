// The ds_priority built-ins. Priority queues belong to the main thread;
// nothing here locks.
#pragma once

#include "runtime/builtin_signature.h"

void DsPriority_RegisterBuiltins();
