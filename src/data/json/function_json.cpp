#include "data/json/function_json.h"

#include <memory>
#include <string>

#include <json-c/json.h>

#include "data/containers/ds_map.h"
#include "data/containers/ds_tables.h"
#include "data/json/json_value.h"
#include "runtime/builtin_args.h"
#include "runtime/error.h"
#include "runtime/function_registry.h"

namespace {

void SetText(RValue* result, const std::string& text)
{
    RValue_SetStringN(result, text.data(), static_cast<uint32_t>(text.size()));
}

// A new map holding one entry under "default", filed in the map table.
int32_t MapWithDefault(const RValue* value)
{
    std::unique_ptr<CDS_Map> map(new CDS_Map());
    RValue key;
    RValue_InitString(&key, "default");
    map->Add(&key, value);
    RValue_Release(&key);
    return DsMap_AllocIndex(map.release());
}

}  // namespace

BUILTIN(F_JsonEncode)
{
    int32_t index = KVGI32(args, 0);
    bool pretty = argc > 1 ? KVGB(args, 1) : false;
    JsonStateScope scope;
    JsonConversionState state = JSON_GetState();
    state.stringifyFilter = nullptr;
    JSON_SetState(state);

    DsMutexGuard lock;
    CDS_Map* map = DsMap_GetFromIndex(index);
    if (map == nullptr) {
        RValue_SetString(result, "");
        return;
    }
    SetText(result, DsMap_JSONText(map, pretty ? JsonTextForm::Pretty : JsonTextForm::Plain));
}

BUILTIN(F_JsonDecode)
{
    RValue* argument = args;
    int32_t index = -1;
    if (RValue_Kind(argument) == VALUE_STRING && argument->str && argument->str->text) {
        const char* text = argument->str->text;
        // The lenient parser: text after the first value is ignored.
        json_tokener_error error = json_tokener_success;
        JsonPtr json(json_tokener_parse_verbose(text, &error));
        DsMutexGuard lock;
        if (error == json_tokener_success && json && json_object_get_type(json.get()) == json_type_object) {
            index = DsMap_FromJSON(json.get());
        } else {
            RValue value;
            RValue_InitUndefined(&value);
            if (error == json_tokener_success) DsValue_FromJSON(json.get(), &value);
            else RValue_SetStringN(&value, text, argument->str->Length());
            index = MapWithDefault(&value);
            RValue_Release(&value);
        }
    } else {
        RValue value;
        RValue_InitReal(&value, KVGR(argument, 0));
        DsMutexGuard lock;
        index = MapWithDefault(&value);
    }
    RValue_SetRefValue(result, REFTYPE_DS_MAP, index);
}

BUILTIN(F_JsonStringify)
{
    if (argc < 1) {
        Error_Raise("json_stringify expects a parameter");
        return;
    }
    bool pretty = argc >= 2 ? KVGB(args, 1) : false;
    JsonStateScope scope;
    JsonConversionState state = JSON_GetState();
    state.stringifyFilter = argc >= 3 ? &args[2] : nullptr;
    JSON_SetState(state);
    SetText(result, JSON_ValueText(&args[0], pretty ? JsonTextForm::Pretty : JsonTextForm::Plain));
}

BUILTIN(F_JsonParse)
{
    if (argc < 1 || RValue_Kind(&args[0]) != VALUE_STRING) {
        Error_Raise("json_parse : expects a string argument");
        return;
    }
    JsonStateScope scope;
    JsonConversionState state = JSON_GetState();
    state.keepEscapeStrings = argc >= 3 ? KVGB(args, 2) : false;
    state.parseFilter = argc >= 2 && RValue_Kind(&args[1]) != VALUE_UNDEFINED ? &args[1] : nullptr;
    state.lastError = nullptr;
    JSON_SetState(state);
    const char* error = nullptr;
    if (!JSON_ParseStrict(result, RValue_TextOrNull(&args[0]), &error)) Error_Raise("JSON parse error : %s", error);
}

void Function_JSON_Init()
{
    Function_Add("json_encode", F_JsonEncode, -1, true);
    Function_Add("json_decode", F_JsonDecode, 1, true);
    Function_Add("json_stringify", F_JsonStringify, -1, true);
    Function_Add("json_parse", F_JsonParse, 1, true);
}
