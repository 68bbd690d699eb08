// The JSON text written straight from values must be exactly the text json-c
// prints for the tree of JSON values the same walk builds: both are made
// from generated documents and from tables of awkward values, in every text
// form, and compared byte for byte, filter calls included.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "data/containers/ds_list.h"
#include "data/containers/ds_map.h"
#include "data/containers/ds_tables.h"
#include "data/containers/ds_value.h"
#include "data/json/json_value.h"
#include "runtime/array.h"
#include "runtime/object_base.h"
#include "runtime/script_ref.h"
#include "support/runtime_fixture.h"

using brennik::test::Value;

namespace {

constexpr JsonTextForm kForms[] = {JsonTextForm::Plain, JsonTextForm::Spaced, JsonTextForm::Pretty};

class JsonTextWriterTest : public brennik::test::RuntimeTest {
protected:
    void TearDown() override
    {
        Ds_FreeAll();
        RuntimeTest::TearDown();
    }
};

// What json-c prints for the tree the builders make.
std::string TreeTextOfMap(const CDS_Map* map, JsonTextForm form)
{
    DsMutexGuard lock;
    JsonPtr json(DsMap_ToJSON(map));
    return JSON_ToText(json.get(), form);
}

std::string TreeTextOfValue(const RValue* value, JsonTextForm form)
{
    JsonPtr json(JSON_FromRValue(nullptr, value));
    return JSON_ToText(json.get(), form);
}

Value StringOf(const char* text, size_t length)
{
    Value value;
    RValue_SetStringN(value.get(), text, static_cast<uint32_t>(length));
    return value;
}

Value Marked(int32_t index, uint32_t mark)
{
    Value value = Value::Real(index);
    value->kind |= mark;
    return value;
}

// Strings that exercise every escape: quotes, slashes, each control
// character, bytes above 0x7f, multibyte text and an embedded NUL.
std::vector<std::string> AwkwardStrings()
{
    std::vector<std::string> texts = {"", "plain", "quote\" back\\slash /slash", "\b\f\n\r\t", "h\xc3\xa9llo \xe2\x98\x83 \xf0\x9f\x98\x80",
                                      std::string("nul\0inside", 10), "@@nan$$", "@ref ds_map(3)"};
    std::string controls;
    for (int c = 1; c < 0x20; ++c) controls.push_back(static_cast<char>(c));
    texts.push_back(controls);
    std::string high;
    for (int c = 0x7f; c < 0x100; ++c) high.push_back(static_cast<char>(c));
    texts.push_back(high);
    return texts;
}

std::vector<double> AwkwardDoubles()
{
    return {0.0,     -0.0,    1.0,      -1.0,    0.1,      1.5,      100.0,   1e15,     1e16,   1e17,
            1e21,    1e22,    1e-7,     1e100,   -1e-300,  5e-324,   DBL_MAX, -DBL_MIN, 2147483648.0,
            123456789.125, 9007199254740993.0, 1.0 / 3.0, std::numeric_limits<double>::quiet_NaN(),
            std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
}

// Every scalar kind the writers know, numbers at the edges of their forms.
std::vector<Value> AwkwardScalars()
{
    std::vector<Value> values;
    for (double d : AwkwardDoubles()) values.push_back(Value::Real(d));
    for (int32_t i : {0, -1, INT32_MIN, INT32_MAX}) values.push_back(Value::Int32(i));
    for (int64_t i : {int64_t{0}, int64_t{-2147483647}, int64_t{-2147483648}, int64_t{2147483646},
                      int64_t{2147483647}, int64_t{1} << 53, (int64_t{1} << 53) + 1, INT64_MIN, INT64_MAX,
                      -(int64_t{1} << 62) - 1})
        values.push_back(Value::Int64(i));
    values.push_back(Value::Bool(true));
    values.push_back(Value::Bool(false));
    values.push_back(Value::Undefined());
    values.push_back(Value::Raw(VALUE_PTR, 0));
    values.push_back(Value::Raw(VALUE_PTR, 0x1234));
    values.push_back(Value::Ref(REFTYPE_DS_MAP, 3));
    for (const std::string& text : AwkwardStrings()) values.push_back(StringOf(text.data(), text.size()));
    return values;
}

// Random documents: ds_maps and ds_lists nested through marks (now and then
// marking one already made, so some are met twice or inside themselves),
// arrays, structs and scalars.
class DocumentMaker {
public:
    explicit DocumentMaker(uint32_t seed) : m_random(seed), m_scalars(AwkwardScalars()) {}

    int32_t Map(int depth)
    {
        int32_t index = DsMap_Create(Pick(3) == 0 ? 4 : 0);
        m_maps.push_back(index);
        int count = Pick(depth == 0 ? 12 : 6);
        for (int i = 0; i < count; ++i) {
            Value key = Key();
            Value value = Any(depth + 1);
            DsMap_GetFromIndex(index)->Add(key.get(), value.get());
        }
        return index;
    }

private:
    int Pick(int n) { return static_cast<int>(m_random() % static_cast<uint32_t>(n)); }

    Value Key()
    {
        static const char* const kNames[] = {"id", "name", "x", "1", "1.50", "a/b", "\xc3\xa9t\xc3\xa9", "q\"k", ""};
        switch (Pick(12)) {
        case 0: return Value::Real(Pick(3) == 0 ? 1.5 : 1.0);  // meets "1" and "1.50"
        case 1: return Value::Int32(1);
        case 2: return StringOf(Pick(2) ? "a\0b" : "a\0c", 3);  // one name, two keys
        default: {
            std::string name = kNames[Pick(9)];
            if (Pick(2)) name += std::to_string(Pick(40));
            return Value::String(name.c_str());
        }
        }
    }

    Value RandomDouble()
    {
        uint64_t bits = (static_cast<uint64_t>(m_random()) << 32) | m_random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return Value::Real(d);
    }

    Value Any(int depth)
    {
        int choice = depth >= 4 ? Pick(3) : Pick(9);
        switch (choice) {
        case 0: return m_scalars[static_cast<size_t>(Pick(static_cast<int>(m_scalars.size())))];
        case 1: return RandomDouble();
        case 2: return Value::Real(Pick(2000) - 1000);
        case 3: return Marked(Map(depth), DS_MARK_MAP);
        case 4: return Marked(List(depth), DS_MARK_LIST);
        case 5: {
            // A container made before: shared, or an ancestor (a cycle).
            if (!m_maps.empty() && Pick(2)) return Marked(m_maps[static_cast<size_t>(Pick(static_cast<int>(m_maps.size())))], DS_MARK_MAP);
            return m_scalars[0];
        }
        case 6: {
            Value array;
            RValue_SetNewArray(array.get());
            for (int i = Pick(5); i > 0; --i) {
                Value element = Any(depth + 1);
                Array_Push(array.get(), element.get());
            }
            return array;
        }
        case 7: {
            KVObjectBase* object = Struct_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
            Struct_InitObjectPrototype(object);
            Value holder = Value::Object(object);
            static const char* const kMembers[] = {"hp", "name", "items", "pos_x", "pos_y"};
            for (int i = Pick(5); i > 0; --i) {
                Value member = Any(depth + 1);
                Struct_SetValue(object, kMembers[Pick(5)], member.get(), 0);
            }
            return holder;
        }
        default: return Marked(DsList_Create(), DS_MARK_LIST);  // empty
        }
    }

    int32_t List(int depth)
    {
        int32_t index = DsList_Create();
        for (int i = Pick(6); i > 0; --i) {
            Value value = Any(depth + 1);
            DsList_Find(index)->Add(value.get());
        }
        return index;
    }

    std::mt19937 m_random;
    std::vector<Value> m_scalars;
    std::vector<int32_t> m_maps;
};

TEST_F(JsonTextWriterTest, GeneratedMapsPrintAsTheirTreesInEveryForm)
{
    for (uint32_t seed = 1; seed <= 300; ++seed) {
        DocumentMaker maker(seed);
        int32_t index = maker.Map(0);
        const CDS_Map* map = DsMap_GetFromIndex(index);
        for (JsonTextForm form : kForms) {
            ASSERT_EQ(DsMap_JSONText(map, form), TreeTextOfMap(map, form))
                << "seed " << seed << " form " << static_cast<int>(form);
        }
        Value marked = Marked(index, DS_MARK_MAP);
        ASSERT_EQ(JSON_ValueText(marked.get(), JsonTextForm::Pretty), TreeTextOfValue(marked.get(), JsonTextForm::Pretty))
            << "seed " << seed;
        Ds_FreeAll();
    }
}

TEST_F(JsonTextWriterTest, AwkwardScalarsAndEmptyContainersPrintAsTheirTrees)
{
    std::vector<Value> values = AwkwardScalars();
    std::mt19937 random(7);
    for (int i = 0; i < 5000; ++i) {
        uint64_t bits = (static_cast<uint64_t>(random()) << 32) | random();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        values.push_back(Value::Real(d));
    }
    Value emptyArray;
    RValue_SetNewArray(emptyArray.get());
    values.push_back(emptyArray);
    KVObjectBase* object = Struct_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    Struct_InitObjectPrototype(object);
    values.push_back(Value::Object(object));
    values.push_back(Marked(DsList_Create(), DS_MARK_LIST));
    values.push_back(Marked(DsMap_Create(0), DS_MARK_MAP));
    values.push_back(Marked(DsMap_Create(0) + 1000, DS_MARK_MAP));  // names no map

    for (const Value& value : values) {
        for (JsonTextForm form : kForms) {
            ASSERT_EQ(JSON_ValueText(value.get(), form), TreeTextOfValue(value.get(), form))
                << RValue_Kind(value.get()) << " " << value->real;
        }
    }
    // All of them at once, inside one array and one map.
    Value array;
    RValue_SetNewArray(array.get());
    for (Value& value : values) Array_Push(array.get(), value.get());
    for (JsonTextForm form : kForms) EXPECT_EQ(JSON_ValueText(array.get(), form), TreeTextOfValue(array.get(), form));
}

TEST_F(JsonTextWriterTest, RepeatedNamesKeepTheFirstPlaceAndTheLastValue)
{
    int32_t index = DsMap_Create(0);
    CDS_Map* map = DsMap_GetFromIndex(index);
    const Value keys[] = {Value::String("1"), Value::Real(1), StringOf("k\0a", 3), StringOf("k\0b", 3),
                          Value::Int64(1), Value::String("k")};
    for (size_t i = 0; i < std::size(keys); ++i) {
        Value value = Value::Real(static_cast<double>(i));
        map->Add(keys[i].get(), value.get());
    }
    for (JsonTextForm form : kForms) EXPECT_EQ(DsMap_JSONText(map, form), TreeTextOfMap(map, form));
    std::string text = DsMap_JSONText(map, JsonTextForm::Plain);
    EXPECT_EQ(text.find("\"1\":"), text.rfind("\"1\":")) << text;
    EXPECT_EQ(text.find("\"k\":"), text.rfind("\"k\":")) << text;
}

TEST_F(JsonTextWriterTest, ValuesBeyondTheWriteDepthPrintAsTheirTrees)
{
    Value inner = Value::Real(1);
    for (int i = 0; i < JSON_MAX_WRITE_DEPTH + 5; ++i) {
        Value array;
        RValue_SetNewArray(array.get());
        Array_Push(array.get(), inner.get());
        inner = array;
    }
    for (JsonTextForm form : {JsonTextForm::Plain, JsonTextForm::Pretty})
        EXPECT_EQ(JSON_ValueText(inner.get(), form), TreeTextOfValue(inner.get(), form));
}

std::vector<std::string> s_filterKeys;

// Records each key and doubles reals, so both the calls and their effect show.
void RecordingFilter(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    s_filterKeys.push_back(RValue_TextOrEmpty(&args[0]));
    if (args[1].kind == VALUE_REAL) RValue_SetReal(result, args[1].real * 2);  // marked containers pass
    else RValue_Copy(result, &args[1]);
}

TEST_F(JsonTextWriterTest, FiltersSeeTheSameKeysInTheSameOrder)
{
    auto* method = new CScriptRef(0, VALUE_UNSET);
    method->m_builtinFunction = RecordingFilter;
    Value filter = Value::Object(method);
    size_t calls = 0;
    for (uint32_t seed = 1; seed <= 40; ++seed) {
        DocumentMaker maker(seed);
        Value document = Marked(maker.Map(0), DS_MARK_MAP);
        JsonStateScope scope;
        JsonConversionState state = JSON_GetState();
        state.stringifyFilter = filter.get();
        JSON_SetState(state);

        s_filterKeys.clear();
        std::string tree = TreeTextOfValue(document.get(), JsonTextForm::Plain);
        std::vector<std::string> treeKeys = s_filterKeys;
        s_filterKeys.clear();
        EXPECT_EQ(JSON_ValueText(document.get(), JsonTextForm::Plain), tree) << "seed " << seed;
        EXPECT_EQ(s_filterKeys, treeKeys) << "seed " << seed;
        calls += s_filterKeys.size();
        Ds_FreeAll();
    }
    EXPECT_GT(calls, 400u) << "the filter must see the documents' members";
}

}  // namespace
