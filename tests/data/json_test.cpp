#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "builtin_call_support.h"
#include "data/containers/ds_list.h"
#include "data/containers/ds_map.h"
#include "data/containers/ds_tables.h"
#include "data/containers/ds_value.h"
#include "data/json/function_json.h"
#include "data/json/json_refs.h"
#include "data/json/json_value.h"
#include "runtime/array.h"
#include "runtime/asset_names.h"
#include "runtime/function_registry.h"
#include "runtime/object_base.h"
#include "runtime/script_ref.h"
#include "runtime/variable_map.h"
#include "runtime/variable_names.h"
#include "support/runtime_fixture.h"
#include "world/instance_lists.h"

using brennik::test::CallBuiltin;
using brennik::test::RaisedByBuiltin;
using brennik::test::Value;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class JsonTest : public brennik::test::RuntimeTest {
protected:
    void SetUp() override
    {
        RuntimeTest::SetUp();
        JSON_SetStrictEnd(true);
    }
    void TearDown() override
    {
        Asset_SetNameResolver(nullptr);
        Asset_SetIndexResolver(nullptr);
        JSON_SetStrictEnd(true);
        Ds_FreeAll();
        RuntimeTest::TearDown();
    }
};

std::string TextOf(const Value& value) { return RValue_TextOrEmpty(value.get()); }

std::string Stringify(const Value& value, bool pretty = false)
{
    Value result = CallBuiltin(F_JsonStringify, {value, Value::Bool(pretty)});
    EXPECT_EQ(result.kind(), VALUE_STRING);
    return TextOf(result);
}

Value Parse(const char* text) { return CallBuiltin(F_JsonParse, {Value::String(text)}); }

std::string ParseError(const char* text)
{
    return RaisedByBuiltin(F_JsonParse, {Value::String(text)});
}

KVObjectBase* NewStruct()
{
    KVObjectBase* object = Struct_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    Struct_InitObjectPrototype(object);
    return object;
}

void SetMember(KVObjectBase* object, const char* name, const Value& value)
{
    Struct_SetValue(object, name, value.get(), 0);
}

const RValue* Member(const Value& object, const char* name)
{
    if (object.kind() != VALUE_OBJECT) return nullptr;
    return Struct_FindMember(object->obj, name);
}

Value ArrayOf(std::vector<Value> elements)
{
    Value array;
    RValue_SetNewArray(array.get());
    for (Value& element : elements) Array_Push(array.get(), element.get());
    return array;
}

const RValue* Element(const Value& array, int32_t index)
{
    if (array.kind() != VALUE_ARRAY || array->arr == nullptr || index >= array->arr->length) return nullptr;
    return &array->arr->items[index];
}

// A method value that runs a native function, as a filter.
Value MethodValue(BuiltinFunction function)
{
    auto* method = new CScriptRef(0, VALUE_UNSET);
    method->m_builtinFunction = function;
    return Value::Object(method);
}

// The map a json_decode result names.
CDS_Map* DecodedMap(const Value& result)
{
    EXPECT_EQ(result.kind(), VALUE_REF);
    EXPECT_EQ(Ref_TypeCode(result.get()), REFTYPE_DS_MAP);
    return DsMap_GetFromIndex(Ref_Index(result.get()));
}

const RValue* MapEntry(CDS_Map* map, const char* key)
{
    if (map == nullptr) return nullptr;
    Value k = Value::String(key);
    DsMapEntry* entry = map->Find(k.get());
    return entry ? &entry->value : nullptr;
}

Value Decode(const char* text) { return CallBuiltin(F_JsonDecode, {Value::String(text)}); }

// --- Values to JSON ---

TEST_F(JsonTest, StructMembersComeInTheVariableMapsOrderWithRealsWrittenAsDoubles)
{
    KVObjectBase* object = NewStruct();
    Value holder = Value::Object(object);
    SetMember(object, "a", Value::Real(5));
    SetMember(object, "b", Value::Int32(5));
    SetMember(object, "zeta", Value::String("z"));
    SetMember(object, "c", Value::Real(0.1));

    std::string expected = "{";
    const VariableMap* map = object->m_variableMap;
    for (uint32_t i = 0; i < map->capacity; ++i) {
        if (map->entries[i].hash == 0) continue;
        std::string name = Variable_GetName(map->entries[i].id);
        if (expected.size() > 1) expected += ",";
        expected += "\"" + name + "\":";
        if (name == "a") expected += "5.0";
        else if (name == "b") expected += "5";
        else if (name == "zeta") expected += "\"z\"";
        else expected += "0.10000000000000001";
    }
    expected += "}";
    EXPECT_EQ(Stringify(holder), expected);
}

TEST_F(JsonTest, ScalarsAndEngineOnlyValuesTakeTheirTextForms)
{
    Asset_SetNameResolver([](int32_t index, int32_t kind) -> const char* {
        return index == 2 && kind == 1 ? "spr_player" : nullptr;
    });
    const int64_t twoTo53 = int64_t{1} << 53;
    struct Case {
        Value value;
        const char* text;
    };
    const Case cases[] = {
        {Value::Real(1), "1.0"},
        {Value::Real(-2.5), "-2.5"},
        {Value::Real(1e20), "1e+20"},
        {Value::Int32(-7), "-7"},
        {Value::Int64(int64_t{1} << 40), "1099511627776.0"},
        {Value::Int64(twoTo53 + 1), "\"@i64@20000000000001$i64$\""},
        {Value::Int64(-1), "-1"},
        {Value::Int64(2147483646), "2147483646"},
        {Value::Int64(2147483647), "2147483647.0"},
        {Value::Int64(std::numeric_limits<int64_t>::min() + 1), "\"@i64@8000000000000001$i64$\""},
        {Value::Real(kNaN), "\"@@nan$$\""},
        {Value::Real(kInf), "\"@@infinity$$\""},
        {Value::Real(-kInf), "\"@@-infinity$$\""},
        {Value::Bool(true), "true"},
        {Value::Bool(false), "false"},
        {Value::Undefined(), "null"},
        {Value::String("a/b\n\x01\"\\\xc3\xa9"), "\"a\\/b\\n\\u0001\\\"\\\\\xc3\xa9\""},
        {Value::String(""), "\"\""},
        {Value::Ref(REFTYPE_DS_MAP, 3), "\"@ref ds_map(3)\""},
        {Value::Ref(REFTYPE_BUFFER, 12), "\"@ref buffer(12)\""},
        {Value::Ref(REFTYPE_INSTANCE, 100004), "\"@ref instance(100004)\""},
        {Value::Ref(REFTYPE_SPRITE, 2), "\"@ref sprite(spr_player)\""},
        {Value::Ref(REFTYPE_SPRITE, 9), "\"@ref sprite(-1)\""},
        {Value::Ref(0x10000000, 1), "\"@ref unknown\""},
    };
    for (const Case& c : cases) EXPECT_EQ(Stringify(c.value), c.text) << RValue_KindName(c.value.get());

    Value nullPointer;
    nullPointer->ptr = nullptr;
    nullPointer->kind = VALUE_PTR;
    EXPECT_EQ(Stringify(nullPointer), "null");
}

TEST_F(JsonTest, ContainersAlreadyBeingWrittenBecomeNull)
{
    KVObjectBase* object = NewStruct();
    Value holder = Value::Object(object);
    SetMember(object, "self", holder);
    EXPECT_EQ(Stringify(holder), "{\"self\":null}");

    Value array = ArrayOf({Value::Real(1)});
    Array_Push(array.get(), array.get());
    EXPECT_EQ(Stringify(array), "[1.0,null]");

    // The same struct twice side by side is no cycle.
    KVObjectBase* leaf = NewStruct();
    Value leafValue = Value::Object(leaf);
    SetMember(leaf, "x", Value::Int32(1));
    EXPECT_EQ(Stringify(ArrayOf({leafValue, leafValue})), "[{\"x\":1},{\"x\":1}]");
}

TEST_F(JsonTest, StructsSkipMethodsUnsetCellsAndTheStaticsMarkerAndOwnMembersHideInheritedOnes)
{
    KVObjectBase* prototype = NewStruct();
    Value protoHolder = Value::Object(prototype);
    SetMember(prototype, "shared", Value::String("inherited"));
    SetMember(prototype, "onlyProto", Value::Int32(2));

    KVObjectBase* object = NewStruct();
    Value holder = Value::Object(object);
    object->m_prototype = prototype;
    SetMember(object, "shared", Value::String("own"));
    SetMember(object, "fn", MethodValue([](RValue*, CInstance*, CInstance*, int, RValue*) {}));
    RValue* unset = Struct_GetOrAddMember(object, "gone");
    RValue_InitUnset(unset);
    Value marker = Value::Bool(true);
    Struct_SetValueById(object, 99999, marker.get(), 0);

    Value parsed = Parse(Stringify(holder).c_str());
    ASSERT_EQ(parsed.kind(), VALUE_OBJECT);
    EXPECT_STREQ(RValue_TextOrEmpty(Member(parsed, "shared")), "own");
    ASSERT_NE(Member(parsed, "onlyProto"), nullptr);
    EXPECT_EQ(Member(parsed, "onlyProto")->real, 2.0);
    EXPECT_EQ(Member(parsed, "fn"), nullptr);
    EXPECT_EQ(Member(parsed, "gone"), nullptr);
    EXPECT_EQ(Stringify(holder).find("99999"), std::string::npos);
    EXPECT_EQ(Stringify(holder).find("own"), Stringify(holder).rfind("own"));
}

TEST_F(JsonTest, PrettyFormIndentsTwoSpacesPerLevel)
{
    KVObjectBase* object = NewStruct();
    Value holder = Value::Object(object);
    SetMember(object, "list", ArrayOf({Value::Int32(1), Value::Int32(2)}));
    EXPECT_EQ(Stringify(holder, true), "{\n  \"list\":[\n    1,\n    2\n  ]\n}");
    EXPECT_EQ(Stringify(ArrayOf({}), true), "[\n]");
}

TEST_F(JsonTest, ValuesNestedBeyondTheWriteDepthBecomeNull)
{
    Value nested = Value::Int32(1);
    for (int i = 0; i < JSON_MAX_WRITE_DEPTH + 500; ++i) nested = ArrayOf({nested});
    std::string text = Stringify(nested);
    std::string expected = std::string(JSON_MAX_WRITE_DEPTH, '[') + "null" + std::string(JSON_MAX_WRITE_DEPTH, ']');
    EXPECT_EQ(text, expected);
}

TEST_F(JsonTest, StringifyWithoutArgumentsRaises)
{
    EXPECT_EQ(RaisedByBuiltin(F_JsonStringify, {}), "json_stringify expects a parameter");
}

// --- JSON to values ---

TEST_F(JsonTest, ParsedScalarsTakeTheirEngineKinds)
{
    struct Case {
        const char* text;
        uint32_t kind;
        double real;
    };
    const Case cases[] = {
        {"123", VALUE_REAL, 123},
        {"-2147483647", VALUE_REAL, -2147483647.0},
        {"1.5", VALUE_REAL, 1.5},
        {"true", VALUE_BOOL, 1},
        {"false", VALUE_BOOL, 0},
        {"null", VALUE_UNDEFINED, 0},
        {"\"@@infinity$$\"", VALUE_REAL, kInf},
        {"\"@@-infinity$$\"", VALUE_REAL, -kInf},
    };
    for (const Case& c : cases) {
        Value v = Parse(c.text);
        EXPECT_EQ(v.kind(), c.kind) << c.text;
        if (c.kind == VALUE_REAL || c.kind == VALUE_BOOL) {
            EXPECT_EQ(v->real, c.real) << c.text;
        }
    }
    struct IntCase {
        const char* text;
        int64_t value;
    };
    const IntCase ints[] = {
        {"3000000000", 3000000000LL},
        {"-2147483648", -2147483648LL},
        {"2147483648", 2147483648LL},
        {"\"@i64@20000000000001$i64$\"", (int64_t{1} << 53) + 1},
        {"\"@i64@ffffffffffffffff$i64$\"", -1},
    };
    for (const IntCase& c : ints) {
        Value v = Parse(c.text);
        EXPECT_EQ(v.kind(), VALUE_INT64) << c.text;
        EXPECT_EQ(v->i64, c.value) << c.text;
    }
    Value bad = Parse("\"@i64@zz$i64$\"");
    EXPECT_EQ(TextOf(bad), "@i64@zz$i64$");
    Value plain = Parse("\"@@nan$$ \"");
    EXPECT_EQ(TextOf(plain), "@@nan$$ ");
}

TEST_F(JsonTest, EscapesRoundTripUnlessKept)
{
    Value array = Parse("[\"@@nan$$\", 1]");
    ASSERT_NE(Element(array, 0), nullptr);
    EXPECT_TRUE(std::isnan(Element(array, 0)->real));

    Value kept = CallBuiltin(F_JsonParse, {Value::String("[\"@@nan$$\"]"), Value::Undefined(), Value::Bool(true)});
    ASSERT_NE(Element(kept, 0), nullptr);
    EXPECT_STREQ(RValue_TextOrEmpty(Element(kept, 0)), "@@nan$$");

    Value big = Value::Int64((int64_t{1} << 53) + 1);
    Value back = Parse(Stringify(big).c_str());
    EXPECT_EQ(back.kind(), VALUE_INT64);
    EXPECT_EQ(back->i64, big->i64);
}

TEST_F(JsonTest, ReferenceEscapesReadBackWhenTheThingExists)
{
    Asset_SetIndexResolver([](const char* name, int32_t* kind) -> int32_t {
        *kind = 1;
        return std::strcmp(name, "spr_player") == 0 ? 2 : -1;
    });
    int32_t map = DsMap_Create(0);
    const int32_t lastId = Instance_GetLastId();
    Instance_SetLastId(100001);
    std::string existing = "\"@ref ds_map(" + std::to_string(map) + ")\"";
    struct Case {
        std::string text;
        int32_t typeCode;
        int32_t index;
    };
    const Case cases[] = {
        {"\"@ref ds_map(999)\"", REFTYPE_DS_MAP, -1},
        {existing, REFTYPE_DS_MAP, map},
        {"\"@ref ds_list(" + std::to_string(map) + ")\"", REFTYPE_DS_LIST, -1},
        {"\"@ref instance(5)\"", REFTYPE_INSTANCE, -4},
        {"\"@ref instance(100001)\"", REFTYPE_INSTANCE, 100001},
        {"\"@ref instance(100002)\"", REFTYPE_INSTANCE, -4},  // not handed out yet
        {"\"@ref buffer(4)\"", REFTYPE_BUFFER, -1},           // no such buffer
        {"\"@ref sprite(spr_player)\"", REFTYPE_SPRITE, 2},
        {"\"@ref sprite(spr_nothing)\"", REFTYPE_SPRITE, -1},
        {"\"@ref room(spr_player)\"", REFTYPE_ROOM, -1},  // found, but of another kind
    };
    for (const Case& c : cases) {
        Value v = Parse(c.text.c_str());
        ASSERT_EQ(v.kind(), VALUE_REF) << c.text;
        EXPECT_EQ(Ref_TypeCode(v.get()), c.typeCode) << c.text;
        EXPECT_EQ(Ref_Index(v.get()), c.index) << c.text;
    }
    for (const char* text : {"\"@ref ds_map\"", "\"@ref nothing(1)\"", "\"@ref dbgref\""})
        EXPECT_EQ(Parse(text).kind(), VALUE_UNDEFINED) << text;
    Instance_SetLastId(lastId);
}

TEST_F(JsonTest, ObjectsBecomePlainStructsAndArraysKeepTheirOrder)
{
    Value v = Parse("{\"a\":true,\"list\":[1,\"two\",{\"x\":null}],\"n\":-0.5}");
    ASSERT_EQ(v.kind(), VALUE_OBJECT);
    EXPECT_STREQ(v->obj->m_className, "___struct___");
    ASSERT_NE(Member(v, "a"), nullptr);
    EXPECT_EQ(RValue_Kind(Member(v, "a")), VALUE_BOOL);
    Value list;
    RValue_Copy(list.get(), Member(v, "list"));
    ASSERT_EQ(list.kind(), VALUE_ARRAY);
    ASSERT_EQ(list->arr->length, 3);
    EXPECT_EQ(Element(list, 0)->real, 1.0);
    EXPECT_STREQ(RValue_TextOrEmpty(Element(list, 1)), "two");
    Value inner;
    RValue_Copy(inner.get(), Element(list, 2));
    ASSERT_EQ(inner.kind(), VALUE_OBJECT);
    ASSERT_NE(Member(inner, "x"), nullptr);
    EXPECT_EQ(RValue_Kind(Member(inner, "x")), VALUE_UNDEFINED);
}

TEST_F(JsonTest, ParseErrorsRaiseWithTheReason)
{
    EXPECT_EQ(ParseError("{} x"), "JSON parse error : extra characters at the end of JSON");
    EXPECT_EQ(ParseError("[1] ]"), "JSON parse error : extra characters at the end of JSON");
    EXPECT_EQ(ParseError("{"), "JSON parse error : unexpected end of data");
    EXPECT_EQ(ParseError(""), "JSON parse error : unexpected end of data");
    EXPECT_NE(ParseError("{\"a\" 1}"), "");
    EXPECT_EQ(ParseError("{}  \n\t "), "");
    EXPECT_EQ(RaisedByBuiltin(F_JsonParse, {Value::Real(1)}), "json_parse : expects a string argument");
    EXPECT_EQ(RaisedByBuiltin(F_JsonParse, {}), "json_parse : expects a string argument");

    JSON_SetStrictEnd(false);
    EXPECT_EQ(Parse("{} x").kind(), VALUE_OBJECT);
    JSON_ApplyOptionFlags(0);
    EXPECT_TRUE(JSON_StrictEnd());
    JSON_ApplyOptionFlags(uint64_t{1} << 30);
    EXPECT_FALSE(JSON_StrictEnd());
}

TEST_F(JsonTest, DeepAndHugeInputParsesOrFailsWithoutCrashing)
{
    std::string deep(10000, '[');
    deep += std::string(10000, ']');
    EXPECT_EQ(ParseError(deep.c_str()), "JSON parse error : nesting too deep");
    Value huge = Parse("[1e999, -1e999, 123456789012345678901234567890]");
    ASSERT_NE(Element(huge, 2), nullptr);
    EXPECT_EQ(Element(huge, 0)->real, kInf);
    EXPECT_EQ(Element(huge, 1)->real, -kInf);
    EXPECT_EQ(Element(huge, 2)->i64, std::numeric_limits<int64_t>::max());
}

TEST_F(JsonTest, ParseTextKeepsTheErrorInsteadOfRaising)
{
    Value out = Value::Real(7);
    EXPECT_TRUE(JSON_ParseText(out.get(), nullptr));
    EXPECT_EQ(out.kind(), VALUE_UNDEFINED);
    EXPECT_FALSE(JSON_ParseText(out.get(), "[1,"));
    EXPECT_STREQ(JSON_LastError(), "unexpected end of data");
    EXPECT_TRUE(JSON_ParseText(out.get(), "{\"k\":[2]}"));
    EXPECT_EQ(out.kind(), VALUE_OBJECT);
}

// --- Filters ---

std::vector<std::string> s_keys;

void RecordKeyFilter(RValue* result, CInstance*, CInstance*, int argc, RValue* args)
{
    ASSERT_EQ(argc, 2);
    s_keys.push_back(RValue_TextOrEmpty(&args[0]));
    RValue_Copy(result, &args[1]);
}

void DropBFilter(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    if (std::strcmp(RValue_TextOrEmpty(&args[0]), "b") == 0) return;  // result stays undefined
    RValue_Copy(result, &args[1]);
}

void DoubleNumbersFilter(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    if (RValue_Kind(&args[1]) == VALUE_REAL) RValue_SetReal(result, args[1].real * 2);
    else RValue_Copy(result, &args[1]);
}

TEST_F(JsonTest, StringifyFilterSeesParentsBeforeChildren)
{
    s_keys.clear();
    KVObjectBase* object = NewStruct();
    Value holder = Value::Object(object);
    SetMember(object, "list", ArrayOf({Value::Real(1), Value::Real(2)}));
    Value text = CallBuiltin(F_JsonStringify, {holder, Value::Bool(false), MethodValue(RecordKeyFilter)});
    EXPECT_EQ(s_keys, (std::vector<std::string>{"", "list", "0", "1"}));
    EXPECT_EQ(TextOf(text), "{\"list\":[1.0,2.0]}");

    Value doubled = CallBuiltin(F_JsonStringify, {ArrayOf({Value::Real(1), Value::Real(2.5)}), Value::Bool(false),
                                           MethodValue(DoubleNumbersFilter)});
    EXPECT_EQ(TextOf(doubled), "[2.0,5.0]");

    // A filter that is not callable filters nothing.
    Value plain = CallBuiltin(F_JsonStringify, {ArrayOf({Value::Real(1)}), Value::Bool(false), Value::String("x")});
    EXPECT_EQ(TextOf(plain), "[1.0]");
}

TEST_F(JsonTest, ParseFilterSeesChildrenBeforeParentsAndReplacesValues)
{
    s_keys.clear();
    Value same = CallBuiltin(F_JsonParse, {Value::String("{\"a\":[10,20],\"b\":1}"), MethodValue(RecordKeyFilter)});
    EXPECT_EQ(s_keys, (std::vector<std::string>{"1", "0", "a", "b", ""}));
    ASSERT_EQ(same.kind(), VALUE_OBJECT);
    EXPECT_EQ(Member(same, "b")->real, 1.0);

    Value dropped = CallBuiltin(F_JsonParse, {Value::String("{\"a\":1,\"b\":2}"), MethodValue(DropBFilter)});
    ASSERT_EQ(dropped.kind(), VALUE_OBJECT);
    EXPECT_EQ(Member(dropped, "a")->real, 1.0);
    ASSERT_NE(Member(dropped, "b"), nullptr);
    EXPECT_EQ(RValue_Kind(Member(dropped, "b")), VALUE_UNDEFINED);

    // The filter and flag are gone after the call.
    s_keys.clear();
    Parse("[1]");
    EXPECT_TRUE(s_keys.empty());
    EXPECT_EQ(JSON_GetState().parseFilter, nullptr);
}

// --- ds_maps and ds_lists ---

TEST_F(JsonTest, DecodeOfAnArrayGivesAMarkedListUnderDefault)
{
    Value result = Decode("[1,2]");
    CDS_Map* map = DecodedMap(result);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Size(), 1);
    const RValue* entry = MapEntry(map, "default");
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->kind & DS_MARK_LIST);
    CDS_List* list = DsList_Find(DsValue_MarkedIndex(entry));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetSize(), 2);
    EXPECT_EQ(list->GetItem(0)->real, 1.0);
    EXPECT_EQ(list->GetItem(1)->real, 2.0);
}

TEST_F(JsonTest, DecodeNestsMapsAndListsAndStoresBooleansAsReals)
{
    Value result = Decode("{\"a\":true,\"inner\":{\"s\":\"@@nan$$\"},\"rows\":[{\"k\":1},null],\"z\":null,"
                          "\"big\":3000000000}");
    CDS_Map* map = DecodedMap(result);
    ASSERT_NE(map, nullptr);
    const RValue* a = MapEntry(map, "a");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(RValue_Kind(a), VALUE_REAL);
    EXPECT_EQ(a->real, 1.0);
    EXPECT_EQ(RValue_Kind(MapEntry(map, "z")), VALUE_UNDEFINED);
    EXPECT_EQ(RValue_Kind(MapEntry(map, "big")), VALUE_INT64);

    const RValue* inner = MapEntry(map, "inner");
    ASSERT_TRUE(inner && (inner->kind & DS_MARK_MAP));
    CDS_Map* innerMap = DsMap_GetFromIndex(DsValue_MarkedIndex(inner));
    ASSERT_NE(innerMap, nullptr);
    EXPECT_TRUE(std::isnan(MapEntry(innerMap, "s")->real));  // escapes are always read here

    const RValue* rows = MapEntry(map, "rows");
    ASSERT_TRUE(rows && (rows->kind & DS_MARK_LIST));
    CDS_List* list = DsList_Find(DsValue_MarkedIndex(rows));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->GetSize(), 2);
    EXPECT_TRUE(list->GetItem(0)->kind & DS_MARK_MAP);
    EXPECT_EQ(RValue_Kind(list->GetItem(1)), VALUE_UNDEFINED);
}

int32_t LiveMaps()
{
    int32_t used = 0;
    CDS_Map** table = DsMap_GetTable(&used);
    int32_t live = 0;
    for (int32_t i = 0; i < used; ++i) live += table[i] != nullptr;
    return live;
}

TEST_F(JsonTest, DecodeOfARepeatedNameKeepsTheLastValueAndFilesOneMap)
{
    int32_t before = LiveMaps();
    Value decoded = Decode("{\"a\":1,\"a\":{\"x\":2},\"b\":3}");
    CDS_Map* map = DecodedMap(decoded);
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(map->Size(), 2);
    const RValue* a = MapEntry(map, "a");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->kind & DS_MARK_MAP);
    EXPECT_EQ(MapEntry(DsMap_GetFromIndex(DsValue_MarkedIndex(a)), "x")->real, 2.0);
    EXPECT_EQ(LiveMaps(), before + 2) << "the decoded map and the one nested in it";
}

TEST_F(JsonTest, DecodeOfAnythingButAnObjectLandsUnderDefault)
{
    std::string deep(10000, '{');
    struct Case {
        std::string text;
        uint32_t kind;
        double real;
        const char* string;
    };
    const Case cases[] = {
        {"5", VALUE_REAL, 5, nullptr},
        {"\"abc\"", VALUE_STRING, 0, "abc"},
        {"true", VALUE_REAL, 1, nullptr},
        {"not json at all", VALUE_STRING, 0, "not json at all"},
        {"{\"a\":", VALUE_STRING, 0, "{\"a\":"},
        {"", VALUE_STRING, 0, ""},
        {deep, VALUE_STRING, 0, deep.c_str()},
        {"1e999", VALUE_REAL, kInf, nullptr},
        {"-1e999", VALUE_REAL, -kInf, nullptr},
    };
    for (const Case& c : cases) {
        CDS_Map* map = DecodedMap(Decode(c.text.c_str()));
        ASSERT_NE(map, nullptr) << c.text.substr(0, 40);
        EXPECT_EQ(map->Size(), 1);
        const RValue* entry = MapEntry(map, "default");
        ASSERT_NE(entry, nullptr) << c.text.substr(0, 40);
        EXPECT_EQ(RValue_Kind(entry), c.kind) << c.text.substr(0, 40);
        if (c.string) {
            EXPECT_EQ(std::string(RValue_TextOrEmpty(entry)), c.string);
        } else {
            EXPECT_EQ(entry->real, c.real) << c.text;
        }
    }

    CDS_Map* number = DecodedMap(CallBuiltin(F_JsonDecode, {Value::Int32(5)}));
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(MapEntry(number, "default")->real, 5.0);

    // Leniently parsed: text after the object is ignored.
    CDS_Map* trailing = DecodedMap(Decode("{\"k\":2} trailing"));
    ASSERT_NE(trailing, nullptr);
    EXPECT_EQ(MapEntry(trailing, "k")->real, 2.0);
}

TEST_F(JsonTest, EncodeWritesNestedStructuresAndRoundTrips)
{
    const char* text = "{\"name\":\"hero\",\"level\":7,\"stats\":{\"hp\":12.5},\"bag\":[1,\"gem\",[true]]}";
    Value decoded = Decode(text);
    int32_t index = Ref_Index(decoded.get());
    Value encoded = CallBuiltin(F_JsonEncode, {Value::Real(index)});
    ASSERT_EQ(encoded.kind(), VALUE_STRING);

    // Same members and values whatever order the map iterates in.
    Value original = Parse(text);
    Value again = Parse(TextOf(encoded).c_str());
    ASSERT_EQ(again.kind(), VALUE_OBJECT);
    EXPECT_STREQ(RValue_TextOrEmpty(Member(again, "name")), "hero");
    EXPECT_EQ(Member(again, "level")->real, 7.0);
    EXPECT_NE(TextOf(encoded).find("\"level\":7.0"), std::string::npos);  // stored as a real
    EXPECT_NE(TextOf(encoded).find("\"stats\":{\"hp\":12.5}"), std::string::npos);
    EXPECT_NE(TextOf(encoded).find("\"bag\":[1.0,\"gem\",[1.0]]"), std::string::npos);

    Value pretty = CallBuiltin(F_JsonEncode, {decoded, Value::Bool(true)});
    EXPECT_NE(TextOf(pretty).find("\n  \"name\":\"hero\""), std::string::npos);

    Value missing = CallBuiltin(F_JsonEncode, {Value::Real(9999)});
    EXPECT_EQ(missing.kind(), VALUE_STRING);
    EXPECT_EQ(TextOf(missing), "");
}

TEST_F(JsonTest, EncodeWritesKeysAsTextAndCyclesAsNull)
{
    int32_t index = DsMap_Create(0);
    CDS_Map* map = DsMap_GetFromIndex(index);
    ASSERT_NE(map, nullptr);
    Value key = Value::Real(1.5);
    Value self = Value::Real(index);
    self->kind |= DS_MARK_MAP;
    map->Add(key.get(), self.get());
    Value text = CallBuiltin(F_JsonEncode, {Value::Real(index)});
    EXPECT_EQ(TextOf(text), "{\"1.50\":{\"1.50\":null}}");

    Value dangling = Value::Real(4321);
    dangling->kind |= DS_MARK_LIST;
    map->Delete(key.get());
    Value name = Value::String("gone");
    map->Add(name.get(), dangling.get());
    EXPECT_EQ(TextOf(CallBuiltin(F_JsonEncode, {Value::Real(index)})), "{\"gone\":null}");
}

TEST_F(JsonTest, MapTextHelpersUseTheSpacedFormAndKeepExistingKeys)
{
    int32_t index = DsMap_FillFromJSONText("{\"a\":1,\"list\":[true]}", -1);
    ASSERT_GE(index, 0);
    std::string text = "unchanged";
    DsMap_ToJSONText(9999, &text);
    EXPECT_EQ(text, "unchanged");

    EXPECT_EQ(DsMap_FillFromJSONText("{\"a\":5,\"b\":2}", index), -1);
    CDS_Map* map = DsMap_GetFromIndex(index);
    EXPECT_EQ(MapEntry(map, "a")->real, 1.0);  // the key it held keeps its value
    EXPECT_EQ(MapEntry(map, "b")->real, 2.0);
    EXPECT_EQ(DsMap_FillFromJSONText("{oops", -1), -1);

    int32_t small = DsMap_FillFromJSONText("{\"k\":[1, {}]}", -1);
    DsMap_ToJSONText(small, &text);
    EXPECT_EQ(text, "{ \"k\": [ 1.0, { } ] }");
}

TEST_F(JsonTest, StringifyFollowsMarkedValuesInsideContainers)
{
    Value decoded = Decode("{\"inner\":{\"v\":3}}");
    CDS_Map* map = DecodedMap(decoded);
    Value inner;
    RValue_Copy(inner.get(), MapEntry(map, "inner"));
    // A marked value met by json_stringify (e.g. read with its marks) is written as its container.
    EXPECT_EQ(Stringify(inner), "{\"v\":3.0}");
}

// --- Registration ---

TEST_F(JsonTest, RegistrationAddsTheFourBuiltins)
{
    Function_Clear();
    Function_JSON_Init();
    const char* names[] = {"json_encode", "json_decode", "json_stringify", "json_parse"};
    const int32_t counts[] = {-1, 1, -1, 1};
    ASSERT_EQ(Function_Count(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        const char* name = nullptr;
        int32_t count = 0;
        Function_GetDetails(i, &name, nullptr, &count);
        EXPECT_STREQ(name, names[i]);
        EXPECT_EQ(count, counts[i]);
    }
    Function_Clear();
}

}  // namespace
