#include "runtime/value_ops.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>

#include "runtime/array.h"
#include "runtime/error.h"
#include "runtime/object_base.h"
#include "runtime/runtime_settings.h"
#include "support/runtime_fixture.h"

using brennik::test::RaisedMessage;
using brennik::test::Value;

namespace {

class ValueOpsTest : public brennik::test::RuntimeTest {};

// A value as a table cell: its kind and the payload that kind reads.
struct Operand {
    uint32_t kind;
    double real;
    int64_t integer;
    const char* text;
};

Operand R(double d) { return {VALUE_REAL, d, 0, nullptr}; }
Operand I32(int32_t i) { return {VALUE_INT32, 0, i, nullptr}; }
Operand I64(int64_t i) { return {VALUE_INT64, 0, i, nullptr}; }
Operand B(bool b) { return {VALUE_BOOL, b ? 1.0 : 0.0, 0, nullptr}; }
Operand S(const char* text) { return {VALUE_STRING, 0, 0, text}; }
Operand U() { return {VALUE_UNDEFINED, 0, 0, nullptr}; }
Operand Unset() { return {VALUE_UNSET, 0, 0, nullptr}; }
Operand Ref(int32_t typeCode, int32_t index)
{
    return {VALUE_REF, 0, static_cast<int64_t>((static_cast<uint64_t>(typeCode) << 32) | static_cast<uint32_t>(index)),
            nullptr};
}
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

Value Make(const Operand& o)
{
    switch (o.kind) {
    case VALUE_REAL: return Value::Real(o.real);
    case VALUE_INT32: return Value::Int32(static_cast<int32_t>(o.integer));
    case VALUE_INT64: return Value::Int64(o.integer);
    case VALUE_BOOL: return Value::Bool(o.real != 0.0);
    case VALUE_STRING: return Value::String(o.text);
    case VALUE_UNSET: return Value::Unset();
    case VALUE_REF: return Value::Ref(static_cast<int32_t>(o.integer >> 32), static_cast<int32_t>(o.integer));
    default: return Value::Undefined();
    }
}

std::string Describe(const RValue* v)
{
    switch (RValue_Kind(v)) {
    case VALUE_REAL: return "real " + std::to_string(v->real);
    case VALUE_INT32: return "int32 " + std::to_string(v->i32);
    case VALUE_INT64: return "int64 " + std::to_string(v->i64);
    case VALUE_STRING: return std::string("string \"") + (v->str && v->str->text ? v->str->text : "<null>") + "\"";
    default: return "kind " + std::to_string(RValue_Kind(v));
    }
}

// Kind and value must both match; NaN matches NaN.
void ExpectValue(const RValue* actual, const Operand& expected, const std::string& where)
{
    SCOPED_TRACE(where + ": got " + Describe(actual));
    ASSERT_EQ(RValue_Kind(actual), expected.kind);
    switch (expected.kind) {
    case VALUE_REAL:
    case VALUE_BOOL:
        if (std::isnan(expected.real)) EXPECT_TRUE(std::isnan(actual->real));
        else EXPECT_EQ(actual->real, expected.real);
        break;
    case VALUE_INT32: EXPECT_EQ(actual->i32, static_cast<int32_t>(expected.integer)); break;
    case VALUE_INT64: EXPECT_EQ(actual->i64, expected.integer); break;
    case VALUE_STRING:
        ASSERT_NE(actual->str, nullptr);
        EXPECT_STREQ(actual->str->text, expected.text);
        EXPECT_EQ(actual->str->Length(), std::strlen(expected.text));
        break;
    default: break;
    }
}

// ---------------------------------------------------------------------------
// Binary operators: each case runs through the compound assignment and the
// two-operand form, which must agree. An error case states the raised text
// and what the left operand holds when errors are suppressed.

enum class Op { Add, Sub, Mul, Div, Mod };

struct OpCase {
    Operand left;
    Op op;
    Operand right;
    Operand expected;   // the result, or with an error: the left operand after a suppressed raise
    const char* error;  // nullptr when nothing is raised
};

const char* OpName(Op op)
{
    switch (op) {
    case Op::Add: return "+";
    case Op::Sub: return "-";
    case Op::Mul: return "*";
    case Op::Div: return "/";
    default: return "%";
    }
}

void Assign(Op op, RValue* left, const RValue* right)
{
    switch (op) {
    case Op::Add: RValue_AddAssign(left, right); break;
    case Op::Sub: RValue_SubAssign(left, right); break;
    case Op::Mul: RValue_MulAssign(left, right); break;
    case Op::Div: RValue_DivAssign(left, right); break;
    case Op::Mod: RValue_ModAssign(left, right); break;
    }
}

void Binary(Op op, RValue* result, const RValue* left, const RValue* right)
{
    switch (op) {
    case Op::Add: RValue_Add(result, left, right); break;
    case Op::Sub: RValue_Sub(result, left, right); break;
    case Op::Mul: RValue_Mul(result, left, right); break;
    case Op::Div: RValue_Div(result, left, right); break;
    case Op::Mod: RValue_Mod(result, left, right); break;
    }
}

const OpCase kOpCases[] = {
    // Promotions among int32, int64 and real.
    {I32(5), Op::Add, R(2.5), R(7.5), nullptr},
    {I32(5), Op::Add, I32(3), I32(8), nullptr},
    {I32(2), Op::Add, I64(3), I64(5), nullptr},
    {I64(2), Op::Add, I32(3), I64(5), nullptr},
    {I64(2), Op::Add, R(0.5), R(2.5), nullptr},
    {B(true), Op::Add, R(1), R(2), nullptr},
    {I32(5), Op::Add, B(true), I32(6), nullptr},
    {I32(5), Op::Sub, R(0.5), R(4.5), nullptr},
    {I32(5), Op::Mul, I64(3), I64(15), nullptr},
    {I32(7), Op::Mul, R(0.5), R(3.5), nullptr},
    {I64(10), Op::Mod, I32(3), I64(1), nullptr},
    // Integer results wrap.
    {I32(INT32_MAX), Op::Add, I32(1), I32(INT32_MIN), nullptr},
    {I32(INT32_MIN), Op::Sub, I32(1), I32(INT32_MAX), nullptr},
    {I32(3), Op::Mul, I32(INT32_MAX), I32(2147483645), nullptr},
    {I64(INT64_MAX), Op::Add, I64(1), I64(INT64_MIN), nullptr},
    {I32(INT32_MIN), Op::Div, I32(-1), I32(INT32_MIN), nullptr},
    {I32(INT32_MIN), Op::Mod, I32(-1), I32(0), nullptr},
    {I64(INT64_MIN), Op::Div, I32(-1), I64(INT64_MIN), nullptr},
    {I64(INT64_MIN), Op::Mod, I64(-1), I64(0), nullptr},
    // Division and modulo.
    {I32(7), Op::Div, I32(2), I32(3), nullptr},
    {I32(-7), Op::Div, I32(2), I32(-3), nullptr},
    {R(7), Op::Div, R(2), R(3.5), nullptr},
    {I32(7), Op::Div, R(2), R(3.5), nullptr},
    {I32(-7), Op::Mod, I32(2), I32(-1), nullptr},
    {R(-7.5), Op::Mod, R(2), R(-1.5), nullptr},
    {R(1), Op::Div, R(0), R(kInf), nullptr},
    {S("10"), Op::Div, I32(4), R(2.5), nullptr},
    {S("7"), Op::Mod, R(2), R(1), nullptr},
    {I32(5), Op::Div, I32(0), I32(5), "divide by zero"},
    {I64(5), Op::Div, I64(0), I64(5), "divide by zero"},
    {I32(5), Op::Div, I64(0), I32(5), "divide by zero"},
    {I32(5), Op::Mod, I32(0), I32(5), "unable to mod by 0"},
    {I64(5), Op::Mod, I32(0), I64(5), "unable to mod by 0"},
    {R(5), Op::Mod, R(0), R(kNaN), "unable to mod by 0"},
    {I32(5), Op::Mod, R(0), R(kNaN), "unable to mod by 0"},
    // Strings: concatenation, parsing of a right operand, repetition.
    {R(1), Op::Add, S("2"), R(3), nullptr},
    {S("ab"), Op::Add, S("cd"), S("abcd"), nullptr},
    {S(""), Op::Add, S("cd"), S("cd"), nullptr},
    {S("5"), Op::Sub, I32(1), R(4), nullptr},
    {R(3), Op::Mul, S("ab"), S("ababab"), nullptr},
    {I32(2), Op::Mul, S("xy"), S("xyxy"), nullptr},
    {R(0), Op::Mul, S("ab"), S(""), nullptr},
    {R(-2), Op::Mul, S("ab"), S(""), nullptr},
    {S("2"), Op::Add, R(1), S("2"), "unable to add a number to string"},
    {S("ab"), Op::Sub, R(1), R(-1), "unable to convert string \"ab\" to number"},
    {I32(7), Op::Add, S("x"), I32(7), "unable to convert string \"x\" to integer"},
    // Type errors.
    {S("ab"), Op::Mul, R(3), S("ab"), "invalid type for *= lhs=ab (type=1), rhs=3 (type=0)"},
    {U(), Op::Add, R(1), U(), "invalid type for += lhs=undefined (type=5), rhs=1 (type=0)"},
    {U(), Op::Sub, R(2.5), U(), "invalid type for -= lhs=undefined (type=5), rhs=2.50 (type=0)"},
    {U(), Op::Div, I32(2), U(), "invalid type for /= lhs=undefined (type=5), rhs=2 (type=7)"},
    {U(), Op::Mod, S("x"), U(), "invalid type for %= lhs=undefined (type=5), rhs=x (type=1)"},
    // An unset operand shows an empty text rather than failing on its own text.
    {Unset(), Op::Add, R(1), Unset(), "invalid type for += lhs= (type=16777215), rhs=1 (type=0)"},
};

TEST_F(ValueOpsTest, BinaryOperatorTable)
{
    for (const OpCase& c : kOpCases) {
        Value left = Make(c.left);
        Value right = Make(c.right);
        std::string where = Describe(left.get()) + " " + OpName(c.op) + " " + Describe(right.get());

        // Two-operand form: a new value; the operands stay as they were.
        Value result;
        std::string raised = RaisedMessage([&] { Binary(c.op, result.get(), left.get(), right.get()); });
        EXPECT_EQ(raised, c.error ? c.error : "") << where;
        if (!c.error) ExpectValue(result.get(), c.expected, where + " (two-operand)");
        else EXPECT_EQ(result.kind(), VALUE_UNDEFINED) << where;
        ExpectValue(left.get(), c.left, where + " (left operand kept)");

        // Compound assignment, raising: the left operand is unchanged.
        Value target = Make(c.left);
        raised = RaisedMessage([&] { Assign(c.op, target.get(), right.get()); });
        EXPECT_EQ(raised, c.error ? c.error : "") << where;
        ExpectValue(target.get(), c.error ? c.left : c.expected, where + " (compound)");

        // Compound assignment with errors suppressed.
        if (c.error) {
            Value suppressed = Make(c.left);
            ErrorSuppressGuard guard;
            Error_ClearPending();
            Assign(c.op, suppressed.get(), right.get());
            EXPECT_TRUE(Error_PendingWhileSuppressed()) << where;
            EXPECT_STREQ(Error_LastText(), c.error) << where;
            ExpectValue(suppressed.get(), c.expected, where + " (suppressed)");
        }
    }
}

TEST_F(ValueOpsTest, CompoundAssignmentKeepsTheFlagsOfItsCell)
{
    Value v = Value::Int32(4);
    v->flags = 0x5;
    RValue_AddAssignReal(v.get(), 0.5);
    EXPECT_EQ(v->flags, 0x5u);
    EXPECT_EQ(v->real, 4.5);
}

// ---------------------------------------------------------------------------
// Constant forms, increment and decrement, integer division by a constant.

struct ComputeCase {
    const char* name;
    std::function<void(RValue* result)> compute;
    Operand expected;
    const char* error;
};

TEST_F(ValueOpsTest, ConstantFormsAndSteps)
{
    Value five = Value::Int32(5);
    Value fiveL = Value::Int64(5);
    Value text3 = Value::String("3");
    Value ab = Value::String("ab");
    Value seven = Value::Real(7.9);
    Value undef = Value::Undefined();
    Value maxInt = Value::Int32(INT32_MAX);
    auto inPlace = [](Operand start, std::function<void(RValue*)> step) {
        return [start, step](RValue* result) {
            Value v = Make(start);
            step(v.get());
            RValue_CopyRef(result, v.get());
        };
    };

    const ComputeCase cases[] = {
        {"int32 + int constant stays int32", [&](RValue* r) { RValue_AddInt(r, five.get(), 3); }, I32(8), nullptr},
        {"int constant wraps", [&](RValue* r) { RValue_MulInt(r, maxInt.get(), 2); }, I32(-2), nullptr},
        {"int64 - int constant", [&](RValue* r) { RValue_SubInt(r, fiveL.get(), 7); }, I64(-2), nullptr},
        {"int32 + real constant", [&](RValue* r) { RValue_AddReal(r, five.get(), 0.5); }, R(5.5), nullptr},
        {"int32 / real constant", [&](RValue* r) { RValue_DivReal(r, five.get(), 2.0); }, R(2.5), nullptr},
        {"int32 * real constant", [&](RValue* r) { RValue_MulReal(r, five.get(), 0.5); }, R(2.5), nullptr},
        {"int constant + string", [&](RValue* r) { RValue_IntAdd(r, 2, text3.get()); }, R(5), nullptr},
        {"int constant - int32 gives real", [&](RValue* r) { RValue_IntSub(r, 2, five.get()); }, R(-3), nullptr},
        {"int constant * string repeats", [&](RValue* r) { RValue_IntMul(r, 3, ab.get()); }, S("ababab"), nullptr},
        {"real constant + int64", [&](RValue* r) { RValue_RealAdd(r, 0.5, fiveL.get()); }, R(5.5), nullptr},
        {"real constant * string repeats", [&](RValue* r) { RValue_RealMul(r, 2.0, ab.get()); }, S("abab"), nullptr},
        {"string + real constant", [&](RValue* r) { RValue_AddReal(r, ab.get(), 1.0); }, U(),
         "unable to add a number to string"},
        {"undefined + int constant", [&](RValue* r) { RValue_AddInt(r, undef.get(), 2); }, U(),
         "invalid type for += lhs=undefined (type=5), rhs=2 (type=7)"},
        {"assign undefined += int constant", inPlace(U(), [](RValue* v) { RValue_AddAssignInt(v, 2); }), U(),
         "invalid type for += lhs=undefined (type=5), rhs=2 (type=0)"},
        {"assign string += int constant", inPlace(S("a"), [](RValue* v) { RValue_AddAssignInt(v, 2); }), U(),
         "unable to add a number to string"},
        {"assign int64 += real constant", inPlace(I64(2), [](RValue* v) { RValue_AddAssignReal(v, 0.5); }), R(2.5),
         nullptr},
        {"assign bool += int constant", inPlace(B(true), [](RValue* v) { RValue_AddAssignInt(v, 2); }), R(3), nullptr},
        {"int32 ++ wraps", inPlace(I32(INT32_MAX), [](RValue* v) { RValue_Increment(v); }), I32(INT32_MIN), nullptr},
        {"int64 --", inPlace(I64(0), [](RValue* v) { RValue_Decrement(v); }), I64(-1), nullptr},
        {"string ++ becomes real", inPlace(S("4"), [](RValue* v) { RValue_Increment(v); }), R(5), nullptr},
        {"bool -- becomes real", inPlace(B(true), [](RValue* v) { RValue_Decrement(v); }), R(0), nullptr},
        {"undefined ++", inPlace(U(), [](RValue* v) { RValue_Increment(v); }), U(),
         "invalid type for ++ lhs=undefined (type=5), rhs=undefined (type=5)"},
        {"undefined --", inPlace(U(), [](RValue* v) { RValue_Decrement(v); }), U(),
         "invalid type for -- lhs=undefined (type=5), rhs=undefined (type=5)"},
        {"int32 div int", [&](RValue* r) { RValue_IntDivInt(r, five.get(), 2); }, I32(2), nullptr},
        {"negative int32 div truncates to zero", inPlace(I32(-7), [](RValue* v) {
             RValue tmp;
             RValue_IntDivInt(&tmp, v, 2);
             *v = tmp;
         }),
         I32(-3), nullptr},
        {"int32 min div -1 wraps", [&](RValue* r) {
             Value m = Value::Int32(INT32_MIN);
             RValue_IntDivInt(r, m.get(), -1);
         },
         I32(INT32_MIN), nullptr},
        {"int64 div int", [&](RValue* r) { RValue_IntDivInt(r, fiveL.get(), -2); }, I64(-2), nullptr},
        {"real div int truncates first", [&](RValue* r) { RValue_IntDivInt(r, seven.get(), 2); }, R(3), nullptr},
        {"NaN div int", [&](RValue* r) {
             Value nan = Value::Real(kNaN);
             RValue_IntDivInt(r, nan.get(), 2);
         },
         R(0), nullptr},
        {"string div int", [&](RValue* r) { RValue_IntDivInt(r, text3.get(), 2); }, R(1), nullptr},
        {"div int by zero", [&](RValue* r) { RValue_IntDivInt(r, five.get(), 0); }, U(), "divide by zero"},
    };

    for (const ComputeCase& c : cases) {
        Value result;
        std::string raised = RaisedMessage([&] { c.compute(result.get()); });
        EXPECT_EQ(raised, c.error ? c.error : "") << c.name;
        if (!c.error) ExpectValue(result.get(), c.expected, c.name);
    }
    // The operands of the two-operand forms are left as they were.
    ExpectValue(five.get(), I32(5), "five");
    ExpectValue(ab.get(), S("ab"), "ab");
}

TEST_F(ValueOpsTest, IntDivIntClearsFlagsAndKeepsTheDividendWhenSuppressed)
{
    Value v = Value::Int32(9);
    RValue result;
    result.flags = 0xFF;
    RValue_IntDivInt(&result, v.get(), 2);
    EXPECT_EQ(result.flags, 0u);
    EXPECT_EQ(result.i32, 4);

    ErrorSuppressGuard guard;
    RValue_IntDivInt(&result, v.get(), 0);
    EXPECT_EQ(RValue_Kind(&result), VALUE_INT32);
    EXPECT_EQ(result.i32, 9);
}

// ---------------------------------------------------------------------------
// Strings and their records.

TEST_F(ValueOpsTest, ConcatAssignReplacesTheRecordAndReleasesTheOldOne)
{
    Value left = Value::String("ab");
    Value sharer = left;  // a second holder of the old record
    RValueString* old = left->str;
    ASSERT_EQ(old->count, 2);

    Value right = Value::String("cd");
    String_ConcatAssign(left.get(), right.get());
    EXPECT_NE(left->str, old);
    EXPECT_EQ(left->str->count, 1);
    EXPECT_STREQ(left->str->text, "abcd");
    EXPECT_EQ(old->count, 1);
    EXPECT_STREQ(sharer->str->text, "ab");

    // A value added to itself.
    String_ConcatAssign(left.get(), left.get());
    EXPECT_STREQ(left->str->text, "abcdabcd");
    EXPECT_EQ(left->str->Length(), 8u);
    EXPECT_EQ(left->str->count, 1);
}

// s += x on a string with one holder appends into the room its text block
// was given; a string that another value shares is never written.
TEST_F(ValueOpsTest, ConcatAssignAppendsInPlaceOnlyForTheSoleHolder)
{
    Value text = Value::String("ab");
    Value piece = Value::String("cd");
    String_ConcatAssign(text.get(), piece.get());  // the first append makes a block with room
    RValueString* grown = text->str;
    EXPECT_GT(grown->capacity, grown->Length() + 1);
    String_ConcatAssign(text.get(), piece.get());
    EXPECT_EQ(text->str, grown);
    EXPECT_STREQ(text->str->text, "abcdcd");
    EXPECT_EQ(text->str->Length(), 6u);

    // A second holder: the append makes a new record, the sharer keeps its text.
    Value sharer = text;
    String_ConcatAssign(text.get(), piece.get());
    EXPECT_NE(text->str, grown);
    EXPECT_STREQ(text->str->text, "abcdcdcd");
    EXPECT_STREQ(sharer->str->text, "abcdcd");
    EXPECT_EQ(sharer->str->count, 1);

    // Appending a value to itself in place reads the text before it grows.
    Value twice = Value::String("xy");
    String_ConcatAssign(twice.get(), piece.get());
    String_ConcatAssign(twice.get(), twice.get());
    EXPECT_STREQ(twice->str->text, "xycdxycd");

    // A literal's text is not the record's to write.
    Value literal;
    RValue_InitLiteral(literal.get(), "lit");
    String_ConcatAssign(literal.get(), piece.get());
    EXPECT_STREQ(literal->str->text, "litcd");
    EXPECT_FALSE(literal->str->IsLiteral());

    // Many appends: one text, the right length.
    Value many = Value::String("");
    std::string expected;
    for (int i = 0; i < 1000; ++i) {
        String_ConcatAssign(many.get(), piece.get());
        expected += "cd";
    }
    EXPECT_EQ(many->str->Length(), 2000u);
    EXPECT_EQ(std::string(many->str->text), expected);
}

TEST_F(ValueOpsTest, ConcatTreatsNullRecordsAndTextsAsEmpty)
{
    Value left = Value::String(nullptr);
    Value right = Value::String("xy");
    RValue_AddAssign(left.get(), right.get());
    ExpectValue(left.get(), S("xy"), "null + xy");

    Value nullRecord;
    nullRecord->kind = VALUE_STRING;
    nullRecord->str = nullptr;
    RValue_AddAssign(left.get(), nullRecord.get());
    ExpectValue(left.get(), S("xy"), "xy + null record");
}

TEST_F(ValueOpsTest, TwoOperandFormReleasesItsCopyWhenTheOperatorRaises)
{
    Value left = Value::String("ab");
    Value right = Value::Real(1);
    Value result;
    EXPECT_EQ(RaisedMessage([&] { RValue_Add(result.get(), left.get(), right.get()); }),
              "unable to add a number to string");
    EXPECT_EQ(left->str->count, 1);

    Value other = Value::String("cd");
    RValue_Add(result.get(), left.get(), other.get());
    EXPECT_EQ(left->str->count, 1);
    EXPECT_STREQ(left->str->text, "ab");
    EXPECT_STREQ(result->str->text, "abcd");
}

TEST_F(ValueOpsTest, RepeatGivesAFreshStringWithClearedFlags)
{
    Value left = Value::Real(2);
    left->flags = 0x3;
    Value right = Value::String("ab");
    String_Repeat(left.get(), right.get());
    ExpectValue(left.get(), S("abab"), "repeat");
    EXPECT_EQ(left->flags, 0u);
    EXPECT_EQ(right->str->count, 1);
}

// ---------------------------------------------------------------------------
// Comparison.

// Holds an array value for the length of a test and frees its holder after.
struct ArrayOperand {
    ArrayOperand()
    {
        RValue_SetNewArray(value.get());
        Value one = Value::Real(1);
        Array_Push(value.get(), one.get());
    }
    ~ArrayOperand()
    {
        GCArrayThing* holder = value->arr->holder;
        RValue_SetUndefined(value.get());
        delete holder;
    }
    Value value;
};

struct TestObject : KVObjectBase {
    TestObject() : KVObjectBase(OBJECT_KIND_STRUCT) {}
};

struct CompareCase {
    const char* name;
    Value left;
    Value right;
    int32_t equality;      // result with the equality flag
    int32_t ordering;      // result with the ordering flag (errors suppressed)
    const char* error;     // raised by the ordering flag; nullptr for none
    bool equalityRaises;   // the same error is raised for equality too
};

TEST_F(ValueOpsTest, CompareTable)
{
    ArrayOperand array;
    ArrayOperand otherArray;
    Value emptyArray;
    emptyArray->kind = VALUE_ARRAY;
    emptyArray->arr = nullptr;
    TestObject objectA;
    TestObject objectB;
    Value objA;
    RValue_InitObject(objA.get(), &objectA);
    Value objB;
    RValue_InitObject(objB.get(), &objectB);
    Value nullString;
    nullString->kind = VALUE_STRING;
    nullString->str = nullptr;
    const int32_t aBelowB = (&objectA < &objectB) ? 1 : -1;

    const CompareCase cases[] = {
        {"reals within epsilon", Make(R(1)), Make(R(1.000001)), 0, 0, nullptr, false},
        {"reals beyond epsilon", Make(R(1)), Make(R(1.0001)), -1, -1, nullptr, false},
        {"reals above", Make(R(2)), Make(R(1)), 1, 1, nullptr, false},
        {"NaN is unordered", Make(R(kNaN)), Make(R(kNaN)), -2, -2, nullptr, false},
        {"equal infinities", Make(R(kInf)), Make(R(kInf)), 0, 0, nullptr, false},
        {"opposite infinities", Make(R(-kInf)), Make(R(kInf)), -1, -1, nullptr, false},
        {"bool against real", Make(B(true)), Make(R(1)), 0, 0, nullptr, false},
        {"int32 meets real as float", Make(I32(16777217)), Make(R(16777216)), 0, 0, nullptr, false},
        {"real meets int32 as float", Make(R(2.5)), Make(I32(2)), 1, 1, nullptr, false},
        {"huge real against int32", Make(R(1e300)), Make(I32(5)), 1, 1, nullptr, false},
        {"int32 against huge negative real", Make(I32(1)), Make(R(-1e39)), 1, 1, nullptr, false},
        {"NaN against int32 differs", Make(R(kNaN)), Make(I32(1)), 1, 1, nullptr, false},
        {"real against int64", Make(R(5.000001)), Make(I64(5)), 0, 0, nullptr, false},
        {"int64 against real", Make(I64(4)), Make(R(5)), -1, -1, nullptr, false},
        {"bool against int32", Make(B(true)), Make(I32(2)), -1, -1, nullptr, false},
        {"int32 against bool", Make(I32(1)), Make(B(true)), 0, 0, nullptr, false},
        {"int64 against bool", Make(I64(0)), Make(B(true)), -1, -1, nullptr, false},
        {"int32 against int64", Make(I32(3)), Make(I64(3)), 0, 0, nullptr, false},
        {"int32 order far apart", Make(I32(INT32_MIN)), Make(I32(1)), -1, -1, nullptr, false},
        {"int64 order far apart", Make(I64(INT64_MAX)), Make(I64(-1)), 1, 1, nullptr, false},
        {"ref against int32 by index", Make(Ref(REFTYPE_SPRITE, 4)), Make(I32(4)), 0, 0, nullptr, false},
        {"refs compare whole payloads", Make(Ref(REFTYPE_SPRITE, 4)), Make(Ref(REFTYPE_SOUND, 4)), -1, -1, nullptr,
         false},
        {"strings byte order", Make(S("abc")), Make(S("abd")), -1, -1, nullptr, false},
        {"strings as unsigned bytes", Make(S("\xC3")), Make(S("a")), 1, 1, nullptr, false},
        {"shorter string first", Make(S("ab")), Make(S("abc")), -1, -1, nullptr, false},
        {"null text equals empty", nullString, Make(S("")), 0, 0, nullptr, false},
        {"null text differs left", nullString, Make(S("a")), 1, 1, nullptr, false},
        {"null text differs right", Make(S("a")), nullString, 1, 1, nullptr, false},
        {"number string equals real", Make(S("10")), Make(R(10)), 0, 0, nullptr, false},
        {"real against number string", Make(R(9)), Make(S("10")), -1, -1, nullptr, false},
        {"string against int32", Make(S("7")), Make(I32(9)), -1, -1, nullptr, false},
        {"string against int64", Make(I64(9)), Make(S("7")), 1, 1, nullptr, false},
        {"string against bool", Make(S("TRUE")), Make(B(true)), 0, 0, nullptr, false},
        {"word against real", Make(S("x")), Make(R(1)), 1, 1, "unable to convert string \"x\" to float", false},
        {"real against word", Make(R(1)), Make(S("x")), 1, 1, "unable to convert string \"x\" to float", false},
        {"word against int32", Make(S("x")), Make(I32(1)), 1, 1, "unable to convert string \"x\" to int64", false},
        {"word against bool", Make(B(false)), Make(S("x")), 1, 1, "unable to convert string \"x\" to bool", false},
        {"undefined against undefined", Make(U()), Make(U()), 0, 0, nullptr, false},
        {"undefined against real", Make(U()), Make(R(0)), -2, -2, nullptr, false},
        {"int32 against undefined", Make(I32(0)), Make(U()), -2, -2, nullptr, false},
        {"undefined against string", Make(U()), Make(S("")), 1, 1, nullptr, false},
        {"real against undefined", Make(R(0)), Make(U()), -2, -2, nullptr, false},
        {"same array", array.value, array.value, 0, 0, nullptr, false},
        {"different arrays", array.value, otherArray.value, 1, 1, nullptr, false},
        {"array against undefined", array.value, Make(U()), 1, 1, nullptr, false},
        {"null array against undefined", Make(U()), emptyArray, 0, 0, nullptr, false},
        {"array against number", array.value, Make(R(1)), 1, 1, "Illegal array use", false},
        {"number against array", Make(I32(1)), array.value, 1, 1, "Illegal array use", false},
        {"array against string", array.value, Make(S("1")), 1, 1, nullptr, false},
        {"same object", objA, objA, 0, 0, nullptr, false},
        {"objects by address", objA, objB, aBelowB, aBelowB, nullptr, false},
        {"object against undefined", objA, Make(U()), -2, -2, nullptr, false},
        {"real against object", Make(R(1)), objA, -1, -1, nullptr, false},
        {"unset against real", Make(Unset()), Make(R(0)), 0, 0, "Cannot compare unset variables", true},
        {"int64 against unset", Make(I64(0)), Make(Unset()), 0, 0, "Cannot compare unset variables", true},
        {"unset against unset", Make(Unset()), Make(Unset()), 0, 0, "Cannot compare unset variables", true},
        {"unset against string", Make(Unset()), Make(S("")), 1, 1, nullptr, false},
    };

    for (const CompareCase& c : cases) {
        const RValue* l = c.left.get();
        const RValue* r = c.right.get();
        std::string expectedError = c.error ? c.error : "";
        int32_t result = 99;
        EXPECT_EQ(RaisedMessage([&] { result = RValue_Compare(l, r, g_CompareEpsilon, false); }),
                  c.equalityRaises ? expectedError : "")
            << c.name;
        if (!c.equalityRaises) {
            EXPECT_EQ(result, c.equality) << c.name;
        }

        EXPECT_EQ(RaisedMessage([&] { RValue_Compare(l, r, g_CompareEpsilon, true); }), expectedError) << c.name;
        ErrorSuppressGuard guard;
        EXPECT_EQ(RValue_Compare(l, r, g_CompareEpsilon, true), c.ordering) << c.name;
    }
}

TEST_F(ValueOpsTest, ComparisonRoutinesMapTheThreeWayResult)
{
    Value undef = Value::Undefined();
    Value zero = Value::Real(0);
    Value one = Value::Real(1);
    Value two = Value::Int32(2);
    Value bigL = Value::Int64(int64_t{1} << 40);
    Value x = Value::String("x");
    ArrayOperand array;

    struct RoutineCase {
        const char* name;
        std::function<bool()> test;
        bool expected;
    };
    const RoutineCase cases[] = {
        {"undefined == 0", [&] { return RValue_Equal(undef.get(), zero.get()); }, false},
        {"undefined != 0", [&] { return RValue_NotEqual(undef.get(), zero.get()); }, true},
        {"undefined < 0", [&] { return RValue_Less(undef.get(), zero.get()); }, false},
        {"undefined <= 0", [&] { return RValue_LessEqual(undef.get(), zero.get()); }, false},
        {"undefined > 0", [&] { return RValue_Greater(undef.get(), zero.get()); }, false},
        {"undefined >= 0", [&] { return RValue_GreaterEqual(undef.get(), zero.get()); }, false},
        {"x == 1 raises nothing", [&] { return RValue_Equal(x.get(), one.get()); }, false},
        {"array == 1 raises nothing", [&] { return RValue_Equal(array.value.get(), one.get()); }, false},
        {"array != 1", [&] { return RValue_NotEqual(array.value.get(), one.get()); }, true},
        {"1 == int constant 1", [&] { return RValue_EqualInt(one.get(), 1); }, true},
        {"1 != int constant 1", [&] { return RValue_NotEqualInt(one.get(), 1); }, false},
        {"int64 == int64 constant", [&] { return RValue_EqualInt64(bigL.get(), int64_t{1} << 40); }, true},
        {"0 != int64 zero", [&] { return RValue_NotEqualZero64(zero.get()); }, false},
        {"undefined != int64 zero", [&] { return RValue_NotEqualZero64(undef.get()); }, true},
        {"1 < int constant 2", [&] { return RValue_LessInt(one.get(), 2); }, true},
        {"int constant 3 < int32 2", [&] { return RValue_IntLess(3, two.get()); }, false},
        {"int32 2 <= int constant 2", [&] { return RValue_LessEqualInt(two.get(), 2); }, true},
        {"real constant 2.5 <= int32 2", [&] { return RValue_RealLessEqual(2.5, two.get()); }, false},
        {"int32 2 > int constant 1", [&] { return RValue_GreaterInt(two.get(), 1); }, true},
        {"int64 > int64 constant", [&] { return RValue_GreaterInt64(bigL.get(), 1); }, true},
        {"int constant 3 > int32 2", [&] { return RValue_IntGreater(3, two.get()); }, true},
        {"int32 2 >= int constant 3", [&] { return RValue_GreaterEqualInt(two.get(), 3); }, false},
        {"1 >= real constant 1.000001", [&] { return RValue_GreaterEqualReal(one.get(), 1.000001); }, true},
    };
    for (const RoutineCase& c : cases) {
        bool got = !c.expected;
        EXPECT_EQ(RaisedMessage([&] { got = c.test(); }), "") << c.name;
        EXPECT_EQ(got, c.expected) << c.name;
    }

    EXPECT_EQ(RaisedMessage([&] { RValue_Less(x.get(), one.get()); }), "unable to convert string \"x\" to float");
    EXPECT_EQ(RaisedMessage([&] { RValue_GreaterEqual(array.value.get(), one.get()); }), "Illegal array use");
}

TEST_F(ValueOpsTest, ComparisonsUseTheProcessEpsilon)
{
    Value one = Value::Real(1);
    Value near = Value::Real(1.0001);
    EXPECT_FALSE(RValue_Equal(one.get(), near.get()));
    EXPECT_TRUE(RValue_Equal(one.get(), near.get(), 0.001));

    Runtime_SetEpsilon(0.001);
    EXPECT_TRUE(RValue_Equal(one.get(), near.get()));
    EXPECT_FALSE(RValue_Less(one.get(), near.get()));
}

// ---------------------------------------------------------------------------
// The inline operators take a fast path for two reals, two int32 or two int64
// values and hand every other pair to the general routine. Over every pair of
// a grid of kinds and edge values, both must give the same cell (kind word,
// flags, payload), the same comparison and the same raised text.

std::string CellText(const RValue* v)
{
    std::string text = "kind " + std::to_string(v->kind) + " flags " + std::to_string(v->flags);
    if (RValue_Kind(v) == VALUE_STRING) return text + " text " + (v->str && v->str->text ? v->str->text : "<null>");
    if (RValue_Kind(v) == VALUE_REAL && std::isnan(v->real)) return text + " NaN";
    return text + " bits " + std::to_string(v->i64);
}

TEST_F(ValueOpsTest, FastPathsAgreeWithTheGeneralOperators)
{
    const Operand grid[] = {
        R(0), R(-0.0), R(1.5), R(2), R(-7.5), R(1.0 + 1e-12), R(kNaN), R(kInf), R(-kInf), R(1e308),
        I32(0), I32(2), I32(-7), I32(INT32_MAX), I32(INT32_MIN), I32(-1),
        I64(0), I64(3), I64(-1), I64(INT64_MAX), I64(INT64_MIN),
        S("12"), S("ab"), S(""), U(), B(true),
    };
    using Compound = RValue* (*)(RValue*, const RValue*);
    using TwoOperand = RValue* (*)(RValue*, const RValue*, const RValue*);
    const struct {
        const char* name;
        Compound fast;
        Compound general;
        TwoOperand fastTwo;
        TwoOperand generalTwo;
    } arithmetic[] = {
        {"+", RValue_AddAssign, RValue_AddAssignGeneral, RValue_Add, RValue_AddGeneral},
        {"-", RValue_SubAssign, RValue_SubAssignGeneral, RValue_Sub, RValue_SubGeneral},
        {"*", RValue_MulAssign, RValue_MulAssignGeneral, RValue_Mul, RValue_MulGeneral},
        {"/", RValue_DivAssign, RValue_DivAssignGeneral, RValue_Div, RValue_DivGeneral},
        {"%", RValue_ModAssign, RValue_ModAssignGeneral, RValue_Mod, RValue_ModGeneral},
    };
    using Test = bool (*)(const RValue*, const RValue*, double);
    const struct {
        const char* name;
        Test fast;
        bool ordering;
        bool (*fromThreeWay)(int32_t);
    } comparisons[] = {
        {"==", RValue_Equal, false, [](int32_t c) { return c == COMPARE_EQUAL; }},
        {"!=", RValue_NotEqual, false, [](int32_t c) { return c != COMPARE_EQUAL; }},
        {"<", RValue_Less, true, [](int32_t c) { return c == COMPARE_LESS; }},
        {"<=", RValue_LessEqual, true, [](int32_t c) { return c == COMPARE_LESS || c == COMPARE_EQUAL; }},
        {">", RValue_Greater, true, [](int32_t c) { return c == COMPARE_GREATER; }},
        {">=", RValue_GreaterEqual, true, [](int32_t c) { return c == COMPARE_EQUAL || c == COMPARE_GREATER; }},
    };

    for (const Operand& l : grid) {
        for (const Operand& r : grid) {
            Value left = Make(l);
            left->flags = 0x5;  // a fast path keeps the left cell's flags as the general one does
            Value right = Make(r);
            const std::string pair = Describe(left.get()) + ", " + Describe(right.get());

            for (const auto& op : arithmetic) {
                const std::string where = pair + " " + op.name;
                Value fastCell = Make(l);
                Value generalCell = Make(l);
                fastCell->flags = generalCell->flags = 0x5;
                std::string fastRaised = RaisedMessage([&] { op.fast(fastCell.get(), right.get()); });
                std::string generalRaised = RaisedMessage([&] { op.general(generalCell.get(), right.get()); });
                EXPECT_EQ(fastRaised, generalRaised) << where << " (compound)";
                EXPECT_EQ(CellText(fastCell.get()), CellText(generalCell.get())) << where << " (compound)";

                Value fastResult;
                Value generalResult;
                fastRaised = RaisedMessage([&] { op.fastTwo(fastResult.get(), left.get(), right.get()); });
                generalRaised = RaisedMessage([&] { op.generalTwo(generalResult.get(), left.get(), right.get()); });
                EXPECT_EQ(fastRaised, generalRaised) << where << " (two-operand)";
                EXPECT_EQ(CellText(fastResult.get()), CellText(generalResult.get())) << where << " (two-operand)";
            }

            for (double epsilon : {g_CompareEpsilon, 0.0, 0.5}) {
                for (const auto& cmp : comparisons) {
                    const std::string where = pair + " " + cmp.name + " eps " + std::to_string(epsilon);
                    bool fast = false;
                    bool general = false;
                    std::string fastRaised = RaisedMessage([&] { fast = cmp.fast(left.get(), right.get(), epsilon); });
                    std::string generalRaised = RaisedMessage([&] {
                        general = cmp.fromThreeWay(RValue_Compare(left.get(), right.get(), epsilon, cmp.ordering));
                    });
                    EXPECT_EQ(fastRaised, generalRaised) << where;
                    if (fastRaised.empty()) {
                        EXPECT_EQ(fast, general) << where;
                    }
                }
            }
        }

        // Steps and the truth test, on the same grid.
        for (bool up : {true, false}) {
            Value fastCell = Make(l);
            Value generalCell = Make(l);
            fastCell->flags = generalCell->flags = 0x5;
            std::string fastRaised =
                RaisedMessage([&] { up ? RValue_Increment(fastCell.get()) : RValue_Decrement(fastCell.get()); });
            std::string generalRaised = RaisedMessage(
                [&] { up ? RValue_IncrementGeneral(generalCell.get()) : RValue_DecrementGeneral(generalCell.get()); });
            EXPECT_EQ(fastRaised, generalRaised) << Describe(fastCell.get());
            EXPECT_EQ(CellText(fastCell.get()), CellText(generalCell.get())) << (up ? "++" : "--");
        }
        Value cell = Make(l);
        bool fast = false;
        bool general = false;
        std::string fastRaised = RaisedMessage([&] { fast = RValue_ToBool(cell.get()); });
        std::string generalRaised = RaisedMessage([&] { general = RValue_ToBoolGeneral(cell.get()); });
        EXPECT_EQ(fastRaised, generalRaised) << Describe(cell.get());
        EXPECT_EQ(fast, general) << Describe(cell.get());
    }
}

// ---------------------------------------------------------------------------
// Argument arrays.

TEST_F(ValueOpsTest, ArgArrayCopiesWithCountsAndPadsWithUndefined)
{
    Value text = Value::String("arg");
    Value number = Value::Int32(42);
    number->flags = 0x2;
    const RValue* values[] = {text.get(), number.get()};

    ArgArray args;
    ArgArray_Init(&args, 2, 4, values);
    ASSERT_EQ(args.count, 4);
    EXPECT_EQ(text->str->count, 2);
    EXPECT_EQ(args.args[0]->str, text->str);
    EXPECT_EQ(args.args[1]->i32, 42);
    EXPECT_EQ(args.args[1]->flags, 0x2u);
    for (int i = 2; i < 4; ++i) {
        EXPECT_EQ(RValue_Kind(args.args[i]), VALUE_UNDEFINED);
        EXPECT_EQ(args.args[i]->i64, 0);
        EXPECT_EQ(args.args[i]->flags, 0u);
    }
    // The values follow the pointers in the same block.
    auto* cells = reinterpret_cast<RValue*>(args.args + args.count);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(args.args[i], &cells[i]);

    ArgArray_Free(&args);
    EXPECT_EQ(text->str->count, 1);
    EXPECT_EQ(args.count, 0);
    EXPECT_EQ(args.args, nullptr);
    ArgArray_Free(&args);  // freeing twice is harmless
}

TEST_F(ValueOpsTest, ArgArrayTakesTheLargerOfCountAndMinimum)
{
    Value a = Value::Real(1);
    Value b = Value::Real(2);
    Value c = Value::Real(3);
    const RValue* values[] = {a.get(), b.get(), c.get()};

    ArgArray args;
    ArgArray_Init(&args, 3, 1, values);
    ASSERT_EQ(args.count, 3);
    EXPECT_EQ(args.args[2]->real, 3.0);
    ArgArray_Free(&args);

    ArgArray_Init(&args, 0, 0, nullptr);
    EXPECT_EQ(args.count, 0);
    ArgArray_Free(&args);

    ArgArray_Init(&args, -5, 2, values);  // a bad count is taken as none
    ASSERT_EQ(args.count, 2);
    EXPECT_EQ(RValue_Kind(args.args[0]), VALUE_UNDEFINED);
    ArgArray_Free(&args);
}

}  // namespace
