// The JSON text written straight from values must be exactly the text json-c
// prints for the tree of JSON values the same walk builds (the reference
// below): both are made from generated documents and from tables of awkward
// values, in every text form, and compared byte for byte, filter calls
// included.
#include <gtest/gtest.h>
#include <json-c/json.h>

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
#include "runtime/property.h"
#include "runtime/script_ref.h"
#include "runtime/value_text.h"
#include "runtime/variable_map.h"
#include "runtime/variable_names.h"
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

// --- The reference: the tree of JSON values, printed by json-c ---
//
// The walk the text writer must match, step for step (filters, copies,
// visited set, depth limit and locks in the same order), adding a json-c
// node where the writer prints.
namespace reference {

constexpr const char* kNaNText = "@@nan$$";
constexpr const char* kInfinityText = "@@infinity$$";
constexpr const char* kMinusInfinityText = "@@-infinity$$";
constexpr const char* kInt64Prefix = "@i64@";
constexpr const char* kInt64Suffix = "$i64$";
constexpr int32_t kStaticsMarkerId = 99999;
constexpr int32_t kMaxPrototypeChain = 1024;
constexpr int64_t kSmallIntMin = -2147483647;
constexpr int64_t kSmallIntMax = 2147483646;
constexpr double kTwoTo63 = 9223372036854775808.0;
// json-c's flags of the forms, in JsonTextForm's order.
constexpr int kFlags[] = {JSON_C_TO_STRING_PLAIN, JSON_C_TO_STRING_PRETTY, JSON_C_TO_STRING_SPACED};

int32_t s_depth = 0;

struct DepthScope {
    DepthScope() { ++s_depth; }
    ~DepthScope() { --s_depth; }
};

class VisitScope {
public:
    explicit VisitScope(const void* pointer) : m_pointer(pointer), m_position(TextVisited_Insert(pointer)) {}
    ~VisitScope()
    {
        if (m_position >= 0) TextVisited_Remove(m_position, m_pointer);
    }
    bool Entered() const { return m_position >= 0; }

private:
    const void* m_pointer;
    int32_t m_position;
};

bool IsMethodValue(const RValue* value)
{
    return RValue_Kind(value) == VALUE_OBJECT && value->obj != nullptr && value->obj->Kind() == OBJECT_KIND_METHOD;
}

json_object* JSON_FromRValue(const char* key, const RValue* value);
json_object* Struct_ToJson(KVObjectBase* object);
json_object* DsMap_ToJSON(const CDS_Map* map);

json_object* ValueToJson(const RValue* value);

json_object* StringToJson(const char* text) { return json_object_new_string(text); }

json_object* RealToJson(double d)
{
    if (std::isnan(d)) return StringToJson(kNaNText);
    if (std::isinf(d)) return StringToJson(d > 0 ? kInfinityText : kMinusInfinityText);
    return json_object_new_double(d);
}

json_object* Int64ToJson(int64_t n)
{
    if (n >= kSmallIntMin && n <= kSmallIntMax) return json_object_new_int64(n);
    double d = static_cast<double>(n);
    if (d >= -kTwoTo63 && d < kTwoTo63 && static_cast<int64_t>(d) == n) return json_object_new_double(d);
    char text[48];
    std::snprintf(text, sizeof text, "%s%llx%s", kInt64Prefix, static_cast<unsigned long long>(n), kInt64Suffix);
    return StringToJson(text);
}

json_object* RefToJson(const RValue* value)
{
    std::string text = JSON_RefText(value);
    return json_object_new_string_len(text.data(), static_cast<int>(text.size()));
}

// Appends the JSON of an array element (a counted copy, so a filter may change
// the container meanwhile); the filter sees the index as the key.
void AddElement(json_object* out, int32_t index, const RValue* item)
{
    ScopedValue element;
    RValue_CopyRef(&element.value, item);
    char key[16];
    std::snprintf(key, sizeof key, "%d", index);
    json_object_array_add(out, JSON_FromRValue(key, &element.value));
}

json_object* ArrayToJson(RValueArray* array)
{
    if (array != nullptr && TextVisited_Contains(array)) return nullptr;
    JsonPtr out(json_object_new_array());
    if (array == nullptr) return out.release();
    VisitScope visit(array);
    if (!visit.Entered()) return nullptr;
    // Items and length are read afresh for every element: a filter may
    // change the array while it is written.
    for (int32_t i = 0; array->items != nullptr && i < array->length; ++i) AddElement(out.get(), i, &array->items[i]);
    return out.release();
}

json_object* DsListToJson(CDS_List* list)
{
    JsonPtr out(json_object_new_array());
    for (int32_t i = 0; i < list->GetSize(); ++i) {
        const RValue* item = list->GetItem(i);
        if (item == nullptr) break;
        AddElement(out.get(), i, item);
    }
    return out.release();
}

json_object* MarkedToJson(const RValue* value)
{
    int32_t index = DsValue_MarkedIndex(value);
    if (value->kind & DS_MARK_MAP) {
        CDS_Map* map = DsMap_GetFromIndex(index);
        if (map == nullptr || TextVisited_Contains(map)) return nullptr;
        VisitScope visit(map);
        return visit.Entered() ? DsMap_ToJSON(map) : nullptr;
    }
    CDS_List* list = DsList_Find(index);
    if (list == nullptr || TextVisited_Contains(list)) return nullptr;
    VisitScope visit(list);
    return visit.Entered() ? DsListToJson(list) : nullptr;
}

json_object* ObjectToJson(KVObjectBase* object)
{
    if (object == nullptr || TextVisited_Contains(object)) return nullptr;
    VisitScope visit(object);
    return visit.Entered() ? Struct_ToJson(object) : nullptr;
}

json_object* ValueToJson(const RValue* value)
{
    if (s_depth >= JSON_MAX_WRITE_DEPTH) return nullptr;
    DepthScope depth;
    if (value->kind & DS_MARK_BITS) return MarkedToJson(value);
    switch (RValue_Kind(value)) {
    case VALUE_REAL: return RealToJson(value->real);
    case VALUE_STRING: {
        const RValueString* record = value->str;
        if (record == nullptr || record->text == nullptr) return StringToJson("");
        return json_object_new_string_len(record->text, static_cast<int>(record->Length()));
    }
    case VALUE_ARRAY: return ArrayToJson(value->arr);
    case VALUE_PTR: {
        if (value->ptr == nullptr) return nullptr;
        char text[24];
        std::snprintf(text, sizeof text, "%p", value->ptr);
        return StringToJson(text);
    }
    case VALUE_OBJECT: return ObjectToJson(value->obj);
    case VALUE_INT32: return json_object_new_int(value->i32);
    case VALUE_INT64: return Int64ToJson(value->i64);
    case VALUE_BOOL: return json_object_new_boolean(value->real != 0.0);
    case VALUE_REF: return RefToJson(value);
    default: return nullptr;  // undefined, vectors, accessors, null, iterators, unset
    }
}

json_object* JSON_FromRValue(const char* key, const RValue* value)
{
    if (value == nullptr) return nullptr;
    const RValue* callable = JSON_StringifyCallable();
    if (callable == nullptr) {
        DsMutexGuard lock;
        return ValueToJson(value);
    }
    ScopedValue filtered;
    RValue_CopyRef(&filtered.value, value);
    JSON_RunFilter(callable, key, &filtered.value, false);
    DsMutexGuard lock;
    return ValueToJson(&filtered.value);
}

json_object* Struct_ToJson(KVObjectBase* object)
{
    JsonPtr out(json_object_new_object());
    int32_t chain = 0;
    for (KVObjectBase* holder = object; holder != nullptr && chain < kMaxPrototypeChain;
         holder = holder->m_prototype, ++chain) {
        // The map is read afresh at every step: a getter may add members.
        for (uint32_t i = 0; holder->m_variableMap != nullptr && i < holder->m_variableMap->capacity; ++i) {
            const VariableMapEntry& entry = holder->m_variableMap->entries[i];
            if (entry.hash == 0 || entry.cell == nullptr) continue;
            if (entry.id == kStaticsMarkerId || RValue_Kind(entry.cell) == VALUE_UNSET || IsMethodValue(entry.cell))
                continue;
            const char* name = Variable_GetName(entry.id);
            if (json_object_object_get_ex(out.get(), name, nullptr)) continue;
            ScopedValue member;
            Property_ReadCell(&member.value, entry.cell, object, PROPERTY_NO_INDEX);
            json_object_object_add(out.get(), name, JSON_FromRValue(name, &member.value));
        }
    }
    return out.release();
}

json_object* DsMap_ToJSON(const CDS_Map* map)
{
    if (map == nullptr) return nullptr;
    // The entries are taken first: a filter may change the map meanwhile.
    struct Entries {
        std::vector<RValue> cells;  // key, value, key, value, ...
        ~Entries()
        {
            for (RValue& cell : cells) RValue_Release(&cell);
        }
    } entries;
    entries.cells.reserve(static_cast<size_t>(map->Size()) * 2);
    map->ForEach([&](const DsMapEntry& entry) {
        RValue key;
        RValue value;
        RValue_CopyRef(&key, &entry.key);
        RValue_CopyRef(&value, &entry.value);
        entries.cells.push_back(key);
        entries.cells.push_back(value);
    });

    JsonPtr out(json_object_new_object());
    for (size_t i = 0; i < entries.cells.size(); i += 2) {
        const RValue* key = &entries.cells[i];
        std::string name;
        if (RValue_Kind(key) == VALUE_STRING) name = RValue_TextOrEmpty(key);
        else name = RValue_ToDisplayText(key);
        json_object_object_add(out.get(), name.c_str(), JSON_FromRValue(name.c_str(), &entries.cells[i + 1]));
    }
    return out.release();
}

std::string JSON_ToText(json_object* json, JsonTextForm form)
{
    size_t length = 0;
    const char* text = json_object_to_json_string_length(json, kFlags[static_cast<int>(form)], &length);
    return text ? std::string(text, length) : std::string("null");
}

}  // namespace reference

// What json-c prints for the tree the reference builds.
std::string TreeTextOfMap(const CDS_Map* map, JsonTextForm form)
{
    DsMutexGuard lock;
    JsonPtr json(reference::DsMap_ToJSON(map));
    return reference::JSON_ToText(json.get(), form);
}

std::string TreeTextOfValue(const RValue* value, JsonTextForm form)
{
    JsonPtr json(reference::JSON_FromRValue(nullptr, value));
    return reference::JSON_ToText(json.get(), form);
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

CDS_Map* s_growing = nullptr;
int s_added = 0;

// Adds an entry to the map being written at every call.
void GrowingFilter(RValue* result, CInstance*, CInstance*, int, RValue* args)
{
    std::string key = "added_" + std::to_string(s_added++);
    s_growing->AddRealOrString(key.c_str(), s_added, nullptr);
    RValue_Copy(result, &args[1]);
}

// Entries a filter adds while a map is written are not written: the map's
// entries are taken as they were when its writing began.
TEST_F(JsonTextWriterTest, AFilterThatGrowsTheMapDoesNotChangeWhatIsWritten)
{
    auto* method = new CScriptRef(0, VALUE_UNSET);
    method->m_builtinFunction = GrowingFilter;
    Value filter = Value::Object(method);
    JsonStateScope scope;
    JsonConversionState state = JSON_GetState();
    state.stringifyFilter = filter.get();
    JSON_SetState(state);
    std::string texts[2];
    for (int pass = 0; pass < 2; ++pass) {
        CDS_Map map;
        for (int i = 0; i < 12; ++i) map.AddRealOrString(("key_" + std::to_string(i)).c_str(), i, nullptr);
        s_growing = &map;
        s_added = 0;
        texts[pass] = pass == 0 ? TreeTextOfMap(&map, JsonTextForm::Plain) : DsMap_JSONText(&map, JsonTextForm::Plain);
        EXPECT_EQ(s_added, 12) << "the filter sees each of the entries once";
        s_growing = nullptr;
    }
    EXPECT_EQ(texts[1], texts[0]);
    EXPECT_EQ(texts[0].find("added_"), std::string::npos) << texts[0];
}

}  // namespace
