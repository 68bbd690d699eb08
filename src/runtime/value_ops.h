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

#include <cmath>
#include <cstdint>
#include <type_traits>

#include "runtime/runtime_settings.h"
#include "runtime/rvalue.h"

// Each operator below is inline: when both operands are reals (and, where
// the general rules give the same result, both int32 or both int64) it works
// on the cell directly; every other pair of kinds goes to the general routine
// (the *General forms), which holds every rule and every error text. The
// result of a fast path is what the general routine gives: the flags of the
// left operand, the kind of the result.

// --- General routines ---
RValue* RValue_AddAssignGeneral(RValue* left, const RValue* right);
RValue* RValue_SubAssignGeneral(RValue* left, const RValue* right);
RValue* RValue_MulAssignGeneral(RValue* left, const RValue* right);
RValue* RValue_DivAssignGeneral(RValue* left, const RValue* right);
RValue* RValue_ModAssignGeneral(RValue* left, const RValue* right);
RValue* RValue_IncrementGeneral(RValue* value);
RValue* RValue_DecrementGeneral(RValue* value);
RValue* RValue_AddGeneral(RValue* result, const RValue* left, const RValue* right);
RValue* RValue_SubGeneral(RValue* result, const RValue* left, const RValue* right);
RValue* RValue_MulGeneral(RValue* result, const RValue* left, const RValue* right);
RValue* RValue_DivGeneral(RValue* result, const RValue* left, const RValue* right);
RValue* RValue_ModGeneral(RValue* result, const RValue* left, const RValue* right);

// --- Three-way comparison ---
constexpr int32_t COMPARE_LESS = -1;
constexpr int32_t COMPARE_EQUAL = 0;
constexpr int32_t COMPARE_GREATER = 1;  // also "simply different"
constexpr int32_t COMPARE_UNORDERED = -2;

// ordering: false for equality tests (no conversion errors, arrays compare
// silently), true for the ordering operators.
int32_t RValue_Compare(const RValue* left, const RValue* right, double epsilon, bool ordering);

namespace value_fast {

inline bool BothReal(const RValue* left, const RValue* right)
{
    return (RValue_Kind(left) | RValue_Kind(right)) == VALUE_REAL;
}
inline bool BothKind(const RValue* left, const RValue* right, uint32_t kind)
{
    return RValue_Kind(left) == kind && RValue_Kind(right) == kind;
}

inline RValue* PutReal(RValue* cell, double d, uint32_t flags)
{
    cell->real = d;
    cell->flags = flags;
    cell->kind = VALUE_REAL;
    return cell;
}
inline RValue* PutInt32(RValue* cell, int32_t i, uint32_t flags)
{
    cell->i64 = 0;
    cell->i32 = i;
    cell->flags = flags;
    cell->kind = VALUE_INT32;
    return cell;
}
inline RValue* PutInt64(RValue* cell, int64_t i, uint32_t flags)
{
    cell->i64 = i;
    cell->flags = flags;
    cell->kind = VALUE_INT64;
    return cell;
}

template <typename T>
inline int32_t Sign3(T a, T b)
{
    return (a > b) - (a < b);
}

// Two reals: a difference within epsilon is equal, NaN is unordered, and two
// infinities of the same sign are equal.
inline int32_t CompareReals(double left, double right, double epsilon)
{
    double d = left - right;
    if (d != d) {
        if (!(std::isinf(left) && std::isinf(right))) return COMPARE_UNORDERED;
        d = 0.0;
    }
    if (std::fabs(d) <= epsilon) return COMPARE_EQUAL;
    return d < 0 ? COMPARE_LESS : COMPARE_GREATER;
}

inline int32_t Compare(const RValue* left, const RValue* right, double epsilon, bool ordering)
{
    if (BothReal(left, right)) return CompareReals(left->real, right->real, epsilon);
    if (BothKind(left, right, VALUE_INT32)) return Sign3(RValue_Low32(left), RValue_Low32(right));
    if (BothKind(left, right, VALUE_INT64)) return Sign3(left->i64, right->i64);
    return RValue_Compare(left, right, epsilon, ordering);
}

inline RValue RealConstant(double x)
{
    RValue v;
    v.real = x;
    v.flags = 0;
    v.kind = VALUE_REAL;
    return v;
}
inline RValue Int32Constant(int32_t n)
{
    RValue v;
    v.i64 = 0;
    v.i32 = n;
    v.flags = 0;
    v.kind = VALUE_INT32;
    return v;
}
inline RValue Int64Constant(int64_t n)
{
    RValue v;
    v.i64 = n;
    v.flags = 0;
    v.kind = VALUE_INT64;
    return v;
}

// A constant operand as a cell, for the full expression that names it.
inline const RValue* Cell(const RValue& constant) { return &constant; }

inline bool AtMost(int32_t c) { return c == COMPARE_LESS || c == COMPARE_EQUAL; }
inline bool AtLeast(int32_t c) { return c == COMPARE_EQUAL || c == COMPARE_GREATER; }

// The operators' fast paths, one shape for all: what an operation does to
// two reals and, when the general rules give the same result for two int32
// or two int64 operands, to those (wrapping in two's complement). Integer
// division and every modulo by zero raise errors, so Div takes only reals and
// Mod only a real by a non-zero real.
enum class Op { Add, Sub, Mul, Div, Mod };

template <Op op>
inline double OnReals(double a, double b)
{
    if constexpr (op == Op::Add) return a + b;
    else if constexpr (op == Op::Sub) return a - b;
    else if constexpr (op == Op::Mul) return a * b;
    else if constexpr (op == Op::Div) return a / b;
    else return std::fmod(a, b);
}

template <Op op, typename Int>
inline Int OnIntegers(Int a, Int b)
{
    using Bits = std::make_unsigned_t<Int>;
    if constexpr (op == Op::Add) return static_cast<Int>(static_cast<Bits>(a) + static_cast<Bits>(b));
    else if constexpr (op == Op::Sub) return static_cast<Int>(static_cast<Bits>(a) - static_cast<Bits>(b));
    else return static_cast<Int>(static_cast<Bits>(a) * static_cast<Bits>(b));
}

// Writes left op right into `result` (which may be either operand) and
// answers true when the operation has a fast path for the operands' kinds;
// false leaves everything to the general routine. The result takes the left
// operand's flags.
template <Op op>
inline bool Try(RValue* result, const RValue* left, const RValue* right)
{
    if (BothReal(left, right) && (op != Op::Mod || right->real != 0.0)) {
        PutReal(result, OnReals<op>(left->real, right->real), left->flags);
        return true;
    }
    if constexpr (op == Op::Add || op == Op::Sub || op == Op::Mul) {
        if (BothKind(left, right, VALUE_INT32)) {
            PutInt32(result, OnIntegers<op>(RValue_Low32(left), RValue_Low32(right)), left->flags);
            return true;
        }
        if (BothKind(left, right, VALUE_INT64)) {
            PutInt64(result, OnIntegers<op>(left->i64, right->i64), left->flags);
            return true;
        }
    }
    return false;
}

}  // namespace value_fast

// --- Compound assignments ---
inline RValue* RValue_AddAssign(RValue* left, const RValue* right)
{
    return value_fast::Try<value_fast::Op::Add>(left, left, right) ? left : RValue_AddAssignGeneral(left, right);
}
inline RValue* RValue_SubAssign(RValue* left, const RValue* right)
{
    return value_fast::Try<value_fast::Op::Sub>(left, left, right) ? left : RValue_SubAssignGeneral(left, right);
}
inline RValue* RValue_MulAssign(RValue* left, const RValue* right)
{
    return value_fast::Try<value_fast::Op::Mul>(left, left, right) ? left : RValue_MulAssignGeneral(left, right);
}
inline RValue* RValue_DivAssign(RValue* left, const RValue* right)
{
    return value_fast::Try<value_fast::Op::Div>(left, left, right) ? left : RValue_DivAssignGeneral(left, right);
}
inline RValue* RValue_ModAssign(RValue* left, const RValue* right)
{
    return value_fast::Try<value_fast::Op::Mod>(left, left, right) ? left : RValue_ModAssignGeneral(left, right);
}
RValue* RValue_AddAssignInt(RValue* left, int32_t n);
RValue* RValue_AddAssignReal(RValue* left, double x);
inline RValue* RValue_Increment(RValue* value)
{
    if (RValue_Kind(value) == VALUE_REAL) return value_fast::PutReal(value, value->real + 1, value->flags);
    return RValue_IncrementGeneral(value);
}
inline RValue* RValue_Decrement(RValue* value)
{
    if (RValue_Kind(value) == VALUE_REAL) return value_fast::PutReal(value, value->real - 1, value->flags);
    return RValue_DecrementGeneral(value);
}

// --- Two-operand forms: result = left op right ---
inline RValue* RValue_Add(RValue* result, const RValue* left, const RValue* right)
{
    return value_fast::Try<value_fast::Op::Add>(result, left, right) ? result : RValue_AddGeneral(result, left, right);
}
inline RValue* RValue_Sub(RValue* result, const RValue* left, const RValue* right)
{
    return value_fast::Try<value_fast::Op::Sub>(result, left, right) ? result : RValue_SubGeneral(result, left, right);
}
inline RValue* RValue_Mul(RValue* result, const RValue* left, const RValue* right)
{
    return value_fast::Try<value_fast::Op::Mul>(result, left, right) ? result : RValue_MulGeneral(result, left, right);
}
inline RValue* RValue_Div(RValue* result, const RValue* left, const RValue* right)
{
    return value_fast::Try<value_fast::Op::Div>(result, left, right) ? result : RValue_DivGeneral(result, left, right);
}
inline RValue* RValue_Mod(RValue* result, const RValue* left, const RValue* right)
{
    return value_fast::Try<value_fast::Op::Mod>(result, left, right) ? result : RValue_ModGeneral(result, left, right);
}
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
// A value against a constant: an int or real constant compares as a real, an
// int64 constant as an int64.
inline bool RValue_Equal(const RValue* left, const RValue* right, double epsilon = g_CompareEpsilon)
{
    return value_fast::Compare(left, right, epsilon, false) == COMPARE_EQUAL;
}
inline bool RValue_NotEqual(const RValue* left, const RValue* right, double epsilon = g_CompareEpsilon)
{
    return value_fast::Compare(left, right, epsilon, false) != COMPARE_EQUAL;
}
inline bool RValue_Less(const RValue* left, const RValue* right, double epsilon = g_CompareEpsilon)
{
    return value_fast::Compare(left, right, epsilon, true) == COMPARE_LESS;
}
inline bool RValue_LessEqual(const RValue* left, const RValue* right, double epsilon = g_CompareEpsilon)
{
    return value_fast::AtMost(value_fast::Compare(left, right, epsilon, true));
}
inline bool RValue_Greater(const RValue* left, const RValue* right, double epsilon = g_CompareEpsilon)
{
    return value_fast::Compare(left, right, epsilon, true) == COMPARE_GREATER;
}
inline bool RValue_GreaterEqual(const RValue* left, const RValue* right, double epsilon = g_CompareEpsilon)
{
    return value_fast::AtLeast(value_fast::Compare(left, right, epsilon, true));
}
inline bool RValue_EqualInt(const RValue* left, int32_t n, double epsilon = g_CompareEpsilon)
{
    return RValue_Equal(left, value_fast::Cell(value_fast::RealConstant(n)), epsilon);
}
inline bool RValue_EqualInt64(const RValue* left, int64_t n, double epsilon = g_CompareEpsilon)
{
    return RValue_Equal(left, value_fast::Cell(value_fast::Int64Constant(n)), epsilon);
}
inline bool RValue_NotEqualInt(const RValue* left, int32_t n, double epsilon = g_CompareEpsilon)
{
    return RValue_NotEqual(left, value_fast::Cell(value_fast::RealConstant(n)), epsilon);
}
inline bool RValue_NotEqualZero64(const RValue* left, double epsilon = g_CompareEpsilon)
{
    return RValue_NotEqual(left, value_fast::Cell(value_fast::Int64Constant(0)), epsilon);
}
inline bool RValue_LessInt(const RValue* left, int32_t n, double epsilon = g_CompareEpsilon)
{
    return RValue_Less(left, value_fast::Cell(value_fast::RealConstant(n)), epsilon);
}
inline bool RValue_IntLess(int32_t n, const RValue* right, double epsilon = g_CompareEpsilon)
{
    return RValue_Less(value_fast::Cell(value_fast::RealConstant(n)), right, epsilon);
}
inline bool RValue_LessEqualInt(const RValue* left, int32_t n, double epsilon = g_CompareEpsilon)
{
    return RValue_LessEqual(left, value_fast::Cell(value_fast::RealConstant(n)), epsilon);
}
inline bool RValue_RealLessEqual(double x, const RValue* right, double epsilon = g_CompareEpsilon)
{
    return RValue_LessEqual(value_fast::Cell(value_fast::RealConstant(x)), right, epsilon);
}
inline bool RValue_GreaterInt(const RValue* left, int32_t n, double epsilon = g_CompareEpsilon)
{
    return RValue_Greater(left, value_fast::Cell(value_fast::RealConstant(n)), epsilon);
}
inline bool RValue_GreaterInt64(const RValue* left, int64_t n, double epsilon = g_CompareEpsilon)
{
    return RValue_Greater(left, value_fast::Cell(value_fast::Int64Constant(n)), epsilon);
}
inline bool RValue_IntGreater(int32_t n, const RValue* right, double epsilon = g_CompareEpsilon)
{
    return RValue_Greater(value_fast::Cell(value_fast::RealConstant(n)), right, epsilon);
}
inline bool RValue_GreaterEqualInt(const RValue* left, int32_t n, double epsilon = g_CompareEpsilon)
{
    return RValue_GreaterEqual(left, value_fast::Cell(value_fast::RealConstant(n)), epsilon);
}
inline bool RValue_GreaterEqualReal(const RValue* left, double x, double epsilon = g_CompareEpsilon)
{
    return RValue_GreaterEqual(left, value_fast::Cell(value_fast::RealConstant(x)), epsilon);
}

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
