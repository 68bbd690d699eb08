#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "runtime/array.h"
#include "runtime/asset_names.h"
#include "runtime/console.h"
#include "runtime/error.h"
#include "runtime/instance.h"
#include "runtime/memory_manager.h"
#include "runtime/object_base.h"
#include "runtime/rvalue.h"
#include "runtime/value_text.h"
#include "support/runtime_fixture.h"

using brennik::test::ArrayOf;
using brennik::test::RaisedMessage;
using brennik::test::Value;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Every writer leaves the process-wide text state as it found it.
class ValueTextTest : public brennik::test::RuntimeTest {
protected:
    void TearDown() override
    {
        EXPECT_EQ(g_TextNestingCount, 0);
        EXPECT_EQ(g_TextDepthCount, 0);
        EXPECT_EQ(TextVisited_Count(), 0);
        // One failing test should not fail the ones after it.
        g_TextNestingCount = 0;
        g_TextDepthCount = 0;
        Asset_SetNameResolver(nullptr);
        RuntimeTest::TearDown();
    }
};

struct TextCase {
    const char* name;
    Value (*make)();
    const char* text;
};

void CheckTexts(const std::vector<TextCase>& cases)
{
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.name);
        Value v = c.make();
        EXPECT_EQ(RValue_ToDisplayText(v.get()), c.text);
    }
}

TEST_F(ValueTextTest, RealsPrintWholeNumbersBareAndOthersWithTwoDecimals)
{
    CheckTexts({
        {"3", [] { return Value::Real(3); }, "3"},
        {"2.5", [] { return Value::Real(2.5); }, "2.50"},
        {"-0.125", [] { return Value::Real(-0.125); }, "-0.12"},
        {"-0.0", [] { return Value::Real(-0.0); }, "0"},
        {"-7", [] { return Value::Real(-7); }, "-7"},
        {"2^53", [] { return Value::Real(9007199254740992.0); }, "9007199254740992"},
        {"-2^63", [] { return Value::Real(-9223372036854775808.0); }, "-9223372036854775808"},
        {"2^63", [] { return Value::Real(9223372036854775808.0); }, "9223372036854775808.00"},
        {"NaN", [] { return Value::Real(kNaN); }, "NaN"},
        {"inf", [] { return Value::Real(kInf); }, "inf"},
        {"-inf", [] { return Value::Real(-kInf); }, "-inf"},
    });

    // 1e300 is whole but beyond the 64-bit range: all its digits and ".00".
    Value big = Value::Real(1e300);
    std::string text = RValue_ToDisplayText(big.get());
    EXPECT_EQ(text.size(), 301u + 3u);
    EXPECT_EQ(text.rfind("1000000000000000052504760255204420248704", 0), 0u);
    EXPECT_EQ(text.substr(text.size() - 3), ".00");
}

TEST_F(ValueTextTest, ScalarKinds)
{
    CheckTexts({
        {"top-level string unquoted", [] { return Value::String("ab"); }, "ab"},
        {"empty string", [] { return Value::String(""); }, ""},
        {"null string record", [] { return Value::Raw(VALUE_STRING, 0); }, ""},
        {"int32", [] { return Value::Int32(-5); }, "-5"},
        {"int64", [] { return Value::Int64(INT64_C(9007199254740993)); }, "9007199254740993"},
        {"int64 min", [] { return Value::Int64(std::numeric_limits<int64_t>::min()); }, "-9223372036854775808"},
        {"bool true", [] { return Value::Bool(true); }, "1"},
        {"bool false", [] { return Value::Bool(false); }, "0"},
        {"bool NaN payload", [] { return Value::Raw(VALUE_BOOL, 0x7FF8000000000000); }, "1"},
        {"undefined", [] { return Value::Undefined(); }, "undefined"},
        {"null pointer", [] { return Value::Raw(VALUE_PTR, 0); }, "null"},
        {"null object", [] { return Value::Raw(VALUE_OBJECT, 0); }, "null"},
        {"vec3", [] { return Value::Raw(VALUE_VEC3, 0); }, ""},
        {"accessor", [] { return Value::Raw(VALUE_ACCESSOR, 0x1000); }, ""},
        {"null kind", [] { return Value::Raw(VALUE_NULL, 0); }, ""},
        {"iterator", [] { return Value::Raw(VALUE_ITERATOR, 0); }, ""},
    });

    Value pointer = Value::Raw(VALUE_PTR, 0x1234);
    EXPECT_EQ(RValue_ToDisplayText(pointer.get()), "0x1234");
}

const char* TestAssetName(int32_t index, int32_t assetKind)
{
    if (assetKind == 1 && index == 3) return "spr_hero";
    if (assetKind == 1 && index == 4) return "<undefined>";
    if (assetKind == 0 && index == 3) return "obj_door";
    if (assetKind == 5 && index == 100002) return "scr_move";
    // Anything else asking for a name is a fault of the writer.
    ADD_FAILURE() << "unexpected name request " << index << " kind " << assetKind;
    return nullptr;
}

const char* NoAssetName(int32_t, int32_t) { return nullptr; }

TEST_F(ValueTextTest, ReferencesNameTheirAssetWhenItHasAName)
{
    Asset_SetNameResolver(TestAssetName);
    CheckTexts({
        {"named sprite", [] { return Value::Ref(REFTYPE_SPRITE, 3); }, "ref sprite spr_hero"},
        {"named object (asset kind 0)", [] { return Value::Ref(REFTYPE_OBJECT, 3); }, "ref object obj_door"},
        {"named script", [] { return Value::Ref(REFTYPE_SCRIPT, 100002); }, "ref script scr_move"},
        {"sprite named <undefined>", [] { return Value::Ref(REFTYPE_SPRITE, 4); }, "ref sprite 4"},
        {"negative asset index", [] { return Value::Ref(REFTYPE_SPRITE, -1); }, "ref sprite -1"},
        {"buffer (not an asset)", [] { return Value::Ref(REFTYPE_BUFFER, 3); }, "ref buffer 3"},
        {"instance", [] { return Value::Ref(REFTYPE_INSTANCE, 100001); }, "ref instance 100001"},
        {"ds_map", [] { return Value::Ref(REFTYPE_DS_MAP, 3); }, "ref ds_map 3"},
        {"unknown type", [] { return Value::Ref(0x7000000, 3); }, "ref unknown 3"},
    });

    Asset_SetNameResolver(NoAssetName);
    CheckTexts({{"sprite without a name", [] { return Value::Ref(REFTYPE_SPRITE, 3); }, "ref sprite 3"}});

    Asset_SetNameResolver(nullptr);
    CheckTexts({{"no resolver", [] { return Value::Ref(REFTYPE_SPRITE, 3); }, "ref sprite 3"}});
}

TEST_F(ValueTextTest, ArraysQuoteTheirStringsAndSeparateWithCommas)
{
    CheckTexts({
        {"string and real", [] { return ArrayOf({Value::String("ab"), Value::Real(1)}); }, "[ \"ab\",1 ]"},
        {"empty", [] { return ArrayOf({}); }, "[  ]"},
        {"nested",
         [] { return ArrayOf({ArrayOf({Value::Int32(1), Value::Real(2.5)}), Value::String("x")}); },
         "[ [ 1,2.50 ],\"x\" ]"},
        {"null string element", [] { return ArrayOf({Value::Raw(VALUE_STRING, 0), Value::Undefined()}); }, "[ ,undefined ]"},
        {"null array record", [] { return Value::Raw(VALUE_ARRAY, 0); }, "\"Warning: recursive array found\""},
    });
}

TEST_F(ValueTextTest, SelfContainingArrayPrintsTheWarningInPlaceOfItself)
{
    Value array = ArrayOf({Value::Int32(1)});
    Array_Push(array.get(), array.get());
    EXPECT_EQ(RValue_ToDisplayText(array.get()), "[ 1,\"Warning: recursive array found\" ]");
}

TEST_F(ValueTextTest, SameArrayTwiceSideBySideIsWrittenTwice)
{
    Value inner = ArrayOf({Value::String("a")});
    Value outer = ArrayOf({inner, inner});
    EXPECT_EQ(RValue_ToDisplayText(outer.get()), "[ [ \"a\" ],[ \"a\" ] ]");
}

TEST_F(ValueTextTest, ElementsAreReadAsCountedCopiesAndReleased)
{
    Value text = Value::String("shared");
    Value array = ArrayOf({text});
    int32_t count = text->str->count;
    EXPECT_EQ(RValue_ToDisplayText(array.get()), "[ \"shared\" ]");
    EXPECT_EQ(text->str->count, count);
}

TEST_F(ValueTextTest, ObjectsWithoutToStringWriteNothing)
{
    KVObjectBase structObject(OBJECT_KIND_STRUCT);
    CInstance instance(100001);
    Value s = Value::Object(&structObject);
    Value i = Value::Object(&instance);
    EXPECT_EQ(RValue_ToDisplayText(s.get()), "");
    // An instance inherits the shared struct prototype's "toString".
    EXPECT_EQ(RValue_ToDisplayText(i.get()), "{  }");
    Value array = ArrayOf({s, Value::Int32(2)});
    EXPECT_EQ(RValue_ToDisplayText(array.get()), "[ ,2 ]");
}

TEST_F(ValueTextTest, UnsetRaisesAndWritesNothing)
{
    Value unset = Value::Unset();
    EXPECT_EQ(RaisedMessage([&] { RValue_ToDisplayText(unset.get()); }), "STRING argument is unset");

    // Deep inside an array the raise leaves no count raised and no array in
    // the visited set (the fixture checks both).
    Value array = ArrayOf({Value::Int32(1), ArrayOf({Value::Int32(2), Value::Int32(3)})});
    RValue* inner = &array->arr->items[1];
    RValue_InitUnset(&inner->arr->items[1]);
    EXPECT_EQ(RaisedMessage([&] { RValue_ToDisplayText(array.get()); }), "STRING argument is unset");

    ErrorSuppressGuard suppress;
    EXPECT_EQ(RValue_ToDisplayText(unset.get()), "");
    EXPECT_EQ(RValue_ToDisplayText(array.get()), "[ 1,[ 2, ] ]");
    Error_ClearPending();
}

TEST_F(ValueTextTest, AppendTextGrowsTheCallersBlockAndKeepsItTerminated)
{
    auto* start = static_cast<char*>(MemoryManager_Alloc(4, "test", 1, false));
    char* position = start;
    int32_t capacity = 4;
    Text_AppendCString(&position, &start, &capacity, "ab");
    EXPECT_EQ(start, position - 2);
    Value undefined = Value::Undefined();
    RValue_AppendText(&position, &start, &capacity, undefined.get());
    // Twice the capacity or the text plus two, whichever is larger.
    EXPECT_EQ(capacity, 2 + 9 + 2);
    EXPECT_EQ(position - start, 11);
    EXPECT_STREQ(start, "abundefined");
    Text_AppendCString(&position, &start, &capacity, nullptr);
    EXPECT_STREQ(start, "abundefined");
    MemFree(start);
}

TEST_F(ValueTextTest, TextBuilderAppendsValuesOneAfterAnother)
{
    TextBuilder builder{};
    EXPECT_STREQ(builder.Text(), "");
    Value values[] = {Value::String("x="), Value::Real(2.5), Value::String(" "),
                      ArrayOf({Value::String("q"), Value::Bool(true)})};
    for (const Value& v : values) builder.AppendValue(v.get());
    EXPECT_STREQ(builder.Text(), "x=2.50 [ \"q\",1 ]");
    EXPECT_EQ(builder.length, static_cast<int32_t>(std::strlen(builder.Text())));

    // A text longer than the 256-byte scratch block.
    std::string longText(1000, 'z');
    Value longValue = Value::String(longText.c_str());
    builder.AppendValue(longValue.get());
    EXPECT_EQ(std::string(builder.Text()), "x=2.50 [ \"q\",1 ]" + longText);
    EXPECT_GT(builder.capacity, builder.length);

    builder.Free();
    EXPECT_EQ(builder.text, nullptr);
    EXPECT_EQ(builder.capacity, 0);
    EXPECT_EQ(builder.length, 0);
}

TEST_F(ValueTextTest, TextBuilderReserveGrowsByHalfAndKeepsTheText)
{
    TextBuilder builder{};
    char* at = builder.Reserve(10);
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(builder.capacity, 15);
    std::memcpy(at, "hello", 6);
    builder.length = 5;

    // Room enough: the block stays.
    char* block = builder.text;
    EXPECT_EQ(builder.Reserve(9), block + 5);

    at = builder.Reserve(20);
    EXPECT_NE(builder.text, block);
    EXPECT_EQ(at, builder.text + 5);
    EXPECT_EQ(builder.capacity, (20 + 5) * 3 / 2);
    EXPECT_STREQ(builder.Text(), "hello");
    builder.Free();
}

TEST_F(ValueTextTest, SystemHeapBuilderGrowsTheSameWay)
{
    TextBuilder builder{};
    char* at = SysText_Reserve(&builder, 4);
    ASSERT_NE(at, nullptr);
    std::memcpy(at, "abc", 4);
    builder.length = 3;
    at = SysText_Reserve(&builder, 100);
    EXPECT_EQ(at, builder.text + 3);
    EXPECT_GE(builder.capacity - builder.length - 1, 100);
    EXPECT_STREQ(builder.Text(), "abc");
    SysText_Free(&builder);
    EXPECT_EQ(builder.text, nullptr);
}

TEST_F(ValueTextTest, VisitedSetKeepsAddressOrderAcrossGrowth)
{
    // 40 entries force the capacity past 10 and through growth by half.
    static char cells[40];
    std::vector<int> order;
    for (int i = 0; i < 40; ++i) order.push_back((i * 17) % 40);
    for (int i : order) {
        int32_t position = TextVisited_Insert(&cells[i]);
        // The position is the number of lower addresses inserted before.
        int32_t smaller = 0;
        for (int j : order) {
            if (j == i) break;
            if (j < i) ++smaller;
        }
        EXPECT_EQ(position, smaller) << "cell " << i;
    }
    EXPECT_EQ(TextVisited_Count(), 40);
    for (int i = 0; i < 40; ++i) EXPECT_TRUE(TextVisited_Contains(&cells[i]));
    EXPECT_FALSE(TextVisited_Contains(&order));
    for (int i : order) TextVisited_Remove(0, &cells[i]);
    EXPECT_EQ(TextVisited_Count(), 0);
    EXPECT_FALSE(TextVisited_Contains(&cells[0]));
}

TEST_F(ValueTextTest, RemovingAnAbsentPointerIsReportedAndChangesNothing)
{
    static char cells[2];
    TextVisited_Insert(&cells[0]);
    g_pDebugConsole->SetEnabled(true);
    testing::internal::CaptureStdout();
    TextVisited_Remove(0, &cells[1]);
    std::string output = testing::internal::GetCapturedStdout();
    g_pDebugConsole->SetEnabled(false);
    EXPECT_EQ(output, "This should not happen\n");
    EXPECT_EQ(TextVisited_Count(), 1);
    EXPECT_TRUE(TextVisited_Contains(&cells[0]));
    TextVisited_Remove(0, &cells[0]);
}

}  // namespace
