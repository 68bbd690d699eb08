#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "builtin_call_support.h"
#include "data/maths/function_math.h"
#include "data/maths/maths.h"
#include "data/maths/random.h"
#include "runtime/function_registry.h"
#include "runtime/runtime_settings.h"
#include "support/runtime_fixture.h"

using brennik::test::CallBuiltin;
using brennik::test::RaisedByBuiltin;
using brennik::test::Value;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class MathsTest : public brennik::test::RuntimeTest {};

Value R(double d) { return Value::Real(d); }

double CallReal(BuiltinFunction function, std::vector<Value> args)
{
    Value result = CallBuiltin(function, std::move(args));
    EXPECT_EQ(result.kind(), VALUE_REAL);
    return result->real;
}

// --- Rounding and signs ---

TEST_F(MathsTest, RoundGoesHalfToEvenThroughA64BitInteger)
{
    struct Case {
        double x, expected;
    };
    const Case cases[] = {
        {2.5, 2},   {3.5, 4},    {-2.5, -2}, {0.5, 0},     {1.5, 2},       {-0.5, 0},
        {2.4, 2},   {2.6, 3},    {-2.6, -3}, {1e19, 0},    {-1e19, 0},     {kInf, kInf},
        {-kInf, -kInf}, {4503599627370497.0, 4503599627370497.0},
    };
    for (const Case& c : cases) {
        double r = CallReal(F_Round, {R(c.x)});
        EXPECT_EQ(r, c.expected) << "round(" << c.x << ")";
        EXPECT_FALSE(std::signbit(r) && r == 0.0) << "round(" << c.x << ") gave negative zero";
    }
    EXPECT_TRUE(std::isnan(CallReal(F_Round, {R(kNaN)})));
}

TEST_F(MathsTest, SignFracFloorCeilAndAbs)
{
    EXPECT_EQ(CallReal(F_Sign, {R(kNaN)}), -1.0);
    EXPECT_EQ(CallReal(F_Sign, {R(-0.0)}), 0.0);
    EXPECT_EQ(CallReal(F_Sign, {R(-3)}), -1.0);
    EXPECT_EQ(CallReal(F_Sign, {R(0.001)}), 1.0);
    EXPECT_EQ(CallReal(F_Frac, {R(-1.25)}), -0.25);
    EXPECT_EQ(CallReal(F_Frac, {R(3.75)}), 0.75);
    EXPECT_EQ(CallReal(F_Floor, {R(-1.5)}), -2.0);
    EXPECT_EQ(CallReal(F_Ceil, {R(-1.5)}), -1.0);
    EXPECT_EQ(CallReal(F_Abs, {Value::Int32(-7)}), 7.0);
}

// --- Powers, logarithms, roots ---

TEST_F(MathsTest, PowersAndLogarithmsTakeTheBaseFirst)
{
    EXPECT_EQ(CallReal(F_LogN, {R(2), R(8)}), 3.0);
    EXPECT_EQ(CallReal(F_Power, {R(2), R(10)}), 1024.0);
    EXPECT_EQ(CallReal(F_Sqr, {R(-3)}), 9.0);
    EXPECT_EQ(CallReal(F_Log2, {R(1024)}), 10.0);
    EXPECT_EQ(CallReal(F_Log10, {R(1000)}), 3.0);
    EXPECT_EQ(CallReal(F_Ln, {R(0)}), -kInf);
    EXPECT_TRUE(std::isnan(CallReal(F_Ln, {R(-1)})));
    EXPECT_TRUE(std::isinf(CallReal(F_LogN, {R(1), R(5)})));
}

TEST_F(MathsTest, SqrtToleratesNegativesWithinTheEpsilonAndRaisesBeyondIt)
{
    EXPECT_EQ(CallReal(F_Sqrt, {R(-0.000001)}), 0.0);
    EXPECT_EQ(CallReal(F_Sqrt, {R(6.25)}), 2.5);
    EXPECT_EQ(RaisedByBuiltin(F_Sqrt, {R(-1)}), "Cannot apply sqrt to negative number.");
    EXPECT_EQ(RaisedByBuiltin(F_Sqrt, {R(kNaN)}), "Cannot apply sqrt to NaN");

    Runtime_SetEpsilon(0.000000001);
    EXPECT_EQ(RaisedByBuiltin(F_Sqrt, {R(-0.000001)}), "Cannot apply sqrt to negative number.");
}

// --- Trigonometry ---

TEST_F(MathsTest, ArcFunctionsClampWithinTheEpsilonAndRaiseOutsideIt)
{
    EXPECT_DOUBLE_EQ(CallReal(F_ArcSin, {R(1.000001)}), MATH_PI / 2);
    EXPECT_DOUBLE_EQ(CallReal(F_ArcCos, {R(-1.000001)}), MATH_PI);
    EXPECT_DOUBLE_EQ(CallReal(F_DArcCos, {R(-1)}), 180.0);
    EXPECT_DOUBLE_EQ(CallReal(F_DArcSin, {R(0.5)}), 30.0);

    struct Case {
        BuiltinFunction function;
        double x;
        const char* message;
    };
    const Case cases[] = {
        {F_ArcCos, 1.1, "Error in function arccos()."},  {F_ArcSin, -1.1, "Error in function arcsin()."},
        {F_DArcSin, 2.0, "Error in function arcsin()."}, {F_DArcCos, kNaN, "Error in function arccos()."},
        {F_ArcSin, kNaN, "Error in function arcsin()."},
    };
    for (const Case& c : cases) EXPECT_EQ(RaisedByBuiltin(c.function, {R(c.x)}), c.message) << c.x;
}

TEST_F(MathsTest, DegreeFormsConvertArgumentsAndResults)
{
    EXPECT_DOUBLE_EQ(CallReal(F_DSin, {R(90)}), 1.0);
    EXPECT_DOUBLE_EQ(CallReal(F_DCos, {R(180)}), -1.0);
    EXPECT_DOUBLE_EQ(CallReal(F_DArcTan2, {R(1), R(0)}), 90.0);  // y first
    EXPECT_DOUBLE_EQ(CallReal(F_ArcTan2, {R(0), R(-1)}), MATH_PI);
    EXPECT_DOUBLE_EQ(CallReal(F_DegToRad, {R(180)}), MATH_PI);
    EXPECT_DOUBLE_EQ(CallReal(F_RadToDeg, {R(MATH_PI / 2)}), 90.0);
}

// --- Vectors ---

TEST_F(MathsTest, PointDirectionRunsCounterClockwiseWithYDown)
{
    struct Case {
        double x1, y1, x2, y2, expected;
    };
    const Case cases[] = {
        {0, 0, 0, 10, 270}, {0, 0, 0, -10, 90}, {5, 5, 5, 5, 0},   {0, 0, -1, 0, 180},
        {0, 0, 5, -5, 45},  {0, 0, 1, 1, 315},  {0, 0, -1, 1, 225}, {0, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_FLOAT_EQ(CallReal(F_PointDirection, {R(c.x1), R(c.y1), R(c.x2), R(c.y2)}), c.expected)
            << c.x1 << "," << c.y1 << " -> " << c.x2 << "," << c.y2;
    }
    double right = CallReal(F_PointDirection, {R(0), R(0), R(3), R(0)});
    EXPECT_TRUE(right == 0.0 && std::signbit(right)) << "straight right is negative zero";
}

TEST_F(MathsTest, LengthDirSnapsNearlyWholeProducts)
{
    EXPECT_EQ(CallReal(F_LengthDirX, {R(1), R(0)}), 1.0);
    EXPECT_EQ(CallReal(F_LengthDirY, {R(1), R(90)}), -1.0);
    EXPECT_EQ(CallReal(F_LengthDirX, {R(1), R(90)}), 0.0);
    EXPECT_EQ(CallReal(F_LengthDirY, {R(2), R(270)}), 2.0);
    EXPECT_EQ(CallReal(F_LengthDirX, {R(-3.00004), R(0)}), -3.0);
    EXPECT_EQ(CallReal(F_LengthDirX, {R(3.00004), R(0)}), 3.0);
    EXPECT_FLOAT_EQ(CallReal(F_LengthDirX, {R(2.99999), R(0)}), 2.99999f);
    EXPECT_FLOAT_EQ(CallReal(F_LengthDirX, {R(10), R(60)}), 5.0f);
    EXPECT_TRUE(std::isnan(CallReal(F_LengthDirX, {R(kNaN), R(0)})));
}

TEST_F(MathsTest, DistancesAndDotProducts)
{
    EXPECT_FLOAT_EQ(CallReal(F_PointDistance, {R(1), R(1), R(4), R(5)}), 5.0f);
    EXPECT_FLOAT_EQ(CallReal(F_PointDistance3D, {R(0), R(0), R(0), R(2), R(3), R(6)}), 7.0f);
    EXPECT_EQ(CallReal(F_DotProduct, {R(1), R(2), R(3), R(4)}), 11.0);
    EXPECT_EQ(CallReal(F_DotProduct3D, {R(1), R(2), R(3), R(4), R(5), R(6)}), 32.0);
    EXPECT_FLOAT_EQ(CallReal(F_DotProductNormalised, {R(2), R(0), R(0), R(5)}), 0.0f);
    EXPECT_FLOAT_EQ(CallReal(F_DotProductNormalised, {R(3), R(0), R(-7), R(0)}), -1.0f);
    EXPECT_FLOAT_EQ(CallReal(F_DotProduct3DNormalised, {R(1), R(1), R(1), R(2), R(2), R(2)}), 1.0f);
    EXPECT_TRUE(std::isnan(CallReal(F_DotProductNormalised, {R(0), R(0), R(1), R(1)})));
    EXPECT_TRUE(std::isnan(CallReal(F_DotProduct3DNormalised, {R(0), R(0), R(0), R(1), R(1), R(1)})));
}

TEST_F(MathsTest, AngleDifferenceLiesInMinus180To180)
{
    struct Case {
        double a, b, expected;
    };
    const Case cases[] = {
        {180, 0, -180}, {-180, 0, -180}, {10, 20, -10}, {0, 350, 10}, {350, 0, -10}, {720, 0, 0}, {90, -90, -180},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CallReal(F_AngleDifference, {R(c.a), R(c.b)}), c.expected) << c.a << " - " << c.b;
}

TEST_F(MathsTest, NextPowerOfTwoRoundsUpAndGivesZeroWhereNoneFits)
{
    const struct {
        uint32_t value, expected;
    } cases[] = {
        {0, 0},           {1, 1},           {2, 2},           {3, 4},          {64, 64},
        {65, 128},        {0x40000001u, 0x80000000u},         {0x80000000u, 0x80000000u},
        {0x80000001u, 0}, {0xFFFFFFFFu, 0},
    };
    for (const auto& c : cases) EXPECT_EQ(Math_NextPowerOfTwo(c.value), c.expected) << c.value;
}

// --- Clamp, lerp, statistics ---

TEST_F(MathsTest, ClampAndLerp)
{
    EXPECT_EQ(CallReal(F_Clamp, {R(5), R(10), R(0)}), 0.0);  // lo > hi: hi wins
    EXPECT_EQ(CallReal(F_Clamp, {R(5), R(0), R(10)}), 5.0);
    EXPECT_EQ(CallReal(F_Clamp, {R(-5), R(0), R(10)}), 0.0);
    EXPECT_TRUE(std::isnan(CallReal(F_Clamp, {R(kNaN), R(0), R(1)})));
    EXPECT_EQ(CallReal(F_Lerp, {R(10), R(20), R(1.5)}), 25.0);  // t is not clamped
}

TEST_F(MathsTest, MinAndMaxCopyTheWinningArgumentOfItsOwnKind)
{
    Value none = CallBuiltin(F_Max, {});
    EXPECT_EQ(none.kind(), VALUE_REAL);
    EXPECT_EQ(none->real, 0.0);

    Value text = CallBuiltin(F_Max, {Value::String("7"), R(3)});
    ASSERT_EQ(text.kind(), VALUE_STRING);
    EXPECT_STREQ(RValue_TextOrEmpty(text.get()), "7");

    // Ties keep the earliest argument: the int32 3, not the later real 3.
    Value tie = CallBuiltin(F_Max, {R(1), Value::Int32(3), R(3)});
    EXPECT_EQ(tie.kind(), VALUE_INT32);
    Value low = CallBuiltin(F_Min, {R(4), Value::Int64(-2), Value::Int32(-2), R(0)});
    EXPECT_EQ(low.kind(), VALUE_INT64);
    EXPECT_EQ(low->i64, -2);

    EXPECT_NE(RaisedByBuiltin(F_Max, {R(1), Value::String("abc")}), "");
}

TEST_F(MathsTest, MeanAndUpperMedian)
{
    EXPECT_EQ(CallReal(F_Mean, {}), 0.0);
    EXPECT_EQ(CallReal(F_Mean, {R(1), R(2), Value::Int32(6)}), 3.0);
    EXPECT_EQ(CallReal(F_Median, {}), 0.0);
    EXPECT_EQ(CallReal(F_Median, {R(4), R(1)}), 4.0);
    EXPECT_EQ(CallReal(F_Median, {R(1), R(2), R(3), R(4)}), 3.0);
    EXPECT_EQ(CallReal(F_Median, {R(9), R(-1), R(5), R(7), R(3)}), 5.0);

    // NaN breaks the ordering; the sort must still stay within its values.
    std::vector<Value> many;
    for (int i = 0; i < 257; ++i) many.push_back(R(i % 3 == 0 ? kNaN : (i * 7919) % 101));
    double m = CallReal(F_Median, many);
    EXPECT_TRUE(std::isnan(m) || (m >= 0 && m <= 100));
}

TEST_F(MathsTest, ChooseCopiesOneArgumentOfAnyKind)
{
    Value none = CallBuiltin(F_Choose, {});
    EXPECT_EQ(none.kind(), VALUE_REAL);
    EXPECT_EQ(none->real, 0.0);

    Random_SetSeed(3);
    RandomState state;
    Random_SaveState(&state);
    uint32_t expectedIndex = Random_IntBelow(3);
    Random_RestoreState(&state);
    const char* texts[] = {"a", "b", "c"};
    Value picked = CallBuiltin(F_Choose, {Value::String("a"), Value::String("b"), Value::String("c")});
    ASSERT_EQ(picked.kind(), VALUE_STRING);
    EXPECT_STREQ(RValue_TextOrEmpty(picked.get()), texts[expectedIndex]);
}

// --- Epsilon ---

TEST_F(MathsTest, MathSetEpsilonTakesOnlyZeroToBelowOne)
{
    struct Case {
        double set, expected;
    };
    const Case cases[] = {{0.5, 0.5}, {0, 1e-11}, {1, 1e-11}, {-0.1, 1e-11}, {kNaN, 1e-11}, {0.001, 0.001}};
    for (const Case& c : cases) {
        Value ignored = CallBuiltin(F_MathSetEpsilon, {R(c.set)});
        EXPECT_EQ(ignored.kind(), VALUE_UNDEFINED);
        EXPECT_EQ(CallReal(F_MathGetEpsilon, {}), c.expected) << "after math_set_epsilon(" << c.set << ")";
        EXPECT_EQ(g_CompareEpsilon, c.expected);
    }
}

// --- Argument reading ---

TEST_F(MathsTest, WrongAndMissingArgumentsRaiseTheReadersErrors)
{
    EXPECT_EQ(RaisedByBuiltin(F_Floor, {Value::String("abc")}),
              "Unknown Function argument 1 incorrect type (string) expecting a Number (KVGR)");
    EXPECT_EQ(RaisedByBuiltin(F_PointDirection, {R(0), R(0), R(1), Value::Undefined()}),
              "Unknown Function argument 4 incorrect type (undefined) expecting a Number (KVGF)");
    // Too few arguments: the missing ones read as undefined.
    EXPECT_EQ(RaisedByBuiltin(F_Lerp, {R(1)}),
              "Unknown Function argument 2 incorrect type (undefined) expecting a Number (KVGR)");
    EXPECT_EQ(RaisedByBuiltin(F_PointDistance3D, {}),
              "Unknown Function argument 1 incorrect type (undefined) expecting a Number (KVGF)");
    EXPECT_EQ(CallReal(F_Floor, {Value::String("2.75")}), 2.0);
}

// --- Direct-call routines ---

TEST_F(MathsTest, DirectRoutinesMatchTheBuiltins)
{
    EXPECT_EQ(Math_PointDirection(0, 0, 0, 0), 0.0f);
    EXPECT_EQ(Math_LengthDirY(2, 270), 2.0f);
    EXPECT_EQ(Math_IRandom(0), 0.0);
    EXPECT_EQ(Math_IRandomRange(3, 3), 3.0);
    EXPECT_EQ(Math_Sign(kNaN), -1.0);
    EXPECT_EQ(Math_Clamp(12, 0, 10), 10.0);
    EXPECT_EQ(Math_Abs(-2.5), 2.5);
    EXPECT_DOUBLE_EQ(Math_DegToRad(90), MATH_PI / 2);

    Random_SetSeed(99);
    double builtin = CallReal(F_Random, {R(10)});
    Random_SetSeed(99);
    EXPECT_EQ(Math_Random(10), builtin);

    Random_SetSeed(5);
    double builtinRange = CallReal(F_IRandomRange, {R(-50), R(50)});
    double builtinIRandom = CallReal(F_IRandom, {R(1000)});
    Random_SetSeed(5);
    EXPECT_EQ(Math_IRandomRange(-50, 50), builtinRange);
    EXPECT_EQ(Math_IRandom(1000), builtinIRandom);
}

TEST_F(MathsTest, DirectMaxMinChooseFillAFreshResult)
{
    Value two = R(2), five = Value::String("5"), fiveReal = R(5);
    RValue* values[] = {two.get(), five.get(), fiveReal.get()};

    Value result;
    Math_Max(result.get(), 3, values);
    ASSERT_EQ(result.kind(), VALUE_STRING);
    EXPECT_STREQ(RValue_TextOrEmpty(result.get()), "5");

    Value single;
    Math_Max(single.get(), 1, &values[1]);
    EXPECT_EQ(single.kind(), VALUE_STRING);

    Value empty;
    Math_Min(empty.get(), 0, values);
    EXPECT_EQ(empty.kind(), VALUE_REAL);
    EXPECT_EQ(empty->real, 0.0);

    Value lowest;
    Math_Min(lowest.get(), 3, values);
    EXPECT_EQ(lowest.kind(), VALUE_REAL);
    EXPECT_EQ(lowest->real, 2.0);

    Value chosen;
    Math_Choose(chosen.get(), 1, &values[1]);
    EXPECT_STREQ(RValue_TextOrEmpty(chosen.get()), "5");
}

// --- Registration ---

TEST_F(MathsTest, RegistrationAddsTheMathsRowsInOrderWithTheirCounts)
{
    Function_Clear();
    Function_Math_Init();
    struct Row {
        const char* name;
        int32_t count;
    };
    const Row rows[] = {
        {"random", 1},
        {"random_range", 2},
        {"irandom", 1},
        {"irandom_range", 2},
        {"random_set_seed", 1},
        {"random_get_seed", 0},
        {"randomize", 0},
        {"randomise", 0},
        {"abs", 1},
        {"round", 1},
        {"floor", 1},
        {"ceil", 1},
        {"sign", 1},
        {"frac", 1},
        {"sqrt", 1},
        {"sqr", 1},
        {"exp", 1},
        {"ln", 1},
        {"log2", 1},
        {"log10", 1},
        {"sin", 1},
        {"cos", 1},
        {"tan", 1},
        {"arcsin", 1},
        {"arccos", 1},
        {"arctan", 1},
        {"arctan2", 2},
        {"dsin", 1},
        {"dcos", 1},
        {"dtan", 1},
        {"darcsin", 1},
        {"darccos", 1},
        {"darctan", 1},
        {"darctan2", 2},
        {"degtorad", 1},
        {"radtodeg", 1},
        {"power", 2},
        {"logn", 2},
        {"min", -1},
        {"max", -1},
        {"mean", -1},
        {"median", -1},
        {"choose", -1},
        {"clamp", 3},
        {"lerp", 3},
        {"point_distance", 4},
        {"point_direction", 4},
        {"lengthdir_x", 2},
        {"lengthdir_y", 2},
        {"point_distance_3d", 6},
        {"dot_product", 4},
        {"dot_product_normalised", 4},
        {"dot_product_normalized", 4},
        {"dot_product_3d", 6},
        {"dot_product_3d_normalised", 6},
        {"dot_product_3d_normalized", 6},
        {"math_set_epsilon", 1},
        {"math_get_epsilon", 0},
        {"angle_difference", 2},
    };
    // Other families register through the same routine, so the maths rows
    // are checked as a run in order rather than as the whole table.
    int32_t previous = -1;
    for (const Row& row : rows) {
        int32_t index = -1;
        ASSERT_TRUE(Function_Find(row.name, &index)) << row.name;
        EXPECT_GT(index, previous) << row.name << " out of order";
        previous = index;
        const char* name = nullptr;
        BuiltinFunction function = nullptr;
        int32_t count = -2;
        Function_GetDetails(index, &name, &function, &count);
        EXPECT_EQ(count, row.count) << row.name;
        EXPECT_NE(function, nullptr) << row.name;
    }

    // The second names share the first name's function.
    int32_t a = -1, b = -1;
    ASSERT_TRUE(Function_Find("randomize", &a) && Function_Find("randomise", &b));
    BuiltinFunction fa = nullptr, fb = nullptr;
    Function_GetDetails(a, nullptr, &fa, nullptr);
    Function_GetDetails(b, nullptr, &fb, nullptr);
    EXPECT_EQ(fa, fb);
    Function_Clear();
}

}  // namespace
