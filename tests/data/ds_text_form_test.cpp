#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

#include "data/containers/ds_grid.h"
#include "data/containers/ds_list.h"
#include "data/containers/ds_map.h"
#include "data/containers/ds_priority.h"
#include "data/containers/ds_queue.h"
#include "data/containers/ds_stack.h"
#include "data/containers/ds_tables.h"
#include "data/containers/text_form/byte_stream.h"
#include "data/containers/text_form/ds_text_form.h"
#include "data/containers/text_form/ds_text_form_builtins.h"
#include "ds_test_support.h"
#include "runtime/array.h"
#include "runtime/memory_manager.h"
#include "runtime/struct_object.h"

using namespace dstest;

namespace {

std::string s_debug;

Value S(const std::string& text) { return Value::String(text.c_str()); }
void CaptureDebug(const char* text) { s_debug += text; }

// The hex text of little-endian 32-bit integers and doubles, to spell out
// expected streams.
std::string Hex(const void* bytes, size_t length)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string text;
    const auto* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < length; ++i) {
        text += kDigits[p[i] >> 4];
        text += kDigits[p[i] & 0xF];
    }
    return text;
}
std::string I(int32_t value) { return Hex(&value, 4); }
std::string D(double value) { return Hex(&value, 8); }
std::string Str(const char* text) { return I(static_cast<int32_t>(std::strlen(text))) + Hex(text, std::strlen(text)); }

Value Array(std::vector<Value> items)
{
    Value array;
    RValue_SetNewArray(array.get());
    for (Value& item : items) Array_Push(array.get(), item.get());
    return array;
}

// A description of a value that compares nested arrays item by item.
std::string Describe(const RValue* v)
{
    switch (RValue_Kind(v)) {
    case VALUE_ARRAY: {
        std::string text = "[";
        for (int32_t i = 0; v->arr && i < v->arr->length; ++i) text += Describe(&v->arr->items[i]) + ",";
        return text + "]";
    }
    case VALUE_STRING: return "s:" + std::string(RValue_TextOrEmpty(v));
    case VALUE_INT32: return "i32:" + std::to_string(v->i32);
    case VALUE_INT64: return "i64:" + std::to_string(v->i64);
    case VALUE_REF: return "ref:" + std::to_string(v->i64);
    case VALUE_BOOL: return "bool:" + std::to_string(v->real);
    case VALUE_REAL: return "real:" + std::to_string(v->real);
    default: return "kind:" + std::to_string(v->kind);
    }
}

class DsTextFormTest : public DsTest {
protected:
    void SetUp() override
    {
        DsTest::SetUp();
        g_pDebugConsole->SetEnabled(true);
        DebugOverlay_SetOutputHook(CaptureDebug);
        s_debug.clear();
    }
    void TearDown() override
    {
        DebugOverlay_SetOutputHook(nullptr);
        g_pDebugConsole->SetEnabled(false);
        DsTest::TearDown();
    }

    // One value of every kind the text form carries.
    static std::vector<Value> SampleValues()
    {
        Value ref = Value::Ref(REFTYPE_BUFFER, 7);
        return {R(1.5), S("text"), S(""), Value::Int32(-3), Value::Int64(1LL << 40), Value::Bool(true),
                Value::Undefined(), ref, Array({R(1), Array({S("x"), Value::Int32(2)}), Array({})})};
    }

    static std::string Write(const char* name, const Value& ref) { return Text(Call(name, {ref})); }
};

TEST_F(DsTextFormTest, WritersProduceTheDocumentedHex)
{
    Value list = Call("ds_list_create");
    EXPECT_EQ(Write("ds_list_write", list), "2F01000000000000");
    Call("ds_list_add", {list, R(1), S("a")});
    EXPECT_EQ(Write("ds_list_write", list), "2F0100000200000000000000000000000000F03F010000000100000061");

    Value map = Call("ds_map_create");
    Call("ds_map_add", {map, S("k"), R(2)});
    EXPECT_EQ(Write("ds_map_write", map), "930100000100000001000000010000006B000000000000000000000040");

    Value stack = Call("ds_stack_create");
    Call("ds_stack_push", {stack, R(1), S("a")});
    EXPECT_EQ(Write("ds_stack_write", stack), I(103) + I(2) + I(0) + D(1) + I(1) + Str("a"));

    Value priority = Call("ds_priority_create");
    Call("ds_priority_add", {priority, S("v"), R(4)});
    EXPECT_EQ(Write("ds_priority_write", priority), I(503) + I(1) + I(0) + D(4) + I(1) + Str("v"));

    // Cells column by column.
    Value grid = Call("ds_grid_create", {R(2), R(2)});
    Call("ds_grid_set", {grid, R(1), R(0), R(10)});
    Call("ds_grid_set", {grid, R(0), R(1), R(1)});
    EXPECT_EQ(Write("ds_grid_write", grid),
              I(603) + I(2) + I(2) + I(0) + D(0) + I(0) + D(1) + I(0) + D(10) + I(0) + D(0));

    // Every slot of a queue, those already dequeued included.
    Value queue = Call("ds_queue_create");
    Call("ds_queue_enqueue", {queue, R(5), R(6), R(7)});
    Call("ds_queue_dequeue", {queue});
    std::string expected = I(203) + I(3) + I(1) + I(16) + I(0) + D(0) + I(0) + D(6) + I(0) + D(7);
    std::string text = Write("ds_queue_write", queue);
    EXPECT_EQ(text.substr(0, expected.size()), expected);
    EXPECT_EQ(text.size(), (16 + 16 * 12) * 2u);
}

TEST_F(DsTextFormTest, EveryKindSurvivesARoundTripInEveryContainer)
{
    std::vector<Value> values = SampleValues();
    std::vector<std::string> expected;
    for (const Value& v : values) expected.push_back(Describe(v.get()));

    Value list = Call("ds_list_create");
    Value stack = Call("ds_stack_create");
    Value queue = Call("ds_queue_create");
    Value priority = Call("ds_priority_create");
    Value grid = Call("ds_grid_create", {R(3), R(3)});
    for (size_t i = 0; i < values.size(); ++i) {
        Call("ds_list_add", {list, values[i]});
        Call("ds_stack_push", {stack, values[i]});
        Call("ds_queue_enqueue", {queue, values[i]});
        Call("ds_priority_add", {priority, values[i], R(static_cast<double>(i))});
        Call("ds_grid_set", {grid, R(static_cast<double>(i / 3)), R(static_cast<double>(i % 3)), values[i]});
    }

    const struct {
        const char* create;
        const char* write;
        const char* read;
        Value source;
        std::vector<Value> createArgs;
    } kinds[] = {
        {"ds_list_create", "ds_list_write", "ds_list_read", list, {}},
        {"ds_stack_create", "ds_stack_write", "ds_stack_read", stack, {}},
        {"ds_queue_create", "ds_queue_write", "ds_queue_read", queue, {}},
        {"ds_priority_create", "ds_priority_write", "ds_priority_read", priority, {}},
        {"ds_grid_create", "ds_grid_write", "ds_grid_read", grid, {R(1), R(1)}},
    };
    for (const auto& kind : kinds) {
        std::string text = Write(kind.write, kind.source);
        Value copy = Call(kind.create, kind.createArgs);
        Call(kind.read, {copy, S(text)});
        EXPECT_EQ(Write(kind.write, copy), text) << kind.write;
    }

    CDS_List* copied = DsList_Find(DsList_Create());
    std::string text = Write("ds_list_write", list);
    ASSERT_TRUE(DsText_ReadList(copied, text.c_str(), false));
    ASSERT_EQ(copied->GetSize(), static_cast<int32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i)
        EXPECT_EQ(Describe(copied->GetItem(static_cast<int32_t>(i))), expected[i]);

    // Maps: keys of several kinds.
    Value map = Call("ds_map_create");
    Call("ds_map_add", {map, S("s"), values[8]});
    Call("ds_map_add", {map, R(3), S("three")});
    Call("ds_map_add", {map, S(""), Value::Undefined()});
    std::string mapText = Write("ds_map_write", map);
    Value mapCopy = Call("ds_map_create");
    Call("ds_map_read", {mapCopy, S(mapText)});
    EXPECT_EQ(Write("ds_map_write", mapCopy), mapText);
    EXPECT_EQ(Text(Call("ds_map_find_value", {mapCopy, R(3)})), "three");
}

TEST_F(DsTextFormTest, LowercaseHexReadsAsUppercaseAndTrailingJunkIsIgnored)
{
    Value list = Call("ds_list_create");
    Call("ds_list_read", {list, S("2f0100000200000000000000000000000000f03f010000000100000061zz12")});
    CDS_List* items = DsList_Find(IndexOf(list));
    ASSERT_EQ(items->GetSize(), 2);
    EXPECT_EQ(RValue_ToReal(items->GetItem(0)), 1.0);
    EXPECT_EQ(std::string(RValue_TextOrEmpty(items->GetItem(1))), "a");
}

TEST_F(DsTextFormTest, ATextOfAnotherKindLeavesTheContainerAlone)
{
    Value stack = Call("ds_stack_create");
    Call("ds_stack_push", {stack, R(42)});
    std::string before = Write("ds_stack_write", stack);
    const std::string texts[] = {"2F01000000000000", "", "not hex", "6400000000000000", "6800000000000000"};
    for (const std::string& text : texts) {
        Call("ds_stack_read", {stack, S(text)});
        EXPECT_EQ(Write("ds_stack_write", stack), before) << text;
    }
    // Versions 101 and 102 are stack streams too.
    Call("ds_stack_read", {stack, S(I(101) + I(1) + I(0) + D(9))});
    EXPECT_EQ(Real(Call("ds_stack_top", {stack})), 9.0);

    // A map is cleared whatever the text.
    Value map = Call("ds_map_create");
    Call("ds_map_add", {map, S("k"), R(1)});
    Call("ds_map_read", {map, S("2F01000000000000")});
    EXPECT_EQ(Real(Call("ds_map_size", {map})), 0.0);
    Call("ds_map_add", {map, S("k"), R(1)});
    Call("ds_map_read", {map, S("9")});
    EXPECT_EQ(Real(Call("ds_map_size", {map})), 0.0);
}

TEST_F(DsTextFormTest, UnsupportedKindsAndMarksAreWrittenWithoutPayload)
{
    Value list = Call("ds_list_create");
    Value structValue;
    Struct_CreatePlain(structValue.get());
    Call("ds_list_add", {list, structValue, R(3)});
    Call("ds_list_mark_as_map", {list, R(1)});
    std::string text = Write("ds_list_write", list);
    EXPECT_EQ(text, I(303) + I(2) + I(VALUE_OBJECT) + I(0) + D(3));
    EXPECT_EQ(s_debug, "Attempting to WriteValue for unsupported type 6\n");

    s_debug.clear();
    Value copy = Call("ds_list_create");
    Call("ds_list_read", {copy, S(text)});
    CDS_List* items = DsList_Find(IndexOf(copy));
    ASSERT_EQ(items->GetSize(), 2);
    EXPECT_EQ(RValue_Kind(items->GetItem(0)), static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(items->GetItem(1)->kind, static_cast<uint32_t>(VALUE_REAL)) << "no mark comes back";
    EXPECT_EQ(s_debug, "Attempting to ReadValue for unsupported type 6\n");

    // A kind word carrying marks or higher bits is unsupported when read.
    s_debug.clear();
    Call("ds_list_read", {copy, S(I(303) + I(1) + I(static_cast<int32_t>(0x80000000u)))});
    EXPECT_EQ(RValue_Kind(items->GetItem(0)), static_cast<uint32_t>(VALUE_UNDEFINED));
    EXPECT_EQ(s_debug, "Attempting to ReadValue for unsupported type -2147483648\n");
}

TEST_F(DsTextFormTest, AnArrayHoldingItselfIsWrittenAsUndefinedInside)
{
    Value array = Array({R(1)});
    Array_Push(array.get(), array.get());
    Value list = Call("ds_list_create");
    Call("ds_list_add", {list, array});
    std::string text = Write("ds_list_write", list);
    EXPECT_EQ(text, I(303) + I(1) + I(VALUE_ARRAY) + I(2) + I(0) + D(1) + I(VALUE_UNDEFINED));
    // Break the cycle so the array can go.
    RValue_SetReal(&array->arr->items[1], 0);
}

TEST_F(DsTextFormTest, OlderGenerationsAndTheLegacyFormAreRead)
{
    CDS_List* list = DsList_Find(DsList_Create());
    auto read = [&](const std::string& text, bool legacy) {
        EXPECT_TRUE(DsText_ReadList(list, text.c_str(), legacy)) << text;
        std::string all;
        for (int32_t i = 0; i < list->GetSize(); ++i) all += Describe(list->GetItem(i)) + " ";
        return all;
    };
    // Generation 2: an array of count 1 is one row; other counts are rows.
    EXPECT_EQ(read(I(302) + I(1) + I(VALUE_ARRAY) + I(1) + I(2) + I(0) + D(1) + I(1) + Str("b"), false),
              "[real:1.000000,s:b,] ");
    EXPECT_EQ(read(I(302) + I(1) + I(VALUE_ARRAY) + I(2) + I(1) + I(0) + D(1) + I(0), false),
              "[[real:1.000000,],[],] ");
    // Generation 1: arrays are rows; some kinds carry no payload.
    EXPECT_EQ(read(I(301) + I(4) + I(VALUE_ARRAY) + I(1) + I(1) + I(0) + D(5) + I(VALUE_INT32) + I(VALUE_BOOL) +
                       I(VALUE_VEC3),
                   false),
              "[[real:5.000000,],] i32:0 bool:0.000000 kind:5 ");
    // The legacy form: every value becomes the text it carries.
    EXPECT_EQ(read(I(303) + I(2) + I(0) + D(12) + Str("12") + I(1) + D(0) + I(0), true), "s:12 s: ");
}

TEST_F(DsTextFormTest, TheOldMapTextIsRead)
{
    CDS_Map* map = DsMap_GetFromIndex(DsMap_Create(0));
    auto find = [&](const Value& key) {
        const DsMapEntry* entry = map->Find(key.get());
        return entry ? Describe(&entry->value) : std::string("absent");
    };
    EXPECT_TRUE(DsText_ReadMap(map, "1:6B:4000000000000000"));
    EXPECT_EQ(find(S("k")), "real:2.000000");
    EXPECT_TRUE(DsText_ReadMap(map, "3:6B:61,0:3FF0000000000000:40,2:4008:6869"));
    EXPECT_EQ(map->Size(), 3);
    EXPECT_EQ(find(S("k")), "s:a");
    EXPECT_EQ(find(R(1)), "real:2.000000");
    EXPECT_EQ(find(R(3)), "s:hi");
    // A repeated key keeps its first value; the map holds each key once.
    EXPECT_TRUE(DsText_ReadMap(map, "3:6B:61,3:6B:62"));
    EXPECT_EQ(map->Size(), 1);
    EXPECT_EQ(find(S("k")), "s:a");
    // Cut or odd texts end quietly.
    for (const char* text : {"1:", "1:6B", "1:6B:", "3::", "9:zz:zz,,,", "0:11223344556677889900AABB:1"})
        EXPECT_TRUE(DsText_ReadMap(map, text)) << text;
    const char* cursor = "6B69:rest";
    char* decoded = DsText_ReadHexString(&cursor);
    EXPECT_STREQ(decoded, "ki");
    EXPECT_STREQ(cursor, ":rest");
    MemoryManager_Free(decoded);
}

TEST_F(DsTextFormTest, ACutTextReadsAsTrailingZeros)
{
    CDS_List* list = DsList_Find(DsList_Create());
    std::string whole = I(303) + I(3) + I(0) + D(1) + I(1) + Str("abc") + I(0) + D(2);
    struct Cut {
        size_t length;
        const char* items;
    } cuts[] = {
        {whole.size() - 4, "real:1.000000 s:abc real:0.000000 "},
        {16 + 24 + 8 + 8 + 2, "real:1.000000 s:a real:0.000000 "},  // in the middle of the text
        {16 + 10, "real:0.000000 real:0.000000 real:0.000000 "},       // in the middle of a double
        {16, "real:0.000000 real:0.000000 real:0.000000 "},
        {12, ""},
    };
    for (const Cut& cut : cuts) {
        ASSERT_TRUE(DsText_ReadList(list, whole.substr(0, cut.length).c_str(), false)) << cut.length;
        std::string all;
        for (int32_t i = 0; i < list->GetSize(); ++i) all += Describe(list->GetItem(i)) + " ";
        EXPECT_EQ(all, cut.items) << cut.length;
    }
}

TEST_F(DsTextFormTest, CorruptTextsAreRefusedWithoutHarm)
{
    CDS_List* list = DsList_Find(DsList_Create());
    Value keep = S("kept");
    list->Add(keep.get());
    std::string deep = I(303) + I(1);
    for (int i = 0; i < 20000; ++i) deep += I(VALUE_ARRAY) + I(1);
    const std::string lists[] = {
        I(303) + I(0x7FFFFFFF),                               // billions of values in eight bytes
        I(303) + I(-1),                                       // a negative count
        I(303) + I(1) + I(VALUE_ARRAY) + I(0x7FFFFFF0),       // an array as large
        I(303) + I(1) + I(VALUE_ARRAY) + I(-5),               // a negative length
        I(302) + I(1) + I(VALUE_ARRAY) + I(3) + I(0x7FFFFFF0),  // a row as large
        deep,                                                 // nesting beyond reason
    };
    for (const std::string& text : lists) {
        EXPECT_FALSE(DsText_ReadList(list, text.c_str(), false)) << text.substr(0, 40);
        ASSERT_EQ(list->GetSize(), 1);
        EXPECT_EQ(std::string(RValue_TextOrEmpty(list->GetItem(0))), "kept");
    }
    // A string that claims more bytes than there are takes what remains.
    ASSERT_TRUE(DsText_ReadList(list, (I(303) + I(1) + I(1) + I(0x7FFFFFFF) + "6869").c_str(), false));
    EXPECT_EQ(std::string(RValue_TextOrEmpty(list->GetItem(0))), "hi");

    CDS_Grid* grid = DsGrid_Find(DsGrid_Create(1, 1));
    EXPECT_FALSE(DsText_ReadGrid(grid, (I(603) + I(0x10000) + I(0x10000)).c_str(), false));
    EXPECT_FALSE(DsText_ReadGrid(grid, (I(603) + I(-1) + I(2)).c_str(), false));
    EXPECT_EQ(grid->m_width, 1);
    CDS_Queue* queue = DsQueue_Find(DsQueue_Create());
    EXPECT_FALSE(DsText_ReadQueue(queue, (I(203) + I(1) + I(2) + I(4)).c_str(), false));  // head past tail
    EXPECT_FALSE(DsText_ReadQueue(queue, (I(203) + I(5) + I(0) + I(2)).c_str(), false));  // tail past the slots
    CDS_Map* map = DsMap_GetFromIndex(DsMap_Create(0));
    EXPECT_FALSE(DsText_ReadMap(map, (I(403) + I(0x40000000)).c_str()));
    CDS_Priority* priority = DsPriority_Find(DsPriority_Create());
    EXPECT_FALSE(DsText_ReadPriority(priority, (I(503) + I(-2)).c_str(), false));
}

TEST_F(DsTextFormTest, AReadQueueDequeuesFromItsHead)
{
    Value queue = Call("ds_queue_create");
    Call("ds_queue_enqueue", {queue, R(5), R(6), R(7)});
    Call("ds_queue_dequeue", {queue});
    std::string text = Write("ds_queue_write", queue);
    Value copy = Call("ds_queue_create");
    Call("ds_queue_read", {copy, S(text)});
    EXPECT_EQ(Real(Call("ds_queue_size", {copy})), 2.0);
    EXPECT_EQ(Real(Call("ds_queue_dequeue", {copy})), 6.0);
    EXPECT_EQ(Real(Call("ds_queue_dequeue", {copy})), 7.0);
}

TEST_F(DsTextFormTest, TheBuiltinsKeepTheirPlacesAndCheckTheirContainers)
{
    // The family registers the text-form functions at their places: between
    // ds_grid_shuffle and ds_grid_sort, write before read.
    int32_t shuffle = -1, write = -1, read = -1, sort = -1;
    ASSERT_TRUE(Function_Find("ds_grid_shuffle", &shuffle));
    ASSERT_TRUE(Function_Find("ds_grid_write", &write));
    ASSERT_TRUE(Function_Find("ds_grid_read", &read));
    ASSERT_TRUE(Function_Find("ds_grid_sort", &sort));
    EXPECT_EQ(write, shuffle + 1);
    EXPECT_EQ(read, write + 1);
    EXPECT_EQ(sort, read + 1);
    BuiltinFunction function = nullptr;
    Function_GetDetails(read, nullptr, &function, nullptr);
    EXPECT_EQ(function, F_DsGridReadText);

    EXPECT_EQ(Raised("ds_list_write", {ListRef(99)}).rfind("ds_list_write argument 1 invalid reference", 0), 0u);
}

// --- The byte stream itself ---

TEST(ByteStreamTest, NumbersPastTheEndReadAsZeroAndHexStopsAtTheFirstNonPair)
{
    CStream stream;
    stream.FromHexString("0102030405x");
    EXPECT_EQ(stream.GetSize(), 5);
    EXPECT_EQ(stream.ReadInteger(), 0x04030201);
    EXPECT_EQ(stream.ReadInteger(), 0);
    EXPECT_EQ(stream.Cursor(), 4);
    EXPECT_EQ(stream.ReadDouble(), 0.0);
    unsigned char rest[4] = {};
    EXPECT_EQ(stream.ReadBytes(rest, 4), 1);
    EXPECT_EQ(rest[0], 5);

    CStream empty;
    EXPECT_EQ(empty.ToHexString(), nullptr);
    empty.FromHexString("");
    EXPECT_EQ(empty.GetSize(), 0);
    EXPECT_EQ(empty.ReadString(), nullptr);
}

TEST(ByteStreamTest, WritesGrowFromTheCursorAndNoSeekReachesOutside)
{
    CStream stream;
    stream.Seek(-8, 0);
    stream.WriteInteger(7);
    EXPECT_EQ(stream.GetSize(), 0);
    stream.Seek(4, 0);
    stream.WriteInteger(0x01020304);
    char* hex = stream.ToHexString();
    EXPECT_STREQ(hex, "0000000004030201");
    MemoryManager_Free(hex);
    stream.WriteString("ab");
    stream.WriteString(nullptr);
    stream.Seek(8, 0);
    char* text = stream.ReadString();
    EXPECT_STREQ(text, "ab");
    MemoryManager_Free(text);
    EXPECT_EQ(stream.ReadString(), nullptr);

    // Before the start: nothing to read.
    char bytes[4] = {};
    for (int32_t origin : {0, 2}) {
        stream.Seek(-1000, origin);
        EXPECT_EQ(stream.ReadBytes(bytes, 4), 0);
        EXPECT_EQ(stream.ReadInteger(), 0);
        EXPECT_EQ(stream.ReadString(), nullptr);
    }
}

TEST(ByteStreamTest, ZlibStreamsInflate)
{
    std::string plain(100000, 'z');
    for (size_t i = 0; i < plain.size(); i += 7) plain[i] = static_cast<char>('a' + i % 26);
    uLongf packedLength = compressBound(plain.size());
    std::vector<uint8_t> packed(packedLength);
    ASSERT_EQ(compress(packed.data(), &packedLength, reinterpret_cast<const Bytef*>(plain.data()), plain.size()), Z_OK);

    CStream source;
    source.WriteInteger(static_cast<int32_t>(packedLength));
    source.WriteBytes(packed.data(), static_cast<int32_t>(packedLength));
    source.Seek(0, 0);
    CStream* output = ZDecompressStream(&source);
    ASSERT_NE(output, nullptr);
    ASSERT_EQ(output->GetSize(), static_cast<int32_t>(plain.size()));
    EXPECT_EQ(std::memcmp(output->Data(), plain.data(), plain.size()), 0);
    EXPECT_EQ(output->Cursor(), 0);
    delete output;

    // A cut stream and garbage are errors.
    CStream cut;
    cut.WriteInteger(static_cast<int32_t>(packedLength / 2));
    cut.WriteBytes(packed.data(), static_cast<int32_t>(packedLength / 2));
    cut.Seek(0, 0);
    EXPECT_EQ(ZDecompressStream(&cut), nullptr);
    CStream garbage;
    garbage.FromHexString("0000000000112233445566778899");
    EXPECT_EQ(ZDecompressStream(&garbage), nullptr);
}

}  // namespace
