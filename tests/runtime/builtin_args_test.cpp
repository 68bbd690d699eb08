#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "runtime/array.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/instance.h"
#include "runtime/memory_manager.h"
#include "support/runtime_fixture.h"

using brennik::test::RaisedMessage;
using brennik::test::Value;

namespace {

// The readers run inside a registered built-in named "test_builtin", so that
// their messages carry a real built-in's name.
std::function<void(RValue* args, int argc)> s_body;

void TestBuiltin(RValue*, CInstance*, CInstance*, int argc, RValue* args) { s_body(args, argc); }

class BuiltinArgsTest : public brennik::test::RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        Function_Clear();
        Function_Add("test_builtin", TestBuiltin, -1, false);
    }

    void TearDown() override
    {
        Function_Clear();
        s_body = nullptr;
        RuntimeTest::TearDown();
    }

    // Runs body inside the built-in with the given arguments; returns the
    // message it raised ("" for none).
    static std::string Run(std::vector<Value> values, std::function<void(RValue* args, int argc)> body)
    {
        s_body = std::move(body);
        std::vector<RValue*> pointers;
        for (Value& value : values) pointers.push_back(value.get());
        int32_t index = -1;
        Function_Find("test_builtin", &index);
        Value result;
        return RaisedMessage([&] {
            Function_CallBuiltin(nullptr, nullptr, result.get(), static_cast<int32_t>(pointers.size()), index,
                                 pointers.data());
        });
    }
};

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// --- Numeric readers ---

enum class Reader { B, F, R, I32, I64, U32 };

const char* ReaderName(Reader r)
{
    switch (r) {
    case Reader::B: return "KVGB";
    case Reader::F: return "KVGF";
    case Reader::R: return "KVGR";
    case Reader::I32: return "KVGI32";
    case Reader::I64: return "KVGI64";
    case Reader::U32: return "KVGU32";
    }
    return "";
}

double Read(Reader r, RValue* args, int n)
{
    switch (r) {
    case Reader::B: return KVGB(args, n) ? 1.0 : 0.0;
    case Reader::F: return KVGF(args, n);
    case Reader::R: return KVGR(args, n);
    case Reader::I32: return KVGI32(args, n);
    case Reader::I64: return static_cast<double>(KVGI64(args, n));
    case Reader::U32: return KVGU32(args, n);
    }
    return 0;
}

struct NumericCase {
    const char* what;
    std::function<Value()> make;
    Reader reader;
    double expected;        // when no error
    const char* error;      // the message, or null
};

TEST_F(BuiltinArgsTest, NumericReadersConvertEachKindByTheirOwnRules)
{
    const NumericCase cases[] = {
        // The low 32 bits of the 64-bit truncation, unlike the general int32
        // conversion, which saturates.
        {"3e9", [] { return Value::Real(3000000000.0); }, Reader::I32, 3000000000.0 - 4294967296.0, nullptr},
        {"-3e9", [] { return Value::Real(-3000000000.0); }, Reader::I32, 1294967296.0, nullptr},
        {"-1", [] { return Value::Real(-1.0); }, Reader::U32, 4294967295.0, nullptr},
        {"-2.7", [] { return Value::Real(-2.7); }, Reader::U32, 4294967294.0, nullptr},
        {"5e9", [] { return Value::Real(5000000000.0); }, Reader::U32, 705032704.0, nullptr},
        {"5e9", [] { return Value::Real(5000000000.0); }, Reader::I64, 5000000000.0, nullptr},
        {"NaN", [] { return Value::Real(kNaN); }, Reader::I32, 0.0, nullptr},
        {"0.5", [] { return Value::Real(0.5); }, Reader::B, 0.0, nullptr},
        {"0.51", [] { return Value::Real(0.51); }, Reader::B, 1.0, nullptr},
        {"bool NaN", [] { Value v = Value::Bool(true); v->real = kNaN; return v; }, Reader::B, 1.0, nullptr},
        {"bool", [] { return Value::Bool(true); }, Reader::I32, 1.0, nullptr},
        {"undefined", [] { return Value::Undefined(); }, Reader::B, 0.0, nullptr},
        {"int32 -1", [] { return Value::Int32(-1); }, Reader::B, 0.0, nullptr},
        {"int32 -1", [] { return Value::Int32(-1); }, Reader::I64, -1.0, nullptr},
        {"int32 -1", [] { return Value::Int32(-1); }, Reader::U32, 4294967295.0, nullptr},
        {"int64 2^32+7", [] { return Value::Int64((int64_t{1} << 32) + 7); }, Reader::I32, 7.0, nullptr},
        {"int64 2^32+7", [] { return Value::Int64((int64_t{1} << 32) + 7); }, Reader::B, 1.0, nullptr},
        {"ref", [] { return Value::Ref(REFTYPE_SPRITE, 12); }, Reader::R, 12.0, nullptr},
        {"ptr", [] { return Value::Raw(VALUE_PTR, 0x10); }, Reader::B, 1.0, nullptr},
        {"null ptr", [] { return Value::Raw(VALUE_PTR, 0); }, Reader::B, 0.0, nullptr},
        // Number text: a string that starts with a digit.
        {"\"12\"", [] { return Value::String("12"); }, Reader::I32, 12.0, nullptr},
        {"\"0x1F\"", [] { return Value::String("0x1F"); }, Reader::R, 31.0, nullptr},
        {"\"2.5 \"", [] { return Value::String("2.5 "); }, Reader::R, 2.5, nullptr},
        {"\"0xFFFFFFFFF\"", [] { return Value::String("0xFFFFFFFFF"); }, Reader::I64, 68719476735.0, nullptr},
        {"\"-5\"", [] { return Value::String("-5"); }, Reader::F, -5.0, nullptr},
        {"\"-5\"", [] { return Value::String("-5"); }, Reader::I32, 0,
         "test_builtin argument 2 incorrect type (string) expecting a Number (KVGI32)"},
        {"\" 5\"", [] { return Value::String(" 5"); }, Reader::R, 0,
         "test_builtin argument 2 incorrect type (string) expecting a Number (KVGR)"},
        {"\"true\"", [] { return Value::String("true"); }, Reader::B, 0,
         "test_builtin argument 2 incorrect type (string) expecting a Boolean (KVGB)"},
        {"\"1\"", [] { return Value::String("1"); }, Reader::B, 0,
         "test_builtin argument 2 incorrect type (string) expecting a Boolean (KVGB)"},
        {"\"-\"", [] { return Value::String("-"); }, Reader::F, 0,
         "test_builtin argument 2 incorrect type (string) expecting a Number (KVGF)"},
        {"undefined", [] { return Value::Undefined(); }, Reader::R, 0,
         "test_builtin argument 2 incorrect type (undefined) expecting a Number (KVGR)"},
        {"undefined", [] { return Value::Undefined(); }, Reader::I64, 0,
         "test_builtin argument 2 incorrect type (undefined) expecting a Number"},
        {"ptr", [] { return Value::Raw(VALUE_PTR, 0x10); }, Reader::U32, 0,
         "test_builtin argument 2 incorrect type (ptr) expecting a Number (KVGU32)"},
        {"iterator", [] { return Value::Raw(VALUE_ITERATOR, 0); }, Reader::B, 0,
         "test_builtin argument 2 incorrect type (iterator) expecting a Boolean (KVGB)"},
        {"null", [] { return Value::Raw(VALUE_NULL, 0); }, Reader::F, 0,
         "test_builtin argument 2 incorrect type (null) expecting a Number (KVGF)"},
    };
    for (const NumericCase& c : cases) {
        std::string where = std::string(ReaderName(c.reader)) + " of " + c.what;
        double read = -12345;
        std::string raised =
            Run({Value::Real(0), c.make()}, [&](RValue* args, int) { read = Read(c.reader, args, 1); });
        if (c.error) {
            EXPECT_EQ(raised, c.error) << where;
        } else {
            EXPECT_EQ(raised, "") << where;
            EXPECT_EQ(read, c.expected) << where;
        }
    }
}

TEST_F(BuiltinArgsTest, TheTruncatingReaderDiffersFromTheGeneralConversion)
{
    Value big = Value::Real(3000000000.0);
    EXPECT_EQ(RValue_ToInt32(big.get()), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(KVGI32(big.get(), 0), static_cast<int32_t>(3000000000LL - 4294967296LL));
}

TEST_F(BuiltinArgsTest, NumberTextThatIsNotANumberReadsAsNaN)
{
    // "12abc" starts with a digit, so it counts as number text; what follows
    // the number makes it NaN.
    Value text = Value::String("12abc");
    EXPECT_TRUE(std::isnan(KVGR(text.get(), 0)));
    EXPECT_EQ(KVGI32(text.get(), 0), 0);
}

TEST_F(BuiltinArgsTest, AnInstanceArgumentReadsAsItsId)
{
    CInstance instance(100123);
    Value v = Value::Object(&instance);
    EXPECT_EQ(KVGI32(v.get(), 0), 100123);
    EXPECT_EQ(KVGU32(v.get(), 0), 100123u);
    EXPECT_EQ(KVGF(v.get(), 0), 100123.0f);
    EXPECT_TRUE(KVGB(v.get(), 0));
    // A plain real reader takes no objects.
    EXPECT_EQ(RaisedMessage([&] { KVGR(v.get(), 0); }),
              "Unknown Function argument 1 incorrect type (struct) expecting a Number (KVGR)");
}

TEST_F(BuiltinArgsTest, SuppressedErrorsReturnTheNeutralValues)
{
    ErrorSuppressGuard quiet;
    Value s = Value::String("nope");
    Value unset = Value::Unset();
    EXPECT_FALSE(KVGB(s.get(), 0));
    EXPECT_EQ(KVGF(s.get(), 0), 0.0f);
    EXPECT_EQ(KVGR(s.get(), 0), 0.0);
    EXPECT_EQ(KVGI32(s.get(), 0), 0);
    EXPECT_EQ(KVGI64(s.get(), 0), 0);
    EXPECT_EQ(KVGU32(s.get(), 0), 0u);
    EXPECT_STREQ(KVGS(unset.get(), 0), "");
    EXPECT_TRUE(Error_PendingWhileSuppressed());
}

// --- Text reader ---

TEST_F(BuiltinArgsTest, TheTextReaderGivesAStringsTextOrAnyValuesTextForm)
{
    struct Case {
        std::function<Value()> make;
        const char* expected;
    } cases[] = {
        {[] { return Value::String("plain"); }, "plain"},
        {[] { return Value::Real(2.5); }, "2.50"},
        {[] { return Value::Undefined(); }, "undefined"},
        {[] { return Value::Bool(true); }, "1"},
        {[] { return Value::Int64(-7); }, "-7"},
    };
    for (const Case& c : cases) {
        Value v = c.make();
        EXPECT_STREQ(KVGS(v.get(), 0), c.expected);
    }
    // A string record without text reads as empty.
    Value empty = Value::Raw(VALUE_STRING, 0);
    EXPECT_STREQ(KVGS(empty.get(), 0), "");
    EXPECT_EQ(Run({Value::Real(1), Value::Raw(VALUE_VEC3, 0)}, [](RValue* args, int) { KVGS(args, 1); }),
              "test_builtin argument 2 incorrect type (vec3) expecting a String (KVGS)");
}

TEST_F(BuiltinArgsTest, TheTextFormOutlivesTheValueUntilTheNurseryIsReset)
{
    const char* text;
    {
        Value v = Value::Real(41.25);
        text = KVGS(v.get(), 0);
    }
    EXPECT_STREQ(text, "41.25");
    Nursery_Reset();
}

// --- Other readers ---

TEST_F(BuiltinArgsTest, ArrayReaderRefusesOtherKindsAndImmutableArraysForWriting)
{
    Value array;
    RValue_SetNewArray(array.get());
    Value element = Value::Real(1);
    Array_Push(array.get(), element.get());
    RValueArray* record = nullptr;
    EXPECT_EQ(Run({Value::Real(0), array}, [&](RValue* args, int) { record = Arg_GetArray(args, 1, true); }), "");
    EXPECT_EQ(record, array->arr);

    array->arr->flags |= ARRAY_FLAG_IMMUTABLE;
    EXPECT_EQ(Run({Value::Real(0), array}, [&](RValue* args, int) { record = Arg_GetArray(args, 1, false); }), "");
    EXPECT_EQ(record, array->arr);
    // The " :: " messages count arguments from 0.
    EXPECT_EQ(Run({Value::Real(0), array}, [&](RValue* args, int) { Arg_GetArray(args, 1, true); }),
              "test_builtin :: argument 1 cannot be an immutable array");
    array->arr->flags &= static_cast<uint8_t>(~ARRAY_FLAG_IMMUTABLE);
    EXPECT_EQ(Run({Value::Real(0), Value::Real(3)}, [&](RValue* args, int) { Arg_GetArray(args, 1, false); }),
              "test_builtin :: argument 1 is not an array");
}

TEST_F(BuiltinArgsTest, StructReaderTellsInstancesFromOtherKinds)
{
    KVObjectBase plain(OBJECT_KIND_STRUCT);
    CInstance instance(100001);
    KVObjectBase* got = nullptr;
    EXPECT_EQ(Run({Value::Object(&plain)}, [&](RValue* args, int) { got = Arg_GetStruct(args, 0); }), "");
    EXPECT_EQ(got, &plain);
    EXPECT_EQ(Run({Value::Object(&instance)}, [](RValue* args, int) { Arg_GetStruct(args, 0); }),
              "test_builtin argument 1 cannot be an instance");
    EXPECT_EQ(Run({Value::Real(4)}, [](RValue* args, int) { Arg_GetStruct(args, 0); }),
              "test_builtin argument 1 incorrect type (number) needs to be a struct");
}

TEST_F(BuiltinArgsTest, PointerReaders)
{
    int target = 0;
    Value pointer = Value::Raw(VALUE_PTR, reinterpret_cast<int64_t>(&target));
    EXPECT_EQ(Arg_GetPointer(pointer.get(), 0), &target);
    EXPECT_EQ(Run({Value::Real(1)}, [](RValue* args, int) { Arg_GetPointer(args, 0); }),
              "test_builtin argument 1 incorrect type (number) expecting a Pointer");

    Value negative = Value::Int32(-2);
    Value real = Value::Real(12.9);
    EXPECT_EQ(Arg_GetPtrOrInt(negative.get(), 0), -2);
    EXPECT_EQ(Arg_GetPtrOrInt(real.get(), 0), 12);
    int64_t got = 0;
    EXPECT_EQ(Run({Value::String("x")}, [&](RValue* args, int) { got = Arg_GetPtrOrInt(args, 0); }),
              "test_builtin argument 1 incorrect type (string) expecting a Number or Pointer");
    {
        ErrorSuppressGuard quiet;
        Value text = Value::String("x");
        EXPECT_EQ(Arg_GetPtrOrInt(text.get(), 0), -1);
    }

    Value hex = Value::String("ff10");
    EXPECT_EQ(Arg_GetPtrValue(hex.get()), 0xff10);
    EXPECT_EQ(Arg_GetPtrValue(negative.get()), -2);
    Value undefined;
    EXPECT_EQ(RaisedMessage([&] { Arg_GetPtrValue(undefined.get()); }), "PTR argument is undefined");
    Value unset = Value::Unset();
    EXPECT_EQ(RaisedMessage([&] { Arg_GetPtrValue(unset.get()); }), "PTR argument is unset");
    Value vec = Value::Raw(VALUE_VEC4, 0);
    EXPECT_EQ(RaisedMessage([&] { Arg_GetPtrValue(vec.get()); }), "PTR argument incorrect type 8");
}

TEST_F(BuiltinArgsTest, ReferenceReaders)
{
    int32_t got = 0;
    auto strict = [&](RValue* a, int) { got = Arg_GetRef(a, 0, REFTYPE_SPRITE, false); };
    auto lenient = [&](RValue* a, int) { got = Arg_GetRef(a, 0, REFTYPE_SPRITE, true); };
    EXPECT_EQ(Run({Value::Ref(REFTYPE_SPRITE, 9)}, strict), "");
    EXPECT_EQ(got, 9);
    // A plain number is an index.
    EXPECT_EQ(Run({Value::Real(4.7)}, strict), "");
    EXPECT_EQ(got, 4);
    // Lenient: no report, -1.
    EXPECT_EQ(Run({Value::Undefined()}, lenient), "");
    EXPECT_EQ(got, -1);
    EXPECT_EQ(Run({Value::Ref(REFTYPE_SOUND, 1)}, lenient), "");
    EXPECT_EQ(got, -1);

    std::string expectedUndefined = std::string("test_builtin argument 1 incorrect type (undefined) expecting a ") +
                                    Ref_TypeName(REFTYPE_SPRITE);
    EXPECT_EQ(Run({Value::Undefined()}, strict), expectedUndefined);
    std::string expectedOther = std::string("test_builtin argument 1 incorrect type (") + Ref_TypeName(REFTYPE_SOUND) +
                                ") expecting a " + Ref_TypeName(REFTYPE_SPRITE);
    EXPECT_EQ(Run({Value::Ref(REFTYPE_SOUND, 1)}, strict), expectedOther);

    // Range and table checks; the index comes back either way.
    void* table[] = {&got, nullptr, &got};
    std::string prefix =
        std::string("test_builtin argument 1 invalid reference to (") + Ref_TypeName(REFTYPE_SPRITE) + ")";
    struct RangeCase {
        int32_t index;
        bool acceptInvalid;
        const char* suffix;  // null: no report
    } ranges[] = {{0, false, nullptr}, {2, false, nullptr}, {1, false, " - requested 1 max is 3"},
                  {3, false, " - requested 3 max is 3"}, {-1, false, " - requested -1 max is 3"}, {7, true, nullptr}};
    for (const RangeCase& r : ranges) {
        std::string raised = Run({Value::Ref(REFTYPE_SPRITE, r.index)}, [&](RValue* a, int) {
            got = Arg_GetRefIndex(a, 0, REFTYPE_SPRITE, 3, table, r.acceptInvalid, false);
        });
        EXPECT_EQ(raised, r.suffix ? prefix + r.suffix : "") << r.index;
    }
    {
        ErrorSuppressGuard quiet;
        Value ref = Value::Ref(REFTYPE_SPRITE, 5);
        EXPECT_EQ(Arg_GetRefIndex(ref.get(), 0, REFTYPE_SPRITE, 3, nullptr, false, false), 5);
    }

    auto even = [](int32_t index) { return index % 2 == 0; };
    EXPECT_EQ(Run({Value::Ref(REFTYPE_SPRITE, 4)},
                  [&](RValue* a, int) { got = Arg_GetRefValidated(a, 0, REFTYPE_SPRITE, even, false, false); }),
              "");
    EXPECT_EQ(Run({Value::Ref(REFTYPE_SPRITE, 5)},
                  [&](RValue* a, int) { got = Arg_GetRefValidated(a, 0, REFTYPE_SPRITE, even, false, false); }),
              prefix + " - requested 5");
    EXPECT_EQ(Run({Value::Ref(REFTYPE_SPRITE, 5)},
                  [&](RValue* a, int) { got = Arg_GetRefValidated(a, 0, REFTYPE_SPRITE, even, true, false); }),
              "");
}

std::vector<double> s_methodArgs;
void FakeMethod(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    s_methodArgs.clear();
    for (int i = 0; i < argc; ++i)
        s_methodArgs.push_back(RValue_Kind(&args[i]) == VALUE_UNDEFINED ? -1.0 : args[i].real);
    RValue_SetReal(result, 777.0);
}

TEST_F(BuiltinArgsTest, CallableReaderTurnsFunctionIndexesIntoMethods)
{
    Function_Add("method", FakeMethod, 2, false);
    KVObjectBase method(OBJECT_KIND_METHOD);
    // The argument array lives only during the call, so what the reader
    // returns is inspected inside it.
    RValue got{};
    bool found = false;
    auto read = [&](RValue* a, int n) {
        RValue* cell = Arg_GetCallable(a, n, nullptr, nullptr);
        found = cell != nullptr;
        if (cell) got = *cell;
    };
    std::vector<Value> args = {Value::Object(&method), Value::Real(1.0), Value::String("fn"), Value::Real(57.0)};
    EXPECT_EQ(Run(args, [&](RValue* a, int) { read(a, 0); }), "");
    ASSERT_TRUE(found);
    EXPECT_EQ(got.obj, &method);

    // Index 1 is the "test_builtin" row: "method" makes a method of it in a
    // nursery cell.
    EXPECT_EQ(Run(args, [&](RValue* a, int) { read(a, 1); }), "");
    ASSERT_TRUE(found);
    EXPECT_EQ(got.real, 777.0);
    EXPECT_EQ(s_methodArgs, (std::vector<double>{-1.0, 1.0}));

    EXPECT_EQ(Run(args, [](RValue* a, int) { Arg_GetCallable(a, 2, nullptr, nullptr); }),
              "test_builtin :: argument 2 is neither a method or a function");
    // No such function.
    EXPECT_EQ(Run(args, [](RValue* a, int) { Arg_GetCallable(a, 3, nullptr, nullptr); }),
              "test_builtin :: argument 3 is neither a method or a function");
    Nursery_Reset();
}

TEST_F(BuiltinArgsTest, InstanceContextCheck)
{
    CInstance instance(100002);
    EXPECT_TRUE(Builtin_RequireInstance(&instance));
    std::string raised = RaisedMessage([] { Builtin_RequireInstance(nullptr); });
    EXPECT_EQ(raised, "Unknown Function() must be called in an instance context");
    EXPECT_EQ(Run({}, [](RValue*, int) { Builtin_RequireInstance(nullptr); }),
              "test_builtin() must be called in an instance context");
}

}  // namespace
