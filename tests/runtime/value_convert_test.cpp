#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "runtime/error.h"
#include "runtime/instance.h"
#include "runtime/object_base.h"
#include "runtime/runtime_settings.h"
#include "runtime/rvalue.h"
#include "support/runtime_fixture.h"

using brennik::test::ArrayOf;
using brennik::test::RaisedMessage;
using brennik::test::Value;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int32_t kInt32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();
constexpr int64_t kInt64Min = std::numeric_limits<int64_t>::min();
constexpr int64_t kInt64Max = std::numeric_limits<int64_t>::max();

// Sets the strict number text switch for a scope and puts it back.
class StrictNumberText {
public:
    explicit StrictNumberText(bool on) : m_saved(g_StrictNumberText) { g_StrictNumberText = on; }
    ~StrictNumberText() { g_StrictNumberText = m_saved; }
    StrictNumberText(const StrictNumberText&) = delete;
    StrictNumberText& operator=(const StrictNumberText&) = delete;

private:
    bool m_saved;
};

// --- Number text parsers ---

enum class Strict { On, Off, Both };

struct ParseCase {
    const char* text;
    Strict strict;
    bool ok;
    double number;  // what the parser writes, also on failure
};

template <typename T, typename Parse>
void CheckParser(const std::vector<ParseCase>& cases, Parse parse)
{
    for (const ParseCase& c : cases) {
        for (bool strict : {true, false}) {
            if ((c.strict == Strict::On && !strict) || (c.strict == Strict::Off && strict)) continue;
            SCOPED_TRACE(std::string("text \"") + c.text + "\", strict " + (strict ? "on" : "off"));
            StrictNumberText setting(strict);
            T out{};
            EXPECT_EQ(parse(c.text, &out), c.ok);
            if constexpr (std::is_floating_point_v<T>) {
                if (std::isnan(c.number)) EXPECT_TRUE(std::isnan(out));
                else EXPECT_EQ(out, c.number);
            } else {
                EXPECT_EQ(out, static_cast<T>(c.number));
            }
        }
    }
}

class NumberTextTest : public brennik::test::RuntimeTest {};

TEST_F(NumberTextTest, ParseNumberReadsBasePrefixesAndUnderscoreGroups)
{
    CheckParser<double>(
        {
            {"0x", Strict::Both, false, 0},
            {"0x_", Strict::Both, false, 0},  // underscores alone supply no digits
            {"0x_FF", Strict::Both, true, 255},
            {"0xFF_FF", Strict::Both, true, 65535},
            {"0xff", Strict::Both, true, 255},
            {"0xF__0_1", Strict::Both, true, 0xF01},
            {"0xff_ff", Strict::On, false, 255},  // a lower-case group ends the number
            {"0xff_ff", Strict::Off, true, 255},
            {"0b101", Strict::Both, true, 5},
            {"0b1_01", Strict::Both, true, 5},
            {"0b12", Strict::On, false, 1},
            {"0b12", Strict::Off, true, 1},
            {"0xFFFFFFFFFFFFFFFF", Strict::Both, true, 18446744073709551615.0},
        },
        String_ParseNumber);
}

TEST_F(NumberTextTest, ParseNumberReadsDecimalTextAndTheRefForm)
{
    CheckParser<double>(
        {
            {"12", Strict::Both, true, 12},
            {"  -2.5e1", Strict::Both, true, -25},
            {".5", Strict::Both, true, 0.5},
            {"inf", Strict::Both, true, kInf},
            {"-inf", Strict::Both, true, -kInf},
            {"nan", Strict::Both, true, kNaN},
            {"1e999", Strict::Both, true, kInf},
            {"12abc", Strict::On, false, 12},
            {"12abc", Strict::Off, true, 12},
            {"12 ", Strict::On, false, 12},
            {"1_000", Strict::On, false, 1},  // no underscore groups in decimal reals
            {"1_000", Strict::Off, true, 1},
            {"", Strict::Both, false, 0},
            {"abc", Strict::Both, false, 0},
            {"ref 12", Strict::Both, true, 12},
            {"ref -3.5", Strict::Both, true, -3.5},
            {"ref ", Strict::Both, false, 0},
            {"ref x", Strict::Both, false, 0},
            {"ref 7 tail", Strict::On, false, 7},
            {"ref 7 tail", Strict::Off, true, 7},
        },
        String_ParseNumber);
}

TEST_F(NumberTextTest, ParseNumberNeverReadsHexadecimalFloatingText)
{
    // Only a leading lower-case "0x" selects base 16; anything else that looks
    // like hexadecimal is decimal text that stops after the zero.
    CheckParser<double>(
        {
            {" 0x10", Strict::On, false, 0},
            {" 0x10", Strict::Off, true, 0},
            {"-0x1p3", Strict::Off, true, 0},
            {"+0x10", Strict::On, false, 0},
            {"0X10", Strict::On, false, 0},
            {"0x1p3", Strict::On, false, 1},  // base 16 reads the 1, "p3" is left
        },
        String_ParseNumber);
}

TEST_F(NumberTextTest, ParseInt32RefusesTrailingCharactersWhateverTheSetting)
{
    CheckParser<int32_t>(
        {
            {"-42", Strict::Both, true, -42},
            {"1_000", Strict::Both, true, 1000},
            {"1__2_3", Strict::Both, true, 123},
            {"0x_FF", Strict::Both, true, 255},
            {"0xFF_FF", Strict::Both, true, 65535},
            {"0xff_ff", Strict::Both, false, 255},
            {"0b1_1", Strict::Both, true, 3},
            {"12abc", Strict::Both, false, 12},
            {"3.5", Strict::Both, false, 3},
            {"99999999999", Strict::Both, true, kInt32Max},
            {"-99999999999", Strict::Both, true, kInt32Min},
            {"ref 5", Strict::Both, false, 0},
            {"", Strict::Both, false, 0},
            {"0x", Strict::Both, false, 0},
        },
        String_ParseInt32);
}

TEST_F(NumberTextTest, ParseInt64ReadsAllSixtyFourBits)
{
    CheckParser<int64_t>(
        {
            {"-5", Strict::Both, true, -5},
            {"1_000", Strict::Both, true, 1000},
            {"0xFFFFFFFFFFFFFFFF", Strict::Both, true, -1},
            {"0xff_ff", Strict::On, false, 255},
            {"0xff_ff", Strict::Off, true, 255},
            {"12abc", Strict::On, false, 12},
            {"12abc", Strict::Off, true, 12},
            {"", Strict::Both, false, 0},
        },
        String_ParseInt64);

    // Beyond the 53 bits a real holds exactly.
    int64_t out = 0;
    EXPECT_TRUE(String_ParseInt64("9007199254740993", &out));
    EXPECT_EQ(out, INT64_C(9007199254740993));
    EXPECT_TRUE(String_ParseInt64("0x7FFF_FFFF_FFFF_FFFF", &out));
    EXPECT_EQ(out, kInt64Max);
}

TEST_F(NumberTextTest, ParsersRefuseNullText)
{
    double real = 1;
    int32_t i32 = 1;
    int64_t i64 = 1;
    EXPECT_FALSE(String_ParseNumber(nullptr, &real));
    EXPECT_FALSE(String_ParseInt32(nullptr, &i32));
    EXPECT_FALSE(String_ParseInt64(nullptr, &i64));
    EXPECT_EQ(real, 0);
    EXPECT_EQ(i32, 0);
    EXPECT_EQ(i64, 0);
}

// --- Value conversions ---

template <typename T>
struct ConversionCase {
    const char* name;
    Value (*make)();
    T expected;         // the result, also after a suppressed error
    const char* error;  // the raised message, "" when none
};

// Checks each case twice: errors thrown (the message), and errors suppressed
// (the result that the conversion falls back on).
template <typename T, typename Convert>
void CheckConversions(const std::vector<ConversionCase<T>>& cases, Convert convert)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Value v = c.make();
        EXPECT_EQ(RaisedMessage([&] { convert(v.get()); }), c.error);

        ErrorSuppressGuard suppress;
        Error_ClearPending();
        T result = convert(v.get());
        EXPECT_EQ(Error_PendingWhileSuppressed(), c.error[0] != '\0');
        Error_ClearPending();
        if constexpr (std::is_floating_point_v<T>) {
            if (std::isnan(c.expected)) EXPECT_TRUE(std::isnan(result));
            else EXPECT_EQ(result, c.expected);
        } else {
            EXPECT_EQ(result, c.expected);
        }
    }
}

class ValueConvertTest : public brennik::test::RuntimeTest {
protected:
    // Object values point at these; the conversions only read them.
    static inline CInstance* s_instance = nullptr;
    static inline KVObjectBase* s_struct = nullptr;

    void SetUp() override
    {
        RuntimeTest::SetUp();
        s_instance = new CInstance(100123);
        s_struct = new KVObjectBase(OBJECT_KIND_STRUCT);
    }
    void TearDown() override
    {
        delete s_instance;
        delete s_struct;
        s_instance = nullptr;
        s_struct = nullptr;
        RuntimeTest::TearDown();
    }
    static Value Instance() { return Value::Object(s_instance); }
    static Value Struct() { return Value::Object(s_struct); }
};

TEST_F(ValueConvertTest, ToBoolByKind)
{
    CheckConversions<bool>(
        {
            {"real 0.5", [] { return Value::Real(0.5); }, false, ""},
            {"real 0.51", [] { return Value::Real(0.51); }, true, ""},
            {"real NaN", [] { return Value::Real(kNaN); }, false, ""},
            {"bool", [] { return Value::Bool(true); }, true, ""},
            {"TRUE", [] { return Value::String("TRUE"); }, true, ""},
            {"tRuE", [] { return Value::String("tRuE"); }, true, ""},
            {"False", [] { return Value::String("False"); }, false, ""},
            {"numeric text", [] { return Value::String("0.7"); }, true, ""},
            {"numeric text 0.5", [] { return Value::String("0.5"); }, false, ""},
            {"other word", [] { return Value::String("yes"); }, false, "unable to convert string \"yes\" to bool"},
            {"truer", [] { return Value::String("truer"); }, false, "unable to convert string \"truer\" to bool"},
            {"null string record", [] { return Value::Raw(VALUE_STRING, 0); }, false, ""},
            {"array", [] { return ArrayOf({}); }, false, "bool argument is array"},
            {"null pointer", [] { return Value::Raw(VALUE_PTR, 0); }, false, ""},
            {"pointer", [] { return Value::Raw(VALUE_PTR, 0x1000); }, true, ""},
            {"struct", [] { return Struct(); }, true, ""},
            {"undefined", [] { return Value::Undefined(); }, false, ""},
            {"int32 1", [] { return Value::Int32(1); }, true, ""},
            {"int32 -1", [] { return Value::Int32(-1); }, false, ""},
            {"int64 2^32", [] { return Value::Int64(INT64_C(1) << 32); }, true, ""},
            {"ref index 3", [] { return Value::Ref(REFTYPE_SPRITE, 3); }, true, ""},
            {"ref index 0", [] { return Value::Ref(REFTYPE_SPRITE, 0); }, false, ""},
            {"unset", [] { return Value::Unset(); }, false, "bool argument is unset"},
            {"vec3", [] { return Value::Raw(VALUE_VEC3, 0); }, false, "bool argument incorrect type 4"},
            {"iterator", [] { return Value::Raw(VALUE_ITERATOR, 0); }, false, "bool argument incorrect type 14"},
        },
        RValue_ToBool);
}

TEST_F(ValueConvertTest, ToInt32ByKind)
{
    CheckConversions<int32_t>(
        {
            {"real 3.9", [] { return Value::Real(3.9); }, 3, ""},
            {"real -3.9", [] { return Value::Real(-3.9); }, -3, ""},
            {"real 3e9", [] { return Value::Real(3e9); }, kInt32Min, ""},
            {"real -3e9", [] { return Value::Real(-3e9); }, kInt32Min, ""},
            {"real NaN", [] { return Value::Real(kNaN); }, kInt32Min, ""},
            {"real inf", [] { return Value::Real(kInf); }, kInt32Min, ""},
            {"real int32 max", [] { return Value::Real(2147483647.0); }, kInt32Max, ""},
            {"real -2147483648.9", [] { return Value::Real(-2147483648.9); }, kInt32Min, ""},
            {"bool", [] { return Value::Bool(true); }, 1, ""},
            {"text 1_000", [] { return Value::String("1_000"); }, 1000, ""},
            {"text 12abc", [] { return Value::String("12abc"); }, 12, "unable to convert string \"12abc\" to integer"},
            {"null string record", [] { return Value::Raw(VALUE_STRING, 0); }, 0, ""},
            {"array", [] { return ArrayOf({}); }, 0, "I32 argument is array"},
            {"int32", [] { return Value::Int32(-7); }, -7, ""},
            {"int64 low bits", [] { return Value::Int64(INT64_C(0x100000005)); }, 5, ""},
            {"int64 0xFFFFFFFF", [] { return Value::Int64(INT64_C(0xFFFFFFFF)); }, -1, ""},
            {"pointer low bits", [] { return Value::Raw(VALUE_PTR, INT64_C(0x700000010)); }, 0x10, ""},
            {"ref", [] { return Value::Ref(REFTYPE_SPRITE, 7); }, 7, ""},
            {"undefined", [] { return Value::Undefined(); }, 0, "I32 argument is undefined"},
            {"instance", [] { return Instance(); }, 100123, ""},
            {"struct", [] { return Struct(); }, 0, "I32 argument incorrect type 6"},
            {"null object", [] { return Value::Raw(VALUE_OBJECT, 0); }, 0, "I32 argument incorrect type 6"},
            {"unset", [] { return Value::Unset(); }, 0, "I32 argument is unset"},
            {"null kind", [] { return Value::Raw(VALUE_NULL, 0); }, 0, "I32 argument incorrect type 12"},
        },
        RValue_ToInt32);
}

TEST_F(ValueConvertTest, ToInt64ByKind)
{
    CheckConversions<int64_t>(
        {
            {"real +inf", [] { return Value::Real(kInf); }, kInt64Max, ""},
            {"real -inf", [] { return Value::Real(-kInf); }, kInt64Min, ""},
            {"real NaN", [] { return Value::Real(kNaN); }, 0, ""},
            {"real 1e19", [] { return Value::Real(1e19); }, kInt64Min, ""},
            {"real -1e19", [] { return Value::Real(-1e19); }, kInt64Min, ""},
            {"real 2^62", [] { return Value::Real(4611686018427387904.0); }, INT64_C(4611686018427387904), ""},
            {"real -3.9", [] { return Value::Real(-3.9); }, -3, ""},
            {"text beyond a real", [] { return Value::String("9007199254740993"); }, INT64_C(9007199254740993), ""},
            {"text 0xff_ff", [] { return Value::String("0xff_ff"); }, 255,
             "unable to convert string \"0xff_ff\" to int64"},
            {"array", [] { return ArrayOf({}); }, 0, "INT64 argument is array"},
            {"int64", [] { return Value::Int64(kInt64Min); }, kInt64Min, ""},
            {"pointer", [] { return Value::Raw(VALUE_PTR, INT64_C(0x700000010)); }, INT64_C(0x700000010), ""},
            {"undefined", [] { return Value::Undefined(); }, 0, "I64 argument is undefined"},
            {"instance", [] { return Instance(); }, 100123, ""},
            {"struct", [] { return Struct(); }, 0, "I64 argument incorrect type 6"},
            {"int32 sign-extended", [] { return Value::Int32(-7); }, -7, ""},
            {"ref", [] { return Value::Ref(REFTYPE_BUFFER, 9); }, 9, ""},
            {"unset", [] { return Value::Unset(); }, 0, "I64 argument is unset"},
            {"vec4", [] { return Value::Raw(VALUE_VEC4, 0); }, 0, "I64 argument incorrect type 8"},
        },
        RValue_ToInt64);
}

TEST_F(ValueConvertTest, ToRealByKind)
{
    CheckConversions<double>(
        {
            {"real", [] { return Value::Real(-2.25); }, -2.25, ""},
            {"bool true", [] { return Value::Bool(true); }, 1.0, ""},
            {"bool false", [] { return Value::Bool(false); }, 0.0, ""},
            {"text ref 12", [] { return Value::String("ref 12"); }, 12.0, ""},
            {"text ref", [] { return Value::String("ref "); }, 0.0, "unable to convert string \"ref \" to number"},
            {"text 1_000", [] { return Value::String("1_000"); }, 1.0, "unable to convert string \"1_000\" to number"},
            {"text 12abc", [] { return Value::String("12abc"); }, 12.0, "unable to convert string \"12abc\" to number"},
            {"null string record", [] { return Value::Raw(VALUE_STRING, 0); }, 0.0, ""},
            {"instance", [] { return Instance(); }, 100123.0, ""},
            {"struct", [] { return Struct(); }, 0.0, "REAL argument incorrect type struct"},
            {"int32", [] { return Value::Int32(-7); }, -7.0, ""},
            {"ref", [] { return Value::Ref(REFTYPE_SPRITE, 4); }, 4.0, ""},
            {"int64", [] { return Value::Int64(INT64_C(1) << 40); }, 1099511627776.0, ""},
            {"unset", [] { return Value::Unset(); }, 0.0, "REAL argument is unset"},
            {"undefined", [] { return Value::Undefined(); }, 0.0, "REAL argument incorrect type undefined"},
            {"array", [] { return ArrayOf({}); }, 0.0, "REAL argument incorrect type array"},
            {"pointer", [] { return Value::Raw(VALUE_PTR, 0x1000); }, 0.0, "REAL argument incorrect type ptr"},
        },
        RValue_ToReal);
}

TEST_F(ValueConvertTest, StringConversionsFollowTheStrictSetting)
{
    StrictNumberText lenient(false);
    CheckConversions<double>(
        {
            {"text 12abc", [] { return Value::String("12abc"); }, 12.0, ""},
            {"text 1_000", [] { return Value::String("1_000"); }, 1.0, ""},
            {"text ref", [] { return Value::String("ref "); }, 0.0, "unable to convert string \"ref \" to number"},
        },
        RValue_ToReal);
    CheckConversions<int32_t>(
        {
            {"text 12abc", [] { return Value::String("12abc"); }, 12, "unable to convert string \"12abc\" to integer"},
        },
        RValue_ToInt32);
    CheckConversions<int64_t>(
        {
            {"text 0xff_ff", [] { return Value::String("0xff_ff"); }, 255, ""},
        },
        RValue_ToInt64);
    CheckConversions<bool>(
        {
            {"text 1abc", [] { return Value::String("1abc"); }, true, ""},
        },
        RValue_ToBool);
}

// Reals from a data file or a script stored in integer fields: truncated,
// NaN 0, and the ends of the range where a plain conversion would be
// undefined.
TEST(RealToIntClampedTest, TruncatesAndClampsToEachTypesRange)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double real;
        int32_t i32;
        int64_t i64;
        uint16_t u16;
    };
    const Case cases[] = {
        {9.8, 9, 9, 9},
        {-0.5, 0, 0, 0},
        {-2.9, -2, -2, 0},
        {nan, 0, 0, 0},
        {2.3e20, INT32_MAX, INT64_MAX, UINT16_MAX},
        {4e31, INT32_MAX, INT64_MAX, UINT16_MAX},
        {-4e31, INT32_MIN, INT64_MIN, 0},
        {inf, INT32_MAX, INT64_MAX, UINT16_MAX},
        {-inf, INT32_MIN, INT64_MIN, 0},
        {2147483647.9, INT32_MAX, 2147483647, UINT16_MAX},
        {2147483648.0, INT32_MAX, 2147483648, UINT16_MAX},
        {-2147483648.9, INT32_MIN, -2147483648, 0},
        {-2147483649.0, INT32_MIN, -2147483649, 0},
        {9223372036854775808.0, INT32_MAX, INT64_MAX, UINT16_MAX},
        {-9223372036854775808.0, INT32_MIN, INT64_MIN, 0},
        {65535.5, 65535, 65535, 65535},
        {65536.0, 65536, 65536, UINT16_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.real);
        EXPECT_EQ(Real_ToIntClamped<int32_t>(c.real), c.i32);
        EXPECT_EQ(Real_ToIntClamped<int64_t>(c.real), c.i64);
        EXPECT_EQ(Real_ToIntClamped<uint16_t>(c.real), c.u16);
    }
    EXPECT_EQ(Real_ToIntClamped<int32_t>(2.3e20f), INT32_MAX) << "floats widen exactly";
}

}  // namespace
