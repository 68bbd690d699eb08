// Plain script structs: what "{}" and "new" of an anonymous struct give.
#pragma once

#include "runtime/rvalue.h"

class KVObjectBase;

// Makes the output a new struct under the shared struct prototype (made on
// first use): extensible, the default property hooks, the class name
// "struct". Returns the struct.
KVObjectBase* Struct_CreatePlain(RValue* out);
