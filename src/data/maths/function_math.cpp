#include "data/maths/function_math.h"

#include <cmath>
#include <vector>

#include "data/arrays/array_builtins.h"
#include "data/maths/maths.h"
#include "data/maths/random.h"
#include "data/methods/weak_ref_builtins.h"
#include "runtime/gc_builtins.h"
#include "data/strings/string_builtins.h"
#include "data/types/type_builtins.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/runtime_settings.h"

namespace {

// The readers of the fixed-count built-ins. The call pads the list to the
// registered count, so a missing argument reads as undefined and its reader
// raises its type error with the right argument number.
class Args {
public:
    explicit Args(RValue* args) : m_args(args) {}

    double Real(int n) { return KVGR(m_args, n); }
    float Float(int n) { return KVGF(m_args, n); }
    int64_t Int64(int n) { return KVGI64(m_args, n); }
    uint32_t U32(int n) { return KVGU32(m_args, n); }

private:
    RValue* m_args;
};

// Scratch space for the variadic built-ins: on the stack for the usual few
// arguments, on the heap beyond.
template <typename T>
class Scratch {
public:
    explicit Scratch(int count)
    {
        if (count > kInline) m_heap.resize(static_cast<size_t>(count));
        m_items = count > kInline ? m_heap.data() : m_inline;
    }
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    T* Data() { return m_items; }
    T& operator[](int i) { return m_items[i]; }

private:
    static constexpr int kInline = 16;
    T m_inline[kInline];
    std::vector<T> m_heap;
    T* m_items;
};

// Pointers to the argument cells, for the routines that take value lists.
class ArgPointers : public Scratch<RValue*> {
public:
    ArgPointers(int argc, RValue* args) : Scratch<RValue*>(argc)
    {
        for (int i = 0; i < argc; ++i) (*this)[i] = &args[i];
    }
};

// The seeding built-ins refuse while the rollback layer owns the generator;
// when the error handler returns they seed all the same.
void CheckSeedWritable()
{
    if (Random_SeedReadOnly) Error_Raise("The random number seed is set to be read-only");
}

// arcsin and arccos accept arguments within the epsilon of [-1, 1]; false
// (after raising) outside, NaN included.
bool ArcArgument(double* x, const char* error)
{
    double e = g_CompareEpsilon;
    if (!(*x >= -1.0 - e && *x <= 1.0 + e)) {
        Error_Raise("%s", error);
        return false;
    }
    if (*x < -1.0) *x = -1.0;
    if (*x > 1.0) *x = 1.0;
    return true;
}

constexpr const char* kArcSinError = "Error in function arcsin().";
constexpr const char* kArcCosError = "Error in function arccos().";

double RadToDeg(double x) { return x * 180.0 / MATH_PI; }

}  // namespace

// --- Random numbers ---

BUILTIN(F_Random)
{
    Args a(args);
    RValue_SetReal(result, Math_Random(a.Real(0)));
}

BUILTIN(F_RandomRange)
{
    Args a(args);
    double lo = a.Real(0);
    double hi = a.Real(1);
    RValue_SetReal(result, Math_RandomRange(lo, hi));
}

BUILTIN(F_IRandom)
{
    Args a(args);
    RValue_SetReal(result, static_cast<double>(Math_IRandomInt(a.Int64(0))));
}

BUILTIN(F_IRandomRange)
{
    Args a(args);
    int64_t lo = a.Int64(0);
    int64_t hi = a.Int64(1);
    RValue_SetReal(result, static_cast<double>(Math_IRandomRangeInt(lo, hi)));
}

BUILTIN(F_RandomSetSeed)
{
    CheckSeedWritable();
    Args a(args);
    uint32_t seed = a.U32(0);
    if (argc == 1) Random_SetSeed(seed);
    else Random_SetSeedMasked(seed);
}

BUILTIN(F_RandomGetSeed) { RValue_SetReal(result, static_cast<double>(Random_GetSeed())); }

BUILTIN(F_Randomize)
{
    CheckSeedWritable();
    uint32_t seed = Random_SeedFromTime(Random_ClockNow());
    Random_SetSeedMasked(seed);
    RValue_SetReal(result, static_cast<double>(seed));
}

// --- Rounding, powers, logarithms ---

#define MATH_UNARY(name, expression)          \
    BUILTIN(name)                             \
    {                                         \
        Args a(args);                         \
        double x = a.Real(0);                 \
        RValue_SetReal(result, (expression)); \
    }

MATH_UNARY(F_Abs, Math_Abs(x))
MATH_UNARY(F_Round, Math_Round(x))
MATH_UNARY(F_Floor, std::floor(x))
MATH_UNARY(F_Ceil, std::ceil(x))
MATH_UNARY(F_Sign, Math_Sign(x))
MATH_UNARY(F_Frac, Math_Frac(x))
MATH_UNARY(F_Sqr, x* x)
MATH_UNARY(F_Exp, std::exp(x))
MATH_UNARY(F_Ln, std::log(x))
MATH_UNARY(F_Log2, std::log(x) / std::log(2.0))
MATH_UNARY(F_Log10, std::log10(x))
MATH_UNARY(F_Sin, std::sin(x))
MATH_UNARY(F_Cos, std::cos(x))
MATH_UNARY(F_Tan, std::tan(x))
MATH_UNARY(F_ArcTan, std::atan(x))
MATH_UNARY(F_DSin, std::sin(Math_DegToRad(x)))
MATH_UNARY(F_DCos, std::cos(Math_DegToRad(x)))
MATH_UNARY(F_DTan, std::tan(Math_DegToRad(x)))
MATH_UNARY(F_DArcTan, RadToDeg(std::atan(x)))
MATH_UNARY(F_DegToRad, Math_DegToRad(x))
MATH_UNARY(F_RadToDeg, RadToDeg(x))

BUILTIN(F_Sqrt)
{
    Args a(args);
    double x = a.Real(0);
    if (std::isnan(x)) {
        Error_Raise("Cannot apply sqrt to NaN");
        return;
    }
    if (x < -g_CompareEpsilon) {
        Error_Raise("Cannot apply sqrt to negative number.");
        return;
    }
    RValue_SetReal(result, std::sqrt(x > 0.0 ? x : 0.0));
}

BUILTIN(F_Power)
{
    Args a(args);
    double x = a.Real(0);
    double n = a.Real(1);
    RValue_SetReal(result, std::pow(x, n));
}

BUILTIN(F_LogN)
{
    Args a(args);
    double n = a.Real(0);
    double x = a.Real(1);
    RValue_SetReal(result, std::log(x) / std::log(n));
}

// --- Trigonometry ---

BUILTIN(F_ArcSin)
{
    Args a(args);
    double x = a.Float(0);
    if (ArcArgument(&x, kArcSinError)) RValue_SetReal(result, std::asin(x));
}

BUILTIN(F_ArcCos)
{
    Args a(args);
    double x = a.Real(0);
    if (ArcArgument(&x, kArcCosError)) RValue_SetReal(result, std::acos(x));
}

BUILTIN(F_DArcSin)
{
    Args a(args);
    double x = a.Real(0);
    if (ArcArgument(&x, kArcSinError)) RValue_SetReal(result, RadToDeg(std::asin(x)));
}

BUILTIN(F_DArcCos)
{
    Args a(args);
    double x = a.Real(0);
    if (ArcArgument(&x, kArcCosError)) RValue_SetReal(result, RadToDeg(std::acos(x)));
}

BUILTIN(F_ArcTan2)
{
    Args a(args);
    double y = a.Real(0);
    double x = a.Real(1);
    RValue_SetReal(result, std::atan2(y, x));
}

BUILTIN(F_DArcTan2)
{
    Args a(args);
    double y = a.Real(0);
    double x = a.Real(1);
    RValue_SetReal(result, RadToDeg(std::atan2(y, x)));
}

// --- Statistics, clamping, interpolation ---

BUILTIN(F_Min)
{
    ArgPointers values(argc, args);
    Math_Min(result, argc, values.Data());
}

BUILTIN(F_Max)
{
    ArgPointers values(argc, args);
    Math_Max(result, argc, values.Data());
}

BUILTIN(F_Mean)
{
    if (argc <= 0) {
        RValue_SetReal(result, 0.0);
        return;
    }
    double sum = 0.0;
    for (int i = 0; i < argc; ++i) sum += KVGR(args, i);
    RValue_SetReal(result, sum / argc);
}

BUILTIN(F_Median)
{
    if (argc <= 0) {
        RValue_SetReal(result, 0.0);
        return;
    }
    Scratch<double> values(argc);
    for (int i = 0; i < argc; ++i) values[i] = KVGR(args, i);
    RValue_SetReal(result, Math_Median(values.Data(), argc));
}

BUILTIN(F_Choose)
{
    ArgPointers values(argc, args);
    Math_Choose(result, argc, values.Data());
}

BUILTIN(F_Clamp)
{
    Args a(args);
    double x = a.Real(0);
    double lo = a.Real(1);
    double hi = a.Real(2);
    RValue_SetReal(result, Math_Clamp(x, lo, hi));
}

BUILTIN(F_Lerp)
{
    Args a(args);
    double from = a.Real(0);
    double to = a.Real(1);
    double t = a.Real(2);
    RValue_SetReal(result, from + (to - from) * t);
}

// --- Vectors, epsilon, angles ---

BUILTIN(F_PointDistance)
{
    Args a(args);
    float x1 = a.Float(0), y1 = a.Float(1), x2 = a.Float(2), y2 = a.Float(3);
    RValue_SetReal(result, Math_PointDistance(x1, y1, x2, y2));
}

BUILTIN(F_PointDirection)
{
    Args a(args);
    float x1 = a.Float(0), y1 = a.Float(1), x2 = a.Float(2), y2 = a.Float(3);
    RValue_SetReal(result, Math_PointDirection(x1, y1, x2, y2));
}

BUILTIN(F_LengthDirX)
{
    Args a(args);
    float len = a.Float(0), dir = a.Float(1);
    RValue_SetReal(result, Math_LengthDirX(len, dir));
}

BUILTIN(F_LengthDirY)
{
    Args a(args);
    float len = a.Float(0), dir = a.Float(1);
    RValue_SetReal(result, Math_LengthDirY(len, dir));
}

BUILTIN(F_PointDistance3D)
{
    Args a(args);
    float x1 = a.Float(0), y1 = a.Float(1), z1 = a.Float(2);
    float x2 = a.Float(3), y2 = a.Float(4), z2 = a.Float(5);
    RValue_SetReal(result, Math_PointDistance3D(x1, y1, z1, x2, y2, z2));
}

BUILTIN(F_DotProduct)
{
    Args a(args);
    double x1 = a.Real(0), y1 = a.Real(1), x2 = a.Real(2), y2 = a.Real(3);
    RValue_SetReal(result, x1 * x2 + y1 * y2);
}

BUILTIN(F_DotProductNormalised)
{
    Args a(args);
    float x1 = a.Float(0), y1 = a.Float(1), x2 = a.Float(2), y2 = a.Float(3);
    RValue_SetReal(result, Math_DotProductNormalised(x1, y1, x2, y2));
}

BUILTIN(F_DotProduct3D)
{
    Args a(args);
    double x1 = a.Real(0), y1 = a.Real(1), z1 = a.Real(2);
    double x2 = a.Real(3), y2 = a.Real(4), z2 = a.Real(5);
    RValue_SetReal(result, x1 * x2 + y1 * y2 + z1 * z2);
}

BUILTIN(F_DotProduct3DNormalised)
{
    Args a(args);
    float x1 = a.Float(0), y1 = a.Float(1), z1 = a.Float(2);
    float x2 = a.Float(3), y2 = a.Float(4), z2 = a.Float(5);
    RValue_SetReal(result, Math_DotProductNormalised3D(x1, y1, z1, x2, y2, z2));
}

BUILTIN(F_MathSetEpsilon)
{
    Args a(args);
    Runtime_SetEpsilon(a.Real(0));
}

BUILTIN(F_MathGetEpsilon) { RValue_SetReal(result, Runtime_GetEpsilon()); }

BUILTIN(F_AngleDifference)
{
    Args a(args);
    float from = a.Float(0), to = a.Float(1);
    RValue_SetReal(result, Math_AngleDifference(from, to));
}

#undef MATH_UNARY
#undef MATH_BUILTIN

// --- Registration ---

void Function_Math_AddNumberRows()
{
    Function_Add("random", F_Random, 1, true);
    Function_Add("random_range", F_RandomRange, 2, true);
    Function_Add("irandom", F_IRandom, 1, true);
    Function_Add("irandom_range", F_IRandomRange, 2, true);
    Function_Add("random_set_seed", F_RandomSetSeed, 1, true);
    Function_Add("random_get_seed", F_RandomGetSeed, 0, true);
    Function_Add("randomize", F_Randomize, 0, true);
    Function_Add("randomise", F_Randomize, 0, true);
    Function_Add("abs", F_Abs, 1, true);
    Function_Add("round", F_Round, 1, true);
    Function_Add("floor", F_Floor, 1, true);
    Function_Add("ceil", F_Ceil, 1, true);
    Function_Add("sign", F_Sign, 1, true);
    Function_Add("frac", F_Frac, 1, true);
    Function_Add("sqrt", F_Sqrt, 1, true);
    Function_Add("sqr", F_Sqr, 1, true);
    Function_Add("exp", F_Exp, 1, true);
    Function_Add("ln", F_Ln, 1, true);
    Function_Add("log2", F_Log2, 1, true);
    Function_Add("log10", F_Log10, 1, true);
    Function_Add("sin", F_Sin, 1, true);
    Function_Add("cos", F_Cos, 1, true);
    Function_Add("tan", F_Tan, 1, true);
    Function_Add("arcsin", F_ArcSin, 1, true);
    Function_Add("arccos", F_ArcCos, 1, true);
    Function_Add("arctan", F_ArcTan, 1, true);
    Function_Add("arctan2", F_ArcTan2, 2, true);
    Function_Add("dsin", F_DSin, 1, true);
    Function_Add("dcos", F_DCos, 1, true);
    Function_Add("dtan", F_DTan, 1, true);
    Function_Add("darcsin", F_DArcSin, 1, true);
    Function_Add("darccos", F_DArcCos, 1, true);
    Function_Add("darctan", F_DArcTan, 1, true);
    Function_Add("darctan2", F_DArcTan2, 2, true);
    Function_Add("degtorad", F_DegToRad, 1, true);
    Function_Add("radtodeg", F_RadToDeg, 1, true);
    Function_Add("power", F_Power, 2, true);
    Function_Add("logn", F_LogN, 2, true);
    Function_Add("min", F_Min, -1, true);
    Function_Add("max", F_Max, -1, true);
    Function_Add("mean", F_Mean, -1, true);
    Function_Add("median", F_Median, -1, true);
    Function_Add("choose", F_Choose, -1, true);
    Function_Add("clamp", F_Clamp, 3, true);
    Function_Add("lerp", F_Lerp, 3, true);
}

void Function_Math_AddVectorRows()
{
    Function_Add("point_distance", F_PointDistance, 4, true);
    Function_Add("point_direction", F_PointDirection, 4, true);
    Function_Add("lengthdir_x", F_LengthDirX, 2, true);
    Function_Add("lengthdir_y", F_LengthDirY, 2, true);
    Function_Add("point_distance_3d", F_PointDistance3D, 6, true);
    Function_Add("dot_product", F_DotProduct, 4, true);
    Function_Add("dot_product_normalised", F_DotProductNormalised, 4, true);
    Function_Add("dot_product_normalized", F_DotProductNormalised, 4, true);
    Function_Add("dot_product_3d", F_DotProduct3D, 6, true);
    Function_Add("dot_product_3d_normalised", F_DotProduct3DNormalised, 6, true);
    Function_Add("dot_product_3d_normalized", F_DotProduct3DNormalised, 6, true);
    Function_Add("math_set_epsilon", F_MathSetEpsilon, 1, true);
    Function_Add("math_get_epsilon", F_MathGetEpsilon, 0, true);
    Function_Add("angle_difference", F_AngleDifference, 2, true);
}

void Function_Math_Init()
{
    Function_Type_RegisterTests();
    Function_Array_Register();
    Function_Math_AddNumberRows();
    Function_Type_RegisterConversions();
    Function_String_Register();
    Function_Math_AddVectorRows();
    // The weak-reference rows close the module, weak_ref_create first.
    Function_Add("weak_ref_create", F_WeakRefCreate, 1, true);
    Function_WeakRef_Register();
}
