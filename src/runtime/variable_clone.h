// Deep copies of script values: variable_clone, the variable copy of
// instance_copy, and the rebinding of methods inside a copy.
//
// A clone keeps the shape of what it copies: a container met twice (shared
// by two members, or holding itself) is cloned once, and both places refer
// to that one clone. Methods bound to something that was cloned are bound to
// its clone afterwards; methods bound to anything else keep their binding.
//
// Both the copy and the rebinding walk the data with a work list of their
// own rather than by native recursion, so the depth of the data (or a depth
// argument of two billion) never reaches the native stack; the order of
// visits is that of a depth-first walk, last array element first and members
// in map slot order.
//
// Main thread only; one clone at a time.
#pragma once

#include <cstdint>

#include "runtime/rvalue.h"

class KVObjectBase;
struct ObjectMap;

// The depth variable_clone uses without a second argument.
constexpr int32_t VARIABLE_CLONE_DEFAULT_DEPTH = 128;

// Clones `source` into `result` (released first) to the given depth: a
// container reached with depth < 0 is shared, not copied. Errors are raised
// with their runtime texts; an unset source leaves the result untouched.
void Variable_Clone(RValue* result, const RValue* source, int32_t depth);

// Copies clones of every variable of `source` into `target`: the instance
// copy, at depth 1. Built-in instance variables of an instance target go
// through their setters; every other id replaces the target's own entry with
// a cell from `newCell`. Methods bound to the source come out bound to the
// target.
void Variable_CloneInto(KVObjectBase* target, KVObjectBase* source, int32_t depth, RValue* (*newCell)());

// Rebinds the methods inside `value` (an array or object) to the clones the
// origin map names for their bound objects, to the given depth; each
// container and method is handled once (the visited set).
void Fixup_Scriptrefs(const RValue* value, int32_t depth, ObjectMap* origins, ObjectMap* visited);
