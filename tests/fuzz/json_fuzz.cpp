// libFuzzer target for the JSON readers: every input goes through
// json_decode (lenient, into ds_maps and ds_lists) and json_parse (strict,
// into script values), and whatever either produced is written back out with
// json_encode and json_stringify. Any crash, leak report or sanitizer finding
// is a fault; raised script errors are the expected answer to bad text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/containers/ds_tables.h"
#include "data/json/function_json.h"
#include "runtime/error.h"
#include "runtime/gc.h"
#include "runtime/rvalue.h"

namespace {

void Call(BuiltinFunction function, RValue* result, int argc, RValue* args)
{
    RValue_SetUndefined(result);
    try {
        function(result, nullptr, nullptr, argc, args);
    } catch (const KVBSLException&) {
        // A parse error: the built-in's documented answer.
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Structs and arrays belong to the collector: a full collection after
    // each input frees what the input made, so leak checks stay meaningful.
    GC_SetThreadSetting(false);
    GC_InitGlobalObject(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    RValue input;
    RValue_InitUndefined(&input);
    RValue_SetStringN(&input, text.c_str(), static_cast<uint32_t>(text.size()));
    RValue result;
    RValue_InitUndefined(&result);
    RValue written;
    RValue_InitUndefined(&written);

    // json_decode, then json_encode of the map it made (plain and pretty).
    Call(F_JsonDecode, &result, 1, &input);
    for (int pretty = 0; pretty < 2; ++pretty) {
        RValue args[2];
        RValue_InitUndefined(&args[0]);
        RValue_Copy(&args[0], &result);
        RValue_InitBool(&args[1], pretty);
        Call(F_JsonEncode, &written, 2, args);
        RValue_Release(&args[0]);
    }

    // json_parse (escapes read, then kept), then json_stringify of the value.
    for (int keep = 0; keep < 2; ++keep) {
        RValue args[3];
        RValue_InitUndefined(&args[0]);
        RValue_Copy(&args[0], &input);
        RValue_InitUndefined(&args[1]);
        RValue_InitBool(&args[2], keep);
        Call(F_JsonParse, &result, 3, args);
        RValue_Release(&args[0]);
        Call(F_JsonStringify, &written, 1, &result);
    }

    RValue_Release(&written);
    RValue_Release(&result);
    RValue_Release(&input);
    Ds_FreeAll();
    GC_Collect(GC_OLDEST_GENERATION);
    return 0;
}
