// Conversion between script values and JSON, the text form of the game's
// save data, settings files and server messages. The json-c library parses
// and prints; this module maps engine values onto JSON values and back:
//
// - values JSON cannot hold travel as escape strings: "@@nan$$",
//   "@@infinity$$", "@@-infinity$$", "@i64@<hex>$i64$" for 64-bit integers a
//   double cannot carry, "@ref <type>(<name or index>)" for references;
// - ds_maps and ds_lists nest through the marks their parent's values carry;
// - arrays, structs and marked containers already being converted (the
//   visited set shared with the value printer) become null, so cycles end;
// - optional filter functions see every key and value, parents first when
//   writing and children first when reading.
//
// Text form: plain (no white space), pretty (two spaces per level) or, for
// the secure map files, spaced; doubles with "%.17g" and ".0" appended to a
// whole number, so a real 5 prints as 5.0 and an int32 5 as 5.
//
// Script thread only. Writing holds "DsMutex" while it reads containers;
// building maps and lists from JSON holds it around the whole build.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "runtime/rvalue.h"

struct json_object;
class CDS_List;
class CDS_Map;
class KVObjectBase;

// Owns a JSON value: json_object_put when it goes.
struct JsonPut {
    void operator()(json_object* json) const;
};
using JsonPtr = std::unique_ptr<json_object, JsonPut>;

// --- Conversion state ---

// What the built-ins set around one conversion; saved and restored around
// each call so that conversions may nest (a filter may convert again).
struct JsonConversionState {
    const RValue* stringifyFilter;  // borrowed for the call; null = none
    const RValue* parseFilter;
    bool keepEscapeStrings;
    const char* lastError;  // constant text, null when none
};

JsonConversionState JSON_GetState();
void JSON_SetState(const JsonConversionState& state);
const char* JSON_LastError();

// Restores the conversion state on leaving the scope, also by an exception.
class JsonStateScope {
public:
    JsonStateScope() : m_saved(JSON_GetState()) {}
    ~JsonStateScope() { JSON_SetState(m_saved); }
    JsonStateScope(const JsonStateScope&) = delete;
    JsonStateScope& operator=(const JsonStateScope&) = delete;

private:
    JsonConversionState m_saved;
};

// Text after the first JSON value (other than white space) is an error of
// json_parse unless the game's option flags set bit 30.
void JSON_SetStrictEnd(bool strict);
bool JSON_StrictEnd();
void JSON_ApplyOptionFlags(uint64_t optionFlags);

// Values nested deeper than this write as null: nothing this deep can be
// read back, and the writer must not run out of stack.
constexpr int32_t JSON_MAX_WRITE_DEPTH = 1000;

// --- Values to JSON ---

// What the stringify filter of the conversion calls, null when it filters
// nothing; and the call of such a filter on one key and value (the value
// takes the filter's result; with clearFirst it is undefined meanwhile).
const RValue* JSON_StringifyCallable();
void JSON_RunFilter(const RValue* callable, const char* key, RValue* value, bool clearFirst);
// The escape string of a reference value: "@ref <type>(<name or index>)".
std::string JSON_RefText(const RValue* value);

enum class JsonTextForm { Plain, Pretty, Spaced };

// The JSON text of a value at the top level (the filter sees it under the
// empty key), and of a ds_map: its entries in the map's iteration order, keys
// that are not strings written as their value text, a repeated name keeping
// its first place and its last value. Written straight from the values
// (json_text_writer.h): the stringify filter sees every key and value,
// parents first; arrays, structs and marked containers already being written
// become null, and so does anything nested deeper than JSON_MAX_WRITE_DEPTH.
// A struct's members are its variables and then its prototypes' (the nearer
// one wins a repeated name); unset cells, methods and the statics marker are
// left out. The map's holds "DsMutex" throughout.
std::string JSON_ValueText(const RValue* value, JsonTextForm form);
std::string DsMap_JSONText(const CDS_Map* map, JsonTextForm form);

// The map's JSON in the spaced form replaces the text; an index that names
// no map leaves it as it was. Takes "DsMutex".
void DsMap_ToJSONText(int32_t mapIndex, std::string* text);

// --- JSON to values ---

// Fills the target (released first) from a JSON value; the key is what the
// parse filter sees.
void JSON_ToRValue(RValue* target, const char* key, json_object* json);
// Escape strings that start with "@ref ": a reference, or undefined.
void JSON_ParseRefText(RValue* out, const char* text);
// A scalar for a ds container slot: booleans as the reals 1 and 0, numbers
// as JSON_ToRValue reads them, strings with their escapes always read, null
// (and objects and arrays, which callers nest instead) as undefined.
void JSON_ToDsValue(json_object* json, RValue* out);

// A value for a ds container slot: a JSON object becomes a new ds_map and an
// array a new ds_list, each filed in its table and held as its index with
// the nested-map or nested-list mark; anything else as JSON_ToDsValue.
void DsValue_FromJSON(json_object* json, RValue* out);

// A new ds_map filled from a JSON object (nothing from any other value),
// filed under the lowest free map index; returns the index.
int32_t DsMap_FromJSON(json_object* json);
// Adds the object's members to the map; a key the map holds keeps its value.
void DsMap_FillFromJSON(json_object* json, CDS_Map* map);
// A new ds_list filled from a JSON array; returns its index.
int32_t DsList_FromJSON(json_object* json);
void DsList_FillFromJSON(json_object* json, CDS_List* list);

// Parses the text: with a negative index into a new map whose index is
// returned, otherwise into the map of the index (returning -1). -1 as well
// when the text does not parse. Takes "DsMutex".
int32_t DsMap_FillFromJSONText(const char* text, int32_t mapIndex);

// json_parse without filter, flags or errors: fills the target and answers
// true, or keeps the error as the last error text and answers false. A null
// text gives undefined and true.
bool JSON_ParseText(RValue* target, const char* text);
// The core of json_parse: the value, or false with the error text (a
// constant) in *error.
bool JSON_ParseStrict(RValue* target, const char* text, const char** error);
