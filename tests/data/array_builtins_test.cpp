#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "builtin_call_support.h"
#include "data/arrays/array_builtins.h"
#include "data/arrays/array_functions.h"
#include "data/arrays/array_higher_order_builtins.h"
#include "data/arrays/array_search_builtins.h"
#include "data/arrays/array_sort.h"
#include "data/maths/random.h"
#include "runtime/collector_fixture.h"
#include "runtime/console.h"
#include "runtime/function_registry.h"
#include "runtime/runtime_settings.h"

using brennik::test::ArrayOf;
using brennik::test::CallBuiltin;
using brennik::test::Callbacks;
using brennik::test::ElementTexts;
using brennik::test::ExpectRegisteredRows;
using brennik::test::LengthOf;
using brennik::test::RaisedByBuiltin;
using brennik::test::RaisedMessage;
using brennik::test::Reals;
using brennik::test::Strings;
using brennik::test::Value;
using brennik::test::WarningOf;

namespace {

using Texts = std::vector<std::string>;

class ArrayBuiltinsTest : public brennik::test::CollectorTest {
protected:
    void SetUp() override
    {
        CollectorTest::SetUp();
        DebugOverlay_SetOutputHook([](const char* text) { s_console += text; });
        s_console.clear();
    }
    void TearDown() override
    {
        DebugOverlay_SetOutputHook(nullptr);
        Callbacks::Reset();
        CollectorTest::TearDown();
    }

    // Callbacks that test or map reals.
    static Value IsEven()
    {
        return Callbacks::Make(0, [](RValue* result, CInstance*, CInstance*, int, RValue* args) {
            RValue_SetBool(result, static_cast<int64_t>(RValue_ToReal(&args[0])) % 2 == 0);
        });
    }
    static Value IsOdd()
    {
        return Callbacks::Make(0, [](RValue* result, CInstance*, CInstance*, int, RValue* args) {
            RValue_SetBool(result, static_cast<int64_t>(RValue_ToReal(&args[0])) % 2 != 0);
        });
    }
    // Records the index argument of every call and answers with element x 10.
    Value TimesTen()
    {
        return Callbacks::Make(1, [this](RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
            indexes.push_back(args[argc - 1].real);
            RValue_SetReal(result, RValue_ToReal(&args[argc - 2]) * 10);
        });
    }

    std::vector<double> indexes;
    static inline std::string s_console;
};

Value R(double d) { return Value::Real(d); }
Value S(const char* text) { return Value::String(text); }

Texts T(std::initializer_list<const char*> texts) { return Texts(texts.begin(), texts.end()); }

// --- The range rule ---

TEST_F(ArrayBuiltinsTest, RangeRuleSelectsForwardsOrBackwards)
{
    struct Case {
        int32_t length;
        double offset;
        double count;
        bool inBounds;
        int32_t start;
        int32_t step;
        int32_t selected;
    };
    const Case cases[] = {
        {5, 0, 5, true, 0, 1, 5},    {5, 1, 2, true, 1, 1, 2},     {5, -1, -3, true, 4, -1, 3},
        {5, 2, -10, true, 2, -1, 3}, {5, 5, 1, false, 0, 1, 0},    {5, -6, 1, false, 0, 1, 0},
        {0, 0, 0, true, 0, 1, 0},    {0, 1, 1, false, 0, 1, 0},    {5, 1.9, 2.7, true, 1, 1, 2},
        {5, -0.5, 9, true, 4, 1, 1}, {5, 4, 99, true, 4, 1, 1},
    };
    for (const Case& c : cases) {
        ArrayRange range = Array_SelectRange(c.length, c.offset, c.count);
        EXPECT_EQ(range.inBounds, c.inBounds) << c.offset << "," << c.count;
        if (!c.inBounds) continue;
        EXPECT_EQ(range.count, c.selected) << c.offset << "," << c.count;
        if (c.selected == 0) continue;
        EXPECT_EQ(range.start, c.start) << c.offset << "," << c.count;
        EXPECT_EQ(range.step, c.step) << c.offset << "," << c.count;
    }
}

// --- Creation and measurement ---

TEST_F(ArrayBuiltinsTest, CreateAndMeasure)
{
    EXPECT_EQ(ElementTexts(CallBuiltin(F_ArrayCreate, {R(3)})), T({"0", "0", "0"}));
    EXPECT_EQ(ElementTexts(CallBuiltin(F_ArrayCreate, {R(2), S("x")})), T({"x", "x"}));
    EXPECT_EQ(LengthOf(CallBuiltin(F_ArrayCreate, {R(0), R(5)})), 0);
    EXPECT_EQ(LengthOf(CallBuiltin(F_ArrayCreate, {R(-2)})), 0);
    EXPECT_EQ(LengthOf(CallBuiltin(F_ArrayCreate, {})), 0);

    EXPECT_EQ(CallBuiltin(F_ArrayLength, {Reals({1, 2})})->real, 2);
    EXPECT_EQ(CallBuiltin(F_ArrayLength, {R(5)})->real, 0);
    Value nested = ArrayOf({Reals({1, 2}), R(3)});
    EXPECT_EQ(CallBuiltin(F_ArrayLength2D, {nested, R(0)})->real, 2);
    EXPECT_EQ(CallBuiltin(F_ArrayLength2D, {nested, R(1)})->real, 0);
    EXPECT_EQ(CallBuiltin(F_ArrayLength2D, {nested, R(-1)})->real, 0);
    EXPECT_EQ(CallBuiltin(F_ArrayHeight2D, {ArrayOf({Reals({1}), Reals({2, 3})})})->real, 2);
    EXPECT_EQ(CallBuiltin(F_ArrayHeight2D, {nested, R(0)})->real, 0);

    EXPECT_EQ(RValue_ToDisplayText(CallBuiltin(F_ArrayFirst, {Reals({4, 5})}).get()), "4");
    EXPECT_EQ(RValue_ToDisplayText(CallBuiltin(F_ArrayLast, {Reals({4, 5})}).get()), "5");
    EXPECT_EQ(CallBuiltin(F_ArrayFirst, {Reals({})}).kind(), VALUE_UNDEFINED);
    EXPECT_EQ(RaisedByBuiltin(F_ArrayLast, {R(1)}), "Unknown Function :: argument 0 is not an array");
}

// --- Reading and writing elements ---

TEST_F(ArrayBuiltinsTest, GetClearsTheSignBitAndRaisesOutOfRange)
{
    Value a = Reals({10, 20, 30});
    EXPECT_EQ(CallBuiltin(F_ArrayGet, {a, R(1)})->real, 20);
    EXPECT_EQ(RaisedByBuiltin(F_ArrayGet, {a, R(-1)}), "array_get :: Index [2147483647] out of range [3]");
    EXPECT_EQ(RaisedByBuiltin(F_ArrayGet, {a, R(3)}), "array_get :: Index [3] out of range [3]");
    EXPECT_EQ(RaisedByBuiltin(F_ArrayGet, {S("x"), R(0)}), "array_get :: argument 0 is not an array 1(00000001)");

    // The compiled form follows a pointer to the variable that holds the
    // array, and can hand out a pointer to an element.
    Value pointer;
    pointer->ptr = a.get();
    pointer->kind = VALUE_PTR;
    EXPECT_EQ(CallBuiltin(F_ArrayGetCompiled, {pointer, R(2)})->real, 30);
    EXPECT_EQ(RaisedByBuiltin(F_ArrayGet, {pointer, R(0)}), "array_get :: argument 0 is not an array 3(00000003)");
    Value element = CallBuiltin(F_ArrayGetCompiled, {a, R(0), Value::Bool(true)});
    ASSERT_EQ(element.kind(), VALUE_PTR);
    EXPECT_EQ(element->ptr, &a->arr->items[0]);
    EXPECT_EQ(RValue_Kind(&a->arr->items[0]), VALUE_ARRAY) << "an element taken by reference becomes an array";
}

TEST_F(ArrayBuiltinsTest, SetFormsGrowOrRaise)
{
    Value a = Reals({1, 2, 3});
    EXPECT_EQ(CallBuiltin(F_ArraySet, {a, R(5), S("x")}).kind(), VALUE_UNDEFINED);
    EXPECT_EQ(ElementTexts(a), T({"1", "2", "3", "0", "0", "x"}));
    EXPECT_EQ(RaisedByBuiltin(F_ArraySet, {a, R(-1), R(0)}), "array_set :: variable Index [-1] out of range [6]");
    EXPECT_EQ(RaisedByBuiltin(F_ArraySet, {a, R(0)}), "array_set :: takes 3 arguments");
    EXPECT_EQ(RaisedByBuiltin(F_ArraySet, {R(0), R(0), R(0)}), "array_set :: argument 0 is not an array");

    EXPECT_EQ(RValue_ToDisplayText(CallBuiltin(F_ArraySetPre, {a, R(0), S("pre")}).get()), "pre");
    Value b = Reals({1, 2, 3});
    EXPECT_EQ(RaisedByBuiltin(F_ArraySetPost, {b, R(5), R(9)}),
              "array_set_post :: variable Index [5] out of range [3]");
    EXPECT_EQ(ElementTexts(b), T({"1", "2", "3"}));
    EXPECT_EQ(CallBuiltin(F_ArraySetPost, {b, R(1), R(9)})->real, 2);
    EXPECT_EQ(ElementTexts(b), T({"1", "9", "3"}));

    b->arr->flags |= ARRAY_FLAG_IMMUTABLE;
    EXPECT_EQ(RaisedByBuiltin(F_ArraySet, {b, R(0), R(0)}), "Unable to write to immutable array");
}

TEST_F(ArrayBuiltinsTest, TwoDimensionalFormsMakeRowsAsNeeded)
{
    Value grid = Reals({7});
    EXPECT_EQ(CallBuiltin(F_ArraySet2D, {grid, R(2), R(1), S("v")}).kind(), VALUE_UNDEFINED);
    ASSERT_EQ(LengthOf(grid), 3);
    EXPECT_EQ(RValue_ToDisplayText(CallBuiltin(F_ArrayGet2D, {grid, R(2), R(1)}).get()), "v");
    // Row 0 was a number: writing into it turns it into a row.
    CallBuiltin(F_ArraySet2D, {grid, R(0), R(0), R(5)});
    EXPECT_EQ(CallBuiltin(F_ArrayGet2D, {grid, R(0), R(0)})->real, 5);
    EXPECT_EQ(RValue_ToDisplayText(CallBuiltin(F_ArraySet2DPost, {grid, R(2), R(1), S("w")}).get()), "v");
    EXPECT_EQ(RValue_ToDisplayText(CallBuiltin(F_ArraySet2DPre, {grid, R(2), R(0), S("u")}).get()), "u");

    Value flat = Reals({1});
    EXPECT_EQ(RaisedByBuiltin(F_ArrayGet2D, {flat, R(0), R(0)}),
              "array_get_2D :: first referenced entry is not an array");
    EXPECT_EQ(RaisedByBuiltin(F_ArrayGet2D, {grid, R(9), R(0)}), "array_get_2d :: variable Index [9] out of range [3]");
    EXPECT_EQ(RaisedByBuiltin(F_ArrayGet2D, {grid, R(0)}), "array_get_2D :: takes 3 arguments");
    EXPECT_EQ(RaisedByBuiltin(F_ArraySet2D, {grid, R(-1), R(0), R(0)}),
              "array_set_2D :: first referenced entry is not an array");
    EXPECT_EQ(RaisedByBuiltin(F_ArraySet2D, {grid, R(0), R(-2), R(0)}),
              "array_set_2d :: variable Index [-2] out of range [1]");
    EXPECT_EQ(RaisedByBuiltin(F_ArraySet2DPost, {grid, R(0), R(7), R(0)}),
              "array_set_2d_post :: variable Index [7] out of range [1]");
    EXPECT_EQ(RaisedByBuiltin(F_ArraySet2D, {R(1), R(0), R(0), R(0)}), "array_set_2d :: argument 0 is not an array");
}

TEST_F(ArrayBuiltinsTest, SetOwnerChangesTheCurrentToken)
{
    CallBuiltin(F_ArraySetOwner, {Value::Int64(0x123456789)});
    EXPECT_EQ(g_CurrentOwnerToken, 0x123456789);
    EXPECT_EQ(LengthOf(CallBuiltin(F_ArrayCreate, {R(1)})), 1);
    Value made = CallBuiltin(F_ArrayCreate, {R(1)});
    EXPECT_EQ(made->arr->owner, 0x123456789);
}

// --- Editing in place ---

TEST_F(ArrayBuiltinsTest, PushPopShiftEditTheSharedRecord)
{
    Value a = Reals({1});
    Value alias = a;  // the same record, as a script copy shares it
    CallBuiltin(F_ArrayPush, {a, R(2), R(3)});
    EXPECT_EQ(ElementTexts(alias), T({"1", "2", "3"}));
    EXPECT_NE(a->arr->flags & ARRAY_FLAG_GROW_BY_HALF, 0);
    EXPECT_EQ(CallBuiltin(F_ArrayPop, {a})->real, 3);
    EXPECT_EQ(CallBuiltin(F_ArrayShift, {a})->real, 1);
    EXPECT_EQ(ElementTexts(alias), T({"2"}));
    Value empty = Reals({});
    EXPECT_EQ(CallBuiltin(F_ArrayPop, {empty}).kind(), VALUE_UNDEFINED);
    EXPECT_EQ(CallBuiltin(F_ArrayShift, {empty}).kind(), VALUE_UNDEFINED);
    EXPECT_EQ(LengthOf(empty), 0);

    a->arr->flags |= ARRAY_FLAG_IMMUTABLE;
    EXPECT_EQ(RaisedByBuiltin(F_ArrayPush, {a, R(1)}), "Unknown Function :: argument 0 cannot be an immutable array");
}

// One value pushed takes the short path when it is plain and the general one
// otherwise; either way the element is the value, the shared record grows
// (also under copy-on-write, where array_push writes as the array's owner),
// a counted value gains its count, and a first argument that is not an array
// raises.
TEST_F(ArrayBuiltinsTest, PushOfOneValueAppendsItWhateverItsKind)
{
    const Value kept = Value::String("kept");
    const Value values[] = {R(2.5), Value::Int32(7), Value::Int64(1), Value::Bool(true), kept,
                            Value::Undefined(), Reals({4}), Value::Object(NewStruct())};
    for (bool copyOnWrite : {false, true}) {
        const bool saved = g_ArrayCopyOnWrite;
        g_ArrayCopyOnWrite = copyOnWrite;
        Value a = Reals({1});
        Value alias = a;
        for (const Value& v : values) {
            const int32_t length = LengthOf(a);
            CallBuiltin(F_ArrayPush, {a, v});
            ASSERT_EQ(LengthOf(alias), length + 1) << "copy-on-write " << copyOnWrite;
            const RValue* last = &alias->arr->items[length];
            EXPECT_EQ(RValue_Kind(last), RValue_Kind(v.get())) << length;
            EXPECT_EQ(last->i64, v->i64) << length;
        }
        EXPECT_NE(a->arr->flags & ARRAY_FLAG_GROW_BY_HALF, 0);
        g_ArrayCopyOnWrite = saved;
    }
    EXPECT_EQ(kept->str->count, 4u) << "the two held here and one element per array";
    EXPECT_EQ(RaisedByBuiltin(F_ArrayPush, {R(1), R(2)}), "Unknown Function :: argument 0 is not an array");
}

TEST_F(ArrayBuiltinsTest, InsertCountsNegativeIndexesFromTheEnd)
{
    struct Case {
        double index;
        Texts expected;
    };
    const Case cases[] = {
        {-1, T({"1", "2", "x", "3"})}, {-10, T({"x", "1", "2", "3"})}, {0, T({"x", "1", "2", "3"})},
        {3, T({"1", "2", "3", "x"})},  {5, T({"1", "2", "3", "0", "0", "x"})},
    };
    for (const Case& c : cases) {
        Value a = Reals({1, 2, 3});
        CallBuiltin(F_ArrayInsert, {a, R(c.index), S("x")});
        EXPECT_EQ(ElementTexts(a), c.expected) << c.index;
    }
    Value a = Reals({1, 2});
    CallBuiltin(F_ArrayInsert, {a, R(1), S("p"), S("q")});
    EXPECT_EQ(ElementTexts(a), T({"1", "p", "q", "2"}));
    EXPECT_EQ(RaisedByBuiltin(F_ArrayInsert, {a, R(0)}), "array_insert :: takes at least 3 arguments.");
}

TEST_F(ArrayBuiltinsTest, DeleteRemovesForwardsOrBackwards)
{
    struct Case {
        double index;
        double number;
        Texts expected;
    };
    const Case cases[] = {
        {-1, -2, T({"1", "2"})},         {1, 99, T({"1"})}, {0, 1, T({"2", "3", "4"})}, {2, -99, T({"4"})},
        {1, 0, T({"1", "2", "3", "4"})},
    };
    for (const Case& c : cases) {
        Value a = Reals({1, 2, 3, 4});
        CallBuiltin(F_ArrayDelete, {a, R(c.index), R(c.number)});
        EXPECT_EQ(ElementTexts(a), c.expected) << c.index << "," << c.number;
    }
    EXPECT_EQ(WarningOf([] { CallBuiltin(F_ArrayDelete, {Reals({}), R(0), R(1)}); }),
              "array_delete :: index is not within the array bounds.\n");
    EXPECT_EQ(RaisedByBuiltin(F_ArrayDelete, {Reals({1}), R(0)}), "array_delete :: takes 3 arguments.");

    // The cells left behind own nothing: growing again does not release the
    // moved strings a second time.
    Value strings = Strings({"a", "b", "c"});
    CallBuiltin(F_ArrayDelete, {strings, R(0), R(1)});
    CallBuiltin(F_ArraySet, {strings, R(3), S("d")});
    EXPECT_EQ(ElementTexts(strings), T({"b", "c", "undefined", "d"}));
}

TEST_F(ArrayBuiltinsTest, ResizeReleasesWhatItDrops)
{
    Value z = S("z");
    Value a = ArrayOf({S("x"), S("y"), z});
    int32_t held = z->str->count;
    CallBuiltin(F_ArrayResize, {a, R(2)});
    EXPECT_EQ(z->str->count, held - 1);
    CallBuiltin(F_ArrayResize, {a, R(4)});
    EXPECT_EQ(ElementTexts(a), T({"x", "y", "0", "0"}));
    CallBuiltin(F_ArrayResize, {a, R(-1)});
    EXPECT_EQ(LengthOf(a), 0);
}

// --- Copying, joining, comparing ---

TEST_F(ArrayBuiltinsTest, CopyChoosesTheSourceByTheRangeRule)
{
    Value d = Strings({"a", "b", "c"});
    CallBuiltin(F_ArrayCopy, {d, R(-1), Strings({"x", "y"}), R(0), R(2)});
    EXPECT_EQ(ElementTexts(d), T({"a", "b", "x", "y"}));

    Value e = Strings({"a", "b"});
    CallBuiltin(F_ArrayCopy, {e, R(0), Strings({"p", "q", "r"}), R(2), R(-2)});
    EXPECT_EQ(ElementTexts(e), T({"r", "q"}));

    // A source offset past the end is clamped, without a warning.
    Value f = Strings({"a"});
    EXPECT_EQ(WarningOf([&] { CallBuiltin(F_ArrayCopy, {f, R(1), Strings({"p", "q"}), R(9), R(1)}); }), "");
    EXPECT_EQ(ElementTexts(f), T({"a", "q"}));

    // Copying within one array reads each element as it stands.
    Value g = Strings({"a", "b", "c"});
    CallBuiltin(F_ArrayCopy, {g, R(1), g, R(0), R(3)});
    EXPECT_EQ(ElementTexts(g), T({"a", "a", "b", "c"}));

    EXPECT_EQ(RaisedByBuiltin(F_ArrayCopy, {g, R(0), g, R(0)}), "array_copy :: takes 5 arguments");
}

TEST_F(ArrayBuiltinsTest, ConcatAndEquals)
{
    EXPECT_EQ(ElementTexts(CallBuiltin(F_ArrayConcat, {Reals({1}), Reals({2, 3}), Reals({})})), T({"1", "2", "3"}));
    EXPECT_EQ(RaisedByBuiltin(F_ArrayConcat, {Reals({1})}), "array_concat :: needs at least 2 arguments to operate on");
    Value result;
    std::string raised = RaisedMessage([&] { result = CallBuiltin(F_ArrayConcat, {Reals({1}), R(5)}); });
    EXPECT_EQ(raised, "Unknown Function :: argument 1 is not an array");

    struct Case {
        Value a;
        Value b;
        bool equal;
    };
    const Case cases[] = {
        {ArrayOf({R(1), Reals({2})}), ArrayOf({R(1), Reals({2})}), true},
        {Reals({1}), Reals({1, 2}), false},
        {Reals({1}), Reals({1.000001}), true},
        {Strings({"a"}), Reals({1}), false},
        {Reals({}), Reals({}), true},
        {Reals({1}), R(1), false},
    };
    for (const Case& c : cases) EXPECT_EQ(CallBuiltin(F_ArrayEquals, {c.a, c.b})->real != 0, c.equal);
    // Arrays that contain themselves compare without running away.
    Value loop1 = Reals({1});
    Value loop2 = Reals({1});
    CallBuiltin(F_ArraySet, {loop1, R(1), loop2});
    CallBuiltin(F_ArraySet, {loop2, R(1), loop1});
    EXPECT_EQ(CallBuiltin(F_ArrayEquals, {loop1, loop2})->real, 1.0);
    EXPECT_EQ(RaisedByBuiltin(F_ArrayEquals, {loop1}), "array_equals :: takes 2 arguments");
}

// --- Higher-order built-ins ---

TEST_F(ArrayBuiltinsTest, AllAnyFindIndex)
{
    EXPECT_EQ(CallBuiltin(F_ArrayAll, {Reals({}), IsEven()})->real, 1.0);
    EXPECT_EQ(CallBuiltin(F_ArrayAny, {Reals({}), IsEven()})->real, 0.0);
    EXPECT_EQ(CallBuiltin(F_ArrayAll, {Reals({2, 4}), IsEven()})->real, 1.0);
    EXPECT_EQ(CallBuiltin(F_ArrayAll, {Reals({2, 3}), IsEven()})->real, 0.0);
    EXPECT_EQ(CallBuiltin(F_ArrayAny, {Reals({1, 3, 4}), IsEven()})->real, 1.0);
    EXPECT_EQ(CallBuiltin(F_ArrayFindIndex, {Reals({3, 4, 5}), IsOdd(), R(-1), R(-3)})->real, 2);
    EXPECT_EQ(CallBuiltin(F_ArrayFindIndex, {Reals({2, 4}), IsOdd()})->real, -1);
    EXPECT_EQ(RaisedByBuiltin(F_ArrayAny, {Reals({1}), S("f")}),
              "Unknown Function :: argument 1 is neither a method or a function");
}

TEST_F(ArrayBuiltinsTest, FilterMapCopyWhile)
{
    EXPECT_EQ(ElementTexts(CallBuiltin(F_ArrayFilter, {Reals({1, 2, 3, 4}), IsEven(), R(1), R(2)})), T({"2"}));
    Value inPlace = Reals({1, 2, 3, 4});
    EXPECT_EQ(CallBuiltin(F_ArrayFilterExt, {inPlace, IsEven()})->real, 2);
    EXPECT_EQ(ElementTexts(inPlace), T({"2", "4", "3", "4"}));

    EXPECT_EQ(ElementTexts(CallBuiltin(F_ArrayMap, {Reals({1, 2, 3}), TimesTen(), R(2), R(-2)})), T({"30", "20"}));
    EXPECT_EQ(indexes, (std::vector<double>{2, 1}));
    EXPECT_EQ(RaisedByBuiltin(F_ArrayMap, {Reals({1})}), "array_map : requires at least 2 arguments");
    Value mapped = Reals({1, 2, 3});
    EXPECT_EQ(CallBuiltin(F_ArrayMapExt, {mapped, TimesTen(), R(1)})->real, 2);
    EXPECT_EQ(ElementTexts(mapped), T({"1", "20", "30"}));

    EXPECT_EQ(ElementTexts(CallBuiltin(F_ArrayCopyWhile, {Reals({2, 4, 5, 6}), IsEven()})), T({"2", "4"}));
}

TEST_F(ArrayBuiltinsTest, ReduceStartsFromTheInitialValueOrTheFirstElement)
{
    Value add = Callbacks::Make(2, [this](RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
        ASSERT_EQ(argc, 3);
        indexes.push_back(args[2].real);
        RValue_SetReal(result, RValue_ToReal(&args[0]) + RValue_ToReal(&args[1]));
    });
    EXPECT_EQ(CallBuiltin(F_ArrayReduce, {Reals({}), add, R(10)})->real, 10);
    EXPECT_EQ(CallBuiltin(F_ArrayReduce, {Reals({5}), add})->real, 5);
    EXPECT_TRUE(indexes.empty());
    EXPECT_EQ(CallBuiltin(F_ArrayReduce, {Reals({1, 2, 3}), add, R(0), R(1)})->real, 5);
    EXPECT_EQ(indexes, (std::vector<double>{1, 2}));
    EXPECT_EQ(RaisedByBuiltin(F_ArrayReduce, {Reals({}), add}),
              "array_reduce :: called with both empty array and no initial value");
    // Its bounds message goes to the debug console as it is, even when
    // warnings are errors.
    g_pDebugConsole->SetEnabled(true);
    EXPECT_EQ(WarningOf([&] { CallBuiltin(F_ArrayReduce, {Reals({1}), add, R(0), R(3)}); }), "");
    g_pDebugConsole->SetEnabled(false);
    EXPECT_EQ(s_console, "array_reduce :: index is not within the array bounds.\n");
}

TEST_F(ArrayBuiltinsTest, ForeachAndCreateExt)
{
    Value a = Reals({1, 2, 3});
    CallBuiltin(F_ArrayForeach, {a, TimesTen()});
    EXPECT_EQ(indexes, (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(WarningOf([&] { CallBuiltin(F_ArrayForeach, {a, TimesTen(), R(5)}); }),
              "array_for_each :: index is not within the array bounds.\n");
    EXPECT_EQ(indexes.size(), 3u);

    std::vector<double> seen;
    Value square = Callbacks::Make(2, [&](RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
        ASSERT_EQ(argc, 1);
        seen.push_back(args[0].real);
        RValue_SetReal(result, args[0].real * args[0].real);
    });
    EXPECT_EQ(ElementTexts(CallBuiltin(F_ArrayCreateExt, {R(3), square})), T({"0", "1", "4"}));
    EXPECT_EQ(seen, (std::vector<double>{0, 1, 2}));
    EXPECT_EQ(LengthOf(CallBuiltin(F_ArrayCreateExt, {R(0), square})), 0);
    EXPECT_EQ(LengthOf(CallBuiltin(F_ArrayCreateExt, {R(3)})), 0);
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(ArrayBuiltinsTest, CallbacksThatShrinkTheArrayReadUndefinedPastTheEnd)
{
    Value a = Reals({1, 2, 3});
    std::vector<std::string> seen;
    Value shrink = Callbacks::Make(2, [&](RValue*, CInstance*, CInstance*, int, RValue* args) {
        seen.push_back(RValue_ToDisplayText(&args[0]));
        CallBuiltin(F_ArrayResize, {a, R(1)});
    });
    CallBuiltin(F_ArrayForeach, {a, shrink});
    EXPECT_EQ(seen, T({"1", "undefined", "undefined"}));
}

// --- Searching ---

TEST_F(ArrayBuiltinsTest, SearchesCompareWithTheEpsilon)
{
    EXPECT_EQ(CallBuiltin(F_ArrayContains, {Reals({1, 2, 3}), R(2.000001)})->real, 1.0);
    EXPECT_EQ(CallBuiltin(F_ArrayContains, {Reals({1, 2, 3}), R(2.1)})->real, 0.0);
    EXPECT_EQ(CallBuiltin(F_ArrayContains, {Reals({1, 2, 3}), R(1), R(1)})->real, 0.0);
    EXPECT_EQ(CallBuiltin(F_ArrayGetIndex, {Reals({5, 6, 5}), R(5), R(-1), R(-3)})->real, 2);
    EXPECT_EQ(CallBuiltin(F_ArrayGetIndex, {Reals({5, 6, 5}), R(7)})->real, -1);
    EXPECT_EQ(WarningOf([] { CallBuiltin(F_ArrayGetIndex, {Reals({5}), R(5), R(1)}); }),
              "array_get_index :: index is not within the array bounds.\n");

    struct Case {
        Value array;
        Value values;
        int all;  // -1: not given
        bool expected;
    };
    const Case cases[] = {
        {Reals({1, 2}), Reals({}), -1, true},       {Reals({1, 1, 2}), Reals({1, 3}), 1, true},
        {Reals({1, 2}), Reals({1, 3}), 1, false},   {Reals({1, 2}), Reals({3, 2}), 0, true},
        {Reals({1, 2}), Reals({3, 4}), -1, false},
    };
    for (const Case& c : cases) {
        std::vector<Value> args = {c.array, c.values};
        if (c.all >= 0) args.push_back(Value::Bool(c.all == 1));
        EXPECT_EQ(CallBuiltin(F_ArrayContainsExt, std::move(args))->real != 0, c.expected);
    }
}

// --- Reordering ---

TEST_F(ArrayBuiltinsTest, ReverseAndShuffle)
{
    EXPECT_EQ(ElementTexts(CallBuiltin(F_ArrayReverse, {Reals({1, 2, 3, 4}), R(1), R(2)})), T({"3", "2"}));
    EXPECT_EQ(ElementTexts(CallBuiltin(F_ArrayReverse, {Reals({1, 2, 3, 4}), R(2), R(-2)})), T({"2", "3"}));
    Value a = Reals({1, 2, 3, 4, 5});
    EXPECT_EQ(CallBuiltin(F_ArrayReverseExt, {a, R(1), R(3)})->real, 3);
    EXPECT_EQ(ElementTexts(a), T({"1", "4", "3", "2", "5"}));

    Random_SetSeed(42);
    Value shuffled = CallBuiltin(F_ArrayShuffle, {Reals({1, 2, 3, 4}), R(3), R(-2)});
    Texts got = ElementTexts(shuffled);
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, T({"3", "4"}));
    EXPECT_EQ(WarningOf([] { CallBuiltin(F_ArrayShuffle, {Reals({1}), R(4)}); }),
              "array_shuffle :: index is not within the array bounds.\n");

    Value inPlace = Reals({1, 2, 3, 4, 5, 6, 7, 8});
    CallBuiltin(F_ArrayShuffleExt, {inPlace, R(2), R(4)});
    Texts after = ElementTexts(inPlace);
    EXPECT_EQ(after[0], "1");
    EXPECT_EQ(after[1], "2");
    EXPECT_EQ(after[6], "7");
    EXPECT_EQ(after[7], "8");
    std::sort(after.begin() + 2, after.begin() + 6);
    EXPECT_EQ(after, T({"1", "2", "3", "4", "5", "6", "7", "8"}));
}

// --- Sorting ---

TEST_F(ArrayBuiltinsTest, SortWithTheBuiltInOrders)
{
    Value a = Reals({1, 3, 2});
    CallBuiltin(F_ArraySort, {a, Value::Bool(false)});
    EXPECT_EQ(ElementTexts(a), T({"3", "2", "1"}));
    CallBuiltin(F_ArraySort, {a, Value::Bool(true)});
    EXPECT_EQ(ElementTexts(a), T({"1", "2", "3"}));
    Value b = Strings({"b", "a"});
    CallBuiltin(F_ArraySort, {b, Value::Bool(true)});
    EXPECT_EQ(ElementTexts(b), T({"a", "b"}));
    // A pair that cannot be ordered counts as less ascending and as
    // greater descending.
    Value undefined;
    EXPECT_EQ(Array_CompareAscending(undefined.get(), R(1).get()), -1);
    EXPECT_EQ(Array_CompareDescending(undefined.get(), R(1).get()), 1);
    EXPECT_EQ(Array_CompareDescending(R(2).get(), R(1).get()), -1);
}

TEST_F(ArrayBuiltinsTest, SortWithAScriptComparator)
{
    Value descending = Callbacks::Make(0, [](RValue* result, CInstance*, CInstance*, int argc, RValue* args) {
        ASSERT_EQ(argc, 2);
        RValue_SetReal(result, RValue_ToReal(&args[1]) - RValue_ToReal(&args[0]));
    });
    Value a = Reals({5, 1, 4, 2, 3});
    CallBuiltin(F_ArraySort, {a, descending});
    EXPECT_EQ(ElementTexts(a), T({"5", "4", "3", "2", "1"}));
    EXPECT_EQ(ArraySort_Depth(), 0);
}

TEST_F(ArrayBuiltinsTest, AComparatorThatSortsAnotherArrayWorks)
{
    Value inner = Reals({3, 1, 2});
    int innerSorts = 0;
    Value ascending = Callbacks::Make(1, [](RValue* result, CInstance*, CInstance*, int, RValue* args) {
        RValue_SetReal(result, RValue_ToReal(&args[0]) - RValue_ToReal(&args[1]));
    });
    Value outer = Callbacks::Make(0, [&](RValue* result, CInstance*, CInstance*, int, RValue* args) {
        EXPECT_EQ(ArraySort_Depth(), 1);
        CallBuiltin(F_ArraySort, {inner, ascending});
        ++innerSorts;
        EXPECT_EQ(ArraySort_Depth(), 1) << "the inner sort popped its own record";
        RValue_SetReal(result, RValue_ToReal(&args[0]) - RValue_ToReal(&args[1]));
    });
    Value a = Reals({9, 7, 8});
    CallBuiltin(F_ArraySort, {a, outer});
    EXPECT_EQ(ElementTexts(a), T({"7", "8", "9"}));
    EXPECT_EQ(ElementTexts(inner), T({"1", "2", "3"}));
    EXPECT_GT(innerSorts, 0);
    EXPECT_EQ(ArraySort_Depth(), 0);
}

TEST_F(ArrayBuiltinsTest, AnInconsistentComparatorNeverLeavesTheArray)
{
    // Answers at random: a < b and b < a alike. Every element must survive
    // exactly once, and no read may leave the array (the sanitizer build
    // checks the latter).
    Random_SetSeed(7);
    Value liar = Callbacks::Make(0, [](RValue* result, CInstance*, CInstance*, int, RValue*) {
        RValue_SetReal(result, static_cast<double>(static_cast<int32_t>(Random_IntBelow(3)) - 1));
    });
    Value a;
    RValue_SetNewArray(a.get());
    for (int i = 0; i < 500; ++i) {
        Value text = S(std::to_string(i).c_str());
        Array_Push(a.get(), text.get());
    }
    CallBuiltin(F_ArraySort, {a, liar});
    std::set<std::string> survivors;
    for (const std::string& text : ElementTexts(a)) survivors.insert(text);
    EXPECT_EQ(LengthOf(a), 500);
    EXPECT_EQ(survivors.size(), 500u);
}

TEST_F(ArrayBuiltinsTest, AComparatorErrorLeavesTheArrayAsItWas)
{
    int calls = 0;
    Value failing = Callbacks::Make(0, [&](RValue* result, CInstance*, CInstance*, int, RValue* args) {
        if (++calls == 3) Error_Raise("comparator failed");
        RValue_SetReal(result, RValue_ToReal(&args[1]) - RValue_ToReal(&args[0]));
    });
    Value a = Reals({1, 2, 3, 4});
    EXPECT_EQ(RaisedByBuiltin(F_ArraySort, {a, failing}), "comparator failed");
    EXPECT_EQ(ElementTexts(a), T({"1", "2", "3", "4"}));
    EXPECT_EQ(ArraySort_Depth(), 0);

    // A comparator that empties the array leaves it empty: the order found
    // is not applied to what is no longer there.
    Value b = Reals({3, 1, 2});
    Value emptying = Callbacks::Make(1, [&](RValue* result, CInstance*, CInstance*, int, RValue*) {
        CallBuiltin(F_ArrayResize, {b, R(0)});
        RValue_SetReal(result, -1);
    });
    CallBuiltin(F_ArraySort, {b, emptying});
    EXPECT_EQ(LengthOf(b), 0);
}

// --- Sets ---

TEST_F(ArrayBuiltinsTest, SetsIdentifyElementsByHash)
{
    // Within the epsilon, yet different elements.
    EXPECT_EQ(LengthOf(CallBuiltin(F_ArrayUnique, {Reals({1, 1.000001, 1})})), 2);
    EXPECT_EQ(ElementTexts(CallBuiltin(F_ArrayUnique, {ArrayOf({R(1), Value::Int32(1), S("a"), S("a")})})),
              T({"1", "1", "a"}));
    Value a = Reals({1, 2, 1, 3});
    EXPECT_EQ(CallBuiltin(F_ArrayUniqueExt, {a})->real, 3);
    EXPECT_EQ(ElementTexts(a), T({"1", "2", "3", "3"}));
    Value b = Reals({1, 2, 1, 3});
    EXPECT_EQ(CallBuiltin(F_ArrayUniqueExt, {b, R(-1), R(-4)})->real, 3);
    EXPECT_EQ(ElementTexts(b), T({"1", "2", "1", "3"}));

    EXPECT_EQ(ElementTexts(CallBuiltin(F_ArrayUnion, {Reals({1, 2}), Reals({2, 3}), Reals({3, 4})})),
              T({"1", "2", "3", "4"}));
    EXPECT_EQ(ElementTexts(CallBuiltin(F_ArrayIntersection, {Reals({1, 2, 2, 3}), Reals({2, 3}), Reals({3, 2})})),
              T({"2", "3"}));
    EXPECT_EQ(ElementTexts(CallBuiltin(F_ArrayIntersection, {Reals({1, 2}), Reals({3})})), T({}));
    EXPECT_EQ(RaisedByBuiltin(F_ArrayUnion, {Reals({1})}), "array_union :: needs at least 2 arguments to operate on");
    EXPECT_EQ(RaisedByBuiltin(F_ArrayIntersection, {Reals({1}), R(5)}),
              "Unknown Function :: argument 1 is not an array");
}

// --- Registration ---

TEST_F(ArrayBuiltinsTest, RegistrationAddsTheArrayBlockInOrder)
{
    Function_Clear();
    Function_Array_Register();
    ExpectRegisteredRows({
        {"array_length", 1},       {"array_length_1d", 1},    {"array_length_2d", 2},   {"array_height_2d", 1},
        {"@@array_get@@", 2},      {"array_get", 2},          {"array_set", 3},         {"array_set_pre", 3},
        {"array_set_post", 3},     {"@@array_get_2D@@", 3},   {"array_set_2D", 4},      {"array_set_2D_pre", 4},
        {"array_set_2D_post", 4},  {"array_equals", 2},       {"array_create", -1},     {"array_copy", 5},
        {"array_resize", 2},       {"array_push", -1},        {"array_pop", 1},         {"array_shift", 1},
        {"array_insert", -1},      {"array_delete", 3},       {"array_sort", 2},        {"array_shuffle", -1},
        {"array_shuffle_ext", -1}, {"array_first", 1},        {"array_last", 1},        {"array_create_ext", 2},
        {"array_find_index", -1},  {"array_any", -1},         {"array_all", -1},        {"array_foreach", -1},
        {"array_reduce", -1},      {"array_filter", -1},      {"array_filter_ext", -1}, {"array_map", -1},
        {"array_map_ext", -1},     {"array_copy_while", -1},  {"array_get_index", -1},  {"array_contains", -1},
        {"array_contains_ext", -1}, {"array_unique", -1},     {"array_unique_ext", -1}, {"array_reverse", -1},
        {"array_reverse_ext", -1}, {"array_concat", -1},      {"array_union", -1},      {"array_intersection", -1},
        {"@@array_set_owner@@", 1},
    });
    Function_Clear();
}

}  // namespace
