#include "runtime/value_stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "runtime/array.h"
#include "runtime/object_base.h"
#include "support/runtime_fixture.h"
#include "typed_buffer_fixture.h"

namespace brennik::test {
namespace {

class ValueStreamTest : public RuntimeTest {
protected:
    // Writes the value and reads it back from the same bytes.
    Value RoundTrip(const Value& value)
    {
        TypedTestBuffer buffer;
        EXPECT_TRUE(RValue_WriteToBuffer(value.get(), &buffer));
        Value back;
        EXPECT_TRUE(RValue_ReadFromBuffer(back.get(), &buffer));
        EXPECT_EQ(buffer.position, buffer.bytes.size()) << "the reader must consume exactly what was written";
        return back;
    }

    static Value ArrayOf(std::initializer_list<Value> elements)
    {
        Value array;
        RValue_SetNewArray(array.get());
        for (const Value& element : elements) Array_Push(array.get(), element.get());
        return array;
    }
};

TEST_F(ValueStreamTest, LayoutOfKindWordAndPayload)
{
    struct Case {
        const char* name;
        Value value;
        const char* hex;
    };
    const Case cases[] = {
        {"empty array: kind 2, count 0", ArrayOf({}), "02 00 00 00 00 00 00 00"},
        {"undefined: the kind word alone", Value::Undefined(), "05 00 00 00"},
        {"int32 -1", Value::Int32(-1), "07 00 00 00 ff ff ff ff"},
        {"string: text and NUL", Value::String("abc"), "01 00 00 00 61 62 63 00"},
        {"real 1.5", Value::Real(1.5), "00 00 00 00 00 00 00 00 00 00 f8 3f"},
        {"int64 as unsigned 64-bit", Value::Int64(-2), "0a 00 00 00 fe ff ff ff ff ff ff ff"},
        {"unset: the kind word alone", Value::Unset(), "ff ff ff 00"},
    };
    for (const Case& c : cases) {
        TypedTestBuffer buffer;
        EXPECT_TRUE(RValue_WriteToBuffer(c.value.get(), &buffer)) << c.name;
        EXPECT_EQ(buffer.Hex(), c.hex) << c.name;
    }
}

TEST_F(ValueStreamTest, ScalarsReadBackWithTheirKindAndPayload)
{
    const Value values[] = {Value::Real(-0.25), Value::Bool(true),  Value::Int32(123456),
                            Value::Int64(int64_t{1} << 40),         Value::Ref(REFTYPE_DS_MAP, 7),
                            Value::String(""),  Value::String("hello world")};
    for (const Value& value : values) {
        Value back = RoundTrip(value);
        ASSERT_EQ(back.kind(), value.kind()) << RValue_KindName(value.get());
        if (value.kind() == VALUE_STRING) EXPECT_STREQ(RValue_TextOrEmpty(back.get()), RValue_TextOrEmpty(value.get()));
        else EXPECT_EQ(back->i64, value->i64) << RValue_KindName(value.get());
    }
}

TEST_F(ValueStreamTest, NestedArrayKeepsKindsAndValues)
{
    Value inner = ArrayOf({Value::Int32(1), Value::Int32(2)});
    Value outer = ArrayOf({inner, Value::String("x")});
    Value back = RoundTrip(outer);
    ASSERT_EQ(back.kind(), VALUE_ARRAY);
    ASSERT_EQ(back->arr->length, 2);
    RValue* first = &back->arr->items[0];
    ASSERT_EQ(RValue_Kind(first), VALUE_ARRAY);
    ASSERT_EQ(first->arr->length, 2);
    EXPECT_EQ(RValue_Kind(&first->arr->items[0]), VALUE_INT32);
    EXPECT_EQ(first->arr->items[0].i32, 1);
    EXPECT_EQ(first->arr->items[1].i32, 2);
    EXPECT_STREQ(RValue_TextOrEmpty(&back->arr->items[1]), "x");
    EXPECT_NE(first->arr, inner->arr) << "reading makes new arrays";
}

TEST_F(ValueStreamTest, ObjectsReadBackAsValuesWithoutObject)
{
    KVObjectBase structObject(OBJECT_KIND_STRUCT);
    Value value;
    RValue_InitObject(value.get(), &structObject);
    TypedTestBuffer buffer;
    ASSERT_TRUE(RValue_WriteToBuffer(value.get(), &buffer));
    EXPECT_EQ(buffer.Hex(), "06 00 00 00");
    Value back = RoundTrip(value);
    EXPECT_EQ(back.kind(), VALUE_OBJECT);
    EXPECT_EQ(back->obj, nullptr);
}

TEST_F(ValueStreamTest, KindsAboveFifteenReadBackWithAZeroPayload)
{
    TypedTestBuffer buffer;
    Value kind = Value::Real(VALUE_UNSET);
    buffer.Write(BUFFER_DATA_S32, kind.get());
    Value back = Value::Real(9.0);
    ASSERT_TRUE(RValue_ReadFromBuffer(back.get(), &buffer));
    EXPECT_EQ(back.kind(), VALUE_UNSET);
    EXPECT_EQ(back->i64, 0);
}

TEST_F(ValueStreamTest, ArrayContainingItselfIsWrittenAsUndefined)
{
    Value array = ArrayOf({Value::Int32(5)});
    Array_Push(array.get(), array.get());
    Value back = RoundTrip(array);
    ASSERT_EQ(back.kind(), VALUE_ARRAY);
    ASSERT_EQ(back->arr->length, 2);
    EXPECT_EQ(back->arr->items[0].i32, 5);
    EXPECT_EQ(RValue_Kind(&back->arr->items[1]), VALUE_UNDEFINED);
}

TEST_F(ValueStreamTest, CutStreamFailsAndKeepsTheElementsReadInFull)
{
    TypedTestBuffer buffer;
    Value array = ArrayOf({Value::String("one"), Value::String("two"), Value::String("three")});
    ASSERT_TRUE(RValue_WriteToBuffer(array.get(), &buffer));
    // Cut inside the third element's text.
    buffer.bytes.resize(buffer.bytes.size() - 3);
    Value back;
    EXPECT_FALSE(RValue_ReadFromBuffer(back.get(), &buffer));
    ASSERT_EQ(back.kind(), VALUE_ARRAY);
    ASSERT_GE(back->arr->length, 2);
    EXPECT_STREQ(RValue_TextOrEmpty(&back->arr->items[1]), "two");
}

TEST_F(ValueStreamTest, CorruptCountsNeverAllocateWhatTheStreamCannotHold)
{
    const double counts[] = {2147483647.0, -5.0};
    for (double count : counts) {
        TypedTestBuffer buffer;
        Value kind = Value::Real(VALUE_ARRAY);
        Value n = Value::Real(count);
        buffer.Write(BUFFER_DATA_U32, kind.get());
        buffer.Write(BUFFER_DATA_S32, n.get());
        Value element = Value::Int32(4);
        RValue_WriteToBuffer(element.get(), &buffer);
        Value back;
        EXPECT_FALSE(RValue_ReadFromBuffer(back.get(), &buffer)) << count;
        ASSERT_EQ(back.kind(), VALUE_ARRAY) << count;
        EXPECT_LE(back->arr->length, 1) << count;
        EXPECT_LE(back->arr->capacity, 1024) << count;
    }
}

TEST_F(ValueStreamTest, DeepNestingInAStreamIsRefused)
{
    TypedTestBuffer buffer;
    for (int i = 0; i < VALUE_STREAM_MAX_NESTING + 10; ++i) {
        Value kind = Value::Real(VALUE_ARRAY);
        Value one = Value::Real(1);
        buffer.Write(BUFFER_DATA_U32, kind.get());
        buffer.Write(BUFFER_DATA_S32, one.get());
    }
    Value back;
    EXPECT_FALSE(RValue_ReadFromBuffer(back.get(), &buffer));
}

TEST_F(ValueStreamTest, ReadInt32ReadsOneSigned32BitValue)
{
    TypedTestBuffer buffer;
    Value v = Value::Real(-42);
    buffer.Write(BUFFER_DATA_S32, v.get());
    EXPECT_EQ(IBuffer_ReadInt32(&buffer), -42);
    EXPECT_EQ(IBuffer_ReadInt32(&buffer), -3) << "past the end: the buffer's end-of-data result";
}

}  // namespace
}  // namespace brennik::test
