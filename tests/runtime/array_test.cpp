#include <gtest/gtest.h>

#include <algorithm>

#include "collector_fixture.h"
#include "runtime/array.h"
#include "runtime/error.h"
#include "runtime/property.h"
#include "runtime/runtime_settings.h"
#include "runtime/struct_object.h"
#include "support/runtime_fixture.h"

using brennik::test::RaisedMessage;
using brennik::test::Value;

namespace {

class ArrayTest : public brennik::test::RuntimeTest {};

TEST_F(ArrayTest, WritingPastTheEndFillsTheGapWithZeros)
{
    Value a;
    RValue* cell = Array_PrepareWrite(a.get(), 5);
    ASSERT_NE(cell, nullptr);
    RValue_SetString(cell, "five");
    ASSERT_EQ(a.kind(), VALUE_ARRAY);
    EXPECT_EQ(a->arr->length, 6);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(RValue_Kind(&a->arr->items[i]), VALUE_REAL) << i;
        EXPECT_EQ(a->arr->items[i].real, 0.0) << i;
    }
    EXPECT_STREQ(RValue_TextOrEmpty(&a->arr->items[5]), "five");
}

TEST_F(ArrayTest, GrowthByHalfOrExact)
{
    for (bool byHalf : {true, false}) {
        Value a;
        Array_PrepareWrite(a.get(), 7);  // capacity 8
        ASSERT_EQ(a->arr->capacity, 8);
        if (byHalf) a->arr->flags |= ARRAY_FLAG_GROW_BY_HALF;
        Array_PrepareWrite(a.get(), 10);
        EXPECT_EQ(a->arr->capacity, byHalf ? 12 : 11) << byHalf;
        EXPECT_EQ(a->arr->length, 11);
    }
}

// Every path that appends grows the storage by half, so filling an array
// one element at a time reallocates a logarithmic number of times.
TEST_F(ArrayTest, AppendingGrowsByHalfOnEveryPath)
{
    using Append = void (*)(Value& a, int32_t i);
    const struct {
        const char* name;
        Append append;
    } paths[] = {
        {"by index", [](Value& a, int32_t i) { Variable_AssignIndexed(a.get(), Value::Real(i).get(), nullptr, i); }},
        {"Array_Push", [](Value& a, int32_t i) { Array_Push(a.get(), Value::Real(i).get()); }},
        {"prepare write", [](Value& a, int32_t i) { RValue_SetReal(Array_PrepareWrite(a.get(), i), i); }},
    };
    for (const auto& path : paths) {
        SCOPED_TRACE(path.name);
        Value a;
        int growths = 0;
        int32_t capacity = 0;
        for (int32_t i = 0; i < 10000; ++i) {
            path.append(a, i);
            if (a->arr->capacity != capacity) ++growths;
            capacity = a->arr->capacity;
            ASSERT_EQ(a->arr->length, i + 1);
        }
        EXPECT_LT(growths, 30);
        EXPECT_LE(capacity, 10000 * 3 / 2);
        EXPECT_EQ(a->arr->items[9999].real, 9999.0);
    }
}

TEST_F(ArrayTest, NegativeIndexGivesNoCellAndChangesNothing)
{
    Value a;
    Array_PrepareWrite(a.get(), 2);
    EXPECT_EQ(Array_PrepareWrite(a.get(), -1), nullptr);
    EXPECT_EQ(a->arr->length, 3);
}

TEST_F(ArrayTest, SharedArrayIsCopiedOnFirstWrite)
{
    Value a;
    RValue_SetReal(Array_PrepareWrite(a.get(), 0), 1.0);
    RValue_SetReal(Array_PrepareWrite(a.get(), 1), 2.0);
    Value b = a;  // count 2
    RValueArray* original = a->arr;
    ASSERT_EQ(original->count, 2);

    g_CurrentOwnerToken = 1234;  // another code owns the writes now
    RValue* cell = Array_PrepareWrite(b.get(), 0);
    RValue_SetReal(cell, 99.0);
    EXPECT_NE(b->arr, original);
    EXPECT_EQ(b->arr->owner, 1234);
    EXPECT_EQ(b->arr->items[0].real, 99.0);
    EXPECT_EQ(b->arr->items[1].real, 2.0);
    EXPECT_EQ(a->arr, original);
    EXPECT_EQ(a->arr->items[0].real, 1.0);
    EXPECT_EQ(original->count, 1);
}

TEST_F(ArrayTest, NoCopyWhileCopyOnWriteIsOff)
{
    g_ArrayCopyOnWrite = false;
    Value a;
    RValue_SetReal(Array_PrepareWrite(a.get(), 0), 1.0);
    Value b = a;
    g_CurrentOwnerToken = 77;
    RValue_SetReal(Array_PrepareWrite(b.get(), 0), 5.0);
    EXPECT_EQ(a->arr, b->arr);
    EXPECT_EQ(a->arr->items[0].real, 5.0);
}

TEST_F(ArrayTest, ReadChecksAndTheirMessages)
{
    Value a;
    for (int i = 0; i < 3; ++i) RValue_SetReal(Array_PrepareWrite(a.get(), i), i);
    EXPECT_EQ(Array_CheckIndex(a.get(), 2)->real, 2.0);
    EXPECT_EQ(RaisedMessage([&] { Array_CheckIndex(a.get(), 3); }),
              "index out of bounds request 3 maximum size is 3");
    EXPECT_EQ(RaisedMessage([&] { Array_CheckIndex(a.get(), -1); }),
              "index out of bounds request -1 maximum size is 3");
    Value number = Value::Real(4);
    EXPECT_EQ(RaisedMessage([&] { Array_CheckIndex(number.get(), 0); }),
              "trying to index variable that is not an array");

    EXPECT_EQ(Array_GetElementOrNull(a.get(), 3), nullptr);
    EXPECT_EQ(Array_GetElementOrNull(number.get(), 0), nullptr);
    Value unset = Value::Unset();
    EXPECT_EQ(RaisedMessage([&] { Array_GetElementOrNull(unset.get(), 0); }), "ARRAY argument is unset");

    ErrorSuppressGuard quiet;
    EXPECT_EQ(Array_CheckIndex(a.get(), 9), nullptr);
    EXPECT_EQ(Array_CheckIndex(number.get(), 0), number.get());
}

TEST_F(ArrayTest, ImmutableArrayRefusesWrites)
{
    Value a;
    Array_PrepareWrite(a.get(), 0);
    a->arr->flags |= ARRAY_FLAG_IMMUTABLE;
    EXPECT_EQ(RaisedMessage([&] { Array_PrepareWrite(a.get(), 0); }), "Unable to write to immutable array");
}

// Copies are collectable holders: the collector frees them and their elements.
class ArrayCollectTest : public brennik::test::CollectorTest {};

TEST_F(ArrayCollectTest, CopyRangeCountsItsElements)
{
    Value a;
    Value text = Value::String("shared");
    for (int i = 0; i < 4; ++i) RValue_Assign(Array_PrepareWrite(a.get(), i), text.get());
    Keep(a->arr->holder);
    EXPECT_EQ(text->str->count, 5);

    RValueArray* middle = Array_CopyRange(a->arr, 9, 1, 2);
    EXPECT_EQ(middle->length, 2);
    EXPECT_EQ(middle->capacity, 2);
    EXPECT_EQ(middle->owner, 9);
    EXPECT_EQ(text->str->count, 7);
    RValueArray* all = Array_CopyRange(a->arr, 9, 0, ARRAY_COPY_ALL);
    EXPECT_EQ(all->length, 4);
    // A range past the end is cut to what the source holds.
    RValueArray* tail = Array_CopyRange(a->arr, 9, 3, 10);
    EXPECT_EQ(tail->length, 1);
    EXPECT_EQ(Array_CopyRange(nullptr, 0, 0, 1), nullptr);
    // Nothing refers to the copies: the collector frees them.
    GC_Collect(GC_HIGHEST_AUTOMATIC_GENERATION);
    EXPECT_EQ(text->str->count, 5);
    EXPECT_EQ(a->arr->length, 4);
}

TEST_F(ArrayTest, PushAppends)
{
    Value a;
    Value one = Value::Real(1);
    Value two = Value::String("two");
    Array_Push(a.get(), one.get());
    Array_Push(a.get(), two.get());
    ASSERT_EQ(a->arr->length, 2);
    EXPECT_EQ(a->arr->items[0].real, 1.0);
    EXPECT_STREQ(RValue_TextOrEmpty(&a->arr->items[1]), "two");
}

TEST_F(ArrayTest, SetAtGrowsAndRecordsNegativeIndexes)
{
    Value a;
    RValue_SetReal(Array_PrepareWrite(a.get(), 1), 5.0);
    Array_ClearPendingIndexError();
    Array_SetAt(a.get(), Value::Real(3).get(), nullptr, -2);
    const ArrayIndexError& error = Array_PendingIndexError();
    EXPECT_TRUE(error.set);
    EXPECT_EQ(error.index, -2);
    EXPECT_EQ(error.length, 2);
    EXPECT_EQ(a->arr->length, 2);

    // A value taken from the array's own storage survives the reallocation.
    Array_SetAt(a.get(), &a->arr->items[1], nullptr, 40);
    EXPECT_EQ(a->arr->length, 41);
    EXPECT_EQ(a->arr->items[40].real, 5.0);

    Value number = Value::Real(1);
    EXPECT_EQ(RaisedMessage([&] { Array_SetAt(number.get(), number.get(), nullptr, 0); }),
              "trying to index a variable which is not an array");
}

TEST_F(ArrayTest, AssignIndexedTurnsAVariableIntoAnArrayAndCopiesSharedOnes)
{
    Value variable = Value::Real(7);
    Value element = Value::String("e");
    Variable_AssignIndexed(variable.get(), element.get(), nullptr, 2);
    ASSERT_EQ(variable.kind(), VALUE_ARRAY);
    EXPECT_EQ(variable->arr->length, 3);
    EXPECT_STREQ(RValue_TextOrEmpty(&variable->arr->items[2]), "e");

    Value other = variable;  // shared, count 2
    RValueArray* original = variable->arr;
    g_CurrentOwnerToken = 55;
    Variable_AssignIndexed(other.get(), Value::Real(1).get(), nullptr, 0);
    EXPECT_NE(other->arr, original);
    EXPECT_EQ(RValue_Kind(&original->items[0]), VALUE_REAL);
    EXPECT_EQ(original->items[0].real, 0.0);
    EXPECT_EQ(other->arr->items[0].real, 1.0);

    // Without an index the whole variable is assigned.
    Variable_AssignIndexed(other.get(), Value::Real(9).get(), nullptr, ARRAY_NO_INDEX);
    EXPECT_EQ(other.kind(), VALUE_REAL);
    EXPECT_EQ(other->real, 9.0);
}

// A store of any kind of value into an element, within the length or past
// it, over a plain element or a counted one: the element is a counted copy of
// the value, the gap reads as zeros, the owner is stamped, and what the
// element held before is released.
TEST_F(ArrayTest, AssignIndexedStoresEveryKindOverEveryKindOfElement)
{
    const Value values[] = {Value::Real(2.5), Value::Int32(-7), Value::Int64(int64_t{1} << 40), Value::Bool(true),
                            Value::Ref(REFTYPE_INSTANCE, 100001), Value::String("text"), Value::Undefined()};
    const Value olds[] = {Value::Real(1), Value::String("old"), Value::Undefined()};
    for (const Value& value : values) {
        for (const Value& old : olds) {
            for (int32_t index : {0, 1, 4}) {
                SCOPED_TRACE(testing::Message() << "value kind " << value.kind() << ", old kind " << old.kind()
                                                << ", index " << index);
                Value a;
                Variable_AssignIndexed(a.get(), old.get(), nullptr, 0);
                Variable_AssignIndexed(a.get(), old.get(), nullptr, 1);
                a->arr->owner = 0;
                // The arrays are the collector's to free, so counts are
                // compared with those just before the store.
                const int32_t oldCount = old.kind() == VALUE_STRING ? old->str->count.load() : 0;
                const int32_t valueCount = value.kind() == VALUE_STRING ? value->str->count.load() : 0;
                g_CurrentOwnerToken = 321;
                Variable_AssignIndexed(a.get(), value.get(), nullptr, index);
                ASSERT_EQ(a->arr->length, std::max(2, index + 1));
                EXPECT_EQ(a->arr->owner, 321);
                const RValue& element = a->arr->items[index];
                EXPECT_EQ(element.kind, value->kind);
                EXPECT_EQ(element.flags, value->flags);
                EXPECT_EQ(element.i64, value->i64);
                if (value.kind() == VALUE_STRING) {
                    EXPECT_EQ(value->str->count, valueCount + 1);
                }
                if (old.kind() == VALUE_STRING && index < 2) {
                    EXPECT_EQ(old->str->count, oldCount - 1);
                }
                for (int32_t gap = 2; gap < index; ++gap) {
                    EXPECT_EQ(RValue_Kind(&a->arr->items[gap]), VALUE_REAL) << gap;
                    EXPECT_EQ(a->arr->items[gap].real, 0.0) << gap;
                }
            }
        }
    }
}

// The stores that must not be plain copies: an immutable array refuses, a
// shared one is copied first, an element's "Property" accessor runs its
// setter, and a value taken from the array's own storage survives growth.
TEST_F(ArrayTest, AssignIndexedHonoursImmutableSharedAndAccessorElements)
{
    Value a;
    for (int32_t i = 0; i < 3; ++i) Variable_AssignIndexed(a.get(), Value::Real(i + 1).get(), nullptr, i);

    Variable_AssignIndexed(a.get(), &a->arr->items[1], nullptr, 40);
    EXPECT_EQ(a->arr->length, 41);
    EXPECT_EQ(a->arr->items[40].real, 2.0);

    Value shared = a;
    RValueArray* original = a->arr;
    g_CurrentOwnerToken = 99;
    Variable_AssignIndexed(shared.get(), Value::Real(7).get(), nullptr, 0);
    EXPECT_NE(shared->arr, original);
    EXPECT_EQ(original->items[0].real, 1.0);
    EXPECT_EQ(shared->arr->items[0].real, 7.0);

    static double s_stored = 0;
    auto setter = [](KVObjectBase*, KVObjectBase*, RValue*, int32_t, RValue** args) -> RValue* {
        s_stored = RValue_ToReal(args[0]);
        return nullptr;
    };
    Value owner;
    KVObjectBase* accessor = Property_Create(Struct_CreatePlain(owner.get()), nullptr, setter);
    RValue_SetObject(&a->arr->items[2], accessor);
    Variable_AssignIndexed(a.get(), Value::Real(12).get(), nullptr, 2);
    EXPECT_EQ(s_stored, 12.0);
    EXPECT_EQ(a->arr->items[2].obj, accessor) << "the accessor stays in the element";

    a->arr->flags |= ARRAY_FLAG_IMMUTABLE;
    EXPECT_EQ(RaisedMessage([&] { Variable_AssignIndexed(a.get(), Value::Real(5).get(), nullptr, 0); }),
              "Unable to write to immutable array");
    EXPECT_EQ(a->arr->items[0].real, 1.0);
}

TEST_F(ArrayTest, WriteSlotReadsAndHandsOutElementReferences)
{
    Value variable = Value::Real(4);
    Value out;
    EXPECT_EQ(RaisedMessage([&] { Array_WriteSlot(out.get(), variable.get(), nullptr, 0, false, false); }),
              "trying to index a variable which is not an array");

    // Reference mode makes an array; without growth the index is missing.
    EXPECT_FALSE(Array_WriteSlot(out.get(), variable.get(), nullptr, 1, true, false));
    ASSERT_EQ(variable.kind(), VALUE_ARRAY);
    EXPECT_EQ(out.kind(), VALUE_REAL);
    EXPECT_EQ(out->real, 0.0);
    EXPECT_TRUE(Array_PendingIndexError().set);
    EXPECT_EQ(Array_PendingIndexError().length, 0);

    ASSERT_TRUE(Array_WriteSlot(out.get(), variable.get(), nullptr, 1, true, true));
    EXPECT_EQ(variable->arr->length, 2);
    EXPECT_EQ(variable->arr->capacity, 2);
    ASSERT_EQ(out.kind(), VALUE_PTR);
    EXPECT_EQ(out->ptr, &variable->arr->items[1]);
    EXPECT_EQ(RValue_Kind(&variable->arr->items[1]), VALUE_ARRAY) << "handed out to be indexed further";
    EXPECT_EQ(Array_AccessContext().lastElementHolder, variable->arr->holder);
    RValue_InitUndefined(out.get());

    RValue_SetString(&variable->arr->items[0], "first");
    ASSERT_TRUE(Array_WriteSlot(out.get(), variable.get(), nullptr, 0, false, false));
    EXPECT_STREQ(RValue_TextOrEmpty(out.get()), "first");
    EXPECT_EQ(variable->arr->items[0].str->count, 2);
    EXPECT_FALSE(Array_WriteSlot(out.get(), variable.get(), nullptr, -1, false, false));
}

TEST_F(ArrayTest, SharedArrayIsCopiedBeforeItGrowsThroughAReference)
{
    g_CurrentOwnerToken = 1;
    Value a;
    RValue_SetReal(Array_PrepareWrite(a.get(), 0), 1.0);
    Value b = a;
    g_CurrentOwnerToken = 3;
    Value out;
    ASSERT_TRUE(Array_WriteSlot(out.get(), b.get(), nullptr, 5, true, true));
    RValue_InitUndefined(out.get());
    EXPECT_EQ(b->arr->length, 6);
    EXPECT_EQ(a->arr->length, 1) << "the other variable keeps its array as it was";
    EXPECT_NE(a->arr, b->arr);
}

}  // namespace
