// The script built-ins of JSON: json_encode and json_decode convert ds_maps,
// json_stringify and json_parse any value. The conversions themselves are in
// data/json/json_value.h.
#pragma once

#include "runtime/builtin_signature.h"

// Registers json_encode, json_decode, json_stringify and json_parse. The
// file module's registration calls it at the place of the json rows.
void Function_JSON_Init();

void F_JsonEncode(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JsonDecode(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JsonStringify(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
void F_JsonParse(RValue* result, CInstance* self, CInstance* other, int argc, RValue* args);
