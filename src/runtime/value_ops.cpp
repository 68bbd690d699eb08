#include "runtime/value_ops.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

#include "runtime/error.h"
#include "runtime/memory_manager.h"
#include "runtime/primitive_conversions.h"
#include "runtime/value_text.h"

namespace {

// Bit 31 of a record's length marks a literal, so no text may be longer.
constexpr uint64_t kMaxStringLength = RValueString::LITERAL_BIT - 1;

// --- Integer arithmetic with two's-complement wrap-around, free of UB ---

template <typename S>
S WrapAdd(S a, S b)
{
    using U = std::make_unsigned_t<S>;
    return static_cast<S>(static_cast<U>(a) + static_cast<U>(b));
}

template <typename S>
S WrapSub(S a, S b)
{
    using U = std::make_unsigned_t<S>;
    return static_cast<S>(static_cast<U>(a) - static_cast<U>(b));
}

template <typename S>
S WrapMul(S a, S b)
{
    using U = std::make_unsigned_t<S>;
    return static_cast<S>(static_cast<U>(a) * static_cast<U>(b));
}

// Quotient truncated toward zero; b is not zero. The smallest integer divided
// by -1 wraps to itself instead of trapping.
template <typename S>
S WrapQuot(S a, S b)
{
    using U = std::make_unsigned_t<S>;
    if (b == -1) return static_cast<S>(U{0} - static_cast<U>(a));
    return a / b;
}

// Remainder with the sign of the dividend; b is not zero.
template <typename S>
S WrapRem(S a, S b)
{
    if (b == -1) return 0;
    return a % b;
}

template <typename T>
int32_t Sign3(T a, T b)
{
    return (a > b) - (a < b);
}

// --- Real conversions that are defined for every input ---

// The nearest float, as IEEE rounding gives it, without relying on the
// language for values beyond the float range.
float RealToFloat(double d)
{
    constexpr double kFloatMax = std::numeric_limits<float>::max();
    constexpr double kOverflow = 0x1.ffffffp127;  // float max + half an ulp rounds to infinity
    constexpr float kInf = std::numeric_limits<float>::infinity();
    if (std::isnan(d)) return std::numeric_limits<float>::quiet_NaN();
    if (d > kFloatMax) return d >= kOverflow ? kInf : std::numeric_limits<float>::max();
    if (d < -kFloatMax) return d <= -kOverflow ? -kInf : -std::numeric_limits<float>::max();
    return static_cast<float>(d);
}

// --- Cell helpers ---

// Stores of a number into a cell that holds no counted payload; the flags stay.
inline void StoreReal(RValue* v, double d)
{
    v->real = d;
    v->kind = VALUE_REAL;
}

inline void StoreInt32(RValue* v, int32_t i)
{
    v->i64 = 0;
    v->i32 = i;
    v->kind = VALUE_INT32;
}

inline void StoreInt64(RValue* v, int64_t i)
{
    v->i64 = i;
    v->kind = VALUE_INT64;
}

inline bool IsNumberKind(uint32_t kind)
{
    return kind == VALUE_REAL || kind == VALUE_BOOL || kind == VALUE_INT32 || kind == VALUE_INT64;
}

RValue CountedCopy(const RValue* source)
{
    RValue v;
    RValue_CopyRef(&v, source);
    return v;
}

// Runs a compound assignment on a working copy and hands the outcome to
// `result`; when the assignment throws, the copy's reference is dropped.
template <typename Assign>
RValue* ComputeInto(RValue* result, RValue start, Assign assign)
{
    try {
        assign(&start);
    } catch (...) {
        RValue_Release(&start);
        throw;
    }
    *result = start;
    return result;
}

// A string value's text and length; a non-string, a null record or a null
// text read as the empty text.
struct TextView {
    const char* text;
    size_t length;
};

TextView TextOf(const RValue* v)
{
    if (RValue_Kind(v) == VALUE_STRING && v->str && v->str->text) return {v->str->text, v->str->Length()};
    return {RValue_EmptyText, 0};
}

bool HasText(const RValue* v) { return RValue_Kind(v) == VALUE_STRING && v->str && v->str->text; }

// A text block of length + 1 bytes, or null (after the raised error returned)
// when no string could hold that many characters.
char* AllocText(uint64_t length)
{
    if (length > kMaxStringLength) {
        MemoryManager_RaiseAllocationFailed(length + 1);
        return nullptr;
    }
    return static_cast<char*>(Code_Alloc(static_cast<size_t>(length) + 1));
}

// --- Comparison pieces ---

// |d| <= epsilon is equal; a NaN d counts as different.
inline int32_t RealRule(double d, double epsilon)
{
    if (std::fabs(d) <= epsilon) return COMPARE_EQUAL;
    return d < 0 ? COMPARE_LESS : COMPARE_GREATER;
}

// Two infinities of the same sign are equal although their difference is NaN.
inline double RealDifference(double left, double right)
{
    double d = left - right;
    if (std::isnan(d) && std::isinf(left) && std::isinf(right)) return 0.0;
    return d;
}

inline int32_t CompareReals(double left, double right, double epsilon)
{
    double d = RealDifference(left, right);
    if (std::isnan(d)) return COMPARE_UNORDERED;
    return RealRule(d, epsilon);
}

// A real against a 32-bit integer meets in single precision, so that an
// integer and the real it rounds to compare equal.
inline int32_t CompareAsFloats(float left, float right, double epsilon)
{
    float d = left - right;
    return RealRule(static_cast<double>(d), epsilon);
}

int32_t UnsetCompare()
{
    Error_Raise("Cannot compare unset variables");
    return COMPARE_EQUAL;
}

int32_t IllegalArrayUse(bool ordering)
{
    if (ordering) Error_Raise("Illegal array use");
    return COMPARE_GREATER;
}

// Equal objects or pointers give 0; otherwise the order is by address, the
// lower address on the left giving 1.
int32_t ComparePointers(const void* left, const void* right)
{
    auto l = reinterpret_cast<uintptr_t>(left);
    auto r = reinterpret_cast<uintptr_t>(right);
    if (l == r) return COMPARE_EQUAL;
    return l < r ? COMPARE_GREATER : COMPARE_LESS;
}

int32_t CompareStrings(const RValue* left, const RValue* right)
{
    bool leftText = HasText(left);
    bool rightText = HasText(right);
    TextView l = TextOf(left);
    TextView r = TextOf(right);
    // A missing text equals the empty text and differs from any other.
    if (!leftText) return r.length == 0 ? COMPARE_EQUAL : COMPARE_GREATER;
    if (!rightText) return l.length == 0 ? COMPARE_EQUAL : COMPARE_GREATER;
    size_t common = l.length < r.length ? l.length : r.length;
    int c = std::memcmp(l.text, r.text, common);
    if (c != 0) return c < 0 ? COMPARE_LESS : COMPARE_GREATER;
    return Sign3(l.length, r.length);
}

// A string against a number kind: the text is read in the number's family and
// stands in for the string. An unreadable text is simply different, and an
// error only for the ordering operators.
int32_t CompareStringWithNumber(const RValue* left, const RValue* right, double epsilon, bool ordering)
{
    const bool stringOnLeft = RValue_Kind(left) == VALUE_STRING;
    const RValue* str = stringOnLeft ? left : right;
    const RValue* num = stringOnLeft ? right : left;
    const char* text = TextOf(str).text;
    switch (RValue_Kind(num)) {
    case VALUE_REAL: {
        double parsed = 0.0;
        if (!String_ParseNumber(text, &parsed)) {
            if (ordering) Error_Raise("unable to convert string \"%s\" to float", text);
            return COMPARE_GREATER;
        }
        double d = stringOnLeft ? RealDifference(parsed, num->real) : RealDifference(num->real, parsed);
        return RealRule(d, epsilon);
    }
    case VALUE_INT32:
    case VALUE_REF:
    case VALUE_INT64: {
        int64_t parsed = 0;
        if (!String_ParseInt64(text, &parsed)) {
            if (ordering) Error_Raise("unable to convert string \"%s\" to int64", text);
            return COMPARE_GREATER;
        }
        if (RValue_Kind(num) == VALUE_INT64)
            return stringOnLeft ? Sign3(parsed, num->i64) : Sign3(num->i64, parsed);
        int32_t low = static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(parsed)));
        return stringOnLeft ? Sign3(low, RValue_Low32(num)) : Sign3(RValue_Low32(num), low);
    }
    case VALUE_BOOL: {
        bool parsed = false;
        if (!String_ParseBool(text, &parsed)) {
            if (ordering) Error_Raise("unable to convert string \"%s\" to bool", text);
            return COMPARE_GREATER;
        }
        int32_t b = Real_ToInt32(num->real);
        int32_t p = parsed ? 1 : 0;
        return stringOnLeft ? Sign3(p, b) : Sign3(b, p);
    }
    default:
        return COMPARE_GREATER;
    }
}

// Holds the text of one operand of a type error; freed however the raise ends.
class OperandText {
public:
    explicit OperandText(const RValue* v)
    {
        // An unset operand has no text; asking for one would raise an error
        // of its own and hide the type error.
        if (RValue_Kind(v) != VALUE_UNSET) m_builder.AppendValue(v);
    }
    ~OperandText() { m_builder.Free(); }
    OperandText(const OperandText&) = delete;
    OperandText& operator=(const OperandText&) = delete;

    const char* Text() const { return m_builder.text ? m_builder.text : RValue_EmptyText; }

private:
    TextBuilder m_builder{};
};

RValue* Step(RValue* v, int32_t delta, const char* op)
{
    switch (RValue_Kind(v)) {
    case VALUE_STRING: {
        double d = RValue_ToReal(v);
        RValue_SetReal(v, d + delta);
        break;
    }
    case VALUE_INT32:
        StoreInt32(v, WrapAdd(RValue_Low32(v), delta));
        break;
    case VALUE_INT64:
        StoreInt64(v, WrapAdd(v->i64, static_cast<int64_t>(delta)));
        break;
    case VALUE_REAL:
    case VALUE_BOOL:
        StoreReal(v, v->real + delta);
        break;
    default:
        RValue_TypeError(op, v, v);
        break;
    }
    return v;
}

}  // namespace

// --- Compound assignments ---

RValue* RValue_AddAssignGeneral(RValue* left, const RValue* right)
{
    const uint32_t rk = RValue_Kind(right);
    switch (RValue_Kind(left)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        StoreReal(left, left->real + RValue_ToReal(right));
        break;
    case VALUE_STRING:
        if (rk == VALUE_STRING) String_ConcatAssign(left, right);
        else Error_Raise("unable to add a number to string");
        break;
    case VALUE_INT32:
        if (rk == VALUE_REAL) StoreReal(left, RValue_Low32(left) + right->real);
        else if (rk == VALUE_INT64) StoreInt64(left, WrapAdd(static_cast<int64_t>(RValue_Low32(left)), right->i64));
        else StoreInt32(left, WrapAdd(RValue_Low32(left), RValue_ToInt32(right)));
        break;
    case VALUE_INT64:
        if (rk == VALUE_REAL) StoreReal(left, static_cast<double>(left->i64) + right->real);
        else StoreInt64(left, WrapAdd(left->i64, RValue_ToInt64(right)));
        break;
    default:
        RValue_TypeError("+=", left, right);
        break;
    }
    return left;
}

RValue* RValue_SubAssignGeneral(RValue* left, const RValue* right)
{
    const uint32_t rk = RValue_Kind(right);
    switch (RValue_Kind(left)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        StoreReal(left, left->real - RValue_ToReal(right));
        break;
    case VALUE_STRING: {
        double l = RValue_ToReal(left);
        double r = RValue_ToReal(right);
        RValue_SetReal(left, l - r);
        break;
    }
    case VALUE_INT32:
        if (rk == VALUE_REAL) StoreReal(left, RValue_Low32(left) - right->real);
        else if (rk == VALUE_INT64) StoreInt64(left, WrapSub(static_cast<int64_t>(RValue_Low32(left)), right->i64));
        else StoreInt32(left, WrapSub(RValue_Low32(left), RValue_ToInt32(right)));
        break;
    case VALUE_INT64:
        if (rk == VALUE_REAL) StoreReal(left, static_cast<double>(left->i64) - right->real);
        else StoreInt64(left, WrapSub(left->i64, RValue_ToInt64(right)));
        break;
    default:
        RValue_TypeError("-=", left, right);
        break;
    }
    return left;
}

RValue* RValue_MulAssignGeneral(RValue* left, const RValue* right)
{
    const uint32_t lk = RValue_Kind(left);
    const uint32_t rk = RValue_Kind(right);
    if (rk == VALUE_STRING && IsNumberKind(lk)) {
        String_Repeat(left, right);
        return left;
    }
    switch (lk) {
    case VALUE_REAL:
    case VALUE_BOOL:
        StoreReal(left, left->real * RValue_ToReal(right));
        break;
    case VALUE_INT32:
        if (rk == VALUE_INT32) StoreInt32(left, WrapMul(RValue_Low32(left), RValue_Low32(right)));
        else if (rk == VALUE_INT64) StoreInt64(left, WrapMul(static_cast<int64_t>(RValue_Low32(left)), right->i64));
        else StoreReal(left, RValue_Low32(left) * RValue_ToReal(right));
        break;
    case VALUE_INT64:
        if (rk == VALUE_INT32) StoreInt64(left, WrapMul(left->i64, static_cast<int64_t>(RValue_Low32(right))));
        else if (rk == VALUE_INT64) StoreInt64(left, WrapMul(left->i64, right->i64));
        else StoreReal(left, static_cast<double>(left->i64) * RValue_ToReal(right));
        break;
    default:
        RValue_TypeError("*=", left, right);
        break;
    }
    return left;
}

RValue* RValue_DivAssignGeneral(RValue* left, const RValue* right)
{
    const uint32_t rk = RValue_Kind(right);
    switch (RValue_Kind(left)) {
    case VALUE_REAL:
    case VALUE_BOOL:
        if (rk == VALUE_PTR) RValue_TypeError("/=", left, right);
        else StoreReal(left, left->real / RValue_ToReal(right));
        break;
    case VALUE_STRING: {
        double l = RValue_ToReal(left);
        double r = RValue_ToReal(right);
        RValue_SetReal(left, l / r);
        break;
    }
    case VALUE_INT32:
        if (rk == VALUE_INT32) {
            int32_t divisor = RValue_Low32(right);
            if (divisor == 0) Error_Raise("divide by zero");
            else StoreInt32(left, WrapQuot(RValue_Low32(left), divisor));
        } else if (rk == VALUE_INT64) {
            if (right->i64 == 0) Error_Raise("divide by zero");
            else StoreInt64(left, WrapQuot(static_cast<int64_t>(RValue_Low32(left)), right->i64));
        } else if (rk == VALUE_PTR) {
            RValue_TypeError("/=", left, right);
        } else {
            StoreReal(left, RValue_Low32(left) / RValue_ToReal(right));
        }
        break;
    case VALUE_INT64:
        if (rk == VALUE_INT32 || rk == VALUE_INT64) {
            int64_t divisor = rk == VALUE_INT32 ? RValue_Low32(right) : right->i64;
            if (divisor == 0) Error_Raise("divide by zero");
            else StoreInt64(left, WrapQuot(left->i64, divisor));
        } else if (rk == VALUE_PTR) {
            RValue_TypeError("/=", left, right);
        } else {
            StoreReal(left, static_cast<double>(left->i64) / RValue_ToReal(right));
        }
        break;
    default:
        RValue_TypeError("/=", left, right);
        break;
    }
    return left;
}

RValue* RValue_ModAssignGeneral(RValue* left, const RValue* right)
{
    const uint32_t lk = RValue_Kind(left);
    const uint32_t rk = RValue_Kind(right);
    if (rk == VALUE_PTR && IsNumberKind(lk)) {
        RValue_TypeError("%=", left, right);
        return left;
    }
    // A real modulo by zero raises and, when the error returns, stores the
    // floating remainder (NaN).
    auto realDivisor = [right]() {
        double divisor = RValue_ToReal(right);
        if (divisor == 0.0) Error_Raise("unable to mod by 0");
        return divisor;
    };
    switch (lk) {
    case VALUE_REAL:
    case VALUE_BOOL: {
        double divisor = realDivisor();
        StoreReal(left, std::fmod(left->real, divisor));
        break;
    }
    case VALUE_STRING: {
        double divisor = realDivisor();
        double l = RValue_ToReal(left);
        RValue_SetReal(left, std::fmod(l, divisor));
        break;
    }
    case VALUE_INT32:
        if (rk == VALUE_INT32) {
            int32_t divisor = RValue_Low32(right);
            if (divisor == 0) Error_Raise("unable to mod by 0");
            else StoreInt32(left, WrapRem(RValue_Low32(left), divisor));
        } else if (rk == VALUE_INT64) {
            if (right->i64 == 0) Error_Raise("unable to mod by 0");
            else StoreInt64(left, WrapRem(static_cast<int64_t>(RValue_Low32(left)), right->i64));
        } else {
            double divisor = realDivisor();
            StoreReal(left, std::fmod(static_cast<double>(RValue_Low32(left)), divisor));
        }
        break;
    case VALUE_INT64:
        if (rk == VALUE_INT32 || rk == VALUE_INT64) {
            int64_t divisor = rk == VALUE_INT32 ? RValue_Low32(right) : right->i64;
            if (divisor == 0) Error_Raise("unable to mod by 0");
            else StoreInt64(left, WrapRem(left->i64, divisor));
        } else {
            double divisor = realDivisor();
            StoreReal(left, std::fmod(static_cast<double>(left->i64), divisor));
        }
        break;
    default:
        RValue_TypeError("%=", left, right);
        break;
    }
    return left;
}

RValue* RValue_AddAssignInt(RValue* left, int32_t n)
{
    switch (RValue_Kind(left)) {
    case VALUE_STRING:
        Error_Raise("unable to add a number to string");
        break;
    case VALUE_INT32:
        StoreInt32(left, WrapAdd(RValue_Low32(left), n));
        break;
    case VALUE_INT64:
        StoreInt64(left, WrapAdd(left->i64, static_cast<int64_t>(n)));
        break;
    case VALUE_REAL:
    case VALUE_BOOL:
        StoreReal(left, left->real + n);
        break;
    default: {
        RValue constant = value_fast::RealConstant(n);
        RValue_TypeError("+=", left, &constant);
        break;
    }
    }
    return left;
}

RValue* RValue_AddAssignReal(RValue* left, double x)
{
    switch (RValue_Kind(left)) {
    case VALUE_STRING:
        Error_Raise("unable to add a number to string");
        break;
    case VALUE_INT32:
        StoreReal(left, RValue_Low32(left) + x);
        break;
    case VALUE_INT64:
        StoreReal(left, static_cast<double>(left->i64) + x);
        break;
    case VALUE_REAL:
    case VALUE_BOOL:
        StoreReal(left, left->real + x);
        break;
    default: {
        RValue constant = value_fast::RealConstant(x);
        RValue_TypeError("+=", left, &constant);
        break;
    }
    }
    return left;
}

RValue* RValue_IncrementGeneral(RValue* value) { return Step(value, 1, "++"); }
RValue* RValue_DecrementGeneral(RValue* value) { return Step(value, -1, "--"); }

// --- Two-operand forms ---

RValue* RValue_AddGeneral(RValue* result, const RValue* left, const RValue* right)
{
    return ComputeInto(result, CountedCopy(left), [right](RValue* v) { RValue_AddAssign(v, right); });
}

RValue* RValue_SubGeneral(RValue* result, const RValue* left, const RValue* right)
{
    return ComputeInto(result, CountedCopy(left), [right](RValue* v) { RValue_SubAssign(v, right); });
}

RValue* RValue_MulGeneral(RValue* result, const RValue* left, const RValue* right)
{
    return ComputeInto(result, CountedCopy(left), [right](RValue* v) { RValue_MulAssign(v, right); });
}

RValue* RValue_DivGeneral(RValue* result, const RValue* left, const RValue* right)
{
    return ComputeInto(result, CountedCopy(left), [right](RValue* v) { RValue_DivAssign(v, right); });
}

RValue* RValue_ModGeneral(RValue* result, const RValue* left, const RValue* right)
{
    return ComputeInto(result, CountedCopy(left), [right](RValue* v) { RValue_ModAssign(v, right); });
}

RValue* RValue_AddInt(RValue* result, const RValue* left, int32_t n)
{
    RValue constant = value_fast::Int32Constant(n);
    return ComputeInto(result, CountedCopy(left), [&constant](RValue* v) { RValue_AddAssign(v, &constant); });
}

RValue* RValue_SubInt(RValue* result, const RValue* left, int32_t n)
{
    RValue constant = value_fast::Int32Constant(n);
    return ComputeInto(result, CountedCopy(left), [&constant](RValue* v) { RValue_SubAssign(v, &constant); });
}

RValue* RValue_MulInt(RValue* result, const RValue* left, int32_t n)
{
    RValue constant = value_fast::Int32Constant(n);
    return ComputeInto(result, CountedCopy(left), [&constant](RValue* v) { RValue_MulAssign(v, &constant); });
}

RValue* RValue_AddReal(RValue* result, const RValue* left, double x)
{
    return ComputeInto(result, CountedCopy(left), [x](RValue* v) { RValue_AddAssignReal(v, x); });
}

RValue* RValue_DivReal(RValue* result, const RValue* left, double x)
{
    RValue constant = value_fast::RealConstant(x);
    return ComputeInto(result, CountedCopy(left), [&constant](RValue* v) { RValue_DivAssign(v, &constant); });
}

RValue* RValue_MulReal(RValue* result, const RValue* left, double x)
{
    RValue constant = value_fast::RealConstant(x);
    return ComputeInto(result, CountedCopy(left), [&constant](RValue* v) { RValue_MulAssign(v, &constant); });
}

RValue* RValue_IntAdd(RValue* result, int32_t n, const RValue* right)
{
    return ComputeInto(result, value_fast::RealConstant(n), [right](RValue* v) { RValue_AddAssign(v, right); });
}

RValue* RValue_IntSub(RValue* result, int32_t n, const RValue* right)
{
    return ComputeInto(result, value_fast::RealConstant(n), [right](RValue* v) { RValue_SubAssign(v, right); });
}

RValue* RValue_IntMul(RValue* result, int32_t n, const RValue* right)
{
    return ComputeInto(result, value_fast::RealConstant(n), [right](RValue* v) { RValue_MulAssign(v, right); });
}

RValue* RValue_RealAdd(RValue* result, double x, const RValue* right)
{
    return ComputeInto(result, value_fast::RealConstant(x), [right](RValue* v) { RValue_AddAssign(v, right); });
}

RValue* RValue_RealMul(RValue* result, double x, const RValue* right)
{
    return ComputeInto(result, value_fast::RealConstant(x), [right](RValue* v) { RValue_MulAssign(v, right); });
}

RValue* RValue_IntDivInt(RValue* result, const RValue* value, int32_t n)
{
    switch (RValue_Kind(value)) {
    case VALUE_INT32: {
        int32_t quotient = RValue_Low32(value);
        if (n == 0) Error_Raise("divide by zero");
        else quotient = WrapQuot(quotient, n);
        StoreInt32(result, quotient);
        break;
    }
    case VALUE_INT64: {
        int64_t quotient = value->i64;
        if (n == 0) Error_Raise("divide by zero");
        else quotient = WrapQuot(quotient, static_cast<int64_t>(n));
        StoreInt64(result, quotient);
        break;
    }
    default: {
        int64_t quotient = Real_ToInt64(RValue_ToReal(value));
        if (n == 0) Error_Raise("divide by zero");
        else quotient = WrapQuot(quotient, static_cast<int64_t>(n));
        StoreReal(result, static_cast<double>(quotient));
        break;
    }
    }
    result->flags = 0;
    return result;
}

// --- Comparison ---

int32_t RValue_Compare(const RValue* left, const RValue* right, double epsilon, bool ordering)
{
    const uint32_t lk = RValue_Kind(left);
    const uint32_t rk = RValue_Kind(right);
    switch (lk) {
    case VALUE_REAL:
    case VALUE_BOOL:
        switch (rk) {
        case VALUE_REAL:
        case VALUE_BOOL:
            return CompareReals(left->real, right->real, epsilon);
        case VALUE_INT32:
        case VALUE_REF:
            if (lk == VALUE_BOOL) return Sign3(Real_ToInt32(left->real), RValue_Low32(right));
            return CompareAsFloats(RealToFloat(left->real), static_cast<float>(RValue_Low32(right)), epsilon);
        case VALUE_INT64:
            if (lk == VALUE_BOOL) return Sign3(Real_ToInt64(left->real), right->i64);
            return RealRule(left->real - static_cast<double>(right->i64), epsilon);
        case VALUE_STRING:
            return CompareStringWithNumber(left, right, epsilon, ordering);
        case VALUE_ARRAY:
            return IllegalArrayUse(ordering);
        case VALUE_UNDEFINED:
            return COMPARE_UNORDERED;
        case VALUE_UNSET:
            return UnsetCompare();
        default:
            return COMPARE_LESS;
        }
    case VALUE_INT32:
    case VALUE_REF:
        switch (rk) {
        case VALUE_REAL:
            return CompareAsFloats(static_cast<float>(RValue_Low32(left)), RealToFloat(right->real), epsilon);
        case VALUE_BOOL:
            return Sign3(RValue_Low32(left), Real_ToInt32(right->real));
        case VALUE_INT32:
        case VALUE_REF:
            if (lk == VALUE_REF && rk == VALUE_REF) return Sign3(left->i64, right->i64);
            return Sign3(RValue_Low32(left), RValue_Low32(right));
        case VALUE_INT64:
            return Sign3(static_cast<int64_t>(RValue_Low32(left)), right->i64);
        case VALUE_STRING:
            return CompareStringWithNumber(left, right, epsilon, ordering);
        case VALUE_ARRAY:
            return IllegalArrayUse(ordering);
        case VALUE_UNDEFINED:
            return COMPARE_UNORDERED;
        case VALUE_UNSET:
            return UnsetCompare();
        default:
            return COMPARE_GREATER;
        }
    case VALUE_INT64:
        switch (rk) {
        case VALUE_REAL:
            return RealRule(static_cast<double>(left->i64) - right->real, epsilon);
        case VALUE_BOOL:
            return Sign3(left->i64, Real_ToInt64(right->real));
        case VALUE_INT32:
        case VALUE_REF:
            return Sign3(left->i64, static_cast<int64_t>(RValue_Low32(right)));
        case VALUE_INT64:
            return Sign3(left->i64, right->i64);
        case VALUE_STRING:
            return CompareStringWithNumber(left, right, epsilon, ordering);
        case VALUE_ARRAY:
            return IllegalArrayUse(ordering);
        case VALUE_UNDEFINED:
            return COMPARE_UNORDERED;
        case VALUE_UNSET:
            return UnsetCompare();
        default:
            return COMPARE_GREATER;
        }
    case VALUE_STRING:
        switch (rk) {
        case VALUE_REAL:
        case VALUE_BOOL:
        case VALUE_INT32:
        case VALUE_REF:
        case VALUE_INT64:
            return CompareStringWithNumber(left, right, epsilon, ordering);
        case VALUE_STRING:
            return CompareStrings(left, right);
        default:
            return COMPARE_GREATER;
        }
    case VALUE_ARRAY:
        switch (rk) {
        case VALUE_ARRAY:
            return (left->arr && left->arr == right->arr) ? COMPARE_EQUAL : COMPARE_GREATER;
        case VALUE_UNDEFINED:
            return left->arr ? COMPARE_GREATER : COMPARE_EQUAL;
        case VALUE_REAL:
        case VALUE_BOOL:
        case VALUE_INT32:
        case VALUE_REF:
        case VALUE_INT64:
        case VALUE_OBJECT:
            return IllegalArrayUse(ordering);
        case VALUE_UNSET:
            return UnsetCompare();
        default:
            return COMPARE_GREATER;
        }
    case VALUE_PTR:
        if (rk == VALUE_PTR) return ComparePointers(left->ptr, right->ptr);
        return COMPARE_GREATER;
    case VALUE_OBJECT:
        switch (rk) {
        case VALUE_OBJECT:
            return ComparePointers(left->obj, right->obj);
        case VALUE_ARRAY:
            return IllegalArrayUse(ordering);
        case VALUE_UNDEFINED:
            return COMPARE_UNORDERED;
        case VALUE_UNSET:
            return UnsetCompare();
        default:
            return COMPARE_GREATER;
        }
    case VALUE_UNDEFINED:
        switch (rk) {
        case VALUE_UNDEFINED:
            return COMPARE_EQUAL;
        case VALUE_ARRAY:
            return right->arr ? COMPARE_GREATER : COMPARE_EQUAL;
        case VALUE_REAL:
        case VALUE_BOOL:
        case VALUE_INT32:
        case VALUE_REF:
        case VALUE_INT64:
        case VALUE_OBJECT:
            return COMPARE_UNORDERED;
        default:
            return COMPARE_GREATER;
        }
    case VALUE_UNSET:
        switch (rk) {
        case VALUE_REAL:
        case VALUE_BOOL:
        case VALUE_INT32:
        case VALUE_REF:
        case VALUE_INT64:
        case VALUE_ARRAY:
        case VALUE_OBJECT:
        case VALUE_UNSET:
            return UnsetCompare();
        default:
            return COMPARE_GREATER;
        }
    default:
        return COMPARE_GREATER;
    }
}

// --- Strings ---

namespace {

// The record of a string that this cell alone holds and whose text it owns:
// such a text may grow in place.
RValueString* SoleOwnedRecord(const RValue* v)
{
    if (RValue_Kind(v) != VALUE_STRING || v->str == nullptr) return nullptr;
    RValueString* record = v->str;
    if (record->IsLiteral() || record->text == nullptr) return nullptr;
    if (record->count.load(std::memory_order_relaxed) != 1) return nullptr;
    return record;
}

}  // namespace

void String_ConcatAssign(RValue* left, const RValue* right)
{
    TextView l = TextOf(left);
    TextView r = TextOf(right);
    const uint64_t length = static_cast<uint64_t>(l.length) + r.length;
    RValueString* sole = SoleOwnedRecord(left);
    if (sole != nullptr && length < sole->capacity) {
        // Appending to a string nobody else sees: into the block's spare room.
        // right may be the same cell; its text ends where the append begins.
        char* text = const_cast<char*>(sole->text);
        std::memmove(text + l.length, r.text, r.length);
        text[length] = '\0';
        sole->length = static_cast<uint32_t>(length);
        left->kind = VALUE_STRING;
        return;
    }
    if (length > kMaxStringLength) {
        MemoryManager_RaiseAllocationFailed(length + 1);
        return;
    }
    // A string that keeps growing (s += x) gets room for half as much again,
    // so appends cost amortised constant time; a shared one gets its size.
    uint64_t capacity = length + 1;
    if (sole != nullptr) capacity = std::min<uint64_t>(capacity + capacity / 2, kMaxStringLength + 1);
    auto* text = static_cast<char*>(Code_Alloc(static_cast<size_t>(capacity)));
    if (!text) return;
    std::memcpy(text, l.text, l.length);
    std::memcpy(text + l.length, r.text, r.length);
    text[length] = '\0';
    RValueString* record = RValueString_Adopt(text, static_cast<uint32_t>(length));
    if (!record) return;
    if (sole != nullptr) record->capacity = static_cast<uint32_t>(capacity);
    // The new text is complete before the old record goes, so left and right
    // may be the same cell.
    RValue old = *left;
    left->str = record;
    left->kind = VALUE_STRING;
    RValue_Release(&old);
}

void String_Repeat(RValue* left, const RValue* right)
{
    const int32_t n = RValue_ToInt32(left);
    TextView piece = TextOf(right);
    const uint64_t length = n > 0 ? static_cast<uint64_t>(n) * piece.length : 0;
    char* text = AllocText(length);
    if (!text) return;
    char* out = text;
    if (piece.length > 0)
        for (int32_t i = 0; i < n; ++i, out += piece.length) std::memcpy(out, piece.text, piece.length);
    *out = '\0';
    RValueString* record = RValueString_Adopt(text, static_cast<uint32_t>(length));
    if (!record) return;
    RValue_Release(left);
    left->str = record;
    left->flags = 0;
    left->kind = VALUE_STRING;
}

void RValue_TypeError(const char* op, const RValue* left, const RValue* right)
{
    OperandText leftText(left);
    OperandText rightText(right);
    Error_Raise("invalid type for %s lhs=%s (type=%d), rhs=%s (type=%d)", op, leftText.Text(),
                static_cast<int>(RValue_Kind(left)), rightText.Text(), static_cast<int>(RValue_Kind(right)));
}

// --- Argument arrays ---

void ArgArray_Init(ArgArray* array, int32_t count, int32_t minimum, const RValue* const* values)
{
    if (count < 0 || !values) count = 0;
    const int32_t total = count > minimum ? count : (minimum > 0 ? minimum : 0);
    array->count = 0;
    array->args = nullptr;
    if (total == 0) return;
    auto** pointers = static_cast<RValue**>(Code_Alloc(static_cast<size_t>(total) * (sizeof(RValue*) + sizeof(RValue))));
    if (!pointers) return;
    auto* cells = reinterpret_cast<RValue*>(pointers + total);
    for (int32_t i = 0; i < total; ++i) {
        RValue_InitUndefined(&cells[i]);
        if (i < count && values[i]) RValue_CopyRef(&cells[i], values[i]);
        pointers[i] = &cells[i];
    }
    array->count = total;
    array->args = pointers;
}

void ArgArray_Free(ArgArray* array)
{
    if (array->args) {
        auto* cells = reinterpret_cast<RValue*>(array->args + array->count);
        for (int32_t i = 0; i < array->count; ++i) {
            RValue_Release(&cells[i]);
            RValue_InitUndefined(&cells[i]);
        }
        MemFree(array->args);
    }
    array->args = nullptr;
    array->count = 0;
}
