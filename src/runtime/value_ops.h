// The operators of compiled code. Compiled scripts never compute on RValues
// themselves: every arithmetic operation, comparison and increment is a call
// to one of these routines, and every call that passes arguments builds an
// ArgArray here.
//
// Compound assignments change their left operand in place and return it.
// The two-operand forms write a new value into `result`, a fresh cell whose
// old content is not released (compiled code passes an unused temporary);
// `result` may be the same cell as the right operand.
//
// Integer arithmetic wraps in two's complement. An integer division or modulo
// by zero raises its error and, when errors are suppressed, leaves the left
// operand unchanged; the smallest integer divided by -1 wraps to itself, and
// its remainder by -1 is 0.
#pragma once

#include <cstdint>

#include "runtime/runtime_settings.h"
#include "runtime/rvalue.h"

// --- Compound assignments ---
RValue* RValue_AddAssign(RValue* left, const RValue* right);
RValue* RValue_AddAssignInt(RValue* left, int32_t n);
RValue* RValue_AddAssignReal(RValue* left, double x);
RValue* RValue_SubAssign(RValue* left, const RValue* right);
RValue* RValue_MulAssign(RValue* left, const RValue* right);
RValue* RValue_DivAssign(RValue* left, const RValue* right);
RValue* RValue_ModAssign(RValue* left, const RValue* right);
RValue* RValue_Increment(RValue* value);
RValue* RValue_Decrement(RValue* value);

// --- Two-operand forms: result = left op right ---
RValue* RValue_Add(RValue* result, const RValue* left, const RValue* right);
RValue* RValue_Sub(RValue* result, const RValue* left, const RValue* right);
RValue* RValue_Mul(RValue* result, const RValue* left, const RValue* right);
RValue* RValue_Div(RValue* result, const RValue* left, const RValue* right);
RValue* RValue_Mod(RValue* result, const RValue* left, const RValue* right);
// value op int constant (the constant as an int32 value)
RValue* RValue_AddInt(RValue* result, const RValue* left, int32_t n);
RValue* RValue_SubInt(RValue* result, const RValue* left, int32_t n);
RValue* RValue_MulInt(RValue* result, const RValue* left, int32_t n);
// value op real constant
RValue* RValue_AddReal(RValue* result, const RValue* left, double x);
RValue* RValue_DivReal(RValue* result, const RValue* left, double x);
RValue* RValue_MulReal(RValue* result, const RValue* left, double x);
// int constant op value (the constant starts the result as a real)
RValue* RValue_IntAdd(RValue* result, int32_t n, const RValue* right);
RValue* RValue_IntSub(RValue* result, int32_t n, const RValue* right);
RValue* RValue_IntMul(RValue* result, int32_t n, const RValue* right);
// real constant op value
RValue* RValue_RealAdd(RValue* result, double x, const RValue* right);
RValue* RValue_RealMul(RValue* result, double x, const RValue* right);
// The script's integer division of a value by a constant. The result's flags
// are 0; a zero divisor raises "divide by zero" and, when suppressed, leaves
// the dividend (as an integer) in the result.
RValue* RValue_IntDivInt(RValue* result, const RValue* value, int32_t n);

// --- Comparison ---
// Three-way comparison results.
constexpr int32_t COMPARE_LESS = -1;
constexpr int32_t COMPARE_EQUAL = 0;
constexpr int32_t COMPARE_GREATER = 1;  // also "simply different"
constexpr int32_t COMPARE_UNORDERED = -2;

// ordering: false for equality tests (no conversion errors, arrays compare
// silently), true for the ordering operators.
int32_t RValue_Compare(const RValue* left, const RValue* right, double epsilon, bool ordering);

bool RValue_Equal(const RValue* left, const RValue* right, double epsilon = g_CompareEpsilon);
bool RValue_EqualInt(const RValue* left, int32_t n, double epsilon = g_CompareEpsilon);
bool RValue_EqualInt64(const RValue* left, int64_t n, double epsilon = g_CompareEpsilon);
bool RValue_NotEqual(const RValue* left, const RValue* right, double epsilon = g_CompareEpsilon);
bool RValue_NotEqualInt(const RValue* left, int32_t n, double epsilon = g_CompareEpsilon);
bool RValue_NotEqualZero64(const RValue* left, double epsilon = g_CompareEpsilon);
bool RValue_Less(const RValue* left, const RValue* right, double epsilon = g_CompareEpsilon);
bool RValue_LessInt(const RValue* left, int32_t n, double epsilon = g_CompareEpsilon);
bool RValue_IntLess(int32_t n, const RValue* right, double epsilon = g_CompareEpsilon);
bool RValue_LessEqual(const RValue* left, const RValue* right, double epsilon = g_CompareEpsilon);
bool RValue_LessEqualInt(const RValue* left, int32_t n, double epsilon = g_CompareEpsilon);
bool RValue_RealLessEqual(double x, const RValue* right, double epsilon = g_CompareEpsilon);
bool RValue_Greater(const RValue* left, const RValue* right, double epsilon = g_CompareEpsilon);
bool RValue_GreaterInt(const RValue* left, int32_t n, double epsilon = g_CompareEpsilon);
bool RValue_GreaterInt64(const RValue* left, int64_t n, double epsilon = g_CompareEpsilon);
bool RValue_IntGreater(int32_t n, const RValue* right, double epsilon = g_CompareEpsilon);
bool RValue_GreaterEqual(const RValue* left, const RValue* right, double epsilon = g_CompareEpsilon);
bool RValue_GreaterEqualInt(const RValue* left, int32_t n, double epsilon = g_CompareEpsilon);
bool RValue_GreaterEqualReal(const RValue* left, double x, double epsilon = g_CompareEpsilon);

// --- Strings ---
// left = left text + right text (a new record; the old one is released).
void String_ConcatAssign(RValue* left, const RValue* right);
// left (a number n) becomes the right operand's text repeated n times.
void String_Repeat(RValue* left, const RValue* right);

// Raises "invalid type for <op> lhs=... (type=...), rhs=... (type=...)".
void RValue_TypeError(const char* op, const RValue* left, const RValue* right);

// --- Argument arrays ---
// One block holds `count` pointers followed by the `count` values; args[i]
// points at value i. The array owns the block and the values.
struct ArgArray {
    int32_t count;
    RValue** args;
};

// count = max(count, minimum); the first values are counted copies of the
// given ones (a null pointer gives undefined), the rest are undefined.
void ArgArray_Init(ArgArray* array, int32_t count, int32_t minimum, const RValue* const* values);
// Releases every value and frees the block; the array is left empty.
void ArgArray_Free(ArgArray* array);
