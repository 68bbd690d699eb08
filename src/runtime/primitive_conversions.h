// The script's conversions of values to primitives, numbers, strings and
// booleans, as the object model sees them: objects turn into primitives
// through their "valueOf" and "toString" members, number text is read the way
// the script language reads it (white space around, hexadecimal after "0x",
// Infinity spelled out), and numbers print as the shortest text that reads
// back to the same real.
//
// The conversions that can run script code return a status:
// CONVERT_OK, CONVERT_FAILED, or CONVERT_EXCEPTION when a script exception is
// unwinding bytecode frames (the output is then left as it was).
//
// Main thread only.
#pragma once

#include <locale.h>

#include <cstdint>

#include "runtime/rvalue.h"

class KVObjectBase;

// The C numeric locale, so that a process locale with a decimal comma never
// changes what number text means.
locale_t Text_NumericLocale();

// Whether a value of that kind is read as a number without parsing text:
// reals, int32, int64, bools and references (how ids and function indexes
// arrive).
inline bool Kind_IsNumeric(uint32_t kind)
{
    return kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
           kind == VALUE_REF;
}

constexpr int32_t CONVERT_OK = 0;
constexpr int32_t CONVERT_FAILED = 1;
constexpr int32_t CONVERT_EXCEPTION = 2;

// Conversion hints: which of "toString" and "valueOf" an object is asked
// first. They are value kinds: a number (real, int32, int64) or a string.
constexpr int32_t HINT_NUMBER = VALUE_REAL;
constexpr int32_t HINT_STRING = VALUE_STRING;

// A primitive copy (counted) of a value into `out`; an object goes through
// Object_DefaultValue. Arrays, pointers, vectors, accessors, iterators and
// unset values raise "unhandled type for F_JS_ToPrimitive (%d)" and fail.
int32_t F_JS_ToPrimitive(RValue* out, const RValue* value, int32_t hint);
// The primitive an object stands for: "toString" then "valueOf" for the
// string hint (and for "Date" objects unless the hint is a number kind),
// "valueOf" alone otherwise. Each member that is a method is called with the
// object (or the method's bound self) as self; the first primitive result
// wins. None: the real NaN.
int32_t Object_DefaultValue(KVObjectBase* object, RValue* out, int32_t hint);

// The number of a value (a real unless said otherwise): reals and bools as
// they are, int32 and references by their low 32 bits, int64 as a real, null
// and undefined 0, an instance its id, any other object its primitive's
// number, and text by the script's number rule. Hexadecimal text gives an
// int64 when it does not fit 32 bits or keepInt64 is set. Other kinds leave
// `out` as it was.
int32_t RValue_StringToNumber(RValue* out, const RValue* value, bool keepInt64);
// The number text rule alone: the result of reading the UTF-8 text.
void String_ToNumber(RValue* out, const char* text, bool keepInt64);
// The string value of a value: numbers as the shortest round-trip text
// ("NaN", "Infinity", "-Infinity", "0" for either zero), strings shared,
// "undefined", "null", "true"/"false", objects through their primitive,
// "[[unknown]]" for other kinds. `out` starts unset.
int32_t RValue_ToStringValue(RValue* out, const RValue* value);

// Whether the value is a method object. Primitives and unset values are not;
// arrays, pointers, vectors, accessors and iterators raise
// "unhandled type for JS_IsCallable %d".
bool JS_IsCallable(const RValue* value);
bool Object_IsMethod(const KVObjectBase* object);
// Reads a boolean from text: number text is true above 0.5, otherwise "true"
// or "false" in any case. False (out untouched) for any other text.
bool String_ParseBool(const char* text, bool* out);
// True when every exponent bit is set (infinities and NaNs).
bool Real_IsNaNOrInfinite(double real);
// Whether c is one of the first `base` digits of 0-9a-z (or 0-9A-Z).
bool Char_IsDigitOfBase(uint32_t c, int32_t base);
// The white space of number text: 32, 9..13, 160, U+2028, and above 160 the
// code points of the categories Mc, Zs, Zl, Zp, Cc, Cf, Cs and Co.
bool Char_IsSpace(uint32_t c);
