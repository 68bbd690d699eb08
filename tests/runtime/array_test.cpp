#include <gtest/gtest.h>

#include "runtime/array.h"
#include "runtime/error.h"
#include "runtime/runtime_settings.h"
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

TEST_F(ArrayTest, CopyRangeCountsItsElements)
{
    Value a;
    Value text = Value::String("shared");
    for (int i = 0; i < 4; ++i) RValue_Assign(Array_PrepareWrite(a.get(), i), text.get());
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
    delete middle->holder;
    delete all->holder;
    delete tail->holder;
    EXPECT_EQ(text->str->count, 5);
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

}  // namespace
