// The ds_queue built-ins. Queues belong to the main thread; nothing here locks.
#pragma once

#include "runtime/builtin_signature.h"

void DsQueue_RegisterBuiltins();
