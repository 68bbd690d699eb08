// The engine side of the script array built-ins: new arrays, element
// stores, resizing, the range rule shared by every built-in that takes an
// offset and a length, and the sorts. Arrays are the runtime's RValueArray
// records (runtime/array.h); elements are copied in and out with their
// counts, never deep-copied.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/array.h"
#include "runtime/rvalue.h"

// --- New arrays and elements ---

// Makes `out` (released first) a new array of `length` elements, each the
// real 0, stamped with the current owner token; returns its record.
RValueArray* Array_NewValue(RValue* out, int32_t length);
// Stores a counted copy of the value into element index (below the length),
// with the array's holder as the collector's container.
void Array_StoreElement(RValueArray* array, int32_t index, const RValue* value);
// The same for a new string of the text.
void Array_StoreString(RValueArray* array, int32_t index, const char* text, uint32_t length);
// Sets the length: a negative size counts as 0; shrinking releases the dropped
// elements (they read as undefined) and keeps the capacity; growing raises
// the capacity to exactly the size when it is smaller, and the new elements
// read as the real 0.
void Array_Resize(RValueArray* array, int32_t size);

// --- The range rule ---

// The elements an offset and a length select of an array of `length` (or the
// characters of a text, for the string built-ins that walk them): start,
// start + step, ... (count of them). inBounds is false when a non-zero offset
// lies outside [-length, length); the built-in then warns and stops.
struct ArrayRange {
    bool inBounds = true;
    int32_t start = 0;
    int32_t step = 1;
    int32_t count = 0;

    // The lowest position selected: a backward selection read as one
    // interval upwards from there.
    int32_t Lowest() const { return step > 0 ? start : start - count + 1; }
};
// Without checkBounds an offset outside the array is clamped instead.
ArrayRange Array_SelectRange(int32_t length, double offset, double count, bool checkBounds = true);
// The range of an element array given as optional arguments: the offset at
// args[first] and the length at args[first + 1] when argc reaches them
// (read as reals), else their defaults.
ArrayRange Array_RangeFromArgs(int32_t length, int argc, RValue* args, int first);

// --- Arguments ---

// Reads argument n as an array (Arg_GetArray); false after the reader's
// error. A true answer may still give a null record (an array value without
// one), which the built-ins treat as empty.
bool Array_ReadArgument(RValue* args, int n, bool writable, RValueArray** out);
// Issues the range rule's warning "<name> :: index is not within the array
// bounds.\n".
void Array_WarnBounds(const char* name);
