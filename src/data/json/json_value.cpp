#include "data/json/json_value.h"

#include <json-c/json.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "data/containers/ds_list.h"
#include "data/containers/ds_map.h"
#include "data/containers/ds_tables.h"
#include "data/containers/ds_value.h"
#include "data/json/json_refs.h"
#include "data/json/json_text_writer.h"
#include "data/types/type_functions.h"
#include "runtime/array.h"
#include "runtime/asset_names.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"
#include "runtime/gc.h"
#include "runtime/object_base.h"
#include "runtime/property.h"
#include "runtime/script_lookup.h"
#include "runtime/script_ref.h"
#include "runtime/value_text.h"
#include "runtime/variable_map.h"
#include "runtime/variable_names.h"

namespace {

constexpr const char* kNaNText = "@@nan$$";
constexpr const char* kInfinityText = "@@infinity$$";
constexpr const char* kMinusInfinityText = "@@-infinity$$";
constexpr const char* kRefPrefix = "@ref ";
constexpr size_t kRefPrefixLength = 5;
constexpr const char* kInt64Prefix = "@i64@";
constexpr const char* kInt64Suffix = "$i64$";
constexpr size_t kInt64AffixLength = 5;
constexpr const char* kExtraCharacters = "extra characters at the end of JSON";
constexpr const char* kStructClassName = "___struct___";
// The hidden member that records that a function's statics are set up.
constexpr int32_t kStaticsMarkerId = 99999;
// Prototype chains are short; a longer one is a loop.
constexpr int32_t kMaxPrototypeChain = 1024;

// int64 values in this range write as JSON integers.
constexpr int64_t kSmallIntMin = -2147483647;
constexpr int64_t kSmallIntMax = 2147483646;
constexpr double kTwoTo31 = 2147483648.0;
constexpr double kTwoTo63 = 9223372036854775808.0;

JsonConversionState s_state = {nullptr, nullptr, false, nullptr};
bool s_strictEnd = true;
// Per thread: the ds_map text helpers may run off the script thread.
thread_local int32_t s_writeDepth = 0;

struct TokenerFree {
    void operator()(json_tokener* tokener) const { json_tokener_free(tokener); }
};

// An entry of the visited set for the scope's duration.
class VisitScope {
public:
    explicit VisitScope(const void* pointer) : m_pointer(pointer), m_position(TextVisited_Insert(pointer)) {}
    ~VisitScope()
    {
        if (m_position >= 0) TextVisited_Remove(m_position, m_pointer);
    }
    VisitScope(const VisitScope&) = delete;
    VisitScope& operator=(const VisitScope&) = delete;
    bool Entered() const { return m_position >= 0; }

private:
    const void* m_pointer;
    int32_t m_position;
};

class WriteDepthScope {
public:
    WriteDepthScope() { ++s_writeDepth; }
    ~WriteDepthScope() { --s_writeDepth; }
    WriteDepthScope(const WriteDepthScope&) = delete;
    WriteDepthScope& operator=(const WriteDepthScope&) = delete;
};

// Reference kinds whose text form carries the index: instances, ds
// containers, buffers and the like (the type code's class byte).
bool IsIndexedRefClass(int32_t typeCode)
{
    uint32_t typeClass = static_cast<uint32_t>(typeCode) & 0xFF000000u;
    return typeClass == 0x2000000u || typeClass == 0x4000000u || typeClass == 0x8000000u;
}

bool IsMethodValue(const RValue* value)
{
    return RValue_Kind(value) == VALUE_OBJECT && value->obj != nullptr && value->obj->Kind() == OBJECT_KIND_METHOD;
}

// --- Filters ---

// What a filter value calls: a method object as it stands, or a number or
// script reference naming a built-in or script, made into a method. Null
// when the value calls nothing: such a filter filters nothing.
const RValue* CallableOf(const RValue* filter)
{
    if (filter == nullptr) return nullptr;
    uint32_t kind = RValue_Kind(filter);
    if (kind == VALUE_OBJECT) return IsMethodValue(filter) ? filter : nullptr;
    bool number = kind == VALUE_REAL || kind == VALUE_INT32 || kind == VALUE_INT64 || kind == VALUE_BOOL ||
                  (kind == VALUE_REF && Ref_TypeCode(filter) == REFTYPE_SCRIPT);
    if (!number) return nullptr;
    int32_t index;
    {
        ErrorSuppressGuard quiet;
        index = RValue_ToInt32(filter);
    }
    bool names = (index >= 0 && index < Function_Count()) ||
                 (index >= FUNCTION_INDEX_SCRIPT_BASE && index < FUNCTION_INDEX_EXTENSION_BASE && Script_Exists(index));
    int32_t methodIndex = -1;
    if (!names || !Function_Find("method", &methodIndex)) return nullptr;
    RValue copy = *filter;
    const RValue* method = Arg_GetCallable(&copy, 0, nullptr, nullptr);
    return method && IsMethodValue(method) ? method : nullptr;
}

// Calls filter(key, value) with the global struct as self and other; the
// filter's result replaces the value. When reading, the value is undefined
// while the filter runs.
void RunFilter(const RValue* callable, const char* key, RValue* value, bool clearFirst)
{
    struct FilterArgs {
        RValue cells[2];
        ~FilterArgs()
        {
            RValue_Release(&cells[0]);
            RValue_Release(&cells[1]);
        }
    } args;
    RValue_InitString(&args.cells[0], key ? key : "");
    RValue_InitUndefined(&args.cells[1]);
    RValue_CopyRef(&args.cells[1], value);
    if (clearFirst) RValue_SetUndefined(value);
    ScopedValue result;
    Method_CallAsSelf(GC_GlobalObject(), &result.value, callable, 2, args.cells);
    RValue_Assign(value, &result.value);
}

// --- Writing ---

// "@ref <type>(<name or index>)".
std::string RefText(const RValue* value)
{
    int32_t typeCode = Ref_TypeCode(value);
    int32_t index = Ref_Index(value);
    std::string text = kRefPrefix;
    text += Ref_TypeName(typeCode);
    if (typeCode >= REFTYPE_ASSET_BASE && typeCode <= REFTYPE_TILESET) {
        const char* name = Asset_GetName(index, typeCode - REFTYPE_ASSET_BASE);
        text += "(";
        text += name ? name : "-1";
        text += ")";
    } else if (IsIndexedRefClass(typeCode)) {
        text += '(';
        text += std::to_string(index);
        text += ')';
    }
    return text;
}

// --- Writing text ---
//
// Values are written straight to text, in the layout json-c prints for a
// tree of the same values (json_text_writer.h), without building the tree.

struct ValueWriter {
    JsonTextWriter* out;
    bool locked;  // "DsMutex" held by an enclosing step of this walk
};

void WriteValue(ValueWriter& w, const RValue* value);

// Takes "DsMutex" for the value unless an enclosing step holds it already.
void WriteLocked(ValueWriter& w, const RValue* value)
{
    if (w.locked) {
        WriteValue(w, value);
        return;
    }
    struct Held {
        ValueWriter& w;
        DsMutexGuard lock;
        explicit Held(ValueWriter& writer) : w(writer) { w.locked = true; }
        ~Held() { w.locked = false; }
    } held(w);
    WriteValue(w, value);
}

// JSON_FromRValue, printed.
void WriteFiltered(ValueWriter& w, const char* key, const RValue* value)
{
    if (value == nullptr) {
        w.out->Null();
        return;
    }
    const RValue* callable = CallableOf(s_state.stringifyFilter);
    if (callable == nullptr) {
        WriteLocked(w, value);
        return;
    }
    ScopedValue filtered;
    RValue_CopyRef(&filtered.value, value);
    RunFilter(callable, key, &filtered.value, false);
    WriteLocked(w, &filtered.value);
}

void WriteReal(JsonTextWriter& out, double d)
{
    if (std::isnan(d)) out.String(kNaNText, std::strlen(kNaNText));
    else if (std::isinf(d)) out.String(d > 0 ? kInfinityText : kMinusInfinityText, std::strlen(d > 0 ? kInfinityText : kMinusInfinityText));
    else out.Double(d);
}

void WriteInt64(JsonTextWriter& out, int64_t n)
{
    if (n >= kSmallIntMin && n <= kSmallIntMax) {
        out.Integer(n);
        return;
    }
    double d = static_cast<double>(n);
    if (d >= -kTwoTo63 && d < kTwoTo63 && static_cast<int64_t>(d) == n) {
        out.Double(d);
        return;
    }
    char text[48];
    int length = std::snprintf(text, sizeof text, "%s%llx%s", kInt64Prefix, static_cast<unsigned long long>(n),
                               kInt64Suffix);
    out.String(text, static_cast<size_t>(length));
}

void WriteElement(ValueWriter& w, int32_t index, const RValue* item)
{
    ScopedValue element;
    RValue_CopyRef(&element.value, item);
    char key[16] = "";
    if (s_state.stringifyFilter != nullptr) std::snprintf(key, sizeof key, "%d", index);
    WriteFiltered(w, key, &element.value);
}

void WriteArray(ValueWriter& w, RValueArray* array)
{
    if (array != nullptr && TextVisited_Contains(array)) {
        w.out->Null();
        return;
    }
    if (array == nullptr) {
        w.out->Open('[');
        w.out->Close(']', true);
        return;
    }
    VisitScope visit(array);
    if (!visit.Entered()) {
        w.out->Null();
        return;
    }
    w.out->Open('[');
    int32_t i = 0;
    for (; array->items != nullptr && i < array->length; ++i) {
        w.out->Item(i == 0);
        WriteElement(w, i, &array->items[i]);
    }
    w.out->Close(']', i == 0);
}

void WriteDsList(ValueWriter& w, CDS_List* list)
{
    w.out->Open('[');
    int32_t i = 0;
    for (; i < list->GetSize(); ++i) {
        const RValue* item = list->GetItem(i);
        if (item == nullptr) break;
        w.out->Item(i == 0);
        WriteElement(w, i, item);
    }
    w.out->Close(']', i == 0);
}

void WriteDsMap(ValueWriter& w, const CDS_Map* map);
void WriteStruct(ValueWriter& w, KVObjectBase* object);

void WriteMarked(ValueWriter& w, const RValue* value)
{
    int32_t index = DsValue_MarkedIndex(value);
    if (value->kind & DS_MARK_MAP) {
        CDS_Map* map = DsMap_GetFromIndex(index);
        if (map == nullptr || TextVisited_Contains(map)) return w.out->Null();
        VisitScope visit(map);
        if (visit.Entered()) WriteDsMap(w, map);
        else w.out->Null();
        return;
    }
    CDS_List* list = DsList_Find(index);
    if (list == nullptr || TextVisited_Contains(list)) return w.out->Null();
    VisitScope visit(list);
    if (visit.Entered()) WriteDsList(w, list);
    else w.out->Null();
}

void WriteObject(ValueWriter& w, KVObjectBase* object)
{
    if (object == nullptr || TextVisited_Contains(object)) return w.out->Null();
    VisitScope visit(object);
    if (visit.Entered()) WriteStruct(w, object);
    else w.out->Null();
}

void WriteValue(ValueWriter& w, const RValue* value)
{
    JsonTextWriter& out = *w.out;
    if (s_writeDepth >= JSON_MAX_WRITE_DEPTH) return out.Null();
    WriteDepthScope depth;
    if (value->kind & DS_MARK_BITS) return WriteMarked(w, value);
    switch (RValue_Kind(value)) {
    case VALUE_REAL: return WriteReal(out, value->real);
    case VALUE_STRING: {
        const RValueString* record = value->str;
        if (record == nullptr || record->text == nullptr) return out.String("", 0);
        return out.String(record->text, record->Length());
    }
    case VALUE_ARRAY: return WriteArray(w, value->arr);
    case VALUE_PTR: {
        if (value->ptr == nullptr) return out.Null();
        char text[24];
        int length = std::snprintf(text, sizeof text, "%p", value->ptr);
        return out.String(text, static_cast<size_t>(length));
    }
    case VALUE_OBJECT: return WriteObject(w, value->obj);
    case VALUE_INT32: return out.Integer(value->i32);
    case VALUE_INT64: return WriteInt64(out, value->i64);
    case VALUE_BOOL: return out.Bool(value->real != 0.0);
    case VALUE_REF: {
        std::string text = RefText(value);
        return out.String(text.data(), text.size());
    }
    default: return out.Null();  // undefined, vectors, accessors, null, iterators, unset
    }
}

void WriteStruct(ValueWriter& w, KVObjectBase* object)
{
    JsonTextWriter& out = *w.out;
    out.Open('{');
    // A name met again further along the prototypes (or after a getter
    // grew the map) is left out: the nearer one was written.
    std::unordered_set<std::string_view> written;
    int32_t chain = 0;
    for (KVObjectBase* holder = object; holder != nullptr && chain < kMaxPrototypeChain;
         holder = holder->m_prototype, ++chain) {
        for (uint32_t i = 0; holder->m_variableMap != nullptr && i < holder->m_variableMap->capacity; ++i) {
            const VariableMapEntry& entry = holder->m_variableMap->entries[i];
            if (entry.hash == 0 || entry.cell == nullptr) continue;
            if (entry.id == kStaticsMarkerId || RValue_Kind(entry.cell) == VALUE_UNSET || IsMethodValue(entry.cell))
                continue;
            const char* name = Variable_GetName(entry.id);
            if (!written.insert(name).second) continue;
            ScopedValue member;
            Property_ReadCell(&member.value, entry.cell, object, PROPERTY_NO_INDEX);
            out.Item(written.size() == 1);
            out.Key(name);
            WriteFiltered(w, name, &member.value);
        }
    }
    out.Close('}', written.empty());
}

// A key's name: a string's text up to its first NUL, else the value's text.
std::string KeyName(const RValue* key)
{
    if (RValue_Kind(key) == VALUE_STRING) return std::string(RValue_TextOrEmpty(key));
    std::string text = RValue_ToDisplayText(key);
    return std::string(text.c_str());
}

// Whether two keys may give one name: only when a key is not a string or
// its text holds a NUL (distinct string keys have distinct texts).
bool IsPlainName(const RValue* key);

bool NamesMayRepeat(const std::vector<RValue>& cells)
{
    for (size_t i = 0; i < cells.size(); i += 2)
        if (!IsPlainName(&cells[i])) return true;
    return false;
}

// A key that names itself: a string without a NUL.
bool IsPlainName(const RValue* key)
{
    if (RValue_Kind(key) != VALUE_STRING || key->str == nullptr || key->str->text == nullptr) return false;
    return std::memchr(key->str->text, 0, key->str->Length()) == nullptr;
}

// Whether writing the value runs no script code (no getter, no filter) and
// reads no other container.
bool IsLeaf(const RValue* value)
{
    if (value->kind & DS_MARK_BITS) return false;
    const uint32_t kind = RValue_Kind(value);
    return kind != VALUE_ARRAY && kind != VALUE_OBJECT;
}

// A map of plain names and leaf values, with no filter, cannot change while
// it is written: its entries are written as they stand, without the copies
// WriteDsMap takes. False, with nothing written, for any other map.
bool WriteLeafMap(ValueWriter& w, const CDS_Map* map)
{
    if (CallableOf(s_state.stringifyFilter) != nullptr) return false;
    bool leaves = true;
    map->ForEach([&](const DsMapEntry& entry) { leaves = leaves && IsPlainName(&entry.key) && IsLeaf(&entry.value); });
    if (!leaves) return false;
    JsonTextWriter& out = *w.out;
    out.Open('{');
    bool first = true;
    map->ForEach([&](const DsMapEntry& entry) {
        const char* name = RValue_TextOrEmpty(&entry.key);
        out.Item(first);
        first = false;
        out.Key(name);
        WriteFiltered(w, name, &entry.value);
    });
    out.Close('}', first);
    return true;
}

void WriteDsMap(ValueWriter& w, const CDS_Map* map)
{
    if (WriteLeafMap(w, map)) return;
    JsonTextWriter& out = *w.out;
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
    const std::vector<RValue>& cells = entries.cells;

    out.Open('{');
    if (!NamesMayRepeat(cells)) {
        for (size_t i = 0; i < cells.size(); i += 2) {
            const char* name = RValue_TextOrEmpty(&cells[i]);
            out.Item(i == 0);
            out.Key(name);
            WriteFiltered(w, name, &cells[i + 1]);
        }
        out.Close('}', cells.empty());
        return;
    }
    // A repeated name keeps its first place and takes the last value, as
    // adding a member of that name again does. Every value is still written
    // (and filtered) in order.
    std::vector<std::string> names;
    std::vector<std::string> texts;
    std::unordered_map<std::string, size_t> placeOf;
    std::vector<size_t> places;
    JsonTextWriter* outer = w.out;
    for (size_t i = 0; i < cells.size(); i += 2) {
        std::string name = KeyName(&cells[i]);
        JsonTextWriter text(out.Flags(), out.Level());
        w.out = &text;
        WriteFiltered(w, name.c_str(), &cells[i + 1]);
        w.out = outer;
        auto [place, added] = placeOf.emplace(name, names.size());
        if (added) {
            places.push_back(names.size());
            names.push_back(std::move(name));
            texts.push_back(std::move(text.Text()));
        } else {
            texts[place->second] = std::move(text.Text());
        }
    }
    for (size_t i = 0; i < places.size(); ++i) {
        out.Item(i == 0);
        out.Key(names[places[i]].c_str());
        out.Append(texts[places[i]]);
    }
    out.Close('}', places.empty());
}

int FlagsOf(JsonTextForm form)
{
    if (form == JsonTextForm::Pretty) return JSON_C_TO_STRING_PRETTY;
    if (form == JsonTextForm::Spaced) return JSON_C_TO_STRING_SPACED;
    return JSON_C_TO_STRING_PLAIN;
}

// --- Reading ---

bool StartsWith(const char* text, size_t length, const char* prefix, size_t prefixLength)
{
    return length >= prefixLength && std::memcmp(text, prefix, prefixLength) == 0;
}

// A JSON string into a value; escape strings are read unless kept.
void StringToValue(RValue* out, const char* text, size_t length, bool keepEscapes)
{
    if (!keepEscapes && length > 0 && text[0] == '@') {
        if (StartsWith(text, length, kRefPrefix, kRefPrefixLength)) {
            JSON_ParseRefText(out, text);
            return;
        }
        if (length > 10 && StartsWith(text, length, kInt64Prefix, kInt64AffixLength) &&
            std::memcmp(text + length - kInt64AffixLength, kInt64Suffix, kInt64AffixLength) == 0) {
            const char* digits = text + kInt64AffixLength;
            char* end = nullptr;
            unsigned long long bits = std::strtoull(digits, &end, 16);
            if (end != digits) {
                RValue_SetInt64(out, static_cast<int64_t>(bits));
                return;
            }
        }
        if (std::strcmp(text, kNaNText) == 0) {
            RValue_SetReal(out, std::nan(""));
            return;
        }
        if (std::strcmp(text, kInfinityText) == 0) {
            RValue_SetReal(out, HUGE_VAL);
            return;
        }
        if (std::strcmp(text, kMinusInfinityText) == 0) {
            RValue_SetReal(out, -HUGE_VAL);
            return;
        }
    }
    RValue_SetStringN(out, text, static_cast<uint32_t>(length));
}

// JSON integers below 2^31 in magnitude read as reals, larger ones as int64.
void IntegerToValue(RValue* out, json_object* json)
{
    int64_t n = json_object_get_int64(json);
    double d = static_cast<double>(n);
    if (d > -kTwoTo31 && d < kTwoTo31) RValue_SetReal(out, d);
    else RValue_SetInt64(out, n);
}

void StringOf(json_object* json, RValue* out, bool keepEscapes)
{
    const char* text = json_object_get_string(json);
    size_t length = static_cast<size_t>(json_object_get_string_len(json));
    StringToValue(out, text ? text : "", text ? length : 0, keepEscapes);
}

KVObjectBase* NewPlainStruct()
{
    KVObjectBase* object = Struct_Alloc(0, VALUE_UNSET, OBJECT_KIND_STRUCT);
    Struct_InitObjectPrototype(object);
    object->m_className = kStructClassName;
    return object;
}

void ObjectToValue(RValue* out, json_object* json)
{
    KVObjectBase* object = NewPlainStruct();
    RValue_SetObject(out, object);
    GCRootScope root(object);
    json_object_iterator it = json_object_iter_begin(json);
    json_object_iterator end = json_object_iter_end(json);
    for (; !json_object_iter_equal(&it, &end); json_object_iter_next(&it)) {
        const char* name = json_object_iter_peek_name(&it);
        ScopedValue member;
        JSON_ToRValue(&member.value, name, json_object_iter_peek_value(&it));
        Struct_SetValue(object, name, &member.value, 0);
    }
}

void ArrayToValue(RValue* out, json_object* json)
{
    RValue_SetNewArray(out);
    GCRootScope root(out->arr->holder);
    int32_t count = static_cast<int32_t>(json_object_array_length(json));
    // Last element first: the first store gives the array its full length.
    for (int32_t i = count - 1; i >= 0; --i) {
        char key[16];
        std::snprintf(key, sizeof key, "%d", i);
        ScopedValue element;
        JSON_ToRValue(&element.value, key, json_object_array_get_idx(json, static_cast<size_t>(i)));
        RValue* cell = Array_PrepareWrite(out, i);
        if (cell != nullptr) RValue_Assign(cell, &element.value);
    }
}

bool IsBlank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

void JsonPut::operator()(json_object* json) const { json_object_put(json); }

// --- State ---

JsonConversionState JSON_GetState() { return s_state; }
void JSON_SetState(const JsonConversionState& state) { s_state = state; }
const char* JSON_LastError() { return s_state.lastError; }

void JSON_SetStrictEnd(bool strict) { s_strictEnd = strict; }
bool JSON_StrictEnd() { return s_strictEnd; }
void JSON_ApplyOptionFlags(uint64_t optionFlags) { s_strictEnd = ((optionFlags >> 30) & 1) == 0; }

// --- Values to JSON ---

const RValue* JSON_StringifyCallable() { return CallableOf(s_state.stringifyFilter); }

void JSON_RunFilter(const RValue* callable, const char* key, RValue* value, bool clearFirst)
{
    RunFilter(callable, key, value, clearFirst);
}

std::string JSON_RefText(const RValue* value) { return RefText(value); }

std::string JSON_ValueText(const RValue* value, JsonTextForm form)
{
    JsonTextWriter out(FlagsOf(form));
    ValueWriter writer{&out, false};
    WriteFiltered(writer, nullptr, value);
    return std::move(out.Text());
}

std::string DsMap_JSONText(const CDS_Map* map, JsonTextForm form)
{
    if (map == nullptr) return "null";
    JsonTextWriter out(FlagsOf(form));
    // The map's entries are read under the lock that its values take too.
    ValueWriter writer{&out, true};
    DsMutexGuard lock;
    WriteDsMap(writer, map);
    return std::move(out.Text());
}

void DsMap_ToJSONText(int32_t mapIndex, std::string* text)
{
    if (text == nullptr) return;
    DsMutexGuard lock;
    CDS_Map* map = DsMap_GetFromIndex(mapIndex);
    if (map == nullptr) return;
    *text = DsMap_JSONText(map, JsonTextForm::Spaced);
}

// --- JSON to values ---

void JSON_ToRValue(RValue* target, const char* key, json_object* json)
{
    ScopedValue converted;
    switch (json ? json_object_get_type(json) : json_type_null) {
    case json_type_null: break;
    case json_type_boolean: RValue_SetBool(&converted.value, json_object_get_boolean(json) ? 1 : 0); break;
    case json_type_double: RValue_SetReal(&converted.value, json_object_get_double(json)); break;
    case json_type_int: IntegerToValue(&converted.value, json); break;
    case json_type_object: ObjectToValue(&converted.value, json); break;
    case json_type_array: ArrayToValue(&converted.value, json); break;
    case json_type_string: StringOf(json, &converted.value, s_state.keepEscapeStrings); break;
    }
    if (const RValue* callable = CallableOf(s_state.parseFilter))
        RunFilter(callable, key, &converted.value, true);
    RValue_Assign(target, &converted.value);
}

void JSON_ParseRefText(RValue* out, const char* text)
{
    RValue_SetUndefined(out);
    if (text == nullptr || std::strncmp(text, kRefPrefix, kRefPrefixLength) != 0) return;
    const char* name = text + kRefPrefixLength;
    const char* open = std::strchr(name, '(');
    if (open == nullptr) return;
    std::string typeName(name, open);
    int32_t typeCode = Ref_TypeCodeFromName(typeName.c_str());
    if (typeCode < 0) return;
    const char* close = std::strchr(open + 1, ')');
    std::string argument = close ? std::string(open + 1, close) : std::string(open + 1);

    if ((static_cast<uint32_t>(typeCode) & 0xFF000000u) == static_cast<uint32_t>(REFTYPE_ASSET_BASE)) {
        int32_t assetKind = -1;
        int32_t index = Asset_GetIndexByName(argument.c_str(), &assetKind);
        bool found = index >= 0 && assetKind == typeCode - REFTYPE_ASSET_BASE;
        RValue_SetRefValue(out, typeCode, found ? index : -1);
    } else if (IsIndexedRefClass(typeCode)) {
        long long parsed = std::strtoll(argument.c_str(), nullptr, 10);
        bool fits = parsed >= INT32_MIN && parsed <= INT32_MAX;
        int32_t index = static_cast<int32_t>(fits ? parsed : -1);
        if (fits && Ref_IsValid(typeCode, index)) RValue_SetRefValue(out, typeCode, index);
        else RValue_SetRefValue(out, typeCode, typeCode == REFTYPE_INSTANCE ? -4 : -1);
    }
}

void JSON_ToDsValue(json_object* json, RValue* out)
{
    switch (json ? json_object_get_type(json) : json_type_null) {
    case json_type_boolean: RValue_SetReal(out, json_object_get_boolean(json) ? 1.0 : 0.0); break;
    case json_type_double: RValue_SetReal(out, json_object_get_double(json)); break;
    case json_type_int: IntegerToValue(out, json); break;
    case json_type_string: StringOf(json, out, false); break;
    default: RValue_SetUndefined(out); break;
    }
}

void DsValue_FromJSON(json_object* json, RValue* out)
{
    json_type type = json ? json_object_get_type(json) : json_type_null;
    if (type == json_type_object || type == json_type_array) {
        int32_t index = type == json_type_object ? DsMap_FromJSON(json) : DsList_FromJSON(json);
        RValue_SetReal(out, static_cast<double>(index));
        out->kind |= type == json_type_object ? DS_MARK_MAP : DS_MARK_LIST;
        return;
    }
    JSON_ToDsValue(json, out);
}

namespace {

// Adds the object's members to the map. A key the map holds keeps its value
// and nothing is built for it; a new, empty map needs no look-up, since a
// parsed object's names are distinct.
void FillMap(json_object* json, CDS_Map* map, bool fresh)
{
    if (json == nullptr || map == nullptr || json_object_get_type(json) != json_type_object) return;
    DsMutexGuard lock;
    json_object_iterator it = json_object_iter_begin(json);
    json_object_iterator end = json_object_iter_end(json);
    for (; !json_object_iter_equal(&it, &end); json_object_iter_next(&it)) {
        ScopedValue key;
        RValue_SetString(&key.value, json_object_iter_peek_name(&it));
        if (!fresh && map->Find(&key.value) != nullptr) continue;
        ScopedValue value;
        DsValue_FromJSON(json_object_iter_peek_value(&it), &value.value);
        // The key was looked up above (or cannot be there): the entry takes
        // both cells over.
        map->AddTaking(&key.value, &value.value, true);
    }
}

}  // namespace

int32_t DsMap_FromJSON(json_object* json)
{
    DsMutexGuard lock;
    std::unique_ptr<CDS_Map> map(new CDS_Map());
    FillMap(json, map.get(), true);
    return DsMap_AllocIndex(map.release());
}

void DsMap_FillFromJSON(json_object* json, CDS_Map* map) { FillMap(json, map, map != nullptr && map->Empty()); }

int32_t DsList_FromJSON(json_object* json)
{
    DsMutexGuard lock;
    std::unique_ptr<CDS_List> list(new CDS_List());
    DsList_FillFromJSON(json, list.get());
    return DsList_AllocIndex(list.release());
}

void DsList_FillFromJSON(json_object* json, CDS_List* list)
{
    if (json == nullptr || list == nullptr || json_object_get_type(json) != json_type_array) return;
    DsMutexGuard lock;
    size_t count = json_object_array_length(json);
    for (size_t i = 0; i < count; ++i) {
        ScopedValue value;
        DsValue_FromJSON(json_object_array_get_idx(json, i), &value.value);
        list->Add(&value.value);
    }
}

int32_t DsMap_FillFromJSONText(const char* text, int32_t mapIndex)
{
    if (text == nullptr) return -1;
    json_tokener_error error = json_tokener_success;
    JsonPtr json(json_tokener_parse_verbose(text, &error));
    if (error != json_tokener_success) return -1;
    DsMutexGuard lock;
    if (mapIndex < 0) return DsMap_FromJSON(json.get());
    if (CDS_Map* map = DsMap_GetFromIndex(mapIndex)) DsMap_FillFromJSON(json.get(), map);
    return -1;
}

bool JSON_ParseStrict(RValue* target, const char* text, const char** error)
{
    *error = nullptr;
    RValue_SetUndefined(target);
    if (text == nullptr) return true;
    std::unique_ptr<json_tokener, TokenerFree> tokener(json_tokener_new());
    if (tokener == nullptr) {
        *error = "out of memory";
        return false;
    }
    JsonPtr json(json_tokener_parse_ex(tokener.get(), text, -1));
    json_tokener_error status = json_tokener_get_error(tokener.get());
    if (status != json_tokener_success) {
        *error = json_tokener_error_desc(status);
        return false;
    }
    size_t length = std::strlen(text);
    size_t end = json_tokener_get_parse_end(tokener.get());
    if (end > length) end = length;
    while (end < length && IsBlank(text[end])) ++end;
    if (s_strictEnd && end < length) {
        *error = kExtraCharacters;
        return false;
    }
    JSON_ToRValue(target, "", json.get());
    return true;
}

bool JSON_ParseText(RValue* target, const char* text)
{
    const char* error = nullptr;
    if (JSON_ParseStrict(target, text, &error)) return true;
    s_state.lastError = error;
    return false;
}
