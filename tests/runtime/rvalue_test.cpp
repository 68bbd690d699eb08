#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "runtime/crc32.h"
#include "runtime/error.h"
#include "runtime/memory_manager.h"
#include "runtime/object_base.h"
#include "runtime/rvalue.h"
#include "support/runtime_fixture.h"

using brennik::test::RaisedMessage;
using brennik::test::Value;

namespace {

class RValueTest : public brennik::test::RuntimeTest {};

// Several threads share one string (the collector thread and worker jobs
// hold script values too): every copy and release changes the record's count
// under the manager's lock, so none is lost.
TEST_F(RValueTest, ConcurrentCopiesOfOneStringKeepItsCountExact)
{
    Value shared = Value::String("shared between threads");
    RValueString* record = shared->str;
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::atomic<int> damaged{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            RValue held[4] = {};
            for (int round = 0; round < kRounds; ++round) {
                RValue& cell = held[round % 4];
                RValue_Release(&cell);
                RValue_Copy(&cell, shared.get());
                if (std::strcmp(cell.str->text, "shared between threads") != 0) ++damaged;
            }
            for (RValue& cell : held) RValue_Release(&cell);
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(damaged.load(), 0);
    EXPECT_EQ(record->count, 1);
    EXPECT_STREQ(shared->str->text, "shared between threads");
}

TEST_F(RValueTest, StringRecordsCountSharedReferences)
{
    Value a = Value::String("hello");
    RValueString* record = a->str;
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->count, 1);
    EXPECT_EQ(record->Length(), 5u);
    EXPECT_STREQ(record->text, "hello");
    EXPECT_NE(record->text, nullptr);

    {
        Value b = a;
        EXPECT_EQ(b->str, record);
        EXPECT_EQ(record->count, 2);
    }
    EXPECT_EQ(record->count, 1);

    // Overwriting a cell releases its string: the other holder keeps it.
    Value c = a;
    RValue_SetReal(c.get(), 1.0);
    EXPECT_EQ(record->count, 1);
    EXPECT_STREQ(a->str->text, "hello");
}

TEST_F(RValueTest, LiteralRecordsNeverOwnTheirText)
{
    static const char kConstant[] = "constant text";
    RValue v;
    RValue_InitLiteral(&v, kConstant);
    EXPECT_EQ(v.str->text, kConstant);
    EXPECT_TRUE(v.str->IsLiteral());
    EXPECT_EQ(v.str->Length(), std::strlen(kConstant));

    // A copy of a literal record may share the constant text.
    RValue copy;
    RValue_InitUndefined(&copy);
    RValue_SetStringRecordCopy(&copy, v.str);
    EXPECT_EQ(copy.str->text, kConstant);
    RValue_Release(&copy);

    RValue_SetReal(&v, 0.0);  // frees the record only; the constant stays readable
    EXPECT_STREQ(kConstant, "constant text");

    RValue nullLiteral;
    RValue_InitLiteral(&nullLiteral, nullptr);
    EXPECT_EQ(nullLiteral.str->length, 0u);
    RValue_Release(&nullLiteral);
}

TEST_F(RValueTest, RecordCopyOfOwnedTextOwnsItsOwnText)
{
    Value a = Value::String("owned");
    Value b;
    RValue_SetStringRecordCopy(b.get(), a->str);
    EXPECT_NE(b->str, a->str);
    EXPECT_NE(b->str->text, a->str->text);
    EXPECT_STREQ(b->str->text, "owned");
}

TEST_F(RValueTest, AssignToItselfChangesNothing)
{
    Value a = Value::String("same");
    RValueString* record = a->str;
    RValue_Assign(a.get(), a.get());
    EXPECT_EQ(a->str, record);
    EXPECT_EQ(record->count, 1);
    EXPECT_STREQ(RValue_TextOrEmpty(a.get()), "same");
}

TEST_F(RValueTest, AssignReleasesTheOldContentAndCountsTheNew)
{
    Value a = Value::String("a");
    Value b = Value::String("b");
    Value keepA = a;
    RValueString* recordA = a->str;
    RValueString* recordB = b->str;
    RValue_Assign(a.get(), b.get());
    EXPECT_EQ(a->str, recordB);
    EXPECT_EQ(recordB->count, 2);
    EXPECT_EQ(recordA->count, 1);
}

TEST_F(RValueTest, InitAndSetRoutinesGiveTheirKinds)
{
    struct Case {
        const char* name;
        void (*make)(RValue*);
        uint32_t kind;
        double real;
    };
    const Case cases[] = {
        {"SetInt", [](RValue* v) { RValue_SetInt(v, -3); }, VALUE_REAL, -3.0},
        {"SetFloat", [](RValue* v) { RValue_SetFloat(v, 0.5f); }, VALUE_REAL, 0.5},
        {"SetBool low byte set", [](RValue* v) { RValue_SetBool(v, 0x101); }, VALUE_BOOL, 1.0},
        {"SetBool low byte clear", [](RValue* v) { RValue_SetBool(v, 0x100); }, VALUE_BOOL, 0.0},
        {"InitBool", [](RValue* v) { RValue_InitBool(v, 7); }, VALUE_BOOL, 1.0},
        {"InitInt", [](RValue* v) { RValue_InitInt(v, 9); }, VALUE_REAL, 9.0},
    };
    for (const Case& c : cases) {
        Value v = Value::String("old content");
        c.make(v.get());
        EXPECT_EQ(v.kind(), c.kind) << c.name;
        EXPECT_EQ(v->real, c.real) << c.name;
    }
    Value i64;
    RValue_SetInt64(i64.get(), -5000000000LL);
    EXPECT_EQ(i64.kind(), VALUE_INT64);
    EXPECT_EQ(i64->i64, -5000000000LL);

    Value unset;
    RValue_InitUnset(unset.get());
    EXPECT_EQ(unset->kind, 0x00FFFFFFu);
}

TEST_F(RValueTest, KindTestsUseOnlyTheLow24Bits)
{
    Value s = Value::String("x");
    s->kind |= 0x5A000000u;
    EXPECT_EQ(RValue_Kind(s.get()), VALUE_STRING);
    EXPECT_STREQ(RValue_KindName(s.get()), "string");
    EXPECT_TRUE(RValue_IsCounted(s.get()));
    s->kind = VALUE_STRING;
}

TEST_F(RValueTest, ReleaseMaskCoversStringArrayAndObjectOnly)
{
    for (uint32_t kind = 0; kind <= 15; ++kind) {
        RValue v{};
        v.kind = kind;
        bool counted = kind == VALUE_STRING || kind == VALUE_ARRAY || kind == VALUE_OBJECT;
        EXPECT_EQ(RValue_IsCounted(&v), counted) << kind;
    }
    RValue unset;
    RValue_InitUnset(&unset);
    EXPECT_FALSE(RValue_IsCounted(&unset));
}

TEST_F(RValueTest, KindNames)
{
    const struct {
        uint32_t kind;
        const char* name;
    } cases[] = {
        {VALUE_REAL, "number"},   {VALUE_STRING, "string"}, {VALUE_ARRAY, "array"},
        {VALUE_PTR, "ptr"},       {VALUE_VEC3, "vec3"},     {VALUE_UNDEFINED, "undefined"},
        {VALUE_INT32, "int32"},   {VALUE_VEC4, "vec4"},     {VALUE_VEC44, "vec44"},
        {VALUE_INT64, "int64"},   {VALUE_ACCESSOR, "accessor"}, {VALUE_NULL, "null"},
        {VALUE_BOOL, "bool"},     {VALUE_ITERATOR, "iterator"}, {VALUE_REF, "ref"},
        {16, "unknown"},          {VALUE_UNSET, "unknown"},
    };
    for (const auto& c : cases) {
        RValue v{};
        v.kind = c.kind;
        EXPECT_STREQ(RValue_KindName(&v), c.name) << c.kind;
    }

    struct Method : KVObjectBase {
        Method() : KVObjectBase(OBJECT_KIND_METHOD) {}
    } method;
    struct Plain : KVObjectBase {
        Plain() : KVObjectBase(OBJECT_KIND_STRUCT) {}
    } plain;
    RValue m{}, p{};
    RValue_InitObject(&m, &method);
    RValue_InitObject(&p, &plain);
    EXPECT_STREQ(RValue_KindName(&m), "method");
    EXPECT_STREQ(RValue_KindName(&p), "struct");
}

TEST_F(RValueTest, TextAccessors)
{
    Value s = Value::String("abc");
    Value r = Value::Real(1);
    Value nullString;
    nullString->kind = VALUE_STRING;
    nullString->str = nullptr;
    EXPECT_STREQ(RValue_TextOrEmpty(s.get()), "abc");
    EXPECT_STREQ(RValue_TextOrNull(s.get()), "abc");
    EXPECT_EQ(RValue_TextOrEmpty(r.get()), RValue_EmptyText);
    EXPECT_EQ(RValue_TextOrNull(r.get()), nullptr);
    EXPECT_EQ(RValue_TextOrEmpty(nullString.get()), RValue_EmptyText);
    EXPECT_EQ(RValue_TextOrNull(nullString.get()), nullptr);
    nullString->kind = VALUE_UNDEFINED;

    char* dup = String_Duplicate("dup");
    EXPECT_STREQ(dup, "dup");
    EXPECT_EQ(String_Duplicate(nullptr), nullptr);
    MemoryManager_Free(dup);
}

TEST_F(RValueTest, HashesByKind)
{
    Value i32 = Value::Int32(42);
    Value i64 = Value::Int64(42);
    Value real = Value::Real(42.0);
    EXPECT_EQ(RValue_Hash(i32.get()), RValue_Hash(i64.get()));
    EXPECT_NE(RValue_Hash(real.get()), RValue_Hash(i32.get()));
    double bits = 42.0;
    uint64_t expected;
    std::memcpy(&expected, &bits, sizeof expected);
    EXPECT_EQ(RValue_Hash(real.get()), expected);

    Value negative = Value::Int32(-1);
    EXPECT_EQ(RValue_Hash(negative.get()), 0xFFFFFFFFFFFFFFFFull);

    Value text = Value::String("abc");
    EXPECT_EQ(RValue_Hash(text.get()), CRC32_String("abc"));
    EXPECT_EQ(RValue_Hash32(text.get()), CRC32_String("abc"));
    Value undefined;
    EXPECT_EQ(RValue_Hash(undefined.get()), 1u);
    EXPECT_EQ(RValue_Hash32(undefined.get()), 1u);
    Value real32 = Value::Real(-7.9);
    EXPECT_EQ(static_cast<int32_t>(RValue_Hash32(real32.get())), -7);

    Value unset = Value::Unset();
    EXPECT_EQ(RaisedMessage([&] { RValue_Hash(unset.get()); }), "HASH argument is unset");
    EXPECT_EQ(RaisedMessage([&] { RValue_Hash32(unset.get()); }), "HASH argument is unset");
    ErrorSuppressGuard quiet;
    EXPECT_EQ(RValue_Hash(unset.get()), 0u);
}

TEST(Crc32Test, KnownValuesWithoutFinalInversion)
{
    // The standard CRC-32 of "123456789" is 0xCBF43926; without the final
    // inversion it is its complement.
    EXPECT_EQ(CRC32_String("123456789"), ~0xCBF43926u);
    EXPECT_EQ(CRC32_String(""), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_String(nullptr), 0xFFFFFFFFu);
    EXPECT_EQ(CRC32_Bytes("123456789", 9), ~0xCBF43926u);
}

TEST_F(RValueTest, CompiledReferenceConstants)
{
    const struct {
        uint32_t constant;
        int32_t type;
        int32_t index;
    } cases[] = {
        {0x0E000005u, REFTYPE_INSTANCE, 5},
        {0x03000002u, REFTYPE_ROOM, 2},
        {0x0F000001u, REFTYPE_PARTICLE_SYSTEM_INSTANCE, 1},
        {0x01FFFFFFu, REFTYPE_SPRITE, 0xFFFFFF},
        {0x0D000000u, REFTYPE_TILESET, 0},
    };
    for (const auto& c : cases) {
        RValue v{};
        RValue_SetRef(&v, c.constant);
        EXPECT_EQ(RValue_Kind(&v), VALUE_REF);
        EXPECT_EQ(Ref_TypeCode(&v), c.type) << std::hex << c.constant;
        EXPECT_EQ(Ref_Index(&v), c.index) << std::hex << c.constant;
    }
}

TEST_F(RValueTest, ReferenceTypeNamesRoundTrip)
{
    const int32_t codes[] = {
        0x4000001, 0x2000001, 0x2000002, 0x2000004, 0x2000008, 0x2000010, 0x2000020, 0x1000000,
        0x1000001, 0x1000002, 0x1000003, 0x1000004, 0x1000005, 0x1000006, 0x1000007, 0x1000008,
        0x1000009, 0x100000a, 0x100000b, 0x4000002, 0x4000004, 0x4000008, 0x4000010, 0x8000001,
        0x8000002, 0x8000003, 0x8000004, 0x8000005, 0x8000006, 0x8000007, 0x100000c, 0x100000d,
    };
    for (int32_t code : codes) {
        const char* name = Ref_TypeName(code);
        EXPECT_STRNE(name, "unknown") << std::hex << code;
        EXPECT_EQ(Ref_TypeCodeFromName(name), code) << name;
    }
    EXPECT_STREQ(Ref_TypeName(0x1000001), "sprite");
    EXPECT_STREQ(Ref_TypeName(0x8000001), "buffer");
    EXPECT_STREQ(Ref_TypeName(0x7777), "unknown");
    EXPECT_EQ(Ref_TypeCodeFromName("Sprite"), -1);
    EXPECT_EQ(Ref_TypeCodeFromName(nullptr), -1);
}

TEST_F(RValueTest, OwnedPointerIsDeletedOnlyByADirectFreePayload)
{
    static int deleted = 0;
    struct Owned : RValueOwnedObject {
        ~Owned() override { ++deleted; }
    };
    deleted = 0;
    RValue v{};
    v.kind = VALUE_PTR;
    v.flags = VALUE_FLAG_OWNS_POINTER;
    v.ptr = new Owned();
    RValue_Release(&v);  // the mask never lets an ordinary release reach pointers
    EXPECT_EQ(deleted, 0);
    RValue_FreePayload(&v);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(v.ptr, nullptr);
}

}  // namespace
