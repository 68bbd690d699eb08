// Reading and writing member cells that may hold a "Property" accessor: an
// engine-made object (kind 4) whose getter and setter serve the member.
//
// Only "Property" accessors are served here; every other cell is read and
// written as a plain value. Accessor pairs made by scripts and the property
// hooks are the property model's (runtime/property_model.h).
#pragma once

#include <cstdint>

#include "runtime/script_ref.h"

// The array index of a member access that indexes nothing.
constexpr int32_t PROPERTY_NO_INDEX = static_cast<int32_t>(0x80000000u);

// Member ids of a "Property" accessor.
constexpr int32_t PROPERTY_MEMBER_OWNER = 0;
constexpr int32_t PROPERTY_MEMBER_GETTER = 1;
constexpr int32_t PROPERTY_MEMBER_SETTER = 2;

// A new "Property" accessor (object kind 4, the default hooks, no
// prototype); a null owner means the accessing object.
KVObjectBase* Property_Create(KVObjectBase* owner, CompiledScriptFunction getter, CompiledScriptFunction setter);
// Whether the cell holds a "Property" accessor.
bool Property_IsAccessor(const RValue* cell);
// Copies the cell into the output (counted), or runs the accessor's getter.
void Property_ReadCell(RValue* out, const RValue* cell, KVObjectBase* self, int32_t arrayIndex);
// Assigns the value to the cell (release, counted copy), or runs the
// accessor's setter.
void Property_WriteCell(RValue* cell, const RValue* value, KVObjectBase* self, int32_t arrayIndex);
