// Reading and writing variables of whatever a value names: a struct or
// instance held in a value, an instance id, an object index (the instances
// of that object and of the objects derived from it), or a special id: -3
// all active instances, -4 noone, -5 the global struct. Variables live in
// the object's variable map; built-in instance variables go through their
// getters and setters; an array index selects an element through the indexed
// access of runtime/array.h.
//
// Instances count for a look-up through an id when their flags have none of
// destroyed, deactivated and being destroyed; one named by its instance id
// only needs to be neither destroyed nor being destroyed.
//
// The read operations take two flags that go on to the indexed access:
// `create` (the element access's reference mode: a missing variable is made a
// new empty array, and a variable that is not an array is made one) and
// `read` (its growth).
//
// Failed reads are reported with the exact texts of the engine, through
// Error_Raise: the index error, "Unable to find any instance for object
// index '%d' name '%s'", or the plain "Variable Get" failure.
//
// Main thread only.
#pragma once

#include <cstdint>

#include "runtime/rvalue.h"

class CInstance;
class ITypedBuffer;
class KVObjectBase;

// --- Reads ---

bool Variable_GetOnObject(KVObjectBase* object, int32_t id, int32_t arrayIndex, RValue* out, bool create, bool read);
bool Variable_GetOnObjectIndex(int32_t objectIndex, int32_t id, int32_t arrayIndex, RValue* out, bool create,
                               bool read);
// -3, an instance id or an object index; false without a report.
bool Variable_GetOnIdOrObjectIndex(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool create,
                                   bool read);
// The special ids as well (-4 gives undefined, -5 the global struct); a
// failure is reported.
bool Variable_GetFromIdOrObjectIndex(int32_t target, int32_t id, int32_t arrayIndex, RValue* out, bool create,
                                     bool read);
bool Variable_GetByIdOrReport(int32_t target, int32_t id, int32_t arrayIndex, RValue* out);
// An object value, else a number read as an id; failures are reported.
bool Variable_GetFromTarget(const RValue* target, int32_t id, int32_t arrayIndex, RValue* out, bool create,
                            bool read);
// As above, with -1 and -2 naming self and other.
bool Variable_GetByTargetId(const RValue* target, int32_t id, int32_t arrayIndex, RValue* out, KVObjectBase* self,
                            KVObjectBase* other);

// --- Writes ---

// A variable of one object: refused writes to managed objects (while
// Rollback_ManagedChecks says so: none in a read-only region, and no
// reference to an unmanaged instance),
// built-in instance variables through their setters, every other variable in
// the object's own cell (or a "Property" accessor of its prototype).
bool Variable_SetOnObject(KVObjectBase* object, int32_t id, int32_t arrayIndex, const RValue* value);
// Every instance -3 or an object index names, or the instance of an id;
// reports when there is none. The result is that of the last write.
bool Variable_SetOnIdOrObjectIndex(int32_t target, int32_t id, int32_t arrayIndex, const RValue* value);
// The same instances written straight into their own cells: no built-in
// variables, no managed-object checks, no reports. False for negative ids
// other than -3.
bool Variable_AssignOnIdOrObjectIndex(int32_t target, int32_t id, int32_t arrayIndex, const RValue* value);
bool Variable_SetOnTarget(const RValue* target, int32_t id, int32_t arrayIndex, const RValue* value);
bool Variable_SetByTargetId(const RValue* target, int32_t id, int32_t arrayIndex, const RValue* value);
// A variable of the global struct; a cell that was unset gets flags 7.
bool Variable_SetGlobal(int32_t id, int32_t arrayIndex, const RValue* value);

// The first live instance an id or object index names, or null after the
// report "Unable to find any instance for object index '%d' name '%s'".
CInstance* Instance_FindFirstOrReport(int32_t target);

// --- Failure flags ---

// Set when an id named no live instance; the reads clear it first.
bool Variable_NoInstanceFlag();
void Variable_ClearNoInstanceFlag();
