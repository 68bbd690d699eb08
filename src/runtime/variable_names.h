// The names of script variables: every named variable (instance, global or
// struct member) has one id, 100000 + n, shared by every object.
//
// This is the small run-time half of the name registry that the object model
// needs (find, add, name of an id). Loading the data file's name tables and
// the compiled-code name slots extends it.
#pragma once

#include <cstdint>

constexpr int32_t VARIABLE_NAMED_BASE = 100000;

// The id of a name, adding the name when it is new.
int32_t Variable_FindOrAddSlot(const char* name);
// The id of a known name, else the built-in variable of that name, else -1;
// adds nothing.
int32_t Variable_FindSlot(const char* name);
// The id of a name added at run time or load, or -1.
int32_t Variable_FindRunTimeSlot(const char* name);
// The name of an id, or "<unknown variable>".
const char* Variable_GetName(int32_t id);
