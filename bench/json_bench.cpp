// Costs of turning server messages and saved documents into ds_maps and back
// (json_decode, json_encode) and into script values and back (json_parse,
// json_stringify): a typical 2 KB server message and a 1 MB document.
// json_decode and json_encode also report "x_jsonc": their time over json-c's
// own parse (tree built and freed) or serialise (plain text) of the same
// document, measured in the same run in the process's processor time (the
// machine may be shared, so wall time would measure the neighbours). Work of
// the runtime's other threads counts too, so the ratio errs high; the
// BM_Jsonc* rows give json-c's figures beside the others' CPU column.
#include <benchmark/benchmark.h>
#include <json-c/json.h>

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

#include "data/containers/ds_tables.h"
#include "data/json/function_json.h"
#include "runtime/gc.h"
#include "runtime/memory_manager.h"
#include "runtime/rvalue.h"

namespace {

void StartRuntime()
{
    static const bool started = [] {
        MemoryManager_EnablePools();
        GC_SetThreadSetting(false);
        GC_InitGlobalObject(false);
        return true;
    }();
    (void)started;
}

// One small object of the kind messages carry in their arrays.
std::string SmallObject(int i)
{
    char text[160];
    std::snprintf(text, sizeof text, "{\"id\":%d,\"name\":\"item_%d\",\"qty\":%d,\"rarity\":\"rare\",\"w\":%d.25}", i,
                  i, i % 7, i % 13);
    return text;
}

// About 2 KB: 40 keys of strings and numbers and a nested array of small objects.
std::string ServerMessage()
{
    std::string text = "{\"type\":\"player_state\"";
    char field[96];
    for (int i = 0; i < 36; ++i) {
        if (i % 3 == 0) std::snprintf(field, sizeof field, ",\"field_%02d\":\"value number %d\"", i, i);
        else if (i % 3 == 1) std::snprintf(field, sizeof field, ",\"field_%02d\":%d", i, i * 1013);
        else std::snprintf(field, sizeof field, ",\"field_%02d\":%d.5", i, i);
        text += field;
    }
    text += ",\"x\":1024.5,\"y\":-77.25,\"items\":[";
    for (int i = 0; i < 12; ++i) {
        if (i) text += ',';
        text += SmallObject(i);
    }
    text += "]}";
    return text;
}

// About 1 MB: a save-like document with a long array of small objects.
std::string LargeDocument()
{
    std::string text = "{\"version\":3,\"owner\":\"someone\",\"entries\":[";
    for (int i = 0; text.size() < 1024 * 1024; ++i) {
        if (i) text += ',';
        text += SmallObject(i);
    }
    text += "]}";
    return text;
}

const std::string& Message()
{
    static const std::string text = ServerMessage();
    return text;
}

const std::string& Document()
{
    static const std::string text = LargeDocument();
    return text;
}

double SecondsSince(std::clock_t start)
{
    return static_cast<double>(std::clock() - start) / static_cast<double>(CLOCKS_PER_SEC);
}

// Mean seconds of one call, over at least a fifth of a second.
double MeanSeconds(const std::function<void()>& work)
{
    work();
    int64_t calls = 0;
    std::clock_t start = std::clock();
    double elapsed = 0;
    do {
        for (int i = 0; i < 8; ++i) work();
        calls += 8;
        elapsed = SecondsSince(start);
    } while (elapsed < 0.2);
    return elapsed / static_cast<double>(calls);
}

double JsoncParseSeconds(const std::string& text)
{
    return MeanSeconds([&] {
        json_object* json = json_tokener_parse(text.c_str());
        benchmark::DoNotOptimize(json);
        json_object_put(json);
    });
}

double JsoncSerialiseSeconds(const std::string& text)
{
    json_object* json = json_tokener_parse(text.c_str());
    double seconds = MeanSeconds([&] {
        size_t length = 0;
        benchmark::DoNotOptimize(json_object_to_json_string_length(json, JSON_C_TO_STRING_PLAIN, &length));
    });
    json_object_put(json);
    return seconds;
}

void ReportRatio(benchmark::State& state, double seconds, double jsoncSeconds)
{
    if (state.iterations() == 0 || jsoncSeconds <= 0) return;
    state.counters["x_jsonc"] = seconds / static_cast<double>(state.iterations()) / jsoncSeconds;
}

void Call(BuiltinFunction function, RValue* result, int argc, RValue* args)
{
    RValue_SetUndefined(result);
    function(result, nullptr, nullptr, argc, args);
}

void Decode(benchmark::State& state, const std::string& text)
{
    StartRuntime();
    ScopedValue input, result;
    RValue_SetString(&input.value, text.c_str());
    std::clock_t start = std::clock();
    for (auto _ : state) {
        Call(F_JsonDecode, &result.value, 1, &input.value);
        DsMap_Destroy(Ref_Index(&result.value));
    }
    ReportRatio(state, SecondsSince(start), JsoncParseSeconds(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void Encode(benchmark::State& state, const std::string& text)
{
    StartRuntime();
    ScopedValue input, map, result;
    RValue_SetString(&input.value, text.c_str());
    Call(F_JsonDecode, &map.value, 1, &input.value);
    std::clock_t start = std::clock();
    for (auto _ : state) {
        Call(F_JsonEncode, &result.value, 1, &map.value);
        benchmark::DoNotOptimize(result.value.str);
    }
    ReportRatio(state, SecondsSince(start), JsoncSerialiseSeconds(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
    DsMap_Destroy(Ref_Index(&map.value));
}

void Parse(benchmark::State& state, const std::string& text)
{
    StartRuntime();
    ScopedValue input, result;
    RValue_SetString(&input.value, text.c_str());
    for (auto _ : state) {
        Call(F_JsonParse, &result.value, 1, &input.value);
        RValue_SetUndefined(&result.value);
        state.PauseTiming();
        GC_Collect(GC_OLDEST_GENERATION);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void Stringify(benchmark::State& state, const std::string& text)
{
    StartRuntime();
    ScopedValue input, value, result;
    RValue_SetString(&input.value, text.c_str());
    Call(F_JsonParse, &value.value, 1, &input.value);
    for (auto _ : state) {
        Call(F_JsonStringify, &result.value, 1, &value.value);
        benchmark::DoNotOptimize(result.value.str);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_JsonDecode_Message2KB(benchmark::State& state) { Decode(state, Message()); }
void BM_JsonEncode_Message2KB(benchmark::State& state) { Encode(state, Message()); }
void BM_JsonDecode_Document1MB(benchmark::State& state) { Decode(state, Document()); }
void BM_JsonEncode_Document1MB(benchmark::State& state) { Encode(state, Document()); }
void JsoncParse(benchmark::State& state, const std::string& text)
{
    for (auto _ : state) {
        json_object* json = json_tokener_parse(text.c_str());
        benchmark::DoNotOptimize(json);
        json_object_put(json);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void JsoncSerialise(benchmark::State& state, const std::string& text)
{
    json_object* json = json_tokener_parse(text.c_str());
    for (auto _ : state) {
        size_t length = 0;
        benchmark::DoNotOptimize(json_object_to_json_string_length(json, JSON_C_TO_STRING_PLAIN, &length));
    }
    json_object_put(json);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

void BM_JsoncParse_Message2KB(benchmark::State& state) { JsoncParse(state, Message()); }
void BM_JsoncSerialise_Message2KB(benchmark::State& state) { JsoncSerialise(state, Message()); }
void BM_JsoncParse_Document1MB(benchmark::State& state) { JsoncParse(state, Document()); }
void BM_JsoncSerialise_Document1MB(benchmark::State& state) { JsoncSerialise(state, Document()); }
void BM_JsonParse_Message2KB(benchmark::State& state) { Parse(state, Message()); }
void BM_JsonStringify_Message2KB(benchmark::State& state) { Stringify(state, Message()); }

BENCHMARK(BM_JsonDecode_Message2KB);
BENCHMARK(BM_JsonEncode_Message2KB);
BENCHMARK(BM_JsonDecode_Document1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonEncode_Document1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsoncParse_Message2KB);
BENCHMARK(BM_JsoncSerialise_Message2KB);
BENCHMARK(BM_JsoncParse_Document1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsoncSerialise_Document1MB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JsonParse_Message2KB);
BENCHMARK(BM_JsonStringify_Message2KB);

}  // namespace
